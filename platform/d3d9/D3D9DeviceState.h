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
  D3DMATRIX world = {};
  D3DVIEWPORT9 viewport = {};
  IDirect3DTexture9* textures[8] = {};
  uint32_t fvf = 0;
  GLuint program = 0;
  GLuint vertexArray = 0;
  GLuint vertexBuffer = 0;
  GLint useTextureLocation = -1;
  GLint targetSizeLocation = -1;
  std::vector<IDirect3DTexture9*> liveTextures;
};
