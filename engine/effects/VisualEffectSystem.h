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
#include "core/Vector.h"

class RVM_Gfx;
class VisualEffect;

// One element of an effect definition (a mesh, particle or special effect of the entry): the
// timing values that decide when each of its running objects starts and ends.
struct VisualEffectElement {
  int32_t m_Count = 1;             // "Count": objects per spawn
  int32_t m_CountType = 0;         // "CountType": 0 uniform instance values, 1 random
  double m_Life = 0.0;             // "Life": 0 lives until ended otherwise
  double m_BirthTime = 0.0;        // "BirthTime"
  float m_BirthCountOff = 0.0f;    // "BirthCountOff"
  double m_StartTime = 0.0;        // "StartTime"
  double m_Speed = 1.0;            // "Speed"
  int16_t m_BillBoard = 0;         // "BillBoard": modes 3 and 4 only with all elements
  float m_VSize = 32.0f;           // "vsize"
  // Emission while an object of the element lives: "EmitEffect" names a child effect (the
  // definition, once found) or, beginning "trace:", a trail (m_TraceNumber above 0).
  String m_EmitEffectName;
  VisualEffect* m_EmitEffect = nullptr;   // not owned
  int32_t m_TraceNumber = 0;
  float m_EmitEffectPerTime = 0.0f;       // "EmitEffectPerTime": emissions per second of age
  uint8_t m_EmitEffectRand = 0;           // "EmitEffectRand": random count and time shifts
  float m_EmitEffectVolume[3] = {0.0f, 0.0f, 0.0f};  // "EmitEffectVolume": random offset range
  int32_t m_DetailLevel = 0;              // "DetailLevel": emits and draws only at this detail
};

// One effect definition (one entry of the effects file).
class VisualEffect {
 public:
  // The element lists by kind: 1 mesh effects, 2 particle effects, 3 special effects.
  enum ElementKind { kMeshEffect = 1, kParticleEffect = 2, kSpecialEffect = 3 };
  DynaMem<VisualEffectElement, 2, 1>& GetElements(int kind) {
    return kind == kMeshEffect ? m_MeshEffects : (kind == kParticleEffect ? m_ParticleEffects : m_SpecialEffects);
  }
  // The element of that kind and index, null outside its list.
  VisualEffectElement* GetElement(int kind, int index) {
    if (kind < kMeshEffect || kind > kSpecialEffect) return nullptr;
    return GetElements(kind).GetSlot(index);
  }
  DynaMem<VisualEffectElement, 2, 1> m_MeshEffects, m_ParticleEffects, m_SpecialEffects;
  // Distance fade: full up to the near distance, none beyond the far one (0: no fade).
  float m_FadeNear = 0.0f, m_FadeFar = 0.0f;
  // Objects attached to an element turn with it.
  uint8_t m_FollowParentRotation = 0;

  String m_Name;                      // the entry's "desc"
  int32_t m_Index = 0;                // number of the entry in the file, from 0
  uint8_t m_ShareRandomValues = 0;    // "ShareRandomValues"
  DynaMem<String, 2, 1> m_Children;   // names of the child effects
  String m_AmbiSound;                 // "AmbiSound"
  String m_Sound;                     // "sound"
  // How often the definition was prepared (its resources loaded).
  int32_t m_PrepareCount = 0;
};

// The running-effect record of one effect object: its time, placement, instance and random
// values and the definition element it runs.
class VisualEffectObjectBase {
 public:
  double m_Time = 0.0;                         // seconds since the object's start
  Vec3 m_Pos;                                  // position (world, or relative to its placement)
  float m_Rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // quaternion x, y, z, w
  int32_t m_Value = -1;                        // the running effect's 16-bit value (saved)
  int32_t m_TraceId = 0;                       // the trail id of an object with a trail
  float m_H = 0.0f;                            // instance value in [0, 1]
  float m_Random[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  uint8_t m_Dirty = 1;
  uint8_t m_Absolute = 0;                      // placed in absolute world coordinates
  uint8_t m_Active = 0;
  float m_Size[3] = {1.0f, 1.0f, 1.0f};
};

class VisualEffectObject : public VisualEffectObjectBase {
 public:
  // No effect, identity sizes and rotation.
  void Reset();
  // Advances the effect's time; false once its element's life is over.
  bool Update(float dt);
  // The element's life for this object (its life curve is not kept yet).
  double GetLife() const { return m_Element ? m_Element->m_Life : 0.0; }
  // Whether the object's time is past its element's start and life.
  bool IsPastLife() const;

  VisualEffect* m_Effect = nullptr;            // the definition, not owned
  VisualEffectElement* m_Element = nullptr;    // its element of m_Kind and m_ListIndex
  int32_t m_Kind = 0;
  int32_t m_ListIndex = -1;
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
