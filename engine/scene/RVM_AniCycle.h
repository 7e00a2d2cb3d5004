#pragma once
// One animation of a scene held apart from it: a copy of every animated helper object and
// mesh of the scene with its key tracks, a time range, a speed and a loop flag. A cycle is
// matched to a scene by object names once; evaluating, blending and applying then run by
// index through the two maps.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/gfx/RVM_Base.h"
#include "engine/scene/RVM_Mesh.h"

class RVM_3dScene;

class RVM_AniCycle : public RVM_Base {
 public:
  // A scene object's slot in its list and the index of the entry of the same name (-1).
  struct MapEntry {
    int32_t slot;
    int32_t entry;
  };

  RVM_AniCycle();
  RVM_AniCycle(const RVM_AniCycle&) = delete;
  RVM_AniCycle& operator=(const RVM_AniCycle&) = delete;
  ~RVM_AniCycle() override;

  void Init();
  void Clear();
  static int CopyFrom(const RVM_AniCycle& source, RVM_AniCycle& destination, int copyKeys);
  bool HasEntries() const { return helperEntries || meshEntries; }
  float GetDuration() const { return (end - start) / speed; }
  RVM_3dObject* FindEntry(const char* entryName);
  void LinkParents();
  int SetDoLoop(int doLoop);
  int Animate(double time);
  static int CheckSceneCompatible(RVM_3dScene& scene, RVM_AniCycle& cycle, int flags);
  static int ApplyToScene(RVM_AniCycle& cycle, RVM_3dScene& scene);
  static int Blend(RVM_AniCycle& destination, RVM_AniCycle& first, RVM_AniCycle* second, float factor,
                   const float* weights, int rootEntry, float weightBias, float weightScale);
  RVM_AniCycle& operator<<(RVM_AniCycle& source);
  int Scale(float x, float y, float z);
  int Rotate(const Vec3& axis, float angle);

  // Makes count fresh helper and mesh entries (for the builders of cycles).
  void AllocEntries(int helperCount, int meshCount);
  void SetCycleName(const char* text);
  const char* GetCycleName() const { return cycleName; }

  float start = 0;
  float end = 0;
  int32_t loop = 1;
  char cycleName[64] = "*NoName*";
  int32_t helperEntryCount = 0;
  int32_t meshEntryCount = 0;
  int32_t sceneHelperCount = 0;
  int32_t sceneMeshCount = 0;
  std::unique_ptr<RVM_3dObject[]> helperEntries;
  std::unique_ptr<RVM_MeshMaterialBase[]> meshEntries;
  std::vector<MapEntry> helperMap;
  std::vector<MapEntry> meshMap;
  float speed = 1;
};
