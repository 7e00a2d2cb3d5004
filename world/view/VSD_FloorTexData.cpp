// The floor texture records of a level: one per floor configuration entry that some parcel
// uses, each an engine texture with the entry's base image and, as the settings allow, its
// normal and specular maps; and the entry's table of sub-tile colours that the level map
// and the mini-map read.
#include <cstdlib>

#include "engine/gfx/RVM_Gfx.h"
#include "engine/gfx/RVM_Texture.h"
#include "game/data/EngineSettings.h"
#include "world/view/VSD_Viewer.h"

namespace {
// Incremented before each record is made: the first record of the process is 1.
int32_t g_FloorTexSerial = 0;

bool HasDevice() { return g_Gfx && g_Gfx->IsDeviceCreated(); }
}  // namespace

VSD_FloorTexData::VSD_FloorTexData() = default;
VSD_FloorTexData::VSD_FloorTexData(int32_t serialNumber, int32_t entryIndex)
    : serial(serialNumber), entry(entryIndex), texture(std::make_unique<RVM_Texture>()) {}
VSD_FloorTexData::VSD_FloorTexData(VSD_FloorTexData&&) noexcept = default;
VSD_FloorTexData& VSD_FloorTexData::operator=(VSD_FloorTexData&&) noexcept = default;
VSD_FloorTexData::~VSD_FloorTexData() = default;

void VSD_FloorTexData::Load(VSD_Viewer& view) {
  if (!texture || entry < 0 || entry >= int32_t(view.floorCfg.size()) || !HasDevice()) return;
  const VSD_FloorCfg& cfg = view.floorCfg[size_t(entry)];
  const EngineSettings& settings = view.GetEngineSettings();
  g_Gfx->CheckTextureCompression(settings.compressFloorTex, 0);
  struct Stage {
    const String* name;
    int kind;
    bool wanted;
  };
  const Stage stages[3] = {{&cfg.file, eDiffuseMap, true},
                           {&cfg.normalMap, eNormalMap, settings.noBump == 0},
                           {&cfg.specularMap, eSpecularMap, settings.noSpecMaps == 0 && settings.noBump == 0}};
  int s = 0;
  // Restores the general compression whether or not a load fails.
  struct RestoreCompression {
    const EngineSettings& settings;
    ~RestoreCompression() { g_Gfx->CheckTextureCompression(settings.compressTex, settings.compressTexSizeMin); }
  } restore{settings};
  for (const Stage& stage : stages) {
    if (!stage.wanted || stage.name->IsEmpty()) continue;
    texture->SelectStage(s);
    g_Gfx->LoadTexture(texture.get(), stage.name->CStr(), 0, -1, -1, settings.floorMipMaps == 0 ? 1 : 0);
    MapInfo& info = texture->GetMapInfo(s);
    info.mapType = stage.kind;
    // Floor images repeat across the tiles of a texture's sub-tile grid.
    info.wrapU = info.wrapV = 1;
    ++s;
  }
  // A reload after a settings change leaves no stale map behind the ones loaded.
  for (int stale = s > 0 ? s : 1; stale < RVM_Texture::kStages; ++stale)
    if (texture->GetStageTexture(stale)) texture->FreeStage(stale);
  texture->SelectStage(0);
}

const EngineSettings& VSD_Viewer::GetEngineSettings() const {
  static const EngineSettings kDefaults;
  return engineSettings ? *engineSettings : kDefaults;
}

void VSD_Viewer::FlagParcelTextures() {
  const int32_t count = int32_t(floorCfg.size());
  usedFloorTextures.assign(size_t(count), 0);
  for (const VSD_Parcel& parcel : parcels) {
    if (parcel.texture >= count) Error("Invalid texture id in parcel: %i", int(parcel.texture));
    if (parcel.texture >= 0) usedFloorTextures[size_t(parcel.texture)] = 1;
  }
  if (count > 0) usedFloorTextures[0] = 1;
}

int32_t VSD_Viewer::AddFloorTexData(int32_t entryIndex) {
  if (entryIndex < 0 || entryIndex >= int32_t(floorCfg.size()) || floorCfg[size_t(entryIndex)].file.IsEmpty())
    return -1;
  floorTexData.emplace_back(++g_FloorTexSerial, entryIndex);
  const int32_t index = int32_t(floorTexData.size()) - 1;
  const VSD_FloorCfg& cfg = floorCfg[size_t(entryIndex)];
  floorTexData.back().file = cfg.file;
  floorTexData.back().normalMap = cfg.normalMap;
  floorTexData.back().specularMap = cfg.specularMap;
  floorTexData.back().Load(*this);
  return index;
}

void VSD_Viewer::ReloadChangedFloorTex() {
  for (VSD_FloorTexData& record : floorTexData)
    if (record.texture && !record.texture->FilesUpToDate()) record.Load(*this);
}

void VSD_Viewer::InitFloorTexData() {
  // The records of earlier levels stay (the memory quota of the level change frees the
  // oldest unused ones); an entry whose images one of them holds takes it over.
  for (VSD_FloorTexData& record : floorTexData) record.entry = -1;
  FlagParcelTextures();
  for (size_t n = 0; n < floorCfg.size(); ++n) {
    VSD_FloorCfg& entry = floorCfg[n];
    entry.texDataIndex = -1;
    if (!usedFloorTextures[n]) continue;
    entry.texDataIndex = FindKeptFloorTexData(entry);
    if (entry.texDataIndex >= 0) {
      VSD_FloorTexData& kept = floorTexData[size_t(entry.texDataIndex)];
      kept.entry = int32_t(n);
      kept.serial = ++g_FloorTexSerial;
    } else {
      entry.texDataIndex = AddFloorTexData(int32_t(n));
    }
    if (entry.texDataIndex >= 0) BuildSubTileColors(entry);
  }
}

int32_t VSD_Viewer::FindKeptFloorTexData(const VSD_FloorCfg& entry) const {
  if (entry.file.IsEmpty()) return -1;
  for (size_t n = 0; n < floorTexData.size(); ++n) {
    const VSD_FloorTexData& record = floorTexData[n];
    if (record.entry < 0 && record.texture && record.file.EqualsNoCase(entry.file) &&
        record.normalMap.EqualsNoCase(entry.normalMap) && record.specularMap.EqualsNoCase(entry.specularMap))
      return int32_t(n);
  }
  return -1;
}

void VSD_Viewer::BuildSubTileColors(VSD_FloorCfg& entry) {
  entry.subTileColors.clear();
  entry.subTileColorColumns = entry.subTileColorRows = 0;
  RVM_Texture* texture = floorTexData[size_t(entry.texDataIndex)].texture.get();
  // Without a device no image was loaded, and there is nothing to sample.
  if (!texture || !HasDevice()) return;
  const int levels = texture->GetLevelCount();
  texture->SetLevel(std::min(levels - 1, 6));
  int w = 0, h = 0;
  texture->GetSize(w, h);
  texture->LockRect(nullptr, 0);
  const int columns = entry.subX < 1 ? 1 : std::min<int>(entry.subX, w);
  const int rows = entry.subY < 1 ? 1 : std::min<int>(entry.subY, h);
  entry.subTileColorColumns = columns;
  entry.subTileColorRows = rows;
  entry.subTileColors.assign(size_t(columns) * size_t(rows), 0xFF000000u);
  const float sx = float(w) / float(columns), sy = float(h) / float(rows);
  for (int x = 0; x < columns; ++x)
    for (int y = 0; y < rows; ++y) {
      uint32_t colour = 0xFF000000u;
      texture->GetCompressedPixel(int((float(x) + 0.5f) * sx), int((float(y) + 0.5f) * sy), colour);
      entry.subTileColors[size_t(x) + size_t(y) * size_t(columns)] = colour | 0xFF000000u;
    }
  texture->UnlockRect();
  texture->SetLevel(0);
}
