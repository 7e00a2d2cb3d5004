// The state layer: shadowed setters, requested values across resets, nesting, blend modes
// and sampling.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "GfxTestSupport.h"

namespace {

// Holds the device-side view of each test: the helpers read states back from the Direct3D device,
// not from gfx, so a test compares what was asked of the layer with what arrived. Device() looks
// the device up on each use, which lets a test replace gfx with a new object and go on using the
// same helpers.
class GfxStatesTest : public GfxTest {
 protected:
  // The base SetUp has to run first, as the next line already uses gfx. A fatal failure here makes
  // GoogleTest skip the test body, so the tests may rely on a device.
  void SetUp() override {
    GfxTest::SetUp();
    ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
  }
  IDirect3DDevice9* Device() { return gfx->GetDevice(); }
  uint64_t Calls() { return Device()->TestStateCallCount(); }
  // The device calls one operation makes.
  uint64_t CallsOf(const std::function<void()>& operation) {
    // The result is the difference of two readings of a running counter, so earlier calls do not
    // matter. The operation must leave the same device in place, or the two readings would come
    // from different counters.
    uint64_t before = Calls();
    operation();
    return Calls() - before;
  }
  uint32_t RenderState(D3DRENDERSTATETYPE state) {
    // Starts at 0 so that a failed query yields a defined value; the failure itself is recorded by
    // the expectation and the test carries on.
    uint32_t value = 0;
    EXPECT_EQ(Device()->GetRenderState(state, &value), D3D_OK);
    return value;
  }
  uint32_t StageState(int stage, D3DTEXTURESTAGESTATETYPE type) {
    uint32_t value = 0;
    EXPECT_EQ(Device()->GetTextureStageState(static_cast<uint32_t>(stage), type, &value), D3D_OK);
    return value;
  }
  uint32_t SamplerState(int stage, D3DSAMPLERSTATETYPE type) {
    uint32_t value = 0;
    EXPECT_EQ(Device()->GetSamplerState(static_cast<uint32_t>(stage), type, &value), D3D_OK);
    return value;
  }
  // Direct3D 9 takes float states as the bits of a 32-bit integer. Copying the bytes gives the
  // float back, where a cast would convert the number: 0x3E800000 becomes 0.25, not 1048576000.
  static float AsFloat(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
};

// PointSizeCaps receives nothing but the caps, so a test hands it the wanted maximum through this
// global, which must be set before the device is created.
float g_MaxPointSize = 256.0f;
void PointSizeCaps(D3DCAPS9& caps) { caps.MaxPointSize = g_MaxPointSize; }
// Clears just these two bits and leaves the other capabilities of the device as they were.
void NoMipmapsNoWBuffer(D3DCAPS9& caps) {
  caps.TextureCaps &= ~D3DPTEXTURECAPS_MIPMAP;
  caps.RasterCaps &= ~D3DPRASTERCAPS_WBUFFER;
}
void WithWBuffer(D3DCAPS9& caps) { caps.RasterCaps |= D3DPRASTERCAPS_WBUFFER; }

}  // namespace

TEST_F(GfxStatesTest, ShadowedSettersSendOnlyChangesUntilInvalidated) {
  // The first call of each row must change something, so its value has to differ from what the
  // layer holds right after the device is created. A new row with a value already in force would
  // fail the first expectation below.
  const struct {
    const char* name;
    std::function<void()> set;
  } setters[] = {
      {"SetColorOp", [&] { gfx->SetColorOp(0, D3DTOP_ADD); }},
      {"SetColorArg2", [&] { gfx->SetColorArg2(3, D3DTA_TFACTOR); }},
      {"SetAlphaOp", [&] { gfx->SetAlphaOp(7, D3DTOP_MODULATE); }},
      {"SetTexCoordIndex", [&] { gfx->SetTexCoordIndex(1, 2); }},
      {"SetAlphaBlendEnable", [&] { gfx->SetAlphaBlendEnable(true); }},
      {"SetSpecularEnable", [&] { gfx->SetSpecularEnable(true); }},
      {"SetLighting", [&] { gfx->SetLighting(false); }},
      {"SetZWriteEnable", [&] { gfx->SetZWriteEnable(false); }},
      {"SetStencilEnable", [&] { gfx->SetStencilEnable(true); }},
      {"SetAlphaWriteEnable", [&] { gfx->SetAlphaWriteEnable(false); }},
      {"SetVertexBlend", [&] { gfx->SetVertexBlend(2); }},
      {"SetUserClipPlaneEnable", [&] { gfx->SetUserClipPlaneEnable(true); }},
      {"SetCullMode", [&] { gfx->SetCullMode(1); }},
      {"LightEnable", [&] { gfx->LightEnable(3, true); }},
      {"SetTextureAddressU", [&] { gfx->SetTextureAddressU(2, D3DTADDRESS_CLAMP); }},
      {"SetAlphaTest", [&] { gfx->SetAlphaTest(1, 20); }},
  };
  // Each setter runs twice: the first call must reach the device, the repeat must be stopped by
  // the shadow. The first check is a lower bound because one setter may send several states, as
  // SetAlphaTest does with enable, function and reference.
  for (const auto& setter : setters) {
    SCOPED_TRACE(setter.name);
    EXPECT_GE(CallsOf(setter.set), 1u);
    EXPECT_EQ(CallsOf(setter.set), 0u);
  }
  // The device still holds these values, yet they must go out again: after this call the layer may
  // not assume anything about the device.
  gfx->InvalidateStateCache();
  for (const auto& setter : setters) {
    SCOPED_TRACE(setter.name);
    EXPECT_GE(CallsOf(setter.set), 1u);
  }
  EXPECT_EQ(StageState(0, D3DTSS_COLOROP), D3DTOP_ADD);
  EXPECT_EQ(StageState(3, D3DTSS_COLORARG2), D3DTA_TFACTOR);
  // The layer's own numbers are translated on the way: cull mode 1 arrives as D3DCULL_CW, and the
  // clip plane flag as a bit mask in which 1 stands for plane 0.
  EXPECT_EQ(RenderState(D3DRS_CULLMODE), D3DCULL_CW);
  EXPECT_EQ(RenderState(D3DRS_CLIPPLANEENABLE), 1u);
  int32_t enabled = 0;
  Device()->GetLightEnable(3, &enabled);
  EXPECT_EQ(enabled, 1);

  // A state set directly leaves the shadow unknown: the shadowed setter sends again.
  gfx->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
  // The shadow held true from the loop above. Had the direct write not marked it unknown, this
  // call would be taken for a repeat and blending would stay off.
  EXPECT_EQ(CallsOf([&] { gfx->SetAlphaBlendEnable(true); }), 1u);
  EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), 1u);
  gfx->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  EXPECT_EQ(CallsOf([&] { gfx->SetColorOp(0, 4); }), 1u);
}

TEST_F(GfxStatesTest, FailedDeviceCallsReportTheirMessage) {
  // The numbers in the messages are raw Direct3D values: state 137 is D3DRS_LIGHTING, stage type 1
  // is D3DTSS_COLOROP, and sampler type 5 with value 2 is D3DSAMP_MAGFILTER with D3DTEXF_LINEAR.
  const struct {
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {[&] { gfx->SetLighting(false); }, " SetRenderState (state 137, value: 0 failed: D3DERR_INVALIDCALL"},
      {[&] { gfx->SetColorOp(2, 7); }, " SetTextureStageState failed: D3DERR_INVALIDCALL (stage 2, type 1, value 7)"},
      {[&] { gfx->SetFVF(0x1C4); }, "Failed to set flexible vertex format: D3DERR_INVALIDCALL"},
      {[&] { gfx->LightEnable(1, true); }, " LightEnable failed: D3DERR_INVALIDCALL"},
      {[&] { gfx->SetTextureFilter(0, 1); }, " SetSamplerState failed: D3DERR_INVALIDCALL (stage 0, type 5, value 2)"},
      {[&] { gfx->SetTransform(D3DTS_VIEW, RVM_Matrix::Identity()); }, "SetTransform failed: D3DERR_INVALIDCALL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Arms a failure for the next state call, so the case must really reach the device. A value
    // that the shadow already holds would be skipped and report no message.
    Device()->TestFailNextStateCall(D3DERR_INVALIDCALL);
    EXPECT_EQ(ErrorOf(c.call), c.message);
    EXPECT_EQ(gfx->lastResult, D3DERR_INVALIDCALL);
  }
  // The shadow already holds the value: the same call again sends nothing.
  EXPECT_EQ(CallsOf([&] { gfx->SetLighting(false); }), 0u);
  // Stage and light numbers beyond the 8 shadows are refused before anything is written.
  EXPECT_EQ(ErrorOf([&] { gfx->SetColorOp(8, 4); }), "Invalid texture stage in SetTextureStageState: 8");
  EXPECT_EQ(ErrorOf([&] { gfx->LightEnable(-1, true); }), "Invalid light index in LightEnable: -1");
}

// Lighting, culling and depth writes are set against the Direct3D defaults, so a reset device that
// was not given its states again would fail the checks.
TEST_F(GfxStatesTest, RequestedStatesSurviveAReset) {
  gfx->SetLighting(false);
  gfx->SetSpecularEnable(true);
  gfx->SetBlendMode(7, 128);
  gfx->SetColorOp(0, D3DTOP_SELECTARG1);
  gfx->SetColorArg1(0, D3DTA_DIFFUSE);
  gfx->SetCullMode(0);
  gfx->SetZWriteEnable(false);
  gfx->SetAlphaTest(1, 40);
  gfx->SetAmbient(0xFF102030u);
  RVM_FogRecord fog = LinearFog(0xFF808080u, 10.0f, 500.0f);
  gfx->SetFog(fog);
  gfx->SetFogEnable(true);
  gfx->SetTextureAddressMode(0, D3DTADDRESS_CLAMP);

  // A resize resets the device, which forgets every state.
  SDL_SetWindowSize(window, 300, 200);
  // This Present finds the changed window size, resets the device and returns 0.
  EXPECT_EQ(gfx->Present(), 0);
  EXPECT_EQ(Device()->GetResetCount(), 1);

  EXPECT_EQ(RenderState(D3DRS_LIGHTING), 0u);
  EXPECT_EQ(RenderState(D3DRS_SPECULARENABLE), 1u);
  EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), 1u);
  EXPECT_EQ(RenderState(D3DRS_SRCBLEND), D3DBLEND_SRCALPHA);
  EXPECT_EQ(RenderState(D3DRS_DESTBLEND), D3DBLEND_INVSRCALPHA);
  // The top byte of the texture factor carries the constant alpha, here the 128 given to
  // SetBlendMode; the shift drops the colour bytes.
  EXPECT_EQ(RenderState(D3DRS_TEXTUREFACTOR) >> 24, 128u);
  // Not requested in this test: dithering, like the linear filter and the normalizing of normals
  // below, is a state the layer sets by itself and must also send again.
  EXPECT_EQ(RenderState(D3DRS_DITHERENABLE), 1u);
  EXPECT_EQ(StageState(0, D3DTSS_COLOROP), D3DTOP_SELECTARG1);
  EXPECT_EQ(StageState(0, D3DTSS_COLORARG1), D3DTA_DIFFUSE);
  EXPECT_EQ(StageState(0, D3DTSS_ALPHAOP), D3DTOP_MODULATE);
  EXPECT_EQ(StageState(1, D3DTSS_ALPHAOP), D3DTOP_DISABLE);
  EXPECT_EQ(RenderState(D3DRS_CULLMODE), D3DCULL_NONE);
  EXPECT_EQ(RenderState(D3DRS_ZWRITEENABLE), 0u);
  EXPECT_EQ(RenderState(D3DRS_ALPHATESTENABLE), 1u);
  EXPECT_EQ(RenderState(D3DRS_ALPHAREF), 40u);
  EXPECT_EQ(RenderState(D3DRS_AMBIENT), 0xFF102030u);
  EXPECT_EQ(RenderState(D3DRS_FOGENABLE), 1u);
  EXPECT_EQ(RenderState(D3DRS_FOGTABLEMODE), D3DFOG_LINEAR);
  EXPECT_FLOAT_EQ(AsFloat(RenderState(D3DRS_FOGEND)), 500.0f);
  EXPECT_EQ(SamplerState(0, D3DSAMP_ADDRESSU), D3DTADDRESS_CLAMP);
  // Clamping was requested for stage 0 alone, so the neighbouring stage must come back with
  // wrapping.
  EXPECT_EQ(SamplerState(1, D3DSAMP_ADDRESSU), D3DTADDRESS_WRAP);
  EXPECT_EQ(SamplerState(0, D3DSAMP_MAGFILTER), D3DTEXF_LINEAR);
  EXPECT_EQ(RenderState(D3DRS_NORMALIZENORMALS), 1u);
  EXPECT_FALSE(gfx->GetRequestedLighting());
  EXPECT_EQ(gfx->GetViewport().Width, 300u);
  // The shadows follow the new device: the same requests send nothing more.
  EXPECT_EQ(CallsOf([&] {
              gfx->SetLighting(false);
              gfx->SetCullMode(0);
              gfx->SetColorOp(0, D3DTOP_SELECTARG1);
            }),
            0u);
}

// DisableLighting and RestoreLighting count their nesting. Two disables need two restores: after
// the first one lighting is still off, and the second returns to the requested value.
TEST_F(GfxStatesTest, LightingNesting) {
  gfx->SetLighting(true);
  gfx->DisableLighting();
  gfx->DisableLighting();
  gfx->RestoreLighting();
  EXPECT_EQ(RenderState(D3DRS_LIGHTING), 0u);
  gfx->RestoreLighting();
  EXPECT_EQ(RenderState(D3DRS_LIGHTING), 1u);

  // Requested off: the last restore leaves lighting off.
  gfx->SetLighting(false);
  gfx->DisableLighting();
  gfx->RestoreLighting();
  EXPECT_EQ(RenderState(D3DRS_LIGHTING), 0u);

  // SetLighting while nested resets the count: a later restore does nothing.
  gfx->DisableLighting();
  gfx->SetLighting(true);
  EXPECT_EQ(RenderState(D3DRS_LIGHTING), 1u);
  EXPECT_EQ(CallsOf([&] { gfx->RestoreLighting(); }), 0u);

  // The unlit tint goes into the texture factor and colour argument 2 while lighting is off.
  D3DCOLOR tint = 0x00336699u;
  // The factor joins two sources: alpha 100, which is 0x64, from the blend mode, and the colour
  // 0x336699 from the tint. The tint's own top byte, 0x00, is not used, hence 0x64336699.
  gfx->SetBlendMode(7, 100);
  gfx->SetLighting(false, &tint);
  gfx->ApplyUnlitTintArg2(0);
  EXPECT_EQ(RenderState(D3DRS_TEXTUREFACTOR), 0x64336699u);
  EXPECT_EQ(StageState(0, D3DTSS_COLORARG2), D3DTA_TFACTOR);
  gfx->SetLighting(true);
  gfx->ApplyUnlitTintArg2(0);
  EXPECT_EQ(StageState(0, D3DTSS_COLORARG2), D3DTA_DIFFUSE);
  EXPECT_EQ(CallsOf([&] { gfx->ApplyUnlitTintArg2(0); }), 0u);
}

TEST_F(GfxStatesTest, ZBufferNestingAndModes) {
  // With depth testing requested off, disabling and restoring end where they began, so the restore
  // has nothing to send.
  gfx->SetZBufferMode(0);
  gfx->DisableZBuffer();
  EXPECT_EQ(CallsOf([&] { gfx->RestoreZBuffer(); }), 0u);
  gfx->SetZBufferMode(1);
  gfx->DisableZBuffer();
  gfx->DisableZBuffer();
  gfx->RestoreZBuffer();
  EXPECT_EQ(RenderState(D3DRS_ZENABLE), 0u);
  gfx->RestoreZBuffer();
  EXPECT_EQ(RenderState(D3DRS_ZENABLE), 1u);
  // No w-buffering on this device: mode 2 becomes 1.
  gfx->SetZBufferMode(2);
  EXPECT_EQ(RenderState(D3DRS_ZENABLE), 1u);
  // The fallback replaces the request itself, not just the value sent: asking for the mode
  // afterwards gives 1, not 2.
  EXPECT_EQ(gfx->GetRequestedZMode(), 1u);
}

TEST_F(GfxStatesTest, WBufferWhereTheDeviceHasIt) {
  // The adjusted capabilities must be in place before CreateDevice and are removed right after it,
  // so that devices created later do not inherit them. The new gfx starts with its own settings
  // and needs the window again.
  D3D9TestAdjustCaps(WithWBuffer);
  gfx = std::make_unique<RVM_Gfx>();
  gfx->appSettings.window = window;
  ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
  D3D9TestAdjustCaps(nullptr);
  gfx->SetZBufferMode(2);
  EXPECT_EQ(RenderState(D3DRS_ZENABLE), 2u);
}

TEST_F(GfxStatesTest, AlphaTestSendsFunctionAndReference) {
  // The mode goes out unchanged as the enable value, so 255 reads back as 255, and it also selects
  // the compare function: 255 gives D3DCMP_EQUAL, while 4 gives D3DCMP_GREATER below.
  gfx->SetAlphaTest(255, 10);
  EXPECT_EQ(RenderState(D3DRS_ALPHATESTENABLE), 255u);
  EXPECT_EQ(RenderState(D3DRS_ALPHAFUNC), D3DCMP_EQUAL);
  EXPECT_EQ(RenderState(D3DRS_ALPHAREF), 10u);
  // Switching the test off costs one call, the enable state; function and reference stay as they
  // are. That is why SetAlphaTestMode, which takes no reference, still finds 10.
  EXPECT_EQ(CallsOf([&] { gfx->SetAlphaTest(0, 10); }), 1u);
  EXPECT_EQ(RenderState(D3DRS_ALPHATESTENABLE), 0u);
  gfx->SetAlphaTestMode(4);
  EXPECT_EQ(RenderState(D3DRS_ALPHAFUNC), D3DCMP_GREATER);
  EXPECT_EQ(gfx->GetAlphaTestReference(), 10u);
}

TEST_F(GfxStatesTest, PointSpritesAreLimitedByTheDevice) {
  // Without clamp the limit is the device maximum, but at least 64: a device maximum of 32 lets 60
  // pass and cuts 100 to 64. With clamp the device maximum applies as it is, so 60 becomes 32. A
  // warning is expected exactly where the size is cut.
  const struct {
    float deviceMax, requested;
    bool clamp;
    float sent;
    bool warns;
  } cases[] = {
      {256.0f, 100.0f, false, 100.0f, false},
      {256.0f, 300.0f, false, 256.0f, true},
      {32.0f, 60.0f, false, 60.0f, false},
      {32.0f, 100.0f, false, 64.0f, true},
      {32.0f, 60.0f, true, 32.0f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.requested);
    g_MaxPointSize = c.deviceMax;
    D3D9TestAdjustCaps(PointSizeCaps);
    gfx = std::make_unique<RVM_Gfx>();
    gfx->appSettings.window = window;
    ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
    D3D9TestAdjustCaps(nullptr);
    // The warning count runs on across the cases, so each one compares with its own starting
    // value.
    int warnings = RVM_GetWarningCount();
    RVM_PointSpriteBlock block;
    block.scaleEnable = 1;
    block.maxSize = c.requested;
    gfx->SetPointSprites(block, c.clamp);
    EXPECT_FLOAT_EQ(AsFloat(RenderState(D3DRS_POINTSIZE_MAX)), c.sent);
    // The limited size is written back into the caller's block. The repeated call below therefore
    // passes a size already within the limit and sends nothing.
    EXPECT_FLOAT_EQ(block.maxSize, c.sent);
    EXPECT_EQ(RVM_GetWarningCount() > warnings, c.warns);
    EXPECT_EQ(CallsOf([&] { gfx->SetPointSprites(block, c.clamp); }), 0u);
  }
  EXPECT_NE(Log().find("Point size max adjusted from 300.000000 to 256.000000"), std::string::npos);
}

TEST_F(GfxStatesTest, VertexProcessingOnlyOnMixedDevices) {
  // hvproc 1 (the default) makes a mixed device.
  EXPECT_TRUE(gfx->IsMixedVertexProcessing());
  gfx->SetSoftwareVertexProcessing(true);
  EXPECT_EQ(Device()->GetSoftwareVertexProcessing(), 1);
  gfx->ChooseVertexProcessing(3);
  EXPECT_EQ(Device()->GetSoftwareVertexProcessing(), 0);
  // Hardware processing without blend matrix indices on this device: no indexed blending.
  EXPECT_EQ(CallsOf([&] { EXPECT_FALSE(gfx->SetIndexedVertexBlendEnable(true)); }), 0u);
  // With hvproc 2 the device is not a mixed one: the request for software processing reports
  // success without a device call.
  gfx = std::make_unique<RVM_Gfx>();
  gfx->appSettings.window = window;
  gfx->appSettings.hvproc = 2;
  ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
  EXPECT_FALSE(gfx->IsMixedVertexProcessing());
  EXPECT_EQ(CallsOf([&] { EXPECT_TRUE(gfx->SetSoftwareVertexProcessing(true)); }), 0u);
}

TEST_F(GfxStatesTest, LightsAreNotSentWhileTheEmulationDraws) {
  RVM_ShaderEffect effect;
  ASSERT_EQ(gfx->LoadShaderEffect(Data("shaders/stdmap.fx").c_str(), gfx.get(), &effect), 1);
  gfx->SetFixedFunctionShader(&effect);
  EXPECT_EQ(CallsOf([&] { gfx->LightEnable(2, true); }), 0u);
  // The effect is local to this test and gfx outlives it, so the layer is told to let go of it
  // first. The light request made under the effect was recorded although it was not sent, so its
  // repeat counts as unchanged.
  gfx->SetFixedFunctionShader(nullptr);
  EXPECT_EQ(CallsOf([&] { gfx->LightEnable(2, true); }), 0u);
}

TEST_F(GfxStatesTest, FogRecordSelectsVertexOrTableFog) {
  RVM_FogRecord fog;
  fog.colour = 0xFF112233u;
  fog.mode = D3DFOG_EXP;
  // Selects where the mode goes: with perVertex set it arrives in D3DRS_FOGVERTEXMODE together
  // with range fog, whereas the fog of the reset test arrives in D3DRS_FOGTABLEMODE.
  fog.perVertex = 1;
  fog.density = 0.25f;
  gfx->SetFog(fog);
  EXPECT_EQ(RenderState(D3DRS_FOGCOLOR), 0xFF112233u);
  EXPECT_EQ(RenderState(D3DRS_FOGVERTEXMODE), D3DFOG_EXP);
  EXPECT_EQ(RenderState(D3DRS_RANGEFOGENABLE), 1u);
  EXPECT_FLOAT_EQ(AsFloat(RenderState(D3DRS_FOGDENSITY)), 0.25f);
  EXPECT_EQ(gfx->GetFog().mode, D3DFOG_EXP);
  // Sent every time.
  EXPECT_EQ(CallsOf([&] { gfx->SetFog(fog); }), 4u);
}

TEST_F(GfxStatesTest, BlendModes) {
  EXPECT_TRUE(gfx->SetBlendMode(7, 128, 0));
  EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), 1u);
  EXPECT_EQ(RenderState(D3DRS_TEXTUREFACTOR) >> 24, 128u);
  EXPECT_EQ(RenderState(D3DRS_SRCBLEND), D3DBLEND_SRCALPHA);
  EXPECT_EQ(RenderState(D3DRS_DESTBLEND), D3DBLEND_INVSRCALPHA);
  EXPECT_EQ(StageState(0, D3DTSS_ALPHAOP), D3DTOP_MODULATE);
  EXPECT_EQ(StageState(0, D3DTSS_ALPHAARG1), D3DTA_TFACTOR);
  EXPECT_EQ(StageState(0, D3DTSS_ALPHAARG2), D3DTA_TEXTURE);
  EXPECT_EQ(StageState(1, D3DTSS_ALPHAOP), D3DTOP_DISABLE);

  gfx->SetBlendMode(7, 200);
  // Mode 10 is no blend mode of its own: it scales the current constant alpha and leaves mode 7 in
  // force. 200 x 128 / 255 = 100.39, cut to 100. The reported parameter is still the 128 passed
  // in, not the product.
  gfx->SetBlendMode(10, 128);
  EXPECT_EQ(gfx->GetConstantAlpha(), 100u);
  int parameter = 0;
  EXPECT_EQ(gfx->GetBlendMode(&parameter), 7);
  EXPECT_EQ(parameter, 128);
  gfx->SetBlendMode(10, 128);  // 128 x 100 / 255 = 50.19...
  EXPECT_EQ(gfx->GetConstantAlpha(), 50u);
  gfx->SetBlendMode(7, 255);
  gfx->SetBlendMode(10, 128);  // exact products come out exactly
  EXPECT_EQ(gfx->GetConstantAlpha(), 128u);

  gfx->SetColorOp(2, D3DTOP_ADD);
  // The third argument is the last stage in use: alpha is disabled on the stage after it, here 3,
  // and the colour operation of stage 2 is kept. The factors ZERO and ONE leave the target's
  // colour unchanged, and the parameter 10 does not touch the constant alpha.
  gfx->SetBlendMode(14, 10, 2);
  EXPECT_EQ(gfx->GetConstantAlpha(), 128u);
  EXPECT_EQ(StageState(2, D3DTSS_COLOROP), D3DTOP_ADD);
  EXPECT_EQ(RenderState(D3DRS_SRCBLEND), D3DBLEND_ZERO);
  EXPECT_EQ(RenderState(D3DRS_DESTBLEND), D3DBLEND_ONE);
  EXPECT_EQ(StageState(3, D3DTSS_ALPHAOP), D3DTOP_DISABLE);

  // Here the parameter becomes the whole texture factor, 200, and is not shifted into the alpha
  // byte as with mode 7.
  gfx->SetBlendMode(16, 200);
  EXPECT_EQ(RenderState(D3DRS_TEXTUREFACTOR), 200u);
  EXPECT_EQ(StageState(0, D3DTSS_COLOROP), D3DTOP_SELECTARG1);
  EXPECT_EQ(StageState(0, D3DTSS_COLORARG1), D3DTA_TEXTURE);

  // The factors are D3DBLEND values. Mode 6 has 1 and 3, ZERO and SRCCOLOR, so the target is
  // multiplied by the source; mode 3 has 5 and 2, SRCALPHA and ONE, which adds the source weighted
  // by its alpha.
  const struct {
    int mode;
    uint32_t source, destination;
  } factors[] = {{2, 2, 4}, {3, 5, 2}, {4, 10, 4}, {5, 1, 4}, {6, 1, 3}, {9, 5, 6},
                 {11, 1, 4}, {12, 5, 2}, {13, 5, 6}, {15, 2, 1}, {17, 1, 4}};
  for (const auto& f : factors) {
    SCOPED_TRACE(f.mode);
    EXPECT_TRUE(gfx->SetBlendMode(f.mode, 90));
    EXPECT_EQ(RenderState(D3DRS_SRCBLEND), f.source);
    EXPECT_EQ(RenderState(D3DRS_DESTBLEND), f.destination);
  }

  // Mode -1 turns blending off and is recorded as mode 1 with full constant alpha.
  gfx->SetBlendMode(-1);
  EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), 0u);
  EXPECT_EQ(gfx->GetBlendMode(), 1);
  EXPECT_EQ(gfx->GetConstantAlpha(), 255u);
  // These lie outside the accepted numbers, 8 being a gap between valid ones. Blending was off
  // before the loop, so the check below shows that a refused number still turns it on.
  for (int invalid : {0, 8, 18}) {
    SCOPED_TRACE(invalid);
    EXPECT_EQ(ErrorOf([&] { gfx->SetBlendMode(invalid); }), "Invalid Blending mode selected!");
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), 1u);
  }
}

TEST_F(GfxStatesTest, FiltersAddressingAndMipmaps) {
  EXPECT_TRUE(gfx->SetTextureFilter(1, 2));
  EXPECT_EQ(SamplerState(1, D3DSAMP_MAGFILTER), D3DTEXF_POINT);
  EXPECT_TRUE(gfx->SetTextureFilter(1, 5));
  EXPECT_EQ(SamplerState(1, D3DSAMP_MINFILTER), D3DTEXF_ANISOTROPIC);
  // Mode 9 goes through the filter setter but changes addressing, on both axes.
  EXPECT_TRUE(gfx->SetTextureFilter(1, 9));
  EXPECT_EQ(SamplerState(1, D3DSAMP_ADDRESSU), D3DTADDRESS_MIRROR);
  EXPECT_EQ(SamplerState(1, D3DSAMP_ADDRESSV), D3DTADDRESS_MIRROR);
  // An unknown filter number is refused with false, while -1 means no change and succeeds; neither
  // reaches the device.
  EXPECT_EQ(CallsOf([&] { EXPECT_FALSE(gfx->SetTextureFilter(1, 6)); }), 0u);
  EXPECT_EQ(CallsOf([&] { EXPECT_TRUE(gfx->SetTextureFilter(1, -1)); }), 0u);
  // Sent every time.
  EXPECT_EQ(CallsOf([&] { gfx->SetTextureFilter(1, 2); }), 1u);

  // A refused address mode warns and keeps the shadow, so the same request tries again.
  Device()->TestFailNextStateCall(D3DERR_INVALIDCALL);
  EXPECT_FALSE(gfx->SetTextureAddressU(0, D3DTADDRESS_CLAMP));
  EXPECT_NE(Log().find("Warning:RVM_Gfx: Failed to set texture U-adress mode 3\n"), std::string::npos);
  // 3 is D3DTADDRESS_CLAMP: the getter reports the requested mode although the device refused it.
  // This differs from SetLighting, where a failed value stays in the shadow and a repeat sends
  // nothing.
  EXPECT_EQ(gfx->GetTextureAddressU(0), 3);
  EXPECT_EQ(CallsOf([&] { EXPECT_TRUE(gfx->SetTextureAddressU(0, D3DTADDRESS_CLAMP)); }), 1u);

  EXPECT_TRUE(gfx->SetMipMapMode(0, 1, -0.5f));
  EXPECT_EQ(SamplerState(0, D3DSAMP_MIPFILTER), D3DTEXF_POINT);
  EXPECT_FLOAT_EQ(AsFloat(SamplerState(0, D3DSAMP_MIPMAPLODBIAS)), -0.5f);
  EXPECT_EQ(ErrorOf([&] { gfx->SetMipMapMode(0, 3, 0.0f); }), "Wrong mipmap mode!");

  D3D9TestAdjustCaps(NoMipmapsNoWBuffer);
  gfx = std::make_unique<RVM_Gfx>();
  gfx->appSettings.window = window;
  ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
  D3D9TestAdjustCaps(nullptr);
  EXPECT_EQ(CallsOf([&] { EXPECT_FALSE(gfx->SetMipMapMode(0, 3, 0.0f)); }), 0u);
  // Without mipmap support the number is recorded but not sent, and 3, which raised an error on
  // the device above, merely returns false.
  EXPECT_EQ(gfx->GetMipMapMode(), 3u);
}
