#pragma once
// The client's owner of visual effects: the effect definitions read from "cfg/effects.cfg"
// (one VisualEffect per entry, made of particle, mesh and special elements, each with its
// motion lists), the shader effects they name, the running effect objects of one frame and
// their drawing. World control holds one system, spawns and moves the effect objects and
// hands the visible ones to AddObject every frame; DrawObjects draws and forgets them.
//
// Vectors are (x, y, z) floats, quaternions (x, y, z, w) with the identity (0, 0, 0, 1) and
// products as D3DXQuaternionMultiply; times are seconds; random values lie in [0, 1).

#include <cstdint>
#include <memory>
#include <vector>

#include "core/BezierSpline.h"
#include "core/DynaMem.h"
#include "core/Error.h"
#include "core/SearchTree.h"
#include "core/String.h"
#include "core/Vector.h"
#include "engine/effects/EffectParticleSystem.h"
#include "engine/effects/PointParticles.h"
#include "engine/effects/TraceEffectSet.h"
#include "engine/gfx/RVM_Matrix.h"
#include "engine/gfx/RVM_VertexList.h"

class ConfigFileReader;
class RVM_3dObject;
class RVM_3dScene;
class RVM_Gfx;
class RVM_ShaderEffect;
class RVM_Texture;
class VisualEffect;
class VisualEffectSystem;

// Rotates v in place about the direction of a by the length of a, in degrees.
void Vec3RotateByAngleVector(Vec3& v, const Vec3& a);

// One motion block of an element: a time transform, a curve type, an amplitude, an optional
// fixed rotation and offset, and how its value joins the other motions of its list.
class VisualEffectMotion {
 public:
  enum Type {
    kNone = 0, kLinear, kSwing, kSin, kCos, kCircle, kQuadratic, kBezier,
    kRand1, kRand2, kRand3, kRand4, kRandSphere
  };
  enum Concat { kAdd = 0, kMultiply = 1, kRotate = 2 };

  VisualEffectMotion();
  // Every setting back to its default; TimeScale, the curve's mode and loop and the fixed
  // transform stay.
  void Reset();
  // The motion's value for an object's random values, count index and local time.
  Vec3 Evaluate(const float random[4], float countIndex, double time) const;
  // True when the value does not change with time.
  bool IsConstant() const;
  // Reads "curve" of the entry (at most 16 keys of time, x, y, z); 0 when it has no numbers.
  int ReadCurve(ConfigFileReader& reader, VisualEffectSystem& system, int entry);
  // The motion's own time for a count index and local time, clamped to TimeMinMax.
  double GetMotionTime(float countIndex, double time) const;

  int32_t type = kNone;
  int32_t ConcatType = kMultiply;
  BezierSpline<Vec3> curve;
  float TimeOff = 0.0f;
  Vec3 TimeScale{0.0f, 0.0f, 0.0f};
  uint8_t TransformTimeScale = 1;
  float TimeMinMax[2] = {-9e10f, 9e10f};
  float Speed = 1.0f;
  float SpeedLocal = 1.0f;
  Vec3 scale{1.0f, 1.0f, 1.0f};
  Vec3 RotAxis{0.0f, 0.0f, 0.0f};
  float RotAngle = 0.0f;  // radians
  Vec3 Offset{0.0f, 0.0f, 0.0f};
  RVM_Matrix transform = RVM_Matrix::Identity();
  uint8_t hasTransform = 0;
  float TimeCountOff = 0.0f;
  float SpeedCountOff = 0.0f;
  float SpeedLocalCountOff = 0.0f;
};

using VisualEffectMotionList = DynaMem<VisualEffectMotion, 4, 1>;

// The part every element kind shares: timing, motion lists, static placement, drawing
// switches, emitter and trail settings. Field names that equal an effects-file key hold that
// key's value.
// An element's own copy of a keyed object, none when empty: copying the element copies the
// object too (RVM_3dObject::CopyObject), so that the element's members all copy as they are.
class VisualEffectTransformObject : public std::unique_ptr<RVM_3dObject> {
 public:
  using std::unique_ptr<RVM_3dObject>::operator=;
  VisualEffectTransformObject();
  VisualEffectTransformObject(const VisualEffectTransformObject& other);
  VisualEffectTransformObject& operator=(const VisualEffectTransformObject& other);
  ~VisualEffectTransformObject();
};

class VisualEffectElement {
 public:
  enum Kind { kMesh = 1, kParticle = 2, kSpecial = 3 };
  enum MotionList { kPosition = 0, kRotation, kScale, kColor, kAlpha, kMotionListCount };

  VisualEffectElement();
  VisualEffectElement(const VisualEffectElement& other);
  VisualEffectElement& operator=(const VisualEffectElement& other);
  virtual ~VisualEffectElement();

  // The life at a count index: Life times LifeCountBez there when that curve has keys.
  double GetLife(float countIndex) const;
  // The fade in [0, 1] at a local time.
  float GetFade(double time, float countIndex) const;
  Vec3 EvaluatePosition(float countIndex, const float random[4], double time) const;
  Vec3 EvaluateScale(float countIndex, const float random[4], double time) const;
  Vec3 EvaluateColor(float countIndex, const float random[4], double time) const;
  RVM_Quaternion EvaluateRotation(float countIndex, const float random[4], double time) const;
  float EvaluateRotationAngle(float countIndex, const float random[4], double time) const;
  float EvaluateAlpha(float countIndex, const float random[4], double time) const;
  // Marks the element static when nothing of it changes with time.
  void UpdateStaticFlag();
  // Reads "LifeCountBez" of the entry (at most 32 keys of count index, factor).
  int ReadLifeCountBez(ConfigFileReader& reader, VisualEffectSystem& system, int entry);
  // Binds EmitEffect once the whole file is read: a "trace:" name takes the next trail column
  // of the counter, any other name the definition of that name.
  void ResolveEmitter(VisualEffectSystem& system, int& counter);
  bool HasTransformObject() const;
  // The element's own start: BirthTime + BirthCountOff x count index.
  double GetBirth(float countIndex) const { return BirthTime + double(BirthCountOff) * double(countIndex); }

  int32_t kind = 0;
  double BirthTime = 0.0;
  double Life = 0.0;
  double FadeIn = 0.0;
  double FadeOut = 0.0;
  double StartTime = 0.0;
  VisualEffect* owner = nullptr;  // not owned
  int32_t index = -1;
  VisualEffectMotionList motions[kMotionListCount];
  BezierSpline<float> LifeCountBez;
  VisualEffectTransformObject transformObject;
  Vec3 scale{1.0f, 1.0f, 1.0f};
  Vec3 pos{0.0f, 0.0f, 0.0f};
  Vec3 col{1.0f, 1.0f, 1.0f};
  RVM_Quaternion rotation;
  int32_t blendMode = 9;
  uint8_t UseZBuf = 1;
  uint8_t UniformParticleScale = 1;
  float SortDistOff = 0.0f;
  int16_t SortClass = 0;
  uint8_t zsort = 1;
  double Speed = 1.0;
  float vsize = 32.0f;
  float camDistFadeOut[2] = {0.0f, 0.0f};
  int32_t DetailLevel = 0;
  int32_t AlphaThreshold = 1;
  uint8_t WriteZBuf = 1;
  uint8_t RandomMirrorX = 0, RandomMirrorY = 0, RandomMirrorZ = 0;
  uint8_t RandomReverseRot = 0;
  uint8_t RotateWithParent = 1;
  uint8_t RotateWithView = 0;
  uint8_t ColorFromFloorStatic = 0;
  float ColorFromFloorAdd = 0.0f, ColorFromFloorMul = 0.0f;
  int32_t Count = 1;
  // The file's bounds on the instances of one element, on its emissions per second and on its
  // speed (which multiplies them): an effect beyond them would spawn without end.
  static constexpr int32_t kMaxCount = 4096;
  static constexpr float kMaxEmitEffectPerTime = 4096.0f;
  static constexpr float kMaxSpeed = 1000.0f;
  int16_t BillBoard = 0;
  float BirthCountOff = 0.0f;
  float LensFlare = 0.0f;
  float LensFlareScale[2] = {1.0f, 1.0f};
  uint8_t LensFlareRotate = 0, NoPerspective = 0;
  int32_t CountType = 0;
  VisualEffect* emittedEffect = nullptr;  // not owned
  String EmitEffect;
  float EmitEffectPerTime = 0.0f;
  Vec3 EmitEffectVolume{0.0f, 0.0f, 0.0f};
  uint8_t EmitEffectRand = 1;
  uint8_t EmitEffectLocal = 0;
  int32_t traceColumn = 0;  // 1-based trail column of a "trace:" emitter, 0 none
  int32_t TraceEffectId = 0;
  float TraceEffectWidth = 0.0f;
  float TraceEffectLifeTime = 1.0f;
  uint8_t TraceEffectFlag = 0;
  float TraceEffectTexScale = 1.0f, TraceEffectFadeIn = 1.0f, TraceEffectFadeOut = 1.0f;
  float TraceEffectTotalLifeTime = 0.0f, TraceEffectTotalFadeOut = 0.0f;
  float TraceEffectTotalFadeIn[2] = {0.0f, 0.0f};
  RVM_ShaderEffect* TraceEffectShader = nullptr;  // the system's shader cache owns it
  uint8_t isStatic = 0;
};

// What an element loads for itself when its effect is prepared (a scene, a texture), owned
// and null until then. It belongs to one element: a copy of the element starts without one
// and loads its own.
template <class T>
class VisualEffectLoaded {
 public:
  VisualEffectLoaded() = default;
  VisualEffectLoaded(const VisualEffectLoaded&) {}
  VisualEffectLoaded& operator=(const VisualEffectLoaded& other) {
    if (this != &other) reset();
    return *this;
  }
  ~VisualEffectLoaded();

  // Takes the object made.
  VisualEffectLoaded& operator=(T* made) {
    if (made != pointer) reset();
    pointer = made;
    return *this;
  }
  operator T*() const { return pointer; }
  T* operator->() const { return pointer; }
  T& operator*() const { return *pointer; }
  void reset();

 private:
  T* pointer = nullptr;
};

class MeshEffect : public VisualEffectElement {
 public:
  MeshEffect() { kind = kMesh; }
  void FreeScene() { scene.reset(); }

  VisualEffectLoaded<RVM_3dScene> scene;
  String sFile;
  uint8_t loop = 0;
};

class ParticleEffect : public VisualEffectElement {
 public:
  ParticleEffect() {
    kind = kParticle;
    BillBoard = 2;
  }
  void FreeTexture() { loadedTexture.reset(); }

  VisualEffectLoaded<RVM_Texture> loadedTexture;
  String texture;
};

class SpecialEffect : public VisualEffectElement {
 public:
  enum Shape { kNoShape = 0, kFlame, kHelix, kSnake, kWave, kJelly, kFirework, kSplash, kSmoke };
  SpecialEffect() { kind = kSpecial; }
  void FreeTexture() { loadedTexture.reset(); }

  uint32_t packedColor = 0xFF000000u;  // from col2, else from col
  int32_t numPart = 32;
  float PartSize = 1.0f;
  VisualEffectLoaded<RVM_Texture> loadedTexture;
  String texture;
  int32_t type = kNoShape;
};

// One effect definition (one entry of the effects file).
class VisualEffect {
 public:
  VisualEffect() = default;
  VisualEffect(const VisualEffect& other) = default;
  VisualEffect& operator=(const VisualEffect& other) = default;

  // The element of a kind (VisualEffectElement::Kind) and list index; null when there is none.
  VisualEffectElement* GetElement(int kind, int listIndex);
  int GetElementCount(int kind) const;
  // Calls f with every element: the particles, then the specials, then the meshes.
  template <class F>
  void ForEachElement(F&& f) {
    for (int k = 0; k < m_Particles.GetCount(); ++k) f(static_cast<VisualEffectElement&>(*m_Particles.GetAt(k)));
    for (int k = 0; k < m_Specials.GetCount(); ++k) f(static_cast<VisualEffectElement&>(*m_Specials.GetAt(k)));
    for (int k = 0; k < m_Meshes.GetCount(); ++k) f(static_cast<VisualEffectElement&>(*m_Meshes.GetAt(k)));
  }

  String m_Name;
  int32_t m_Index = 0;
  uint8_t m_ShareRandomValues = 0;
  DynaMem<String, 2, 1> m_Children;
  DynaMem<ParticleEffect, 4, 1> m_Particles;
  DynaMem<MeshEffect, 4, 1> m_Meshes;
  DynaMem<SpecialEffect, 4, 1> m_Specials;
  String m_AmbiSound;
  String m_Sound;
};

// What every running effect object shares with the world's effect element; the effect
// system uses nothing of it.
class VisualEffectObjectBase {};

// A running instance of one element: its time, placement, count index and random values,
// and what its element's motions make of them.
class VisualEffectObject : public VisualEffectObjectBase {
 public:
  // The values a fresh object has.
  void Reset();
  // Evaluates the element's motions at the object's time; false when the object is inactive.
  bool Update();
  bool IsVisible();
  // True once the instance has outlived its element's life.
  bool IsFinished() const;
  void GetPolygonCounts(int& software, int& hardware) const;
  // The local time since the element's birth for this instance.
  double GetLocalTime() const;

  double m_Time = 0.0;
  Vec3 m_Origin;
  Vec3 m_Offset;
  Vec3 m_WorldPos;
  Vec3 m_Scale;
  RVM_Quaternion m_Orientation;
  RVM_Quaternion m_Rotation;
  uint32_t m_Color = 0xFFFFFEFFu;
  float m_Alpha = 0.0f;
  float m_CountIndex = 0.0f;
  float m_Random[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  int32_t m_TraceBlock = 0;
  int32_t m_Kind = 0;
  VisualEffectElement* m_Element = nullptr;  // not owned
  int32_t m_DrawIndex = 0;
  uint8_t m_Active = 1;

  // The reset colour: world control takes the floor colour while an object still has it.
  static constexpr uint32_t kResetColor = 0xFFFFFEFFu;
};

// One particle of the shader particle system's batch: world position, colour, angle in the
// screen plane (radians), width and height.
struct EffectParticleRecord {
  Vec3 position;
  uint32_t color = 0;
  float angle = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
};

class VisualEffectSystem : public ErrorClass {
 public:
  static constexpr int kTraceIds = 2048;
  static constexpr int kBatchCapacity = EffectParticleSystem::kCapacity;
  // The lit-vertex triangle list that every trail set draws through.
  static constexpr int kTraceVertices = TraceEffectSet::kTraceVertexLimit;

  VisualEffectSystem();
  ~VisualEffectSystem() override;
  VisualEffectSystem(const VisualEffectSystem&) = delete;
  VisualEffectSystem& operator=(const VisualEffectSystem&) = delete;

  // Takes the graphics device, becomes the current effect system and creates the renderers:
  // the shader particles, the point sprites and the trails' vertex list. vertexBufferType is
  // the "EffectVBType" setting: 1 a managed buffer, 2 a dynamic one, else system memory.
  void Init(RVM_Gfx* gfx, int vertexBufferType = 0);
  // Reads the effects file; with reload the definitions are updated in place.
  void LoadEffects(const char* fileName, bool reload);
  // Reads the definitions of an opened effects file (LoadEffects' work after opening it).
  void ReadEffects(ConfigFileReader& reader, bool reload);
  // Empties the system before a first load.
  void ResetForLoad();
  // Frees the loaded resources of every definition; the definitions stay.
  void Clear();
  // Prepares an effect by name: a name beginning "trace:" names a trail texture of the
  // texture catalogue, any other name must be a definition ("Effect '%s' not found").
  void PreloadEffect(String name);
  // Loads what one definition needs before drawing; null does nothing.
  void PrepareEffect(VisualEffect* effect);
  void PrepareMesh(MeshEffect& element);
  // The shader effect of that name, loaded on first request; null when there is no such file.
  RVM_ShaderEffect* LoadShader(const char* name);
  // Appends a running object to this frame's draw list.
  void AddObject(VisualEffectObject* object);
  // Draws this frame's objects and empties the list; the number of objects it held.
  int DrawObjects();
  void SetViewMatrix();
  // The trail set's operations under a trail id wrapped into the set's range.
  void AddTracePoint(const char* texture, int traceId, int column, const Vec3& point, float span, float remaining,
                     const TraceEffectParams* params);
  void AddTracePointFromEffect(const char* texture, int traceId, int column, const Vec3& point,
                               const Vec3& direction, float halfWidth, float span, float remaining,
                               const TraceEffectParams* params);
  static int WrapTraceId(int id);
  void SetDetailLevel(int level) { m_DetailLevel = level; }

  // The definition of that name (case-insensitive), null when none.
  VisualEffect* FindEffect(const char* name);
  // Adds an empty definition under a new name, or returns the one that has it.
  VisualEffect* AddEffect(const char* name);
  int GetEffectCount() const { return m_EffectNames.GetCount(); }
  const DynaMem<String, 4, 1>& GetEffectNames() const { return m_EffectNames; }

  // Drawing support.
  void BeginDrawStates();
  void EndDrawStates();
  void SortDrawList();
  int GetDrawListCount() const { return int(m_DrawList.size()); }
  VisualEffectObject* GetDrawListObject(int n) { return n >= 0 && n < GetDrawListCount() ? m_DrawList[size_t(n)] : nullptr; }
  TraceEffectSet& GetTraces() { return m_Traces; }

  RVM_Gfx* m_Gfx = nullptr;
  int32_t m_BatchBlend = -1, m_BatchBillBoard = -1, m_BatchAlphaRef = -1;
  RVM_Texture* m_BatchTexture = nullptr;
  int32_t m_BatchFrame = -1;
  int32_t m_DrawnCount = 0, m_DrawCallCount = 0;
  float m_ViewRoll = 0.0f;
  EffectParticleSystem m_ParticleSystem;
  PointParticles m_PointParticles;
  RVM_VertexList m_VertexList;
  RVM_Matrix m_ViewMatrix = RVM_Matrix::Identity();
  RVM_Matrix m_ProjMatrix = RVM_Matrix::Identity();
  RVM_Matrix m_InvViewMatrix = RVM_Matrix::Identity();
  int32_t m_DetailLevel = 100;

  // The particles collected for the next batch draw, the batch drawn last, and the number of
  // particles of every batch drawn this frame.
  std::vector<EffectParticleRecord> m_Batch, m_LastBatch;
  std::vector<int> m_FlushSizes;

 private:
  struct SavedStates {
    uint32_t alphaTestMode = 0, alphaTestReference = 0;
    int blendMode = 0, blendParameter = 255;
    uint32_t zMode = 1;
    bool zWrite = true;
    bool fog = false;
    bool lighting = false;
  };

  void ReadEntry(ConfigFileReader& reader, int entry, SearchTree<VisualEffect>& tree, DynaMem<String, 4, 1>& names);
  // ReadEntry into the tree; an entry whose reading raises an error is left out with that
  // error, so that one bad effect costs only itself (playing it warns "Effect '%s' not found").
  void ReadEntryOrLeaveOut(ConfigFileReader& reader, int entry, SearchTree<VisualEffect>& tree,
                           DynaMem<String, 4, 1>& names);
  void ReadElement(ConfigFileReader& reader, int entry, VisualEffect& effect, VisualEffectElement& element,
                   const Vec3& effectScale);
  void ReadMotion(ConfigFileReader& reader, int entry, VisualEffect& effect, VisualEffectElement& element, int list,
                  const Vec3& effectScale);
  // Leaves out of names, each with a warning naming the file, the effects that emit an effect
  // neither read nor loaded, and then the effects that emit those.
  void LeaveOutUnlinked(SearchTree<VisualEffect>& tree, DynaMem<String, 4, 1>& names, const char* fileName);
  // The read definitions of names into the system: a loaded one of the same name is updated in
  // place (running objects keep their definition), a new one is added.
  void MergeReadEffects(SearchTree<VisualEffect>& tree, DynaMem<String, 4, 1>& names);
  void LinkDefinitions();
  void DrawObject(VisualEffectObject& object);
  void BreakBatchFor(const VisualEffectElement& element);
  void SetBatchTexture(RVM_Texture* texture, const char* name, float time);
  void FlushBatch(bool keepTexture = false);
  void AddParticle(VisualEffectObject& object, double local);
  void DrawMesh(VisualEffectObject& object, double local);
  void PlaceMesh(VisualEffectObject& object);
  void DrawSpecial(VisualEffectObject& object, double local);
  uint32_t CurrentZMode() const;

  SearchTree<VisualEffect> m_Effects;
  DynaMem<String, 4, 1> m_EffectNames;
  std::vector<VisualEffectObject*> m_DrawList;  // not owned
  TraceEffectSet m_Traces{kTraceIds};
  SearchTree<RVM_ShaderEffect*> m_Shaders;  // by name, into m_ShaderStore
  std::vector<std::unique_ptr<RVM_ShaderEffect>> m_ShaderStore;
  SavedStates m_Saved;
  int m_PrepareDepth = 0;
  static constexpr int kMaxPrepareDepth = 16;
};

// The system that the constructor made last (the trail code reaches the device through it),
// and the current effect system (set by Init and by world control).
extern VisualEffectSystem* g_EffectSystemCreated;
extern VisualEffectSystem* g_EffectSystem;
