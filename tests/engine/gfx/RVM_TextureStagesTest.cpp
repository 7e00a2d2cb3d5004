// Texture stages and frame sequences, the UV mapping and its mirroring and turning, image-file
// lists, the texture record of scene files, and binding stages to the device.
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "GfxTestSupport.h"
#include "core/File.h"

namespace {

// Pixels lie row by row, kWidth to a row, so (3, 2) is index 2 * kWidth + 3. Coordinates are not
// checked and must lie inside the image.
uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) { return pixels[size_t(y) * kWidth + size_t(x)]; }
// The shift picks the channel of an ARGB colour: 16 for red, 8 for green, 0 for blue.
int Channel(uint32_t colour, int shift) { return int((colour >> shift) & 0xFF); }

// Asks the device itself and not the renderer's own record, so a test sees what really arrived.
// The value starts at 0, so a getter that writes nothing still gives a defined result.
uint32_t StageState(IDirect3DDevice9* device, int stage, D3DTEXTURESTAGESTATETYPE type) {
  uint32_t value = 0;
  device->GetTextureStageState(static_cast<uint32_t>(stage), type, &value);
  return value;
}

uint32_t SamplerState(IDirect3DDevice9* device, int stage, D3DSAMPLERSTATETYPE type) {
  uint32_t value = 0;
  device->GetSamplerState(static_cast<uint32_t>(stage), type, &value);
  return value;
}

}  // namespace

// --- frame sequences --------------------------------------------------------------------

TEST(TextureSequence, FramesOverTimeInEachPlaybackMode) {
  // With four frames of 0.2 the frame step is floor(time / 0.2). In mode 1 the cycle is eight
  // steps long: 1.1 gives step 5, shown as 7 - 5 = 2. In mode 0, 2.35 gives step 11, and 11 mod 4
  // = 3, while -0.1 gives step -1 and wraps to 3. Apart from 0.0 and the held 5.0, the times lie
  // inside a step and not on its edge, so float rounding cannot change the frame.
  struct Case {
    int mode;
    float time;
    int frame;
  } cases[] = {
      // Back and forth: 0 1 2 3 3 2 1 0 ...
      {1, 0.0f, 0},  {1, 0.7f, 3},  {1, 0.9f, 3},  {1, 1.5f, 0},  {1, 1.1f, 2},
      // Once: held at the last frame, frame 0 before the start.
      {2, 0.7f, 3},  {2, 5.0f, 3},  {2, -1.0f, 0},
      // Loop, also before the start (the modulo stays non-negative).
      {0, 0.5f, 2},  {0, 0.9f, 0},  {0, -0.1f, 3}, {0, 2.35f, 3},
  };
  for (const Case& c : cases) {
    RVM_Texture texture;
    texture.AllocSequence(4);
    texture.SetSequence(0.0f, 0.2f, c.mode);
    texture.SetTime(c.time);
    EXPECT_EQ(texture.GetCurrentFrame(), c.frame) << "mode " << c.mode << " time " << c.time;
  }
  // A start time shifts the sequence.
  RVM_Texture shifted;
  // Frames count from the start time: (10.45 - 10) / 0.2 = 2.25, so frame 2. At 9.0 the sequence
  // has not begun and mode 2 shows frame 0.
  shifted.AllocSequence(4);
  shifted.SetSequence(10.0f, 0.2f, 2);
  shifted.SetTime(9.0f);
  EXPECT_EQ(shifted.GetCurrentFrame(), 0);
  shifted.SetTime(10.45f);
  EXPECT_EQ(shifted.GetCurrentFrame(), 2);
}

// SetTime evaluates the stage's tracks and rebuilds its matrix. At time 0 the offset is 0, the
// matrix would change nothing and matrixActive stays 0. At time 1 the last key gives 0.5 and the
// matrix becomes active.
TEST(TextureSequence, StageAnimationBuildsTheTextureMatrix) {
  RVM_Texture texture;
  MapInfo& info = texture.GetMapInfo(1);
  auto& offset = info.animation.tracks[RVM_TextureAnimation::kOffsetU];
  // The keys must exist before GetKey can hand out references to them.
  offset.Resize(2);
  offset.GetKey(0).time = 0.0f;
  offset.GetKey(0).value = 0.0f;
  offset.GetKey(1).time = 1.0f;
  offset.GetKey(1).value = 0.5f;
  offset.interpolation = 0;
  texture.SetTime(0.0f);
  EXPECT_EQ(info.matrixActive, 0);
  texture.SetTime(1.0f);
  ASSERT_EQ(info.matrixActive, 1);
  // u' = u - 0.5 for an offset of 0.5: identity rotation and scale, translation -0.5.
  EXPECT_FLOAT_EQ(info.matrix.m11, 1.0f);
  EXPECT_FLOAT_EQ(info.matrix.m22, 1.0f);
  EXPECT_FLOAT_EQ(info.matrix.m31, -0.5f);
  EXPECT_FLOAT_EQ(info.matrix.m32, 0.0f);
  // Scale 2 in v and a quarter turn: (u, v) -> (y + 0.5, -2x + 0.5) with x = u - 0.5, y = v - 0.5.
  MapInfo turned;
  // Here the plain values are set with no track behind them, so UpdateMatrix is called directly
  // and SetTime is not involved.
  turned.animation.values[RVM_TextureAnimation::kScaleV] = 2.0f;
  turned.animation.values[RVM_TextureAnimation::kRotation] = float(M_PI / 2);
  turned.UpdateMatrix();
  // The point is a row vector: u' = u * m11 + v * m21 + m31. For (0.75, 0.25), x is 0.25 and y is
  // -0.25, so the result must be (0.25, 0). Scale and rotation both turn about the centre (0.5,
  // 0.5), which is why the translation row takes part too.
  const float u = 0.75f, v = 0.25f;
  EXPECT_NEAR(u * turned.matrix.m11 + v * turned.matrix.m21 + turned.matrix.m31, (v - 0.5f) + 0.5f, 1e-6);
  EXPECT_NEAR(u * turned.matrix.m12 + v * turned.matrix.m22 + turned.matrix.m32, -2.0f * (u - 0.5f) + 0.5f, 1e-6);
}

// --- stages, sharing and the UV mapping ----------------------------------------------------

class TextureStagesTest : public GfxImageTest {
 protected:
  // A managed A8R8G8B8 texture with the given texels (row by row).
  void Make(RVM_Texture& texture, int w, int h, const std::vector<uint32_t>& texels) {
    // A failing ASSERT leaves just this helper, and the calling test runs on.
    ASSERT_EQ(gfx->CreateTexture(&texture, w, h, 4, D3DFMT_A8R8G8B8, 1), 1);
    D3DLOCKED_RECT locked;
    texture.LockRect(locked);
    // Rows are addressed through Pitch because a locked row may be longer than w * 4 bytes.
    // Stepping by the width would then put texels in the wrong row.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] = texels[size_t(y * w + x)];
    texture.UnlockRect();
  }
  // All four texels are equal, so filtering and the exact sample position cannot change the colour
  // that is read.
  void Solid(RVM_Texture& texture, uint32_t colour) { Make(texture, 2, 2, {colour, colour, colour, colour}); }
  IDirect3DDevice9* Device() { return gfx->GetDevice(); }
  // Point sampling on the first four stages, so that whole texel colours arrive without blending
  // from their neighbours.
  void Point() {
    for (int s = 0; s < 4; ++s) {
      gfx->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
      gfx->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    }
  }
};

TEST_F(TextureStagesTest, SourceRectanglesAndTheirErrors) {
  RVM_Texture texture;
  ASSERT_EQ(gfx->CreateTexture(&texture, 128, 64, 4, D3DFMT_A8R8G8B8, 1), 1);
  // The first argument transposes the axes and the second makes the logical image size follow the
  // rectangle. The edges come after them as left, top, right, bottom in texels.
  texture.SetSourceRect(0, 0, 0, 0, 64, 32);
  // m[0] and m[1] are the u and v of the start, m[2] and m[3] the step of u and v across the
  // width, m[4] and m[5] the step down the height. The start lies a quarter texel in and the spans
  // are 0.02 texel short, so 64 texels of 128 give 63.98 / 128.
  float m[6];
  texture.GetUVMapping(m);
  EXPECT_FLOAT_EQ(m[0], 0.25f / 128);
  EXPECT_FLOAT_EQ(m[1], 0.25f / 64);
  EXPECT_FLOAT_EQ(m[2], 63.98f / 128);
  EXPECT_FLOAT_EQ(m[5], 31.98f / 64);
  EXPECT_EQ(m[3], 0.0f);
  EXPECT_EQ(m[4], 0.0f);
  RVM_IntRect rect;
  // The quarter texel and the shortened span must not leak out: the rectangle comes back in the
  // whole numbers that went in.
  texture.GetSourceRect(rect);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right, 64);
  EXPECT_EQ(rect.bottom, 32);
  // Transposed, the axes swap roles; with the size flag the logical size follows.
  texture.SetSourceRect(1, 1, 0, 0, 64, 32);
  // Now u runs down the height and v across the width, so the spans move from m[2] and m[5] to
  // m[4] and m[3]. The logical size stays 64 by 32 and is not swapped with the axes.
  texture.GetUVMapping(m);
  EXPECT_EQ(m[2], 0.0f);
  EXPECT_FLOAT_EQ(m[3], 31.98f / 64);
  EXPECT_FLOAT_EQ(m[4], 63.98f / 128);
  EXPECT_EQ(texture.GetImageWidth(), 64.0f);
  EXPECT_EQ(texture.GetImageHeight(), 32.0f);

  // Stages run from 0 to 3, so 4 is the first index refused, and -1 is refused as well. Each call
  // has its own message.
  EXPECT_EQ(ErrorOf([&] { texture.SelectStage(4); }), "Invalid texture stage selected: 4");
  EXPECT_EQ(ErrorOf([&] { texture.FreeStage(4); }), "Invalid stage: 4");
  EXPECT_EQ(ErrorOf([&] { texture.GetMapInfo(-1); }), "Incorrect stage in GetMapInfo(): -1");
  EXPECT_EQ(ErrorOf([&] { gfx->CreateTexture(&texture, 8, 8, 5, D3DFMT_A8R8G8B8, 1); }),
            "Wrong texture parameter in CreateTexture!");
  // Naming a target stage while sharing is off is refused. Without a target stage, a clone that
  // does not share is allowed.
  RVM_Texture other;
  EXPECT_EQ(ErrorOf([&] { other.Clone(texture, 0, 1); }), "Internal error: RVM_Texture::Clone invalid parameters");
}

TEST_F(TextureStagesTest, StagesHoldTheirOwnImagesAndSharedImagesLiveOn) {
  RVM_Texture a, b;
  Solid(a, 0xFFFF0000u);
  // CreateTexture fills the selected stage, and GetWidth answers for the selected stage too. With
  // stage 1 at 4 texels and stage 0 at 2, the width shows which stage is meant.
  a.SelectStage(1);
  gfx->CreateTexture(&a, 4, 4, 4, D3DFMT_X8R8G8B8, 1);
  EXPECT_EQ(a.GetWidth(), 4);
  a.SelectStage(0);
  EXPECT_EQ(a.GetWidth(), 2);
  EXPECT_TRUE(a.HasAlpha());
  EXPECT_NE(a.GetStageTexture(0), a.GetStageTexture(1));
  // The map type was not set by hand: creating an image in the stage makes it a diffuse map.
  EXPECT_EQ(a.GetMapInfo(1).mapType, eDiffuseMap);

  // Counted when both images of a exist, so that sharing them with b must leave the number
  // unchanged.
  const int live = gfx->GetTextureManager().GetCount();
  b.Clone(a, 1);
  EXPECT_EQ(b.GetStageTexture(0), a.GetStageTexture(0));
  EXPECT_EQ(b.GetStageTexture(1), a.GetStageTexture(1));
  EXPECT_EQ(gfx->GetTextureManager().GetCount(), live);
  IDirect3DTexture9* image = a.GetStageTexture(0);
  // The extra reference keeps the pointer valid while a lets go, and giving it back returns the
  // number of references that remain.
  image->AddRef();
  a.Release();
  // Still held by b: the device texture answers, the manager keeps its entries.
  EXPECT_EQ(image->Release(), 1u);
  EXPECT_EQ(gfx->GetTextureManager().GetCount(), live);
  // Freeing a stage clears its map type along with its image, so later binding skips it. Since a
  // has already let go, b is the last holder. Once b is released too, both entries are gone and
  // the count is live - 2.
  b.FreeStage(1);
  EXPECT_EQ(b.GetStageTexture(1), nullptr);
  EXPECT_EQ(b.GetMapInfo(1).mapType, eNone);
  b.Release();
  EXPECT_EQ(gfx->GetTextureManager().GetCount(), live - 2);

  // Without sharing the clone keeps the settings but no images.
  RVM_Texture c, d;
  Solid(c, 0xFF00FF00u);
  c.GetMapInfo(0).amount = 0.5f;
  d.Clone(c, 0);
  EXPECT_FALSE(d.HasData());
  EXPECT_EQ(d.GetMapInfo(0).amount, 0.5f);
}

TEST_F(TextureStagesTest, MirroredAndTurnedMappingsByTheirPixels) {
  // Red, green over blue, white.
  RVM_Texture texture;
  // Four different texels make the turns and mirrorings distinguishable: no two of the mappings
  // drawn below put the same colours in the same corners.
  Make(texture, 2, 2, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu});
  gfx->BeginScene();
  gfx->Clear(0xFF000000u);
  Point();
  // Sprites are addressed with clamp: a turned mapping starts a quarter texel outside.
  gfx->SetTextureAddressMode(0, D3DTADDRESS_CLAMP);
  // The texture is bound once, and the mapping is changed between draws without binding again. The
  // quads must therefore take the mapping from the bound texture at drawing time.
  gfx->SetTexture(&texture);
  gfx->SetColorOp(0, D3DTOP_SELECTARG1);
  gfx->SetColorArg1(0, D3DTA_TEXTURE);
  // Quads are 16 pixels square and 18 apart, starting at x = 2, so each texel covers 8 by 8 pixels
  // and neighbours do not touch.
  auto draw = [&](int slot) { gfx->DrawScreenQuad(slot * 18 + 2, 8, slot * 18 + 18, 24, 0xFFFFFFFFu); };
  draw(0);
  // Mirroring toggles: the second MirrorU takes the first back, so slot 2 shows the V mirroring
  // alone.
  texture.MirrorU();
  draw(1);
  texture.MirrorU();
  texture.MirrorV();
  draw(2);
  texture.MirrorV();
  texture.Rotate90(1);
  draw(3);
  // The first call undoes the turn of slot 3 and the second goes on in the other direction.
  texture.Rotate90(0);
  texture.Rotate90(0);
  draw(4);
  gfx->EndScene();
  std::vector<uint32_t> got = ReadBack();
  // Reads one pixel of each texel, in the order top left, top right, bottom left, bottom right.
  // Offsets 3 and 12 in a 16 pixel quad lie well away from the texel edges at 8, and the mask
  // drops alpha.
  auto corners = [&](int slot) {
    const int x = slot * 18 + 2;
    return std::vector<uint32_t>{At(got, x + 3, 11) & 0xFFFFFF, At(got, x + 12, 11) & 0xFFFFFF,
                                 At(got, x + 3, 20) & 0xFFFFFF, At(got, x + 12, 20) & 0xFFFFFF};
  };
  EXPECT_EQ(corners(0), (std::vector<uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}));
  EXPECT_EQ(corners(1), (std::vector<uint32_t>{0x00FF00, 0xFF0000, 0xFFFFFF, 0x0000FF}));
  EXPECT_EQ(corners(2), (std::vector<uint32_t>{0x0000FF, 0xFFFFFF, 0xFF0000, 0x00FF00}));
  // A turn with the flag starts at the top right and runs down the image.
  EXPECT_EQ(corners(3), (std::vector<uint32_t>{0x00FF00, 0xFFFFFF, 0xFF0000, 0x0000FF}));
  // Turned back once the other way and once more: the opposite turn.
  EXPECT_EQ(corners(4), (std::vector<uint32_t>{0x0000FF, 0xFF0000, 0xFFFFFF, 0x00FF00}));
  ExpectImage("texture_mapping", got);
}

TEST_F(TextureStagesTest, FrameSequenceShowsItsFramesOverTime) {
  RVM_Texture red, green, sequence;
  Solid(red, 0xFFFF0000u);
  Solid(green, 0xFF00FF00u);
  sequence.AllocSequence(2);
  // SetTexture puts an image into the selected frame, so SelectFrame has to come first each time.
  sequence.SelectFrame(0);
  sequence.SetTexture(&red);
  sequence.SelectFrame(1);
  sequence.SetTexture(&green);
  sequence.SetSequence(0.0f, 0.5f, 0);
  gfx->BeginScene();
  gfx->Clear(0xFF000000u);
  gfx->SetColorOp(0, D3DTOP_SELECTARG1);
  gfx->SetColorArg1(0, D3DTA_TEXTURE);
  // With frames of 0.5 in a loop of two, 0.1 shows frame 0, 0.6 frame 1, and 1.2 is step 2, which
  // wraps to frame 0.
  const float times[3] = {0.1f, 0.6f, 1.2f};
  for (int i = 0; i < 3; ++i) {
    // The time is set before binding, so that the image handed to the device is the frame of that
    // time.
    sequence.SetTime(times[i]);
    gfx->SetTexture(&sequence);
    gfx->DrawScreenQuad(i * 20, 0, i * 20 + 16, 16, 0xFFFFFFFFu);
  }
  gfx->EndScene();
  std::vector<uint32_t> got = ReadBack();
  EXPECT_EQ(At(got, 8, 8) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(At(got, 28, 8) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(At(got, 48, 8) & 0xFFFFFF, 0xFF0000u);
}

// --- binding all stages ----------------------------------------------------------------------

TEST_F(TextureStagesTest, BindingTwoAndMoreStagesCombinesTheirMaps) {
  RVM_Texture dark, green, grey, white;
  Solid(dark, 0xFF800000u);
  Solid(green, 0xFF008000u);
  Solid(grey, 0xFF808080u);
  Solid(white, 0xFFFFFFFFu);
  // 0: two diffuse maps: the first, plus the second, times the diffuse colour.
  RVM_Texture two;
  // The last argument is the target stage, so two images of separate textures become stages 0 and
  // 1 of one. Each arrives as a diffuse map unless its type is changed afterwards.
  two.Clone(dark, 1, 0);
  two.Clone(green, 1, 1);
  // 1: a diffuse map under a light map (grey halves it).
  RVM_Texture lit;
  lit.Clone(white, 1, 0);
  lit.Clone(grey, 1, 1);
  lit.GetMapInfo(1).mapType = eLightMap;
  // 2: a reflection of half amount, not followed, the override off: diffuse + texture x 127.
  RVM_Texture reflection;
  reflection.Clone(white, 1, 0);
  reflection.GetMapInfo(0).mapType = eReflectionMap;
  reflection.GetMapInfo(0).amount = 0.5f;
  // 3: a self-illumination map adds to the diffuse map.
  RVM_Texture glow;
  glow.Clone(dark, 1, 0);
  glow.Clone(green, 1, 1);
  glow.GetMapInfo(1).mapType = eSelfIllumMap;

  gfx->BeginScene();
  gfx->Clear(0xFF000000u);
  Point();
  RVM_Texture* textures[4] = {&two, &lit, &reflection, &glow};
  const uint32_t diffuse[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu};
  for (int i = 0; i < 4; ++i) {
    // A stage of -1 binds all stages and sets up the combiner from their map types, instead of one
    // device stage alone.
    gfx->SetTexture(textures[i], -1);
    if (i == 0) {
      // Two diffuse maps need three device stages: take the first, add the second, and then
      // multiply by the diffuse colour. Multiplying any earlier would leave the second map unlit.
      EXPECT_EQ(StageState(Device(), 0, D3DTSS_COLOROP), uint32_t(D3DTOP_SELECTARG1));
      EXPECT_EQ(StageState(Device(), 1, D3DTSS_COLOROP), uint32_t(D3DTOP_ADD));
      EXPECT_EQ(StageState(Device(), 2, D3DTSS_COLOROP), uint32_t(D3DTOP_MODULATE));
      EXPECT_EQ(StageState(Device(), 2, D3DTSS_COLORARG2), uint32_t(D3DTA_DIFFUSE));
      EXPECT_EQ(gfx->GetDiffuseStage(), 1);
    }
    if (i == 2) {
      // The amount travels as the stage constant: 0.5 * 255 = 127.5, cut to 127 or 0x7F in each
      // channel.
      EXPECT_EQ(StageState(Device(), 0, D3DTSS_COLOROP), uint32_t(D3DTOP_MULTIPLYADD));
      EXPECT_EQ(StageState(Device(), 0, D3DTSS_CONSTANT), 0xFF7F7F7Fu);
    }
    Quad(float(i * 24), 0.0f, float(i * 24 + 20), 32.0f, diffuse[i], diffuse[i]);
    // Unbinding after each quad resets the combiner, so a state left by one combination cannot
    // help the next to pass.
    gfx->SetTexture(nullptr, -1);
  }
  gfx->EndScene();
  std::vector<uint32_t> got = ReadBack();
  // The samples lie at the middle of each quad, x = 10 + 24 * i. Dark red plus dark green under
  // white gives 0x808000, for two diffuse maps and for self-illumination alike. The light map and
  // the reflection multiply, so their channels are allowed a rounding error of 2.
  EXPECT_EQ(At(got, 10, 16) & 0xFFFFFF, 0x808000u);
  EXPECT_NEAR(Channel(At(got, 34, 16), 16), 0x80, 2);
  EXPECT_NEAR(Channel(At(got, 58, 16), 8), 0x7F, 2);
  EXPECT_EQ(At(got, 82, 16) & 0xFFFFFF, 0x808000u);
  ExpectImage("texture_stage_maps", got);
}

TEST_F(TextureStagesTest, BindingFollowsTheMapInformation) {
  RVM_Texture only;
  Solid(only, 0xFFFF0000u);
  // Only a diffuse map: stage 0 modulates by the diffuse colour, the final disable lands
  // on device stage 5.
  gfx->SetColorOp(5, D3DTOP_MODULATE);
  // Stage 5 was set to modulate just before, so finding it disabled afterwards shows that this
  // call wrote it.
  gfx->SetTexture(&only, -1);
  EXPECT_EQ(StageState(Device(), 0, D3DTSS_COLOROP), uint32_t(D3DTOP_MODULATE));
  EXPECT_EQ(StageState(Device(), 0, D3DTSS_COLORARG1), uint32_t(D3DTA_TEXTURE));
  EXPECT_EQ(StageState(Device(), 0, D3DTSS_COLORARG2), uint32_t(D3DTA_DIFFUSE));
  EXPECT_EQ(StageState(Device(), 1, D3DTSS_COLOROP), uint32_t(D3DTOP_DISABLE));
  EXPECT_EQ(StageState(Device(), 5, D3DTSS_COLOROP), uint32_t(D3DTOP_DISABLE));
  EXPECT_EQ(gfx->GetBoundTexture(0), only.GetD3DTexture());
  EXPECT_EQ(gfx->GetBoundTexture(1), nullptr);
  // Alpha in the format switches the alpha test on.
  uint32_t alphaTest = 0;
  // The variable starts at 0, so a getter that writes nothing fails the check below.
  Device()->GetRenderState(D3DRS_ALPHATESTENABLE, &alphaTest);
  EXPECT_NE(alphaTest, 0u);

  // The flag bytes choose the addressing; the matrix goes to the stage's transform.
  only.GetMapInfo(0).mirrorU = 1;
  // U and V are set to different modes on purpose, so that swapped axes would show. With neither
  // flag set, an axis is clamped, as the reset record below expects.
  only.GetMapInfo(0).wrapV = 1;
  only.GetMapInfo(0).animation.values[RVM_TextureAnimation::kScaleU] = 2.0f;
  // The value was written by hand, so the matrix has to be rebuilt before binding. A scale of 2
  // makes it active, and binding then switches the stage's transform on.
  only.GetMapInfo(0).UpdateMatrix();
  gfx->SetTexture(&only, -1);
  EXPECT_EQ(SamplerState(Device(), 0, D3DSAMP_ADDRESSU), uint32_t(D3DTADDRESS_MIRROR));
  EXPECT_EQ(SamplerState(Device(), 0, D3DSAMP_ADDRESSV), uint32_t(D3DTADDRESS_WRAP));
  EXPECT_EQ(StageState(Device(), 0, D3DTSS_TEXTURETRANSFORMFLAGS), uint32_t(D3DTTFF_COUNT3));
  // Replacing the whole record also replaces the map type, which must be set again before binding.
  only.GetMapInfo(0) = MapInfo{};
  only.GetMapInfo(0).mapType = eDiffuseMap;
  gfx->SetTexture(&only, -1);
  EXPECT_EQ(SamplerState(Device(), 0, D3DSAMP_ADDRESSU), uint32_t(D3DTADDRESS_CLAMP));
  EXPECT_EQ(SamplerState(Device(), 0, D3DSAMP_ADDRESSV), uint32_t(D3DTADDRESS_CLAMP));
  EXPECT_EQ(StageState(Device(), 0, D3DTSS_TEXTURETRANSFORMFLAGS), uint32_t(D3DTTFF_DISABLE));

  // None: stage 0 draws the vertex colour, stages 1 to 3 are off.
  gfx->SetTexture(nullptr, -1);
  // Colour and alpha are selected separately, colour from the second argument and alpha from the
  // first, so both operations are checked.
  EXPECT_EQ(StageState(Device(), 0, D3DTSS_COLOROP), uint32_t(D3DTOP_SELECTARG2));
  EXPECT_EQ(StageState(Device(), 0, D3DTSS_ALPHAOP), uint32_t(D3DTOP_SELECTARG1));
  EXPECT_EQ(StageState(Device(), 0, D3DTSS_ALPHAARG1), uint32_t(D3DTA_DIFFUSE));
  for (int s = 1; s < 4; ++s) EXPECT_EQ(StageState(Device(), s, D3DTSS_COLOROP), uint32_t(D3DTOP_DISABLE));
  EXPECT_EQ(gfx->GetBoundTexture(0), nullptr);

  // One stage of a texture whose stage 0 is empty binds nothing.
  RVM_Texture empty;
  // The clone brings a real image along. Setting the type to eNone shows that the map type, and
  // not the presence of an image, decides whether the stage counts as empty.
  empty.Clone(only, 1, 0);
  empty.GetMapInfo(0).mapType = eNone;
  gfx->SetTexture(&empty, 2);
  EXPECT_EQ(gfx->GetBoundTexture(2), nullptr);

  // With textures reduced a specular map binds nothing but takes a device stage.
  RVM_Texture maps;
  maps.Clone(only, 1, 0);
  maps.Clone(only, 1, 1);
  maps.GetMapInfo(1).mapType = eSpecularMap;
  // The switch belongs to the renderer and not to the texture, so it is set back at the end.
  gfx->texturesReduced = 1;
  gfx->SetTexture(&maps, -1);
  EXPECT_EQ(gfx->GetBoundTexture(1), nullptr);
  EXPECT_EQ(StageState(Device(), 1, D3DTSS_COLOROP), uint32_t(D3DTOP_DISABLE));
  gfx->texturesReduced = 0;
}

TEST_F(TextureStagesTest, BindingErrorsRenderSourcesAndTransforms) {
  RVM_Texture image;
  Solid(image, 0xFF808080u);
  // The stages hold the same image, so the order of the map types alone causes the error: a light
  // map at stage 0 with a diffuse map above it.
  RVM_Texture lightThenDiffuse;
  lightThenDiffuse.Clone(image, 1, 0);
  lightThenDiffuse.Clone(image, 1, 1);
  lightThenDiffuse.GetMapInfo(0).mapType = eLightMap;
  EXPECT_EQ(ErrorOf([&] { gfx->SetTexture(&lightThenDiffuse, -1); }),
            "More than one diffuse map requires a diffuse map at stage 0");
  RVM_Texture lateReflection;
  lateReflection.Clone(image, 1, 0);
  lateReflection.Clone(image, 1, 1);
  lateReflection.GetMapInfo(0).mapType = eLightMap;
  lateReflection.GetMapInfo(1).mapType = eReflectionMap;
  EXPECT_EQ(ErrorOf([&] { gfx->SetTexture(&lateReflection, -1); }), "Reflection map in stage other than zero!");
  // A specular map leaves the combiner to a shader: nothing fails.
  lightThenDiffuse.GetMapInfo(1).mapType = eSpecularMap;
  EXPECT_EQ(ErrorOf([&] { gfx->SetTexture(&lightThenDiffuse, -1); }), "(no error)");

  // The arguments are the source, the stage and the colour. Source 3 draws the constant colour,
  // which goes to the device as the texture factor. Source 4 is the first one refused.
  EXPECT_EQ(gfx->SetRenderSource(3, 0, 0xFF808080u), 1);
  EXPECT_EQ(StageState(Device(), 0, D3DTSS_COLOROP), uint32_t(D3DTOP_SELECTARG2));
  EXPECT_EQ(StageState(Device(), 0, D3DTSS_COLORARG2), uint32_t(D3DTA_TFACTOR));
  uint32_t factor = 0;
  Device()->GetRenderState(D3DRS_TEXTUREFACTOR, &factor);
  EXPECT_EQ(factor, 0xFF808080u);
  EXPECT_EQ(gfx->GetRenderSource(0), 3);
  EXPECT_EQ(ErrorOf([&] { gfx->SetRenderSource(4, 0, 0); }), "Invalid render source selected");
  gfx->SetRenderSource(1, 0, 0);

  RVM_Matrix matrix = RVM_Matrix::Identity();
  // m31 is the shift of u, a value that identity does not have, so the reads below can tell a
  // stored matrix from a reset one.
  matrix.m31 = 0.25f;
  EXPECT_EQ(ErrorOf([&] { gfx->SetTextureTransform(8, &matrix); }), "Invalid texture stage in SetTextureTransform()");
  // Transforms are accepted for device stages beyond the four a texture has; 8 is the first
  // refused. A null matrix switches the transform off and puts the stored one back to identity, so
  // m31 reads 0 again.
  gfx->SetTextureTransform(2, &matrix);
  EXPECT_EQ(StageState(Device(), 2, D3DTSS_TEXTURETRANSFORMFLAGS), uint32_t(D3DTTFF_COUNT3));
  EXPECT_EQ(gfx->GetTextureMatrix(2).m31, 0.25f);
  gfx->SetTextureTransform(2, nullptr);
  EXPECT_EQ(StageState(Device(), 2, D3DTSS_TEXTURETRANSFORMFLAGS), uint32_t(D3DTTFF_DISABLE));
  EXPECT_EQ(gfx->GetTextureMatrix(2).m31, 0.0f);
}

// The emulated combiner's stage constant and bump offsets, at the device.
TEST_F(TextureStagesTest, StageConstantsAndBumpOffsets) {
  RVM_Texture bump, stripes;
  // A bump texel of (1, 0.5): du = +1, dv = 0.
  Solid(bump, 0xFFFF8000u);
  // Four columns: red, green, blue, white.
  Make(stripes, 4, 1, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu});
  gfx->BeginScene();
  gfx->Clear(0xFF000000u);
  Point();
  // 0..31: the stage constant selected as the colour.
  gfx->SetTextureStageState(0, D3DTSS_CONSTANT, 0xFF336699u);
  // Selecting the constant alone leaves the white vertex colour out of the result.
  gfx->SetColorOp(0, D3DTOP_SELECTARG1);
  gfx->SetColorArg1(0, D3DTA_CONSTANT);
  Quad(0, 0, 32, 32, 0xFFFFFFFFu, 0xFFFFFFFFu);
  // 32..95: the stripes read through a bump stage that moves u by a quarter.
  gfx->SetTexture(&bump, 0);
  gfx->SetTexture(&stripes, 1);
  gfx->SetColorOp(0, D3DTOP_BUMPENVMAP);
  gfx->SetColorArg1(0, D3DTA_TEXTURE);
  const float quarter = 0.25f, zero = 0.0f;
  uint32_t bits;
  // Stage states are 32-bit integers, but the bump matrix is made of floats, so their bits are
  // copied over. A conversion would turn 0.25 into 0.
  std::memcpy(&bits, &quarter, 4);
  // The shift in u is du * M00 + dv * M10 = 1 * 0.25 + 0 * 0, exactly one of the four stripes. The
  // other three elements are set to zero so that v does not move and no older value takes part.
  gfx->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, bits);
  std::memcpy(&bits, &zero, 4);
  gfx->SetTextureStageState(0, D3DTSS_BUMPENVMAT11, bits);
  gfx->SetTextureStageState(0, D3DTSS_BUMPENVMAT01, bits);
  gfx->SetTextureStageState(0, D3DTSS_BUMPENVMAT10, bits);
  gfx->SetColorOp(1, D3DTOP_SELECTARG1);
  gfx->SetColorArg1(1, D3DTA_TEXTURE);
  // Stage 1 reads the first coordinate set, the same one as the bump stage, and not the set of its
  // own number.
  gfx->SetTexCoordIndex(1, 0);
  // The last column reads u from 1.0 to 1.25 and must wrap round to red. Clamped, it would stay
  // white.
  gfx->SetTextureAddressU(1, D3DTADDRESS_WRAP);
  Quad(32, 0, 96, 32, 0xFFFFFFFFu, 0xFFFFFFFFu);
  // Stage 1 is switched off and stage 0 modulates again, so the bump setup does not outlast this
  // drawing.
  gfx->SetColorOp(1, D3DTOP_DISABLE);
  gfx->SetColorOp(0, D3DTOP_MODULATE);
  gfx->EndScene();
  gfx->SetTexture(nullptr, 0);
  gfx->SetTexture(nullptr, 1);
  std::vector<uint32_t> got = ReadBack();
  // The second quad is 64 pixels wide, 16 to a stripe, so x = 40 and x = 88 are the middles of its
  // first and last columns.
  EXPECT_EQ(At(got, 16, 16) & 0xFFFFFF, 0x336699u);
  // The first column (u 0..0.25) now shows the second stripe, the last the first.
  EXPECT_EQ(At(got, 40, 16) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(At(got, 88, 16) & 0xFFFFFF, 0xFF0000u);
  ExpectImage("texture_constant_bump", got);
}

// --- image-file lists ---------------------------------------------------------------------

TEST(ImageFileList, EntriesAreTheFirstWordsOfTheLines) {
  // Covers both kinds of line end, leading spaces and tabs, a blank line, and a last line without
  // an end. The bytes 0x80 and 0x90 must separate words like blanks do; if they counted as
  // letters, the third name would come out wrong.
  const std::string text = "  first.png  comment\r\n\r\n\tsecond.png\n\x80third.png\x90rest\nlast.png";
  std::vector<String> entries = RVM_ParseImageFileList(text.data(), text.size());
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_STREQ(entries[0].CStr(), "first.png");
  EXPECT_STREQ(entries[1].CStr(), "second.png");
  EXPECT_STREQ(entries[2].CStr(), "third.png");
  EXPECT_STREQ(entries[3].CStr(), "last.png");
  // The length 5 counts the characters without the closing zero, since the parser goes by size.
  EXPECT_TRUE(RVM_ParseImageFileList(" \r\n \n", 5).empty());
}

TEST_F(TextureStagesTest, ImageFileListsLoadFramesBelowTheirFolder) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path("ifl_test") / "tex";
  fs::create_directories(folder);
  const std::string data = BRASK_TEST_DATA;
  // Overwriting matters because a failed ASSERT skips the removal at the end, and files left over
  // would otherwise make the next copy throw.
  fs::copy_file(data + "/fog.png", folder / "a.png", fs::copy_options::overwrite_existing);
  fs::copy_file(data + "/lights.png", folder / "b.png", fs::copy_options::overwrite_existing);
  // Each stream is a temporary that closes at the end of its statement, so the files are complete
  // before they are loaded.
  std::ofstream(folder / "inner.ifl") << "b.png\n";
  // The extension is in capitals and must still be recognised. Names are looked up beside the
  // list, and the nested list puts its own entry in its place, so the frames are a, b, a.
  std::ofstream(folder / "list.IFL") << "a.png   first\n\n  inner.ifl\na.png\n";
  std::ofstream(folder / "empty.ifl") << "\n  \n";
  std::ofstream(folder / "self.ifl") << "self.ifl\n";

  RVM_Texture texture;
  ASSERT_EQ(gfx->LoadTexture(&texture, (folder / "list.IFL").string().c_str()), 1);
  ASSERT_EQ(texture.GetFrameCount(), 3);
  // With one second to a frame, the times 0.5, 1.5 and 2.5 fall in the middle of frames 0, 1 and
  // 2.
  texture.SetSequence(0.0f, 1.0f, 0);
  texture.SetTime(0.5f);
  IDirect3DTexture9* first = texture.GetD3DTexture();
  texture.SetTime(1.5f);
  IDirect3DTexture9* second = texture.GetD3DTexture();
  texture.SetTime(2.5f);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  // The same file twice shares one image.
  EXPECT_EQ(texture.GetD3DTexture(), first);
  EXPECT_EQ(texture.GetWidth(), kWidth);

  RVM_Texture other;
  EXPECT_EQ(ErrorOf([&] { gfx->LoadTexture(&other, (folder / "empty.ifl").string().c_str()); }),
            "Empty texture file list");
  // A list that names itself has to end in an error instead of loading itself without end. Any
  // message will do.
  EXPECT_NE(ErrorOf([&] { gfx->LoadTexture(&other, (folder / "self.ifl").string().c_str()); }), "(no error)");
  fs::remove_all("ifl_test");
}

// --- texture records of scene files -----------------------------------------------------------

TEST(TextureRecord, WrittenAndReadBackEqual) {
  RVM_Texture texture;
  // Stages 0 and 2 have names and stage 1 is left empty, so a record that closed the gap would
  // fail. Just names are set, no images, so the test needs no device.
  texture.SetStageFileName(0, "wall.png");
  texture.SetStageFileName(2, "glow.png");
  texture.floatValue = 0.75f;
  MapInfo& first = texture.GetMapInfo(0);
  first.mapType = eDiffuseMap;
  first.texCoordIndex = 1;
  first.mirrorU = 1;
  first.wrapV = 1;
  first.amount = 0.5f;
  auto& track = first.animation.tracks[RVM_TextureAnimation::kRotation];
  track.Resize(2);
  track.GetKey(0).time = 0.0f;
  track.GetKey(0).value = 0.0f;
  track.GetKey(1).time = 2.0f;
  track.GetKey(1).value = 1.0f;
  texture.GetMapInfo(2).mapType = eReflectionMap;
  texture.GetMapInfo(2).animation.values[RVM_TextureAnimation::kScaleU] = 3.0f;

  File file;
  ASSERT_TRUE(file.CreateInMemory(1024));
  ASSERT_TRUE(texture.WriteBinary(file));
  // Writing leaves the position at the end of the record, so it must go back before reading.
  file.Seek(0);
  RVM_Texture back;
  bool reflection = false;
  ASSERT_TRUE(RVM_Texture::ReadBinary(back, file, nullptr, RVM_TextureRecordOptions{}, &reflection));
  EXPECT_TRUE(reflection);
  // The reader must stop exactly where the writer did, because in a scene file other data may
  // follow the record.
  EXPECT_EQ(file.GetPosition(), file.GetCurrentSize());
  EXPECT_STREQ(back.GetStageFileName(0), "wall.png");
  EXPECT_STREQ(back.GetStageFileName(2), "glow.png");
  EXPECT_EQ(back.floatValue, 0.75f);
  EXPECT_EQ(back.videoSource, -1);
  const MapInfo& a = back.GetMapInfo(0);
  EXPECT_EQ(a.mapType, eDiffuseMap);
  EXPECT_EQ(a.texCoordIndex, 1);
  EXPECT_EQ(a.mirrorU, 1);
  EXPECT_EQ(a.mirrorV, 0);
  EXPECT_EQ(a.wrapV, 1);
  EXPECT_EQ(a.amount, 0.5f);
  ASSERT_EQ(a.animation.tracks[RVM_TextureAnimation::kRotation].GetKeyCount(), 2);
  EXPECT_EQ(a.animation.tracks[RVM_TextureAnimation::kRotation].GetKey(1).time, 2.0f);
  EXPECT_EQ(back.GetMapInfo(2).animation.values[RVM_TextureAnimation::kScaleU], 3.0f);
  // The scale was written without a call to UpdateMatrix, so the active flag shows that reading
  // also worked out the matrix.
  EXPECT_EQ(back.GetMapInfo(2).matrixActive, 1);
  EXPECT_EQ(back.FindMapType(), 3);

  // Written again, the bytes are the same.
  File again;
  // Comparing a second writing byte by byte also covers fields not checked singly above. The sizes
  // are asserted first, as memcmp would otherwise run past the shorter buffer.
  ASSERT_TRUE(again.CreateInMemory(1024));
  ASSERT_TRUE(back.WriteBinary(again));
  ASSERT_EQ(again.GetCurrentSize(), file.GetCurrentSize());
  EXPECT_EQ(std::memcmp(again.GetBuffer(), file.GetBuffer(), size_t(file.GetCurrentSize())), 0);

  // A record cut short fails without reading past its end.
  File cut;
  ASSERT_TRUE(cut.CreateInMemory(64));
  // The 40 bytes end inside the record. The reader may report this by returning false or by
  // throwing ErrorMsg, and both count as failure. Starting with read as true makes sure that one
  // of them really happened.
  cut.Write(file.GetBuffer(), 40);
  cut.Seek(0);
  RVM_Texture partial;
  bool read = true;
  try {
    read = RVM_Texture::ReadBinary(partial, cut, nullptr, RVM_TextureRecordOptions{});
  } catch (const ErrorMsg&) {
    read = false;
  }
  EXPECT_FALSE(read);
}

TEST(TextureRecord, OlderVersionsCarryMapCodesAndExtraBlocks) {
  // Version 104: per stage the record, its name and a map code; then four dropped blocks.
  File file;
  ASSERT_TRUE(file.CreateInMemory(1024));
  // The six leading values and the items after them must be written in the order and width in
  // which this version is read. One wrong size would shift everything behind it.
  for (int32_t v : {1, 0, 0, 0, 0, -1}) file.Write(v);
  // Codes 1, 3 and 8 become a diffuse, a reflection and a self-illumination map. The fourth stage
  // has code 4 but no name, so its type must be eNone.
  const int64_t codes[4] = {1, 3, 8, 4};
  const char* names[4] = {"a.png", "b.png", "c.png", ""};
  for (int i = 0; i < 4; ++i) {
    RVM_Texture::WriteStageRecord(file, MapInfo{});
    file.WriteString(String(names[i]));
    file.Write(codes[i]);
  }
  // One string and one 64-bit number for each of four blocks, which the reader has to step over
  // without keeping them.
  for (int i = 0; i < 4; ++i) {
    file.WriteString(String("dropped"));
    file.Write(int64_t{7});
  }
  // A marker right behind the record: if the reader took too few or too many bytes, reading it
  // back would give another value.
  file.Write(int32_t{0x12345678});
  file.Seek(0);
  RVM_TextureRecordOptions options;
  options.version = 104;
  RVM_Texture texture;
  bool reflection = false;
  ASSERT_TRUE(RVM_Texture::ReadBinary(texture, file, nullptr, options, &reflection));
  EXPECT_TRUE(reflection);
  EXPECT_EQ(texture.GetMapInfo(0).mapType, eDiffuseMap);
  EXPECT_EQ(texture.GetMapInfo(1).mapType, eReflectionMap);
  EXPECT_EQ(texture.GetMapInfo(2).mapType, eSelfIllumMap);
  // An empty name gives no map whatever its code.
  EXPECT_EQ(texture.GetMapInfo(3).mapType, eNone);
  int32_t after = 0;
  file.Read(after);
  EXPECT_EQ(after, 0x12345678);
}

TEST_F(TextureStagesTest, SceneRecordsLoadTheirStagesPacked) {
  namespace fs = std::filesystem;
  fs::create_directories("record_test");
  fs::copy_file(std::string(BRASK_TEST_DATA) + "/fog.png", "record_test/glow.png", fs::copy_options::overwrite_existing);
  gfx->SetTextureSearchDirectories("record_test", nullptr);
  RVM_Texture texture;
  // The first stage names a file that does not exist and the second one that does, which makes the
  // loaded stage move down.
  texture.SetStageFileName(0, "missing.png");
  texture.GetMapInfo(0).mapType = eDiffuseMap;
  texture.SetStageFileName(1, "glow.png");
  texture.GetMapInfo(1).mapType = eSelfIllumMap;
  // A setting other than the default, so the move to stage 0 can be seen to carry the whole map
  // record and not just the image and name.
  texture.GetMapInfo(1).wrapU = 1;
  File file;
  ASSERT_TRUE(file.CreateInMemory(1024));
  ASSERT_TRUE(texture.WriteBinary(file));
  file.Seek(0);
  RVM_TextureRecordOptions options;
  options.loadTextures = true;
  options.sceneFile = "box.3sc";
  RVM_Texture loaded;
  // A missing image is no reason for the read to fail: it is logged with the name of the scene
  // file, and the remaining stages still load.
  ASSERT_TRUE(RVM_Texture::ReadBinary(loaded, file, gfx.get(), options));
  EXPECT_NE(Log().find("File 'box.3sc': Can not open texture: missing.png"), std::string::npos);
  // The one stage that loads moves to stage 0 with its map.
  EXPECT_TRUE(loaded.HasData());
  EXPECT_EQ(loaded.GetMapInfo(0).mapType, eSelfIllumMap);
  EXPECT_EQ(loaded.GetMapInfo(0).wrapU, 1);
  EXPECT_STREQ(loaded.GetStageFileName(0), "glow.png");
  EXPECT_EQ(loaded.GetMapInfo(1).mapType, eNone);
  EXPECT_EQ(loaded.GetWidth(), kWidth);
  // Self-illumination switched off: nothing loads.
  gfx->selfIllumMapsOn = false;
  // The same bytes are read again with the switch off. Stage 0 is still missing and stage 1 is now
  // skipped, so no image remains, yet the read itself succeeds.
  file.Seek(0);
  RVM_Texture none;
  ASSERT_TRUE(RVM_Texture::ReadBinary(none, file, gfx.get(), options));
  EXPECT_FALSE(none.HasData());
  loaded.Release();
  fs::remove_all("record_test");
}
