#include <cmath>
#include <cstring>

#include "engine/scene/RVM_Mesh.h"

RVM_MeshMaterialBase::RVM_MeshMaterialBase() { RVM_3dObject::Reset(); }

RVM_MeshMaterialBase::~RVM_MeshMaterialBase() { FreeMaterials(); }

void RVM_MeshMaterialBase::AllocMaterials(int count) {
  delete[] textures;
  delete[] materials;
  textures = nullptr;
  materials = nullptr;
  materialCount = 0;
  if (count <= 0) return;
  textures = new RVM_Texture[count];
  materials = new RVM_Material[count];
  materialCount = count;
}

RVM_Texture* RVM_MeshMaterialBase::GetTexture(int index) {
  if (index < 0 || index >= materialCount) {
    Warning("Invalid texture number in GetTexture!");
    return nullptr;
  }
  return &textures[index];
}

int RVM_MeshMaterialBase::SetTexture(int index, const RVM_Texture& texture) {
  if (index < 0 || index >= materialCount) {
    Warning("Invalid texture number in SetTexture!");
    return 0;
  }
  textures[index].Clone(texture);
  return 1;
}

int RVM_MeshMaterialBase::SetMaterial(int index, const RVM_Material& material) {
  if (index < 0 || index >= materialCount) {
    Warning("Invalid material number in SetMaterial!");
    return 0;
  }
  materials[index].CopyFrom(material);
  MaterialChanged();
  return 1;
}

RVM_Material* RVM_MeshMaterialBase::MaterialAt(int index) {
  if (index < 0 || index >= materialCount) Error("Wrong material number !");
  return &materials[index];
}

RVM_Texture* RVM_MeshMaterialBase::TextureAt(int index) {
  if (index < 0 || index >= materialCount) Error("Wrong texture number !");
  return &textures[index];
}

void RVM_MeshMaterialBase::CopyMaterials(const RVM_MeshMaterialBase& source, RVM_MeshMaterialBase& destination) {
  if (&source == &destination) return;
  destination.AllocMaterials(source.materialCount);
  for (int i = 0; i < source.materialCount; ++i) {
    destination.textures[i].Clone(source.textures[i]);
    destination.materials[i].CopyFrom(source.materials[i]);
  }
}

void RVM_MeshMaterialBase::FreeMaterials() {
  AllocMaterials(0);
  FreeKeys();
  RVM_3dObject::Reset();
}

bool RVM_MeshMaterialBase::MaterialsEqual(const RVM_MeshMaterialBase& a, const RVM_MeshMaterialBase& b) {
  if (a.materialCount != b.materialCount) return false;
  for (int i = 0; i < a.materialCount; ++i) {
    if (!a.materials[i].Equals(b.materials[i])) return false;
    const RVM_Texture& x = a.textures[i];
    const RVM_Texture& y = b.textures[i];
    if (!String(x.GetFileName()).EqualsNoCase(y.GetFileName())) return false;
    const MapInfo& p = x.GetMapInfo(x.GetCurrentStage());
    const MapInfo& q = y.GetMapInfo(y.GetCurrentStage());
    if (p.mapType != q.mapType || p.matrixActive != q.matrixActive) return false;
    if (p.matrixActive && std::memcmp(&p.matrix, &q.matrix, sizeof p.matrix) != 0) return false;
    if (x.GetAlphaBlend(x.GetCurrentStage()) != y.GetAlphaBlend(y.GetCurrentStage())) return false;
  }
  return true;
}

void RVM_MeshMaterialBase::CopyMaterialState(const RVM_MeshMaterialBase& source, RVM_MeshMaterialBase& destination) {
  int count = source.materialCount < destination.materialCount ? source.materialCount : destination.materialCount;
  for (int i = 0; i < count; ++i) {
    const RVM_Material& from = source.materials[i];
    RVM_Material& to = destination.materials[i];
    to.diffuse = from.diffuse;
    to.ambient = from.ambient;
    to.specular = from.specular;
    to.emissive = from.emissive;
    to.transparency = from.transparency;
    to.blendMode = from.blendMode;
    RVM_Texture::CopyAnimationState(source.textures[i], destination.textures[i]);
  }
}

void RVM_MeshMaterialBase::SetMaterialTime(double time) {
  double length = std::fabs(static_cast<double>(loopLength));
  if (loop && length > 0) {
    double k = std::trunc(time / length);
    time = time >= 0 ? time - k * length : (1 - k) * length + time;
  }
  for (int i = 0; i < materialCount; ++i) {
    textures[i].SetTime(static_cast<float>(time));
    materials[i].Animate(time);
  }
}

int RVM_MeshMaterialBase::Animate(double time, int animateParent, int force) {
  SetMaterialTime(time);
  return RVM_3dObject::Animate(time, animateParent, force);
}
