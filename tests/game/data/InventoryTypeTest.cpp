/*
 * Checks that ParseInventoryType compares whole words without case, so "bigchest" gives 3, while
 * "Lever2", other unknown words, an empty string and null give 0.
 */
#include "game/data/InventoryType.h"

#include <gtest/gtest.h>

TEST(InventoryTypeTest, NamesMapToKindsWithoutRegardToCase) {
  const struct {
    const char* word;
    int type;
  } cases[] = {{"Monster", 2}, {"bigchest", 3}, {"SMALLCHEST", 4}, {"MainChar", 6}, {"trade", 7},
               {"lever", 8},   {"None", 9},     {"RIDDLE", 10},    {"Character", 0}, {"", 0},
               {"Lever2", 0},  {nullptr, 0}};
  for (const auto& c : cases) EXPECT_EQ(ParseInventoryType(c.word), c.type) << (c.word ? c.word : "null");
}
