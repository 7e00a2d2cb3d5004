// Small operations of the controller that the frame, the level change and the scripts call:
// clearing the world before a level loads, presenting a rendered frame, the loading-screen
// picture, freeing unused floor textures and sounds, the hero's special light, colours for
// the scripts and the default object factories.
#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "core/Time.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/media/SoundManager.h"
#include "game/control/GameConfig.h"
#include "game/control/GameCtrl.h"
#include "game/control/StateManager.h"
#include "world/objects/EventObj.h"
#include "platform/fs/PathResolver.h"
#include "platform/win32/SystemInfo.h"

namespace {

constexpr const char* kDefaultLoadingPicture = "graphics\\gui_2\\loadingscreens\\loading_default.jpg";

// The name of the loading picture last asked for, for the whole run of the program.
String& LastLoadingPictureName() {
  static String name("xxx");
  return name;
}

}  // namespace

// Before a level is loaded: the level variables go (the stack stays case-sensitive), the
// camera path is emptied, the world resets its per-level state and the subtitles close. (The
// world's Free is its final release before destruction: its work buffers and the action and
// strategy tables go with it.)
void GameCtrl::ClearWorld() {
  levelVariables.Clear();
  levelVariables.SetCaseSensitive(true);
  SetCameraPathMode(cameraPathMode);
  world.ResetLevelState();
  subTitleGui.Show(false);
}

void GameCtrl::RefreshWorldView() {
  if (gameMode == 3) return;
  const double t = GetTimeSinceStart();
  if (lastVisibilityRefreshTime < 0.0 || t - lastVisibilityRefreshTime > engineSettings.visibilityUpdateInterval)
    lastVisibilityRefreshTime = t;
  // The fog of war: time-sliced by the frame count, or all at once right after a level load.
  if (!levelJustLoaded)
    world.VisibilityStep(visibilityFrameCounter);
  else
    world.RecalcVisibility();
  ++visibilityFrameCounter;
  const double interval = engineSettings.lightingUpdateInterval;
  if (lastLightRefreshTime < 0.0 || t - lastLightRefreshTime > interval) {
    lastLightRefreshTime = t;
    world.UpdateFloorLighting();
  }
}

bool GameCtrl::PresentFrame() {
  if (renderSkipCounter > 0) {
    --renderSkipCounter;
    return true;
  }
  if (!g_WindowVisible || g_QuitRequested) return true;
  if (!g_Gfx || !g_Gfx->IsDeviceCreated()) return true;
  const float start = GetDebugInfoClock();
  const bool presented = g_Gfx->Present();
  if (start > 0.0f) stageRecord.stage[kStagePresent] = GetDebugInfoClock() - start;
  if (presented) return true;
  // The device was lost: the frame is not shown, the surfaces are made again.
  UpdateScreenSize();
  RecreateSurfaces();
  return false;
}

void GameCtrl::ShowLoadingScreenImage(const String& name) {
  if (g_NoTextures) return;
  String& last = LastLoadingPictureName();
  const bool same = name.IsEmpty() ? last.IsEmpty() : name.EqualsNoCase(last);
  if (same && loadingPicture.HasData()) return;
  last = name;
  if (!g_Gfx || !g_Gfx->IsDeviceCreated()) return;
  const char* file = !name.IsEmpty() && platform::PathExists(name.CStr()) ? name.CStr() : kDefaultLoadingPicture;
  if (!platform::PathExists(file)) return;  // the picture stays as it was
  int bpp = 0;
  g_GameConfig.GetInt("bpp", bpp);
  const int format = bpp > 16 ? int(D3DFMT_A8R8G8B8) : -1;
  g_Gfx->LoadTexture(&loadingPicture, file, 0, -1, format);
}

void GameCtrl::FreeUnusedFloorTextures() { world.FreeUnusedFloorTextures(); }

void GameCtrl::FreeUnusedSounds() {
  SoundDevice* device = SoundManager::Instance()->device;
  if (!device) return;
  world.soundDefinitions.ResetIterator();
  char name[255];
  while (world.soundDefinitions.GetNext(name)) {
    // isPlaying with -1: any instance of the sound exists.
    if (device->isLoaded(name) && device->isPlaying(name, -1)) device->unloadResource(name);
  }
}

void GameCtrl::FreeUnused3dObjs() {
  std::vector<uint8_t> used(size_t(std::max(objectTable.GetEntryCount(), 0)) + 1, 0);
  GetLoaded3dFileFlags(used.data());
  for (size_t i = 0; i < objectPrototypes.size() && i < used.size(); ++i)
    if (!used[i]) objectPrototypes[i].reset();
}

void GameCtrl::FreeUnused3dCreatures() {
  std::vector<uint8_t> used(size_t(std::max(creatureTable.GetEntryCount(), 0)) + 1, 0);
  GetLoaded3dFileFlags2(used.data());
  for (size_t i = 0; i < creaturePrototypes.size() && i < used.size(); ++i)
    if (!used[i]) creaturePrototypes[i].reset();
}

void GameCtrl::FreeUnusedEffects() { world.effectSystem.Clear(); }

GameCtrl::ModelQuotas GameCtrl::FreeUnusedDataQuotas(uint64_t totalPhysical) {
  const uint64_t megabytes = (totalPhysical + 0x80000u) >> 20;
  if (megabytes < 600) return {100, 5, 15};
  if (megabytes < 900) return {150, 7, 20};
  if (megabytes < 1200) return {200, 10, 25};
  return {300, 17, 40};
}

namespace {

// Frees the models that the level does not use, oldest stamp first, until no more than quota
// are loaded (or none unused is left).
template <class Model>
void FreeOldestUnusedModels(std::vector<std::unique_ptr<Model>>& models, const std::vector<uint32_t>& stamps,
                            const std::vector<uint8_t>& used, int quota) {
  int loaded = 0;
  std::vector<std::pair<uint32_t, size_t>> unused;
  for (size_t i = 0; i < models.size(); ++i) {
    if (!models[i]) continue;
    ++loaded;
    if (i < used.size() && used[i]) continue;
    unused.emplace_back(i < stamps.size() ? stamps[i] : 0u, i);
  }
  const int excess = loaded - quota;
  if (excess <= 0) return;
  std::stable_sort(unused.begin(), unused.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  const size_t count = std::min(size_t(excess), unused.size());
  for (size_t k = 0; k < count; ++k) models[unused[k].second].reset();
}

}  // namespace

void GameCtrl::FreeUnusedData() {
  const ModelQuotas quotas = FreeUnusedDataQuotas(platform::GetMemoryStatus().totalPhysical);
  // One flag per entry of the table and per model kept (the two agree once the table is read).
  std::vector<uint8_t> used(std::max(size_t(std::max(objectTable.GetEntryCount(), 0)), objectPrototypes.size()) + 1, 0);
  GetLoaded3dFileFlags(used.data());
  FreeOldestUnusedModels(objectPrototypes, objectStamps, used, quotas.objects);
  used.assign(std::max(size_t(std::max(creatureTable.GetEntryCount(), 0)), creaturePrototypes.size()) + 1, 0);
  GetLoaded3dFileFlags2(used.data());
  FreeOldestUnusedModels(creaturePrototypes, creatureStamps, used, quotas.creatures);
  world.FreeUnusedFloorTextures(quotas.floorTextures);
}

void PackColour(uint8_t out[4], float red, float green, float blue) {
  auto toByte = [](float v) { return uint8_t(int(v * 255.0f + 0.5f)); };
  out[0] = toByte(blue);
  out[1] = toByte(green);
  out[2] = toByte(red);
  out[3] = 255;
}

void RemoveMainCharLights(CreatureObj* creature) {
  if (!creature) return;
  for (int i = creature->children.GetCount() - 1; i >= 0; --i) {
    const int slot = creature->children.GetIdAt(i);
    WorldElemGridBase* child = creature->children.GetSlot(slot)->Get();
    if (!child) {
      creature->children.Delete(slot);
      continue;
    }
    if (child->GetType() == kElemEffect || child->GetType() == kElemNone)
      continue;
    WorldElemBase* element = child->AsElementBase();
    if (element && std::strcmp(element->cfgID.CStr(), "__MainCharLight__") == 0) WorldElem::DetachChild(creature, child);
  }
}

CreatureObj* GameCtrl::NewCreatureObj() { return new CreatureObj(); }
EventObj* GameCtrl::NewEventObj() { return new EventObj(); }
