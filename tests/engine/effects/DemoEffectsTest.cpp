// The demo game's effects file: it loads without a message, holds every effect the demo's
// data names, and every texture and trail texture it names exists.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/effects/EffectTestSupport.h"

namespace {

const std::string kData = BRASK_BUILD_DATA_DIR;

TEST(DemoEffectsTest, TheDemoFileHoldsEveryEffectTheDemoNames) {
  VisualEffectSystem system;
  const std::string before = ReadWholeFile("logfile.txt");
  ASSERT_EQ(effect_test::Load(system, ReadWholeFile(kData + "/cfg/effects.cfg")), "");
  const std::string log = ReadWholeFile("logfile.txt").substr(before.size());
  EXPECT_EQ(log.find("Warning"), std::string::npos) << log;
  // Named by actions.cfg, skills_hero.cfg and 3dCreatures.cfg, and the demo's own effects.
  for (const char* name : {"SwordTrail", "FireGlow", "FireBolt", "FireBurst", "ShadowBolt", "ShadowBurst",
                           "ShadowBurstFlesh", "blood", "HitSparks", "Heal", "TorchFlame", "HighlightGlow",
                           "LootGlow"})
    EXPECT_NE(system.FindEffect(name), nullptr) << name;
  const std::string catalogue = ReadWholeFile(kData + "/cfg/texCatalogue.cfg");
  for (int i = 0; i < system.GetEffectNames().GetCount(); ++i) {
    VisualEffect& effect = *system.FindEffect(system.GetEffectNames().GetAt(i)->CStr());
    for (int k = 0; k < effect.m_Particles.GetCount(); ++k) {
      std::string file = effect.m_Particles.GetAt(k)->texture.CStr();
      for (char& c : file)
        if (c == '\\') c = '/';
      EXPECT_TRUE(std::filesystem::exists(kData + "/" + file)) << effect.m_Name.CStr() << ": " << file;
    }
    auto trail = [&](const VisualEffectElement& e) {
      if (e.traceColumn <= 0) return;
      EXPECT_NE(catalogue.find("\"" + std::string(e.EmitEffect.CStr() + 6) + "\""), std::string::npos)
          << e.EmitEffect.CStr();
    };
    for (int k = 0; k < effect.m_Particles.GetCount(); ++k) trail(*effect.m_Particles.GetAt(k));
    for (int k = 0; k < effect.m_Specials.GetCount(); ++k) trail(*effect.m_Specials.GetAt(k));
  }
  // The sword's trail: two columns of one trail along the blade.
  VisualEffect& sword = *system.FindEffect("SwordTrail");
  EXPECT_EQ(sword.m_Specials.GetAt(0)->traceColumn, 1);
  EXPECT_EQ(sword.m_Specials.GetAt(1)->traceColumn, 2);
  EXPECT_EQ(system.FindEffect("FireBolt")->m_Particles.GetAt(0)->emittedEffect, system.FindEffect("FireTrail"));
}

}  // namespace
