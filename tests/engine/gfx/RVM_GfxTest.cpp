/*
 * Exercises the graphics object through the life of its device: creation from present parameters,
 * clears and a textured quad, checked calls that report failures as text, loss and reset, frame
 * timing and the choice of display modes. The tests steer the device layer with switches such as
 * D3D9TestSetRefusedDepthFormats, D3D9TestSetDisplayModes and TestMarkLost, then compare getters,
 * log text and single pixels with exact values. The clock and the message callbacks are plain
 * functions without a context argument, so their state sits in file-level variables that a test
 * must set before it uses them.
 */
#include "engine/gfx/RVM_Gfx.h"

#include <gtest/gtest.h>

#include <string>

#include "GfxTestSupport.h"

namespace {

// Seconds handed out by FakeClock. Time stands still until a test assigns a new value, which makes
// the frame-rate arithmetic exact.
double g_FakeTime = 0.0;
double FakeClock() { return g_FakeTime; }

// Counts how often the wait for a lost device has called back; a test zeroes it before each wait
// it measures.
int g_Messages = 0;
// Returning true lets the wait for the device go on.
bool CountMessage() {
  ++g_Messages;
  return true;
}
// Returning false ends the wait, as a quit message would.
bool QuitMessage() {
  ++g_Messages;
  return false;
}

}  // namespace

// The refusal mask drives the depth choice: bit 0 takes away the 32-bit format and bit 1 the
// 24-bit one, so 0 gives 32 bits, 1 gives 24 with stencil, and 3 gives 16. A vsync of 3 or -1
// means interval one in a window, while full screen honours 3 as it stands.
TEST_F(GfxTest, DeviceCreationFollowsThePresentParameters) {
  D3DDISPLAYMODE desktop;
  ASSERT_TRUE(gfx->GetAdapterDisplayMode(desktop));
  D3DDISPLAYMODE r565 = {desktop.Width, desktop.Height, desktop.RefreshRate, D3DFMT_R5G6B5};
  const struct {
    int windowed;
    const D3DDISPLAYMODE* mode;
    int vsync;
    uint32_t refusedDepth;
    int depthBits;
    bool stencil;
    uint32_t interval;
    D3DFORMAT withAlpha, noAlpha;
  } cases[] = {
      {1, &r565, 0, 0, 32, false, D3DPRESENT_INTERVAL_IMMEDIATE, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8},  // mode ignored
      {1, nullptr, 3, 1, 24, true, D3DPRESENT_INTERVAL_ONE, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8},
      {1, nullptr, -1, 3, 16, false, D3DPRESENT_INTERVAL_ONE, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8},
      {0, &desktop, 3, 0, 32, false, D3DPRESENT_INTERVAL_THREE, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8},
      {0, &r565, 0, 0, 32, false, D3DPRESENT_INTERVAL_IMMEDIATE, D3DFMT_R5G6B5, D3DFMT_R5G6B5},
  };
  for (const auto& c : cases) {
    // Packs the row into one number for failure messages: the second row reads 1 * 1000 + 3 * 10 +
    // 1 = 1031.
    SCOPED_TRACE(c.windowed * 1000 + c.vsync * 10 + int(c.refusedDepth));
    // Each row gets a new object, so the window and the windowed flag have to be assigned again
    // before CreateDevice.
    gfx = std::make_unique<RVM_Gfx>();
    gfx->appSettings.window = window;
    gfx->appSettings.windowed = c.windowed;
    // Must come before CreateDevice, which picks the depth format.
    D3D9TestSetRefusedDepthFormats(c.refusedDepth);
    ASSERT_EQ(ErrorOf([&] { gfx->CreateDevice(c.mode, c.vsync); }), "(no error)");
    EXPECT_TRUE(gfx->IsDeviceCreated());
    EXPECT_EQ(gfx->GetDepthBits(), c.depthBits);
    EXPECT_EQ(gfx->HasStencil(), c.stencil);
    EXPECT_EQ(gfx->GetPresentParameters().PresentationInterval, c.interval);
    EXPECT_EQ(gfx->GetFormatWithAlpha(), c.withAlpha);
    EXPECT_EQ(gfx->GetFormatNoAlpha(), c.noAlpha);
    // In a window the desktop's format stays in force, even in the first row, which passes a 565
    // mode.
    if (c.windowed) {
      EXPECT_EQ(gfx->GetDisplayMode().Format, desktop.Format);
    }
    EXPECT_EQ(gfx->GetRenderState(D3DRS_FILLMODE), D3DFILL_SOLID);
    EXPECT_EQ(gfx->GetRenderState(D3DRS_ZENABLE), c.depthBits > 0 ? 1u : 0u);
    // The device goes first, then the window returns to 320 x 240, so a full-screen row leaves
    // nothing behind for what follows.
    gfx.reset();
    SDL_SetWindowFullscreen(window, 0);
    SDL_SetWindowSize(window, 320, 240);
  }
}

TEST_F(GfxTest, DeviceCreationErrors) {
  gfx->appSettings.windowed = 0;
  EXPECT_EQ(ErrorOf([&] { gfx->CreateDevice(nullptr, 0); }), "No displaymode specified!");
  gfx->appSettings.windowed = 1;
  // 7 sets all three bits of the mask, which leaves no depth format to fall back on.
  D3D9TestSetRefusedDepthFormats(7);
  EXPECT_EQ(ErrorOf([&] { gfx->CreateDevice(nullptr, 0); }), "No depth buffer available");
  EXPECT_NE(Log().find("Error:RVM_Gfx: No depth buffer available\n"), std::string::npos);
  // The same object is used again: a failed creation does not prevent a later one from succeeding.
  D3D9TestSetRefusedDepthFormats(0);
  EXPECT_EQ(ErrorOf([&] { gfx->CreateDevice(nullptr, 7); }), "(no error)");  // windowed: any nonzero is one
  // The setter checks its argument even in windowed mode, unlike the creation above, which
  // accepted the same 7.
  EXPECT_EQ(ErrorOf([&] { gfx->SetPresentInterval(7); }), "Wrong vsync parameter: 7");
}

TEST_F(GfxTest, CapabilitiesAndDeviceInfo) {
  D3DCAPS9 before;
  // Capabilities and the device log are asked for before CreateDevice, so neither may depend on an
  // existing device.
  gfx->GetCaps(before);
  EXPECT_GE(before.MaxTextureWidth, 1024u);
  gfx->LogDeviceInfo();
  ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
  const D3DCAPS9& caps = gfx->GetDeviceCaps();
  EXPECT_GE(caps.MaxTextureHeight, 1024u);
  EXPECT_GE(caps.MaxActiveLights, 4u);
  EXPECT_GE(D3DSHADER_VERSION_MAJOR(caps.PixelShaderVersion), 2u);
  EXPECT_GE(D3DSHADER_VERSION_MAJOR(caps.VertexShaderVersion), 2u);
  EXPECT_GT(gfx->GetAvailableTextureMem(), 0u);
  EXPECT_EQ(gfx->GetScreenWidth(), 320);
  EXPECT_EQ(gfx->GetScreenHeight(), 240);
  std::string log = Log();
  // Searching backwards from position 0 can match only at the start, so this also proves that the
  // device info is the first text in the log.
  EXPECT_EQ(log.rfind("=== D3D Info ===\nDX version: at least 9.0 (with d3dx9_30.dll)\nDriver: ", 0), 0u) << log;
  EXPECT_NE(log.find("\nPS: 3.0\nVS: 3.0\n================\n"), std::string::npos) << log;
  EXPECT_TRUE(g_LogTimeSuffix == false);
}

TEST_F(GfxTest, ClearAndTheLogoReachTheBackBuffer) {
  ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
  RVM_Texture logo;
  gfx->LoadTexture(&logo, Data("graphics\\gui_2\\windows\\logo_maker_small_i.dds").c_str());
  ASSERT_TRUE(logo.HasData());
  EXPECT_EQ(logo.GetWidth(), 128);
  EXPECT_EQ(logo.GetHeight(), 32);
  gfx->Clear(0xFF000000u);
  EXPECT_EQ(gfx->GetDevice()->TestReadPixel(5, 5), 0xFF000000u);
  gfx->ClearTarget(0xFF204060u);
  EXPECT_EQ(gfx->GetDevice()->TestReadPixel(5, 5), 0xFF204060u);

  gfx->Clear(0xFF000000u);
  gfx->BeginScene();
  gfx->SetTexture(&logo, 0);
  // With source-alpha blending a texel of alpha 0 leaves the black background as it was, which the
  // corner pixel below relies on.
  gfx->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  gfx->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  gfx->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // Centred, with a 32-pixel margin below: x = (320 - 128) / 2 = 96 and y = 240 - 32 - 32 = 176.
  int x = (gfx->GetScreenWidth() - 128) / 2, y = gfx->GetScreenHeight() - 32 - 32;
  gfx->DrawScreenQuad(x, y, x + 128, y + 32, 0xFFFFFFFFu);
  gfx->EndScene();
  // One quad counts as two triangles in a single draw call. Present clears the triangle count and
  // advances the frame counter.
  EXPECT_EQ(gfx->GetTriangleCount(), 2);
  EXPECT_EQ(gfx->GetDrawCallCount(), 1);
  EXPECT_EQ(gfx->GetDevice()->TestReadPixel(x + 64, y + 16), 0xFFE08020u);  // the bar
  EXPECT_EQ(gfx->GetDevice()->TestReadPixel(x + 22, y + 16), 0xFF402008u);  // the letter
  EXPECT_EQ(gfx->GetDevice()->TestReadPixel(x + 1, y + 1), 0xFF000000u);    // transparent corner
  EXPECT_EQ(gfx->GetDevice()->TestReadPixel(5, 5), 0xFF000000u);
  EXPECT_EQ(gfx->Present(), 1);
  EXPECT_EQ(gfx->GetTriangleCount(), 0);
  EXPECT_EQ(gfx->GetFrameCounter(), 1);
}

TEST_F(GfxTest, CheckedCallsReportWithTheResultText) {
  ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
  // The numbers in these messages are the Direct3D enum values: D3DRS_FILLMODE is 8,
  // D3DSAMP_MAGFILTER is 5 and D3DTSS_COLOROP is 1.
  EXPECT_EQ(ErrorOf([&] { gfx->SetRenderState(D3DRS_FILLMODE, 7); }),
            " SetRenderState (state 8, value: 7 failed: D3DERR_INVALIDCALL");
  EXPECT_NE(Log().find("Error:RVM_Gfx:  SetRenderState (state 8, value: 7 failed: D3DERR_INVALIDCALL\n"), std::string::npos);
  EXPECT_EQ(ErrorOf([&] { gfx->GetRenderState(static_cast<D3DRENDERSTATETYPE>(300)); }),
            " GetRenderState (state 300 failed: D3DERR_INVALIDCALL");
  EXPECT_EQ(ErrorOf([&] { gfx->SetSamplerState(9, D3DSAMP_MAGFILTER, 2); }),
            " SetSamplerState failed: D3DERR_INVALIDCALL (stage 9, type 5, value 2)");
  EXPECT_EQ(ErrorOf([&] { gfx->SetTextureStageState(8, D3DTSS_COLOROP, 4); }),
            " SetTextureStageState failed: D3DERR_INVALIDCALL (stage 8, type 1, value 4)");
  // No scene is open yet, so the device refuses to end one; a second BeginScene inside an open
  // scene is refused in the same way.
  EXPECT_EQ(ErrorOf([&] { gfx->EndScene(); }), "EndScene failed: D3DERR_INVALIDCALL");
  gfx->BeginScene();
  EXPECT_TRUE(gfx->IsInScene());
  EXPECT_EQ(ErrorOf([&] { gfx->BeginScene(); }), "BeginScene failed: D3DERR_INVALIDCALL");
  // The scene is open here, so the missing texture is the only reason for the error.
  EXPECT_EQ(ErrorOf([&] { gfx->DrawScreenQuad(0, 0, 4, 4, 0xFFFFFFFFu); }), "No texture set");
  gfx->EndScene();
  EXPECT_FALSE(gfx->IsInScene());
  EXPECT_EQ(gfx->SetViewport(0, 0, 1000, 1000), 0);  // refused in windowed mode: a warning
  EXPECT_NE(Log().find("Warning:RVM_Gfx: SetViewPort failed: D3DERR_INVALIDCALL\n"), std::string::npos);
  // The refused rectangle must not replace the stored viewport, which still covers the 320-pixel
  // window.
  EXPECT_EQ(gfx->GetViewport().Width, 320u);
}

TEST_F(GfxTest, LostDeviceIsResetAndStatesComeBack) {
  ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
  gfx->SetCullMode(0);
  g_Messages = 0;
  gfx->appSettings.waitForMessage = CountMessage;
  // The device stays lost for two polls, so the callback runs twice before the reset. Present
  // returns 0 because this frame was not shown.
  gfx->GetDevice()->TestMarkLost(2);
  EXPECT_EQ(gfx->Present(), 0);
  EXPECT_EQ(g_Messages, 2);
  EXPECT_EQ(gfx->GetDevice()->GetResetCount(), 1);
  // A Direct3D reset puts render states back to their defaults, and the default culling is
  // counter-clockwise. Reading NONE shows that the mode set before the loss was applied again.
  EXPECT_EQ(gfx->GetRenderState(D3DRS_CULLMODE), D3DCULL_NONE);
  EXPECT_EQ(gfx->Present(), 1);

  // Forced interval one, then back to the configured immediate one.
  EXPECT_EQ(gfx->ResetDevice(1), 1);
  EXPECT_EQ(gfx->GetPresentParameters().PresentationInterval, D3DPRESENT_INTERVAL_ONE);
  // -1 stands for the configured interval, while 0 and above would name one explicitly.
  EXPECT_EQ(gfx->ResetDevice(-1), 1);
  EXPECT_EQ(gfx->GetPresentParameters().PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
  EXPECT_EQ(ErrorOf([&] { gfx->ResetDevice(5); }), "Wrong vsync parameter: 5");
  // The failure applies to one reset only; the call after it succeeds on the same device.
  gfx->GetDevice()->TestFailNextReset(D3DERR_DRIVERINTERNALERROR);
  EXPECT_EQ(ErrorOf([&] { gfx->ResetDevice(-1); }), "Device Reset failed: D3DERR_DRIVERINTERNALERROR");
  EXPECT_EQ(gfx->ResetDevice(-1), 1);

  // A quit while the device is lost ends the wait; the device stays lost.
  g_Messages = 0;
  gfx->appSettings.waitForMessage = QuitMessage;
  // Five polls would be needed, but the first callback already says stop, hence one message and a
  // result of 0.
  gfx->GetDevice()->TestMarkLost(5);
  EXPECT_EQ(gfx->ResetDevice(-1), 0);
  EXPECT_EQ(g_Messages, 1);
  EXPECT_EQ(gfx->GetDevice()->TestCooperativeLevel(), D3DERR_DEVICELOST);
}

TEST_F(GfxTest, AResizedWindowResetsOnTheNextPresent) {
  ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
  SDL_SetWindowSize(window, 200, 100);
  // Present notices that the window no longer matches the back buffer, resets to 200 x 100 and
  // returns 0 for that frame. The viewport follows the new size.
  EXPECT_EQ(gfx->Present(), 0);
  EXPECT_EQ(gfx->GetScreenWidth(), 200);
  EXPECT_EQ(gfx->GetViewport().Width, 200u);
  EXPECT_EQ(gfx->Present(), 1);
}

TEST_F(GfxTest, FrameRingWritesAtMostSixtyEntriesASecond) {
  // Installed before the device exists, so that no timestamp comes from the real clock.
  RVM_SetGfxClock(FakeClock);
  g_FakeTime = 0.0;
  ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
  g_FakeTime = 0.5;
  gfx->Present();  // written: frame 0 at 0.5
  // Frame 0 against the zeroed oldest entry gives (0 - 0) / (0.5 - 0) = 0.
  EXPECT_FLOAT_EQ(gfx->GetFrameRate(), 0.0f);
  g_FakeTime = 0.51;
  gfx->Present();  // 10 ms later: not written
  // The skipped frame still advanced the frame counter, which is why this entry records frame 2,
  // not 1.
  g_FakeTime = 1.0;
  gfx->Present();  // written: frame 2 at 1.0
  EXPECT_FLOAT_EQ(gfx->GetFrameRate(), 2.0f);  // from the untouched oldest entry: (2 - 0) / (1.0 - 0)
  // Two seconds at 120 frames a second. Frames are 8.3 ms apart and entries at least 16.7 ms, so
  // many frames are not written; the rate still comes out near 120 because entries hold frame
  // numbers.
  for (int i = 1; i <= 240; ++i) {
    g_FakeTime = 1.0 + i / 120.0;
    gfx->Present();
  }
  EXPECT_NEAR(gfx->GetFrameRate(), 120.0f, 4.0f);
}

TEST_F(GfxTest, DisplayModeSelection) {
  const D3DDISPLAYMODE modes[] = {
      {1280, 1024, 60, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8}, {1024, 768, 60, D3DFMT_X8R8G8B8},
      {1024, 768, 75, D3DFMT_X8R8G8B8},  {640, 480, 60, D3DFMT_R5G6B5},
  };
  D3D9TestSetDisplayModes(modes, 5);
  DynaMem<D3DDISPLAYMODE> list;
  gfx->GetDisplayModes(list, D3DFMT_A8R8G8B8);  // asked as X8R8G8B8
  // Five modes become three: the 565 mode has the wrong format, and the two 1024 x 768 modes merge
  // into one that keeps the higher rate, 75. The result is ordered by size, not as supplied.
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.GetAt(0)->Width, 800u);
  EXPECT_EQ(list.GetAt(1)->Width, 1024u);
  EXPECT_EQ(list.GetAt(1)->RefreshRate, 75u);
  EXPECT_EQ(list.GetAt(2)->Width, 1280u);
  DynaMem<int> rates;
  gfx->GetRefreshRates(rates, D3DFMT_X8R8G8B8, 1024, 768);
  ASSERT_EQ(rates.GetCount(), 2);
  EXPECT_EQ(*rates.GetAt(0), 60);
  EXPECT_EQ(*rates.GetAt(1), 75);
  // The argument is both input and output: 1000 x 700 is replaced by 1024 x 768 at 75 Hz.
  D3DDISPLAYMODE wanted = {1000, 700, 0, D3DFMT_X8R8G8B8};
  EXPECT_EQ(gfx->FindClosestDisplayMode(wanted), 1);
  EXPECT_EQ(wanted.Width, 1024u);
  EXPECT_EQ(wanted.Height, 768u);
  EXPECT_EQ(wanted.RefreshRate, 75u);
  EXPECT_EQ(wanted.Format, D3DFMT_X8R8G8B8);
  // A refresh rate of 0 matches any rate, but the pixel format must agree.
  EXPECT_TRUE(gfx->IsDisplayModeAvailable({800, 600, 0, D3DFMT_X8R8G8B8}));
  EXPECT_FALSE(gfx->IsDisplayModeAvailable({800, 600, 0, D3DFMT_R5G6B5}));
  EXPECT_EQ(ErrorOf([&] { gfx->GetDisplayModes(list, D3DFMT_UNKNOWN); }), "GetDisplayModes() missing pixel format");
}

// Only the 24-bit format carries stencil bits, so ClearStencil succeeds in the middle row alone.
TEST_F(GfxTest, ZBufferAndStencilClearsFollowTheDepthFormat) {
  const struct {
    uint32_t refusedDepth;
    int depthBits;
    const char* stencilError;
  } cases[] = {{0, 32, "Render target has no zbuffer!"}, {1, 24, "(no error)"}, {3, 16, "Render target has no zbuffer!"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depthBits);
    gfx = std::make_unique<RVM_Gfx>();
    gfx->appSettings.window = window;
    D3D9TestSetRefusedDepthFormats(c.refusedDepth);
    ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
    ASSERT_EQ(gfx->GetDepthBits(), c.depthBits);
    EXPECT_TRUE(gfx->HasZBuffer());
    EXPECT_TRUE(gfx->ClearZBuffer());
    D3DRECT part = {0, 0, 10, 10};
    EXPECT_TRUE(gfx->ClearZBuffer(&part));
    EXPECT_EQ(ErrorOf([&] { gfx->ClearStencil(); }), c.stencilError);
    // Direct3D refuses a stencil clear on a format without stencil, so the full clear must request
    // only what the depth format has.
    EXPECT_EQ(gfx->Clear(0xFF000000u), 1);
  }
}
