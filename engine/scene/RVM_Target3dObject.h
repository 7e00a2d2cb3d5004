#pragma once
// 3D objects that know their world position, viewing direction and up direction and may
// follow a target object; cameras add a field of view, lights a Direct3D light record kept
// in world space.

#include "engine/scene/RVM_3dObject.h"
#include "platform/d3d9/D3D9.h"

class RVM_Target3dObject : public RVM_3dObject {
 public:
  RVM_Target3dObject();
  void UpdateTarget(int flag) override;
  int Write(File& file) override;
  int Read(File& file) override;
  int Animate(double time, int animateParent, int force) override;
  // Puts derived state into world space; nothing here.
  virtual void Transform(const RVM_Matrix* extra);

  void ResetTarget();
  void Clear();
  void LookAtTarget();
  int SetPosition(float x, float y, float z, bool transform);
  // A zero vector has no direction: the vector is kept and a warning given.
  int SetDirection(float x, float y, float z, bool transform);
  int SetUpVector(float x, float y, float z);
  void CopyFrom(const RVM_Target3dObject& source);

  String targetName;
  RVM_3dObject* target = nullptr;
  Vec3 worldPosition{0, 0, 0};
  Vec3 targetVector{0, 1, 0};
  Vec3 upVector{0, 0, 1};

 protected:
  // The target record's part after the object record.
  void PrepareRead();
};

class RVM_Camera : public RVM_Target3dObject {
 public:
  RVM_Camera();
  int Write(File& file) override;
  int Read(File& file) override;
  void Reset();
  static void Copy(const RVM_Camera& source, RVM_Camera& destination);

  float fieldOfView = 0.785f;
};

class RVM_Light : public RVM_Target3dObject {
 public:
  RVM_Light();
  int Write(File& file) override;
  int Read(File& file) override;
  void Transform(const RVM_Matrix* extra) override;
  // Colours as r, g, b, a; only r, g and b are taken.
  int SetDirectional(const float diffuse[4], const float specular[4], const float ambient[4]);
  int SetPoint(const float diffuse[4], const float specular[4], const float ambient[4], float attenuation0,
               float attenuation2);
  static void Copy(const RVM_Light& source, RVM_Light& destination);

  int32_t typeUnset = 1;
  int32_t enabled = 1;
  D3DLIGHT9 light{};
};
