#pragma once
// The particle effect system as the shader configuration sees it: it loads its particle
// shader again when the shaders are reloaded. The effects subsystem fills in the particles.

class EffectParticleSystem {
 public:
  // Loads the particle shader again.
  static void Init() { ++initCount; }
  static int GetInitCount() { return initCount; }

 private:
  static inline int initCount = 0;
};
