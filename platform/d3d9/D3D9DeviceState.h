#pragma once
// Internal to the Direct3D stand-in: the device state kept for the Get calls and for
// drawing, the GL objects of the device, and the helpers its files share.

#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/d3d9/D3D9.h"

// A GL program of the emulated fixed-function pipeline and the places of its uniforms.
struct D3DFixedProgram {
  GLuint program = 0;
  GLint targetSize = -1, viewportRect = -1, world = -1, view = -1, projection = -1, normalMatrix = -1;
  GLint lightPosition = -1, lightDirection = -1, lightDiffuse = -1, lightSpecular = -1, lightAmbient = -1;
  GLint lightAttenuation = -1, lightSpot = -1;
  GLint materialDiffuse = -1, materialAmbient = -1, materialSpecular = -1, materialEmissive = -1, materialPower = -1;
  GLint globalAmbient = -1, fogColour = -1, fogParameters = -1, textureFactor = -1, alphaReference = -1;
  GLint textureMatrix = -1, clipPlanes = -1, sampler = -1, stageConstant = -1, bumpMatrix = -1;
  // Points: size, minimum, maximum and viewport height; the three scale factors; whether the
  // draw is a point list (sprites replace the texture coordinates only there).
  GLint pointSize = -1, pointScale = -1, pointDraw = -1;
};

struct D3DDeviceState {
  uint32_t renderStates[256] = {};
  uint32_t stageStates[8][33] = {};
  uint32_t samplerStates[8][16] = {};
  D3DMATRIX transforms[3] = {};
  D3DMATRIX worldMatrices[4] = {};
  // The further matrices of indexed vertex blending (D3DTS_WORLDMATRIX(4) to (255)); the
  // mesh stand-in blends with them on the processor.
  D3DMATRIX indexedWorldMatrices[256] = {};
  D3DVIEWPORT9 viewport = {};
  RECT scissor = {};
  IDirect3DTexture9* textures[8] = {};
  D3DLIGHT9 lights[8] = {};
  int32_t lightEnabled[8] = {};
  D3DMATERIAL9 material = {};
  float clipPlanes[6][4] = {};
  int32_t softwareVertexProcessing = 0;
  D3DGAMMARAMP gamma = {};
  D3DMATRIX textureTransforms[8] = {};
  uint32_t fvf = 0;
  IDirect3DVertexBuffer9* stream = nullptr;
  uint32_t streamOffset = 0, streamStride = 0;
  IDirect3DIndexBuffer9* indices = nullptr;
  // Render target 0 and the depth-stencil surface (references held), null depth: none.
  IDirect3DSurface9* colourTarget = nullptr;
  IDirect3DSurface9* depthTarget = nullptr;

  // GL objects that live as long as the device.
  GLuint vertexArray = 0;
  GLuint vertexBuffer = 0;
  GLuint elementBuffer = 0;
  GLuint plainProgram = 0;
  GLint plainTargetSize = -1, plainAlphaReference = -1;
  // The program that puts the front image into the window turned over, with its own
  // (empty) vertex array and the uniform of its scale.
  GLuint presentProgram = 0, presentVertexArray = 0;
  GLint presentScale = -1;
  // The front image is a texture, so that the present program can read it.
  GLuint backColour = 0, backDepth = 0, frontColour = 0;
  GLuint drawFramebuffer = 0, readFramebuffer = 0, writeFramebuffer = 0, backFramebuffer = 0, frontFramebuffer = 0;
  // The device's views of its frame buffer (GetBackBuffer and GetDepthStencilSurface hand
  // them out with a reference added).
  IDirect3DSurface9* backBufferView = nullptr;
  IDirect3DSurface9* autoDepthView = nullptr;
  std::unordered_map<std::string, std::unique_ptr<D3DFixedProgram>> programs;
  // Programs linked so far (fixed-function and effect programs), the count at the last
  // present, and the presents since a program was last linked (-1: the compiler has been
  // released since).
  uint64_t programsLinked = 0, programsLinkedAtPresent = 0;
  int presentsWithoutLink = -1;
  uint32_t compilerReleases = 0;
  std::string lastKey;
  D3DFixedProgram* lastProgram = nullptr;
  std::vector<IDirect3DTexture9*> liveTextures;
  std::vector<IDirect3DSurface9*> liveSurfaces;
  // The stored matrix of a transform type, null for a type the device does not keep.
  D3DMATRIX* Transform(int type);
};

// The GL description of a Direct3D format (internal format, pixel format and type).
struct D3DGlFormat {
  GLint internalFormat;
  GLenum format;
  GLenum type;
  bool compressed;
  bool opaque;
};
bool D3DGlFormatOf(D3DFORMAT format, D3DGlFormat& out);

// Compiles and links a program; 0 on failure. With log, the info log of each stage or of the
// program that failed is added to it as "<where>: <log>".
GLuint D3DLinkProgram(const char* vertexSource, const char* fragmentSource, std::string* log = nullptr,
                      const std::string& where = {});

// The key of the fixed-function state a draw needs, and the program made for it.
std::string D3DFixedFunctionKey(const D3DDeviceState& state, uint32_t fvf);
std::unique_ptr<D3DFixedProgram> D3DBuildFixedFunctionProgram(const D3DDeviceState& state, uint32_t fvf);
// Sets the uniforms of the program for a draw into a target of the given size.
void D3DSetFixedFunctionUniforms(const D3DFixedProgram& program, const D3DDeviceState& state, uint32_t fvf,
                                 uint32_t targetWidth, uint32_t targetHeight);

// Block compression of 32-bit B, G, R, A pixels (width x height, pitch bytes a row) into
// DXT1, DXT3 or DXT5 blocks at the destination's pitch; DXT2 and DXT4 as DXT3 and DXT5.
void D3DCompressBlocks(D3DFORMAT format, const uint8_t* pixels, uint32_t pitch, uint32_t width, uint32_t height,
                       uint8_t* blocks, uint32_t blockPitch);

// Where each part of a flexible-vertex-format vertex lies (byte offsets; -1 absent).
struct D3DFvfLayout {
  bool transformed = false;  // D3DFVF_XYZRHW: positions in pixels of the render target
  int weights = 0;           // blend weights before the normal (floats)
  bool lastIsIndices = false;
  int normal = -1, diffuse = -1, specular = -1;
  int textureCount = 0;
  int textureSize[8] = {};
  int textureOffset[8] = {};
  uint32_t stride = 0;
};
// False for a format without a position or with an unknown position kind.
bool D3DParseFvf(uint32_t fvf, D3DFvfLayout& layout);
// The vertices that primitiveCount primitives of the type take and the GL mode drawing them;
// false for an unknown type.
bool D3DPrimitiveVertices(D3DPRIMITIVETYPE type, uint32_t primitiveCount, uint64_t& vertexCount, GLenum& mode);
// Binds the vertex attributes of the layout (location 0 position, 1 weights, 2 normal,
// 3 diffuse, 4 specular, 5 to 12 texture sets) at base in the bound array buffer.
void D3DBindVertexAttributes(const D3DFvfLayout& layout, uint32_t stride, size_t base);
// The sampler states of a stage (addressing, border, filters, bias, first level) applied to
// the texture bound to the active unit, which has that many levels.
void D3DApplySamplerStates(const uint32_t* sampler, uint32_t levels);

// For the D3DX stand-in: a surface's pixels (memory surfaces and levels of textures of any
// pool) copied out whole, and a rectangle of them replaced (in the surface's own format;
// compressed formats by whole blocks), the GL image brought up to date.
HRESULT D3DReadSurface(IDirect3DSurface9* surface, std::vector<uint8_t>& bits, uint32_t& pitch);
HRESULT D3DWriteSurface(IDirect3DSurface9* surface, const RECT& rect, const uint8_t* bits, uint32_t pitch);
