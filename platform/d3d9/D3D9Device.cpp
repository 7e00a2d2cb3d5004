#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/D3D9DeviceState.h"

namespace {

const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 diffuse;
layout(location = 2) in vec2 texCoord;
uniform vec2 targetSize;
out vec4 colour;
out vec2 uv;
void main() {
  // Pre-transformed vertices are in pixels of the render target, y downwards.
  gl_Position = vec4(position.x / targetSize.x * 2.0 - 1.0, 1.0 - position.y / targetSize.y * 2.0,
                     position.z * 2.0 - 1.0, 1.0);
  colour = diffuse;
  uv = texCoord;
})";

// Texture stage 0 of the fixed-function pipeline: its colour and alpha operations over the
// diffuse colour, the texture and the texture factor, then the alpha test.
const char* kFragmentShader = R"(#version 330 core
in vec4 colour;
in vec2 uv;
uniform sampler2D image;
uniform int useTexture;
uniform ivec3 colourStage;  // operation, argument 1, argument 2
uniform ivec3 alphaStage;
uniform vec4 factor;
uniform int alphaFunc;  // 0: no alpha test
uniform float alphaRef;
out vec4 result;
vec4 Argument(int a, vec4 tex) {
  int which = a & 15;
  vec4 v = which == 2 ? tex : which == 3 ? factor : colour;
  if ((a & 16) != 0) v = vec4(1.0) - v;
  if ((a & 32) != 0) v = vec4(v.a);
  return v;
}
vec4 Operate(int op, vec4 a1, vec4 a2) {
  if (op == 2) return a1;
  if (op == 3) return a2;
  if (op == 5) return clamp(a1 * a2 * 2.0, 0.0, 1.0);
  if (op == 6) return clamp(a1 * a2 * 4.0, 0.0, 1.0);
  if (op == 7) return clamp(a1 + a2, 0.0, 1.0);
  if (op == 8) return clamp(a1 + a2 - 0.5, 0.0, 1.0);
  if (op == 10) return clamp(a1 - a2, 0.0, 1.0);
  return a1 * a2;
}
bool Passes(int func, float value, float reference) {
  if (func == 1) return false;
  if (func == 2) return value < reference;
  if (func == 3) return value == reference;
  if (func == 4) return value <= reference;
  if (func == 5) return value > reference;
  if (func == 6) return value != reference;
  if (func == 7) return value >= reference;
  return true;
}
void main() {
  vec4 tex = useTexture != 0 ? texture(image, uv) : vec4(1.0);
  vec3 rgb = colourStage.x == 1 ? colour.rgb
             : Operate(colourStage.x, Argument(colourStage.y, tex), Argument(colourStage.z, tex)).rgb;
  float a = alphaStage.x == 1 ? colour.a : Operate(alphaStage.x, Argument(alphaStage.y, tex), Argument(alphaStage.z, tex)).a;
  if (alphaFunc != 0 && !Passes(alphaFunc, floor(a * 255.0 + 0.5), alphaRef)) discard;
  result = vec4(rgb, a);
})";

GLenum CompareFunction(uint32_t compare) {
  switch (compare) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

GLenum StencilOperation(uint32_t operation) {
  switch (operation) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
  }
}

GLenum BlendEquation(uint32_t operation) {
  switch (operation) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

GLuint CompileShader(GLenum kind, const char* source) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

GLenum BlendFactor(uint32_t blend) {
  switch (blend) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
  }
}

int SwapIntervalOf(uint32_t interval) {
  switch (interval) {
    case D3DPRESENT_INTERVAL_IMMEDIATE: return 0;
    case D3DPRESENT_INTERVAL_TWO: return 2;
    case D3DPRESENT_INTERVAL_THREE: return 3;
    case D3DPRESENT_INTERVAL_FOUR: return 4;
    default: return 1;
  }
}

bool IsKnownInterval(uint32_t interval) {
  return interval == D3DPRESENT_INTERVAL_DEFAULT || interval == D3DPRESENT_INTERVAL_ONE ||
         interval == D3DPRESENT_INTERVAL_TWO || interval == D3DPRESENT_INTERVAL_THREE ||
         interval == D3DPRESENT_INTERVAL_FOUR || interval == D3DPRESENT_INTERVAL_IMMEDIATE;
}

int DepthBitsOf(const D3DPRESENT_PARAMETERS& parameters) {
  if (!parameters.EnableAutoDepthStencil) return 0;
  return parameters.AutoDepthStencilFormat == D3DFMT_D16 ? 16 : 24;
}

}  // namespace

IDirect3DDevice9::~IDirect3DDevice9() {
  if (context) {
    MakeCurrent();
    // Textures that outlive the device keep their memory but lose their GL names.
    for (IDirect3DTexture9* texture : state->liveTextures) {
      if (texture->glName) glDeleteTextures(1, &texture->glName);
      texture->glName = 0;
      texture->device = nullptr;
    }
    glDeleteBuffers(1, &state->vertexBuffer);
    glDeleteVertexArrays(1, &state->vertexArray);
    glDeleteProgram(state->program);
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window), nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
  }
  delete state;
}

void IDirect3DDevice9::MakeCurrent() {
  if (SDL_GL_GetCurrentContext() != context) SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window), context);
}

HRESULT IDirect3DDevice9::Initialise(void* sdlWindow, const D3DPRESENT_PARAMETERS& parameters, const D3DCAPS9& adapterCaps) {
  if (!IsKnownInterval(parameters.PresentationInterval)) return D3DERR_INVALIDCALL;
  window = sdlWindow;
  caps = adapterCaps;
  state = new D3DDeviceState;
  // The frame buffer's depth and stencil come with the window (D3DPrepareWindowCreation);
  // only the context's version is chosen here.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  context = SDL_GL_CreateContext(static_cast<SDL_Window*>(window));
  if (!context) return D3DERR_NOTAVAILABLE;
  MakeCurrent();

  GLuint vertexShader = CompileShader(GL_VERTEX_SHADER, kVertexShader);
  GLuint fragmentShader = CompileShader(GL_FRAGMENT_SHADER, kFragmentShader);
  if (!vertexShader || !fragmentShader) return D3DERR_DRIVERINTERNALERROR;
  state->program = glCreateProgram();
  glAttachShader(state->program, vertexShader);
  glAttachShader(state->program, fragmentShader);
  glLinkProgram(state->program);
  glDeleteShader(vertexShader);
  glDeleteShader(fragmentShader);
  GLint linked = 0;
  glGetProgramiv(state->program, GL_LINK_STATUS, &linked);
  if (!linked) return D3DERR_DRIVERINTERNALERROR;
  state->useTextureLocation = glGetUniformLocation(state->program, "useTexture");
  state->colourStageLocation = glGetUniformLocation(state->program, "colourStage");
  state->alphaStageLocation = glGetUniformLocation(state->program, "alphaStage");
  state->factorLocation = glGetUniformLocation(state->program, "factor");
  state->alphaFuncLocation = glGetUniformLocation(state->program, "alphaFunc");
  state->alphaRefLocation = glGetUniformLocation(state->program, "alphaRef");
  state->targetSizeLocation = glGetUniformLocation(state->program, "targetSize");
  glGenVertexArrays(1, &state->vertexArray);
  glGenBuffers(1, &state->vertexBuffer);

  present = parameters;
  ApplyDefaultDeviceStates();
  return ApplyPresentParameters(parameters);
}

// Direct3D's defaults of every state, as after creation and after each Reset.
void IDirect3DDevice9::ApplyDefaultDeviceStates() {
  D3DDeviceState fresh;
  fresh.program = state->program;
  fresh.vertexArray = state->vertexArray;
  fresh.vertexBuffer = state->vertexBuffer;
  fresh.useTextureLocation = state->useTextureLocation;
  fresh.targetSizeLocation = state->targetSizeLocation;
  fresh.colourStageLocation = state->colourStageLocation;
  fresh.alphaStageLocation = state->alphaStageLocation;
  fresh.factorLocation = state->factorLocation;
  fresh.alphaFuncLocation = state->alphaFuncLocation;
  fresh.alphaRefLocation = state->alphaRefLocation;
  fresh.liveTextures.swap(state->liveTextures);
  fresh.viewport = state->viewport;
  *state = std::move(fresh);
  uint32_t* rs = state->renderStates;
  rs[D3DRS_ZENABLE] = DepthBitsOf(present) > 0 ? D3DZB_TRUE : D3DZB_FALSE;
  rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
  rs[D3DRS_ZWRITEENABLE] = 1;
  rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs[D3DRS_CULLMODE] = D3DCULL_CCW;
  rs[D3DRS_ZFUNC] = 4;
  rs[D3DRS_ALPHAFUNC] = 8;
  rs[D3DRS_CLIPPING] = 1;
  rs[D3DRS_LIGHTING] = 1;
  rs[D3DRS_BLENDOP] = 1;
  for (auto& stage : state->stageStates) {
    stage[D3DTSS_COLOROP] = D3DTOP_DISABLE;
    stage[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    stage[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    stage[D3DTSS_ALPHAOP] = D3DTOP_DISABLE;
  }
  state->stageStates[0][D3DTSS_COLOROP] = D3DTOP_MODULATE;
  state->stageStates[0][D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
  for (auto& sampler : state->samplerStates) {
    sampler[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
    sampler[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
    sampler[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
    sampler[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
  }
  for (int i = 0; i < 4; ++i) {
    for (D3DMATRIX& matrix : state->transforms) matrix.m[i][i] = 1.0f;
    for (D3DMATRIX& matrix : state->worldMatrices) matrix.m[i][i] = 1.0f;
    for (D3DMATRIX& matrix : state->textureTransforms) matrix.m[i][i] = 1.0f;
  }
  for (int i = 0; i < 256; ++i)
    state->gamma.red[i] = state->gamma.green[i] = state->gamma.blue[i] = static_cast<uint16_t>(i * 257);
  for (int stage = 0; stage < 8; ++stage) state->stageStates[stage][D3DTSS_TEXCOORDINDEX] = static_cast<uint32_t>(stage);
  state->stageStates[0][D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
  rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_STENCILFAIL] = rs[D3DRS_STENCILZFAIL] = rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILMASK] = rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
  rs[D3DRS_COLORWRITEENABLE] = 15;
  rs[D3DRS_DITHERENABLE] = 0;
  rs[D3DRS_SHADEMODE] = 2;
  rs[D3DRS_COLORVERTEX] = 1;
  rs[D3DRS_LOCALVIEWER] = 1;
  rs[D3DRS_DIFFUSEMATERIALSOURCE] = 1;
  rs[D3DRS_SPECULARMATERIALSOURCE] = 2;
  rs[D3DRS_FOGDENSITY] = 0x3F800000u;
  rs[D3DRS_FOGEND] = 0x3F800000u;
  rs[D3DRS_POINTSIZE] = rs[D3DRS_POINTSIZE_MIN] = rs[D3DRS_POINTSCALE_A] = 0x3F800000u;
  rs[D3DRS_POINTSIZE_MAX] = 0x42800000u;
  rs[D3DRS_MULTISAMPLEANTIALIAS] = 1;
  rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
}

HRESULT IDirect3DDevice9::ApplyPresentParameters(const D3DPRESENT_PARAMETERS& parameters) {
  SDL_Window* sdlWindow = static_cast<SDL_Window*>(window);
  if (!parameters.Windowed) {
    if (parameters.BackBufferWidth == 0 || parameters.BackBufferHeight == 0) return D3DERR_INVALIDCALL;
    SDL_SetWindowSize(sdlWindow, static_cast<int>(parameters.BackBufferWidth), static_cast<int>(parameters.BackBufferHeight));
    SDL_SetWindowFullscreen(sdlWindow, SDL_WINDOW_FULLSCREEN);
  } else if (SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_FULLSCREEN) {
    SDL_SetWindowFullscreen(sdlWindow, 0);
  }
  present = parameters;
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(sdlWindow, &width, &height);
  if (present.BackBufferWidth == 0) present.BackBufferWidth = static_cast<uint32_t>(std::max(width, 1));
  if (present.BackBufferHeight == 0) present.BackBufferHeight = static_cast<uint32_t>(std::max(height, 1));
  if (present.BackBufferFormat == D3DFMT_UNKNOWN) present.BackBufferFormat = D3DFMT_X8R8G8B8;
  MakeCurrent();
  SDL_GL_SetSwapInterval(SwapIntervalOf(present.PresentationInterval));
  state->viewport = {0, 0, present.BackBufferWidth, present.BackBufferHeight, 0.0f, 1.0f};
  glViewport(0, 0, static_cast<GLsizei>(present.BackBufferWidth), static_cast<GLsizei>(present.BackBufferHeight));
  // The parameters as the caller sees them afterwards carry the actual size.
  return D3D_OK;
}

HRESULT IDirect3DDevice9::TestCooperativeLevel() {
  if (!lost) return D3D_OK;
  if (lostAnswers > 0) {
    --lostAnswers;
    return D3DERR_DEVICELOST;
  }
  return D3DERR_DEVICENOTRESET;
}

HRESULT IDirect3DDevice9::Reset(D3DPRESENT_PARAMETERS* parameters) {
  if (!parameters || !IsKnownInterval(parameters->PresentationInterval)) return D3DERR_INVALIDCALL;
  if (lost && lostAnswers > 0) return D3DERR_DEVICELOST;
  if (failNextReset) {
    HRESULT result = failNextReset;
    failNextReset = 0;
    return result;
  }
  // As in Direct3D, every default-pool resource must be released before a reset.
  for (IDirect3DTexture9* texture : state->liveTextures)
    if (texture->pool == D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
  HRESULT result = ApplyPresentParameters(*parameters);
  if (FAILED(result)) return result;
  // A reset returns every state to its default; the caller sends what it needs again.
  ApplyDefaultDeviceStates();
  parameters->BackBufferWidth = present.BackBufferWidth;
  parameters->BackBufferHeight = present.BackBufferHeight;
  lost = false;
  inScene = false;
  ++resetCount;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::Present(const RECT*, const RECT*, D3DWindowHandle, const void*) {
  if (lost) return D3DERR_DEVICELOST;
  if (inScene) return D3DERR_INVALIDCALL;
  MakeCurrent();
  SDL_GL_SwapWindow(static_cast<SDL_Window*>(window));
  return D3D_OK;
}

HRESULT IDirect3DDevice9::BeginScene() {
  if (inScene) return D3DERR_INVALIDCALL;
  inScene = true;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::EndScene() {
  if (!inScene) return D3DERR_INVALIDCALL;
  inScene = false;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::Clear(uint32_t count, const D3DRECT* rects, uint32_t flags, D3DCOLOR color, float z, uint32_t stencil) {
  if ((count > 0 && !rects) || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0)
    return D3DERR_INVALIDCALL;
  if ((flags & D3DCLEAR_ZBUFFER) && !present.EnableAutoDepthStencil) return D3DERR_INVALIDCALL;
  if ((flags & D3DCLEAR_STENCIL) && present.AutoDepthStencilFormat != D3DFMT_D24S8) return D3DERR_INVALIDCALL;
  if (lost) return D3D_OK;
  MakeCurrent();
  GLbitfield mask = 0;
  if (flags & D3DCLEAR_TARGET) {
    glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                 ((color >> 24) & 0xFF) / 255.0f);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & D3DCLEAR_ZBUFFER) {
    glClearDepth(z);
    glDepthMask(GL_TRUE);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (flags & D3DCLEAR_STENCIL) {
    glClearStencil(static_cast<GLint>(stencil));
    mask |= GL_STENCIL_BUFFER_BIT;
  }
  const D3DVIEWPORT9& vp = state->viewport;
  int height = static_cast<int>(present.BackBufferHeight);
  glEnable(GL_SCISSOR_TEST);
  auto clearArea = [&](int x1, int y1, int x2, int y2) {
    x1 = std::max(x1, static_cast<int>(vp.X));
    y1 = std::max(y1, static_cast<int>(vp.Y));
    x2 = std::min(x2, static_cast<int>(vp.X + vp.Width));
    y2 = std::min(y2, static_cast<int>(vp.Y + vp.Height));
    if (x2 <= x1 || y2 <= y1) return;
    glScissor(x1, height - y2, x2 - x1, y2 - y1);
    glClear(mask);
  };
  if (count == 0) clearArea(0, 0, 1 << 30, 1 << 30);
  for (uint32_t i = 0; i < count; ++i) clearArea(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(state->renderStates[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetDeviceCaps(D3DCAPS9* result) {
  if (!result) return D3DERR_INVALIDCALL;
  *result = caps;
  return D3D_OK;
}

uint32_t IDirect3DDevice9::GetAvailableTextureMem() {
  // GL does not tell; a fixed 512 MiB answers the start-up's report.
  return 512u * 1024u * 1024u;
}

HRESULT IDirect3DDevice9::GetDisplayMode(uint32_t swapChain, D3DDISPLAYMODE* mode) {
  if (swapChain != 0 || !mode) return D3DERR_INVALIDCALL;
  *mode = {present.BackBufferWidth, present.BackBufferHeight, present.FullScreen_RefreshRateInHz, present.BackBufferFormat};
  return D3D_OK;
}

HRESULT IDirect3DDevice9::CountStateCall() {
  ++stateCalls;
  HRESULT result = failNextStateCall;
  failNextStateCall = 0;
  return result;
}

HRESULT IDirect3DDevice9::SetRenderState(D3DRENDERSTATETYPE type, uint32_t value) {
  if (HRESULT failure = CountStateCall()) return failure;
  if (type < 0 || type >= 256) return D3DERR_INVALIDCALL;
  switch (type) {
    case D3DRS_FILLMODE:
      if (value < D3DFILL_POINT || value > D3DFILL_SOLID) return D3DERR_INVALIDCALL;
      break;
    case D3DRS_CULLMODE:
      if (value < D3DCULL_NONE || value > D3DCULL_CCW) return D3DERR_INVALIDCALL;
      break;
    case D3DRS_ZENABLE:
      if (value > 2) return D3DERR_INVALIDCALL;
      if (value && !present.EnableAutoDepthStencil) return D3DERR_INVALIDCALL;
      break;
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
      if (value < D3DBLEND_ZERO || value > 15) return D3DERR_INVALIDCALL;
      break;
    case D3DRS_BLENDOP:
      if (value < D3DBLENDOP_ADD || value > D3DBLENDOP_MAX) return D3DERR_INVALIDCALL;
      break;
    case D3DRS_ZFUNC:
    case D3DRS_ALPHAFUNC:
    case D3DRS_STENCILFUNC:
      if (value < D3DCMP_NEVER || value > D3DCMP_ALWAYS) return D3DERR_INVALIDCALL;
      break;
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
      if (value < D3DSTENCILOP_KEEP || value > D3DSTENCILOP_DECR) return D3DERR_INVALIDCALL;
      break;
    case D3DRS_FOGTABLEMODE:
    case D3DRS_FOGVERTEXMODE:
      if (value > D3DFOG_LINEAR) return D3DERR_INVALIDCALL;
      break;

    default: break;
  }
  state->renderStates[type] = value;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetRenderState(D3DRENDERSTATETYPE type, uint32_t* value) {
  if (type < 0 || type >= 256 || !value) return D3DERR_INVALIDCALL;
  *value = state->renderStates[type];
  return D3D_OK;
}

HRESULT IDirect3DDevice9::SetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type, uint32_t value) {
  if (HRESULT failure = CountStateCall()) return failure;
  if (stage >= 8 || type < 0 || type >= 32) return D3DERR_INVALIDCALL;
  state->stageStates[stage][type] = value;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type, uint32_t* value) {
  if (stage >= 8 || type < 0 || type >= 32 || !value) return D3DERR_INVALIDCALL;
  *value = state->stageStates[stage][type];
  return D3D_OK;
}

HRESULT IDirect3DDevice9::SetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t value) {
  if (HRESULT failure = CountStateCall()) return failure;
  if (sampler >= 8 || type < 0 || type >= 16) return D3DERR_INVALIDCALL;
  if ((type == D3DSAMP_ADDRESSU || type == D3DSAMP_ADDRESSV || type == D3DSAMP_ADDRESSW) &&
      (value < D3DTADDRESS_WRAP || value > D3DTADDRESS_MIRRORONCE))
    return D3DERR_INVALIDCALL;
  if ((type == D3DSAMP_MAGFILTER || type == D3DSAMP_MINFILTER || type == D3DSAMP_MIPFILTER) && value > D3DTEXF_ANISOTROPIC)
    return D3DERR_INVALIDCALL;
  state->samplerStates[sampler][type] = value;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t* value) {
  if (sampler >= 8 || type < 0 || type >= 16 || !value) return D3DERR_INVALIDCALL;
  *value = state->samplerStates[sampler][type];
  return D3D_OK;
}

D3DMATRIX* D3DDeviceState::Transform(int type) {
  if (type == D3DTS_VIEW) return &transforms[1];
  if (type == D3DTS_PROJECTION) return &transforms[2];
  if (type >= D3DTS_TEXTURE0 && type <= D3DTS_TEXTURE7) return &textureTransforms[type - D3DTS_TEXTURE0];
  if (type >= D3DTS_WORLD && type < D3DTS_WORLD + 4) return &worldMatrices[type - D3DTS_WORLD];
  return nullptr;
}

HRESULT IDirect3DDevice9::SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix) {
  if (HRESULT failure = CountStateCall()) return failure;
  D3DMATRIX* target = state->Transform(type);
  if (!matrix || !target) return D3DERR_INVALIDCALL;
  *target = *matrix;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix) {
  const D3DMATRIX* source = state->Transform(type);
  if (!matrix || !source) return D3DERR_INVALIDCALL;
  *matrix = *source;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::LightEnable(uint32_t index, int32_t enable) {
  if (HRESULT failure = CountStateCall()) return failure;
  if (index >= 8) return D3DERR_INVALIDCALL;
  state->lightEnabled[index] = enable ? 1 : 0;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetLightEnable(uint32_t index, int32_t* enable) {
  if (index >= 8 || !enable) return D3DERR_INVALIDCALL;
  *enable = state->lightEnabled[index];
  return D3D_OK;
}

HRESULT IDirect3DDevice9::SetLight(uint32_t index, const D3DLIGHT9* light) {
  if (HRESULT failure = CountStateCall()) return failure;
  if (index >= 8 || !light || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL)
    return D3DERR_INVALIDCALL;
  state->lights[index] = *light;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetLight(uint32_t index, D3DLIGHT9* light) {
  if (index >= 8 || !light) return D3DERR_INVALIDCALL;
  *light = state->lights[index];
  return D3D_OK;
}

HRESULT IDirect3DDevice9::SetMaterial(const D3DMATERIAL9* material) {
  if (HRESULT failure = CountStateCall()) return failure;
  if (!material) return D3DERR_INVALIDCALL;
  state->material = *material;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetMaterial(D3DMATERIAL9* material) {
  if (!material) return D3DERR_INVALIDCALL;
  *material = state->material;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::SetClipPlane(uint32_t index, const float* plane) {
  if (HRESULT failure = CountStateCall()) return failure;
  if (index >= 6 || !plane) return D3DERR_INVALIDCALL;
  std::memcpy(state->clipPlanes[index], plane, sizeof state->clipPlanes[index]);
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetClipPlane(uint32_t index, float* plane) {
  if (index >= 6 || !plane) return D3DERR_INVALIDCALL;
  std::memcpy(plane, state->clipPlanes[index], sizeof state->clipPlanes[index]);
  return D3D_OK;
}

HRESULT IDirect3DDevice9::SetSoftwareVertexProcessing(int32_t software) {
  if (HRESULT failure = CountStateCall()) return failure;
  if (!(behaviourFlags & D3DCREATE_MIXED_VERTEXPROCESSING)) return D3DERR_INVALIDCALL;
  state->softwareVertexProcessing = software ? 1 : 0;
  return D3D_OK;
}

int32_t IDirect3DDevice9::GetSoftwareVertexProcessing() {
  if (behaviourFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) return 1;
  return state->softwareVertexProcessing;
}

HRESULT IDirect3DDevice9::SetVertexShader(IDirect3DVertexShader9* shader) {
  if (HRESULT failure = CountStateCall()) return failure;
  return shader ? D3DERR_INVALIDCALL : D3D_OK;
}

HRESULT IDirect3DDevice9::SetPixelShader(IDirect3DPixelShader9* shader) {
  if (HRESULT failure = CountStateCall()) return failure;
  return shader ? D3DERR_INVALIDCALL : D3D_OK;
}

void IDirect3DDevice9::SetGammaRamp(uint32_t swapChain, uint32_t, const D3DGAMMARAMP* ramp) {
  ++stateCalls;
  // The frame buffer has no gamma table of its own; the ramp is kept for GetGammaRamp.
  if (swapChain == 0 && ramp) state->gamma = *ramp;
}

void IDirect3DDevice9::GetGammaRamp(uint32_t swapChain, D3DGAMMARAMP* ramp) {
  if (swapChain == 0 && ramp) *ramp = state->gamma;
}

HRESULT IDirect3DDevice9::SetViewport(const D3DVIEWPORT9* viewport) {
  if (HRESULT failure = CountStateCall()) return failure;
  if (!viewport || viewport->Width == 0 || viewport->Height == 0 ||
      uint64_t{viewport->X} + viewport->Width > present.BackBufferWidth ||
      uint64_t{viewport->Y} + viewport->Height > present.BackBufferHeight)
    return D3DERR_INVALIDCALL;
  state->viewport = *viewport;
  MakeCurrent();
  glViewport(static_cast<GLint>(viewport->X),
             static_cast<GLint>(present.BackBufferHeight - viewport->Y - viewport->Height),
             static_cast<GLsizei>(viewport->Width), static_cast<GLsizei>(viewport->Height));
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetViewport(D3DVIEWPORT9* viewport) {
  if (!viewport) return D3DERR_INVALIDCALL;
  *viewport = state->viewport;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::SetTexture(uint32_t stage, IDirect3DTexture9* texture) {
  if (stage >= 8) return D3DERR_INVALIDCALL;
  if (texture && texture->device != this) return D3DERR_INVALIDCALL;
  state->textures[stage] = texture;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetRenderTarget(uint32_t index, IDirect3DSurface9** surface) {
  if (index != 0 || !surface) return D3DERR_INVALIDCALL;
  return GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, surface);
}

HRESULT IDirect3DDevice9::GetDepthStencilSurface(IDirect3DSurface9** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (!present.EnableAutoDepthStencil) return D3DERR_NOTFOUND;
  IDirect3DSurface9* result = new IDirect3DSurface9;
  result->description = {present.AutoDepthStencilFormat, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT,
                         present.MultiSampleType, present.MultiSampleQuality, present.BackBufferWidth,
                         present.BackBufferHeight};
  *surface = result;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetBackBuffer(uint32_t swapChain, uint32_t index, D3DBACKBUFFER_TYPE, IDirect3DSurface9** surface) {
  if (swapChain != 0 || index != 0 || !surface) return D3DERR_INVALIDCALL;
  IDirect3DSurface9* result = new IDirect3DSurface9;
  result->description = {present.BackBufferFormat, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                         present.MultiSampleType, present.MultiSampleQuality, present.BackBufferWidth,
                         present.BackBufferHeight};
  *surface = result;
  return D3D_OK;
}

HRESULT IDirect3DSurface9::GetDesc(D3DSURFACE_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = description;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::SetFVF(uint32_t fvf) {
  if (HRESULT failure = CountStateCall()) return failure;
  state->fvf = fvf;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::DrawPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t primitiveCount, const void* vertices, uint32_t stride) {
  uint32_t fvf = state->fvf;
  if (!vertices || primitiveCount == 0 || !(fvf & D3DFVF_XYZRHW)) return D3DERR_INVALIDCALL;
  uint32_t expectedStride = 16 + ((fvf & D3DFVF_DIFFUSE) ? 4 : 0) + ((fvf & D3DFVF_SPECULAR) ? 4 : 0) +
                            ((fvf & D3DFVF_TEX1) ? 8 : 0);
  if (stride != expectedStride) return D3DERR_INVALIDCALL;
  if (!inScene) return D3DERR_INVALIDCALL;
  uint64_t vertexCount;
  GLenum mode;
  switch (type) {
    case D3DPT_TRIANGLELIST: mode = GL_TRIANGLES; vertexCount = uint64_t{primitiveCount} * 3; break;
    case D3DPT_TRIANGLESTRIP: mode = GL_TRIANGLE_STRIP; vertexCount = uint64_t{primitiveCount} + 2; break;
    case D3DPT_TRIANGLEFAN: mode = GL_TRIANGLE_FAN; vertexCount = uint64_t{primitiveCount} + 2; break;
    case D3DPT_LINELIST: mode = GL_LINES; vertexCount = uint64_t{primitiveCount} * 2; break;
    case D3DPT_LINESTRIP: mode = GL_LINE_STRIP; vertexCount = uint64_t{primitiveCount} + 1; break;
    case D3DPT_POINTLIST: mode = GL_POINTS; vertexCount = primitiveCount; break;
    default: return D3DERR_INVALIDCALL;
  }
  if (vertexCount > (1u << 20)) return D3DERR_INVALIDCALL;
  if (lost) return D3D_OK;
  MakeCurrent();

  // Convert to position, RGBA colour and texture coordinate.
  struct GlVertex {
    float position[4];
    uint8_t colour[4];
    float uv[2];
  };
  std::vector<GlVertex> converted(vertexCount);
  const uint8_t* source = static_cast<const uint8_t*>(vertices);
  for (uint64_t i = 0; i < vertexCount; ++i, source += stride) {
    GlVertex& out = converted[i];
    std::memcpy(out.position, source, 16);
    size_t offset = 16;
    uint32_t diffuse = 0xFFFFFFFFu;
    if (fvf & D3DFVF_DIFFUSE) {
      std::memcpy(&diffuse, source + offset, 4);
      offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) offset += 4;
    out.colour[0] = static_cast<uint8_t>(diffuse >> 16);
    out.colour[1] = static_cast<uint8_t>(diffuse >> 8);
    out.colour[2] = static_cast<uint8_t>(diffuse);
    out.colour[3] = static_cast<uint8_t>(diffuse >> 24);
    out.uv[0] = out.uv[1] = 0.0f;
    if (fvf & D3DFVF_TEX1) std::memcpy(out.uv, source + offset, 8);
  }

  ApplyDrawStates();
  IDirect3DTexture9* texture = state->textures[0];
  const uint32_t* stage = state->stageStates[0];
  bool useTexture = texture && texture->glName && stage[D3DTSS_COLOROP] != D3DTOP_DISABLE;
  glUseProgram(state->program);
  glUniform1i(state->useTextureLocation, useTexture ? 1 : 0);
  glUniform3i(state->colourStageLocation, static_cast<GLint>(stage[D3DTSS_COLOROP]),
              static_cast<GLint>(stage[D3DTSS_COLORARG1]), static_cast<GLint>(stage[D3DTSS_COLORARG2]));
  glUniform3i(state->alphaStageLocation, static_cast<GLint>(stage[D3DTSS_ALPHAOP]),
              static_cast<GLint>(stage[D3DTSS_ALPHAARG1]), static_cast<GLint>(stage[D3DTSS_ALPHAARG2]));
  uint32_t tf = state->renderStates[D3DRS_TEXTUREFACTOR];
  glUniform4f(state->factorLocation, ((tf >> 16) & 0xFF) / 255.0f, ((tf >> 8) & 0xFF) / 255.0f, (tf & 0xFF) / 255.0f,
              ((tf >> 24) & 0xFF) / 255.0f);
  glUniform1i(state->alphaFuncLocation,
              state->renderStates[D3DRS_ALPHATESTENABLE] ? static_cast<GLint>(state->renderStates[D3DRS_ALPHAFUNC]) : 0);
  glUniform1f(state->alphaRefLocation, static_cast<float>(state->renderStates[D3DRS_ALPHAREF] & 0xFF));
  glUniform2f(state->targetSizeLocation, static_cast<float>(state->viewport.Width), static_cast<float>(state->viewport.Height));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, useTexture ? texture->glName : 0);
  if (useTexture) {
    const uint32_t* sampler = state->samplerStates[0];
    auto wrap = [](uint32_t address) {
      return address == D3DTADDRESS_CLAMP ? GL_CLAMP_TO_EDGE : address == D3DTADDRESS_MIRROR ? GL_MIRRORED_REPEAT : GL_REPEAT;
    };
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap(sampler[D3DSAMP_ADDRESSU]));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap(sampler[D3DSAMP_ADDRESSV]));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, sampler[D3DSAMP_MAGFILTER] == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    GLint minFilter = sampler[D3DSAMP_MINFILTER] == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
    if (texture->levels > 1 && sampler[D3DSAMP_MIPFILTER] != D3DTEXF_NONE)
      minFilter = sampler[D3DSAMP_MINFILTER] == D3DTEXF_LINEAR ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  }
  glBindVertexArray(state->vertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, state->vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(converted.size() * sizeof(GlVertex)), converted.data(), GL_STREAM_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(GlVertex), reinterpret_cast<void*>(offsetof(GlVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GlVertex), reinterpret_cast<void*>(offsetof(GlVertex, colour)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(GlVertex), reinterpret_cast<void*>(offsetof(GlVertex, uv)));
  glDrawArrays(mode, 0, static_cast<GLsizei>(vertexCount));
  // The program and vertex array stay bound: unbinding them makes the driver check the
  // whole pipeline again on the next draw.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  return D3D_OK;
}

void IDirect3DDevice9::ApplyDrawStates() {
  const uint32_t* rs = state->renderStates;
  if (rs[D3DRS_ALPHABLENDENABLE]) {
    glEnable(GL_BLEND);
    glBlendFunc(BlendFactor(rs[D3DRS_SRCBLEND]), BlendFactor(rs[D3DRS_DESTBLEND]));
    glBlendEquation(BlendEquation(rs[D3DRS_BLENDOP]));
  } else {
    glDisable(GL_BLEND);
  }
  if (rs[D3DRS_ZENABLE] && present.EnableAutoDepthStencil) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(CompareFunction(rs[D3DRS_ZFUNC]));
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
  // The image keeps its orientation on the way to GL's window coordinates: a triangle that
  // runs counter-clockwise on the screen is GL's counter-clockwise front face.
  if (rs[D3DRS_CULLMODE] == D3DCULL_NONE) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glCullFace(rs[D3DRS_CULLMODE] == D3DCULL_CCW ? GL_FRONT : GL_BACK);
  }
  uint32_t mask = rs[D3DRS_COLORWRITEENABLE];
  glColorMask((mask & 1) ? GL_TRUE : GL_FALSE, (mask & 2) ? GL_TRUE : GL_FALSE, (mask & 4) ? GL_TRUE : GL_FALSE,
              (mask & 8) ? GL_TRUE : GL_FALSE);
  if (rs[D3DRS_STENCILENABLE] && present.AutoDepthStencilFormat == D3DFMT_D24S8) {
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(CompareFunction(rs[D3DRS_STENCILFUNC]), static_cast<GLint>(rs[D3DRS_STENCILREF]), rs[D3DRS_STENCILMASK]);
    glStencilOp(StencilOperation(rs[D3DRS_STENCILFAIL]), StencilOperation(rs[D3DRS_STENCILZFAIL]),
                StencilOperation(rs[D3DRS_STENCILPASS]));
    glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
  } else {
    glDisable(GL_STENCIL_TEST);
  }
}

HRESULT IDirect3DDevice9::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, D3DPOOL pool,
                                             IDirect3DVertexBuffer9** buffer, void*) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  if (length == 0 || length > (1u << 28)) return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  IDirect3DVertexBuffer9* created = new (std::nothrow) IDirect3DVertexBuffer9;
  if (!created) return E_OUTOFMEMORY;
  created->bytes = new (std::nothrow) uint8_t[length]();
  if (!created->bytes) {
    created->Release();
    return E_OUTOFMEMORY;
  }
  created->length = length;
  created->usage = usage;
  created->fvf = fvf;
  created->pool = pool;
  *buffer = created;
  return D3D_OK;
}

HRESULT IDirect3DVertexBuffer9::Lock(uint32_t offset, uint32_t size, void** data, uint32_t) {
  if (!data || locked || offset > length || size > length - offset) return D3DERR_INVALIDCALL;
  locked = true;
  *data = bytes + offset;
  return D3D_OK;
}

HRESULT IDirect3DVertexBuffer9::Unlock() {
  if (!locked) return D3DERR_INVALIDCALL;
  locked = false;
  return D3D_OK;
}

void IDirect3DDevice9::TestDrawPlainGl(const void* vertices, uint32_t count, uint32_t stride) {
  MakeCurrent();
  glUseProgram(state->program);
  glBindVertexArray(state->vertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, state->vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * stride), vertices, GL_STREAM_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, static_cast<GLsizei>(stride), reinterpret_cast<void*>(16));
  glDisableVertexAttribArray(2);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(count));
}

void IDirect3DDevice9::TestFinish() {
  MakeCurrent();
  glFinish();
}

void IDirect3DDevice9::TestMarkLost(int answers) {
  lost = true;
  lostAnswers = answers;
}

D3DCOLOR IDirect3DDevice9::TestReadPixel(int x, int y) {
  MakeCurrent();
  uint8_t pixel[4] = {};
  glReadBuffer(GL_BACK);
  glReadPixels(x, static_cast<GLint>(present.BackBufferHeight) - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  return D3DCOLOR_ARGB(pixel[3], pixel[0], pixel[1], pixel[2]);
}

void IDirect3DDevice9::Forget(IDirect3DTexture9* texture) {
  auto& live = state->liveTextures;
  live.erase(std::remove(live.begin(), live.end(), texture), live.end());
  for (IDirect3DTexture9*& bound : state->textures)
    if (bound == texture) bound = nullptr;
}
