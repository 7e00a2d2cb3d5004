#include "engine/scene/RVM_SceneReading.h"

#include "core/BezierSpline.h"
#include "core/File.h"
#include "engine/gfx/RVM_Texture.h"

int SceneFileVersion = 110;
RVM_SceneReadSwitches g_SceneReadSwitches;
RVM_TextureRecordHooks g_TextureRecordHooks;

int64_t RVM_BytesLeft(const File& file) {
  int64_t left = static_cast<int64_t>(file.GetCurrentSize()) - file.GetPosition();
  return left > 0 ? left : 0;
}

namespace {
constexpr int kStages = 4;
constexpr int kStageTracks = 5;
}  // namespace

bool RVM_ReadTextureRecord(File& file, RVM_Texture& texture, bool* reflectionMap) {
  if (g_TextureRecordHooks.read && g_SceneReadSwitches.loadTextures)
    return g_TextureRecordHooks.read(file, texture, reflectionMap);
  // Read over: the six header values, then per stage its record and its file name.
  for (int i = 0; i < 6; ++i) {
    int32_t value;
    if (!file.Read(value)) return false;
  }
  for (int stage = 0; stage < kStages; ++stage) {
    int16_t mapType = 0;
    uint16_t coordinateIndex = 0;
    if (!file.Read(mapType) || !file.Read(coordinateIndex)) return false;
    if (mapType == 2 && reflectionMap) *reflectionMap = true;
    for (int track = 0; track < kStageTracks; ++track) {
      BezierSpline<float> spline;
      if (!spline.Read(file)) return false;
    }
    for (int i = 0; i < kStageTracks + 1; ++i) {
      float value;
      if (!file.Read(value)) return false;
    }
    unsigned char flags[4];
    if (!file.Read(flags, 4)) return false;
    String name;
    if (!file.ReadString(name)) return false;
  }
  return true;
}

bool RVM_WriteTextureRecord(File& file, const RVM_Texture& texture) {
  if (g_TextureRecordHooks.write) return g_TextureRecordHooks.write(file, texture);
  bool ok = true;
  for (int i = 0; i < 6; ++i) ok = ok && file.Write(static_cast<int32_t>(0));
  for (int stage = 0; stage < kStages && ok; ++stage) {
    ok = file.Write(static_cast<int16_t>(0)) && file.Write(static_cast<uint16_t>(0));
    BezierSpline<float> empty;
    for (int track = 0; track < kStageTracks; ++track) ok = ok && empty.Write(file);
    // Offsets 0, scales 1, rotation 0, amount 1, the four flag bytes clear.
    const float values[kStageTracks + 1] = {0, 0, 1, 1, 0, 1};
    for (float value : values) ok = ok && file.Write(value);
    const unsigned char flags[4] = {0, 0, 0, 0};
    ok = ok && file.Write(flags, 4);
    ok = ok && file.WriteString(stage == 0 ? String(texture.GetFileName()) : String());
  }
  return ok;
}
