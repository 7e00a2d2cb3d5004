#include <gtest/gtest.h>

#include "net/RequestedSyncList.h"

TEST(RequestedSyncList, OnlyRequestedElementsCountAsAnswers) {
  RequestedSyncList list;
  EXPECT_EQ(list.GetProgress(), 0.0f);
  const TypedObjIdentifier a{1, 10, 4}, b{2, 0, 7}, c{3, 5, 6};
  list.Add(a);
  list.Add(b);
  list.Add(b);  // asked once only
  EXPECT_EQ(list.GetRequestedCount(), 2);
  EXPECT_EQ(list.GetNumberOfObjSyncsToReceive(), 2);

  // An answer for an element never requested, or answered already, changes nothing.
  EXPECT_FALSE(list.Answer(c));
  EXPECT_TRUE(list.Answer(a));
  EXPECT_FALSE(list.Answer(a));
  EXPECT_EQ(list.GetNumberOfObjSyncsToReceive(), 1);
  EXPECT_FLOAT_EQ(list.GetProgress(), 0.5f);
  // Same id, other type: another element.
  EXPECT_FALSE(list.Answer(TypedObjIdentifier{2, 0, 4}));
  EXPECT_TRUE(list.Answer(b));
  EXPECT_EQ(list.GetNumberOfObjSyncsToReceive(), 0);
  EXPECT_FLOAT_EQ(list.GetProgress(), 1.0f);
  list.Clear();
  EXPECT_EQ(list.GetRequestedCount(), 0);
}
