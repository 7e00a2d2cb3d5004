#pragma once
// The node of every 3D scene: a named object with a static transform, optional key-framed
// position, rotation and scale tracks and a visibility track, a link to its parent, and the
// matrices that evaluating it at a time produces. Cameras, lights, meshes and scenes derive
// from it; animation cycles hold copies of it.
//
// Matrices are row-vector matrices (A x B applies A first); quaternions are x, y, z, w and
// p (x) q is D3DXQuaternionMultiply(p, q). Times are seconds.

#include <cstdint>
#include <vector>

#include "core/BezierSpline.h"
#include "core/String.h"
#include "engine/gfx/RVM_Matrix.h"
#include "engine/gfx/RVM_ResourceManager.h"
#include "engine/scene/RVM_Keys.h"

class File;

// Object kinds.
enum : int32_t {
  RVM_OBJ_NODE = 0,
  RVM_OBJ_MESH = 1,
  RVM_OBJ_BONE = 2,
  RVM_OBJ_HELPER = 4,
  RVM_OBJ_CAMERA = 8,
  RVM_OBJ_LIGHT = 32,
};

// One entry of a key track's search index.
template <class K>
struct RVM_KeyIndexEntry {
  K* key;
  float time;
};

class RVM_3dObject : public RVM_ResourceBase {
 public:
  RVM_3dObject();
  // Objects are copied through CopyFrom and CopyObject only.
  RVM_3dObject(const RVM_3dObject&) = delete;
  RVM_3dObject& operator=(const RVM_3dObject&) = delete;
  ~RVM_3dObject() override;

  // Both prefix the object's own name and ": ".
  [[noreturn]] void Error(const char* format, ...) override BRASK_PRINTF(2, 3);
  void Warning(const char* format, ...) override BRASK_PRINTF(2, 3);
  virtual void UpdateTarget(int flag);
  virtual int Write(File& file);
  virtual int Read(File& file);
  virtual int IsMesh() { return 0; }
  virtual int Animate(double time, int animateParent, int force);

  // Every field to its default except base position, rotation axis and angle; the key
  // lists are forgotten, not freed (FreeKeys first, or Clear).
  void Reset();
  void FreeKeys();
  void Clear();
  void ResetTransform();
  // Field by field; the key lists are shared with the source afterwards (callers replace
  // them, as CopyObject does).
  void CopyFrom(const RVM_3dObject& source);
  static int CopyObject(const RVM_3dObject& source, RVM_3dObject& destination, int copyKeys);

  int UpdateMatrix();
  int ComposeMatrix(int force);
  void ApplyParent();
  void MultiplyMatrix(const RVM_Matrix& m, int update);
  void MarkMatrixStale();
  float GetVisibility() const;
  RVM_Quaternion GetWorldRotation() const;
  Vec3 GetWorldPosition() const { return {worldMatrix.m41, worldMatrix.m42, worldMatrix.m43}; }
  Vec3 GetCurrentPosition() const { return currentPosition; }
  Vec3 GetCurrentScale() const { return currentScale; }
  RVM_Quaternion GetCurrentRotation() const { return currentRotation; }

  void Translate(float x, float y, float z);
  void ScaleTransform(float x, float y, float z);
  void Rotate(const RVM_Quaternion& q);
  void RotateAxisAngle(const Vec3& axis, float angle);
  void AddRotation(const RVM_Quaternion& q);
  void AddAxisAngleRotation(const Vec3& axis, float angle, int update);
  void SetRotation(const RVM_Quaternion& q, int update);
  void SetExtraScale(float x, float y, float z);
  void MultiplyExtraScale(float x, float y, float z);
  void MirrorY() { extraScale.y = -extraScale.y; }
  void SetInheritAll();
  void SetDoLoop(int doLoop) { loop = doLoop; }
  void SetLoopLength(float seconds) { loopLength = seconds; }

  void AddPosKey(const RVM_PosKey& key);
  void AddScaleKey(const RVM_ScaleKey& key);
  void AddRotKey(const RVM_RotKey& key, int absolute);
  RVM_PosKey* GetLastPosKey() const;
  RVM_ScaleKey* GetLastScaleKey() const;
  RVM_RotKey* GetLastRotKey() const;
  // Rebuilds the three search indexes; a stored count that disagrees with its list is an
  // Error.
  void CheckKeyCounts();
  static float Ease(float u, float a, float b);

  const String& GetObjectName() const { return objectName; }
  void SetObjectName(const char* text) { objectName = text; }

  int32_t kind = RVM_OBJ_NODE;
  RVM_Matrix worldMatrix = RVM_Matrix::Identity();
  RVM_Matrix offsetMatrix = RVM_Matrix::Identity();
  RVM_Matrix baseMatrix = RVM_Matrix::Identity();
  Vec3 extraScale{1, 1, 1};
  Vec3 basePosition{0, 0, 0};
  Vec3 baseScale{1, 1, 1};
  Vec3 rotationAxis{0, 0, 0};
  float rotationAngle = 0;
  int32_t disabled = 0;
  int32_t changed = 1;
  double lastTime = 0;
  RVM_Matrix translationMatrix = RVM_Matrix::Identity();
  RVM_Matrix rotationMatrix = RVM_Matrix::Identity();
  RVM_Matrix scaleMatrix = RVM_Matrix::Identity();
  Vec3 currentPosition{0, 0, 0};
  Vec3 currentScale{1, 1, 1};
  RVM_Quaternion currentRotation;
  String objectName;
  RVM_3dObject* parent = nullptr;
  String parentName;
  int32_t inheritPosition = 1, inheritScale = 1, inheritRotation = 1, inheritScaleSign = 1;
  RVM_PosKey* firstPosKey = nullptr;
  RVM_PosKey* lastPosKey = nullptr;
  RVM_ScaleKey* firstScaleKey = nullptr;
  RVM_ScaleKey* lastScaleKey = nullptr;
  RVM_RotKey* firstRotKey = nullptr;
  RVM_RotKey* lastRotKey = nullptr;
  std::vector<RVM_KeyIndexEntry<RVM_ScaleKey>> scaleKeyIndex;
  std::vector<RVM_KeyIndexEntry<RVM_RotKey>> rotKeyIndex;
  std::vector<RVM_KeyIndexEntry<RVM_PosKey>> posKeyIndex;
  int32_t rotKeyCount = 0, scaleKeyCount = 0, posKeyCount = 0;
  int32_t loop = 0;
  float loopLength = 100;
  int32_t composed = 0;
  BezierSpline<float> visibilityTrack;
  float visibility = 1;
  uint8_t inheritVisibility = 0;

 private:
  // The evaluation of Animate for this class, called by Read without the virtual slot.
  int AnimateSelf(double time, int animateParent, int force);
};

// The rotation by angle about (x, y, z), whose length does not matter; a zero axis or one
// that is not a number gives the identity.
RVM_Quaternion QuaternionFromAxisAngle(float x, float y, float z, float angle, RVM_Quaternion* out = nullptr);

// D3DX quaternion functions on the engine's quaternion.
RVM_Quaternion QuatMultiply(const RVM_Quaternion& p, const RVM_Quaternion& q);
RVM_Quaternion QuatSlerp(const RVM_Quaternion& a, const RVM_Quaternion& b, float t);
RVM_Quaternion QuatNormalize(const RVM_Quaternion& q);
RVM_Quaternion QuatInverse(const RVM_Quaternion& q);
RVM_Quaternion QuatRotationAxis(const Vec3& axis, float angle);
// Axis (the vector part) and 2 acos w.
void QuatToAxisAngle(const RVM_Quaternion& q, Vec3& axis, float& angle);
// Axis and angle as the transform edits store them: a vector part of length 0 gives the
// axis (0, 0, 1) and angle 0.
void QuatToStoredAxisAngle(const RVM_Quaternion& q, Vec3& axis, float& angle);
