#pragma once
// The one graphics object: the Direct3D interface and device, the present parameters, the
// display mode, the capabilities, the viewport and projection, the frame timing, the
// checked device calls, texture loading, fonts and the texture catalogue. The application
// shell constructs it early (so that configuration errors already report through it),
// fills its application settings, calls LogDeviceInfo and CreateDevice, and Present once
// per frame.

#include <cstdarg>
#include <cstdint>
#include <memory>

#include "core/DynaMem.h"
#include "core/FileValidator.h"
#include "core/String.h"
#include "engine/gfx/RVM_Base.h"
#include "engine/gfx/RVM_Font.h"
#include "engine/gfx/RVM_PrintfContainer.h"
#include "engine/gfx/RVM_Texture.h"
#include "engine/gfx/RVM_TextureCatalogue.h"
#include "platform/d3d9/D3D9.h"

class FileList;

// What CreateDevice reads from the application shell.
struct RVM_GfxAppSettings {
  D3DWindowHandle window = nullptr;
  int windowed = 1;
  int hvproc = 1;          // vertex processing: 0 software, 1 mixed, 2 and above hardware
  int multiThreadD3d = 0;  // nonzero: multithreaded device
  int refRast = 0;         // 1 reference rasteriser, 2 the performance-analysis adapter
  // Waits for and dispatches one window message while the device is lost; false when the
  // program is to end (the device is then left lost and ResetDevice returns 0).
  bool (*waitForMessage)() = nullptr;
};

struct RVM_FrameTime {
  int32_t frame;
  double time;
};

class RVM_Gfx : public RVM_Base {
 public:
  RVM_Gfx();
  RVM_Gfx(const RVM_Gfx&) = delete;
  RVM_Gfx& operator=(const RVM_Gfx&) = delete;
  ~RVM_Gfx();

  // Whether the Direct3D and D3DX libraries are present (always on this platform).
  static int IsDirectX9Present();
  static int IsD3DX9Present();

  // --- device creation -------------------------------------------------------------------
  // Creates the device for the application window; mode is required in full screen and
  // ignored when windowed. Returns 1; failures are Errors.
  int CreateDevice(const D3DDISPLAYMODE* mode, int vsyncSetting);
  int ReleaseDevice();
  void LogDeviceInfo();
  void BuildPresentParameters();
  uint32_t SetPresentInterval(int vsyncSetting);
  int FindPerfHudAdapter();

  // --- display modes ---------------------------------------------------------------------
  void GetDisplayModes(DynaMem<D3DDISPLAYMODE>& modes, D3DFORMAT format);
  void GetRefreshRates(DynaMem<int>& rates, D3DFORMAT format, int width, int height);
  int FindClosestDisplayMode(D3DDISPLAYMODE& mode);
  // Whether the adapter lists a mode of this size in the mode's format.
  bool IsDisplayModeAvailable(const D3DDISPLAYMODE& mode);
  // The adapter's current mode; false (with lastResult set) when it cannot be read.
  bool GetAdapterDisplayMode(D3DDISPLAYMODE& mode);
  // Current width / height above 1.45.
  bool IsWideDesktop();
  // The stored device capabilities when a device exists, else the adapter's.
  void GetCaps(D3DCAPS9& result);

  // --- presentation, loss and reset ------------------------------------------------------
  int Present();
  int ResetDevice(int intervalSetting);
  void GetBackBuffers();
  float GetFrameRate() const;
  void RestoreDeviceStates();

  // --- scene, clearing and states --------------------------------------------------------
  int BeginScene();
  int EndScene();
  bool IsInScene() const { return inScene; }
  int Clear(D3DCOLOR colour);
  int ClearTarget(D3DCOLOR colour);
  int SetRenderState(D3DRENDERSTATETYPE state, uint32_t value);
  uint32_t GetRenderState(D3DRENDERSTATETYPE state);
  int SetSamplerState(int stage, D3DSAMPLERSTATETYPE type, uint32_t value);
  int SetTextureStageState(int stage, D3DTEXTURESTAGESTATETYPE type, uint32_t value);
  int SetViewport(int left, int top, int right, int bottom, float minZ = 0.0f, float maxZ = 1.0f);
  const D3DVIEWPORT9& GetViewport() const { return viewport; }
  void EnableZBuffer(bool enable);

  // --- textures and drawing --------------------------------------------------------------
  // Loads an image file into the texture (flags -1 for all defaults, format -1 to let the
  // loader choose, mip levels 1 for a single level). Returns 1; failures are Errors.
  int LoadTexture(RVM_Texture* texture, const char* name, D3DCOLOR colourKey = 0, int flags = -1, int format = -1,
                  int mipLevels = 1);
  // An empty image: mode 1 default pool, 2 system memory, 3 render target, 4 or -1
  // managed (0x200 added for dynamic usage); format -1 is the display format with alpha.
  int CreateTexture(RVM_Texture* texture, int width, int height, int mode, int format, int mipLevels);
  // Binds the texture's image to a device stage; it becomes the last texture for stage 0.
  int SetTexture(RVM_Texture* texture, int stage = 0, int flag = 0);
  // Draws the last texture (or plain colour without one) over a screen rectangle.
  int DrawScreenQuad(int x1, int y1, int x2, int y2, D3DCOLOR colour, float z0 = 1.0f, float z1 = 1.0f,
                     float z2 = 1.0f, float z3 = 1.0f);
  // The path of an existing texture file for a name: search folders and default extensions.
  String FindTextureFile(const char* name) const;
  void SetTextureSearchDirectories(const char* first, const char* second);
  void SetDefaultTextureExtensions(const char* first, const char* second);

  // --- fonts and the catalogue -----------------------------------------------------------
  int CreateBuiltinFont(RVM_Font* font, D3DCOLOR colourTopLeft, D3DCOLOR colourBottomRight);
  int SetFont(RVM_Font* font, float fontScale = 0.0f, D3DCOLOR colour = 0);
  RVM_Font* GetFont() const { return currentFont; }
  bool LoadTextureCatalogue(const char* file, const char* folderWord = nullptr, const char* folder = nullptr);
  bool AddToTextureCatalogue(const char* name, const char* file);
  RVM_Texture* FindCatalogueTexture(const char* name);
  RVM_TextureCatalogue& GetTextureCatalogue() { return textureCatalogue; }

  // --- printing --------------------------------------------------------------------------
  // Each print formats into the shared buffer, lays it out with the current font and print
  // options and draws it at (x, y); the centred and right forms change the alignment for
  // the call only. Each returns 1.
  int Printf(int x, int y, const char* format, ...) BRASK_PRINTF(4, 5);
  int PrintfCentered(int x, int y, const char* format, ...) BRASK_PRINTF(4, 5);
  // The block ends at x: the position moves left by the laid-out width.
  int PrintfRight(int x, int y, const char* format, ...) BRASK_PRINTF(4, 5);
  // The width and height the text would take with the current options.
  RVM_TextSize GetPrintfExtent(const char* format, ...) BRASK_PRINTF(2, 3);
  // Formats into the narrow buffer and widens it byte by byte into the wide buffer; a text
  // beyond the buffers is cut with a warning.
  void FormatPrintf(const char* format, va_list arguments);
  const char16_t* GetPrintfBuffer() const { return wideBuffer.get(); }
  // The size of a wide text in a font with the default print options; {0, 0} without a font.
  RVM_TextSize GetTextExtentWithFont(RVM_Font* font, const char16_t* text);
  // Blocks kept by their callers (GUI text fields): parse appends to what the block holds,
  // with the block's own options; the caller aligns it. Render draws it at (x, y) minus the
  // scroll; returns 1.
  RECT ParseTextIntoBlock(PrintfBlock& block, const char16_t* text);
  int RenderTextBlock(PrintfBlock& block, int x, int y, int scrollX, int scrollY);
  RVM_PrintfContainer& GetTextContainer() { return textContainer; }
  RVM_PrintfOptions& GetPrintOptions() { return textContainer.GetOptions(); }
  // Pre-transformed, textured triangles from the bound texture of stage 0.
  void DrawTriangleList(const RVM_TLVertex* vertices, int triangles);

  // --- readable state --------------------------------------------------------------------
  IDirect3D9* GetDirect3D() const { return d3d; }
  IDirect3DDevice9* GetDevice() const { return device; }
  bool IsDeviceCreated() const { return deviceCreated != 0; }
  int IsWindowed() const { return windowed; }
  D3DWindowHandle GetWindowHandle() const { return windowHandle; }
  const D3DDISPLAYMODE& GetDisplayMode() const { return displayMode; }
  const D3DCAPS9& GetDeviceCaps() const { return caps; }
  const D3DPRESENT_PARAMETERS& GetPresentParameters() const { return presentParameters; }
  const RECT& GetClientRect() const { return clientRect; }
  uint32_t GetAvailableTextureMem() const { return availableTextureMem; }
  int GetScreenWidth() const { return clientRect.right - clientRect.left; }
  int GetScreenHeight() const { return clientRect.bottom - clientRect.top; }
  int GetDepthBits() const { return depthBits; }
  bool HasStencil() const { return stencil != 0; }
  int32_t GetFrameCounter() const { return frameCounter; }
  int32_t GetTriangleCount() const { return triangleCount; }
  int32_t GetDrawCallCount() const { return drawCallCount; }
  int GetCreatedTextureCount() const { return createdTextureCount; }
  D3DFORMAT GetFormatWithAlpha() const { return formatWithAlpha; }
  D3DFORMAT GetFormatNoAlpha() const { return formatNoAlpha; }

  // Set by the shell before CreateDevice.
  RVM_GfxAppSettings appSettings;
  uint32_t adapter = 0;
  D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;
  // Textures are not loaded; every load shares an 8 x 8 grey placeholder.
  int noTextures = 0;
  // Every loaded name is inserted when set.
  FileList* fileListRecorder = nullptr;
  // Antialiasing: 0 off, above 0 the wanted quality, below 0 the highest available.
  int fsaaLevel = 0;

 private:
  void UpdateClientRect();
  void StartClock();
  double ClockNow();
  void CheckedSetRenderState(D3DRENDERSTATETYPE state, uint32_t value);
  void ApplyDefaultStates();
  void BuildProjection();
  void ReleaseDefaultPool();

  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  int deviceCreated = 0;
  int windowed = 1;
  D3DWindowHandle windowHandle = nullptr;
  D3DDISPLAYMODE displayMode = {};
  D3DFORMAT formatWithAlpha = D3DFMT_A8R8G8B8;
  D3DFORMAT formatNoAlpha = D3DFMT_X8R8G8B8;
  D3DPRESENT_PARAMETERS presentParameters = {};
  int depthBits = 32;
  int zBufferEnabled = 0;
  int stencil = 0;
  int vsync = 0;
  int hardwareVertexProcessing = 0;
  int multiThreaded = 0;
  D3DCAPS9 caps = {};
  uint32_t availableTextureMem = 0;
  RECT clientRect = {};
  D3DVIEWPORT9 viewport = {};
  float fieldOfView = 0.7854f;
  float aspectFactor = 1.0f;
  float nearPlane = 1.0f;
  float farPlane = 10000.0f;
  D3DMATRIX projection = {};
  IDirect3DSurface9* backBuffer = nullptr;
  IDirect3DSurface9* defaultRenderTarget = nullptr;
  IDirect3DSurface9* defaultDepthStencil = nullptr;
  double creationTime = 0.0;
  double lastPresentTime = 0.0;
  int32_t frameCounter = 0;
  RVM_FrameTime frameTimes[60] = {};
  int frameIndex = 0;
  int32_t triangleCount = 0;
  int32_t drawCallCount = 0;
  bool inScene = false;
  // Requested render states, sent again after every reset.
  uint32_t requestedStates[256] = {};
  bool stateRequested[256] = {};
  RVM_Texture* lastTexture = nullptr;
  RVM_Texture placeholder;
  RVM_Font* currentFont = nullptr;
  CFileValidator textureFinder;
  RVM_TextureCatalogue textureCatalogue;
  RVM_PrintfContainer textContainer;
  // The print entry points' text buffers.
  std::unique_ptr<char16_t[]> wideBuffer;
  std::unique_ptr<char[]> narrowBuffer;
  std::unique_ptr<char[]> printBuffers[2];
  int createdTextureCount = 0;
};

// The program's graphics object.
extern RVM_Gfx* g_Gfx;
// The start-up's NoTextures switch as the game sees it.
extern int g_NoTextures;

// For tests: the time source of the graphics layer's clock (null: the performance counter).
void RVM_SetGfxClock(double (*clock)());
