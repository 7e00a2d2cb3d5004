// The state layer of the graphics object: checked, shadowed device state changes, the
// requested values that survive a device reset, the numbered blend modes and the sampler
// operations.

#include <cmath>
#include <cstring>

#include "engine/gfx/RVM_Gfx.h"

namespace {

// Direct3D takes float states as 32-bit integers that hold the bit pattern of the float, not its
// converted value: 1.0f goes out as 0x3F800000. memcpy copies the bits without breaking the
// aliasing rules.
uint32_t FloatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The blend modes that only set the alpha stage and the two blends: the opacity they keep
// (255, or the parameter a), the stage's alpha operation and first argument, whether its
// second argument becomes the diffuse colour, whether the texture factor takes a, and the
// source and destination blends.
struct SimpleBlendMode {
  int mode;
  bool opacityFromParameter;
  uint32_t alphaOp, alphaArg1;
  // False leaves the second alpha argument of the stage as it was. The rows that do so use
  // SELECTARG1, which ignores that argument.
  bool diffuseAlphaArg2;
  bool factorFromParameter;
  uint32_t source, destination;
};

constexpr SimpleBlendMode kSimpleBlendModes[] = {
    {2, false, D3DTOP_SELECTARG1, D3DTA_TEXTURE, false, false, D3DBLEND_ONE, D3DBLEND_INVSRCCOLOR},
    {3, false, D3DTOP_MODULATE, D3DTA_TEXTURE, true, false, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
    {4, false, D3DTOP_SELECTARG1, D3DTA_TEXTURE, false, false, D3DBLEND_INVDESTCOLOR, D3DBLEND_INVSRCCOLOR},
    {5, false, D3DTOP_SELECTARG1, D3DTA_TEXTURE, true, false, D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR},
    {6, false, D3DTOP_SELECTARG1, D3DTA_TEXTURE, false, false, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR},
    {9, false, D3DTOP_MODULATE, D3DTA_TEXTURE, true, true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
    {11, false, D3DTOP_SELECTARG1, D3DTA_TEXTURE, false, false, D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR},
    {13, true, D3DTOP_SELECTARG1, D3DTA_TFACTOR, false, true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
};

}  // namespace

// --- the always-sent setters -------------------------------------------------------------

void RVM_Gfx::SendRenderState(D3DRENDERSTATETYPE state, uint32_t value) {
  // Goes straight to the device and touches no shadow. A setter that keeps a shadow has to update
  // it itself.
  lastResult = device->SetRenderState(state, value);
  if (FAILED(lastResult))
    Error(" SetRenderState (state %i, value: %i failed: %s", static_cast<int>(state), static_cast<int>(value),
          DXGetErrorString9(lastResult));
}

int RVM_Gfx::SetRenderState(D3DRENDERSTATETYPE state, uint32_t value) {
  // A state set directly leaves its shadow unknown, so that the next shadowed setter sends.
  switch (state) {
    case D3DRS_ALPHABLENDENABLE: alphaBlendShadow = -1; break;
    case D3DRS_LIGHTING: lightingShadow = -1; break;
    case D3DRS_SPECULARENABLE: specularShadow = -1; break;
    // Unknown is 999 here and not -1, because cull modes can be negative: the mirrored views pass
    // the negated requestedCullMode.
    case D3DRS_CULLMODE: cullShadow = 999; break;
    case D3DRS_POINTSPRITEENABLE: pointSpriteShadow = -1; break;
    case D3DRS_POINTSCALEENABLE: pointScaleShadow = -1; break;
    case D3DRS_POINTSIZE: pointSizeShadow = -1.0f; break;
    case D3DRS_POINTSIZE_MIN: pointMinShadow = -1.0f; break;
    case D3DRS_POINTSIZE_MAX: pointMaxShadow = -1.0f; break;
    case D3DRS_POINTSCALE_A: pointScaleAShadow = -1.0f; break;
    case D3DRS_POINTSCALE_B: pointScaleBShadow = -1.0f; break;
    case D3DRS_POINTSCALE_C: pointScaleCShadow = -1.0f; break;
    case D3DRS_NORMALIZENORMALS: normalizeShadow = -1; break;
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_ALPHAFUNC:
    // The three alpha test states share one pair of shadows, since SetAlphaTest compares and sends
    // them as a group.
    case D3DRS_ALPHAREF: alphaTestModeShadow = alphaTestReferenceShadow = -1; break;
    case D3DRS_INDEXEDVERTEXBLENDENABLE: indexedBlendShadow = -1; break;
    case D3DRS_VERTEXBLEND: vertexBlendShadow = -1; break;
    case D3DRS_COLORWRITEENABLE: colourWriteShadow = -1; break;
    case D3DRS_ZWRITEENABLE: zWriteShadow = -1; break;
    case D3DRS_STENCILENABLE: stencilEnableShadow = -1; break;
    case D3DRS_STENCILFUNC: stencilFuncShadow = -1; break;
    case D3DRS_STENCILREF: stencilRefShadow = -1; break;
    case D3DRS_CLIPPLANEENABLE: clipPlaneShadow = -1; break;
    default: break;
  }
  SendRenderState(state, value);
  return 1;
}

uint32_t RVM_Gfx::GetRenderState(D3DRENDERSTATETYPE state) {
  uint32_t value = 0;
  lastResult = device->GetRenderState(state, &value);
  if (FAILED(lastResult)) Error(" GetRenderState (state %i failed: %s", static_cast<int>(state), DXGetErrorString9(lastResult));
  return value;
}

int RVM_Gfx::SetSamplerState(int stage, D3DSAMPLERSTATETYPE type, uint32_t value) {
  lastResult = device->SetSamplerState(static_cast<uint32_t>(stage), type, value);
  if (FAILED(lastResult))
    Error(" SetSamplerState failed: %s (stage %i, type %i, value %i)", DXGetErrorString9(lastResult), stage,
          static_cast<int>(type), static_cast<int>(value));
  return 1;
}

void RVM_Gfx::SendTextureStageState(int stage, D3DTEXTURESTAGESTATETYPE type, uint32_t value) {
  lastResult = device->SetTextureStageState(static_cast<uint32_t>(stage), type, value);
  if (FAILED(lastResult))
    Error(" SetTextureStageState failed: %s (stage %i, type %i, value %i)", DXGetErrorString9(lastResult), stage,
          static_cast<int>(type), static_cast<int>(value));
}

int RVM_Gfx::SetTextureStageState(int stage, D3DTEXTURESTAGESTATETYPE type, uint32_t value) {
  // A stage outside the shadow arrays skips the bookkeeping, so nothing is written past them; the
  // device decides what to do with it.
  if (stage >= 0 && stage < 8) {
    uint32_t* shadow = nullptr;
    switch (type) {
      case D3DTSS_COLOROP: shadow = colorOpShadow; break;
      case D3DTSS_COLORARG0: shadow = colorArg0Shadow; break;
      case D3DTSS_COLORARG1: shadow = colorArg1Shadow; break;
      case D3DTSS_COLORARG2: shadow = colorArg2Shadow; break;
      case D3DTSS_ALPHAOP: shadow = alphaOpShadow; break;
      case D3DTSS_ALPHAARG1: shadow = alphaArg1Shadow; break;
      case D3DTSS_ALPHAARG2: shadow = alphaArg2Shadow; break;
      case D3DTSS_TEXCOORDINDEX: shadow = texCoordIndexShadow; break;
      case D3DTSS_TEXTURETRANSFORMFLAGS: shadow = texTransformFlagsShadow; break;
      default: break;
    }
    // Marked unknown and not set to the value, so the next shadowed setter for this stage sends
    // whatever it is given.
    if (shadow) shadow[stage] = kUnknown;
  }
  SendTextureStageState(stage, type, value);
  return 1;
}

// --- shadow helpers ----------------------------------------------------------------------

void RVM_Gfx::CheckStage(int stage, const char* operation) {
  // The shadows have 8 entries; a stage beyond them would write past them.
  if (stage < 0 || stage > 7) Error("Invalid texture stage in %s: %i", operation, stage);
}

// Leaves the device alone when the shadow already holds the value. Since -1 marks an unknown
// shadow, value must not be 0xFFFFFFFF: it would compare equal and not be sent.
void RVM_Gfx::ShadowedRenderState(int32_t& shadow, D3DRENDERSTATETYPE state, uint32_t value) {
  if (shadow == static_cast<int32_t>(value)) return;
  shadow = static_cast<int32_t>(value);
  SendRenderState(state, value);
}

void RVM_Gfx::ShadowedFloatState(float& shadow, D3DRENDERSTATETYPE state, float value) {
  // A NaN never equals its shadow and is always sent.
  if (shadow == value) return;
  shadow = value;
  SendRenderState(state, FloatBits(value));
}

// The reference to an array of exactly 8 fixes the size of the shadow at compile time; the stage
// check guards the index at run time.
void RVM_Gfx::ShadowedStageState(uint32_t (&shadow)[8], int stage, D3DTEXTURESTAGESTATETYPE type, uint32_t value) {
  CheckStage(stage, "SetTextureStageState");
  if (shadow[stage] == value) return;
  shadow[stage] = value;
  SendTextureStageState(stage, type, value);
}

// --- invalidation and defaults -----------------------------------------------------------

void RVM_Gfx::InvalidateStateCache() {
  // From here on the object forgets what the device was last told, so that the shadowed setters
  // send again. The requested values are left alone, because the states can be rebuilt from them
  // after a reset.
  inScene = false;
  currentRenderTargetObject = nullptr;
  currentDepthStencilObject = nullptr;
  pointSizeShadow = pointMinShadow = pointMaxShadow = -1.0f;
  pointScaleAShadow = pointScaleBShadow = pointScaleCShadow = -1.0f;
  alphaBlendShadow = lightingShadow = specularShadow = softwareVertexProcessingShadow = -1;
  pointSpriteShadow = pointScaleShadow = normalizeShadow = -1;
  alphaTestModeShadow = alphaTestReferenceShadow = indexedBlendShadow = vertexBlendShadow = -1;
  zWriteShadow = colourWriteShadow = stencilEnableShadow = stencilFuncShadow = stencilRefShadow = -1;
  clipPlaneShadow = -1;
  currentFvf = kUnknown;
  // The device forgets its index buffer with the reset.
  currentIndices = nullptr;
  cullShadow = 999;
  for (int stage = 0; stage < 8; ++stage) {
    colorOpShadow[stage] = colorArg0Shadow[stage] = colorArg1Shadow[stage] = colorArg2Shadow[stage] = kUnknown;
    alphaOpShadow[stage] = alphaArg1Shadow[stage] = alphaArg2Shadow[stage] = kUnknown;
    texCoordIndexShadow[stage] = texTransformFlagsShadow[stage] = kUnknown;
    addressUShadow[stage] = addressVShadow[stage] = kUnknown;
    textureMatrices[stage] = RVM_Matrix::Identity();
    boundTextures[stage] = nullptr;
    lightEnableShadow[stage] = -1;
  }
  viewportShadow = D3DVIEWPORT9{};
  // Differs from 0, the value at which ClearShaders returns early, so its next call unbinds both
  // shaders.
  shaderBound = -1;
}

// Gives stages 0 to 2 linear filtering and wrapped coordinates. The address setters skip a mode
// that their shadow already holds, so after a device reset InvalidateStateCache has to run first.
void RVM_Gfx::ApplySamplerDefaults() {
  EnableNormalizeNormals();
  if (mixedVertexProcessing) SetSoftwareVertexProcessing(false);
  for (int stage = 0; stage < 3; ++stage) {
    // The same number SetMipMapMode would pass on, where 2 is D3DTEXF_LINEAR. One mode and one
    // bias are recorded for all stages together.
    requestedMipMode = 2;
    requestedMipBias = 0.0f;
    if (caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP) {
      SetSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
      if (caps.RasterCaps & D3DPRASTERCAPS_MIPMAPLODBIAS) SetSamplerState(stage, D3DSAMP_MIPMAPLODBIAS, FloatBits(0.0f));
    }
    SetTextureAddressMode(stage, D3DTADDRESS_WRAP);
    SetTextureFilter(stage, 1);
    SetTextureFilter(stage, 3);
  }
}

// --- stage states ------------------------------------------------------------------------

void RVM_Gfx::SetRequestedStageState(uint32_t (&shadow)[8], uint32_t (&requested)[8], int stage,
                                     D3DTEXTURESTAGESTATETYPE type, uint32_t value, const char* operation,
                                     bool temporary) {
  CheckStage(stage, operation);
  ShadowedStageState(shadow, stage, type, value);
  // A temporary value reaches the device and the shadow but not the requested array, which keeps
  // the last lasting value. A lasting one is recorded even when the shadow already matched and
  // nothing was sent.
  if (!temporary) requested[stage] = value;
}

void RVM_Gfx::SetColorOp(int stage, uint32_t value) {
  SetRequestedStageState(colorOpShadow, requestedColorOp, stage, D3DTSS_COLOROP, value);
}
void RVM_Gfx::SetColorArg0(int stage, uint32_t value) {
  SetRequestedStageState(colorArg0Shadow, requestedColorArg0, stage, D3DTSS_COLORARG0, value);
}
void RVM_Gfx::SetColorArg1(int stage, uint32_t value) {
  SetRequestedStageState(colorArg1Shadow, requestedColorArg1, stage, D3DTSS_COLORARG1, value);
}
void RVM_Gfx::SetColorArg2(int stage, uint32_t value) {
  SetRequestedStageState(colorArg2Shadow, requestedColorArg2, stage, D3DTSS_COLORARG2, value);
}
void RVM_Gfx::SetAlphaOp(int stage, uint32_t value) {
  SetRequestedStageState(alphaOpShadow, requestedAlphaOp, stage, D3DTSS_ALPHAOP, value);
}
void RVM_Gfx::SetAlphaArg1(int stage, uint32_t value) {
  SetRequestedStageState(alphaArg1Shadow, requestedAlphaArg1, stage, D3DTSS_ALPHAARG1, value);
}
void RVM_Gfx::SetAlphaArg2(int stage, uint32_t value) {
  SetRequestedStageState(alphaArg2Shadow, requestedAlphaArg2, stage, D3DTSS_ALPHAARG2, value);
}

void RVM_Gfx::SetTexCoordIndex(int stage, uint32_t value, bool temporary) {
  SetRequestedStageState(texCoordIndexShadow, requestedTexCoordIndex, stage, D3DTSS_TEXCOORDINDEX, value,
                         "SetTexCoordIndex", temporary);
}

void RVM_Gfx::SetTextureTransformFlags(int stage, uint32_t value, bool temporary) {
  SetRequestedStageState(texTransformFlagsShadow, requestedTexTransformFlags, stage, D3DTSS_TEXTURETRANSFORMFLAGS,
                         value, "SetTextureTransformFlags", temporary);
}

// --- render states -----------------------------------------------------------------------

void RVM_Gfx::SetAlphaBlendEnable(bool enable) { ShadowedRenderState(alphaBlendShadow, D3DRS_ALPHABLENDENABLE, enable); }

// Replaces the top byte and keeps the colour: 0x00112233 with alpha 0x80 becomes 0x80112233. Bits
// of alpha above the low byte are dropped.
void RVM_Gfx::SetTextureFactor(uint32_t alpha) {
  textureFactorColour = (textureFactorColour & 0x00FFFFFFu) | ((alpha & 0xFFu) << 24);
  SendRenderState(D3DRS_TEXTUREFACTOR, textureFactorColour);
}

void RVM_Gfx::SetTextureFactorColor(D3DCOLOR colour) {
  textureFactorColour = colour;
  SendRenderState(D3DRS_TEXTUREFACTOR, colour);
}

bool RVM_Gfx::SetSpecularEnable(bool enable) {
  requestedSpecular = enable;
  ShadowedRenderState(specularShadow, D3DRS_SPECULARENABLE, enable);
  return true;
}

// An explicit choice cancels open DisableLighting calls; the RestoreLighting calls still to come
// find a count of 0 and do nothing. The tint is taken when lighting goes off and is made opaque;
// plain white stands for no tint.
bool RVM_Gfx::SetLighting(bool enable, const D3DCOLOR* tint) {
  requestedLighting = enable;
  lightingDisableCount = 0;
  unlitTint = (!enable && tint) ? (*tint | 0xFF000000u) : 0xFFFFFFFFu;
  ShadowedRenderState(lightingShadow, D3DRS_LIGHTING, enable);
  return true;
}

// Calls nest, and the first one sends the state. requestedLighting stays as it was, so that
// RestoreLighting knows whether to turn the light on again.
bool RVM_Gfx::DisableLighting() {
  if (lightingDisableCount == 0) {
    lightingShadow = 0;
    lightingDisableCount = 1;
    SendRenderState(D3DRS_LIGHTING, 0);
  } else {
    ++lightingDisableCount;
  }
  return true;
}

bool RVM_Gfx::RestoreLighting() {
  // Disable, Disable, Restore, Restore takes the count through 1, 2, 1, 0, and lighting returns at
  // the last step if it was requested. A surplus call stops at the first condition, so the count
  // does not drop below 0.
  if (lightingDisableCount > 0 && --lightingDisableCount == 0 && requestedLighting) {
    lightingShadow = 1;
    unlitTint = 0xFFFFFFFFu;
    SendRenderState(D3DRS_LIGHTING, 1);
  }
  return true;
}

bool RVM_Gfx::ApplyUnlitTint(int stage, D3DTEXTURESTAGESTATETYPE argument, uint32_t (&shadow)[8]) {
  CheckStage(stage, "ApplyUnlitTint");
  // An unknown shadow of -1 does not count as off, so the tint is used when lighting is known to
  // be disabled; otherwise the argument goes back to the diffuse colour.
  if (lightingShadow == 0 && unlitTint != 0xFFFFFFFFu) {
    // The tint shares the texture factor with the blend modes, so the current opacity has to go
    // into the top byte: opacity 128 and tint 0xFF204060 give 0x80204060.
    SetTextureFactorColor((unlitTint & 0x00FFFFFFu) | (constantAlpha << 24));
    if (argument == D3DTSS_COLORARG0) SetColorArg0(stage, D3DTA_TFACTOR);
    else SetColorArg2(stage, D3DTA_TFACTOR);
  } else if (shadow[stage] != D3DTA_DIFFUSE) {
    if (argument == D3DTSS_COLORARG0) SetColorArg0(stage, D3DTA_DIFFUSE);
    else SetColorArg2(stage, D3DTA_DIFFUSE);
  }
  return true;
}

bool RVM_Gfx::ApplyUnlitTintArg0(int stage) { return ApplyUnlitTint(stage, D3DTSS_COLORARG0, colorArg0Shadow); }
bool RVM_Gfx::ApplyUnlitTintArg2(int stage) { return ApplyUnlitTint(stage, D3DTSS_COLORARG2, colorArg2Shadow); }

bool RVM_Gfx::SetAmbient(D3DCOLOR colour) {
  requestedAmbient = colour;
  SendRenderState(D3DRS_AMBIENT, colour);
  return true;
}

// Without this, scaling in the world matrix would change the length of the normals and with it the
// brightness of lit surfaces.
bool RVM_Gfx::EnableNormalizeNormals() {
  ShadowedRenderState(normalizeShadow, D3DRS_NORMALIZENORMALS, 1);
  return true;
}

bool RVM_Gfx::SetUserClipPlaneEnable(bool enable) {
  // Switches bit 0, which stands for plane 0, the plane SetClipPlane fills; the other bits of the
  // mask stay.
  clipPlaneMask = enable ? (clipPlaneMask | 1u) : (clipPlaneMask & ~1u);
  ShadowedRenderState(clipPlaneShadow, D3DRS_CLIPPLANEENABLE, clipPlaneMask);
  return true;
}

bool RVM_Gfx::SetClipPlane(const float plane[4]) {
  lastResult = device->SetClipPlane(0, plane);
  return SUCCEEDED(lastResult);
}

// Falls back from w-buffering to z-buffering where the device lacks it, and records the mode after
// that choice, so RestoreZBuffer sends one that is supported. Like SetLighting, it cancels open
// disable calls.
bool RVM_Gfx::SetZBufferMode(uint32_t mode) {
  if (mode == D3DZB_USEW && !(caps.RasterCaps & D3DPRASTERCAPS_WBUFFER)) mode = D3DZB_TRUE;
  requestedZMode = mode;
  zDisableCount = 0;
  SendRenderState(D3DRS_ZENABLE, mode);
  return true;
}

bool RVM_Gfx::DisableZBuffer() {
  if (zDisableCount == 0) {
    zDisableCount = 1;
    SendRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  } else {
    ++zDisableCount;
  }
  return true;
}

bool RVM_Gfx::RestoreZBuffer() {
  // A requested mode of 0 equals D3DZB_FALSE, which DisableZBuffer has already sent, so there is
  // nothing to bring back.
  if (zDisableCount > 0 && --zDisableCount == 0 && requestedZMode != 0) SendRenderState(D3DRS_ZENABLE, requestedZMode);
  return true;
}

void RVM_Gfx::EnableZBuffer(bool enable) {
  // Without depth bits a request to enable is ignored, while disabling still goes through.
  if (enable && depthBits <= 0) return;
  SetZBufferMode(enable ? D3DZB_TRUE : D3DZB_FALSE);
}

bool RVM_Gfx::SetZWriteEnable(bool enable) {
  requestedZWrite = enable;
  ShadowedRenderState(zWriteShadow, D3DRS_ZWRITEENABLE, enable);
  return true;
}

// Mode 0 turns the test off, 255 passes alpha equal to the reference, and other modes pass alpha
// above it. With reference 128, mode 1 rejects an alpha of 128, while mode 255 accepts just that
// value.
bool RVM_Gfx::SetAlphaTest(uint32_t mode, uint32_t reference) {
  // Both have to match. Function and reference are not sent while the test is off, so a change of
  // mode has to send the whole group again.
  if (alphaTestModeShadow == static_cast<int32_t>(mode) && alphaTestReferenceShadow == static_cast<int32_t>(reference))
    return true;
  alphaTestModeShadow = static_cast<int32_t>(mode);
  alphaTestReferenceShadow = static_cast<int32_t>(reference);
  SendRenderState(D3DRS_ALPHATESTENABLE, mode);
  alphaTestMode = mode;
  alphaTestReference = reference;
  if (mode != 0) {
    SendRenderState(D3DRS_ALPHAFUNC, mode == 255 ? D3DCMP_EQUAL : D3DCMP_GREATER);
    SendRenderState(D3DRS_ALPHAREF, reference);
  }
  return true;
}

bool RVM_Gfx::SetAlphaTestMode(uint32_t mode) { return SetAlphaTest(mode, alphaTestReference); }

bool RVM_Gfx::SetStencilEnable(bool enable) {
  requestedStencil = enable;
  ShadowedRenderState(stencilEnableShadow, D3DRS_STENCILENABLE, enable);
  return true;
}

// The reference is fixed at 1 and stands on the left of the comparison: D3DCMP_LESS passes where 1
// is less than the stored stencil value.
bool RVM_Gfx::SetStencilFunc(uint32_t compare) {
  ShadowedRenderState(stencilFuncShadow, D3DRS_STENCILFUNC, compare);
  ShadowedRenderState(stencilRefShadow, D3DRS_STENCILREF, 1);
  return true;
}

bool RVM_Gfx::SetStencilFailOp(uint32_t operation) {
  SendRenderState(D3DRS_STENCILFAIL, operation);
  SendRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
  return true;
}

bool RVM_Gfx::SetAlphaWriteEnable(bool enable) {
  // 7 is the red, green and blue bits (1 + 2 + 4), and 15 adds alpha (8), so colour is written in
  // both cases.
  ShadowedRenderState(colourWriteShadow, D3DRS_COLORWRITEENABLE, enable ? 15u : 7u);
  return true;
}

bool RVM_Gfx::SetVertexBlend(uint32_t value) {
  ShadowedRenderState(vertexBlendShadow, D3DRS_VERTEXBLEND, value);
  return true;
}

bool RVM_Gfx::SetIndexedVertexBlendEnable(bool enable) {
  // With hardware processing, a device without matrix indices refuses. In software mode this limit
  // is not applied, so vertex processing has to be chosen before this call.
  if (softwareVertexProcessingShadow == 0 && caps.MaxVertexBlendMatrixIndex == 0) return false;
  ShadowedRenderState(indexedBlendShadow, D3DRS_INDEXEDVERTEXBLENDENABLE, enable);
  return true;
}

bool RVM_Gfx::SetClipping(bool enable) {
  requestedClipping = enable;
  SendRenderState(D3DRS_CLIPPING, enable);
  return true;
}

bool RVM_Gfx::SetPatchEdgeStyle(uint32_t value) {
  requestedPatchEdge = value;
  SendRenderState(D3DRS_PATCHEDGESTYLE, value);
  return true;
}

bool RVM_Gfx::SetFillMode(uint32_t mode) {
  requestedFillMode = mode;
  // Points are drawn with the point size states, so these go out before the fill mode. Passing
  // false for clamp allows a maximum size of at least 64 even where the device reports less.
  if (mode == D3DFILL_POINT) SetPointSprites(pointSprites, false);
  SendRenderState(D3DRS_FILLMODE, mode);
  return true;
}

bool RVM_Gfx::SetFog(const RVM_FogRecord& record) {
  SendRenderState(D3DRS_FOGCOLOR, record.colour);
  if (record.perVertex) {
    SendRenderState(D3DRS_FOGVERTEXMODE, record.mode);
    SendRenderState(D3DRS_RANGEFOGENABLE, 1);
  } else {
    SendRenderState(D3DRS_FOGTABLEMODE, record.mode);
  }
  // Linear fog works with the two distances and the exponential modes with the density, so just
  // the matching fields are sent. Turning fog on is left to SetFogEnable.
  if (record.mode == D3DFOG_LINEAR) {
    SendRenderState(D3DRS_FOGSTART, FloatBits(record.start));
    SendRenderState(D3DRS_FOGEND, FloatBits(record.end));
  } else {
    SendRenderState(D3DRS_FOGDENSITY, FloatBits(record.density));
  }
  fog = record;
  return true;
}

bool RVM_Gfx::SetFogEnable(bool enable) {
  fogEnabled = enable;
  SendRenderState(D3DRS_FOGENABLE, enable);
  return true;
}

void RVM_Gfx::SetPointSprites(RVM_PointSpriteBlock& block, bool clamp) {
  ShadowedRenderState(pointSpriteShadow, D3DRS_POINTSPRITEENABLE, block.spriteEnable);
  ShadowedRenderState(pointScaleShadow, D3DRS_POINTSCALEENABLE, block.scaleEnable);
  ShadowedFloatState(pointSizeShadow, D3DRS_POINTSIZE, block.size);
  if (block.scaleEnable == 0) return;
  // With a MaxPointSize of 1, the limit is 1 when clamping and 64 otherwise. The reduced size is
  // written back into the caller's block, so a second call with the same limit does not warn
  // again.
  float limit = clamp ? caps.MaxPointSize : std::fmax(caps.MaxPointSize, 64.0f);
  if (block.maxSize > limit) {
    Warning("Point size max adjusted from %f to %f", double(block.maxSize), double(limit));
    block.maxSize = limit;
  }
  ShadowedFloatState(pointMinShadow, D3DRS_POINTSIZE_MIN, block.minSize);
  ShadowedFloatState(pointMaxShadow, D3DRS_POINTSIZE_MAX, block.maxSize);
  ShadowedFloatState(pointScaleAShadow, D3DRS_POINTSCALE_A, block.scaleA);
  ShadowedFloatState(pointScaleBShadow, D3DRS_POINTSCALE_B, block.scaleB);
  ShadowedFloatState(pointScaleCShadow, D3DRS_POINTSCALE_C, block.scaleC);
}

bool RVM_Gfx::SetSoftwareVertexProcessing(bool software) {
  // A device not created for mixed processing cannot switch, so the request is neither sent nor
  // recorded.
  if (!mixedVertexProcessing) return true;
  requestedSoftwareVertexProcessing = software;
  if (softwareVertexProcessingShadow == static_cast<int32_t>(software)) return true;
  softwareVertexProcessingShadow = software;
  lastResult = device->SetSoftwareVertexProcessing(software);
  return true;
}

// A count of 0 or less selects software, a positive one hardware. Unlike
// SetSoftwareVertexProcessing, this leaves the requested value untouched.
void RVM_Gfx::ChooseVertexProcessing(int count) {
  if (!mixedVertexProcessing) return;
  bool software = count <= 0;
  if (softwareVertexProcessingShadow == static_cast<int32_t>(software)) return;
  softwareVertexProcessingShadow = software;
  lastResult = device->SetSoftwareVertexProcessing(software);
}

bool RVM_Gfx::SetFVF(uint32_t fvf) {
  currentFvf = fvf;
  lastResult = device->SetFVF(fvf);
  if (FAILED(lastResult)) Error("Failed to set flexible vertex format: %s", DXGetErrorString9(lastResult));
  return true;
}

bool RVM_Gfx::SetIndices(IDirect3DIndexBuffer9* indices) {
  currentIndices = indices;
  lastResult = device->SetIndices(indices);
  if (FAILED(lastResult)) Error("SetIndices failed: %s", DXGetErrorString9(lastResult));
  return true;
}

void RVM_Gfx::ClearShaders() {
  if (shaderBound == 0) return;
  shaderBound = 0;
  device->SetPixelShader(nullptr);
  device->SetVertexShader(nullptr);
}

bool RVM_Gfx::LightEnable(int index, bool enable) {
  if (index < 0 || index > 7) Error("Invalid light index in LightEnable: %i", index);
  if (lightEnableShadow[index] == static_cast<int32_t>(enable)) return true;
  // Recorded before the shader test, so the wanted state is on record even when the device call is
  // skipped.
  lightEnableShadow[index] = enable;
  if (IsFixedFunctionShaderActive()) return true;
  lastResult = device->LightEnable(static_cast<uint32_t>(index), enable);
  if (FAILED(lastResult)) Error(" LightEnable failed: %s", DXGetErrorString9(lastResult));
  return true;
}

// --- blend modes ---------------------------------------------------------------------------

bool RVM_Gfx::SetBlendMode(int mode, int a, int stage) {
  // -1 is another way to ask for mode 1, opaque drawing, and is recorded as 1.
  if (mode == -1) mode = 1;
  requestedBlendMode = mode;
  lastBlendMode = mode;
  lastBlendParameter = a;
  if (mode == 1) {
    if (alphaBlendShadow != 0) SetAlphaBlendEnable(false);
    // Back to full opacity, so that a following mode 10 multiplies into 255 and not into the
    // opacity of an earlier mode.
    constantAlpha = 255;
    return true;
  }
  SetAlphaBlendEnable(true);
  if (mode <= 0 || mode == 8 || mode > 17) {
    Error("Invalid Blending mode selected!");
  }
  CheckStage(stage, "SetBlendMode");
  // Cut to one byte: 256 becomes 0 and -1 becomes 255.
  const uint32_t alpha = static_cast<uint32_t>(a) & 0xFFu;
  uint32_t source = D3DBLEND_ONE, destination = D3DBLEND_ZERO;
  switch (mode) {
    case 7:
    case 10:
    case 12:
    case 17:
      // Mode 10 builds on the opacity left by the mode before it: 128 on top of 128 gives 16384 /
      // 255 = 64.25, kept as 64. The other three start afresh from a.
      if (mode == 10) {
        // The opacity multiplies into the current one; cut toward zero.
        constantAlpha = static_cast<uint32_t>(float(alpha * constantAlpha) * (1.0f / 255.0f));
        // The product is now in constantAlpha, so the mode is on record as plain 7; asking for 10
        // again would multiply once more.
        requestedBlendMode = 7;
      } else {
        constantAlpha = alpha;
      }
      // With a blendColour set, the texture is also multiplied by the diffuse colour, and the next
      // stage is switched off to end the colour chain there.
      if (mode == 12 && blendColour != 0) {
        SetColorOp(stage, D3DTOP_MODULATE);
        SetColorArg1(stage, D3DTA_TEXTURE);
        SetColorArg2(stage, D3DTA_DIFFUSE);
        if (stage < 7) SetColorOp(stage + 1, D3DTOP_DISABLE);
      }
      // The alpha that reaches the blend is the opacity times the alpha of the texture: half of
      // each gives a quarter.
      SetAlphaOp(stage, D3DTOP_MODULATE);
      SetAlphaArg1(stage, D3DTA_TFACTOR);
      SetAlphaArg2(stage, D3DTA_TEXTURE);
      SetTextureFactor(constantAlpha);
      if (mode == 12) source = D3DBLEND_SRCALPHA, destination = D3DBLEND_ONE;
      else if (mode == 17) source = D3DBLEND_ZERO, destination = D3DBLEND_INVSRCCOLOR;
      else source = D3DBLEND_SRCALPHA, destination = D3DBLEND_INVSRCALPHA;
      break;
    case 14:
      // Leaves the colour of the target as it is, while the pixels still go through the depth and
      // stencil steps.
      source = D3DBLEND_ZERO, destination = D3DBLEND_ONE;
      break;
    case 15:
    case 16:
      SetColorOp(stage, D3DTOP_SELECTARG1);
      SetColorArg1(stage, D3DTA_TEXTURE);
      SetAlphaOp(stage, D3DTOP_SELECTARG1);
      SetAlphaArg1(stage, D3DTA_TFACTOR);
      if (mode == 15) {
        SetTextureFactor(alpha);
        source = D3DBLEND_ONE, destination = D3DBLEND_ZERO;
      } else {
        // The whole factor becomes a: a in the lowest byte, alpha 0.
        SetTextureFactorColor(alpha);
        source = D3DBLEND_ONE, destination = D3DBLEND_ONE;
      }
      break;
    default:
      // The cases above and this table together cover the modes that pass the validity check, and
      // no mode has two rows, so the loop need not stop at a match.
      for (const SimpleBlendMode& simple : kSimpleBlendModes) {
        if (simple.mode != mode) continue;
        // Mode 13 is the one row that keeps a as the opacity. Mode 9 puts a into the texture
        // factor but records 255, and a later mode 10 or tint builds on that 255.
        constantAlpha = simple.opacityFromParameter ? alpha : 255;
        SetAlphaOp(stage, simple.alphaOp);
        SetAlphaArg1(stage, simple.alphaArg1);
        if (simple.diffuseAlphaArg2) SetAlphaArg2(stage, D3DTA_DIFFUSE);
        if (simple.factorFromParameter) SetTextureFactor(alpha);
        source = simple.source, destination = simple.destination;
      }
      break;
  }
  SendRenderState(D3DRS_SRCBLEND, source);
  SendRenderState(D3DRS_DESTBLEND, destination);
  // Ends the alpha chain after this stage; stage 7 is the last and has none behind it.
  if (stage < 7) SetAlphaOp(stage + 1, D3DTOP_DISABLE);
  return true;
}

// Reports the recorded mode, so a request for -1 reads as 1 and one for 10 reads as 7. The
// parameter pointer may be null.
int RVM_Gfx::GetBlendMode(int* parameter) const {
  if (parameter) *parameter = lastBlendParameter;
  return requestedBlendMode;
}

// --- sampling ------------------------------------------------------------------------------

bool RVM_Gfx::SetTextureAddress(int stage, uint32_t mode, const char* operation, char axis, D3DSAMPLERSTATETYPE type,
                                uint32_t (&shadow)[8], int (&requested)[8]) {
  CheckStage(stage, operation);
  // Recorded before the shadow test and the device call, so the request is kept even if the call
  // is skipped or fails.
  requested[stage] = static_cast<int>(mode);
  if (shadow[stage] == mode) return true;
  lastResult = device->SetSamplerState(static_cast<uint32_t>(stage), type, mode);
  if (FAILED(lastResult)) {
    Warning("Failed to set texture %c-adress mode %i", axis, static_cast<int>(mode));
    return false;
  }
  // Written after success, unlike the render state shadows, so a mode the device refused is tried
  // again at the next call.
  shadow[stage] = mode;
  return true;
}

bool RVM_Gfx::SetTextureAddressU(int stage, uint32_t mode) {
  return SetTextureAddress(stage, mode, "SetTextureAddressU", 'U', D3DSAMP_ADDRESSU, addressUShadow, requestedAddressU);
}

bool RVM_Gfx::SetTextureAddressV(int stage, uint32_t mode) {
  return SetTextureAddress(stage, mode, "SetTextureAddressV", 'V', D3DSAMP_ADDRESSV, addressVShadow, requestedAddressV);
}

bool RVM_Gfx::SetTextureAddressMode(int stage, uint32_t mode) {
  SetTextureAddressU(stage, mode);
  SetTextureAddressV(stage, mode);
  return true;
}

// One set of numbers covers filters and addressing: 1 and 2 set magnification, 3 to 5
// minification, 7 to 9 the address mode on both axes. -1 changes nothing, and other numbers, 6
// among them, return false.
bool RVM_Gfx::SetTextureFilter(int stage, int mode) {
  CheckStage(stage, "SetTextureFilter");
  switch (mode) {
    case 1:
    case 2:
      // Keeps the mode number and not the Direct3D value, so it can be passed to this method
      // again.
      requestedMagFilter[stage] = mode;
      SetSamplerState(stage, D3DSAMP_MAGFILTER, mode == 1 ? D3DTEXF_LINEAR : D3DTEXF_POINT);
      return true;
    case 3:
    case 4:
    case 5:
      requestedMinFilter[stage] = mode;
      SetSamplerState(stage, D3DSAMP_MINFILTER, mode == 3 ? D3DTEXF_LINEAR : mode == 4 ? D3DTEXF_POINT : D3DTEXF_ANISOTROPIC);
      return true;
    case 7: return SetTextureAddressMode(stage, D3DTADDRESS_WRAP);
    case 8: return SetTextureAddressMode(stage, D3DTADDRESS_CLAMP);
    case 9: return SetTextureAddressMode(stage, D3DTADDRESS_MIRROR);
    case -1: return true;
    default: return false;
  }
}

// The mode goes to the device as a filter type (0 none, 1 point, 2 linear), hence the limit of 2.
// Mode and bias are recorded before the capability test and once for all stages, so the last call
// counts whatever its stage.
bool RVM_Gfx::SetMipMapMode(int stage, uint32_t mode, float bias) {
  requestedMipMode = mode;
  requestedMipBias = bias;
  if (!(caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP)) return false;
  if (mode > 2) Error("Wrong mipmap mode!");
  SetSamplerState(stage, D3DSAMP_MIPFILTER, mode);
  if (caps.RasterCaps & D3DPRASTERCAPS_MIPMAPLODBIAS) SetSamplerState(stage, D3DSAMP_MIPMAPLODBIAS, FloatBits(bias));
  return true;
}
