// A 3D scene's lights, ambient colour and fog switched on and off on the device.
#include "engine/gfx/RVM_Gfx.h"
#include "engine/scene/RVM_3dScene.h"

namespace {
// Slots run from 0 to 7. ApplySceneLights fills them without gaps and DisableSceneLights counts
// the same way, so both must skip the same lights.
constexpr int kDeviceLights = 8;
}

bool RVM_Gfx::SetLight(int index, RVM_Light& light, bool update) {
  if (index < 0 || index >= kDeviceLights) Error("Light index >%i", kDeviceLights);
  // A light whose owner has not made it ready is not sent.
  if (light.typeUnset == 1) return false;
  // With update set, the light is transformed by worldMatrices[0], so the caller must put the
  // right matrix there first. Otherwise the position and direction it already holds are copied
  // into its device record.
  if (update) {
    light.Transform(&worldMatrices[0]);
  } else {
    Vec3 position = light.GetWorldPosition();
    light.light.Position = {position.x, position.y, position.z};
    light.light.Direction = {light.targetVector.x, light.targetVector.y, light.targetVector.z};
  }
  // The record is kept even when the light is not sent, as with the fixed-function shader active
  // or no device.
  lightRecords[index] = light.light;
  if (!IsFixedFunctionShaderActive() && device) {
    lastResult = device->SetLight(static_cast<uint32_t>(index), &lightRecords[index]);
    if (FAILED(lastResult)) Error("SetLight failed: %s", DXGetErrorString9(lastResult));
  }
  ++lightStamp;
  return true;
}

void RVM_Gfx::ApplySceneLights(RVM_3dScene& scene) {
  if (scene.settings.ambientSwitch) {
    SetRenderState(D3DRS_AMBIENT, scene.ambientColour);
    requestedAmbient = scene.ambientColour;
  }
  if (scene.settings.fogSwitch) {
    RVM_FogRecord record;
    record.colour = scene.settings.fog.colour;
    record.mode = static_cast<uint32_t>(scene.settings.fog.mode);
    record.perVertex = static_cast<uint32_t>(scene.settings.fog.vertexFog);
    record.start = scene.settings.fog.start;
    record.end = scene.settings.fog.end;
    record.density = scene.settings.fog.density;
    SetFog(record);
    SetRenderState(D3DRS_FOGENABLE, 1);
    fogEnabled = true;
  }
  if (!scene.settings.lightsSwitch) return;
  // Counts enabled lights, not list positions: lights enabled at positions 0, 2 and 5 go to slots
  // 0, 1 and 2.
  int index = 0;
  // The lights are placed with the scene's world matrix.
  RVM_Matrix savedWorld = worldMatrices[0];
  worldMatrices[0] = scene.worldMatrix;
  for (int i = 0; i < scene.GetLightCount(); ++i) {
    RVM_Light* light = scene.GetLightAt(i);
    if (!light || !light->enabled) continue;
    if (index >= kDeviceLights) {
      // Put back before Error, so the scene's matrix does not stay behind if Error does not
      // return.
      worldMatrices[0] = savedWorld;
      Error("Light index >%i", kDeviceLights);
    }
    SetLight(index, *light, true);
    LightEnable(index, true);
    ++index;
  }
  worldMatrices[0] = savedWorld;
  // With three lights placed, slots 3 to 7 are checked, so lights left on by an earlier scene do
  // not shine on this one.
  for (; index < kDeviceLights; ++index)
    if (lightEnableShadow[index] > 0) LightEnable(index, false);
}

void RVM_Gfx::DisableSceneLights(RVM_3dScene& scene) {
  if (scene.settings.fogSwitch) {
    SetRenderState(D3DRS_FOGENABLE, 0);
    fogEnabled = false;
  }
  if (!scene.settings.lightsSwitch || scene.GetLightCount() == 0) return;
  // Matches the slots ApplySceneLights used only while the lights' enabled flags stay unchanged
  // between the two calls.
  int index = 0;
  for (int i = 0; i < scene.GetLightCount(); ++i) {
    RVM_Light* light = scene.GetLightAt(i);
    if (!light || !light->enabled) continue;
    if (index >= kDeviceLights) Error("Light index >%i", kDeviceLights);
    LightEnable(index++, false);
  }
}
