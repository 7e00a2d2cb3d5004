#pragma once
// Shared by the effect tests: an effects file written into the test folder and read by a
// system, and the load's error message; the particle shader copied into the test folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "engine/effects/VisualEffectSystem.h"

namespace effect_test {

// Copies the particle effect's shader of the data folder into the test folder's shaders/, where
// the particle system looks for it.
inline void CopyParticleShader() {
  std::filesystem::create_directories("shaders");
  std::filesystem::copy_file(std::string(BRASK_DATA_DIR) + "/shaders/EffectParticle.fx", "shaders/EffectParticle.fx",
                             std::filesystem::copy_options::overwrite_existing);
}

// Writes text as cfg/effects.cfg and loads it; the error message, "" when none.
inline std::string Load(VisualEffectSystem& system, const std::string& text, bool reload = false) {
  WriteWholeFile("cfg/effects.cfg", text);
  return ErrorOf([&] { system.LoadEffects("cfg/effects.cfg", reload); });
}

// One entry named name whose body is body (keys and blocks).
inline std::string Entry(const std::string& name, const std::string& body) {
  return "#" + name + "\ndesc=\"" + name + "\"\n" + body + "\n";
}

inline ParticleEffect& Particle(VisualEffectSystem& system, const char* name, int n = 0) {
  VisualEffect* effect = system.FindEffect(name);
  EXPECT_NE(effect, nullptr) << name;
  return *effect->m_Particles.GetAt(n);
}

}  // namespace effect_test
