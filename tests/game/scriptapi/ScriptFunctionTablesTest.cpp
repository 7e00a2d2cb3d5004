// The engine's two function tables as a whole: every name is registered once, and in the table
// its first letter sends it to, so that no family's row is shadowed or never reached.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/scriptapi/ScriptFunctions.h"

namespace {

bool SentToAtoG(const char* name) {
  char c = name[0];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return static_cast<signed char>(c) < 'H';
}

TEST(ScriptFunctionTablesTest, EveryNameIsRegisteredOnceInTheTableItsFirstLetterChooses) {
  std::set<std::string> seen;
  for (const bool atoG : {true, false}) {
    for (const ScriptFunctionEntry& row : GameScriptFunctionRows(atoG)) {
      ASSERT_NE(row.name, nullptr);
      EXPECT_NE(row.handler, nullptr) << row.name;
      EXPECT_EQ(SentToAtoG(row.name), atoG) << row.name << " is in the wrong table";
      EXPECT_TRUE(seen.insert(row.name).second) << row.name << " is registered twice";
    }
  }
  EXPECT_TRUE(seen.count("GetObject") && seen.count("Speak"));
}

}  // namespace
