// The game creature's look in the world's render passes: its material with the tints of
// poison, slowness and frost, the three equipment models hung on its bones (the weapon fading
// in as it is drawn and green with weapon poison), and the loading of those models and their
// emitters when the equipment changes.
#include <algorithm>
#include <cmath>

#include "engine/gfx/RVM_Gfx.h"
#include "engine/gfx/RVM_ShaderEffect.h"
#include "engine/scene/RVM_3dScene.h"
#include "game/control/GameCtrl.h"
#include "game/data/Item.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj_KX.h"

namespace {

// The matrix with its three axis rows scaled to unit length.
RVM_Matrix NormalisedAxes(RVM_Matrix m) {
  // Each pointer reaches the first of three adjacent floats of one row, so the loop scales the
  // axes in place and leaves the translation row alone.
  float* rows[3] = {&m.m11, &m.m21, &m.m31};
  for (float* r : rows) {
    const float l = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    // A row of length zero stays as it is, since dividing by it would put values into the matrix
    // that are not numbers.
    if (l > 0.0f)
      for (int i = 0; i < 3; ++i) r[i] /= l;
  }
  return m;
}

// Rounds first and clamps after: 49.6 becomes 50, 300 becomes 255 and a negative value 0, so each
// channel fits its eight bits of the packed tint.
uint32_t NearestByte(float v) { return uint32_t(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

// Bit 1 builds the glow material, bit 2 without bit 1 leaves material and override untouched, and
// with neither the tinted material is built. Only that last case applies drawOpacity and passes
// the tint on; bit 4 leaves the shader parameters out.
void CreatureObj_KX::SetDrawMaterial(int flags, float drawOpacity) {
  if (flags & 1) {
    const float a = GetOpacity();
    drawMaterial = RVM_Material();
    drawMaterial.diffuse = drawMaterial.ambient = drawMaterial.specular = {a, a, a, 1.0f};
    // The glow pass's own highlight colour, whatever HighLightEmissAddCol says.
    drawMaterial.emissive = IsHighlighted() ? D3DCOLORVALUE{0.5f, 0.4f, 0.0f, 1.0f} : D3DCOLORVALUE{0, 0, 0, 1.0f};
    drawMaterial.power = 0.0f;
    // The override points at the member itself, so it must not be used once the creature is gone.
    if (g_Gfx) g_Gfx->sceneMaterialOverride = &drawMaterial;
  } else if (!(flags & 2)) {
    float r = 1.0f, g = 1.0f, b = 1.0f, blueExtra = 0.0f;
    uint32_t red = 0, green = 0, blue = 0;
    // A dead creature skips the tints: its factors stay at 1 and a drawTint of 0 replaces the
    // earlier one.
    if (!dead) {
      if (poisonTime > 0.0f || pendingPoison > 0.0f) {
        const float T = poisonTime, P = pendingPoison;
        // The sine makes the poison colour pulse. With T = 3, P = 0 and s = 0, k is 2 / 4 = 0.5,
        // so r = 2.5, g = 1 and b = 1 / 2.5 = 0.4, and the tint gets red 50 and green 20.
        const float s = std::sin(5.0f * fadeChannels[0].GetTime());
        const float k = (s + 2.0f) / (T + P + 1.0f);
        r = T * k + 1.0f;
        g = P * k + 1.0f;
        b = 1.0f / (r + g - 1.0f);
        red = NearestByte(r * 20.0f);
        green = NearestByte(g * 20.0f);
      }
      // Slowness and frost raise each tint channel to a minimum, so the larger one wins, while
      // blueExtra adds up. Both together without poison give the tint 70, 70, 200 and a blue
      // factor of 1 + 2 = 3.
      if (slowFactor > 0.0f) {
        red = std::max(red, 50u);
        green = std::max(green, 50u);
        blue = std::max(blue, 100u);
        blueExtra += 1.0f;
      }
      if (frozen) {
        red = std::max(red, 70u);
        green = std::max(green, 70u);
        blue = std::max(blue, 200u);
        blueExtra += 1.0f;
      }
    }
    drawMaterial.Set(diffuseColor.x * r, diffuseColor.y * g, diffuseColor.z * (b + blueExtra), specularColor.x * r,
                     specularColor.y * g, specularColor.z * b, ambientColor.x * r, ambientColor.y * g,
                     ambientColor.z * (b + blueExtra), emissiveColor.x, emissiveColor.y, emissiveColor.z);
    if (g_Gfx) g_Gfx->sceneMaterialOverride = &drawMaterial;
    drawTint = red << 16 | green << 8 | blue;
  }
  if ((flags & 3) == 0) ApplyDrawStates(drawOpacity);
  if (!(flags & 4)) SetDrawShaderParams((flags & 3) == 0 ? drawTint : 0u);
}

// Row vectors are used, so the leftmost factor acts first: the inverse takes out the attachment's
// own pose, then come the item's offset and scale, then the bone. The attachment must have been
// posed beforehand, as DrawEquipment does.
RVM_Matrix CreatureObj_KX::GetEquipmentMatrix(int slot) const {
  const EquipmentVisual& visual = equipmentVisuals[slot];
  const ItemBase* item = GetEquipment(slot);
  RVM_Matrix m = NormalisedAxes(visual.attachment ? visual.attachment->worldMatrix : RVM_Matrix::Identity());
  m.Invert();
  if (item) {
    RVM_Matrix placed = RVM_Matrix::Identity();
    if (item->bodyRotAngle > 0.0f)
      placed.SetRotationAxis(Vec3{item->bodyRotAxis[0], item->bodyRotAxis[1], item->bodyRotAxis[2]},
                             item->bodyRotAngle);
    placed.m41 = item->bodyPos[0];
    placed.m42 = item->bodyPos[1];
    placed.m43 = item->bodyPos[2];
    RVM_Matrix scaling = RVM_Matrix::Identity();
    // Scaling follows the offset and therefore stretches it too: a bodyPos of 2 with a bodyScale
    // of 3 ends up 6 away.
    scaling.m11 = item->bodyScale[0];
    scaling.m22 = item->bodyScale[1];
    scaling.m33 = item->bodyScale[2];
    m = m * placed * scaling;
  }
  // The bones of the posed model are in world space already; without one the model follows
  // the creature's placement.
  if (visual.bone)
    m = m * NormalisedAxes(visual.bone->worldMatrix);
  else if (RVM_3dScene* scene = GetScene())
    m = m * scene->worldMatrix;
  return m;
}

void CreatureObj_KX::DrawEquipment(float visibility) {
  RVM_Gfx* gfx = g_Gfx;
  if (!GetScene() || !gfx) return;
  bool weaponPoison = false;
  for (int i = 0; i < influences.GetCount(); ++i)
    weaponPoison = weaponPoison || influences.GetAt(i)->kind == kInfluenceWeaponPoison;
  GameCtrl* ctrl = GetGameCtrl();
  const double gameTime = world ? world->GetGameTime() : 0.0;
  for (int slot = 0; slot < kEquipmentSlotCount; ++slot) {
    EquipmentVisual& visual = equipmentVisuals[slot];
    if (!GetEquipment(slot) || !visual.model || !visual.attachment) continue;
    RVM_3dScene& model = *visual.model;
    // The model is posed at its own origin first, so that its first object's matrix is the
    // one the placement takes out again.
    model.basePosition = {0, 0, 0};
    model.UpdateMatrix();
    model.Animate(double(fadeChannels[0].GetTime()), 1, 1);
    // Taken once before the loop, because the loop overwrites the matrix of the first mesh, from
    // which the placement is computed.
    const RVM_Matrix placement = GetEquipmentMatrix(slot);
    for (int i = 0; i < model.GetMeshCount(); ++i) model.GetMeshAt(i)->worldMatrix =
        model.GetMeshAt(i)->worldMatrix * placement;
    float opacity = visibility;
    bool poisonColour = false;
    if (slot == 0) {
      if (weaponPoison) {
        // The green swings between 20 and 100 with game time; without a world the time is 0 and it
        // stands at 60.
        const int n = int(std::sin(4.0 * gameTime) * 40.0 + 60.0);
        gfx->extraEmissive = D3DCOLOR_ARGB(255, 0, std::clamp(n, 0, 255), 0);
        poisonColour = true;
      }
      // A negative fade hides the weapon. The emissive colour has to be reset before leaving, or
      // the next slots would be drawn green.
      if (weaponFadeIn < 0.0f) {
        if (poisonColour) gfx->extraEmissive = 0;
        continue;
      }
      // A fade of 0.5 at a visibility of 0.8 draws the weapon at 0.4.
      if (weaponFadeIn < 1.0f) {
        opacity = weaponFadeIn * visibility;
        if (blendType == 0) ApplyDrawStates(opacity);
      }
    }
    // The item's own shader comes first; the shared fixed-function one steps in only if that is
    // missing or invalid and the setting is 2.
    ShaderParamSet* shader = visual.shader && !visual.shader->invalid ? visual.shader : nullptr;
    if (!shader && ctrl && ctrl->engineSettings.useFixedFunctionShader == 2) shader = ctrl->GetFixedFunctionShader();
    if (shader) {
      if (shader->gameTimeHandle != 0) shader->SetGameTime(gameTime);
      gfx->ApplyShaderParams(shader);
      gfx->SetShaderEffect(shader->effect.get());
    }
    gfx->RenderScene(&model, 0, 0, 0);
    if (shader) gfx->SetShaderEffect(nullptr);
    // Puts the creature's visibility back after a fading weapon, so that the other slots do not
    // fade with it.
    if (opacity != visibility && blendType == 0) ApplyDrawStates(visibility);
    model.CountFaces(0, 0);
    if (poisonColour) gfx->extraEmissive = 0;
  }
}

void CreatureObj_KX::UpdateEquipmentVisuals() {
  // Runs from the end so that a deletion does not move entries still to be visited.
  for (int i = emitters.GetCount() - 1; i >= 0; --i)
    if (emitters.GetAt(i)->fromEquipment) emitters.Delete(emitters.GetIdAt(i));
  GameCtrl* ctrl = GetGameCtrl();
  for (int slot = 0; slot < kEquipmentSlotCount; ++slot) {
    EquipmentVisual& visual = equipmentVisuals[slot];
    const ItemBase* item = GetEquipment(slot);
    const String wanted = item ? item->objId : String();
    const int side = item ? MapMovementCode(item->bodyPart, 0) : 0;
    // The model is looked up again only when the name differs from the one recorded; the emitters
    // were removed above and are added again on every call.
    if (!(wanted == visual.modelName.CStr())) {
      visual.modelName = wanted;
      if (wanted.IsEmpty()) {
        visual.model = nullptr;
        visual.attachment = visual.bone = nullptr;
      } else if (item->bodyPart > 0 && world && ctrl) {
        RVM_3dScene* scene = nullptr;
        String shaderName;
        const int index = ctrl->FindWorldObjectForItem(wanted.CStr(), &scene, &shaderName);
        visual.model = index >= 0 ? scene : nullptr;
        visual.modelIndex = index >= 0 ? index : -1;
        visual.shader = nullptr;
        if (!item->shader.IsEmpty()) {
          const String context = String("Item: ") + item->name;
          visual.shader = ctrl->FindShader(item->shader.CStr(), context.CStr());
        }
        RVM_3dObject* bone = GetBone(side);
        // Attachment and bone are set or cleared together. Without them DrawEquipment skips the
        // slot, even if a model was found.
        if (visual.model && bone && visual.model->GetMeshCount() > 0) {
          visual.attachment = visual.model->GetMeshAt(0);
          visual.bone = bone;
        } else {
          visual.attachment = visual.bone = nullptr;
        }
      }
    }
    if (!item) continue;
    for (int i = 0; i < item->emitters.GetCount(); ++i) {
      const int id = emitters.Add(*item->emitters.GetAt(i));
      if (id < 0) continue;
      EffectEmitterInfo& copy = *emitters.GetSlot(id);
      // This mark is what lets the next call find and remove the emitter; emitters without it
      // stay.
      copy.fromEquipment = true;
      copy.bone = GetBone(side);
    }
  }
  // Worn items affect the attributes, so each path that ends in this update refreshes them as
  // well.
  RecalculateAttributes(false);
}
