// The game's balance constants, its level and difficulty keys and its equipment slot names.

#include <cmath>

#include "core/String.h"
#include "game/data/BalanceConstants.h"
#include "game/rules/KorvexGameCtrl.h"

namespace {

// The low 8 bits of v truncated toward zero, as two's complement gives them; also for values
// beyond the integer range (0 for a value that is not a number).
uint32_t LowByteOfTruncated(float v) {
  if (!std::isfinite(v)) return 0;
  double low = std::fmod(std::trunc(double(v)), 256.0);
  if (low < 0) low += 256.0;
  return uint32_t(low) & 0xFFu;
}

}  // namespace

void KorvexGameCtrl::LoadConstants(ConfigFileReader* reader) {
  KorvexGameCtrlBase::LoadConstants(reader);
  if (!reader) return;
  BalanceConstants& c = g_BalanceConstants;
  reader->GetFloat("SpellWeaken", c.spellWeaken);
  reader->GetFloat("DefaultPoisonTime", c.defaultPoisonTime);
  reader->GetFloat("DamageFuncFactorA", c.damageFuncFactorA);
  reader->GetFloat("ClickTolerance", searchRadius);
  reader->GetFloat("ShieldRecoverNoActionTime", c.shieldRecoverNoActionTime);
  reader->GetFloat("DamageDealAverageTime", c.damageDealAverageTime);
  reader->GetFloat("NoMoveCounterMaximum", c.noMoveCounterMaximum);
  reader->GetFloat("NoMoveCounterDecreaseFactor", c.noMoveCounterDecreaseFactor);
  reader->GetFloat("ActionRememberTime", c.actionRememberTime);
  bool highlight = false;
  if (reader->GetBool("HighlightAttackTarget", highlight) == 0) useMode = highlight ? 1 : 0;
  reader->GetFloat("DodgeTimeFrame", c.dodgeTimeFrame);
  reader->GetFloat("ArmourShieldFactor", c.armourShieldFactor);
  reader->GetFloat("ItemEnchantProb", c.itemEnchantProb);
  reader->GetFloat("ItemBoostProb", c.itemBoostProb);
  reader->GetString("onPlayerRevive", onPlayerReviveScript);
  reader->GetFloat("SubtitlePause", c.subtitlePause);
  reader->GetFloat("SubtitleFadeOffset", c.subtitleFadeOffset);

  // Tier colours until the first missing index, appended to the list.
  for (int i = 0;; ++i) {
    String key;
    key.Format("ItemTierColor%d", i);
    float rgb[3] = {0.0f, 0.0f, 0.0f};
    if (reader->GetFloat3(key.CStr(), rgb[0], rgb[1], rgb[2]) == 2) break;
    uint32_t bytes[3];
    for (int k = 0; k < 3; ++k) bytes[k] = LowByteOfTruncated(rgb[k] * 255.0f);
    int index = AddItemTierColor();
    if (index < 0) break;
    *g_ItemTierColors.GetAt(index) = 0xFF000000u | bytes[0] << 16 | bytes[1] << 8 | bytes[2];
  }
}

void KorvexGameCtrl::ReadLevelConfig(ConfigFileReader* reader, int entry) {
  KorvexGameCtrlBase::ReadLevelConfig(reader, entry);
  // The level view's two treasure chances, which the treasure hook draws against, are the
  // level's enchant and boost probabilities. Every level starts from the constants: a level
  // that names no probability does not keep the previous level's one.
  world.firstDropChance = g_BalanceConstants.itemEnchantProb;
  world.secondDropChance = g_BalanceConstants.itemBoostProb;
  levelConfig.GetFloat("ItemEnchantProb", world.firstDropChance);
  levelConfig.GetFloat("ItemBoostProb", world.secondDropChance);
}

void KorvexGameCtrl::ReadDifficultySettings(ConfigFileReader* reader, int entry) {
  KorvexGameCtrlBase::ReadDifficultySettings(reader, entry);
}

int KorvexGameCtrl::GetEquipmentSlotID(const char* name, bool report) {
  static const struct {
    const char* name;
    int id;
  } kSlots[] = {{"all", 100},           {"none", -1},          {"weapon", 0},         {"head", 1},
                {"body", 2},            {"potion1", 102},      {"potion2", 103},      {"weapon_socket", 200},
                {"head_socket", 201},   {"body_socket", 202},  {"gold", 101}};
  for (const auto& slot : kSlots)
    if (name && StrICmp(name, slot.name) == 0) return slot.id;
  if (report) Error("Unknown equipment type: '%s'", name ? name : "");
  return -1;
}
