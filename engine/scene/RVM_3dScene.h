#pragma once
// One loaded 3D model: a scene node with a bounding volume that owns its meshes, cameras,
// helper objects and lights, plus the scene-wide settings the graphics layer applies when
// it draws the scene. Reads and writes the body of scene files, links parents, bones and
// targets by name, resolves clone meshes, and answers lookups, picking and segment tests.

#include <cstdint>

#include "core/DynaMem.h"
#include "engine/scene/RVM_Mesh.h"
#include "engine/scene/RVM_Target3dObject.h"

class RVM_Gfx;

// A scene node paired with a bounding volume.
class RVM_3dClipObject : public RVM_3dObject, public RVM_ClipObject {
 public:
  // The segment from start to end (world space) against the box widened by tolerance: the
  // crossing's parameter along the segment, or -1; a given distance output receives the
  // miss measure in world units.
  float IntersectRay(const Vec3& start, const Vec3& end, float tolerance, float* distance);
};

// The fog part of the settings block (24 bytes in files).
struct RVM_SceneFog {
  uint32_t colour = 0;
  int32_t mode = 1;
  int32_t vertexFog = 1;
  float start = 0;
  float end = 1;
  float density = 0.5f;
};

// The settings block (68 bytes in files, 60 before version 104) and the two switches that
// files do not hold.
struct RVM_SceneSettings {
  int32_t backgroundSwitch = 0;
  int32_t mirrorSwitch = 0;
  int32_t reserved = 0;
  int32_t helperMarkers = -2;
  int32_t lightMarkers = -2;
  int32_t ambientSwitch = 0;
  int32_t lightsSwitch = 1;
  int32_t fogSwitch = 0;
  int32_t cullingSwitch = 1;
  int32_t meshBoundsDisplay = 0;
  RVM_SceneFog fog;
  int32_t reserved2 = 1;
  int32_t sceneBoundsDisplay = 0;
  int32_t lightRestore = 1;
};

class RVM_3dScene : public RVM_3dClipObject {
 public:
  // The element of the temporary list of CombineMeshes.
  struct MeshListData {
    RVM_Mesh* mesh = nullptr;
    int32_t slot = -1;
  };

  RVM_3dScene();
  ~RVM_3dScene() override;
  int Write(File& file) override;
  int Animate(double time, int animateHelpers, int force) override;

  void Clear();
  void ResetSettings();
  // The scene body under the reading switches in force.
  static void ReadBinary(RVM_3dScene& scene, RVM_Gfx* graphics, File& file);
  void ReadSettings(File& file);
  void WriteSettings(File& file) const;

  RVM_Mesh* GetMesh(int slot) { return meshes.GetSlot(slot); }
  RVM_Camera* GetCamera(int slot);
  RVM_3dObject* GetHelperObject(int slot);
  RVM_Light* GetLight(int slot);
  RVM_Mesh* GetMeshAt(int index) { return index >= 0 && index < meshes.GetCount() ? meshes.GetAt(index) : nullptr; }
  RVM_Camera* GetCameraAt(int index);
  RVM_3dObject* GetHelperAt(int index);
  RVM_Light* GetLightAt(int index) { return index >= 0 && index < lights.GetCount() ? lights.GetAt(index) : nullptr; }
  int GetMeshCount() const { return meshes.GetCount(); }
  int GetCameraCount() const { return cameras.GetCount(); }
  int GetHelperCount() const { return helpers.GetCount(); }
  int GetLightCount() const { return lights.GetCount(); }
  int SetActiveCamera(int index);
  int AddMeshCopy(const RVM_Mesh& mesh);
  int AddCameraCopy(const RVM_Camera& camera);
  int AddLightCopy(const RVM_Light& light);
  int AddHelperCopy(const RVM_3dObject& object);
  int DeleteMesh(int slot);
  void Compact();
  RVM_3dObject* GetObjectByName(const char* name, int mode);
  RVM_Mesh* FindMesh(const char* name, int prefix);
  RVM_3dObject* GetRootObject();
  int CountFaces(int hardware, int software);
  int SortMeshes();
  bool HasTransparentMeshes() const { return opaqueMeshCount != meshes.GetCount(); }

  void SetMaterialTime(double time);
  void SetDoLoop(int doLoop);
  void SetLoopLength(float seconds);

  void CalcBounds();
  // The box around the meshes' world boxes and the helpers' positions (an empty box when there
  // are none).
  void BoundsOfMeshesAndHelpers(Vec3& lo, Vec3& hi);
  float GetExtent(Vec3& centreOut);
  float DistanceTo(const Vec3& point);
  float IntersectRay(const Vec3& origin, const Vec3& direction, const char* prefix, bool* found);
  using RVM_3dClipObject::IntersectRay;
  int HitsSegment(const Vec3& start, const Vec3& end);
  void Translate(float x, float y, float z);
  void Scale(float x, float y, float z);
  void Rotate(const Vec3& axis, float angle);
  void ScaleBones(float x, float y, float z);

  static void LinkHierarchy(RVM_3dScene& scene, RVM_3dScene& lookup);
  void ResolveClones();
  static void Insert3dScene(RVM_3dScene& scene, RVM_3dScene& other);
  static int CombineMeshes(RVM_3dScene& scene);
  static void MergeMeshes(RVM_3dScene& scene, int index, int count, uint32_t format,
                          DynaMem<MeshListData, 32, 1>& list);

  int32_t activeCamera = -1;
  int32_t fileTime = -1;
  int32_t opaqueMeshCount = 0;
  float timeScale = 1;
  uint32_t ambientColour = 0xFF000000u;
  uint32_t backgroundColour = 0xFF000000u;
  RVM_Texture* environmentTexture = nullptr;
  RVM_SceneSettings settings;
  // Not stored in files: meshes drawn sorted by depth (opaque near to far, then transparent
  // far to near), and the debug lines from each mesh to its parent.
  int32_t depthSort = 0;
  int32_t linkDisplay = 0;
  DynaMem<RVM_Mesh, 16, 1> meshes;
  DynaMem<RVM_Camera, 4, 1> cameras;
  DynaMem<RVM_3dObject, 32, 1> helpers;
  DynaMem<RVM_Light, 4, 1> lights;
};
