// The level loading sequence: what a level load frees, reads, allocates and builds, and in
// which order; the release of the per-level data; the texture slots of the floor texture
// code. A level loaded again from the same unchanged file keeps its geometry.

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <strings.h>

#include "core/FileList.h"
#include "core/Log.h"
#include "engine/gfx/RVM_Gfx.h"
#include "game/control/ProgramEntry.h"
#include "world/view/VSD_Viewer.h"

namespace {
struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

bool DebugSetting() { return g_DebugMode != 0; }

// Direct3D texture formats the level's textures are made in.
constexpr int kFormatA8R8G8B8 = 21, kFormatA1R5G5B5 = 25, kFormatA4R4G4B4 = 26, kFormatA8 = 28;
}  // namespace

int VSD_Viewer::LoadLevel(const char* name, int createWalls, int skipFloor) {
  const char* fileName = name ? name : "";
  WriteLog("Try to load vsd file %s", fileName);
  ReportLoadProgress(4);
  NoteFileAccess(fileName);

  const int32_t time = FileList::GetFileTime(fileName);
  const bool debug = DebugSetting();
  int keepGeometry = levelFileTime != -1 && levelFileTime == time && levelFileName.EqualsNoCase(fileName) ? 1 : 0;
  if (keepGeometry && debug &&
      (wallCfgFiles.AnyFileChanged() || objectCfgFiles.AnyFileChanged() || floorCfgFiles.AnyFileChanged()))
    keepGeometry = 0;
  if (debug) ReloadChangedFloorTex();

  FreeLevelStuff(keepGeometry);
  // The post-render effects belong to the level they were enabled in.
  postRenderEffects.clear();
  WriteLog("LevelStuff freed");
  ReportLoadProgress(6);

  levelFileName = fileName;
  // A failed read has been reported; the level view is left without a level.
  if (!LoadFile(keepGeometry, createWalls)) {
    levelFileTime = -1;
    return -1;
  }
  WriteLog("LoadFile() done");
  OnLevelFileRead();
  if (createWalls)
    for (VSD_WallRecord& record : wallRecords) CreateWall(record, 0, 1, 1);

  if (!keepGeometry && !skipFloor) {
    const int16_t records = ReadFloorCfg(floorCfg, floorCfgFiles);
    WriteLog("Vsd textures loaded");
    if (records < 1) {
      // The reason names the floor configuration file and, where an entry is wrong, its line.
      Error("%s", cfgError);
      return -1;
    }
    floorCfgCount = records;
  }
  ReportLoadProgress(8);
  if (!keepGeometry) {
    // The window is set up even when its size stays.
    windowW = windowH = 0;
    SetFloorSize(0);
  }
  WriteLog("Floor init");
  if (!skipFloor) {
    if (!InitFloor()) return -1;
  }

  ReportLoadProgress(10);
  if (keepGeometry || skipFloor) {
    for (VSD_FloorVertex& v : floorVertices) v.visibility = 0.0f;
  } else {
    WriteLog("texture TexList created");
    if (!serverBuild) InitFloorTexData();
  }

  ReportLoadProgress(15);
  if (!serverBuild) AllocLevelStuff(keepGeometry);
  WriteLog("AllocLevelStuff() done");
  ReleaseLoadData();
  if (!skipFloor && !keepGeometry) CalcFloorNormals();

  if (createWalls && !serverBuild) {
    CalculateWalls();
    WriteLog("Walls calculated");
    CreateWalls(keepGeometry != 0);
    WriteLog("Walls created");
  }

  levelFileTime = time;
  if (debug) {
    wallCfgFiles.RecordFileTimes();
    objectCfgFiles.RecordFileTimes();
    floorCfgFiles.RecordFileTimes();
  }
  ReportLoadProgress(17);
  return keepGeometry;
}

void VSD_Viewer::FreeLevelStuff(int keepGeometry) {
  quakes.Clear();
  // Walls leave their grid cells as they go, so they go before the grid.
  walls.Clear();
  gridCells.clear();
  cellActiveFlags.clear();
  cellsAcross = cellsDown = 0;
  objects.clear();
  objectCount = 0;
  wallRecords.clear();
  worldUpdateFactor = 1.0f;
  worldUpdateValue = 0;
  visibilityTargets.clear();
  if (keepGeometry) return;

  vertexHeights.clear();
  tileCenterHeights.clear();
  vertexFrames.clear();
  tileFrames.clear();
  tileLightLists.clear();
  FreeTextureSlots();
  wallMeshSlots.clear();
  wallCfg.clear();
  wallCfgCount = 0;
  floorVertices.clear();
  // The floor texture records outlive the level's floor configuration: the next level takes
  // over those it shares, and the level change's memory quota frees the oldest others.
  for (VSD_FloorTexData& record : floorTexData) record.entry = -1;
  parcels.clear();
  floorCfg.clear();
  floorCfgCount = 0;
  levelLightColors.clear();
  levelLightDirections.clear();
  windowLightColors.clear();
  windowLightDirections.clear();
  windowVertexPositions.clear();
  windowClasses.clear();
  windowClassesInitial.clear();
  windowVertexBytes[0].clear();
  windowVertexBytes[1].clear();
  exploredFlags.clear();
  mapPixels.clear();
  mapTexture.reset();
  fogTexture.reset();
  fogOfWarSurface = nullptr;
  extraTextureSlots = 0;
  // Nothing of the level is kept any more, so no later load may keep it.
  levelFileTime = -1;
  floorCfgFiles.Clear();
  objectCfgFiles.Clear();
  wallCfgFiles.Clear();
}

void VSD_Viewer::AllocLevelStuff(int keepGeometry) {
  if (!keepGeometry) {
    const int32_t count = floorCfgCount + extraTextureSlots;
    if (count != textureSlotCount) {
      FreeTextureSlots();
      textureSlots.assign(size_t(count > 0 ? count : 0), VSD_TextureSlot{});
      textureSlotCount = count;
    }
    levelLightColors.clear();
    levelLightDirections.clear();
    if (lightMap) {
      levelLightColors.assign(size_t(W) * size_t(H) * kTileColorBytes, 0);
      levelLightDirections.assign(size_t(W + 1) * size_t(H + 1) * 24, 0);
    }
  }
  CreateMapTexture(ChooseTextureFormat(kFormatA8R8G8B8, kFormatA1R5G5B5));
  const int fogFormat = ChooseTextureFormat(kFormatA8, kFormatA4R4G4B4);
  CreateLightTexture(mapTextureFormat);
  CreateFogTexture(fogFormat);
  // In fog-of-war mode 3 the light texture carries the fog of war as its second image.
  lightTextureImages = fogOfWar == 3 ? 2 : 1;
}

int VSD_Viewer::InitFloor() {
  const int32_t textureCount = int32_t(textureNames.size());
  if (textureCount == 0) {
    // Without a texture table parcels and objects name configuration entries directly; they
    // are kept as stored but must name entries that exist.
    const int32_t floorEntries = int32_t(floorCfg.size());
    if (floorEntries > 0)
      for (const VSD_Parcel& parcel : parcels)
        if (parcel.texture < -1 || parcel.texture >= floorEntries) {
          Error("Invalid parcel texture ID in VSD file '%s'", levelFileName.CStr());
          return 0;
        }
    const int32_t objectEntries = objectCfgReader ? objectCfgReader->GetEntryCount() : 0;
    if (objectEntries > 0 && objectNames.empty())
      for (const VSD_ObjectRecord& object : objects)
        if (object.index < 0 || object.index >= objectEntries) {
          Error("Invalid object ID in VSD file '%s'", levelFileName.CStr());
          return 0;
        }
    return 1;
  }

  std::map<std::string, int, NoCaseLess> floorEntry;
  for (size_t n = 0; n < floorCfg.size(); ++n) floorEntry.emplace(floorCfg[n].desc.CStr(), int(n));
  std::vector<int16_t> textureMap(size_t(textureCount), 0);
  bool allFound = true;
  // Entry 0 of the table is the black floor, which parcels name as 0 and is never looked up.
  for (int32_t n = 1; n < textureCount; ++n) {
    auto it = floorEntry.find(textureNames[size_t(n)].CStr());
    if (it == floorEntry.end()) allFound = false;
    else textureMap[size_t(n)] = int16_t(it->second);
  }
  if (!allFound) Warning("Not all floor textures in cfg found");

  const int32_t objectNameTotal = int32_t(objectNames.size());
  std::vector<int16_t> objectMap(size_t(objectNameTotal), -1);
  allFound = true;
  for (int32_t n = 0; n < objectNameTotal; ++n) {
    const int entry = objectCfgReader ? objectCfgReader->FindEntry(objectNames[size_t(n)].CStr()) : -1;
    if (entry < 0) allFound = false;
    else objectMap[size_t(n)] = int16_t(entry);
  }
  if (!allFound && objectNameTotal > 0) Warning("Not all objects found in cfg");

  const bool noTextures = g_NoTextures != 0;
  for (VSD_Parcel& parcel : parcels) {
    if (parcel.texture < -1 || parcel.texture >= textureCount) {
      Error("Invalid parcel texture ID in VSD file '%s'", levelFileName.CStr());
      return 0;
    }
    if (parcel.texture > 0) parcel.texture = noTextures ? 1 : textureMap[size_t(parcel.texture)];
  }
  for (VSD_ObjectRecord& object : objects) {
    if (object.index < 0 || object.index >= objectNameTotal) {
      Error("Invalid object ID in VSD file '%s'", levelFileName.CStr());
      return 0;
    }
    object.index = objectMap[size_t(object.index)];
  }
  return 1;
}

void VSD_Viewer::ReleaseLoadData() {
  textureNames.clear();
  wallNames.clear();
  objectNames.clear();
  textureNameCount = wallNameCount = objectNameCount = 0;
  for (VSD_TextureSlot& slot : textureSlots)
    if (!slot.inUse) slot.buffer.clear();
}

void VSD_Viewer::Clear() {
  FreeLevelStuff(0);
  ReleaseLoadData();
  floorTexData.clear();
  windowTileTriples[0].clear();
  windowTileTriples[1].clear();
  windowTileCentres.clear();
}

void VSD_Viewer::FreeTextureSlots() {
  textureSlots.clear();
  textureSlotCount = -1;
}

void VSD_Viewer::ReallocTextureSlotBuffers() {
  const size_t bytes = size_t(windowW) * size_t(windowH) * 24;
  for (VSD_TextureSlot& slot : textureSlots) {
    if (!slot.inUse) continue;
    slot.buffer.assign(bytes, 0);
    slot.inUse = slot.buffer.data();
  }
}

void VSD_Viewer::MarkUsedFloorTextures(std::vector<uint8_t>& used) const {
  used.assign(floorTexData.size(), 0);
  for (const VSD_FloorCfg& entry : floorCfg)
    if (entry.texDataIndex >= 0 && size_t(entry.texDataIndex) < used.size()) used[size_t(entry.texDataIndex)] = 1;
}

void VSD_Viewer::FreeUnusedFloorTextures(int keep) {
  std::vector<uint8_t> used;
  MarkUsedFloorTextures(used);
  // The unused records, oldest first, go until no more than keep remain.
  std::vector<size_t> unused;
  for (size_t n = 0; n < floorTexData.size(); ++n)
    if (!used[n]) unused.push_back(n);
  std::stable_sort(unused.begin(), unused.end(), [this](size_t a, size_t b) {
    return uint32_t(floorTexData[a].serial) < uint32_t(floorTexData[b].serial);
  });
  const int excess = int(floorTexData.size()) - std::max(keep, 0);
  if (excess <= 0) return;
  unused.resize(std::min(unused.size(), size_t(excess)));
  std::fill(used.begin(), used.end(), uint8_t(1));
  for (size_t n : unused) used[n] = 0;
  std::vector<int32_t> newIndex(floorTexData.size(), -1);
  std::vector<VSD_FloorTexData> kept;
  for (size_t n = 0; n < floorTexData.size(); ++n) {
    if (!used[n]) continue;
    newIndex[n] = int32_t(kept.size());
    kept.push_back(std::move(floorTexData[n]));
  }
  floorTexData.swap(kept);
  for (VSD_FloorCfg& entry : floorCfg)
    if (entry.texDataIndex >= 0 && size_t(entry.texDataIndex) < newIndex.size())
      entry.texDataIndex = newIndex[size_t(entry.texDataIndex)];
}
