// The development displays' names of action types and animation cycles: the named ones,
// the gaps, the numbered idle cycles and the attack cycles with their alternative.
#include <gtest/gtest.h>

#include "game/control/GameCtrl.h"

namespace {

// Pins the table's edges as well as its names: -1 is the one negative type tested that has a name,
// while -2, the gaps at 7, 26 and 28, and a value far past the end must all give "unknown".
TEST(CreatureNames, ActionTypesHaveTheirNamesAndTheGapsAreUnknown) {
  const struct {
    int type;
    const char* name;
  } cases[] = {{-1, "none"},        {0, "bored"},       {2, "dead"},          {6, "doAction"},
               {7, "unknown"},      {8, "block"},       {19, "KnockDown"},    {25, "SpecialAniCycle"},
               {26, "unknown"},     {27, "gotoPosNoRot"}, {28, "unknown"},   {-2, "unknown"},
               {1 << 30, "unknown"}};
  for (const auto& c : cases) EXPECT_EQ(GetCreatureActionName(c.type), c.name) << c.type;
}

TEST(CreatureNames, AnimationCyclesNameIdleMovesAndAttacks) {
  // From 192 on, an id packs two numbers: the remainder of (id - 192) by 64 is the attack, the
  // quotient its alternative. So 389 - 192 = 197 = 3 * 64 + 5 gives attack 5, alt 3; 447 is the
  // last such id.
  const struct {
    // Unsigned, so -1 wraps to the largest value and must still give "none", not "unknown" like
    // 448.
    uint32_t id;
    const char* name;
  } cases[] = {{0, "bored 0"},
               {127, "bored 127"},
               {128, "walk"},
               {153, "knockdown"},
               {159, "forwardRightWeapon"},
               {160, "unknown"},
               {164, "unknown"},
               {165, "turnRight"},
               {166, "turnWeaponRight"},
               {167, "unknown"},
               {191, "unknown"},
               {192, "attack 0 (alt:0)"},
               {197, "attack 5 (alt:0)"},
               {261, "attack 5 (alt:1)"},
               {389, "attack 5 (alt:3)"},
               {447, "attack 63 (alt:3)"},
               {448, "unknown"},
               {uint32_t(-1), "none"},
               {uint32_t(-2), "unknown"}};
  for (const auto& c : cases) EXPECT_EQ(GetAniCycleName(c.id), c.name) << c.id;
}

}  // namespace
