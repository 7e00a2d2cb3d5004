/*
 * Answers Direct3D 9 questions about adapters, modes, formats and capabilities from SDL and
 * OpenGL, and creates devices on SDL windows. Answers that depend on GL limits go through
 * ProbeLimits, which fills g_Limits from the current context or from one made on a hidden window.
 * That hidden context waits in globals until D3DTakeProbeContext hands it over or deletes it.
 * Adapter numbers are SDL display indices, checked against GetAdapterCount before use. The test
 * setters change globals that later queries read.
 */
#include "platform/d3d9/D3D9.h"

#include "platform/d3d9/D3D9ProbeContext.h"
#include "platform/win32/WindowInternal.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A window handle of the window layer names its SDL window; anything else is taken as an
// SDL window itself (the graphics tests make theirs directly).
void* WindowToSdl(D3DWindowHandle window) {
  if (SDL_Window* sdlWindow = platform::GetSdlWindow(static_cast<platform::HWND>(window))) return sdlWindow;
  return window;
}

// A bit mask read by CheckDeviceFormat: 1 refuses D32, 2 refuses D24S8 and 4 refuses D16. A mask
// of 5 leaves D24S8 and D24X8.
uint32_t g_RefusedDepthFormats = 0;
void (*g_AdjustCaps)(D3DCAPS9&) = nullptr;
std::vector<D3DDISPLAYMODE> g_TestModes;
bool g_UseTestModes = false;

// GL limits read once from a context (the device's, or a short-lived hidden probe).
struct GlLimits {
  // While this is false the other members hold their defaults, which are also what callers get
  // when no context could be made.
  bool known = false;
  int maxTextureSize = 2048;
  int maxTextureUnits = 8;
  // The largest point the context rasterises, in pixels (sizes written by the program).
  float maxPointSize = 64.0f;
  bool s3tc = false;
  char renderer[256] = "OpenGL";
  char version[256] = "3.3";
};
GlLimits g_Limits;
// The probe's context and its hidden window, until a device takes the context.
SDL_Window* g_ProbeWindow = nullptr;
SDL_GLContext g_ProbeContext = nullptr;

void ReadLimitsFromCurrentContext() {
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &g_Limits.maxTextureSize);
  glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &g_Limits.maxTextureUnits);
  // A core context answers GL_POINT_SIZE_RANGE (the range of sizes a program may write);
  // GL_ALIASED_POINT_SIZE_RANGE is asked too, as compatibility contexts keep it apart, and an
  // error it raises is cleared. The larger answer is the limit.
  while (glGetError() != GL_NO_ERROR) {
  }
  // Errors left by earlier calls were drained above, so a failure seen in the loop belongs to the
  // query just made.
  float largest = 0.0f;
  for (GLenum query : {GLenum(GL_POINT_SIZE_RANGE), GLenum(GL_ALIASED_POINT_SIZE_RANGE)}) {
    // Starts at zero so that a query which writes nothing cannot raise the maximum.
    GLfloat range[2] = {0.0f, 0.0f};
    glGetFloatv(query, range);
    if (glGetError() == GL_NO_ERROR && std::isfinite(range[1])) largest = std::max(largest, float(range[1]));
  }
  // Without a usable answer the default of 64 pixels stays.
  if (largest >= 1.0f) g_Limits.maxPointSize = largest;
  g_Limits.s3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
  if (const GLubyte* text = glGetString(GL_RENDERER))
    std::snprintf(g_Limits.renderer, sizeof g_Limits.renderer, "%s", reinterpret_cast<const char*>(text));
  if (const GLubyte* text = glGetString(GL_VERSION))
    std::snprintf(g_Limits.version, sizeof g_Limits.version, "%s", reinterpret_cast<const char*>(text));
  g_Limits.known = true;
}

void ProbeLimits() {
  // A failed probe leaves known false: the caller goes on with the defaults, and the next query
  // tries again.
  if (g_Limits.known) return;
  // A context in use is read as it is. Making another would also make that one current, and the
  // owner's GL calls would then go to the wrong context.
  if (SDL_GL_GetCurrentContext()) {
    ReadLimitsFromCurrentContext();
    return;
  }
  SDL_Window* window = SDL_CreateWindow("", 0, 0, 16, 16, D3DPrepareWindowCreation() | SDL_WINDOW_HIDDEN);
  if (!window) return;
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    SDL_DestroyWindow(window);
    return;
  }
  ReadLimitsFromCurrentContext();
  // Creating the context made it current. It is released here so that no later GL call lands in
  // the hidden window's context by accident.
  SDL_GL_MakeCurrent(window, nullptr);
  // Creating a context is one of the dearest steps of the start-up on a software driver: this
  // one is kept for the first device.
  g_ProbeWindow = window;
  g_ProbeContext = context;
}

D3DFORMAT FormatOfSdlMode(uint32_t sdlFormat) {
  // SDL counts 24 bits for its usual 32-bit format without alpha, so the test is for 16 and the
  // rest is reported as X8R8G8B8.
  if (SDL_BITSPERPIXEL(sdlFormat) == 16) return D3DFMT_R5G6B5;
  return D3DFMT_X8R8G8B8;
}

// The display modes of an adapter in one format: each SDL mode is offered in its own
// format, and the 32-bit modes also in 16 bits as Direct3D adapters do.
std::vector<D3DDISPLAYMODE> ModesOf(uint32_t adapter, D3DFORMAT format) {
  std::vector<D3DDISPLAYMODE> modes;
  // The test list stands for every adapter and is filtered by format only; no 16-bit copies of its
  // 32-bit modes are added.
  if (g_UseTestModes) {
    for (const D3DDISPLAYMODE& mode : g_TestModes)
      if (mode.Format == format) modes.push_back(mode);
    return modes;
  }
  if (format != D3DFMT_X8R8G8B8 && format != D3DFMT_R5G6B5) return modes;
  std::vector<SDL_DisplayMode> listed;
  int count = SDL_GetNumDisplayModes(static_cast<int>(adapter));
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode sdlMode;
    if (SDL_GetDisplayMode(static_cast<int>(adapter), i, &sdlMode) == 0 && sdlMode.w > 0 && sdlMode.h > 0)
      listed.push_back(sdlMode);
  }
  // A display always offers the mode it runs in; video drivers without a mode list (the
  // offscreen driver lists a single empty mode) are answered with the desktop mode.
  SDL_DisplayMode desktop;
  if (listed.empty() && SDL_GetDesktopDisplayMode(static_cast<int>(adapter), &desktop) == 0 && desktop.w > 0 &&
      desktop.h > 0)
    listed.push_back(desktop);
  for (const SDL_DisplayMode& sdlMode : listed) {
    D3DFORMAT own = FormatOfSdlMode(sdlMode.format);
    // A 1920x1080 32-bit mode passes for both formats, while a 16-bit mode passes only for R5G6B5.
    // If SDL gives no refresh rate, 60 is reported.
    if (own != format && !(format == D3DFMT_R5G6B5 && own == D3DFMT_X8R8G8B8)) continue;
    modes.push_back({static_cast<uint32_t>(sdlMode.w), static_cast<uint32_t>(sdlMode.h),
                     static_cast<uint32_t>(sdlMode.refresh_rate > 0 ? sdlMode.refresh_rate : 60), format});
  }
  return modes;
}

struct ErrorName {
  HRESULT code;
  const char* name;
};
// Searched from the top by DXGetErrorString9, so the first entry with a code decides its name.
const ErrorName kErrorNames[] = {
    {D3D_OK, "S_OK"},
    {E_FAIL, "E_FAIL"},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
    {E_INVALIDARG, "E_INVALIDARG"},
    {E_NOTIMPL, "E_NOTIMPL"},
    {D3DERR_WRONGTEXTUREFORMAT, "D3DERR_WRONGTEXTUREFORMAT"},
    {D3DERR_UNSUPPORTEDCOLOROPERATION, "D3DERR_UNSUPPORTEDCOLOROPERATION"},
    {D3DERR_CONFLICTINGRENDERSTATE, "D3DERR_CONFLICTINGRENDERSTATE"},
    {D3DERR_NOTFOUND, "D3DERR_NOTFOUND"},
    {D3DERR_MOREDATA, "D3DERR_MOREDATA"},
    {D3DERR_DEVICELOST, "D3DERR_DEVICELOST"},
    {D3DERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET"},
    {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE"},
    {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY"},
    {D3DERR_INVALIDDEVICE, "D3DERR_INVALIDDEVICE"},
    {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL"},
    {D3DERR_DRIVERINTERNALERROR, "D3DERR_DRIVERINTERNALERROR"},
    {D3DERR_WASSTILLDRAWING, "D3DERR_WASSTILLDRAWING"},
    {MAKE_D3DHRESULT(2905), "D3DXERR_INVALIDDATA"},
};

}  // namespace

// CreateDevice and D3DGetWindowClientSize both resolve handles through this pointer, so replacing
// it changes the two together.
D3DWindowToSdlFunction g_D3DWindowToSdl = WindowToSdl;

// Gives the probe's context to the caller, current on sdlWindow, or null when there is none or it
// could not be bound; the caller then has to make its own. The hidden window goes in either case.
void* D3DTakeProbeContext(void* sdlWindow) {
  SDL_GLContext context = g_ProbeContext;
  SDL_Window* window = g_ProbeWindow;
  // Cleared before anything else, so the context is handed out at most once and a second call
  // finds nothing.
  g_ProbeContext = nullptr;
  g_ProbeWindow = nullptr;
  // A null window, or one that cannot take this context, ends the context here, as nobody would
  // own it afterwards.
  if (context && (!sdlWindow || SDL_GL_MakeCurrent(static_cast<SDL_Window*>(sdlWindow), context) != 0)) {
    SDL_GL_DeleteContext(context);
    context = nullptr;
  }
  // Comes last, when the context has already moved to its new window or been deleted.
  if (window) SDL_DestroyWindow(window);
  return context;
}

// The attributes are SDL's global settings for windows and contexts made afterwards, so this has
// to run before SDL_CreateWindow, with the returned flag among the window's flags. The probe's
// window is made the same way, which lets its context move to a device's window.
uint32_t D3DPrepareWindowCreation() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  platform::RequestWindowFramebuffer();
  return SDL_WINDOW_OPENGL;
}

const char* DXGetErrorString9(HRESULT result) {
  for (const ErrorName& entry : kErrorNames)
    if (entry.code == result) return entry.name;
  // One buffer serves all unknown codes: the returned text holds only until the next unknown code
  // is asked for, so copy it to keep it.
  static char unknown[32];
  std::snprintf(unknown, sizeof unknown, "Unknown error 0x%08X", static_cast<unsigned>(result));
  return unknown;
}

void D3D9TestSetRefusedDepthFormats(uint32_t mask) { g_RefusedDepthFormats = mask; }

void D3D9TestSetDisplayModes(const D3DDISPLAYMODE* modes, int count) {
  // A null pointer brings the real modes back, whereas a valid pointer with a count of 0 plays an
  // adapter without modes.
  g_UseTestModes = modes != nullptr;
  g_TestModes.assign(modes, modes + (modes ? count : 0));
}

uint32_t D3DUnknown::Release() {
  // The new count is kept in a local because the member is gone after the delete.
  uint32_t left = --refCount;
  if (left == 0) delete this;
  return left;
}

uint32_t D3DFormatBytesPerPixel(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_D32:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8: return 4;
    case D3DFMT_R8G8B8: return 3;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_D16: return 2;
    case D3DFMT_A8:
    case D3DFMT_L8: return 1;
    // Zero means that no size per pixel exists. The DXT formats end here too, so callers test
    // D3DFormatIsCompressed first; CheckDeviceFormat takes zero as unsupported.
    default: return 0;
  }
}

bool D3DFormatIsCompressed(D3DFORMAT format) {
  return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
         format == D3DFMT_DXT5;
}

uint32_t D3DFormatPitch(D3DFORMAT format, uint32_t width) {
  // Compressed rows are counted in blocks of 4x4 pixels, rounded up: a DXT1 image 10 wide has (10
  // + 3) / 4 = 3 blocks of 8 bytes, a pitch of 24. Uncompressed rows get no padding.
  if (D3DFormatIsCompressed(format)) return std::max(1u, (width + 3) / 4) * (format == D3DFMT_DXT1 ? 8u : 16u);
  return width * D3DFormatBytesPerPixel(format);
}

uint32_t D3DFormatRows(D3DFORMAT format, uint32_t height) {
  // Block rows, to go with D3DFormatPitch: a DXT1 image of 10x10 has 3 rows of 24 bytes, 72 in
  // all. The lower bound of 1 matters only for a height of 0.
  return D3DFormatIsCompressed(format) ? std::max(1u, (height + 3) / 4) : height;
}

// --- IDirect3D9 ----------------------------------------------------------------------------

IDirect3D9* Direct3DCreate9(uint32_t sdkVersion) {
  if (sdkVersion != D3D_SDK_VERSION) return nullptr;
  // The video system and the OpenGL library stay loaded for the rest of the run once
  // started, so that the driver is not unloaded and loaded again with every device.
  static bool videoStarted = false;
  if (!videoStarted) {
    // On failure videoStarted stays false, so a later call tries to start the video system again.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    SDL_GL_LoadLibrary(nullptr);
    videoStarted = true;
  }
  return new IDirect3D9;
}

IDirect3D9::~IDirect3D9() = default;

uint32_t IDirect3D9::GetAdapterCount() {
  // SDL answers with a negative number on failure. That becomes 0 adapters, and the range checks
  // in the other methods then refuse every index.
  int count = SDL_GetNumVideoDisplays();
  return count > 0 ? static_cast<uint32_t>(count) : 0;
}

HRESULT IDirect3D9::GetAdapterIdentifier(uint32_t adapter, uint32_t, D3DADAPTER_IDENTIFIER9* identifier) {
  if (!identifier || adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
  ProbeLimits();
  *identifier = D3DADAPTER_IDENTIFIER9{};
  std::snprintf(identifier->Driver, sizeof identifier->Driver, "OpenGL %s", g_Limits.version);
  std::snprintf(identifier->Description, sizeof identifier->Description, "%s", g_Limits.renderer);
  const char* displayName = SDL_GetDisplayName(static_cast<int>(adapter));
  std::snprintf(identifier->DeviceName, sizeof identifier->DeviceName, "%s", displayName ? displayName : "");
  // A fixed value with 3 in both the high and the low half; it does not follow the version text
  // the driver reports.
  identifier->DriverVersion = (int64_t{3} << 32) | 3;
  return D3D_OK;
}

uint32_t IDirect3D9::GetAdapterModeCount(uint32_t adapter, D3DFORMAT format) {
  if (adapter >= GetAdapterCount()) return 0;
  return static_cast<uint32_t>(ModesOf(adapter, format).size());
}

HRESULT IDirect3D9::EnumAdapterModes(uint32_t adapter, D3DFORMAT format, uint32_t mode, D3DDISPLAYMODE* displayMode) {
  if (!displayMode || adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
  // The list is built anew for each call, and an index is only meaningful for the format it was
  // counted with: mode 5 in 16 bits need not be mode 5 in 32 bits.
  std::vector<D3DDISPLAYMODE> modes = ModesOf(adapter, format);
  if (mode >= modes.size()) return D3DERR_INVALIDCALL;
  *displayMode = modes[mode];
  return D3D_OK;
}

HRESULT IDirect3D9::GetAdapterDisplayMode(uint32_t adapter, D3DDISPLAYMODE* mode) {
  if (!mode || adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
  SDL_DisplayMode sdlMode;
  // This is the desktop's mode as SDL reports it, even while a test list replaces the modes that
  // are enumerated.
  if (SDL_GetDesktopDisplayMode(static_cast<int>(adapter), &sdlMode) != 0) return D3DERR_NOTAVAILABLE;
  *mode = {static_cast<uint32_t>(sdlMode.w), static_cast<uint32_t>(sdlMode.h),
           static_cast<uint32_t>(sdlMode.refresh_rate > 0 ? sdlMode.refresh_rate : 60), FormatOfSdlMode(sdlMode.format)};
  return D3D_OK;
}

HRESULT IDirect3D9::CheckDeviceFormat(uint32_t adapter, D3DDEVTYPE, D3DFORMAT, uint32_t usage, D3DRESOURCETYPE,
                                      D3DFORMAT checkFormat) {
  if (adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
  // Depth formats are decided by this list alone, without asking GL, and no usage of this kind
  // reaches the colour checks below.
  if (usage & D3DUSAGE_DEPTHSTENCIL) {
    if (checkFormat == D3DFMT_D32) return (g_RefusedDepthFormats & 1) ? D3DERR_NOTAVAILABLE : D3D_OK;
    if (checkFormat == D3DFMT_D24S8) return (g_RefusedDepthFormats & 2) ? D3DERR_NOTAVAILABLE : D3D_OK;
    if (checkFormat == D3DFMT_D16) return (g_RefusedDepthFormats & 4) ? D3DERR_NOTAVAILABLE : D3D_OK;
    if (checkFormat == D3DFMT_D24X8) return D3D_OK;
    return D3DERR_NOTAVAILABLE;
  }
  if (D3DFormatIsCompressed(checkFormat)) {
    // Compressed textures depend on the driver's S3TC extension, so only this branch needs the GL
    // limits. Before a successful probe they count as unavailable.
    ProbeLimits();
    return g_Limits.s3tc ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  return D3DFormatBytesPerPixel(checkFormat) != 0 ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT IDirect3D9::CheckDepthStencilMatch(uint32_t adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT,
                                           D3DFORMAT depthStencilFormat) {
  // The adapter and render target formats have no influence: a depth format matches whenever
  // CheckDeviceFormat accepts it.
  return CheckDeviceFormat(adapter, type, adapterFormat, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, depthStencilFormat);
}

HRESULT IDirect3D9::CheckDeviceMultiSampleType(uint32_t adapter, D3DDEVTYPE, D3DFORMAT, int32_t,
                                               D3DMULTISAMPLE_TYPE type, uint32_t* qualityLevels) {
  if (adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
  // The stand-in renders into the window's own frame buffer, which has no multisampling.
  if (qualityLevels) *qualityLevels = type == D3DMULTISAMPLE_NONE ? 1 : 0;
  return type == D3DMULTISAMPLE_NONE ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT IDirect3D9::GetDeviceCaps(uint32_t adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
  if (!caps || adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
  // Has to come before the limits are copied below; if it fails, the structure is filled from the
  // defaults and the call still succeeds.
  ProbeLimits();
  *caps = D3DCAPS9{};
  caps->DeviceType = type;
  caps->AdapterOrdinal = adapter;
  caps->Caps2 = D3DCAPS2_DYNAMICTEXTURES;
  caps->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  caps->PrimitiveMiscCaps = D3DPMISCCAPS_PERSTAGECONSTANT;
  caps->TextureCaps = D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP;
  caps->MaxTextureWidth = static_cast<uint32_t>(g_Limits.maxTextureSize);
  caps->MaxTextureHeight = static_cast<uint32_t>(g_Limits.maxTextureSize);
  // As large as the size limit itself, so the aspect ratio adds no restriction: a texture of full
  // width may be one pixel high.
  caps->MaxTextureAspectRatio = static_cast<uint32_t>(g_Limits.maxTextureSize);
  // Held to 8, the number of blend stages reported below: a driver with 16 units gives 8, one with
  // 4 would give 4.
  caps->MaxSimultaneousTextures = static_cast<uint32_t>(std::min(g_Limits.maxTextureUnits, 8));
  caps->MaxTextureBlendStages = 8;
  caps->MaxActiveLights = 8;
  caps->MaxUserClipPlanes = 6;
  caps->MaxPrimitiveCount = 0xFFFFF;
  caps->MaxStreams = 16;
  // GL 3.3 core runs shader model 3 programs.
  caps->VertexShaderVersion = D3DVS_VERSION(3, 0);
  caps->MaxVertexShaderConst = 256;
  caps->PixelShaderVersion = D3DPS_VERSION(3, 0);
  caps->MaxPointSize = g_Limits.maxPointSize;
  caps->NumSimultaneousRTs = 4;
  // Added with an or, since an assignment would drop the dynamic texture flag set above.
  caps->Caps2 |= D3DCAPS2_FULLSCREENGAMMA;
  caps->RasterCaps = D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_MIPMAPLODBIAS |
                     D3DPRASTERCAPS_FOGRANGE | D3DPRASTERCAPS_ANISOTROPY | D3DPRASTERCAPS_SCISSORTEST |
                     D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS | D3DPRASTERCAPS_DEPTHBIAS;
  caps->MaxVertexBlendMatrices = 4;
  // An index limit of 0 tells the program that indexed vertex blending is not available, although
  // up to 4 matrices can be blended.
  caps->MaxVertexBlendMatrixIndex = 0;
  caps->MaxAnisotropy = 16;
  // Runs last so that a test can override any value. CreateDevice obtains its caps here as well,
  // so a new device sees the same changes.
  if (g_AdjustCaps) g_AdjustCaps(*caps);
  return D3D_OK;
}

void D3D9TestAdjustCaps(void (*adjust)(D3DCAPS9& caps)) { g_AdjustCaps = adjust; }

HRESULT IDirect3D9::CreateDevice(uint32_t adapter, D3DDEVTYPE type, D3DWindowHandle window, uint32_t behaviourFlags,
                                 D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) {
  if (!device || !parameters || adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
  *device = nullptr;
  // The window in the presentation parameters takes precedence; the window argument serves only
  // when that one is null.
  D3DWindowHandle handle = parameters->hDeviceWindow ? parameters->hDeviceWindow : window;
  void* sdlWindow = handle ? g_D3DWindowToSdl(handle) : nullptr;
  if (!sdlWindow) return D3DERR_INVALIDCALL;
  D3DCAPS9 caps;
  // Also makes sure the limits were probed before the device starts, so that a hidden context can
  // be waiting for it to take.
  GetDeviceCaps(adapter, type, &caps);
  IDirect3DDevice9* created = new IDirect3DDevice9;
  // Set before Initialise, which gets the flags through the object and not as an argument.
  created->behaviourFlags = behaviourFlags;
  HRESULT result = created->Initialise(sdlWindow, *parameters, caps);
  if (FAILED(result)) {
    // The output pointer was set to null earlier and stays so, so the caller has nothing to
    // release after a failure.
    created->Release();
    return result;
  }
  *device = created;
  return D3D_OK;
}

bool D3DGetWindowClientSize(D3DWindowHandle window, int* width, int* height) {
  SDL_Window* sdlWindow = window ? static_cast<SDL_Window*>(g_D3DWindowToSdl(window)) : nullptr;
  if (!sdlWindow) return false;
  // The size is in pixels of the drawable, which on a high-density display can exceed the window's
  // size in screen units. When false is returned, width and height are left untouched.
  SDL_GL_GetDrawableSize(sdlWindow, width, height);
  return true;
}
