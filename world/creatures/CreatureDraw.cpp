// The draw of a creature in one pass of the world's rendering: its pose, its emitters, its
// highlight, material and colour add, the model and its equipment, the loot glint of a dead
// creature with something to loot, the debug marker of its AI target and its text labels.
#include <cmath>

#include "engine/gfx/RVM_Gfx.h"
#include "engine/scene/RVM_3dScene.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"

void CreatureObj::Draw(float heightOffset, int passFlags, bool applyTransformation) {
  g_ElementModelDrawn = false;
  RVM_3dScene* scene = GetScene();
  if (!scene || scene->GetMeshCount() == 0) {
    if (!applyTransformation && IsTransformationSet()) SetTransformationCleanUp();
    if (passFlags == 0) DrawLabels();
    return;
  }
  const float a = GetOpacity();
  const bool animating = (passFlags & 3) == 0;
  // The weapon trails go first, in world space, before the model's transformation.
  if (animating) traceEffects.Draw();
  if (animating) scene->Animate(double(fadeChannels[0].GetTime()), 1, 0);
  // The two fade channels blended into the pose; without it the model would show its own
  // whole timeline at the channel's time instead of the creature's cycles.
  UpdateChannelBlend();
  ApplyPoseToScene();
  if (applyTransformation) SetTransformation(heightOffset, (passFlags & 1) != 0);
  float v = 1.0f;
  if (animating) {
    v = GetDrawAlpha(heightOffset);
    UpdateEmitters();
    UpdateBoneChildren();
  }
  // Drawn on its own (bit 0) the model stands at its local placement, not in the world.
  if (!(passFlags & 1)) UpdateHeadPoint();
  const bool drawn = a * v > 0.001f;
  if (drawn) {
    if (!(passFlags & 4)) ApplyMeshSelection();
    if (passFlags == 0) DrawHighlight();
    SetDrawMaterial(passFlags, v);
    RVM_Gfx* gfx = g_Gfx;
    if (gfx) g_ElementModelDrawn = gfx->RenderScene(scene, passFlags & 1, (passFlags >> 1) & 1, 0) == 1;
    DrawEquipment(v);
    if (!(passFlags & 4)) ResetDrawOverrides();
    if (gfx) gfx->sceneMaterialOverride = nullptr;
    if (!(passFlags & 1) && dead && !IsPlayer() && HasDroppableItems()) {
      DrawGroundGlow(heightOffset, v);
      g_LootGlintDrawn = true;
    }
  }
  if (IsTransformationSet()) SetTransformationCleanUp();
  if (drawn && animating) RestoreDrawStates();
  // The debug display marks the point the creature's newest AI action aims at.
  if (world && world->debugDisplayMode == 1 && g_Gfx) {
    if (KI_ActionData* action = GetCurrentAIActionRecord()) {
      bool marked = true;
      Vec2 point;
      switch (action->code) {
        case 7: case 15: case 16: case 18: case 34:
          point = action->target.Get() ? action->target.Get()->GetPos() : Vec2{action->position[0], action->position[1]};
          break;
        case 10: case 17:
          point = Vec2{action->position[0], action->position[1]};
          break;
        default:
          marked = false;
      }
      if (marked)
        g_Gfx->DrawCircle3D(Vec3{point.x, point.y, world->GetGroundHeight(nullptr, point.x, point.y) + 1.0f},
                            Vec3{0, 0, 1}, 5.0f, D3DCOLOR_ARGB(255, 20, 255, 20));
    }
  }
  if (passFlags == 0) DrawLabels();
}
