// Video sources: a texture named ">>Video<n>" shows what source n - 1's update function draws
// into it, shared by every texture of that name; the numbers and the missing parts are
// errors naming them.
#include <gtest/gtest.h>

#include <filesystem>

#include "GfxTestSupport.h"

TEST_F(GfxTest, AVideoSourceTextureShowsWhatItsUpdateFunctionDraws) {
  ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
  std::filesystem::remove("logfile.txt");
  gfx->resourceSharing = 1;
  int updates = 0;
  uint32_t colour = 0xFF204080u;
  gfx->SetVideoSource(
      2,
      [&](RVM_Surface& surface) {
        ++updates;
        EXPECT_EQ(surface.GetWidth(), 6);
        EXPECT_EQ(surface.GetHeight(), 4);
        ASSERT_TRUE(surface.LockRect());
        for (int y = 0; y < 4; ++y)
          for (int x = 0; x < 6; ++x)
            reinterpret_cast<uint32_t*>(surface.GetLockedBits() + y * surface.GetLockedPitch())[x] = colour;
        surface.UnlockRect();
      },
      D3DFMT_A8R8G8B8, 6, 4);
  RVM_Texture first, second;
  ASSERT_EQ(gfx->LoadTexture(&first, ">>Video3"), 1);
  ASSERT_EQ(gfx->LoadTexture(&second, ">>VIDEO3"), 1);  // the same source, any case
  EXPECT_EQ(first.GetD3DTexture(), second.GetD3DTexture());
  EXPECT_EQ(first.GetWidth(), 6);
  EXPECT_EQ(first.GetHeight(), 4);
  gfx->UpdateVideoSource(2);
  EXPECT_EQ(updates, 1);
  ASSERT_TRUE(first.LockRect(nullptr, 0));
  EXPECT_EQ(first.GetPixel(5, 3) | 0xFF000000u, colour);
  first.UnlockRect();
  colour = 0xFF00FF00u;
  gfx->UpdateVideoSource(2);
  ASSERT_TRUE(second.LockRect(nullptr, 0));
  EXPECT_EQ(second.GetPixel(0, 0) | 0xFF000000u, colour);
  second.UnlockRect();
  // Once no texture holds the source's image there is nothing to fill.
  first.Release();
  second.Release();
  gfx->UpdateVideoSource(2);
  EXPECT_EQ(updates, 2);
  EXPECT_EQ(Log(), "");
}

TEST_F(GfxTest, VideoSourceNumbersAndMissingPartsAreErrors) {
  ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
  RVM_Texture texture;
  EXPECT_EQ(ErrorOf([&] { gfx->LoadTexture(&texture, ">>Video"); }), "Invalid video source for texture: 0");
  EXPECT_EQ(ErrorOf([&] { gfx->LoadTexture(&texture, ">>Video17"); }), "Invalid video source for texture: 17");
  EXPECT_EQ(ErrorOf([&] { gfx->LoadTexture(&texture, ">>Video4"); }), "Invalid video source specifications for source 4");
  EXPECT_EQ(ErrorOf([&] { gfx->SetVideoSource(16, nullptr, D3DFMT_A8R8G8B8, 4, 4); }),
            "Invalid video source nurber in SetVideoSource(): 16");
  EXPECT_EQ(ErrorOf([&] { gfx->UpdateVideoSource(-1); }), "Invalid video source nurber in UpdateVideoSource(): -1");
  EXPECT_EQ(ErrorOf([&] { gfx->UpdateVideoSource(5); }), "No video source update function specified for source 5");
  EXPECT_FALSE(texture.HasData());
}
