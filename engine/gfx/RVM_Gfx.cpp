/*
 * Owns the Direct3D 9 device from creation through loss and reset to release. CreateDevice turns
 * the application settings into present parameters, makes the device and sends it the starting
 * states. The state code keeps what was requested apart from a shadow of what was last sent, which
 * lets repeated settings be skipped. Present sends a resized window or a lost device to
 * ResetDevice, which drops the default-pool surfaces, resets the device and has
 * RestoreDeviceStates replay the requested values. The Direct3D object comes from the constructor
 * and goes with ReleaseDevice, so a released object cannot create another device. Fatal failures
 * go to Error, which throws.
 */
#include "engine/gfx/RVM_Gfx.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/Log.h"
#include "platform/win32/Timing.h"

RVM_Gfx* g_Gfx = nullptr;
int g_NoTextures = 0;

namespace {

constexpr float kDefaultFieldOfView = 0.7854f;

double (*g_ClockOverride)() = nullptr;
int64_t g_ClockStart = 0;
// Ticks per second; 0 also marks the clock as not started yet, which is what StartClock tests.
int64_t g_ClockFrequency = 0;

// Only the size counts: 1024x768 at 60 Hz and 1024x768 at 85 Hz are the same mode here, whatever
// their formats.
bool SameMode(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) { return a.Width == b.Width && a.Height == b.Height; }

// A strict ordering for std::sort: each field is consulted only when all the earlier ones are
// equal, so the refresh rate decides last.
bool ModeLess(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
  if (a.Format != b.Format) return a.Format < b.Format;
  if (a.Width != b.Width) return a.Width < b.Width;
  if (a.Height != b.Height) return a.Height < b.Height;
  return a.RefreshRate < b.RefreshRate;
}

}  // namespace

// While a function is set, ClockNow returns its value in place of the performance counter; passing
// null goes back to the counter.
void RVM_SetGfxClock(double (*clock)()) { g_ClockOverride = clock; }

// --- construction ----------------------------------------------------------------------

RVM_Gfx::RVM_Gfx() : textureCatalogue(this) {
  SetName("RVM_Gfx");
  textContainer.SetOwner(this);
  wideBuffer.reset(new char16_t[kPrintfBufferSize]());
  narrowBuffer.reset(new char[kPrintfBufferSize]());
  for (int stage = 0; stage < 8; ++stage) {
    // By default each stage reads the texture coordinate set of its own number.
    requestedTexCoordIndex[stage] = static_cast<uint32_t>(stage);
    // -1 stands for "never requested": RestoreDeviceStates then leaves the addressing that the
    // sampler defaults gave stage 0.
    requestedAddressU[stage] = requestedAddressV[stage] = -1;
    requestedMagFilter[stage] = requestedMinFilter[stage] = 1;
    // Direct3D's own stage defaults until the game asks for others.
    requestedColorOp[stage] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    requestedAlphaOp[stage] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    requestedColorArg0[stage] = D3DTA_CURRENT;
    requestedColorArg1[stage] = requestedAlphaArg1[stage] = D3DTA_TEXTURE;
    requestedColorArg2[stage] = requestedAlphaArg2[stage] = D3DTA_CURRENT;
  }
  InvalidateStateCache();
  // An identity ramp stretched to 16 bits. Adding 0.5 rounds before the cast truncates: entry 128
  // becomes 32896 and entry 255 stays at 65535.
  for (int i = 0; i < 256; ++i)
    gammaRamp.red[i] = gammaRamp.green[i] = gammaRamp.blue[i] = static_cast<uint16_t>(i * 65535 / 255.0 + 0.5);
  if (!IsDirectX9Present()) Error("At least DirectX 9.0 required!");
  if (!IsD3DX9Present())
    Error("Your DirectX 9.0 runtime is too old (d3dx9_30.dll not found).\nPlease download and install latest DirectX");
  d3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (!d3d) Error("Direct3DCreate9 failed!");
  printBuffers[0].reset(new char[kPrintfBufferSize]());
  printBuffers[1].reset(new char[kPrintfBufferSize]());
}

RVM_Gfx::~RVM_Gfx() {
  // Runs before the global is cleared, and does nothing harmful if ReleaseDevice was already
  // called, since the interface pointers are null by then.
  ReleaseDevice();
  if (g_Gfx == this) g_Gfx = nullptr;
}

// The stand-ins are linked in; there is no library to miss.
int RVM_Gfx::IsDirectX9Present() { return 1; }
int RVM_Gfx::IsD3DX9Present() { return 1; }

// Only the first call sets the origin; later ones return at once, so times already handed out stay
// comparable.
void RVM_Gfx::StartClock() {
  if (g_ClockFrequency != 0) return;
  g_ClockFrequency = platform::QueryPerformanceFrequency();
  g_ClockStart = platform::QueryPerformanceCounter();
}

// Seconds since the clock started, starting it on demand. The tick difference is taken in integers
// before the conversion to double, which keeps precision when the raw counter is large.
double RVM_Gfx::ClockNow() {
  if (g_ClockOverride) return g_ClockOverride();
  StartClock();
  return double(platform::QueryPerformanceCounter() - g_ClockStart) / double(g_ClockFrequency);
}

// --- device creation -------------------------------------------------------------------

int RVM_Gfx::CreateDevice(const D3DDISPLAYMODE* mode, int vsyncSetting) {
  windowHandle = appSettings.window;
  windowed = appSettings.windowed;
  depthBits = 32;
  vsync = vsyncSetting;
  fsaaLevel = 0;

  if (windowed) {
    lastResult = d3d->GetAdapterDisplayMode(adapter, &displayMode);
    if (FAILED(lastResult)) Error("GetAdapterDisplayMode failed: %s", DXGetErrorString9(lastResult));
  } else {
    if (!mode) Error("No displaymode specified!");
    displayMode = *mode;
  }

  deviceType = D3DDEVTYPE_HAL;
  if (appSettings.refRast == 1) {
    deviceType = D3DDEVTYPE_REF;
  } else if (appSettings.refRast == 2) {
    // NVPerfHUD exposes itself as an extra adapter and expects a reference device on it. Without
    // that adapter the choice stays with the hardware device on the current one.
    int perfHud = FindPerfHudAdapter();
    if (perfHud >= 0) {
      adapter = static_cast<uint32_t>(perfHud);
      deviceType = D3DDEVTYPE_REF;
    }
  }

  // A matching pair of formats that differ only in the alpha channel: an X8R8G8B8 desktop gives
  // A8R8G8B8 with alpha and X8R8G8B8 without. Other formats, such as R5G6B5, are used unchanged
  // for both.
  formatWithAlpha = displayMode.Format == D3DFMT_X8R8G8B8 ? D3DFMT_A8R8G8B8 : displayMode.Format;
  formatNoAlpha = displayMode.Format == D3DFMT_A8R8G8B8 ? D3DFMT_X8R8G8B8 : displayMode.Format;

  BuildPresentParameters();

  d3d->GetDeviceCaps(adapter, deviceType, &caps);
  uint32_t flags;
  // Software processing is used when the adapter has no hardware transform and lighting or the
  // setting is 0 or less. Otherwise 1 selects mixed processing and larger values pure hardware
  // processing.
  if (!(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) || appSettings.hvproc <= 0) {
    flags = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    hardwareVertexProcessing = 0;
  } else {
    flags = appSettings.hvproc == 1 ? D3DCREATE_MIXED_VERTEXPROCESSING : D3DCREATE_HARDWARE_VERTEXPROCESSING;
    hardwareVertexProcessing = 1;
  }
  // An equality test, so it must come before the multithreading flag is added to the same word.
  mixedVertexProcessing = flags == D3DCREATE_MIXED_VERTEXPROCESSING;
  multiThreaded = appSettings.multiThreadD3d != 0;
  if (multiThreaded) flags |= D3DCREATE_MULTITHREADED;

  for (;;) {
    lastResult = d3d->CreateDevice(adapter, deviceType, windowHandle, flags, &presentParameters, &device);
    if (SUCCEEDED(lastResult)) break;
    if (lastResult == D3DERR_OUTOFVIDEOMEMORY) {
      if (presentParameters.MultiSampleQuality > 0) {
        Warning("Out of video memory when trying to create device with FSAA level %i",
                static_cast<int>(presentParameters.MultiSampleQuality));
        --presentParameters.MultiSampleQuality;
        if (fsaaLevel > 0) fsaaLevel = static_cast<int>(presentParameters.MultiSampleQuality);
        continue;
      }
      Error("CreateDevice failed: %s\n\nYour video card does not have sufficient free memory.\nTry lower video resolution modes.",
            DXGetErrorString9(D3DERR_OUTOFVIDEOMEMORY));
    }
    Error("CreateDevice failed: %s\n", DXGetErrorString9(lastResult));
  }

  availableTextureMem = device->GetAvailableTextureMem();
  // From here on caps describes the created device rather than the adapter; GetCaps returns this
  // copy while the device exists.
  device->GetDeviceCaps(&caps);

  // The shadows say nothing true about a new device. Clearing them first makes the settings below
  // reach it instead of being skipped as already set.
  InvalidateStateCache();
  SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  requestedFillMode = D3DFILL_SOLID;
  SetZBufferMode(depthBits > 0 ? D3DZB_TRUE : D3DZB_FALSE);
  hasZBuffer = presentParameters.EnableAutoDepthStencil != 0;

  UpdateClientRect();
  D3DVIEWPORT9 initial = {0, 0, 0, 0, 0.0f, 1.0f};
  if (windowed) {
    // A minimised window has an empty client area, and a viewport of zero size would be refused,
    // so each side is at least 1.
    initial.Width = static_cast<uint32_t>(std::max(1, clientRect.right));
    initial.Height = static_cast<uint32_t>(std::max(1, clientRect.bottom));
  } else {
    initial.Width = displayMode.Width;
    initial.Height = displayMode.Height;
  }
  SetViewport(static_cast<int>(initial.X), static_cast<int>(initial.Y), static_cast<int>(initial.Width),
              static_cast<int>(initial.Height), initial.MinZ, initial.MaxZ);
  SetPerspective(nearPlane, farPlane, kDefaultFieldOfView);
  GetBackBuffers();
  ApplyDefaultStates();
  deviceCreated = 1;
  creationTime = lastPresentTime = ClockNow();
  CreateScratchLists();
  ApplySamplerDefaults();
  SetCullMode(-1);
  SetFog(RVM_FogRecord{});
  SetFogEnable(false);
  return 1;
}

// The states a new device starts with (at creation only: a reset sends the requested ones).
void RVM_Gfx::ApplyDefaultStates() {
  SetLighting(true);
  SetSpecularEnable(false);
  SetBlendMode(1);
  SetRenderState(D3DRS_DITHERENABLE, 1);
  SetColorOp(0, D3DTOP_MODULATE);
  SetColorArg1(0, D3DTA_TEXTURE);
  SetColorArg2(0, D3DTA_DIFFUSE);
}

// Rebuilds the whole structure from the mode, vsync, depth and antialiasing fields, for creation
// as well as for each reset. It also writes back what the adapter could not provide: depthBits and
// fsaaLevel may come out lower, and later calls start from those lowered values.
void RVM_Gfx::BuildPresentParameters() {
  presentParameters = D3DPRESENT_PARAMETERS{};
  D3DPRESENT_PARAMETERS& pp = presentParameters;
  pp.hDeviceWindow = windowHandle;
  // The discard swap effect is the one Direct3D 9 allows together with multisampling.
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.BackBufferCount = 1;
  // The back buffer size stays 0 in a window, which tells Direct3D to take the size of the client
  // area. A windowed refresh rate must be 0, and any non-zero vsync becomes one interval.
  if (windowed) {
    pp.BackBufferFormat = displayMode.Format;
    pp.Windowed = 1;
    pp.FullScreen_RefreshRateInHz = 0;
    pp.PresentationInterval = vsync != 0 ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
  } else {
    pp.BackBufferWidth = displayMode.Width;
    pp.BackBufferHeight = displayMode.Height;
    pp.BackBufferFormat = displayMode.Format;
    pp.FullScreen_RefreshRateInHz = displayMode.RefreshRate;
    pp.Windowed = 0;
    pp.PresentationInterval = SetPresentInterval(vsync);
  }
  switch (depthBits) {
    case 0: pp.EnableAutoDepthStencil = 0; break;
    case 16: pp.EnableAutoDepthStencil = 1; pp.AutoDepthStencilFormat = D3DFMT_D16; break;
    case 24: pp.EnableAutoDepthStencil = 1; pp.AutoDepthStencilFormat = D3DFMT_D24S8; break;
    case 32: pp.EnableAutoDepthStencil = 1; pp.AutoDepthStencilFormat = D3DFMT_D32; break;
    default: Error("Invalid Z-buffer: %i", depthBits);
  }
  // Steps down until the adapter accepts the depth format both by itself and together with the
  // back buffer: D32, then D24S8, then D16. If D32 is refused and D24S8 passes, depthBits ends as
  // 24. A refusal at 16 bits is fatal, and a depth of 0 skips the search.
  while (depthBits > 0) {
    lastResult = d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, formatNoAlpha, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                        pp.AutoDepthStencilFormat);
    if (SUCCEEDED(lastResult))
      lastResult = d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, formatNoAlpha, pp.BackBufferFormat, pp.AutoDepthStencilFormat);
    if (SUCCEEDED(lastResult)) break;
    if (depthBits == 32) {
      pp.AutoDepthStencilFormat = D3DFMT_D24S8;
      depthBits = 24;
    } else if (depthBits == 24) {
      pp.AutoDepthStencilFormat = D3DFMT_D16;
      depthBits = 16;
    } else {
      Error("No depth buffer available");
    }
  }
  if (fsaaLevel != 0) {
    uint32_t backLevels = 0, depthLevels = 0;
    HRESULT back = d3d->CheckDeviceMultiSampleType(adapter, deviceType, pp.BackBufferFormat, pp.Windowed,
                                                   D3DMULTISAMPLE_NONMASKABLE, &backLevels);
    HRESULT depth = d3d->CheckDeviceMultiSampleType(adapter, deviceType, pp.AutoDepthStencilFormat, pp.Windowed,
                                                    D3DMULTISAMPLE_NONMASKABLE, &depthLevels);
    if (FAILED(back) || FAILED(depth)) {
      Warning("Full scene anitaliasing not supported");
      fsaaLevel = 0;
    } else {
      pp.MultiSampleType = D3DMULTISAMPLE_NONMASKABLE;
      // Both surfaces must share one quality, and qualities count from 0, so the limit is the
      // smaller level count minus one: 4 and 3 levels allow at most 2. A negative fsaaLevel asks
      // for that limit, a larger one is lowered to it.
      int most = static_cast<int>(std::min(backLevels, depthLevels)) - 1;
      if (fsaaLevel < 0) {
        pp.MultiSampleQuality = static_cast<uint32_t>(std::max(most, 0));
      } else {
        if (fsaaLevel > most) {
          Warning("Full scene anitaliasing quality lowered from %i to %i", fsaaLevel, most);
          fsaaLevel = most;
        }
        pp.MultiSampleQuality = static_cast<uint32_t>(std::max(fsaaLevel, 0));
      }
    }
  }
  // D24S8 is the only depth format chosen here that carries stencil bits, so ClearStencil depends
  // on the search having ended at 24 bits.
  stencil = depthBits == 24;
  UpdateClientRect();
}

// Maps the full-screen vsync setting to an interval: 0 presents at once, 1 to 4 wait for that many
// refreshes, and -1 counts as 1. Other values are fatal.
uint32_t RVM_Gfx::SetPresentInterval(int vsyncSetting) {
  switch (vsyncSetting) {
    case 0: return D3DPRESENT_INTERVAL_IMMEDIATE;
    case 1:
    case -1: return D3DPRESENT_INTERVAL_ONE;
    case 2: return D3DPRESENT_INTERVAL_TWO;
    case 3: return D3DPRESENT_INTERVAL_THREE;
    case 4: return D3DPRESENT_INTERVAL_FOUR;
    default: Error("Wrong vsync parameter: %i", vsyncSetting);
  }
  return D3DPRESENT_INTERVAL_ONE;  // not reached: Error throws
}

// Compares the exact driver description of each adapter and returns its index, or -1 when none
// matches. An adapter whose identifier cannot be read is passed over.
int RVM_Gfx::FindPerfHudAdapter() {
  uint32_t count = d3d->GetAdapterCount();
  for (uint32_t i = 0; i < count; ++i) {
    D3DADAPTER_IDENTIFIER9 identifier;
    if (SUCCEEDED(d3d->GetAdapterIdentifier(i, 0, &identifier)) &&
        std::strcmp(identifier.Description, "NVIDIA NVPerfHUD") == 0)
      return static_cast<int>(i);
  }
  return -1;
}

// Keeps the client area with its origin at 0, so right and bottom are the width and height. When
// the window cannot be asked, the back buffer size stands in; Present compares the window with
// this rectangle to notice resizing.
void RVM_Gfx::UpdateClientRect() {
  int width = 0, height = 0;
  if (!D3DGetWindowClientSize(windowHandle, &width, &height)) {
    width = static_cast<int>(presentParameters.BackBufferWidth);
    height = static_cast<int>(presentParameters.BackBufferHeight);
  }
  clientRect = {0, 0, width, height};
}

// Lets go of everything that depends on the device before the device itself, and of the Direct3D
// object last. Each interface pointer is nulled after its release, so a second call skips them.
int RVM_Gfx::ReleaseDevice() {
  ReleaseEffects();
  // The pointer is only forgotten, not released: no reference is given back for it here.
  if (lastTexture) lastTexture = nullptr;
  placeholder.Release();
  for (RVM_VertexList* list : GetScratchLists()) list->ReleaseBuffer();
  ReleaseTargets();
  if (defaultRenderTarget) defaultRenderTarget->Release();
  if (defaultDepthStencil) defaultDepthStencil->Release();
  if (backBuffer) backBuffer->Release();
  defaultRenderTarget = defaultDepthStencil = backBuffer = nullptr;
  if (device) device->Release();
  device = nullptr;
  if (d3d) d3d->Release();
  d3d = nullptr;
  deviceCreated = 0;
  inScene = false;
  return 1;
}

void RVM_Gfx::LogDeviceInfo() {
  // Switches the time suffix off for this block and puts the previous setting back at the end.
  bool timeSuffix = g_LogTimeSuffix.exchange(false);
  WriteLog("=== D3D Info ===");
  if (IsDirectX9Present() && IsD3DX9Present()) WriteLog("DX version: at least 9.0 (with d3dx9_30.dll)");
  else if (IsDirectX9Present()) WriteLog("DX version: at least 9.0");
  else WriteLog("DX version: 8.1/8.2");
  D3DADAPTER_IDENTIFIER9 identifier = {};
  if (d3d) d3d->GetAdapterIdentifier(adapter, 0, &identifier);
  WriteLog("Driver: %s", identifier.Driver);
  WriteLog("Description: %s", identifier.Description);
  // The driver version is one 64-bit number, logged as its upper and lower 32-bit halves.
  WriteLog("Driver version: %d.%d", static_cast<int>(identifier.DriverVersion >> 32),
           static_cast<int>(identifier.DriverVersion & 0xFFFFFFFF));
  WriteLog("Driver ID's: %d %d %d %d", identifier.VendorId, identifier.DeviceId, identifier.SubSysId, identifier.WHQLLevel);
  D3DCAPS9 adapterCaps = {};
  if (d3d) d3d->GetDeviceCaps(adapter, D3DDEVTYPE_HAL, &adapterCaps);
  WriteLog("PS: %i.%i", D3DSHADER_VERSION_MAJOR(adapterCaps.PixelShaderVersion),
           D3DSHADER_VERSION_MINOR(adapterCaps.PixelShaderVersion));
  WriteLog("VS: %i.%i", D3DSHADER_VERSION_MAJOR(adapterCaps.VertexShaderVersion),
           D3DSHADER_VERSION_MINOR(adapterCaps.VertexShaderVersion));
  WriteLog("================");
  g_LogTimeSuffix = timeSuffix;
}

// --- display modes ---------------------------------------------------------------------

template <class Each>
void RVM_Gfx::ForEachAdapterMode(D3DFORMAT format, Each each) {
  if (format == 0) {
    if (!device) Error("GetDisplayModes() missing pixel format");
    format = displayMode.Format;
  }
  // Display modes have no alpha channel, so the format with alpha is looked up as its counterpart
  // without.
  if (format == D3DFMT_A8R8G8B8) format = D3DFMT_X8R8G8B8;
  uint32_t count = d3d->GetAdapterModeCount(adapter, format);
  for (uint32_t i = 0; i < count; ++i) {
    D3DDISPLAYMODE mode;
    lastResult = d3d->EnumAdapterModes(adapter, format, i, &mode);
    if (FAILED(lastResult)) Error(" GetAdapterDisplayMode failed: %s", DXGetErrorString9(lastResult));
    each(mode);
  }
}

// Lists each run of equal sizes once, with its highest refresh rate: 1024x768 at 60, 75 and 85 Hz
// in a row leaves the 85 Hz entry. The merge looks only at the last kept entry, so it happens
// while the adapter's order still holds, before sorting. Earlier contents of modes are dropped.
void RVM_Gfx::GetDisplayModes(DynaMem<D3DDISPLAYMODE>& modes, D3DFORMAT format) {
  std::vector<D3DDISPLAYMODE> found;
  ForEachAdapterMode(format, [&found](const D3DDISPLAYMODE& mode) {
    if (!found.empty() && SameMode(found.back(), mode)) {
      if (mode.RefreshRate > found.back().RefreshRate) found.back() = mode;
    } else {
      found.push_back(mode);
    }
  });
  std::sort(found.begin(), found.end(), ModeLess);
  modes.Clear();
  for (const D3DDISPLAYMODE& mode : found) modes.Add(mode);
}

// Returns the rates for exactly this size in ascending order, repeated if the adapter repeats
// them. The result is empty when the size is not offered.
void RVM_Gfx::GetRefreshRates(DynaMem<int>& rates, D3DFORMAT format, int width, int height) {
  std::vector<int> found;
  ForEachAdapterMode(format, [&](const D3DDISPLAYMODE& mode) {
    if (static_cast<int>(mode.Width) == width && static_cast<int>(mode.Height) == height)
      found.push_back(static_cast<int>(mode.RefreshRate));
  });
  std::sort(found.begin(), found.end());
  rates.Clear();
  for (int rate : found) rates.Add(rate);
}

int RVM_Gfx::FindClosestDisplayMode(D3DDISPLAYMODE& mode) {
  DynaMem<D3DDISPLAYMODE> modes;
  GetDisplayModes(modes, mode.Format);
  // The distance is the width difference plus the height difference plus the square root of the
  // area difference, which keeps all three in pixels. For a wanted 1280x720, 1280x768 scores 48 +
  // 248 = 296 and 1280x800 scores 80 + 320 = 400, so the first wins. On a tie the earlier mode in
  // sorted order stays.
  float best = 9.0e9f;
  const D3DDISPLAYMODE* chosen = nullptr;
  for (int i = 0; i < modes.GetCount(); ++i) {
    const D3DDISPLAYMODE& candidate = *modes.GetAt(i);
    float dw = std::fabs(float(candidate.Width) - float(mode.Width));
    float dh = std::fabs(float(candidate.Height) - float(mode.Height));
    float area = std::sqrt(std::fabs(float(candidate.Width) * float(candidate.Height) - float(mode.Width) * float(mode.Height)));
    float distance = dw + dh + area;
    if (distance < best) {
      best = distance;
      chosen = &candidate;
    }
  }
  // Without any listed mode the request is left as it was, and the result is still 1. The format
  // is not changed in either case.
  if (chosen) {
    mode.Width = chosen->Width;
    mode.Height = chosen->Height;
    mode.RefreshRate = chosen->RefreshRate;
  }
  return 1;
}

// Matches by size only, so a true result does not promise the refresh rate in the argument.
bool RVM_Gfx::IsDisplayModeAvailable(const D3DDISPLAYMODE& mode) {
  DynaMem<D3DDISPLAYMODE> modes;
  GetDisplayModes(modes, mode.Format);
  for (int i = 0; i < modes.GetCount(); ++i)
    if (SameMode(*modes.GetAt(i), mode)) return true;
  return false;
}

bool RVM_Gfx::GetAdapterDisplayMode(D3DDISPLAYMODE& mode) {
  lastResult = d3d->GetAdapterDisplayMode(adapter, &mode);
  return SUCCEEDED(lastResult);
}

// The limit lies between 4:3 (1.33) and 3:2 (1.5), so 16:10 and 16:9 count as wide. A failed query
// or a height of 0 answers false.
bool RVM_Gfx::IsWideDesktop() {
  D3DDISPLAYMODE mode;
  if (!GetAdapterDisplayMode(mode) || mode.Height == 0) return false;
  return float(mode.Width) / float(mode.Height) > 1.45f;
}

void RVM_Gfx::GetCaps(D3DCAPS9& result) {
  if (device) result = caps;
  else d3d->GetDeviceCaps(adapter, D3DDEVTYPE_HAL, &result);
}

// --- presentation, loss and reset ------------------------------------------------------

int RVM_Gfx::Present() {
  if (windowed) {
    int width = 0, height = 0;
    // A window whose size changed is not presented to: the back buffer has the old size, so the
    // device is reset first and this frame is dropped without being counted.
    if (D3DGetWindowClientSize(windowHandle, &width, &height) &&
        (width != clientRect.right - clientRect.left || height != clientRect.bottom - clientRect.top)) {
      ResetDevice(-1);
      return 0;
    }
    UpdateClientRect();
  }
  lastResult = device->Present(nullptr, nullptr, nullptr, nullptr);
  // Kept in a local because ResetDevice overwrites lastResult.
  HRESULT result = lastResult;
  double now = ClockNow();
  // Adding 59 modulo 60 steps back one place in the ring, to the entry written last: with
  // frameIndex 0 that is entry 59.
  const RVM_FrameTime& previous = frameTimes[(frameIndex + 59) % 60];
  // Entries are spaced more than 1/60 s apart, so the 60 places cover about a second even at high
  // frame rates. The stored frame number still accounts for the frames between them.
  if (now - previous.time > 1.0 / 60.0) {
    frameTimes[frameIndex] = {frameCounter, now};
    frameIndex = (frameIndex + 1) % 60;
  }
  ++frameCounter;
  triangleCount = 0;
  drawCallCount = 0;
  lastPresentTime = now;
  if (SUCCEEDED(result) || result == D3DERR_WASSTILLDRAWING) return 1;
  if (result == D3DERR_DRIVERINTERNALERROR) {
    Warning("Present failed! %s", DXGetErrorString9(result));
    ResetDevice(-1);
    return 0;
  }
  if (result == D3DERR_DEVICELOST) {
    ResetDevice(-1);
    return 0;
  }
  Error("Present failed! %s", DXGetErrorString9(result));
  return 0;  // not reached: Error throws
}

// Direct3D 9 refuses a reset while default-pool resources or references to the implicit surfaces
// remain, so all are given up here; GetBackBuffers fetches the surfaces again afterwards.
void RVM_Gfx::ReleaseDefaultPool() {
  ReleaseTargets();
  if (backBuffer) backBuffer->Release();
  if (defaultRenderTarget) defaultRenderTarget->Release();
  if (defaultDepthStencil) defaultDepthStencil->Release();
  backBuffer = defaultRenderTarget = defaultDepthStencil = nullptr;
}

// A setting of 0 to 4 replaces the present interval for this reset, while a negative one keeps
// what BuildPresentParameters chose from vsync. Returns 1 after a plain reset, and 0 when the
// device had been lost or waiting was broken off.
int RVM_Gfx::ResetDevice(int intervalSetting) {
  bool wasLost = false;
  while (device->TestCooperativeLevel() == D3DERR_DEVICELOST) {
    wasLost = true;
    // The window layer waits for and dispatches one message; without one there is nothing
    // to wait for and the device is asked again at once.
    if (appSettings.waitForMessage && !appSettings.waitForMessage()) return 0;
  }
  // Nothing has been released up to this point, so the early return above leaves the object whole
  // and a later Present can try again.
  ReleaseDefaultPool();
  BuildPresentParameters();
  if (intervalSetting >= 0) {
    switch (intervalSetting) {
      case 0: presentParameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE; break;
      case 1: presentParameters.PresentationInterval = D3DPRESENT_INTERVAL_ONE; break;
      case 2: presentParameters.PresentationInterval = D3DPRESENT_INTERVAL_TWO; break;
      case 3: presentParameters.PresentationInterval = D3DPRESENT_INTERVAL_THREE; break;
      case 4: presentParameters.PresentationInterval = D3DPRESENT_INTERVAL_FOUR; break;
      default: Error("Wrong vsync parameter: %i", intervalSetting);
    }
  }
  lastResult = device->Reset(&presentParameters);
  if (FAILED(lastResult)) Error("Device Reset failed: %s", DXGetErrorString9(lastResult));
  GetBackBuffers();
  // Only the depth range of this copy is used: after the states are replayed, the viewport is set
  // to the full size of the new back buffer.
  D3DVIEWPORT9 previous = viewport;
  // A reset puts the device back to its default states. The shadows must be cleared before the
  // replay, or the setters would take the old values as still in force.
  InvalidateStateCache();
  RestoreDeviceStates();
  D3DSURFACE_DESC desc = {};
  if (backBuffer) backBuffer->GetDesc(&desc);
  SetViewport(0, 0, static_cast<int>(desc.Width), static_cast<int>(desc.Height), previous.MinZ, previous.MaxZ);
  return wasLost ? 0 : 1;
}

// Each successful query adds a reference that this object owns, so the earlier surfaces have to be
// released before this is called again.
void RVM_Gfx::GetBackBuffers() {
  lastResult = device->GetRenderTarget(0, &defaultRenderTarget);
  if (FAILED(lastResult)) Error("Can not retrieve render target: %s", DXGetErrorString9(lastResult));
  if (presentParameters.EnableAutoDepthStencil) {
    lastResult = device->GetDepthStencilSurface(&defaultDepthStencil);
    if (FAILED(lastResult)) Error("Can not retrieve zbuffer: %s", DXGetErrorString9(lastResult));
  }
  lastResult = device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
  if (FAILED(lastResult)) Error("GetBackBuffer failed: %s", DXGetErrorString9(lastResult));
  UpdateClientRect();
}

// Averages over at most about the last second: starting at the oldest entry, it moves forward
// until the span to the newest is 1 s or less. Frame 440 at 9.2 s and frame 500 at 10.0 s give 60
// / 0.8 = 75. It stops one entry before the newest, so frames 2 s apart still yield 0.5.
float RVM_Gfx::GetFrameRate() const {
  int newest = (frameIndex + 59) % 60;
  int entry = frameIndex;
  while (frameTimes[newest].time - frameTimes[entry].time > 1.0 && (entry + 1) % 60 != newest) entry = (entry + 1) % 60;
  double span = frameTimes[newest].time - frameTimes[entry].time;
  // Avoids dividing by zero when both entries carry the same time.
  if (span <= 0.0) return 0.0f;
  return float(double(frameTimes[newest].frame - frameTimes[entry].frame) / span);
}

// Replays the requested states after a reset. It expects the shadows to be invalidated already and
// the surfaces to be fetched again.
void RVM_Gfx::RestoreDeviceStates() {
  // SetViewport takes right and bottom edges, whereas the stored viewport holds a width and
  // height.
  SetViewport(static_cast<int>(viewport.X), static_cast<int>(viewport.Y), static_cast<int>(viewport.X + viewport.Width),
              static_cast<int>(viewport.Y + viewport.Height), viewport.MinZ, viewport.MaxZ);
  SetPerspective(nearPlane, farPlane, kDefaultFieldOfView);
  SetViewMatrix(view);
  // While any disable is outstanding, lighting goes out as off, and the requested value stays
  // untouched for when the count returns to zero. The depth test further down follows the same
  // rule.
  ShadowedRenderState(lightingShadow, D3DRS_LIGHTING, lightingDisableCount > 0 ? 0u : uint32_t{requestedLighting});
  SetSpecularEnable(requestedSpecular);
  // The stage operations as last set, before the blend mode sets its own alpha operations.
  for (int stage = 0; stage < 8; ++stage) {
    SetColorOp(stage, requestedColorOp[stage]);
    SetColorArg0(stage, requestedColorArg0[stage]);
    SetColorArg1(stage, requestedColorArg1[stage]);
    SetColorArg2(stage, requestedColorArg2[stage]);
    SetAlphaOp(stage, requestedAlphaOp[stage]);
    SetAlphaArg1(stage, requestedAlphaArg1[stage]);
    SetAlphaArg2(stage, requestedAlphaArg2[stage]);
    SetTexCoordIndex(stage, requestedTexCoordIndex[stage]);
    SetTextureTransformFlags(stage, requestedTexTransformFlags[stage]);
  }
  SetBlendMode(requestedBlendMode, static_cast<int>(constantAlpha), 0);
  SetCullMode(requestedCullMode);
  SetFog(fog);
  SetFogEnable(fogEnabled);
  SetClipping(requestedClipping);
  SetRenderState(D3DRS_ZENABLE, zDisableCount > 0 ? 0u : requestedZMode);
  SetStencilEnable(requestedStencil);
  SetRenderState(D3DRS_FILLMODE, requestedFillMode);
  SetAlphaTest(alphaTestMode, alphaTestReference);
  SetAmbient(requestedAmbient);
  SetPatchEdgeStyle(requestedPatchEdge);
  SetTextureFactorColor(textureFactorColour);
  // A reset leaves all clip planes off, so an empty mask needs no call.
  if (clipPlaneMask) ShadowedRenderState(clipPlaneShadow, D3DRS_CLIPPLANEENABLE, clipPlaneMask);
  SetRenderState(D3DRS_DITHERENABLE, 1);
  // The sampler defaults first, so that the requested stage-0 sampling is what remains.
  uint32_t mipMode = requestedMipMode;
  // These copies are taken before ApplySamplerDefaults, so what is sent below is the sampling
  // requested before the reset, whatever that call records.
  float mipBias = requestedMipBias;
  int addressU = requestedAddressU[0], addressV = requestedAddressV[0];
  ApplySamplerDefaults();
  // Direct3D allows switching between software and hardware processing only on a device created
  // with mixed processing.
  if (mixedVertexProcessing) SetSoftwareVertexProcessing(requestedSoftwareVertexProcessing);
  requestedMipMode = mipMode;
  requestedMipBias = mipBias;
  if (caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP) {
    if (mipMode > 2) Error("Wrong mipmap mode!");
    SetSamplerState(0, D3DSAMP_MIPFILTER, mipMode);
    if (caps.RasterCaps & D3DPRASTERCAPS_MIPMAPLODBIAS) {
      uint32_t bits;
      // The sampler call takes a 32-bit word but reads it as a float, so the bits are copied, not
      // converted: -0.5 travels as 0xBF000000.
      std::memcpy(&bits, &mipBias, sizeof bits);
      SetSamplerState(0, D3DSAMP_MIPMAPLODBIAS, bits);
    }
  }
  SetZWriteEnable(requestedZWrite);
  if (addressU >= 0) SetTextureAddressU(0, static_cast<uint32_t>(addressU));
  if (addressV >= 0) SetTextureAddressV(0, static_cast<uint32_t>(addressV));
  SetGammaRamp(&gammaRamp, false);
}

// --- scene, clearing and states --------------------------------------------------------

int RVM_Gfx::BeginScene() {
  lastResult = device->BeginScene();
  if (FAILED(lastResult)) Error("BeginScene failed: %s", DXGetErrorString9(lastResult));
  inScene = true;
  return 1;
}

int RVM_Gfx::EndScene() {
  lastResult = device->EndScene();
  if (FAILED(lastResult)) Error("EndScene failed: %s", DXGetErrorString9(lastResult));
  inScene = false;
  return 1;
}

int RVM_Gfx::Clear(D3DCOLOR colour) {
  // Asking to clear a depth buffer that is not attached makes the whole call fail, so the flag is
  // added only when there is one. Depth is cleared to 1.0, the far end.
  uint32_t flags = D3DCLEAR_TARGET | (depthBits > 0 && hasZBuffer ? D3DCLEAR_ZBUFFER : 0);
  lastResult = device->Clear(0, nullptr, flags, colour, 1.0f, 0);
  if (FAILED(lastResult)) Error("Clear failed!");
  return 1;
}

// A null rectangle clears depth over the whole viewport, otherwise only inside that one rectangle;
// colour is left alone.
bool RVM_Gfx::ClearZBuffer(const D3DRECT* rect) {
  if (!hasZBuffer) Error("Render target has no zbuffer!");
  if (depthBits <= 0) return false;
  lastResult = device->Clear(rect ? 1 : 0, rect, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  if (FAILED(lastResult)) Error("Clear failed!");
  return true;
}

bool RVM_Gfx::ClearStencil() {
  if (!stencil) Error("Render target has no zbuffer!");
  // Only the stencil flag is given, so the depth argument of 0.0 has no effect.
  lastResult = device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 0.0f, 0);
  if (FAILED(lastResult)) Error("Clear stencil failed!");
  return true;
}

int RVM_Gfx::ClearTarget(D3DCOLOR colour) {
  lastResult = device->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0);
  if (FAILED(lastResult)) Error("Clear failed!");
  return 1;
}

// Takes edges, not a size: left 100 and right 740 give a width of 640. Returns 1 when the viewport
// is in force, including when it already was. A refusal is fatal in full screen, but in a window
// it gives a warning and 0.
int RVM_Gfx::SetViewport(int left, int top, int right, int bottom, float minZ, float maxZ) {
  // A right edge left of the left one gives the unsigned difference, which the device refuses.
  D3DVIEWPORT9 wanted = {static_cast<uint32_t>(left), static_cast<uint32_t>(top), static_cast<uint32_t>(right - left),
                         static_cast<uint32_t>(bottom - top), minZ, maxZ};
  if (std::memcmp(&wanted, &viewportShadow, sizeof wanted) == 0) return 1;
  D3DVIEWPORT9 previous = viewport;
  viewport = viewportShadow = wanted;
  // The frustum depends on the viewport, so it is marked for recalculation as soon as the stored
  // one changes.
  frustumDirty = true;
  lastResult = device->SetViewport(&wanted);
  if (FAILED(lastResult)) {
    // The refused viewport does not become the layer's view: the device keeps the old one.
    viewport = previous;
    // Emptying the shadow makes a repeat of the refused rectangle reach the device again, instead
    // of being reported as already set.
    viewportShadow = D3DVIEWPORT9{};
    if (!windowed) Error("SetViewPort failed: %s", DXGetErrorString9(lastResult));
    Warning("SetViewPort failed: %s", DXGetErrorString9(lastResult));
    return 0;
  }
  return 1;
}
