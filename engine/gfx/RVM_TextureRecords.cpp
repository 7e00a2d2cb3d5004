// The texture record of scene files: reading it (with the older layouts) and loading the
// images its stages name.
#include <algorithm>

#include "core/File.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gfx/RVM_Texture.h"

namespace {

// The map type an older file's map code stands for.
int MapTypeOfCode(int64_t code) {
  switch (code) {
    case 1: return eDiffuseMap;
    case 3: return eReflectionMap;
    case 4: return eLightMap;
    case 8: return eSelfIllumMap;
    // Unknown codes end as eNone, which PassesFilter turns away, so such a stage never loads an
    // image.
    default: return eNone;
  }
}

bool PassesFilter(const RVM_Gfx& gfx, int mapType, const RVM_TextureRecordOptions& options) {
  if (gfx.noTextures) return mapType == eDiffuseMap;
  switch (mapType) {
    case eDiffuseMap:
    case eOpacityMap: return true;
    case eSpecularMap: return gfx.specularMapsOn;
    case eSelfIllumMap: return gfx.selfIllumMapsOn;
    case eReflectionMap: return gfx.reflectionMapsOn;
    case eNormalMap: return options.normalMaps && gfx.reflectionMapsOn;
    case eLightMap: return gfx.lightMapsOn;
    default: return false;
  }
}

}  // namespace

bool RVM_Texture::ReadBinary(RVM_Texture& texture, File& file, RVM_Gfx* gfx, const RVM_TextureRecordOptions& options,
                             bool* reflectionMap) {
  // The old contents go first, and the record is gathered in locals until it has been read
  // completely. A short file therefore returns false with a released texture and none of the new
  // values stored.
  texture.Release();
  int32_t levelCount = 0, packed = 0, video = -1;
  float start = 0.0f, duration = 0.2f, value = 1.0f;
  if (!(file.Read(levelCount) && file.Read(start) && file.Read(duration) && file.Read(packed) && file.Read(value) &&
        file.Read(video)))
    return false;
  MapInfo infos[kStages];
  String names[kStages];
  for (int i = 0; i < kStages; ++i) {
    if (!ReadStageRecord(file, infos[i]) || !file.ReadString(names[i])) return false;
    // Before version 110 a map code follows each name and overrides the type from the stage
    // record.
    if (options.version < 110) {
      int64_t code = 0;
      if (!file.Read(code)) return false;
      infos[i].mapType = names[i].IsEmpty() ? eNone : MapTypeOfCode(code);
    }
    // Reported from the file, before the filter, so it is set even when reflection maps are
    // switched off. It is never set to false here; the caller has to do that first.
    if (infos[i].mapType == eReflectionMap && reflectionMap) *reflectionMap = true;
  }
  if (options.version < 105) {
    // These values are read only to move the file on to the next record.
    for (int i = 0; i < 4; ++i) {
      String dropped;
      int64_t droppedValue = 0;
      if (!file.ReadString(dropped) || !file.Read(droppedValue)) return false;
    }
  }
  texture.levels = levelCount;
  texture.floatValue = value;
  texture.videoSource = video;
  for (int i = 0; i < kStages; ++i) {
    texture.mapInfo[i] = infos[i];
    texture.fileNames[i] = names[i];
  }
  if (gfx && options.loadTextures) {
    // The stages that load are packed from stage 0 on, each with its map and name.
    int loaded = 0;
    for (int i = 0; i < kStages; ++i) texture.mapInfo[i].mapType = eNone;
    for (int i = 0; i < kStages; ++i) {
      // The count of loaded stages never exceeds i, so this clearing cannot wipe a name already
      // stored. If stage 1 is filtered out, the image of stage 2 lands in stage 1.
      texture.fileNames[i] = "";
      if (names[i].IsEmpty() || !PassesFilter(*gfx, infos[i].mapType, options)) continue;
      String path;
      // The folder is joined to the name as it stands, so it must end with its own separator. The
      // plain name is tried next.
      if (options.folder && options.folder[0]) path = gfx->FindTextureFile((String(options.folder) + names[i]).CStr());
      if (path.IsEmpty()) path = gfx->FindTextureFile(names[i].CStr());
      if (path.IsEmpty()) {
        texture.Warning("File '%s': Can not open texture: %s", options.sceneFile ? options.sceneFile : "",
                        names[i].CStr());
        // A missing image does not fail the record, and its slot goes to the next stage that
        // loads.
        continue;
      }
      if (gfx->GetResourcePathCheckLevel() == 1) gfx->CheckResourcePath(path.CStr());
      // LoadTexture takes no stage number, so the target stage has to be selected first.
      texture.SelectStage(loaded, 0);
      gfx->LoadTexture(&texture, path.CStr(), 0, 0x2000, -1, options.mipLevels);
      texture.mapInfo[loaded] = infos[i];
      texture.fileNames[loaded] = names[i];
      ++loaded;
    }
  }
  texture.startTime = start;
  texture.frameDuration = duration;
  // The low 16 bits hold the play mode and the two bits above them the stage: 0x00020001 gives
  // stage 2 and mode 1.
  texture.sequenceStage = int(uint32_t(packed) >> 16) & 3;
  texture.playMode = packed & 0xFFFF;
  // Loading moved the selection along the stages, so it returns to stage 0 before the current
  // state is refreshed.
  texture.currentStage = 0;
  texture.UpdateCurrent();
  texture.RefreshDesc();
  return true;
}
