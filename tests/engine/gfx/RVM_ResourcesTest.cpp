// Resource managers, colour key tracks, resource-path checks, display-mode refresh rates,
// texture compression, the gamma ramp and the memory estimates.

#include <gtest/gtest.h>

#include <string>

#include "GfxTestSupport.h"
#include "core/File.h"
#include "engine/gfx/RVM_ColorSpline.h"
#include "engine/gfx/RVM_ResourceManager.h"

namespace {

int g_Handles[4];

// One value fills all four channels, so a check of a single channel stands for the key. The
// tangents keep their defaults, which the Hermite test relies on being flat.
RVM_ColorKey Key(float time, float value) {
  RVM_ColorKey key;
  key.time = time;
  key.value = {value, value, value, value};
  return key;
}

}  // namespace

TEST(RVM_ResourceManagerTest, SharingByIdNameAndHandle) {
  RVM_ImageResourceManager manager;
  EXPECT_STREQ(manager.GetName(), "ResourceManager");
  int a = manager.Add(&g_Handles[0], "textures\\wall.png", "second");
  EXPECT_EQ(a, 0);
  EXPECT_EQ(manager.GetRefCount(a), 1);
  EXPECT_EQ(manager.AcquireByName("Textures\\Wall.PNG"), a);
  EXPECT_EQ(manager.GetRefCount(a), 2);
  // A miss returns -1 and takes no reference. The 4 expected below is one from Add and one each
  // from the name, the handle and the id.
  EXPECT_EQ(manager.AcquireByName("textures\\floor.png"), -1);
  EXPECT_EQ(manager.AcquireByHandle(&g_Handles[0]), a);
  EXPECT_EQ(manager.AcquireByHandle(&g_Handles[1]), -1);
  EXPECT_EQ(manager.Acquire(a), a);
  EXPECT_EQ(manager.GetRefCount(a), 4);
  EXPECT_EQ(manager.GetHandle(a), &g_Handles[0]);
  EXPECT_EQ(manager.GetEntry(0)->secondName, String("second"));
  // Unacquire returns 0 while references remain, here 4 down to 1, and 1 when the last one goes
  // and the entry is freed.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(manager.Unacquire(a), 0);
  EXPECT_EQ(manager.Unacquire(a), 1);
  EXPECT_FALSE(manager.IsValidId(a));
  EXPECT_EQ(manager.GetCount(), 0);
  // The freed slot is taken again.
  EXPECT_EQ(manager.Add(&g_Handles[2], "b", ""), a);
  EXPECT_EQ(manager.Add(&g_Handles[3], "c", ""), 1);
  EXPECT_EQ(manager.GetCount(), 2);

  // -1 passes through; unknown ids and empty names are errors.
  EXPECT_EQ(manager.Acquire(-1), -1);
  EXPECT_EQ(manager.Unacquire(-1), 1);
  EXPECT_EQ(manager.GetRefCount(-1), 0);
  // Yields a fixed text when nothing is thrown, so a missing error fails the comparison with a
  // readable message.
  auto errorOf = [](auto call) {
    try {
      call();
    } catch (const RVM_Error& e) {
      return std::string(e.text);
    }
    return std::string("(no error)");
  };
  EXPECT_EQ(errorOf([&] { manager.Acquire(50); }), "Invalid ID number in Acquire:50");
  EXPECT_EQ(errorOf([&] { manager.Unacquire(7); }), "Invalid ID number in Unacquire");
  EXPECT_EQ(errorOf([&] { manager.AcquireByName(""); }), "Invalid file name in Acquire!");

  RVM_ResourceBase holder;
  EXPECT_FALSE(holder.IsValid());
  // Filled by hand, without an Acquire. Validity depends on the entry's handle too: clearing it
  // below makes the holder invalid with manager and id unchanged.
  holder.manager = &manager;
  holder.resourceId = 1;
  EXPECT_TRUE(holder.IsValid());
  manager.SetHandle(1, nullptr);
  EXPECT_FALSE(holder.IsValid());
}

TEST(ColorSplineTest, LinearStepAndLoopingTracks) {
  ColorSpline track;
  track.interpolation = 0;
  track.keys = {Key(0, 0), Key(1, 1)};
  EXPECT_FLOAT_EQ(track.Evaluate(0.25).r, 0.25f);
  EXPECT_FLOAT_EQ(track.Evaluate(0.25).a, 0.25f);
  EXPECT_FLOAT_EQ(track.Evaluate(-1).g, 0.0f);
  EXPECT_FLOAT_EQ(track.Evaluate(5).b, 1.0f);

  track.loop = true;
  // The period runs past the last key at 1, and the stretch from 1 to 2 leads back to key 0.
  // Negative times wrap upwards: -0.5 plus one period and -2.5 plus two both land on 1.5.
  track.loopEnd = 2;
  EXPECT_FLOAT_EQ(track.Evaluate(1.5).r, 0.5f);  // halfway from key 1 back to key 0
  EXPECT_FLOAT_EQ(track.Evaluate(2.5).r, track.Evaluate(0.5).r);
  EXPECT_FLOAT_EQ(track.Evaluate(-0.5).r, track.Evaluate(1.5).r);
  EXPECT_FLOAT_EQ(track.Evaluate(-2.5).r, track.Evaluate(1.5).r);

  ColorSpline step;
  step.interpolation = -1;
  step.keys = {Key(0, 3), Key(1, 7), Key(2, 9)};
  EXPECT_FLOAT_EQ(step.Evaluate(0.9).r, 3.0f);
  EXPECT_FLOAT_EQ(step.Evaluate(1.5).r, 7.0f);

  // Equal key times and a period of 0 have no span to divide by.
  ColorSpline degenerate;
  degenerate.interpolation = 0;
  degenerate.keys = {Key(0, 1), Key(1, 2), Key(1, 4), Key(3, 6)};
  // Of the two keys at time 1 the later one starts the segment: halfway from 4 to 6 is 5, where
  // the earlier key's 2 would give 4.
  EXPECT_FLOAT_EQ(degenerate.Evaluate(2).r, 5.0f);
  degenerate.loop = true;
  degenerate.loopEnd = 0;
  // A looping track with no period gives the first key's value; plain interpolation at 0.5 would
  // give 1.5.
  EXPECT_FLOAT_EQ(degenerate.Evaluate(0.5).r, 1.0f);
}

TEST(ColorSplineTest, HermiteWithFlatTangents) {
  ColorSpline track;
  track.keys = {Key(0, 0), Key(4, 1)};
  EXPECT_FLOAT_EQ(track.Evaluate(2).r, 0.5f);
  float nearStart = track.Evaluate(0.4).r;
  // With flat tangents the weight is 3u² - 2u³. Time 0.4 of 4 is u = 0.1, giving 0.028, below half
  // of the linear 0.1; time 3.6 mirrors it with 0.972.
  EXPECT_LT(nearStart, 0.1f * 0.5f);
  EXPECT_GT(track.Evaluate(3.6).r, 0.95f);
  // Tangents are per segment: an out-tangent of 1 with the in-tangent 0 bends the curve.
  track.keys[0].outTangent = {1, 1, 1, 1};
  // The out-tangent's weight at u = 0.5 is u³ - 2u² + u = 0.125. It is not multiplied by the
  // segment's length of 4, which would add 0.5 instead.
  EXPECT_FLOAT_EQ(track.Evaluate(2).r, 0.5f + 0.125f);
}

TEST(ColorSplineTest, FileRecordRoundTrip) {
  ColorSpline track;
  track.interpolation = 0;
  track.loop = true;
  track.tangentsComputed = true;
  track.loopEnd = 9.5f;
  track.keys = {Key(0, 1), Key(2, 3), Key(4, 5)};
  track.keys[1].inTangent.g = -2;
  File file;
  file.CreateInMemory(0);
  EXPECT_TRUE(track.Write(file));
  // The header takes 14 bytes: two 32-bit integers, two flag bytes and a float. A key takes 52:
  // its time and three four-channel colours, 13 floats.
  EXPECT_EQ(file.GetCurrentSize(), 14 + 3 * 52);
  file.Seek(0);
  ColorSpline back;
  EXPECT_TRUE(back.Read(file));
  EXPECT_EQ(back.GetKeyCount(), 3);
  EXPECT_EQ(back.interpolation, 0);
  EXPECT_TRUE(back.loop);
  EXPECT_TRUE(back.tangentsComputed);
  EXPECT_EQ(back.loopEnd, 9.5f);
  EXPECT_EQ(back.keys[1].inTangent.g, -2.0f);
  EXPECT_EQ(back.keys[2].value.a, 5.0f);
  ColorSpline copy;
  copy.CopyFrom(back);
  EXPECT_EQ(copy.keys[2].time, 4.0f);

  // A count of 0 reads no keys; a count beyond the file reads nothing and reports.
  File empty;
  empty.CreateInMemory(0);
  ColorSpline none;
  none.Write(empty);
  empty.Seek(0);
  EXPECT_TRUE(copy.Read(empty));
  EXPECT_EQ(copy.GetKeyCount(), 0);
  File truncated;
  truncated.CreateInMemory(0);
  truncated.Write(int32_t{100000000});
  truncated.Write(int32_t{0});
  truncated.Write(static_cast<unsigned char>(0));
  truncated.Write(static_cast<unsigned char>(0));
  truncated.Write(0.0f);
  truncated.Seek(0);
  // With throwing off, the short file shows in Read's result. The three keys that back held before
  // are gone afterwards as well.
  truncated.SetThrowOnError(false);
  EXPECT_FALSE(back.Read(truncated));
  EXPECT_EQ(back.GetKeyCount(), 0);
}

TEST_F(GfxTest, ResourcePathChecks) {
  // A single leading slash of either kind already makes a path absolute, and two backslashes make
  // it a network path. One-letter and empty names count as relative.
  const struct {
    const char* name;
    bool relative;
    const char* warning;
  } cases[] = {
      {"\\\\server\\share\\tex.dds", false, "Network file accessed: '\\\\server\\share\\tex.dds'"},
      {"c:\\textures\\tex.dds", false, "Absolute file path: 'c:\\textures\\tex.dds'"},
      {"\\textures\\tex.dds", false, "Absolute file path: '\\textures\\tex.dds'"},
      {"/textures/tex.dds", false, "Absolute file path: '/textures/tex.dds'"},
      {"textures\\tex.dds", true, nullptr},
      {"t", true, nullptr},
      {"", true, nullptr},
  };
  EXPECT_EQ(gfx->GetResourcePathCheckLevel(), 2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int warnings = RVM_GetWarningCount();
    EXPECT_EQ(gfx->CheckResourcePath(c.name), c.relative);
    EXPECT_EQ(RVM_GetWarningCount() > warnings, !c.relative);
    if (c.warning) {
      EXPECT_NE(Log().find(std::string("Warning:RVM_Gfx: ") + c.warning + "\n"), std::string::npos);
    }
  }
}

TEST_F(GfxTest, DisplayModeRefreshAndCompression) {
  const D3DDISPLAYMODE modes[] = {{1024, 768, 60, D3DFMT_X8R8G8B8},
                                  {1024, 768, 85, D3DFMT_X8R8G8B8},
                                  {1024, 768, 75, D3DFMT_X8R8G8B8},
                                  {800, 600, 100, D3DFMT_X8R8G8B8}};
  D3D9TestSetDisplayModes(modes, 4);
  // A rate of 0 asks for the highest at this size: 85, neither the last in the list nor the 100 of
  // 800 by 600. The alpha format matches the X8 modes.
  D3DDISPLAYMODE wanted = {1024, 768, 0, D3DFMT_A8R8G8B8};
  EXPECT_TRUE(gfx->FindDisplayModeRefresh(wanted));
  EXPECT_EQ(wanted.RefreshRate, 85u);
  // A rate other than 0 must match exactly: 70 lies between 60 and 75 and fails.
  wanted = {1024, 768, 70, D3DFMT_X8R8G8B8};
  EXPECT_FALSE(gfx->FindDisplayModeRefresh(wanted));
  wanted.RefreshRate = 75;
  EXPECT_TRUE(gfx->FindDisplayModeRefresh(wanted));
  wanted = {640, 480, 0, D3DFMT_X8R8G8B8};
  EXPECT_FALSE(gfx->FindDisplayModeRefresh(wanted));

  // Without a device compression cannot be checked; level 0 checks nothing.
  EXPECT_EQ(ErrorOf([&] { gfx->CheckTextureCompression(1, 100); }), "Texture compression DXT1 not supported by hardware");
  EXPECT_TRUE(gfx->CheckTextureCompression(0, 5));
  EXPECT_EQ(gfx->GetTextureCompression(), 0);
  EXPECT_EQ(gfx->GetCompressionThreshold(), 5);
  D3D9TestSetDisplayModes(nullptr, 0);
  ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
  EXPECT_TRUE(gfx->CheckTextureCompression(2, 4096));
  EXPECT_EQ(gfx->GetTextureCompression(), 2);
  EXPECT_EQ(gfx->GetCompressionThreshold(), 4096);

  // DXT1 packs 16 pixels into 8 bytes and DXT3 into 16, hence 0.5 and 1. The function answers 0
  // for a format it does not size.
  const struct {
    D3DFORMAT format;
    float bytes;
  } sizes[] = {{D3DFMT_R8G8B8, 3},   {D3DFMT_X8R8G8B8, 4}, {D3DFMT_A4R4G4B4, 2}, {D3DFMT_D16, 2},
               {D3DFMT_DXT1, 0.5f},  {D3DFMT_DXT3, 1},     {D3DFMT_X1R5G5B5, 0}, {D3DFMT_L8, 0}};
  for (const auto& size : sizes) EXPECT_EQ(RVM_Gfx::BytesPerPixel(size.format), size.bytes) << size.format;
}

namespace {
void NoCalibration(D3DCAPS9& caps) { caps.Caps2 &= ~D3DCAPS2_CANCALIBRATEGAMMA; }
void NoGamma(D3DCAPS9& caps) { caps.Caps2 &= ~D3DCAPS2_FULLSCREENGAMMA; }
}  // namespace

TEST_F(GfxTest, GammaRampSurvivesAReset) {
  D3D9TestAdjustCaps(NoCalibration);
  ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
  EXPECT_TRUE(gfx->SetGammaRamp(nullptr, false));
  // A null ramp stores the identity, entry i being i * 257, so entry 255 reaches 65535.
  EXPECT_EQ(gfx->GetStoredGammaRamp().red[1], 257);
  EXPECT_EQ(gfx->GetStoredGammaRamp().blue[255], 65535);
  D3DGAMMARAMP ramp = {};
  // Differs from the identity at the entry read back, 1000 against 2570, so the check after the
  // reset shows that this ramp was put back.
  for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<uint16_t>(i * 100);
  EXPECT_FALSE(gfx->SetGammaRamp(&ramp, true));  // set, but without the calibration asked for
  D3DGAMMARAMP device;
  gfx->GetDevice()->GetGammaRamp(0, &device);
  EXPECT_EQ(device.green[10], 1000);
  EXPECT_EQ(gfx->ResetDevice(-1), 1);
  gfx->GetDevice()->GetGammaRamp(0, &device);
  EXPECT_EQ(device.green[10], 1000);

  D3D9TestAdjustCaps(NoGamma);
  gfx = std::make_unique<RVM_Gfx>();
  gfx->appSettings.window = window;
  ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
  EXPECT_FALSE(gfx->SetGammaRamp(&ramp, false));
  // The refused ramp leaves the identity in store: 2 * 257 = 514, not the 200 passed in.
  EXPECT_EQ(gfx->GetStoredGammaRamp().red[2], 514);
}

TEST_F(GfxTest, TextureMemoryCountsEveryLevelOfManagedTextures) {
  ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
  uint32_t before = gfx->GetTextureMemory();
  {
    RVM_Texture texture;
    gfx->CreateTexture(&texture, 256, 256, 4, D3DFMT_A8R8G8B8, 0);
    // A level count of 0 makes the full chain from 256 down to 1: 87381 pixels at 4 bytes each.
    EXPECT_EQ(gfx->GetTextureMemory() - before, 349524u);
    RVM_Texture shared;
    // A clone adds a reference to the same entry, so the memory is counted once and the data
    // outlives the release of the original.
    shared.Clone(texture);
    EXPECT_EQ(gfx->GetTextureManager().GetRefCount(shared.resourceId), 2);
    EXPECT_EQ(gfx->GetTextureMemory() - before, 349524u);
    texture.Release();
    EXPECT_TRUE(shared.HasData());
    EXPECT_EQ(gfx->GetTextureManager().GetRefCount(shared.resourceId), 1);
  }
  // The end of the scope dropped the last reference, held by shared.
  EXPECT_EQ(gfx->GetTextureMemory(), before);
  EXPECT_EQ(gfx->GetMeshMemory(), 0u);
}
