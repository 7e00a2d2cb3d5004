#pragma once
// The client's owner of visual effects: the effect definitions by name (read from the effects
// configuration file once it is loaded), and the preparation of a definition before use. The
// running effect objects, their renderers and the effects file reader come with the rest of
// the effect system; until then the definition table stays empty unless code adds to it.

#include <cstdint>

#include "core/DynaMem.h"
#include "core/Error.h"
#include "core/SearchTree.h"
#include "core/String.h"

class RVM_Gfx;

// One effect definition (one entry of the effects file).
class VisualEffect {
 public:
  String m_Name;                      // the entry's "desc"
  int32_t m_Index = 0;                // number of the entry in the file, from 0
  uint8_t m_ShareRandomValues = 0;    // "ShareRandomValues"
  DynaMem<String, 2, 1> m_Children;   // names of the child effects
  String m_AmbiSound;                 // "AmbiSound"
  String m_Sound;                     // "sound"
  // How often the definition was prepared (its resources loaded).
  int32_t m_PrepareCount = 0;
};

class VisualEffectSystem : public ErrorClass {
 public:
  VisualEffectSystem();
  ~VisualEffectSystem() override;
  VisualEffectSystem(const VisualEffectSystem&) = delete;
  VisualEffectSystem& operator=(const VisualEffectSystem&) = delete;

  // Takes the graphics device and becomes the current effect system.
  void Init(RVM_Gfx* gfx);
  // Adds a definition under its name (the effects file reader's step); an existing definition
  // of that name is kept and returned.
  VisualEffect* AddEffect(const char* name);
  // The definition of that name (case-insensitive), null when none.
  VisualEffect* FindEffect(const char* name);
  int GetEffectCount() const { return m_EffectNames.GetCount(); }
  // Frees the loaded resources of every definition; the definitions stay.
  void Clear();
  // Prepares an effect before use. A name beginning "trace:" names a trail texture, which is
  // looked up in the texture catalogue; any other name must be a definition ("Effect '%s' not
  // found").
  void PreloadEffect(String name);
  // Loads what one definition needs before drawing; null does nothing.
  void PrepareEffect(VisualEffect* effect);
  // The trail textures named through PreloadEffect, in the order first named.
  const DynaMem<String, 4, 1>& GetTraceTextures() const { return m_TraceTextures; }

  RVM_Gfx* m_Gfx = nullptr;
  int32_t m_DetailLevel = 100;

 private:
  SearchTree<VisualEffect> m_Effects;
  DynaMem<String, 4, 1> m_EffectNames;
  DynaMem<String, 4, 1> m_TraceTextures;
};

// The system that the constructor made last, and the current effect system (set by Init).
extern VisualEffectSystem* g_EffectSystemCreated;
extern VisualEffectSystem* g_EffectSystem;
