// Render targets, depth-stencil buffers, screen copies, screenshots, the recreation of
// default-pool images after a forced reset, and the scaled copies and compression of
// textures.

#include <unistd.h>

#include <filesystem>

#include "GfxTestSupport.h"

namespace {

class GfxTargetsTest : public GfxImageTest {
 protected:
  IDirect3DDevice9* Device() { return gfx->GetDevice(); }
  // A pre-transformed quad showing all of the texture bound to stage 0.
  void TexturedQuad(float x0, float y0, float x1, float y1) {
    GfxTestVertex strip[4] = {{x0 - 0.5f, y1 - 0.5f, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 1},
                       {x0 - 0.5f, y0 - 0.5f, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0},
                       {x1 - 0.5f, y1 - 0.5f, 0.5f, 1, 0xFFFFFFFFu, 0, 1, 1},
                       {x1 - 0.5f, y0 - 0.5f, 0.5f, 1, 0xFFFFFFFFu, 0, 1, 0}};
    ASSERT_EQ(Device()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(GfxTestVertex)), D3D_OK);
  }
  static std::filesystem::path TempDir(const char* name) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("brask_targets_" + std::to_string(getpid()) + "_" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
  }
};

}  // namespace

TEST_F(GfxTargetsTest, RenderTargetTexturesScreenCopiesAndReadBack) {
  gfx->SetColorOp(0, D3DTOP_SELECTARG1);
  gfx->SetColorArg1(0, D3DTA_TEXTURE);
  gfx->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  gfx->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  gfx->SetCullMode(0);
  // Draw into a 32 x 32 render-target texture: a blue background with a yellow top-left
  // quarter.
  RVM_Texture target;
  ASSERT_EQ(gfx->CreateTexture(&target, 32, 32, 3, D3DFMT_A8R8G8B8, 1), 1);
  gfx->SetRenderTargetTexture(target.GetD3DTexture());
  gfx->SetCurrentRenderTargetObject(&target);
  gfx->SetViewport(0, 0, 32, 32);
  gfx->ClearTarget(0xFF0000FFu);
  gfx->BeginScene();
  gfx->SetColorOp(0, D3DTOP_SELECTARG2);
  gfx->SetColorArg2(0, D3DTA_DIFFUSE);
  Quad(0, 0, 16, 16, 0xFFFFFF00u, 0xFFFFFF00u);
  gfx->EndScene();
  EXPECT_EQ(Device()->TestReadPixel(4, 4), 0xFFFFFF00u);

  // Its pixels into a system-memory surface.
  RVM_Surface copy;
  ASSERT_EQ(gfx->CreateSurface(&copy, 32, 32, D3DFMT_A8R8G8B8), 1);
  EXPECT_TRUE(gfx->CopyRenderTargetData(&target, &copy));
  copy.LockRect();
  EXPECT_EQ(copy.GetPixel(4, 4), 0xFFFFFF00u);
  EXPECT_EQ(copy.GetPixel(20, 20), 0xFF0000FFu);
  EXPECT_EQ(copy.GetPixel(32, 0), 0u);  // outside: nothing read
  copy.UnlockRect();

  // Back on the back buffer, the texture drawn at the left; the screen copied into a texture
  // and drawn again, halved, in the middle.
  gfx->RestoreRenderTarget();
  EXPECT_EQ(gfx->GetCurrentRenderTargetObject(), nullptr);
  gfx->SetViewport(0, 0, 320, 240);
  gfx->Clear(0xFF404040u);
  gfx->BeginScene();
  gfx->SetColorOp(0, D3DTOP_SELECTARG1);
  gfx->SetColorArg1(0, D3DTA_TEXTURE);
  gfx->SetTexture(&target);
  TexturedQuad(0, 0, 32, 32);
  gfx->EndScene();
  IDirect3DTexture9* screen = gfx->CreateScreenCopy();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(gfx->CreateScreenCopy(), screen);  // same viewport: the same texture
  EXPECT_EQ(gfx->GetScreenCopyCount(), 1);
  gfx->BeginScene();
  Device()->SetTexture(0, screen);
  // The copy holds the whole 320 x 240 screen; its top-left 32 x 32 is 0.1 x 0.1333 of it.
  GfxTestVertex strip[4] = {{31.5f, 15.5f, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0.1333333f},
                     {31.5f, -0.5f, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0},
                     {47.5f, 15.5f, 0.5f, 1, 0xFFFFFFFFu, 0, 0.1f, 0.1333333f},
                     {47.5f, -0.5f, 0.5f, 1, 0xFFFFFFFFu, 0, 0.1f, 0}};
  ASSERT_EQ(Device()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(GfxTestVertex)), D3D_OK);
  Device()->SetTexture(0, nullptr);
  gfx->EndScene();

  // The back buffer scaled into a second render target and shown at the right.
  RVM_Texture second;
  ASSERT_EQ(gfx->CreateTexture(&second, 64, 48, 3, D3DFMT_A8R8G8B8, 1), 1);
  gfx->CopyRenderTargetToTexture(&second);
  gfx->BeginScene();
  gfx->SetTexture(&second);
  TexturedQuad(64, 0, 96, 24);
  gfx->EndScene();
  Device()->SetTexture(0, nullptr);

  std::vector<uint32_t> got = ReadBack();
  // A smaller viewport gets a copy of its own size, made once and then reused.
  gfx->SetViewport(16, 8, 80, 48);
  IDirect3DTexture9* part = gfx->CreateScreenCopy();
  EXPECT_EQ(gfx->CreateScreenCopy(), part);
  EXPECT_EQ(gfx->GetScreenCopyCount(), 2);
  D3DSURFACE_DESC partDesc;
  part->GetLevelDesc(0, &partDesc);
  EXPECT_EQ(partDesc.Width, 64u);
  EXPECT_EQ(partDesc.Height, 40u);
  gfx->SetViewport(0, 0, 320, 240);
  EXPECT_EQ(got[4 * kWidth + 4], 0xFFFFFF00u);
  EXPECT_EQ(got[20 * kWidth + 20], 0xFF0000FFu);
  EXPECT_EQ(got[4 * kWidth + 34], 0xFFFFFF00u);    // the halved copy
  EXPECT_EQ(got[12 * kWidth + 44], 0xFF0000FFu);
  EXPECT_EQ(got[28 * kWidth + 40], 0xFF404040u);
  ExpectImage("render_targets", got);
}

TEST_F(GfxTargetsTest, ExtraBuffersAndScreenBuffers) {
  EXPECT_EQ(ErrorOf([&] { gfx->CreateRenderTargets(2); }), "Invalid render target buffer count");
  EXPECT_EQ(ErrorOf([&] { gfx->SetDepthStencilBuffer(2); }), "Invalid depth/stencil buffer count");
  EXPECT_TRUE(gfx->CreateRenderTargets(1));
  EXPECT_EQ(gfx->GetMainRenderTargetIndex(), 1);
  EXPECT_TRUE(gfx->SetDepthStencilBuffer(1));
  EXPECT_EQ(gfx->GetSecondDepthBufferState(), 1);
  EXPECT_TRUE(gfx->CopyDepthStencilSurface());
  // Drawing goes to the extra target until the main index returns to 0.
  gfx->ClearTarget(0xFF112233u);
  EXPECT_EQ(Device()->TestReadPixel(1, 1), 0xFF112233u);
  gfx->RestoreRenderTarget();
  EXPECT_TRUE(gfx->CreateRenderTargets(0));
  EXPECT_TRUE(gfx->SetDepthStencilBuffer(0));
  gfx->ClearTarget(0xFF445566u);
  EXPECT_EQ(Device()->TestReadPixel(1, 1), 0xFF445566u);

  IDirect3DTexture9* quarter = gfx->GetScreenBufferTexture(1, 0);
  ASSERT_NE(quarter, nullptr);
  D3DSURFACE_DESC desc;
  quarter->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 80u);
  EXPECT_EQ(desc.Height, 60u);
  EXPECT_EQ(gfx->GetScreenBufferTexture(1, 0), quarter);
  IDirect3DTexture9* full = gfx->GetScreenBufferTexture(2, 1);
  ASSERT_NE(full, nullptr);
  full->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 320u);
  EXPECT_EQ(gfx->GetScreenBufferTexture(3, 0), nullptr);
  EXPECT_EQ(gfx->GetScreenBufferTexture(1, 3), nullptr);

  // Depth-stencil surfaces of the engine bind and unbind the z-buffer.
  RVM_Surface depth;
  ASSERT_EQ(gfx->CreateDepthStencilSurface(&depth, 320, 240), 1);
  EXPECT_EQ(depth.GetKind(), 2);
  EXPECT_TRUE(gfx->SetDepthStencilSurface(&depth));
  EXPECT_TRUE(gfx->HasZBuffer());
  EXPECT_TRUE(gfx->SetDepthStencilSurface(nullptr));
  EXPECT_FALSE(gfx->HasZBuffer());
  EXPECT_EQ(ErrorOf([&] { gfx->ClearZBuffer(); }), "Render target has no zbuffer!");
  gfx->RestoreRenderTarget();
  EXPECT_TRUE(gfx->HasZBuffer());
}

TEST_F(GfxTargetsTest, ScreenShotsAreNumberedFromTheFirstFreeName) {
  std::filesystem::path dir = TempDir("shots");
  std::string base = (dir / "shot").string();
  for (const char* existing : {"shot0.png", "shot1.png"}) std::ofstream(dir / existing) << "x";
  gfx->Clear(0xFF336699u);
  ASSERT_EQ(gfx->Present(), 1);
  EXPECT_TRUE(gfx->ScreenShot(base.c_str(), 3, true));
  ASSERT_TRUE(std::filesystem::exists(dir / "shot2.png"));
  EXPECT_TRUE(gfx->ScreenShot(base.c_str(), 3, true));
  EXPECT_TRUE(std::filesystem::exists(dir / "shot3.png"));
  // The saved image is the presented screen.
  std::ifstream in(dir / "shot2.png", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  platform::d3dx::DecodedImage image;
  ASSERT_TRUE(SUCCEEDED(platform::d3dx::DecodeImage(bytes.data(), bytes.size(), false, image)));
  EXPECT_EQ(image.info.Width, 320u);
  EXPECT_EQ(image.info.Height, 240u);
  const uint8_t* pixel = image.levels[0].data() + (100 * 320 + 100) * 4;
  EXPECT_EQ(pixel[0] | pixel[1] << 8 | pixel[2] << 16 | uint32_t(pixel[3]) << 24, 0xFF336699u);
  // A rectangle, unnumbered, in the other formats; an empty rectangle saves nothing.
  RECT part = {10, 10, 42, 26};
  for (int format : {0, 2, 4}) EXPECT_TRUE(gfx->ScreenShot(base.c_str(), format, false, &part));
  EXPECT_TRUE(std::filesystem::exists(dir / "shot.bmp"));
  EXPECT_TRUE(std::filesystem::exists(dir / "shot.tga"));
  EXPECT_TRUE(std::filesystem::exists(dir / "shot.dds"));
  RECT empty = {500, 10, 600, 20};
  EXPECT_FALSE(gfx->ScreenShot(base.c_str(), 3, false, &empty));
  EXPECT_EQ(ErrorOf([&] { gfx->ScreenShot(base.c_str(), 5, false); }), "Invalid file format for ScreenShot()");
  // The front buffer as a surface.
  RVM_Surface front;
  EXPECT_EQ(gfx->CaptureFrontBuffer(&front), 1);
  front.LockRect();
  EXPECT_EQ(front.GetPixel(5, 5), 0xFF336699u);
  front.UnlockRect();
  std::filesystem::remove_all(dir);
}

TEST_F(GfxTargetsTest, DefaultPoolImagesAreRecreatedInPlaceAfterAForcedReset) {
  RVM_Texture target;
  ASSERT_EQ(gfx->CreateTexture(&target, 32, 32, 3, D3DFMT_A8R8G8B8, 1), 1);
  RVM_Surface depth;
  ASSERT_EQ(gfx->CreateDepthStencilSurface(&depth, 64, 64), 1);
  ASSERT_NE(gfx->GetScreenBufferTexture(2, 0), nullptr);
  ASSERT_TRUE(gfx->CreateRenderTargets(1));
  int id = target.resourceId;
  int created = gfx->GetCreatedTextureCount();
  IDirect3DTexture9* before = target.GetD3DTexture();
  before->AddRef();  // kept to tell the new device object from the old

  Device()->TestMarkLost(1);
  EXPECT_EQ(gfx->Present(), 0);  // the frame is lost and the device reset
  EXPECT_EQ(Device()->GetResetCount(), 1);
  EXPECT_EQ(gfx->GetMainRenderTargetIndex(), 0);

  EXPECT_TRUE(gfx->RecreateTexture(&target));
  EXPECT_NE(target.GetD3DTexture(), before);
  EXPECT_EQ(target.resourceId, id);
  EXPECT_EQ(gfx->GetTextureManager().GetHandle(id), target.GetD3DTexture());
  EXPECT_EQ(gfx->GetCreatedTextureCount(), created);
  EXPECT_EQ(target.GetWidth(), 32);
  before->Release();
  int depthId = depth.resourceId;
  EXPECT_TRUE(gfx->RecreateSurface(&depth));
  EXPECT_EQ(depth.resourceId, depthId);
  EXPECT_EQ(depth.GetDesc().Format, D3DFMT_D16);
  EXPECT_EQ(gfx->GetSurfaceManager().GetHandle(depthId), depth.GetD3DSurface());
  RVM_Texture empty;
  RVM_Surface none;
  EXPECT_FALSE(gfx->RecreateTexture(&empty));
  EXPECT_FALSE(gfx->RecreateSurface(&none));

  // The recreated texture works as a target again.
  gfx->SetRenderTargetTexture(target.GetD3DTexture());
  gfx->ClearTarget(0xFF00FF00u);
  EXPECT_EQ(Device()->TestReadPixel(3, 3), 0xFF00FF00u);
  gfx->RestoreRenderTarget();
}

TEST_F(GfxTargetsTest, ScaledCopiesAndCompression) {
  // An 8 x 8 managed texture: four coloured quadrants.
  RVM_Texture source;
  ASSERT_EQ(gfx->CreateTexture(&source, 8, 8, 4, D3DFMT_A8R8G8B8, 1), 1);
  D3DLOCKED_RECT locked;
  source.LockRect(locked);
  const uint32_t quadrant[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) source.SetPixel(x, y, quadrant[(y / 4) * 2 + x / 4]);
  source.UnlockRect();

  // Nearest texel for a doubling, the four-texel filter for a reduction to 3/4.
  RVM_Texture big, small;
  ASSERT_EQ(gfx->CreateTexture(&big, 16, 16, 4, D3DFMT_A8R8G8B8, 1), 1);
  ASSERT_EQ(gfx->CreateTexture(&small, 8, 8, 4, D3DFMT_A8R8G8B8, 1), 1);
  EXPECT_EQ(RVM_Texture::StretchRect(0, 0, 16, 16, source, big), 1);
  EXPECT_EQ(RVM_Texture::StretchCopy(small, source, 0, 0, 6, 6), 1);
  big.LockRect(locked);
  EXPECT_EQ(big.GetPixel(3, 3), 0xFFFF0000u);
  EXPECT_EQ(big.GetPixel(12, 3), 0xFF00FF00u);
  EXPECT_EQ(big.GetPixel(12, 12), 0xFFFFFFFFu);
  big.UnlockRect();
  small.LockRect(locked);
  EXPECT_EQ(small.GetPixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(small.GetPixel(5, 5), 0xFFFFFFFFu);
  // Three quarters of the width: the first three columns from the red half, the next three
  // from the green one.
  for (int x = 0; x < 6; ++x) EXPECT_EQ(small.GetPixel(x, 0), x < 3 ? 0xFFFF0000u : 0xFF00FF00u) << x;
  small.UnlockRect();

  // Compression keeps the colours of flat blocks exactly.
  EXPECT_EQ(ErrorOf([&] { source.CompressTexture(6); }), "Invalid compression mode selected");
  for (int mode : {1, 3, 5}) {
    RVM_Texture copy;
    ASSERT_EQ(gfx->CreateTexture(&copy, 8, 8, 4, D3DFMT_A8R8G8B8, 1), 1);
    copy.LockRect(locked);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) copy.SetPixel(x, y, quadrant[(y / 4) * 2 + x / 4]);
    copy.UnlockRect();
    int id = copy.resourceId;
    ASSERT_EQ(copy.CompressTexture(mode), 1) << mode;
    D3DSURFACE_DESC desc;
    copy.GetD3DTexture()->GetLevelDesc(0, &desc);
    EXPECT_TRUE(D3DFormatIsCompressed(desc.Format)) << mode;
    EXPECT_EQ(gfx->GetTextureManager().GetHandle(copy.resourceId), copy.GetD3DTexture());
    EXPECT_EQ(gfx->GetTextureManager().GetRefCount(copy.resourceId), 1);
    (void)id;
    if (mode == 1 || mode == 5) {
      copy.LockRect(locked);
      uint32_t colour = 0xFF000000u;
      copy.GetCompressedPixel(6, 6, colour);
      EXPECT_EQ(colour, 0xFFFFFFFFu) << mode;
      colour = 0xFF000000u;
      copy.GetCompressedPixel(1, 6, colour);
      EXPECT_EQ(colour, 0xFF0000FFu) << mode;
      copy.UnlockRect();
    }
  }
}

TEST_F(GfxTargetsTest, SurfacesFromFilesAndWithoutTextures) {
  std::string file = Data("graphics/gui/ui_cursor_01.png");
  RVM_Surface surface;
  ASSERT_EQ(gfx->LoadSurface(&surface, file.c_str(), 0, -1), 1);
  EXPECT_EQ(surface.GetWidth(), 32);
  EXPECT_STREQ(surface.GetFileName(), file.c_str());
  RVM_Surface shared;
  ASSERT_EQ(gfx->LoadSurface(&shared, file.c_str(), 0, -1), 1);
  EXPECT_EQ(shared.GetD3DSurface(), surface.GetD3DSurface());
  EXPECT_EQ(ErrorOf([&] { gfx->LoadSurface(&surface, "no/such/file.png", 0, -1); }), "Can not open file no/such/file.png");
  EXPECT_EQ(ErrorOf([&] { gfx->LoadSurface(nullptr, file.c_str(), 0, -1); }),
            "RVM_Surface pointer in LoadSurface is NULL pointer!");
  gfx->noTextures = 1;
  RVM_Surface grey;
  ASSERT_EQ(gfx->LoadSurface(&grey, file.c_str(), 0, -1), 1);
  EXPECT_EQ(grey.GetWidth(), 8);
  grey.LockRect();
  EXPECT_EQ(grey.GetPixel(7, 7), 0xFFC8C8C8u);
  grey.UnlockRect();
  EXPECT_EQ(grey.ColorFill(0xFF102030u), 1);
  grey.LockRect();
  EXPECT_EQ(grey.GetPixel(3, 3), 0xFF102030u);
  grey.UnlockRect();
}
