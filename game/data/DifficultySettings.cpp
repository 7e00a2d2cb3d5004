/*
 * Fills the one global set of difficulty values. ResetDifficultyFactors writes neutral factors and
 * two four-point curves. It runs once during static initialisation and again at the start of
 * ReadDifficultyEntry, which then lets the entry's keys replace the defaults.
 */
#include "game/data/DifficultySettings.h"

namespace {

void SetLinearCurve(GameFunction& function, const char* name, const float (&values)[4]) {
  function = GameFunction();
  function.name = name;
  function.attribute = GameFunction::kNone;
  function.operation = GameFunction::kMultiply;
  function.curve.Resize(4);
  for (int i = 0; i < 4; ++i) {
    // Key times are player counts, so index 0 stands for one player and index 3 for four.
    function.curve.GetKey(i).time = float(i + 1);
    function.curve.GetKey(i).value = values[i];
  }
  function.curve.interpolation = 0;
  function.curve.ComputeTangents(1.0f);
}

// The defaults exist before any code of the program runs.
struct DifficultyDefaults {
  DifficultyDefaults() { ResetDifficultyFactors(); }
};

}  // namespace

DifficultySettings g_DifficultySettings;
// Has to stay below g_DifficultySettings: objects of one source file are constructed in order of
// definition, and the reset writes into that global.
static DifficultyDefaults s_DifficultyDefaults;

void ResetDifficultyFactors() {
  DifficultySettings& s = g_DifficultySettings;
  s.monsterHealth = s.monsterDamage = s.monsterMoveSpd = s.monsterShotSpeed = s.heroHealthRegeneration = 1.0f;
  SetLinearCurve(s.monsterHealthMultiplayerFunc, "monsterHealthMultiplayerFunc", {1.0f, 1.5f, 2.0f, 2.5f});
  // Each value equals the health factor above divided by the player count, for example 2.5 / 4 =
  // 0.625.
  SetLinearCurve(s.monsterXPMultiplayerFunc, "monsterXPMultiplayerFunc", {1.0f, 0.75f, 0.6666667f, 0.625f});
}

void ReadDifficultyEntry(ConfigFileReader& reader, int entry, const GameFunctionTable& table,
                         ErrorClassSimple& reporter) {
  ResetDifficultyFactors();
  DifficultySettings& s = g_DifficultySettings;
  reader.GetFloat("monsterHealth", s.monsterHealth, entry);
  reader.GetFloat("monsterDamage", s.monsterDamage, entry);
  reader.GetFloat("monsterMoveSpd", s.monsterMoveSpd, entry);
  reader.GetFloat("monsterShotSpeed", s.monsterShotSpeed, entry);
  reader.GetFloat("heroHealthRegeneration", s.heroHealthRegeneration, entry);
  FindGameFunction(table, "monsterHealthMultiplayerFunc", reader, s.monsterHealthMultiplayerFunc, entry, reporter);
  FindGameFunction(table, "monsterXPMultiplayerFunc", reader, s.monsterXPMultiplayerFunc, entry, reporter);
}
