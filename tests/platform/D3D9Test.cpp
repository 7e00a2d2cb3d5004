// The Direct3D stand-in over an offscreen SDL window: adapters and modes, capabilities,
// clearing and reading back, device loss and reset, checked states, textures and images.
#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/D3DX9.h"
#include "platform/d3d9/D3DXImage.h"

namespace {

class D3D9Test : public testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr) << SDL_GetError();
    window = SDL_CreateWindow("test", 0, 0, 64, 48, D3DPrepareWindowCreation() | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
  }
  void TearDown() override {
    if (device) device->Release();
    if (window) SDL_DestroyWindow(window);
    if (d3d) d3d->Release();
  }
  D3DPRESENT_PARAMETERS Windowed(bool depth = true) {
    D3DPRESENT_PARAMETERS pp = {};
    pp.Windowed = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.hDeviceWindow = window;
    pp.EnableAutoDepthStencil = depth;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return pp;
  }
  void Create(D3DPRESENT_PARAMETERS pp) {
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device), D3D_OK);
  }

  // The first 16 bytes of the texture loaded from the file at its own size, or "failed: "
  // and the load's error.
  std::string LoadFirstPixels(const char* file) {
    IDirect3DTexture9* texture = nullptr;
    HRESULT result = D3DXCreateTextureFromFileExA(device, file, D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 1, 0,
                                                  D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_BOX, 0,
                                                  nullptr, nullptr, &texture);
    if (FAILED(result)) return "failed: " + std::string(DXGetErrorString9(result));
    D3DLOCKED_RECT locked;
    std::string pixels;
    if (texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
      pixels.assign(static_cast<const char*>(locked.pBits), 16);
      texture->UnlockRect(0);
    }
    texture->Release();
    return pixels;
  }

  IDirect3D9* d3d = nullptr;
  SDL_Window* window = nullptr;
  IDirect3DDevice9* device = nullptr;
};

TEST(D3D9ErrorText, NamesKnownCodesAndFormatsUnknownOnes) {
  EXPECT_STREQ(DXGetErrorString9(D3DERR_DEVICELOST), "D3DERR_DEVICELOST");
  EXPECT_STREQ(DXGetErrorString9(D3DERR_DEVICENOTRESET), "D3DERR_DEVICENOTRESET");
  EXPECT_STREQ(DXGetErrorString9(D3DERR_INVALIDCALL), "D3DERR_INVALIDCALL");
  EXPECT_STREQ(DXGetErrorString9(D3DERR_OUTOFVIDEOMEMORY), "D3DERR_OUTOFVIDEOMEMORY");
  EXPECT_STREQ(DXGetErrorString9(E_OUTOFMEMORY), "E_OUTOFMEMORY");
  EXPECT_STREQ(DXGetErrorString9(D3D_OK), "S_OK");
  EXPECT_STREQ(DXGetErrorString9(static_cast<HRESULT>(0x88761234u)), "Unknown error 0x88761234");
}

TEST_F(D3D9Test, AdaptersModesAndCapabilities) {
  ASSERT_GE(d3d->GetAdapterCount(), 1u);
  D3DDISPLAYMODE desktop;
  ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &desktop), D3D_OK);
  EXPECT_GT(desktop.Width, 0u);
  EXPECT_EQ(desktop.Format, D3DFMT_X8R8G8B8);
  EXPECT_GE(d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), 1u);
  EXPECT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_A8R8G8B8), 0u);
  D3DDISPLAYMODE mode;
  // Every listed mode is a real size, and the desktop's own mode is among them in 32 and in
  // 16 bits, as on a display (the offscreen driver itself lists no usable mode).
  for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
    bool desktopListed = false;
    for (uint32_t i = 0; i < d3d->GetAdapterModeCount(0, format); ++i) {
      ASSERT_EQ(d3d->EnumAdapterModes(0, format, i, &mode), D3D_OK);
      EXPECT_GT(mode.Width, 0u);
      EXPECT_GT(mode.Height, 0u);
      EXPECT_EQ(mode.Format, format);
      desktopListed |= mode.Width == desktop.Width && mode.Height == desktop.Height;
    }
    EXPECT_TRUE(desktopListed) << format;
  }
  EXPECT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 1000, &mode), D3DERR_INVALIDCALL);
  EXPECT_EQ(d3d->GetAdapterDisplayMode(99, &mode), D3DERR_INVALIDCALL);

  D3DCAPS9 caps;
  ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_GE(caps.MaxTextureWidth, 1024u);
  EXPECT_GE(caps.MaxActiveLights, 4u);
  EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(3, 0));
  EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(3, 0));
  EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
  EXPECT_FALSE(caps.TextureCaps & D3DPTEXTURECAPS_POW2);

  D3DADAPTER_IDENTIFIER9 identifier;
  ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &identifier), D3D_OK);
  EXPECT_NE(identifier.Description[0], 0);
}

TEST_F(D3D9Test, ClearPresentAndReadBack) {
  Create(Windowed());
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF336699u, 1.0f, 0), D3D_OK);
  EXPECT_EQ(device->TestReadPixel(10, 10), 0xFF336699u);
  D3DRECT rect = {0, 0, 8, 8};
  ASSERT_EQ(device->Clear(1, &rect, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), D3D_OK);
  EXPECT_EQ(device->TestReadPixel(2, 2), 0xFF00FF00u);
  EXPECT_EQ(device->TestReadPixel(20, 20), 0xFF336699u);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

// Presenting puts the frame into the window through a program of its own: the front image
// stays what was presented, and the next draw has its own states, not the present's.
TEST_F(D3D9Test, APresentKeepsTheFrontImageAndLeavesTheNextDrawItsStates) {
  Create(Windowed());
  IDirect3DSurface9* front = nullptr;
  ASSERT_EQ(device->CreateOffscreenPlainSurface(64, 48, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &front, nullptr), D3D_OK);
  auto frontPixel = [&](int x, int y) {
    EXPECT_EQ(device->GetFrontBufferData(0, front), D3D_OK);
    D3DLOCKED_RECT locked = {};
    EXPECT_EQ(front->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    uint32_t pixel = 0;
    std::memcpy(&pixel, static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
    front->UnlockRect();
    return pixel;
  };
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0), D3D_OK);
  D3DRECT rect = {0, 0, 8, 8};
  ASSERT_EQ(device->Clear(1, &rect, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(frontPixel(2, 2), 0xFFFF0000u);
  EXPECT_EQ(frontPixel(20, 40), 0xFF0000FFu);

  // A half-transparent white quad blended over black after the present.
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  struct Vertex {
    float x, y, z, rhw;
    uint32_t diffuse;
  } quad[4] = {{8, 24, 0.5f, 1, 0x80FFFFFFu}, {8, 8, 0.5f, 1, 0x80FFFFFFu},
               {24, 24, 0.5f, 1, 0x80FFFFFFu}, {24, 8, 0.5f, 1, 0x80FFFFFFu}};
  device->SetTexture(0, nullptr);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  device->BeginScene();
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
  device->EndScene();
  const uint32_t blended = device->TestReadPixel(16, 16);
  for (int shift : {0, 8, 16}) EXPECT_NEAR(int((blended >> shift) & 0xFF), 0x80, 1) << std::hex << blended;
  EXPECT_EQ(frontPixel(16, 16), 0xFF0000FFu);  // not presented yet
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(frontPixel(16, 16), blended | 0xFF000000u);
  EXPECT_EQ(frontPixel(2, 2), 0xFF000000u);
  front->Release();
}

// The shader compiler's tables are handed back once presented frames need no new program,
// once for each run of new programs; a program needed after that is still built and draws.
TEST_F(D3D9Test, TheShaderCompilerIsReleasedWhenFramesNeedNoNewProgram) {
  Create(Windowed(false));
  struct Vertex {
    float x, y, z, rhw;
    uint32_t diffuse;
  } quad[4] = {{8, 24, 0.5f, 1, 0xFF00FF00u}, {8, 8, 0.5f, 1, 0xFF00FF00u},
               {24, 24, 0.5f, 1, 0xFF00FF00u}, {24, 8, 0.5f, 1, 0xFF00FF00u}};
  device->SetTexture(0, nullptr);
  device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFF00FFu);
  // Stage 0 passes the diffuse colour or the texture factor: two programs.
  auto drawWith = [&](uint32_t argument) {
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, argument);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, argument);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    device->BeginScene();
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
    device->EndScene();
    return device->TestReadPixel(16, 16);
  };
  auto present = [&](int frames) {
    for (int i = 0; i < frames; ++i) ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  };

  EXPECT_EQ(drawWith(D3DTA_DIFFUSE), 0xFF00FF00u);
  present(30);
  EXPECT_EQ(device->TestCompilerReleaseCount(), 1u);
  EXPECT_EQ(drawWith(D3DTA_DIFFUSE), 0xFF00FF00u);  // the program built before
  present(30);
  EXPECT_EQ(device->TestCompilerReleaseCount(), 1u);

  const int programs = device->TestProgramCount();
  EXPECT_EQ(drawWith(D3DTA_TFACTOR), 0xFFFF00FFu);  // a new program, the compiler built again
  EXPECT_EQ(device->TestProgramCount(), programs + 1);
  present(1);
  EXPECT_EQ(device->TestCompilerReleaseCount(), 1u);
  present(30);
  EXPECT_EQ(device->TestCompilerReleaseCount(), 2u);
  EXPECT_EQ(drawWith(D3DTA_DIFFUSE), 0xFF00FF00u);
  EXPECT_EQ(drawWith(D3DTA_TFACTOR), 0xFFFF00FFu);
}

TEST_F(D3D9Test, SceneBracketsAndStatesAreChecked) {
  Create(Windowed(false));
  EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->BeginScene(), D3D_OK);
  EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->EndScene(), D3D_OK);

  struct Case {
    D3DRENDERSTATETYPE state;
    uint32_t value;
    HRESULT result;
  } cases[] = {
      {D3DRS_FILLMODE, D3DFILL_SOLID, D3D_OK}, {D3DRS_FILLMODE, 7, D3DERR_INVALIDCALL},
      {D3DRS_CULLMODE, D3DCULL_NONE, D3D_OK}, {D3DRS_CULLMODE, 0, D3DERR_INVALIDCALL},
      {D3DRS_ZENABLE, D3DZB_TRUE, D3DERR_INVALIDCALL},  // no depth buffer
      {D3DRS_LIGHTING, 0, D3D_OK}, {static_cast<D3DRENDERSTATETYPE>(400), 1, D3DERR_INVALIDCALL},
  };
  for (const Case& c : cases) EXPECT_EQ(device->SetRenderState(c.state, c.value), c.result) << c.state << " " << c.value;
  uint32_t value = 99;
  ASSERT_EQ(device->GetRenderState(D3DRS_CULLMODE, &value), D3D_OK);
  EXPECT_EQ(value, D3DCULL_NONE);
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetSamplerState(8, D3DSAMP_MAGFILTER, 1), D3DERR_INVALIDCALL);
}

TEST_F(D3D9Test, LostDeviceAnswersUntilReset) {
  Create(Windowed());
  device->TestMarkLost(2);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  D3DPRESENT_PARAMETERS pp = Windowed();
  EXPECT_EQ(device->Reset(&pp), D3DERR_DEVICELOST);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);

  // A default-pool texture still held survives the reset (the GL context is not lost) and
  // stays usable until its owner makes it again.
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr), D3D_OK);
  EXPECT_EQ(device->Reset(&pp), D3D_OK);
  D3DLOCKED_RECT locked;
  EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
  texture->Release();
  EXPECT_EQ(device->Reset(&pp), D3D_OK);
  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(D3D9Test, TexturedQuadIsDrawn) {
  Create(Windowed(false));
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] = 0xFFFF0000u;
  ASSERT_EQ(texture->UnlockRect(0), D3D_OK);

  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  struct Vertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v;
  } quad[4] = {{8, 24, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 1}, {8, 8, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0},
               {24, 24, 0.5f, 1, 0xFFFFFFFFu, 0, 1, 1}, {24, 8, 0.5f, 1, 0xFFFFFFFFu, 0, 1, 0}};
  device->SetTexture(0, texture);
  device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1);
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3DERR_INVALIDCALL);  // outside a scene
  device->BeginScene();
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, 28), D3DERR_INVALIDCALL);  // wrong stride
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
  device->EndScene();
  EXPECT_EQ(device->TestReadPixel(16, 16), 0xFFFF0000u);
  EXPECT_EQ(device->TestReadPixel(2, 2), 0xFF000000u);
  texture->Release();
}

// --- images --------------------------------------------------------------------------------

std::string DdsHeader(uint32_t width, uint32_t height, uint32_t flags, uint32_t fourCC, uint32_t bits, uint32_t r,
                      uint32_t g, uint32_t b, uint32_t a, uint32_t mips = 1) {
  uint32_t header[32] = {};
  header[0] = 0x20534444;
  header[1] = 124;
  header[2] = 0x1007 | (mips > 1 ? 0x20000 : 0);
  header[3] = height;
  header[4] = width;
  header[7] = mips;
  header[19] = 32;
  header[20] = flags;
  header[21] = fourCC;
  header[22] = bits;
  header[23] = r;
  header[24] = g;
  header[25] = b;
  header[26] = a;
  header[27] = 0x1000;
  return std::string(reinterpret_cast<const char*>(header), sizeof header);
}

std::string Argb32(uint32_t width, uint32_t height) { return DdsHeader(width, height, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u); }

TEST_F(D3D9Test, LoadsUncompressedDdsWithColourKeyAndDxt) {
  Create(Windowed(false));
  std::string pixels;
  for (int i = 0; i < 4; ++i) pixels += std::string("\x10\x20\x30\xFF", 4);  // B, G, R, A
  WriteWholeFile("a.dds", Argb32(2, 2) + pixels);
  D3DXIMAGE_INFO info = {};
  ASSERT_EQ(D3DXGetImageInfoFromFileA("a.dds", &info), D3D_OK);
  EXPECT_EQ(info.Width, 2u);
  EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_DDS);
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileExA(device, "A.DDS", D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 1, 0, D3DFMT_UNKNOWN,
                                         D3DPOOL_MANAGED, D3DX_FILTER_LINEAR, D3DX_FILTER_BOX, 0xFF302010u, nullptr,
                                         nullptr, &texture),
            D3D_OK);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(*static_cast<uint32_t*>(locked.pBits), 0u);  // the colour key became transparent
  texture->UnlockRect(0);
  texture->Release();

  // 16-bit and 24-bit files convert to 32 bits on request; sizes round up to powers of two.
  WriteWholeFile("b.dds", DdsHeader(3, 1, 0x40, 0, 16, 0xF800, 0x7E0, 0x1F, 0) + std::string("\x00\xF8\x00\xF8\x00\xF8", 6));
  ASSERT_EQ(D3DXCreateTextureFromFileExA(device, "b.dds", 0, 0, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_LINEAR,
                                         D3DX_FILTER_BOX, 0, &info, nullptr, &texture),
            D3D_OK);
  D3DSURFACE_DESC desc;
  texture->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 4u);
  EXPECT_EQ(desc.Height, 1u);
  EXPECT_EQ(texture->GetLevelCount(), 3u);
  texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY);
  EXPECT_EQ(*static_cast<uint32_t*>(locked.pBits), 0xFFFF0000u);
  texture->UnlockRect(0);
  texture->Release();

  WriteWholeFile("c.dds", DdsHeader(4, 4, 0x4, D3DFMT_DXT1, 0, 0, 0, 0, 0) + std::string(8, '\x55'));
  ASSERT_EQ(D3DXGetImageInfoFromFileA("c.dds", &info), D3D_OK);
  EXPECT_EQ(info.Format, D3DFMT_DXT1);
}

// A loaded texture lives in its GL texture alone; its pixels come back bit for bit when a
// lock or a copy asks for them (every level), and from then on it keeps them in memory. A new
// texture reads zeros; a dynamic one always keeps its memory; a texture that outlives its
// device keeps its pixels.
TEST_F(D3D9Test, TexturesLiveInGlAloneUntilTheirPixelsAreAskedFor) {
  Create(Windowed(false));
  std::string pixels;
  for (uint32_t i = 0; i < 16; ++i) pixels += std::string({char(i * 16), char(255 - i * 8), char(i * 3), char(0x80 + i)});
  WriteWholeFile("gl.dds", Argb32(4, 4) + pixels);
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileExA(device, "gl.dds", D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 0, 0, D3DFMT_UNKNOWN,
                                         D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_BOX, 0, nullptr, nullptr, &texture),
            D3D_OK);
  ASSERT_EQ(texture->GetLevelCount(), 3u);
  for (uint32_t level = 0; level < 3; ++level) EXPECT_FALSE(texture->HoldsLevelInMemory(level)) << level;
  D3DLOCKED_RECT locked;
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(std::string(static_cast<const char*>(locked.pBits), 64), pixels);
  texture->UnlockRect(0);
  // Every level as the image stand-in made it.
  const std::string file = Argb32(4, 4) + pixels;
  platform::d3dx::DecodedImage image;
  ASSERT_EQ(platform::d3dx::DecodeImage(reinterpret_cast<const uint8_t*>(file.data()), file.size(), false, image), D3D_OK);
  platform::d3dx::TextureLevels made;
  ASSERT_EQ(platform::d3dx::MakeTextureLevels(image, D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 0, D3DFMT_UNKNOWN,
                                              D3DX_FILTER_NONE, 0, made),
            D3D_OK);
  ASSERT_EQ(made.levels.size(), 3u);
  for (uint32_t level = 1; level < 3; ++level) {
    ASSERT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(std::memcmp(locked.pBits, made.levels[level].data(), made.levels[level].size()), 0) << level;
    texture->UnlockRect(level);
  }
  EXPECT_TRUE(texture->HoldsLevelInMemory(0));
  // Written and read again, the kept copy is the one the lock gives.
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  static_cast<uint32_t*>(locked.pBits)[0] = 0x12345678u;
  texture->UnlockRect(0);
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(static_cast<uint32_t*>(locked.pBits)[0], 0x12345678u);
  texture->UnlockRect(0);
  texture->Release();

  IDirect3DTexture9* fresh = nullptr;
  ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &fresh, nullptr), D3D_OK);
  EXPECT_FALSE(fresh->HoldsLevelInMemory(0));
  ASSERT_EQ(fresh->LockRect(0, &locked, nullptr, 0), D3D_OK);
  EXPECT_EQ(std::string(static_cast<const char*>(locked.pBits), 8 * 8 * 4), std::string(8 * 8 * 4, '\0'));
  fresh->UnlockRect(0);
  IDirect3DTexture9* dynamic = nullptr;
  ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &dynamic, nullptr), D3D_OK);
  EXPECT_TRUE(dynamic->HoldsLevelInMemory(0));
  dynamic->Release();

  IDirect3DTexture9* outliving = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileExA(device, "gl.dds", D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 1, 0, D3DFMT_UNKNOWN,
                                         D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_BOX, 0, nullptr, nullptr, &outliving),
            D3D_OK);
  EXPECT_FALSE(outliving->HoldsLevelInMemory(0));
  device->Release();
  device = nullptr;
  EXPECT_TRUE(outliving->HoldsLevelInMemory(0));
  ASSERT_EQ(outliving->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(std::string(static_cast<const char*>(locked.pBits), 64), pixels);
  outliving->UnlockRect(0);
  outliving->Release();
  fresh->Release();
}

// The images of a folder decoded ahead: a load takes its decoded image once (the file is not
// read again, so a file changed since still gives the pixels decoded ahead, and the next load
// of it the new ones), and a file that failed ahead fails as it would have; files elsewhere
// and loads after the end read their files.
TEST_F(D3D9Test, ImagesDecodedAheadAreTakenOnceByTheirLoads) {
  Create(Windowed(false));
  auto pixelsOf = [](uint32_t seed) {
    std::string pixels;
    for (uint32_t i = 0; i < 4; ++i)
      pixels += std::string({char(i * 40 + seed), char(200 - i), char(7 * i + seed), char(0xFF - i)});
    return pixels;
  };
  const std::string before = pixelsOf(1), after = pixelsOf(2);
  std::filesystem::create_directories("ahead");
  WriteWholeFile("ahead/One.dds", Argb32(2, 2) + before);
  WriteWholeFile("ahead/broken.png", "\x89PNG\r\n\x1a\n not a picture");
  WriteWholeFile("ahead/notes.txt", "not an image");
  WriteWholeFile("elsewhere.dds", Argb32(2, 2) + before);
  D3DXDecodeAhead(device, "ahead");
  D3DXTestWaitForDecodeAhead();
  WriteWholeFile("ahead/One.dds", Argb32(2, 2) + after);

  EXPECT_EQ(LoadFirstPixels("AHEAD\\one.dds"), before);
  EXPECT_EQ(LoadFirstPixels("ahead/One.dds"), after);
  EXPECT_EQ(LoadFirstPixels("ahead/broken.png"), "failed: " + std::string(DXGetErrorString9(D3DXERR_INVALIDDATA)));
  EXPECT_EQ(LoadFirstPixels("elsewhere.dds"), before);
  D3DXEndDecodeAhead();
  EXPECT_EQ(LoadFirstPixels("ahead/One.dds"), after);
  // Ending twice, or without a start, does nothing.
  D3DXEndDecodeAhead();
}

// Files named as left out are not decoded ahead: their loads read the file as it is then.
TEST_F(D3D9Test, ImagesLeftOutOfTheDecodeAheadAreReadByTheirLoads) {
  Create(Windowed(false));
  const std::string before(16, '\x11'), after(16, '\x22');
  std::filesystem::create_directories("leftout");
  WriteWholeFile("leftout/Taken.dds", Argb32(2, 2) + before);
  WriteWholeFile("leftout/Later.dds", Argb32(2, 2) + before);
  const char* const later[] = {"LEFTOUT\\later.dds"};
  D3DXDecodeAhead(device, "leftout", later);
  D3DXTestWaitForDecodeAhead();
  WriteWholeFile("leftout/Taken.dds", Argb32(2, 2) + after);
  WriteWholeFile("leftout/Later.dds", Argb32(2, 2) + after);
  EXPECT_EQ(LoadFirstPixels("leftout/Taken.dds"), before);
  EXPECT_EQ(LoadFirstPixels("leftout/Later.dds"), after);
  D3DXEndDecodeAhead();
}

// Decoding begun before any device exists: the device's decode-ahead of the same folder goes
// on with what was decoded (a file changed since still gives the pixels decoded before the
// device), another folder ends it; an image decoded within the largest limits but beyond the
// loading device's is refused as a load without the decode-ahead refuses it.
TEST_F(D3D9Test, ImagesDecodedBeforeTheDeviceMeetItsLimits) {
  const std::string before(16, '\x11'), after(16, '\x22');
  std::filesystem::create_directories("early");
  std::filesystem::create_directories("later");
  WriteWholeFile("early/small.dds", Argb32(2, 2) + before);
  WriteWholeFile("early/large.dds", Argb32(4, 4) + std::string(64, '\x33'));
  WriteWholeFile("later/small.dds", Argb32(2, 2) + before);
  D3DXDecodeAhead(nullptr, "early");
  D3DXTestWaitForDecodeAhead();
  WriteWholeFile("early/small.dds", Argb32(2, 2) + after);
  WriteWholeFile("later/small.dds", Argb32(2, 2) + after);

  D3D9TestAdjustCaps([](D3DCAPS9& caps) { caps.MaxTextureWidth = caps.MaxTextureHeight = 2; });
  Create(Windowed(false));
  D3D9TestAdjustCaps(nullptr);
  D3DXDecodeAhead(device, "early");
  EXPECT_EQ(LoadFirstPixels("early/small.dds"), before);
  EXPECT_EQ(LoadFirstPixels("early/large.dds"), "failed: " + std::string(DXGetErrorString9(D3DERR_NOTAVAILABLE)));
  D3DXDecodeAhead(device, "later");
  D3DXTestWaitForDecodeAhead();
  EXPECT_EQ(LoadFirstPixels("later/small.dds"), after);
  D3DXEndDecodeAhead();
}

// A file's level count asked of a smaller texture gives the levels that size has: a 4x4
// image with three levels scaled to 2x2 keeps two, and a 1x1 one.
TEST_F(D3D9Test, LevelsFromTheFileStopAtTheTexturesOwnChain) {
  Create(Windowed(false));
  WriteWholeFile("mips.dds", DdsHeader(4, 4, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, 3) + std::string(84, '\x40'));
  const struct {
    uint32_t side;
    uint32_t levels;
  } cases[] = {{4, 3}, {2, 2}, {1, 1}};
  for (const auto& c : cases) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileExA(device, "mips.dds", c.side, c.side, D3DX_FROM_FILE, 0, D3DFMT_UNKNOWN,
                                           D3DPOOL_MANAGED, D3DX_FILTER_POINT, D3DX_FILTER_BOX, 0, nullptr, nullptr,
                                           &texture),
              D3D_OK)
        << c.side;
    EXPECT_EQ(texture->GetLevelCount(), c.levels) << c.side;
    texture->Release();
  }
}

TEST_F(D3D9Test, CorruptAndTruncatedImagesAreRefused) {
  Create(Windowed(false));
  std::string png = ReadWholeFile(BRASK_BUILD_DATA_DIR "/graphics/gui/ui_cursor_01.png");
  ASSERT_GT(png.size(), 40u);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty.dds", ""},
      {"short.dds", "DDS "},
      {"header_only.dds", Argb32(2, 2)},
      {"one_pixel_short.dds", Argb32(2, 2) + std::string(12, '\x01')},
      {"huge.dds", Argb32(100000, 100000) + std::string(16, '\x01')},
      {"zero.dds", Argb32(0, 4)},
      {"mips_beyond_data.dds", DdsHeader(4, 4, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, 3) + std::string(64, '\x01')},
      {"unknown_format.dds", DdsHeader(2, 2, 0x40, 0, 8, 0xE0, 0x1C, 0x3, 0) + std::string(4, '\x01')},
      {"truncated.png", png.substr(0, png.size() / 2)},
      {"garbage.png", std::string("\x89PNG\r\n\x1a\nthis is not a png", 25)},
      {"text.png", "hello"},
  };
  for (const auto& c : cases) {
    WriteWholeFile(c.name, c.bytes);
    IDirect3DTexture9* texture = nullptr;
    HRESULT result = D3DXCreateTextureFromFileExA(device, c.name, 0, 0, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                  D3DX_FILTER_LINEAR, D3DX_FILTER_BOX, 0, nullptr, nullptr, &texture);
    EXPECT_EQ(result, D3DXERR_INVALIDDATA) << c.name;
    EXPECT_EQ(texture, nullptr) << c.name;
  }
  D3DXIMAGE_INFO info;
  EXPECT_EQ(D3DXGetImageInfoFromFileA("missing.png", &info), D3DERR_NOTFOUND);
}

uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A valid PNG of the size given, all transparent black.
std::string MakePng(uint32_t width, uint32_t height) {
  png_image png = {};
  png.version = PNG_IMAGE_VERSION;
  png.width = width;
  png.height = height;
  png.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(size_t{width} * height * 4, 0);
  png_alloc_size_t size = 0;
  EXPECT_TRUE(png_image_write_to_memory(&png, nullptr, &size, 0, pixels.data(), 0, nullptr));
  std::string bytes(size, '\0');
  EXPECT_TRUE(png_image_write_to_memory(&png, bytes.data(), &size, 0, pixels.data(), 0, nullptr));
  bytes.resize(size);
  return bytes;
}

// A PNG whose header (with its checksum) gives the size, followed by the start of a small
// image's pixel data: nothing to decode that size from.
std::string PngHeaderOf(uint32_t width, uint32_t height) {
  std::string bytes = MakePng(16, 16).substr(0, 60);
  auto put = [&](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char(value >> (24 - 8 * i));
  };
  put(16, width);
  put(20, height);
  put(29, Crc32(bytes.substr(12, 17)));  // over the chunk type and its 13 bytes
  return bytes;
}

// An image the device cannot hold (wider or higher than its largest texture, or more bytes
// than all its texture memory) is refused on its header, before its pixels are decoded; one
// of the largest width still loads.
TEST_F(D3D9Test, ImagesLargerThanTheDeviceCanHoldAreRefusedOnTheirHeader) {
  Create(Windowed(false));
  D3DCAPS9 caps = {};
  ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
  const uint32_t side = std::min<uint32_t>(caps.MaxTextureWidth, 16384);
  ASSERT_GE(side, 1024u);
  // 16384 x 16384 texels of 4 bytes are more than the device's texture memory.
  ASSERT_LT(device->GetAvailableTextureMem(), 16384ull * 16384 * 4);
  struct Case {
    std::string name;
    std::string bytes;
    HRESULT expected;
  };
  std::vector<Case> cases = {
      // Decoding it would ask for a gigabyte first; the data is not even there.
      {"huge_header.png", PngHeaderOf(16384, 16384), D3DERR_NOTAVAILABLE},
      {"largest.png", MakePng(side, 1), D3D_OK},
  };
  // Only a device whose largest texture is below the decoder's own limit has room for these.
  if (caps.MaxTextureWidth < 16384) {
    cases.push_back({"wide.png", MakePng(caps.MaxTextureWidth + 1, 1), D3DERR_NOTAVAILABLE});
    cases.push_back({"wide.dds", Argb32(caps.MaxTextureWidth + 1, 1) + std::string(size_t{side + 1} * 4, '\x01'),
                     D3DERR_NOTAVAILABLE});
  }
  for (const Case& c : cases) {
    WriteWholeFile(c.name, c.bytes);
    D3DXIMAGE_INFO info = {};
    // The size is still there to read.
    EXPECT_EQ(D3DXGetImageInfoFromFileA(c.name.c_str(), &info), D3D_OK) << c.name;
    IDirect3DTexture9* texture = nullptr;
    HRESULT result = D3DXCreateTextureFromFileExA(device, c.name.c_str(), D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 1,
                                                  0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                  D3DX_FILTER_BOX, 0, nullptr, nullptr, &texture);
    EXPECT_EQ(result, c.expected) << c.name << " " << DXGetErrorString9(result);
    EXPECT_EQ(texture != nullptr, SUCCEEDED(c.expected)) << c.name;
    if (texture) texture->Release();
  }
}

// An image with alpha kept at its size and format as one level is the decoded pixels as they
// are; a colour key, a mirror or a second level still go through the conversion.
TEST(D3DXImage, AnImageKeptAsItIsIsItsDecodedPixels) {
  using platform::d3dx::MakeTextureLevels;
  platform::d3dx::DecodedImage image;
  image.format = D3DFMT_A8R8G8B8;
  image.info = {2, 2, 1, 1, D3DFMT_A8R8G8B8, D3DRTYPE_TEXTURE, D3DXIFF_PNG};
  image.levels.push_back({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  platform::d3dx::TextureLevels made;
  ASSERT_EQ(MakeTextureLevels(image, D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 1, D3DFMT_UNKNOWN, D3DX_FILTER_NONE, 0, made),
            D3D_OK);
  ASSERT_EQ(made.levels.size(), 1u);
  EXPECT_EQ(made.levels[0], image.levels[0]);
  EXPECT_EQ(made.format, D3DFMT_A8R8G8B8);
  ASSERT_EQ(MakeTextureLevels(image, D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 1, D3DFMT_UNKNOWN, D3DX_FILTER_NONE,
                              0x04030201u, made),
            D3D_OK);
  EXPECT_EQ(made.levels[0], std::vector<uint8_t>({0, 0, 0, 0, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
  ASSERT_EQ(MakeTextureLevels(image, D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 1, D3DFMT_UNKNOWN,
                              D3DX_FILTER_NONE | D3DX_FILTER_MIRROR_U, 0, made),
            D3D_OK);
  EXPECT_EQ(made.levels[0], std::vector<uint8_t>({5, 6, 7, 8, 1, 2, 3, 4, 13, 14, 15, 16, 9, 10, 11, 12}));
  ASSERT_EQ(MakeTextureLevels(image, D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 0, D3DFMT_UNKNOWN, D3DX_FILTER_NONE, 0, made),
            D3D_OK);
  ASSERT_EQ(made.levels.size(), 2u);
  EXPECT_EQ(made.levels[0], image.levels[0]);
  // A load hands its decoded image over: the level kept as it is takes the decoded pixels'
  // memory itself, so no second copy of the picture is made (and faulted in) on the way.
  platform::d3dx::DecodedImage handed = image;
  const uint8_t* decoded = handed.levels[0].data();
  ASSERT_EQ(MakeTextureLevels(std::move(handed), D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 1, D3DFMT_UNKNOWN,
                              D3DX_FILTER_NONE, 0, made),
            D3D_OK);
  ASSERT_EQ(made.levels.size(), 1u);
  EXPECT_EQ(made.levels[0].data(), decoded);
  EXPECT_EQ(made.levels[0], image.levels[0]);
}

TEST(D3DXImage, DecodingWithinALimitReadsTheHeaderFirst) {
  using platform::d3dx::DecodedImage;
  using platform::d3dx::DecodeImageWithin;
  std::string fits = MakePng(8, 4);
  std::string cut = PngHeaderOf(4096, 4096);
  DecodedImage image;
  auto bytes = [](const std::string& text) { return reinterpret_cast<const uint8_t*>(text.data()); };
  const uint64_t lots = 1ull << 40;
  EXPECT_EQ(DecodeImageWithin(bytes(fits), fits.size(), 8, 4, 128, image), D3D_OK);
  EXPECT_EQ(image.levels.size(), 1u);
  EXPECT_EQ(DecodeImageWithin(bytes(fits), fits.size(), 7, 4, lots, image), D3DERR_NOTAVAILABLE);
  EXPECT_TRUE(image.levels.empty());
  EXPECT_EQ(DecodeImageWithin(bytes(fits), fits.size(), 8, 3, lots, image), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(DecodeImageWithin(bytes(fits), fits.size(), 8, 4, 127, image), D3DERR_NOTAVAILABLE);
  // Too large is said before the cut data is found.
  EXPECT_EQ(DecodeImageWithin(bytes(cut), cut.size(), 2048, 2048, lots, image), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(DecodeImageWithin(bytes(cut), cut.size(), 4096, 4096, (64u << 20) - 1, image), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(DecodeImageWithin(bytes(cut), cut.size(), 4096, 4096, lots, image), D3DXERR_INVALIDDATA);
  EXPECT_EQ(DecodeImageWithin(bytes(cut), 10, 4096, 4096, lots, image), D3DXERR_INVALIDDATA);
}

}  // namespace
