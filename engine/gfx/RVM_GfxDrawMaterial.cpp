// Materials as the graphics object applies them: the current Direct3D material, the
// blending that a material's transparency and blend mode ask for, and the game's standard
// lights.
#include <cstring>

#include "engine/gfx/RVM_Gfx.h"
#include "engine/gfx/RVM_Material.h"

// Copies a material into the current Direct3D record and sends it through ResendMaterial, picks
// blending and depth writing from a material's transparency, and switches on lights by mask. The
// record is filled even while sending is held back, so a later ResendMaterial can deliver it.
// ApplyMaterialBlend works from the material it is handed, not from the record.
int RVM_Gfx::SetMaterial(RVM_Material& material, bool whiteDiffuse) {
  if (diffuseOverride && whiteDiffuse) {
    // The white goes into the caller's own material, so its former diffuse has to be kept first.
    savedDiffuse = material.diffuse;
    material.diffuse = {1, 1, 1, 1};
  }
  // The first five fields are the Direct3D record.
  currentMaterial.Diffuse = material.diffuse;
  currentMaterial.Ambient = material.ambient;
  currentMaterial.Specular = material.specular;
  currentMaterial.Emissive = material.emissive;
  currentMaterial.Power = material.power;
  return ResendMaterial();
}

int RVM_Gfx::ResendMaterial() {
  if (materialSendSuspend > 0 || !device) return 1;
  lastResult = device->SetMaterial(&currentMaterial);
  if (FAILED(lastResult)) Error("SetMaterial failed: %s", DXGetErrorString9(lastResult));
  return 1;
}

void RVM_Gfx::ApplyMaterialBlend(int mode, const RVM_Material& material, bool textureAlpha, int opacity, bool zWrite) {
  const float t = material.transparency;
  // Truncates toward zero: transparency 0.5 at opacity 255 gives 127, which zRule below counts as
  // too faint to write depth.
  const int c = static_cast<int>((1.0f - t) * float(opacity));
  const int s = materialDiffuseStage;
  // Depth is written only by what is mostly opaque.
  auto zRule = [&](int finalOpacity) { SetZWriteEnable(finalOpacity > 127 ? zWrite : false); };
  if (textureAlpha) {
    switch (material.blendMode) {
      case 1:
        if (t == 0) SetBlendMode(3, 0, 0);
        else SetBlendMode(12, c, 0);
        SetZWriteEnable(false);
        return;
      case 2:
        if (t == 0) SetBlendMode(5, 0, 0);
        else SetBlendMode(17, c, 0);
        SetZWriteEnable(false);
        return;
      case 0:
        if (t == 0) {
          SetBlendMode(mode, opacity, s);
          zRule(opacity);
          return;
        }
        if (mode == 3 || mode == 12) SetBlendMode(12, c, s);
        else if (mode == 5 || mode == 17) SetBlendMode(17, c, s);
        else SetBlendMode(7, c, s);
        zRule(c);
        return;
      default: Error("Unknown material blend mode: %i", material.blendMode);
    }
  }
  switch (material.blendMode) {
    case 0:
      // Only full opacity takes mode 1; an opaque material drawn at opacity 254 already goes to
      // mode 13.
      if (c > 254) SetBlendMode(1, 255, s);
      else SetBlendMode(13, c, s);
      break;
    case 1: SetBlendMode(12, c, s); break;
    case 2: SetBlendMode(17, c, s); break;
    default: break;
  }
  zRule(c);
}

void RVM_Gfx::EnableStandardLights() {
  if (!device) return;
  // A light whose bit is clear is left as it is, not turned off. Mask 5 enables lights 0 and 2.
  for (int i = 0; i < 8; ++i)
    if (standardLightMask & (1u << i)) LightEnable(i, true);
}
