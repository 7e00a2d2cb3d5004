// Playing the world's sounds through the sound manager's device: sound definitions with
// their repetition time, chance, alternatives, additional sounds, random pitch and volume and
// their fall-off with the distance to the listener, and plain sound files. There is no 3D
// audio: the world computes each instance's volume itself.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/FileSystem.h"
#include "core/Random.h"
#include "engine/media/SoundManager.h"
#include "game/control/GameCtrl.h"
#include "world/control/WorldCtrl.h"

namespace {

// Every volume handed to the device passes through this curve.
float VolumeCurve(float v) { return std::clamp(std::pow(std::max(v, 0.0f), 1.5f), 0.0f, 1.0f); }

bool IsSoundFileName(const char* name) {
  const size_t n = std::strlen(name);
  return n >= 4 && name[n - 4] == '.' && GetSoundFileType(name) < 2;
}

// A cosmetic draw: sounds leave the world's generator, and with it every peer's game, alone.
float Uniform(float a, float b) { return float(RandomFloatRange(double(a), double(b))); }

}  // namespace

WorldCtrl::SoundVolumes WorldCtrl::GetSoundVolumes() const {
  SoundVolumes v;
  if (gameCtrl) {
    const EngineSettings& s = gameCtrl->engineSettings;
    v.audio = s.audioVolume;
    v.effects = s.soundFxVolume;
    v.ambient = s.ambientMusicVolume;
    v.fallOff = s.volumeFallOff;
  }
  return v;
}

float WorldCtrl::GetDistanceFromListener(Vec2 point) const {
  const Vec3 look = cameraTarget;
  return std::max(0.0f, Length(point - Vec2{look.x, look.y}) - 150.0f);
}

float WorldCtrl::GetDistanceFactor(float distance, float radius) const {
  const float x = radius > 1.0f ? distance / radius : distance;
  if (x > 1.0f) return 0.0f;
  const float fallOff = GetSoundVolumes().fallOff;
  return fallOff > 0.0f ? 1.0f - std::pow(x, 1.0f / fallOff) : 1.0f;
}

SoundIDData WorldCtrl::PlaySound(const char* name, float distance, bool ambient, bool alternatives) {
  SoundIDData record;
  if (soundsOff || !name || !*name) return record;
  SoundDevice* device = SoundManager::Instance()->device;
  const SoundVolumes volumes = GetSoundVolumes();
  const float c = volumes.audio * (ambient ? volumes.ambient : volumes.effects);
  if (IsSoundFileName(name)) {
    String path = name;
    if (const int lang = path.Find("LANG\\"); lang >= 0) {
      String head = path;
      head.SetLength(lang);
      path = head + languageDir + String(path.CStr() + lang + 5);
    }
    // Sound files named by scripts, savegames or the network stay below the data folder.
    if (!IsPathBelowDataFolder(path.CStr())) {
      Warning("Sound file refused: '%s'", path.CStr());
      return record;
    }
    if (!device->isLoaded(path.CStr())) device->load(path.CStr(), path.CStr(), 4);
    if (soundLog) AddLogMessage(wString(path.CStr()), 1.0f, false);
    record.resource = path;
    record.id = device->play(path.CStr(), false, 0.0f, c, 1.0f, false, false);
    return record;
  }
  SoundData* sound = soundDefinitions.Find(name);
  if (!sound) {
    Warning("Sound '%s' does not exist", name);
    return record;
  }
  distance = std::max(distance, 0.0f);
  if (distance >= sound->dist + 500.0f) return record;
  const float f = GetDistanceFactor(distance, sound->dist);
  const double now = GetGameTime();
  if (now - sound->lastPlayTime <= double(sound->minTimeDiff)) {
    // A repetition: a listener who came much closer hears the running instance rise.
    if (sound->fileExists && f > sound->lastFactor + 0.1f && device->isPlaying(name, sound->lastSoundId))
      device->setVolume(name, sound->lastSoundId, f);
    return record;
  }
  sound->lastPlayTime = now;
  if (sound->playProb < 1.0f && Uniform(0.0f, 1.0f) >= sound->playProb) return record;
  const int k = sound->alternative.GetCount();
  if (alternatives && k > 0) {
    const uint32_t r = RandomIntInclusive(uint32_t(k));
    if (r > 0) return PlaySound(sound->alternative.GetAt(int(r) - 1)->CStr(), distance, ambient, false);
  }
  for (int i = 0; i < sound->additional.GetCount(); ++i)
    PlaySound(sound->additional.GetAt(i)->CStr(), distance, ambient, true);
  if (!sound->fileExists) return record;
  sound->lastFactor = f;
  if (!sound->loaded && !device->isLoaded(name)) {
    if (device->load(name, sound->file.CStr(), sound->rep)) sound->loaded = 1;
  }
  const float pitch = sound->pitchChange + std::exp2(sound->randPitch != 0.0f ? Uniform(-sound->randPitch, sound->randPitch) : 0.0f);
  float v = sound->volume;
  if (sound->randVolume != 0.0f) v += Uniform(-sound->randVolume, sound->randVolume);
  if (soundLog) AddLogMessage(wString(name), 1.0f, false);
  record.resource = name;
  record.id = device->play(name, false, 0.0f, VolumeCurve(v * f * c), pitch, false, false);
  record.volume = v * c;
  record.radius = sound->dist;
  sound->lastSoundId = record.id;
  sound->lastAmbient = ambient ? 1 : 0;
  return record;
}

void WorldCtrl::PlaySoundAt(WorldElem* element, const char* name, int key, float px, float py) {
  // The instance plays where it started: it follows no element and keeps its volume.
  (void)element;
  (void)key;
  PlaySound(name, GetDistanceFromListener({px, py}), false, true);
}
