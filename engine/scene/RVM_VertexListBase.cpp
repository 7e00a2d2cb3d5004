/*
 * Works out where each vertex component lies for a Direct3D vertex format code. Each optional
 * component pushes back the offsets of those stored after it, and the position part then shifts
 * them all. XYZ with a normal and one two-float texture set gives normal 12, texture 24 and size
 * 32.
 */
#include "engine/scene/RVM_Mesh.h"

void RVM_VertexListBase::ClearLayout() {
  hardwareFlag = 0;
  format = 0;
  vertexSize = boneSlots = textureSetCount = 0;
  normalOffset = textureOffset = weightsOffset = boneIndexOffset = pointSizeOffset = diffuseOffset = specularOffset = 0;
}

void RVM_VertexListBase::SetFormat(uint32_t fvf) {
  int32_t hardware = hardwareFlag;
  ClearLayout();
  hardwareFlag = hardware;
  // Plain assignment works only because this test comes first, after ClearLayout zeroed the
  // fields.
  if (fvf & D3DFVF_DIFFUSE) specularOffset = textureOffset = vertexSize = 4;
  if (fvf & D3DFVF_SPECULAR) {
    textureOffset += 4;
    vertexSize += 4;
  }
  if (fvf & D3DFVF_PSIZE) {
    specularOffset += 4;
    textureOffset += 4;
    vertexSize += 4;
    diffuseOffset = 4;
  }
  if (fvf & D3DFVF_NORMAL) {
    diffuseOffset += 12;
    specularOffset += 12;
    textureOffset += 12;
    vertexSize += 12;
    pointSizeOffset = 12;
  }
  int add = 0, normal = 0, bone = 0, weights = 0, slots = 0;
  switch (fvf & 0x0E) {
    case D3DFVF_XYZ: add = normal = bone = weights = 12; break;
    case D3DFVF_XYZRHW: add = normal = bone = weights = 16; break;
    case D3DFVF_XYZB1: add = normal = bone = weights = 12, slots = 1; break;
    case D3DFVF_XYZB2: add = normal = bone = 16, weights = 12, slots = 2; break;
    case D3DFVF_XYZB3: add = normal = bone = 20, weights = 12, slots = 3; break;
    case D3DFVF_XYZB4: add = normal = bone = 24, weights = 12, slots = 4; break;
    default: break;
  }
  pointSizeOffset += add;
  diffuseOffset += add;
  specularOffset += add;
  textureOffset += add;
  vertexSize += add;
  normalOffset = normal;
  boneIndexOffset = bone;
  weightsOffset = weights;
  boneSlots = slots;
  int sets = static_cast<int>((fvf & 0xF00) >> 8);
  textureSetCount = sets >= 1 && sets <= 8 ? sets : 0;
  // Indexed by Direct3D's two-bit size code, which is not in size order: 0 means two floats and 3
  // means one.
  static const int kSetBytes[4] = {8, 12, 16, 4};
  for (int i = 0; i < textureSetCount; ++i) vertexSize += kSetBytes[(fvf >> (16 + 2 * i)) & 3];
  format = fvf;
  // The four index bytes sit at boneIndexOffset, so that offset stays while later ones move: XYZB2
  // has its weight at 12, indices at 16 and normal at 20.
  if (fvf & D3DFVF_LASTBETA_UBYTE4) {
    normalOffset += 4;
    pointSizeOffset += 4;
    diffuseOffset += 4;
    specularOffset += 4;
    textureOffset += 4;
    vertexSize += 4;
  }
}
