// The demo game's effects file: it loads without a message, holds every effect the demo's
// data names, every texture and trail texture it names exists, and its motion track moves.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/effects/EffectTestSupport.h"
#include "engine/scene/RVM_3dObject.h"

namespace {

const std::string kData = BRASK_BUILD_DATA_DIR;

TEST(DemoEffectsTest, TheDemoFileHoldsEveryEffectTheDemoNames) {
  VisualEffectSystem system;
  const std::string before = ReadWholeFile("logfile.txt");
  // The motion tracks' scenes are named from the data folder.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(kData);
  const std::string message = effect_test::Load(system, ReadWholeFile(kData + "/cfg/effects.cfg"));
  std::filesystem::current_path(previous);
  ASSERT_EQ(message, "");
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

  // The heal sparkles follow their motion track: 12 units from the centre, half a turn on
  // after a third of their life, and back where they began after two thirds.
  ParticleEffect& heal = *system.FindEffect("Heal")->m_Particles.GetAt(0);
  ASSERT_TRUE(heal.HasTransformObject());
  EXPECT_EQ(heal.isStatic, 0);
  RVM_3dObject& track = *heal.transformObject;
  const struct {
    double time;
    float x, y;
  } points[] = {{0.0, 12, 0}, {0.4, -12, 0}, {0.8, 12, 0}};
  for (const auto& p : points) {
    track.Animate(p.time, 1, 0);
    EXPECT_NEAR(track.GetCurrentPosition().x, p.x, 0.05f) << p.time;
    EXPECT_NEAR(track.GetCurrentPosition().y, p.y, 0.05f) << p.time;
    EXPECT_NEAR(track.GetCurrentPosition().z, 0.0f, 0.05f) << p.time;
  }
}

}  // namespace
