#include "core/Error.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(ErrorTest, ErrorThrowsTheRecordWithClassAndMessage) {
  ErrorClass reporter;
  reporter.SetClassName("File");
  try {
    reporter.Error("bad %i", 7);
    FAIL() << "Error did not throw";
  } catch (const ErrorMsg& e) {
    EXPECT_STREQ(e.className, "File");
    EXPECT_STREQ(e.message, "bad 7");
  }
}
