#pragma once
// Internal to the Direct3D stand-in: the device state kept for the Get calls and for
// drawing, and the GL objects of the device.

#include <epoxy/gl.h>

#include <vector>

#include "platform/d3d9/D3D9.h"

struct D3DDeviceState {
  uint32_t renderStates[256] = {};
  uint32_t stageStates[8][32] = {};
  uint32_t samplerStates[8][16] = {};
  D3DMATRIX transforms[3] = {};
  D3DMATRIX worldMatrices[4] = {};
  D3DVIEWPORT9 viewport = {};
  IDirect3DTexture9* textures[8] = {};
  D3DLIGHT9 lights[8] = {};
  int32_t lightEnabled[8] = {};
  D3DMATERIAL9 material = {};
  float clipPlanes[6][4] = {};
  int32_t softwareVertexProcessing = 0;
  D3DGAMMARAMP gamma = {};
  D3DMATRIX textureTransforms[8] = {};
  uint32_t fvf = 0;
  GLuint program = 0;
  GLuint vertexArray = 0;
  GLuint vertexBuffer = 0;
  GLint useTextureLocation = -1;
  GLint targetSizeLocation = -1;
  GLint colourStageLocation = -1;
  GLint alphaStageLocation = -1;
  GLint factorLocation = -1;
  GLint alphaFuncLocation = -1;
  GLint alphaRefLocation = -1;
  std::vector<IDirect3DTexture9*> liveTextures;
  // The stored matrix of a transform type, null for a type the device does not keep.
  D3DMATRIX* Transform(int type);
};
