/*
 * Checks that a ScriptReader can be constructed and destroyed unused.
 */
#include <gtest/gtest.h>
#include "script/ScriptReader.h"
TEST(ScriptSmoke, Builds) { ScriptReader r; }
