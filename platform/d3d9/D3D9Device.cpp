/*
 * Carries out Direct3D 9 device calls on an OpenGL 3.3 core context in an SDL window. The state
 * setters check their arguments and record the values in the device state without calling GL; Draw
 * later turns that record into a program, uniforms, GL states and buffer uploads. Scenes draw into
 * targets of the device's own between BeginScene and EndScene, and Present, which is refused
 * inside a scene, copies the back buffer to the front image and draws that into the window. GL
 * work starts with MakeCurrent, since SDL's current context may be another one. Bound textures and
 * buffers are held by reference until replaced, reset or destroyed.
 */
#include <SDL.h>
#include <epoxy/gl.h>

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/D3D9DeviceState.h"
#include "platform/d3d9/D3D9ProbeContext.h"

namespace {

// Presented frames without a newly linked program after which the shader compiler is released.
constexpr int kPresentsBeforeCompilerRelease = 10;

// The plain GL program of the benchmark's comparison: pre-transformed vertices with their
// colour and a fixed alpha test, no state translation.
const char* kPlainVertexShader = R"(#version 330 core
layout(location = 0) in vec4 position;
layout(location = 3) in vec4 diffuse;
uniform vec2 targetSize;
out vec4 colour;
void main() {
  gl_Position = vec4((position.xy + vec2(0.5)) / targetSize * 2.0 - 1.0, position.z * 2.0 - 1.0, 1.0);
  colour = diffuse;
})";

// The interpolated alpha is brought back to its 8-bit step before the test: 128/255 times 255 plus
// 0.5 floors to 128. A texel survives only when it is greater than the reference, so a reference
// of 128 discards it, 127 keeps it, and a negative reference discards nothing.
const char* kPlainFragmentShader = R"(#version 330 core
in vec4 colour;
uniform float alphaReference;
out vec4 result;
void main() {
  if (floor(colour.a * 255.0 + 0.5) <= alphaReference) discard;
  result = colour;
})";

// The front image into the window: each window pixel takes the texel under its centre (as a
// nearest-filtered blit would), rows turned over since GL's window rows run from the bottom.
// A drawn triangle instead of a blit: the driver's flipping blit builds a program of its own
// at the first frame, which costs more than this one.
const char* kPresentVertexShader = R"(#version 330 core
void main() {
  gl_Position = vec4(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0, 0.0, 1.0);
})";

// scale.xy is image size over window size and scale.z the window height. With a 640 x 480 image in
// a 1280 x 960 window, the bottom left pixel has its centre at (0.5, 0.5), so y becomes (960 -
// 0.5) * 0.5 = 479.75 and reads row 479, the image's last. The clamp keeps rounding at the edges
// from fetching outside the image.
const char* kPresentFragmentShader = R"(#version 330 core
uniform sampler2D image;
uniform vec4 scale;
out vec4 result;
void main() {
  ivec2 size = textureSize(image, 0);
  ivec2 at = ivec2(floor(vec2(gl_FragCoord.x, scale.z - gl_FragCoord.y) * scale.xy));
  result = texelFetch(image, clamp(at, ivec2(0), size - ivec2(1)), 0);
})";

// The default serves D3DCMP_ALWAYS as well as any value without a case, so an unknown comparison
// lets everything pass.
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

// The names cross over between the two interfaces: Direct3D's INCRSAT and DECRSAT clamp at the
// ends, which GL calls plain INCR and DECR, while Direct3D's plain INCR and DECR wrap round and
// need GL's _WRAP forms.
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

// Both subtractions keep their direction: SUBTRACT is source minus destination on either side,
// REVSUBTRACT the reverse. Addition is the fallback and also the device's default state.
GLenum BlendEquation(uint32_t operation) {
  switch (operation) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

// Whether a shader compiled or a program linked (its status); one that did not is deleted, its
// info log added to *log (when given).
template <class GetStatus, class GetLog, class Delete>
bool WasBuilt(GLuint object, GLenum status, GetStatus getStatus, GetLog getLog, Delete destroy, std::string* log,
              const std::string& where) {
  // Starts at zero so that a status query which writes nothing counts as a failure.
  GLint ok = 0;
  getStatus(object, status, &ok);
  if (ok) return true;
  if (log) {
    // The buffer is zeroed and GL is told of one byte less than it holds, so the text ends in a
    // zero even when the log is cut short or empty.
    char text[2048] = {};
    getLog(object, sizeof text - 1, nullptr, text);
    *log += where + ": " + text;
  }
  // The object goes only after its log has been read, because the log belongs to it. Callers must
  // not delete it again after a false result.
  destroy(object);
  return false;
}

// Returns a shader the caller owns, or 0. On failure WasBuilt has already deleted the object and
// added the compiler's message to the log under the given label.
GLuint CompileShader(GLenum kind, const char* source, std::string* log, const std::string& where) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  if (!WasBuilt(shader, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, glDeleteShader, log, where)) return 0;
  return shader;
}

// Translates a source or destination factor for glBlendFunc. The DESTALPHA pair reads the alpha
// stored in the colour target, so those results depend on what earlier draws and clears left
// there.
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

// The result is the number of vertical retraces a buffer swap waits for, 0 meaning no wait.
// D3DPRESENT_INTERVAL_DEFAULT and _ONE both fall to the default of 1.
int SwapIntervalOf(uint32_t interval) {
  switch (interval) {
    case D3DPRESENT_INTERVAL_IMMEDIATE: return 0;
    case D3DPRESENT_INTERVAL_TWO: return 2;
    case D3DPRESENT_INTERVAL_THREE: return 3;
    case D3DPRESENT_INTERVAL_FOUR: return 4;
    default: return 1;
  }
}

// Initialise and Reset ask this before they change anything, so a bad interval leaves the window
// and the present parameters as they were. SwapIntervalOf alone would quietly turn an unknown
// value into 1.
bool IsKnownInterval(uint32_t interval) {
  return interval == D3DPRESENT_INTERVAL_DEFAULT || interval == D3DPRESENT_INTERVAL_ONE ||
         interval == D3DPRESENT_INTERVAL_TWO || interval == D3DPRESENT_INTERVAL_THREE ||
         interval == D3DPRESENT_INTERVAL_FOUR || interval == D3DPRESENT_INTERVAL_IMMEDIATE;
}

// Zero means that no depth buffer comes with the device; ApplyDefaultDeviceStates uses this to
// choose whether depth testing starts on.
int DepthBitsOf(const D3DPRESENT_PARAMETERS& parameters) {
  if (!parameters.EnableAutoDepthStencil) return 0;
  return parameters.AutoDepthStencilFormat == D3DFMT_D16 ? 16 : 24;
}

}  // namespace

// Both shaders are compiled even when the first fails, so the log can carry the errors of both.
// The result is a program owned by the caller, or 0 with nothing left allocated.
GLuint D3DLinkProgram(const char* vertexSource, const char* fragmentSource, std::string* log,
                      const std::string& where) {
  GLuint vertexShader = CompileShader(GL_VERTEX_SHADER, vertexSource, log, where);
  GLuint fragmentShader = CompileShader(GL_FRAGMENT_SHADER, fragmentSource, log, where);
  if (!vertexShader || !fragmentShader) {
    if (vertexShader) glDeleteShader(vertexShader);
    if (fragmentShader) glDeleteShader(fragmentShader);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vertexShader);
  glAttachShader(program, fragmentShader);
  glLinkProgram(program);
  // Deleting an attached shader only marks it; GL frees it together with the program, so nobody
  // has to keep the shader names.
  glDeleteShader(vertexShader);
  glDeleteShader(fragmentShader);
  if (!WasBuilt(program, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, glDeleteProgram, log, where)) return 0;
  return program;
}

// Tears down in a fixed order: references held by the state, then GL names of objects that may
// live on, then the device's own GL objects, and the context last, since the deletions before it
// need it current. Without a context there are no GL objects to remove and only the state is
// freed.
IDirect3DDevice9::~IDirect3DDevice9() {
  if (context) {
    MakeCurrent();
    // The device's holds on its bound textures go first.
    for (IDirect3DTexture9*& bound : state->textures) {
      // The slot is emptied before the release, so code run by a release that destroys the texture
      // finds no binding to it any more.
      IDirect3DTexture9* texture = bound;
      bound = nullptr;
      if (texture) texture->Release();
    }
    if (state->colourTarget) state->colourTarget->Release();
    if (state->depthTarget) state->depthTarget->Release();
    if (state->stream) state->stream->Release();
    if (state->indices) state->indices->Release();
    state->colourTarget = state->depthTarget = nullptr;
    state->stream = nullptr;
    state->indices = nullptr;
    if (state->backBufferView) state->backBufferView->Release();
    if (state->autoDepthView) state->autoDepthView->Release();
    // Textures and surfaces that outlive the device keep their memory but lose their GL names;
    // levels held in GL alone are read back first.
    for (IDirect3DTexture9* texture : state->liveTextures) {
      // LevelBits is called for its effect, not its result, and has to run for each level while
      // the texture still has its GL name and its device.
      for (uint32_t level = 0; level < texture->levels; ++level) texture->LevelBits(level);
      if (texture->glName) glDeleteTextures(1, &texture->glName);
      texture->glName = 0;
      // With no device, the surviving texture is refused by SetTexture of any other device, which
      // compares this pointer with itself.
      texture->device = nullptr;
    }
    for (IDirect3DSurface9* surface : state->liveSurfaces) {
      if (surface->glRenderbuffer) glDeleteRenderbuffers(1, &surface->glRenderbuffer);
      surface->glRenderbuffer = 0;
      surface->device = nullptr;
    }
    for (auto& entry : state->programs) glDeleteProgram(entry.second->program);
    // GL ignores the name 0 in these bulk deletions, so an object that was not created needs no
    // test of its own.
    GLuint framebuffers[5] = {state->drawFramebuffer, state->readFramebuffer, state->writeFramebuffer,
                              state->backFramebuffer, state->frontFramebuffer};
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(5, framebuffers);
    GLuint renderbuffers[2] = {state->backColour, state->backDepth};
    glDeleteRenderbuffers(2, renderbuffers);
    glDeleteTextures(1, &state->frontColour);
    glDeleteBuffers(1, &state->vertexBuffer);
    glDeleteBuffers(1, &state->elementBuffer);
    glDeleteVertexArrays(1, &state->vertexArray);
    glDeleteVertexArrays(1, &state->presentVertexArray);
    if (state->plainProgram) glDeleteProgram(state->plainProgram);
    glDeleteProgram(state->presentProgram);
    // The context is detached from the thread before it is deleted, so that no deleted context
    // stays current.
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window), nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
  }
  delete state;
}

// The comparison spares a context switch when this device's context is already current, which
// matters because nearly each GL-using call starts here. With several devices or a probe context
// around, leaving this call out would send commands to the wrong context.
void IDirect3DDevice9::MakeCurrent() {
  if (SDL_GL_GetCurrentContext() != context) SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window), context);
}

// Builds the device in dependent steps: context, present program, shared vertex objects, frame
// buffers, then default states. A failure returns at once and leaves the object partly built; the
// destructor copes by checking whether a context exists.
HRESULT IDirect3DDevice9::Initialise(void* sdlWindow, const D3DPRESENT_PARAMETERS& parameters, const D3DCAPS9& adapterCaps) {
  if (!IsKnownInterval(parameters.PresentationInterval)) return D3DERR_INVALIDCALL;
  window = sdlWindow;
  caps = adapterCaps;
  state = new D3DDeviceState;
  // The frame buffer's depth and stencil come with the window (D3DPrepareWindowCreation);
  // only the context's version is chosen here.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  // SDL reads these attributes when a context is created, so they must be set before
  // SDL_GL_CreateContext.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  // A context left over from probing is taken over when there is one, which saves creating a
  // second; otherwise a new one is made. From here on the device owns it and the destructor
  // deletes it.
  context = D3DTakeProbeContext(window);
  if (!context) context = SDL_GL_CreateContext(static_cast<SDL_Window*>(window));
  if (!context) return D3DERR_NOTAVAILABLE;
  MakeCurrent();
  state->presentProgram = D3DLinkProgram(kPresentVertexShader, kPresentFragmentShader);
  // Counted as a link so that ReleaseIdleShaderCompiler sees that the compiler has been at work,
  // even before the first scene.
  ++state->programsLinked;
  if (!state->presentProgram) return D3DERR_DRIVERINTERNALERROR;
  state->presentScale = glGetUniformLocation(state->presentProgram, "scale");
  // glUniform1i writes to the program in use, so the program is selected first. The sampler is
  // tied once to unit 0, the unit on which Present binds the front image.
  glUseProgram(state->presentProgram);
  glUniform1i(glGetUniformLocation(state->presentProgram, "image"), 0);
  // Core profile GL refuses to draw without a vertex array bound. This one stays empty, as the
  // present shader makes its three corners from gl_VertexID; the other holds the attributes of
  // device draws.
  glGenVertexArrays(1, &state->presentVertexArray);
  glGenVertexArrays(1, &state->vertexArray);
  glGenBuffers(1, &state->vertexBuffer);
  glGenBuffers(1, &state->elementBuffer);
  // Point sizes come from the fixed-function programs.
  glEnable(GL_PROGRAM_POINT_SIZE);

  present = parameters;
  HRESULT result = ApplyPresentParameters(parameters);
  if (FAILED(result)) return result;
  // Comes after the present parameters because the default viewport and scissor are taken from the
  // target's size, and default depth testing from the stored parameters.
  ApplyDefaultDeviceStates();
  return D3D_OK;
}

// Direct3D's defaults of every state, as after creation and after each Reset.
void IDirect3DDevice9::ApplyDefaultDeviceStates() {
  // Everything is zeroed first, and only defaults that differ from zero are written after that. A
  // state not named below therefore starts at 0, and a new state with another default has to be
  // added after the clearing.
  D3DDeviceState& d = *state;
  std::memset(d.renderStates, 0, sizeof d.renderStates);
  std::memset(d.stageStates, 0, sizeof d.stageStates);
  std::memset(d.samplerStates, 0, sizeof d.samplerStates);
  std::memset(d.transforms, 0, sizeof d.transforms);
  std::memset(d.worldMatrices, 0, sizeof d.worldMatrices);
  std::memset(d.indexedWorldMatrices, 0, sizeof d.indexedWorldMatrices);
  std::memset(d.textureTransforms, 0, sizeof d.textureTransforms);
  for (IDirect3DTexture9*& bound : d.textures) {
    IDirect3DTexture9* texture = bound;
    bound = nullptr;
    if (texture) texture->Release();
  }
  std::memset(d.lights, 0, sizeof d.lights);
  std::memset(d.lightEnabled, 0, sizeof d.lightEnabled);
  std::memset(d.clipPlanes, 0, sizeof d.clipPlanes);
  d.material = {};
  d.softwareVertexProcessing = 0;
  d.fvf = 0;
  // The stream and index buffers are given back as the textures are, so a Reset drops the device's
  // references and the caller has to bind its buffers again.
  if (d.stream) d.stream->Release();
  d.stream = nullptr;
  d.streamOffset = d.streamStride = 0;
  if (d.indices) d.indices->Release();
  d.indices = nullptr;
  // A light that was never set is a directional one shining along +Z; its colours stay zero from
  // the clearing, and it is disabled as well.
  for (int i = 0; i < 8; ++i) d.lights[i].Type = D3DLIGHT_DIRECTIONAL;
  for (int i = 0; i < 8; ++i) d.lights[i].Direction = {0.0f, 0.0f, 1.0f};
  uint32_t width = 0, height = 0;
  TargetSize(width, height);
  d.viewport = {0, 0, width, height, 0.0f, 1.0f};
  d.scissor = {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
  uint32_t* rs = state->renderStates;
  // Depth testing starts on only if the device was created with an automatic depth buffer, which
  // is also the condition SetRenderState puts on turning it on.
  rs[D3DRS_ZENABLE] = DepthBitsOf(present) > 0 ? D3DZB_TRUE : D3DZB_FALSE;
  rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
  rs[D3DRS_ZWRITEENABLE] = 1;
  rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs[D3DRS_CULLMODE] = D3DCULL_CCW;
  // In Direct3D's numbering 4 is D3DCMP_LESSEQUAL and, on the next line, 8 is D3DCMP_ALWAYS.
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
  // Only stage 0 starts active; the others keep the DISABLE set above. Draw walks the stages up to
  // the first disabled one, so by default it binds one texture at most.
  state->stageStates[0][D3DTSS_COLOROP] = D3DTOP_MODULATE;
  state->stageStates[0][D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
  for (auto& sampler : state->samplerStates) {
    sampler[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
    sampler[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
    sampler[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
    sampler[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
  }
  // The matrices were zeroed above, so writing the four diagonal elements is enough to make each
  // an identity.
  for (int i = 0; i < 4; ++i) {
    for (D3DMATRIX& matrix : state->transforms) matrix.m[i][i] = 1.0f;
    for (D3DMATRIX& matrix : state->worldMatrices) matrix.m[i][i] = 1.0f;
    for (D3DMATRIX& matrix : state->indexedWorldMatrices) matrix.m[i][i] = 1.0f;
    for (D3DMATRIX& matrix : state->textureTransforms) matrix.m[i][i] = 1.0f;
  }
  // Multiplying by 257 spreads 8 bits over 16 so that both ends are met exactly: 0 stays 0, 128
  // becomes 32896 and 255 becomes 65535. The result is the linear ramp.
  for (int i = 0; i < 256; ++i)
    state->gamma.red[i] = state->gamma.green[i] = state->gamma.blue[i] = static_cast<uint16_t>(i * 257);
  // Each stage reads the texture coordinate set of its own number until told otherwise.
  for (int stage = 0; stage < 8; ++stage) state->stageStates[stage][D3DTSS_TEXCOORDINDEX] = static_cast<uint32_t>(stage);
  state->stageStates[0][D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
  rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_STENCILFAIL] = rs[D3DRS_STENCILZFAIL] = rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILMASK] = rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
  // The four low bits are red 1, green 2, blue 4 and alpha 8, as ApplyDrawStates unpacks them; 15
  // writes all channels.
  rs[D3DRS_COLORWRITEENABLE] = 15;
  rs[D3DRS_DITHERENABLE] = 0;
  rs[D3DRS_SHADEMODE] = 2;
  rs[D3DRS_COLORVERTEX] = 1;
  rs[D3DRS_LOCALVIEWER] = 1;
  rs[D3DRS_DIFFUSEMATERIALSOURCE] = 1;
  rs[D3DRS_SPECULARMATERIALSOURCE] = 2;
  // Float states are kept as their raw bits in 32-bit integers. 0x3F800000 is the bit pattern of
  // 1.0f, and storing the integer 1 instead would read back as a number close to zero.
  rs[D3DRS_FOGDENSITY] = 0x3F800000u;
  rs[D3DRS_FOGEND] = 0x3F800000u;
  rs[D3DRS_POINTSIZE] = rs[D3DRS_POINTSIZE_MIN] = rs[D3DRS_POINTSCALE_A] = 0x3F800000u;
  // Direct3D starts the largest point at the device's own limit.
  std::memcpy(&rs[D3DRS_POINTSIZE_MAX], &caps.MaxPointSize, sizeof(float));
  rs[D3DRS_MULTISAMPLEANTIALIAS] = 1;
  rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
}

// Used both at creation and by Reset. The window is brought to its mode first, then unset sizes
// are filled from it, and only then are the frame buffers made. Full screen needs an explicit
// size, and that is checked before the window is touched.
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
  // Asked after any change of mode, in pixels rather than window units, which can differ on
  // high-density displays. The floor of 1 keeps the back buffer from getting a zero size when the
  // drawable area is empty.
  SDL_GL_GetDrawableSize(sdlWindow, &width, &height);
  if (present.BackBufferWidth == 0) present.BackBufferWidth = static_cast<uint32_t>(std::max(width, 1));
  if (present.BackBufferHeight == 0) present.BackBufferHeight = static_cast<uint32_t>(std::max(height, 1));
  if (present.BackBufferFormat == D3DFMT_UNKNOWN) present.BackBufferFormat = D3DFMT_X8R8G8B8;
  MakeCurrent();
  // SDL applies the interval to the current context, so MakeCurrent has to come before it.
  SDL_GL_SetSwapInterval(SwapIntervalOf(present.PresentationInterval));
  CreateFrameBuffers();
  state->viewport = {0, 0, present.BackBufferWidth, present.BackBufferHeight, 0.0f, 1.0f};
  // The parameters as the caller sees them afterwards carry the actual size.
  return D3D_OK;
}

// Plays through the course of a lost device: DEVICELOST for as long as lostAnswers lasts, then
// DEVICENOTRESET until a Reset succeeds. After TestMarkLost(2) the answers are lost, lost, not
// reset. Each call uses up one answer, so polling is what moves the device on.
HRESULT IDirect3DDevice9::TestCooperativeLevel() {
  if (!lost) return D3D_OK;
  if (lostAnswers > 0) {
    --lostAnswers;
    return D3DERR_DEVICELOST;
  }
  return D3DERR_DEVICENOTRESET;
}

// Can be refused for bad parameters, for a device that is still lost, or by a failure set up in
// failNextReset. In these cases the device stays as it was, including its lost flag, and the
// caller may try again.
HRESULT IDirect3DDevice9::Reset(D3DPRESENT_PARAMETERS* parameters) {
  if (!parameters || !IsKnownInterval(parameters->PresentationInterval)) return D3DERR_INVALIDCALL;
  if (lost && lostAnswers > 0) return D3DERR_DEVICELOST;
  // The prepared failure is cleared as it is handed out, so it hits one Reset only.
  if (failNextReset) {
    HRESULT result = failNextReset;
    failNextReset = 0;
    return result;
  }
  // The GL context outlives a reset, so default-pool textures and surfaces still held keep
  // working; their owners may make them again (as on Direct3D) or go on using them.
  HRESULT result = ApplyPresentParameters(*parameters);
  if (FAILED(result)) return result;
  // A reset returns every state to its default; the caller sends what it needs again.
  ApplyDefaultDeviceStates();
  // Sizes passed as 0 were replaced by the drawable size, and the caller learns the real ones
  // here.
  parameters->BackBufferWidth = present.BackBufferWidth;
  parameters->BackBufferHeight = present.BackBufferHeight;
  lost = false;
  inScene = false;
  ++resetCount;
  return D3D_OK;
}

// Shows the whole back buffer; the rectangles and the window argument are ignored. A lost device
// or an open scene is refused before any GL call.
HRESULT IDirect3DDevice9::Present(const RECT*, const RECT*, D3DWindowHandle, const void*) {
  if (lost) return D3DERR_DEVICELOST;
  if (inScene) return D3DERR_INVALIDCALL;
  MakeCurrent();
  // The back buffer becomes the front image (kept for GetFrontBufferData) and goes to the
  // window turned over, since GL's window rows run from the bottom.
  GLint width = static_cast<GLint>(present.BackBufferWidth), height = static_cast<GLint>(present.BackBufferHeight);
  // The scissor test also cuts blits, so a rectangle left enabled would copy only part of the
  // image.
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, state->backFramebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, state->frontFramebuffer);
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  int drawableWidth = 0, drawableHeight = 0;
  SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window), &drawableWidth, &drawableHeight);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, drawableWidth, drawableHeight);
  // The states from here to the clip distances may be left over from the last draw, and any of
  // them could hide or alter the present triangle. Clip distances matter in particular because the
  // present shader does not write them, which leaves their values undefined while enabled.
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  for (int i = 0; i < 6; ++i) glDisable(GL_CLIP_DISTANCE0 + i);
  glUseProgram(state->presentProgram);
  // A window without drawable area, for instance a minimised one, reports 0; the scale of 1 then
  // avoids dividing by zero.
  glUniform4f(state->presentScale, drawableWidth > 0 ? float(width) / float(drawableWidth) : 1.0f,
              drawableHeight > 0 ? float(height) / float(drawableHeight) : 1.0f, float(drawableHeight), 0.0f);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, state->frontColour);
  glBindVertexArray(state->presentVertexArray);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindTexture(GL_TEXTURE_2D, 0);
  // Every draw through the device sets its program, vertex array, states and viewport again.
  state->lastProgram = nullptr;
  SDL_GL_SwapWindow(static_cast<SDL_Window*>(window));
  glBindFramebuffer(GL_FRAMEBUFFER, state->drawFramebuffer);
  ReleaseIdleShaderCompiler();
  return D3D_OK;
}

// The GLSL compiler keeps its tables of built-in functions (several MiB) once it has built a
// program. When a number of presented frames have needed no new program, the programs a scene
// draws with are all built: the compiler hands its tables back (it builds them again for a
// later program) and the allocator returns the freed pages to the system.
void IDirect3DDevice9::ReleaseIdleShaderCompiler() {
  // Any link since the last present restarts the wait at 0. Presents without one then count 1 to 9
  // and return, and the tenth releases the compiler. The counter is then set to -1, which keeps
  // later presents from releasing again until the link count has changed.
  if (state->programsLinked != state->programsLinkedAtPresent) {
    state->programsLinkedAtPresent = state->programsLinked;
    state->presentsWithoutLink = 0;
    return;
  }
  if (state->presentsWithoutLink < 0 || ++state->presentsWithoutLink < kPresentsBeforeCompilerRelease) return;
  state->presentsWithoutLink = -1;
  glReleaseShaderCompiler();
  // A glibc call that gives free heap pages back to the system; freeing alone would usually leave
  // them with the process.
  malloc_trim(0);
  ++state->compilerReleases;
}

// Scenes do not nest. The flag set here is what Draw demands and what Present refuses, so each
// frame must close its scene before it is shown.
HRESULT IDirect3DDevice9::BeginScene() {
  if (inScene) return D3DERR_INVALIDCALL;
  inScene = true;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::EndScene() {
  if (!inScene) return D3DERR_INVALIDCALL;
  inScene = false;
  // The scene's commands go to the driver at its end, as Direct3D hands a scene's command
  // buffer over: a frame drawn but not presented (a level's first frames) is rasterized while
  // the loop waits for the next frame, not together with the next presented one.
  if (context) {
    MakeCurrent();
    glFlush();
  }
  return D3D_OK;
}

// Clears the given rectangles, or the whole viewport when count is 0, and in either case stays
// inside the viewport. Arguments are checked before the lost flag, so a bad call fails on a lost
// device too, while a good one succeeds without doing anything.
HRESULT IDirect3DDevice9::Clear(uint32_t count, const D3DRECT* rects, uint32_t flags, D3DCOLOR color, float z, uint32_t stencil) {
  if ((count > 0 && !rects) || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0)
    return D3DERR_INVALIDCALL;
  if ((flags & D3DCLEAR_ZBUFFER) && !state->depthTarget) return D3DERR_INVALIDCALL;
  // Only D24S8 carries stencil bits, so a stencil clear on another depth format is refused rather
  // than ignored.
  if ((flags & D3DCLEAR_STENCIL) && (!state->depthTarget || state->depthTarget->description.Format != D3DFMT_D24S8))
    return D3DERR_INVALIDCALL;
  if (lost) return D3D_OK;
  MakeCurrent();
  BindTargets();
  GLbitfield mask = 0;
  if (flags & D3DCLEAR_TARGET) {
    // The colour is packed as alpha, red, green, blue from the top byte down: 0x80FF0000 gives red
    // 1.0, green and blue 0 and alpha 128/255.
    glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                 ((color >> 24) & 0xFF) / 255.0f);
    // glClear obeys the write masks, so each mask is opened for the buffer being cleared;
    // otherwise a mask left by an earlier draw would keep old contents. The stencil mask below is
    // opened for the same reason.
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
    glStencilMask(0xFFFFFFFFu);
    mask |= GL_STENCIL_BUFFER_BIT;
  }
  const D3DVIEWPORT9& vp = state->viewport;
  glEnable(GL_SCISSOR_TEST);
  // Cuts a rectangle to the viewport, with right and bottom exclusive. No row is turned over
  // because the targets store Direct3D's top row first. Empty results leave early, as glScissor
  // rejects negative sizes.
  auto clearArea = [&](int x1, int y1, int x2, int y2) {
    x1 = std::max(x1, static_cast<int>(vp.X));
    y1 = std::max(y1, static_cast<int>(vp.Y));
    x2 = std::min(x2, static_cast<int>(vp.X + vp.Width));
    y2 = std::min(y2, static_cast<int>(vp.Y + vp.Height));
    if (x2 <= x1 || y2 <= y1) return;
    glScissor(x1, y1, x2 - x1, y2 - y1);
    glClear(mask);
  };
  // The bound of 1 << 30 merely lies beyond any target, so that the cut to the viewport decides
  // the area.
  if (count == 0) clearArea(0, 0, 1 << 30, 1 << 30);
  for (uint32_t i = 0; i < count; ++i) clearArea(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
  glDisable(GL_SCISSOR_TEST);
  // The depth mask was opened for the clear and goes back to what the render state asks for.
  glDepthMask(state->renderStates[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetDeviceCaps(D3DCAPS9* result) {
  if (!result) return D3DERR_INVALIDCALL;
  *result = caps;
  return D3D_OK;
}

uint32_t IDirect3DDevice9::GetAvailableTextureMem() {
  return kD3DAvailableTextureMemory;
}

// Reports the back buffer's size and format as the display mode, also in a window, where the
// desktop's own mode may differ.
HRESULT IDirect3DDevice9::GetDisplayMode(uint32_t swapChain, D3DDISPLAYMODE* mode) {
  if (swapChain != 0 || !mode) return D3DERR_INVALIDCALL;
  *mode = {present.BackBufferWidth, present.BackBufferHeight, present.FullScreen_RefreshRateInHz, present.BackBufferFormat};
  return D3D_OK;
}

// Counts a state call and hands out a failure prepared in failNextStateCall once, 0 meaning
// success. The setters that use it ask before they check their arguments, so refused calls are
// counted too and the prepared failure comes before any other.
HRESULT IDirect3DDevice9::CountStateCall() {
  ++stateCalls;
  HRESULT result = failNextStateCall;
  failNextStateCall = 0;
  return result;
}

// Checks the value for the types whose range matters to the translation into GL and stores it; GL
// hears of it at the next draw. A refused value leaves the old one in place.
HRESULT IDirect3DDevice9::SetRenderState(D3DRENDERSTATETYPE type, uint32_t value) {
  if (HRESULT failure = CountStateCall()) return failure;
  // The type indexes an array of 256 entries, so the range test must come before any use of it.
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
      // Turning depth on needs the automatic depth buffer; turning it off is accepted either way.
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

    // Other states are stored unchecked, among them floats passed as raw bits, for which a range
    // of integers would mean nothing.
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

// D3DTSS_CONSTANT is the highest type accepted, and together with the limit of 8 stages it keeps
// the write inside the table.
HRESULT IDirect3DDevice9::SetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type, uint32_t value) {
  if (HRESULT failure = CountStateCall()) return failure;
  if (stage >= 8 || type < 0 || type > D3DTSS_CONSTANT) return D3DERR_INVALIDCALL;
  state->stageStates[stage][type] = value;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type, uint32_t* value) {
  if (stage >= 8 || type < 0 || type > D3DTSS_CONSTANT || !value) return D3DERR_INVALIDCALL;
  *value = state->stageStates[stage][type];
  return D3D_OK;
}

// Only the address modes and filters have their values checked. The rest, such as the border
// colour and the float bits of the level bias, can be any 32-bit pattern.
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

// Finds where a transform is stored, shared by SetTransform and GetTransform, which turn the null
// of an unknown type into an error. The first four world matrices live in an array of their own;
// later ones go to the indexed array under their full number, so D3DTS_WORLD + 5 is entry 5, not
// entry 1.
D3DMATRIX* D3DDeviceState::Transform(int type) {
  if (type == D3DTS_VIEW) return &transforms[1];
  if (type == D3DTS_PROJECTION) return &transforms[2];
  if (type >= D3DTS_TEXTURE0 && type <= D3DTS_TEXTURE7) return &textureTransforms[type - D3DTS_TEXTURE0];
  if (type >= D3DTS_WORLD && type < D3DTS_WORLD + 4) return &worldMatrices[type - D3DTS_WORLD];
  if (type >= D3DTS_WORLD + 4 && type < D3DTS_WORLD + 256) return &indexedWorldMatrices[type - D3DTS_WORLD];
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

// Any non-zero value is stored as 1, so GetLightEnable answers 0 or 1 whatever was passed in.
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

// Copies as many floats as one stored plane holds, so the caller's array must be at least that
// long. Draw enables the plane only if its bit in D3DRS_CLIPPLANEENABLE is set.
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

// Switching is allowed only on a device created with mixed vertex processing. A purely software
// device answers 1 in GetSoftwareVertexProcessing without looking at the stored value.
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

// Drawing goes through fixed-function programs only. Null, which in Direct3D selects the fixed
// function, is therefore accepted and any real shader refused; SetPixelShader does the same.
HRESULT IDirect3DDevice9::SetVertexShader(IDirect3DVertexShader9* shader) {
  if (HRESULT failure = CountStateCall()) return failure;
  return shader ? D3DERR_INVALIDCALL : D3D_OK;
}

HRESULT IDirect3DDevice9::SetPixelShader(IDirect3DPixelShader9* shader) {
  if (HRESULT failure = CountStateCall()) return failure;
  return shader ? D3DERR_INVALIDCALL : D3D_OK;
}

// Returns nothing, so it counts the call itself instead of using CountStateCall; a prepared
// failure stays waiting for the next setter that can report it.
void IDirect3DDevice9::SetGammaRamp(uint32_t swapChain, uint32_t, const D3DGAMMARAMP* ramp) {
  ++stateCalls;
  // The frame buffer has no gamma table of its own; the ramp is kept for GetGammaRamp.
  if (swapChain == 0 && ramp) state->gamma = *ramp;
}

void IDirect3DDevice9::GetGammaRamp(uint32_t swapChain, D3DGAMMARAMP* ramp) {
  if (swapChain == 0 && ramp) *ramp = state->gamma;
}

// The viewport must lie wholly inside the current target. The sums are made in 64 bits because in
// 32 bits an X of 0xFFFFFFFF with a width of 2 would wrap to 1 and pass.
HRESULT IDirect3DDevice9::SetViewport(const D3DVIEWPORT9* viewport) {
  if (HRESULT failure = CountStateCall()) return failure;
  uint32_t width = 0, height = 0;
  TargetSize(width, height);
  if (!viewport || viewport->Width == 0 || viewport->Height == 0 || uint64_t{viewport->X} + viewport->Width > width ||
      uint64_t{viewport->Y} + viewport->Height > height)
    return D3DERR_INVALIDCALL;
  state->viewport = *viewport;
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
  // As in Direct3D, a bound texture is held by the device until it is replaced, so that an
  // object released while bound is not destroyed (and its address not reused) under the
  // binding.
  IDirect3DTexture9* previous = state->textures[stage];
  if (texture == previous) return D3D_OK;
  // The new texture is held and stored before the old one is released. If that release destroys
  // the old texture, the slot no longer names it.
  if (texture) texture->AddRef();
  state->textures[stage] = texture;
  if (previous) previous->Release();
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetFVF(uint32_t* fvf) {
  if (!fvf) return D3DERR_INVALIDCALL;
  *fvf = state->fvf;
  return D3D_OK;
}

// Any value is stored here; Draw parses it and refuses a format it cannot lay out.
HRESULT IDirect3DDevice9::SetFVF(uint32_t fvf) {
  if (HRESULT failure = CountStateCall()) return failure;
  state->fvf = fvf;
  return D3D_OK;
}

// The sampler states of one stage applied to the texture bound to the active unit.
void D3DApplySamplerStates(const uint32_t* sampler, uint32_t levels) {
  // Values other than the named modes, D3DTADDRESS_WRAP included, become GL_REPEAT.
  auto wrap = [](uint32_t address) -> GLint {
    switch (address) {
      case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
      case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
      case D3DTADDRESS_MIRROR:
      case D3DTADDRESS_MIRRORONCE: return GL_MIRRORED_REPEAT;
      default: return GL_REPEAT;
    }
  };
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap(sampler[D3DSAMP_ADDRESSU]));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap(sampler[D3DSAMP_ADDRESSV]));
  float border[4];
  uint32_t b = sampler[D3DSAMP_BORDERCOLOR];
  border[0] = ((b >> 16) & 0xFF) / 255.0f, border[1] = ((b >> 8) & 0xFF) / 255.0f, border[2] = (b & 0xFF) / 255.0f;
  border[3] = (b >> 24) / 255.0f;
  glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
  // The comparison is by order, so anisotropic filtering, which ranks above linear, is treated as
  // linear.
  bool linearMag = sampler[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR;
  bool linearMin = sampler[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linearMag ? GL_LINEAR : GL_NEAREST);
  GLint minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
  // A mipmap filter is chosen only when there are further levels and the mip filter is not NONE;
  // otherwise sampling stays on the base level. The minification filter then picks the blend
  // within a level and the mip filter the blend between levels.
  if (levels > 1 && sampler[D3DSAMP_MIPFILTER] != D3DTEXF_NONE) {
    bool linearMip = sampler[D3DSAMP_MIPFILTER] >= D3DTEXF_LINEAR;
    minFilter = linearMin ? (linearMip ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                          : (linearMip ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  // The state holds the bits of a float; copying them gives the bias itself, where a cast would
  // convert the integer.
  float bias;
  std::memcpy(&bias, &sampler[D3DSAMP_MIPMAPLODBIAS], 4);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, bias);
  // Direct3D's MAXMIPLEVEL names the most detailed level allowed, which is GL's base level. It is
  // held to the last level present, so 5 on a texture of 3 levels gives 2. The subtraction is
  // unsigned, so levels must be at least 1.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, static_cast<GLint>(std::min(sampler[D3DSAMP_MAXMIPLEVEL], levels - 1)));
}

// The vertices are read straight from the caller's memory. Draw copies them into a GL buffer
// before it returns, so they need to stay valid only during the call.
HRESULT IDirect3DDevice9::DrawPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t primitiveCount, const void* vertices, uint32_t stride) {
  if (!vertices) return D3DERR_INVALIDCALL;
  return Draw(type, primitiveCount, static_cast<const uint8_t*>(vertices), stride);
}

HRESULT IDirect3DDevice9::SetStreamSource(uint32_t stream, IDirect3DVertexBuffer9* buffer, uint32_t offset, uint32_t stride) {
  if (HRESULT failure = CountStateCall()) return failure;
  if (stream >= caps.MaxStreams) return D3DERR_INVALIDCALL;
  // One stream is drawn from; the others are accepted empty.
  if (stream > 0) return buffer ? D3DERR_INVALIDCALL : D3D_OK;
  if (buffer && offset >= buffer->length) return D3DERR_INVALIDCALL;
  // The new buffer is held before the old one is released. When the same buffer is set again, with
  // another offset for example, the other order could destroy it in between.
  if (buffer) buffer->AddRef();
  if (state->stream) state->stream->Release();
  state->stream = buffer;
  state->streamOffset = offset;
  state->streamStride = stride;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t startVertex, uint32_t primitiveCount) {
  IDirect3DVertexBuffer9* buffer = state->stream;
  if (!buffer || buffer->locked || state->streamStride == 0) return D3DERR_INVALIDCALL;
  // Worked out in 64 bits so that a large start vertex cannot wrap back into the buffer. With 1000
  // bytes, a start at 200 and a stride of 32, 800 / 32 = 25 vertices are left: 8 listed triangles
  // need 24 and pass, 9 need 27 and are refused.
  uint64_t start = state->streamOffset + uint64_t{startVertex} * state->streamStride;
  // Also keeps the unsigned subtraction that follows from wrapping.
  if (start >= buffer->length) return D3DERR_INVALIDCALL;
  // The vertex count is checked against what is left of the buffer in Draw.
  uint64_t available = (buffer->length - start) / state->streamStride;
  uint64_t needed = 0;
  GLenum mode;
  // An unknown type is refused by Draw.
  if (D3DPrimitiveVertices(type, primitiveCount, needed, mode) && needed > available) return D3DERR_INVALIDCALL;
  return Draw(type, primitiveCount, buffer->bytes + start, state->streamStride);
}

HRESULT IDirect3DDevice9::SetIndices(IDirect3DIndexBuffer9* indices) {
  if (HRESULT failure = CountStateCall()) return failure;
  if (indices) indices->AddRef();
  if (state->indices) state->indices->Release();
  state->indices = indices;
  return D3D_OK;
}

// The caller gets a reference of its own and has to release it; with no buffer bound it gets null
// and success.
HRESULT IDirect3DDevice9::GetIndices(IDirect3DIndexBuffer9** indices) {
  if (!indices) return D3DERR_INVALIDCALL;
  *indices = state->indices;
  if (*indices) (*indices)->AddRef();
  return D3D_OK;
}

// Checks the vertex range, the index range and then each index before drawing. The base vertex is
// folded into the vertex pointer, so the indices go to GL unchanged. With a base of 100, minIndex
// 4 and vertexCount 20, the pointer stands at vertex 100 and limit is 24.
HRESULT IDirect3DDevice9::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertexIndex, uint32_t minIndex,
                                               uint32_t vertexCount, uint32_t startIndex, uint32_t primitiveCount) {
  IDirect3DVertexBuffer9* buffer = state->stream;
  IDirect3DIndexBuffer9* indices = state->indices;
  if (!buffer || buffer->locked || state->streamStride == 0 || !indices || indices->locked) return D3DERR_INVALIDCALL;
  if (baseVertexIndex < 0 || vertexCount == 0) return D3DERR_INVALIDCALL;
  const uint64_t stride = state->streamStride;
  const uint64_t start = state->streamOffset + uint64_t(baseVertexIndex) * stride;
  if (start >= buffer->length) return D3DERR_INVALIDCALL;
  // The vertices the indices may name must lie in the stream.
  const uint64_t limit = uint64_t{minIndex} + vertexCount;
  // Counted from the base vertex, so the part below minIndex has to be in the buffer too; Draw
  // uploads from the base up to the limit.
  if (limit > (buffer->length - start) / stride) return D3DERR_INVALIDCALL;
  uint64_t indexCount = 0;
  GLenum mode;
  // An unknown type is refused by Draw.
  if (!D3DPrimitiveVertices(type, primitiveCount, indexCount, mode)) indexCount = 0;
  const bool wide = indices->format == D3DFMT_INDEX32;
  const uint64_t indexSize = wide ? 4 : 2;
  // The sum is in 64 bits, so a huge start index cannot wrap. It also guards the index loop below,
  // which reads this range.
  if ((uint64_t{startIndex} + indexCount) * indexSize > indices->length) return D3DERR_INVALIDCALL;
  const uint8_t* first = indices->bytes + uint64_t{startIndex} * indexSize;
  // Every index must name one of the vertices given.
  for (uint64_t i = 0; i < indexCount; ++i) {
    uint32_t index;
    // memcpy reads the index without asking for alignment or for the bytes to be of an integer
    // type.
    if (wide) std::memcpy(&index, first + i * 4, 4);
    else {
      uint16_t narrow;
      std::memcpy(&narrow, first + i * 2, 2);
      index = narrow;
    }
    // Draw sends only the vertices below the limit, so a larger index would make GL read past the
    // uploaded data.
    if (index < minIndex || index >= limit) return D3DERR_INVALIDCALL;
  }
  return Draw(type, primitiveCount, buffer->bytes + start, state->streamStride, first, wide, limit);
}

// Gives the GL mode and the number of vertices, or indices, that a count of primitives needs: two
// triangles take 6 as a list and 4 as a strip or fan. The arithmetic is in 64 bits so large counts
// do not wrap. For an unknown type both outputs are left untouched.
bool D3DPrimitiveVertices(D3DPRIMITIVETYPE type, uint32_t primitiveCount, uint64_t& vertexCount, GLenum& mode) {
  switch (type) {
    case D3DPT_TRIANGLELIST: mode = GL_TRIANGLES; vertexCount = uint64_t{primitiveCount} * 3; return true;
    case D3DPT_TRIANGLESTRIP: mode = GL_TRIANGLE_STRIP; vertexCount = uint64_t{primitiveCount} + 2; return true;
    case D3DPT_TRIANGLEFAN: mode = GL_TRIANGLE_FAN; vertexCount = uint64_t{primitiveCount} + 2; return true;
    case D3DPT_LINELIST: mode = GL_LINES; vertexCount = uint64_t{primitiveCount} * 2; return true;
    case D3DPT_LINESTRIP: mode = GL_LINE_STRIP; vertexCount = uint64_t{primitiveCount} + 1; return true;
    case D3DPT_POINTLIST: mode = GL_POINTS; vertexCount = primitiveCount; return true;
    default: return false;
  }
}

// The common end of the draw calls: checks, targets, program, states, textures, upload, GL draw.
// With indices, vertexLimit is the number of vertices to send and the computed count is that of
// the indices. Callers must have checked that the memory behind both pointers is large enough.
HRESULT IDirect3DDevice9::Draw(D3DPRIMITIVETYPE type, uint32_t primitiveCount, const uint8_t* vertices, uint32_t stride,
                               const uint8_t* indices, bool wideIndices, uint64_t vertexLimit) {
  uint32_t fvf = state->fvf;
  D3DFvfLayout layout;
  // The stride may exceed the format's own size, leaving padding between vertices, but not fall
  // short of it, or neighbouring vertices would overlap.
  if (primitiveCount == 0 || !D3DParseFvf(fvf, layout) || stride < layout.stride) return D3DERR_INVALIDCALL;
  if (!inScene) return D3DERR_INVALIDCALL;
  uint64_t vertexCount;
  GLenum mode;
  if (!D3DPrimitiveVertices(type, primitiveCount, vertexCount, mode)) return D3DERR_INVALIDCALL;
  if (vertexCount > (1u << 20)) return D3DERR_INVALIDCALL;
  // Tested after the arguments, so a bad call still fails on a lost device, while a valid one is
  // dropped and reported as done.
  if (lost) return D3D_OK;
  MakeCurrent();
  BindTargets();

  // The program for this state: the last one when the state has not changed since.
  std::string key = D3DFixedFunctionKey(*state, fvf);
  // The key is built for each draw, but an unchanged key skips the map lookup. A changed one is
  // looked up, and only a state not seen before has a program built and kept until the device
  // goes.
  D3DFixedProgram* program = state->lastProgram;
  if (!program || key != state->lastKey) {
    auto found = state->programs.find(key);
    if (found == state->programs.end()) {
      std::unique_ptr<D3DFixedProgram> made = D3DBuildFixedFunctionProgram(*state, fvf);
      ++state->programsLinked;
      if (!made) return D3DERR_DRIVERINTERNALERROR;
      found = state->programs.emplace(key, std::move(made)).first;
    }
    // The map owns the program through a unique_ptr, so this pointer stays good when later entries
    // are added.
    program = found->second.get();
    state->lastProgram = program;
    state->lastKey = std::move(key);
  }
  uint32_t width = 0, height = 0;
  TargetSize(width, height);
  glUseProgram(program->program);
  // Uniforms go to the program in use, hence after glUseProgram. They are set on each draw, even
  // if the program is the same as before.
  D3DSetFixedFunctionUniforms(*program, *state, fvf, width, height);
  // A negative location means the program has no such uniform.
  if (program->pointDraw >= 0) glUniform1i(program->pointDraw, mode == GL_POINTS ? 1 : 0);
  ApplyDrawStates();
  const D3DVIEWPORT9& vp = state->viewport;
  if (layout.transformed) {
    // Pre-transformed positions are pixels of the whole target, clipped to the viewport.
    glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    glDepthRange(0.0, 1.0);
  } else {
    glViewport(static_cast<GLint>(vp.X), static_cast<GLint>(vp.Y), static_cast<GLsizei>(vp.Width),
               static_cast<GLsizei>(vp.Height));
    glDepthRange(vp.MinZ, vp.MaxZ);
  }
  RECT clip = {static_cast<int32_t>(vp.X), static_cast<int32_t>(vp.Y), static_cast<int32_t>(vp.X + vp.Width),
               static_cast<int32_t>(vp.Y + vp.Height)};
  if (state->renderStates[D3DRS_SCISSORTESTENABLE]) {
    // Intersects the viewport with the scissor rectangle. The outer max on right and bottom stops
    // the size from going negative: a viewport of 0 to 640 and a scissor of 700 to 800 give left
    // 700 and right 700, an empty width that GL accepts.
    clip.left = std::max(clip.left, state->scissor.left);
    clip.top = std::max(clip.top, state->scissor.top);
    clip.right = std::max(clip.left, std::min(clip.right, state->scissor.right));
    clip.bottom = std::max(clip.top, std::min(clip.bottom, state->scissor.bottom));
  }
  glEnable(GL_SCISSOR_TEST);
  glScissor(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
  for (int i = 0; i < 6; ++i) {
    // Pre-transformed vertices have already left the space in which clip planes are defined, so no
    // plane applies to them.
    bool on = !layout.transformed && (state->renderStates[D3DRS_CLIPPLANEENABLE] & (1u << i));
    if (on) glEnable(GL_CLIP_DISTANCE0 + i);
    else glDisable(GL_CLIP_DISTANCE0 + i);
  }

  // Each stage's texture and sampling.
  for (int stage = 0; stage < 8 && state->stageStates[stage][D3DTSS_COLOROP] != D3DTOP_DISABLE; ++stage) {
    IDirect3DTexture9* texture = state->textures[stage];
    glActiveTexture(GL_TEXTURE0 + stage);
    // A stage without a texture gets name 0, so the texture of an earlier draw does not stay on
    // the unit. The sampler states are then skipped, as they would go to GL's default texture.
    glBindTexture(GL_TEXTURE_2D, texture ? texture->glName : 0);
    if (!texture || !texture->glName) continue;
    D3DApplySamplerStates(state->samplerStates[stage], texture->levels);
  }
  glActiveTexture(GL_TEXTURE0);

  glBindVertexArray(state->vertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, state->vertexBuffer);
  // Indexed: the vertices below the limit, and the indices in the element buffer.
  const uint64_t sent = indices ? vertexLimit : vertexCount;
  // The last vertex counts with its format's size only, since the caller need not supply padding
  // after it: 3 vertices with a stride of 32 and a format of 24 bytes send 2 * 32 + 24 = 88. A
  // fresh store on each draw also leaves data still used by earlier draws alone.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>((sent - 1) * stride + layout.stride), vertices, GL_STREAM_DRAW);
  // The attribute pointers take the buffer bound to GL_ARRAY_BUFFER at this moment, so the binding
  // above must come first.
  D3DBindVertexAttributes(layout, stride, 0);
  if (indices) {
    // The element buffer binding is part of the vertex array, so that array has to be bound before
    // it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, state->elementBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCount * (wideIndices ? 4 : 2)), indices,
                 GL_STREAM_DRAW);
    glDrawElements(mode, static_cast<GLsizei>(vertexCount), wideIndices ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, nullptr);
  } else {
    glDrawArrays(mode, 0, static_cast<GLsizei>(vertexCount));
  }
  // The program and vertex array stay bound: unbinding them makes the driver check the
  // whole pipeline again on the next draw.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // Turned off again because a rectangle left active would also cut later blits and clears.
  glDisable(GL_SCISSOR_TEST);
  return D3D_OK;
}

// Writes the recorded render states to GL in full on each draw, so nothing left by Present, Clear
// or a plain GL draw survives. Depth and stencil also depend on the bound depth target, so
// BindTargets comes first.
void IDirect3DDevice9::ApplyDrawStates() {
  const uint32_t* rs = state->renderStates;
  if (rs[D3DRS_ALPHABLENDENABLE]) {
    glEnable(GL_BLEND);
    glBlendFunc(BlendFactor(rs[D3DRS_SRCBLEND]), BlendFactor(rs[D3DRS_DESTBLEND]));
    glBlendEquation(BlendEquation(rs[D3DRS_BLENDOP]));
  } else {
    glDisable(GL_BLEND);
  }
  bool hasDepth = state->depthTarget != nullptr;
  if (rs[D3DRS_ZENABLE] && hasDepth) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(CompareFunction(rs[D3DRS_ZFUNC]));
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  // May be set whatever the depth test is: GL writes no depth while the test is off.
  glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
  // Depth bias: Direct3D's bias is in depth units, GL's in steps of the depth format.
  float bias, slope;
  std::memcpy(&bias, &rs[D3DRS_DEPTHBIAS], 4);
  std::memcpy(&slope, &rs[D3DRS_SLOPESCALEDEPTHBIAS], 4);
  if ((bias != 0.0f || slope != 0.0f) && hasDepth) {
    // The number of steps is the largest value of the depth format, 2^16 - 1 or 2^24 - 1. A bias
    // of 0.0001 becomes about 6.55 steps with 16 bits and about 1678 with 24.
    float steps = state->depthTarget->description.Format == D3DFMT_D16 ? 65535.0f : 16777215.0f;
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Wireframe fill draws polygons as lines, to which GL applies an offset only through this
    // separate switch.
    glEnable(GL_POLYGON_OFFSET_LINE);
    glPolygonOffset(slope, bias * steps);
  } else {
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_POLYGON_OFFSET_LINE);
  }
  glPolygonMode(GL_FRONT_AND_BACK, rs[D3DRS_FILLMODE] == D3DFILL_POINT       ? GL_POINT
                                   : rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                                                             : GL_FILL);
  // The targets keep Direct3D's rows (top first), so GL's window coordinates are the
  // screen's: a triangle clockwise on the screen is counter-clockwise to GL.
  if (rs[D3DRS_CULLMODE] == D3DCULL_NONE) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    // With this winding, clockwise triangles on the screen are front faces. Culling Direct3D's
    // counter-clockwise ones therefore means culling GL's back faces, and culling clockwise ones
    // the front faces.
    glFrontFace(GL_CCW);
    glCullFace(rs[D3DRS_CULLMODE] == D3DCULL_CCW ? GL_BACK : GL_FRONT);
  }
  uint32_t mask = rs[D3DRS_COLORWRITEENABLE];
  glColorMask((mask & 1) ? GL_TRUE : GL_FALSE, (mask & 2) ? GL_TRUE : GL_FALSE, (mask & 4) ? GL_TRUE : GL_FALSE,
              (mask & 8) ? GL_TRUE : GL_FALSE);
  if (rs[D3DRS_STENCILENABLE] && hasDepth && state->depthTarget->description.Format == D3DFMT_D24S8) {
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(CompareFunction(rs[D3DRS_STENCILFUNC]), static_cast<GLint>(rs[D3DRS_STENCILREF]), rs[D3DRS_STENCILMASK]);
    glStencilOp(StencilOperation(rs[D3DRS_STENCILFAIL]), StencilOperation(rs[D3DRS_STENCILZFAIL]),
                StencilOperation(rs[D3DRS_STENCILPASS]));
    glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
  } else {
    glDisable(GL_STENCIL_TEST);
  }
}

// Takes sizes from 1 byte to 2^28 bytes and fills the memory with zeros. Direct3D does not allow
// dynamic buffers in the managed pool, so that pair is refused. The fields are written only once
// the memory is there.
HRESULT D3DMemoryBuffer::Allocate(uint32_t size, uint32_t usageFlags, D3DPOOL memoryPool) {
  if (size == 0 || size > (1u << 28)) return D3DERR_INVALIDCALL;
  if ((usageFlags & D3DUSAGE_DYNAMIC) && memoryPool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  bytes = new (std::nothrow) uint8_t[size]();
  if (!bytes) return E_OUTOFMEMORY;
  length = size;
  usage = usageFlags;
  pool = memoryPool;
  return D3D_OK;
}

// Shared by the vertex and index buffers. The caller's pointer is written only on success; if the
// allocation fails, the half-made object is released and the error passed on.
template <class Buffer>
HRESULT IDirect3DDevice9::NewMemoryBuffer(uint32_t length, uint32_t usage, D3DPOOL pool, Buffer** buffer) {
  Buffer* created = new (std::nothrow) Buffer;
  if (!created) return E_OUTOFMEMORY;
  if (HRESULT failure = created->Allocate(length, usage, pool); FAILED(failure)) {
    created->Release();
    return failure;
  }
  *buffer = created;
  return D3D_OK;
}

// The output is cleared before anything can fail, so after an error the caller holds null and not
// an old pointer.
HRESULT IDirect3DDevice9::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, D3DPOOL pool,
                                             IDirect3DVertexBuffer9** buffer, void*) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  const HRESULT result = NewMemoryBuffer(length, usage, pool, buffer);
  if (SUCCEEDED(result)) (*buffer)->fvf = fvf;
  return result;
}

HRESULT IDirect3DDevice9::CreateIndexBuffer(uint32_t length, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DIndexBuffer9** buffer, void*) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  // DrawIndexedPrimitive takes anything that is not INDEX32 as 16 bits wide, so only these two
  // formats may get through.
  if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
  const HRESULT result = NewMemoryBuffer(length, usage, pool, buffer);
  if (SUCCEEDED(result)) (*buffer)->format = format;
  return result;
}

// Gives out a pointer into the buffer's own memory; draws copy from it later, so no GL call is
// needed. One lock at a time is allowed, and the draw calls refuse a locked buffer. The size is
// compared with what is left, which cannot overflow: of 100 bytes, offset 60 leaves 40, so a size
// of 50 is refused.
HRESULT D3DMemoryBuffer::Lock(uint32_t offset, uint32_t size, void** data, uint32_t) {
  if (!data || locked || offset > length || size > length - offset) return D3DERR_INVALIDCALL;
  locked = true;
  *data = bytes + offset;
  return D3D_OK;
}

HRESULT D3DMemoryBuffer::Unlock() {
  if (!locked) return D3DERR_INVALIDCALL;
  locked = false;
  return D3D_OK;
}

// Draws a triangle strip through a fixed small program for comparison with Draw, on the same
// targets, vertex array and vertex buffer. Each vertex must have four position floats at byte 0
// and a packed colour at byte 16, so the stride must be at least 20.
void IDirect3DDevice9::TestDrawPlainGl(const void* vertices, uint32_t count, uint32_t stride, bool blend,
                                       int alphaReference, bool cull) {
  MakeCurrent();
  // The program is built at the first call, and its link is counted as the others are.
  if (!state->plainProgram) {
    state->plainProgram = D3DLinkProgram(kPlainVertexShader, kPlainFragmentShader);
    ++state->programsLinked;
    state->plainTargetSize = glGetUniformLocation(state->plainProgram, "targetSize");
    state->plainAlphaReference = glGetUniformLocation(state->plainProgram, "alphaReference");
  }
  BindTargets();
  uint32_t width = 0, height = 0;
  TargetSize(width, height);
  glUseProgram(state->plainProgram);
  glUniform2f(state->plainTargetSize, static_cast<float>(width), static_cast<float>(height));
  glUniform1f(state->plainAlphaReference, static_cast<float>(alphaReference));
  if (blend) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
  }
  if (cull) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
  } else {
    glDisable(GL_CULL_FACE);
  }
  glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
  glBindVertexArray(state->vertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, state->vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * stride), vertices, GL_STREAM_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride), nullptr);
  glEnableVertexAttribArray(3);
  // GL_BGRA matches the byte order of a D3DCOLOR in little-endian memory: blue, green, red, alpha.
  // Normalising turns 0 to 255 into 0.0 to 1.0.
  glVertexAttribPointer(3, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, static_cast<GLsizei>(stride), reinterpret_cast<void*>(16));
  // The vertex array is shared with Draw, which may have left these attributes enabled with
  // pointers that do not suit this data.
  for (GLuint location : {1u, 2u, 4u, 5u}) glDisableVertexAttribArray(location);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(count));
  // The next draw through the device chooses its program again.
  state->lastProgram = nullptr;
}

// Waits until GL has finished the commands given so far, where the flush in EndScene only hands
// them over.
void IDirect3DDevice9::TestFinish() {
  MakeCurrent();
  glFinish();
}

// Puts the device into the lost state; answers is how often TestCooperativeLevel reports
// DEVICELOST before it asks for a reset. With 0 a Reset is allowed at once.
void IDirect3DDevice9::TestMarkLost(int answers) {
  lost = true;
  lostAnswers = answers;
}

// Reads one pixel of the draw frame buffer, with y counted from the top because the targets keep
// Direct3D's row order. GL delivers red, green, blue, alpha, which are put together again as a
// D3DCOLOR.
D3DCOLOR IDirect3DDevice9::TestReadPixel(int x, int y) {
  MakeCurrent();
  uint8_t pixel[4] = {};
  glBindFramebuffer(GL_READ_FRAMEBUFFER, state->drawFramebuffer);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  return D3DCOLOR_ARGB(pixel[3], pixel[0], pixel[1], pixel[2]);
}

// Counts the fixed-function programs kept by key; the present program and the plain one are stored
// apart and not included.
int IDirect3DDevice9::TestProgramCount() const { return static_cast<int>(state->programs.size()); }

uint32_t IDirect3DDevice9::TestCompilerReleaseCount() const { return state->compilerReleases; }

// Drops a texture from the list of live ones, which the destructor walks, and from any stage that
// names it. The slots are emptied without a Release, so no reference is given back here.
void IDirect3DDevice9::Forget(IDirect3DTexture9* texture) {
  auto& live = state->liveTextures;
  live.erase(std::remove(live.begin(), live.end(), texture), live.end());
  for (IDirect3DTexture9*& bound : state->textures)
    if (bound == texture) bound = nullptr;
}
