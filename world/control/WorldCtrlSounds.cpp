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

// Tells a file from the name of a definition by a dot before a three-letter ending and a known
// type. The length test comes first because a shorter name would be read before its beginning.
bool IsSoundFileName(const char* name) {
  const size_t n = std::strlen(name);
  return n >= 4 && name[n - 4] == '.' && GetSoundFileType(name) < 2;
}

// A cosmetic draw: sounds leave the world's generator, and with it every peer's game, alone.
float Uniform(float a, float b) { return float(RandomFloatRange(double(a), double(b))); }

}  // namespace

// Swaps the language marker for the current language's folder: with languageDir "DE\",
// "speech\LANG\a.ogg" becomes "speech\DE\a.ogg". The folder check runs on the finished path, so
// the replaced part is covered too. An empty result tells the callers to play or load nothing.
String WorldCtrl::ResolveSoundFile(const char* name) {
  String path = name;
  if (const int lang = path.Find("LANG\\"); lang >= 0) {
    String head = path;
    head.SetLength(lang);
    path = head + languageDir + String(path.CStr() + lang + 5);
  }
  // Sound files named by scripts, savegames or the network stay below the data folder.
  if (!IsPathBelowDataFolder(path.CStr())) {
    Warning("Sound file refused: '%s'", path.CStr());
    return String();
  }
  return path;
}

// Without a game the speech volume comes from the world's own field and the other values keep the
// defaults of SoundVolumes.
WorldCtrl::SoundVolumes WorldCtrl::GetSoundVolumes() const {
  SoundVolumes v;
  if (gameCtrl) {
    const EngineSettings& s = gameCtrl->engineSettings;
    v.audio = s.audioVolume;
    v.effects = s.soundFxVolume;
    v.ambient = s.ambientMusicVolume;
    v.speech = s.speechVolume;
    v.fallOff = s.volumeFallOff;
  } else {
    v.speech = ownSpeechVolume;
  }
  return v;
}

// Measured on the ground plane from the point the camera looks at, not from the camera. The first
// 150 units are free: a sound 400 away counts as 250, one 100 away as 0.
float WorldCtrl::GetDistanceFromListener(Vec2 point) const {
  const Vec3 look = cameraTarget;
  return std::max(0.0f, Length(point - Vec2{look.x, look.y}) - 150.0f);
}

// Falls from 1 at the listener to 0 at the radius. Halfway out, a fallOff of 1 gives 0.5, and one
// of 0.5 squares the share and gives 1 - 0.25 = 0.75. A fallOff of 0 keeps full volume up to the
// radius.
float WorldCtrl::GetDistanceFactor(float distance, float radius) const {
  const float x = radius > 1.0f ? distance / radius : distance;
  if (x > 1.0f) return 0.0f;
  const float fallOff = GetSoundVolumes().fallOff;
  return fallOff > 0.0f ? 1.0f - std::pow(x, 1.0f / fallOff) : 1.0f;
}

// The first definition of a name stays; a second is refused with a warning, so running instances
// and loop channels of the first are not overwritten.
bool WorldCtrl::AddSoundDefinition(const char* name, const SoundData& sound) {
  if (soundsOff) return false;
  if (soundDefinitions.Find(name)) {
    Warning("Sound '%s' exists already", name);
    return false;
  }
  SoundData* stored = soundDefinitions.Insert(name);
  if (!stored) return false;
  *stored = sound;
  // A definition not loaded on demand is loaded now.
  if (stored->loadOnDemand == 0 && stored->fileExists && SoundManager::Instance()->device->load(name, stored->file.CStr(), stored->rep))
    stored->loaded = 1;
  return true;
}

// Returns a record that names the started instance, or an untouched one if nothing was started.
// The calls for alternatives and additional sounds come back into this method, so each of them
// passes its own repetition time and chance.
SoundIDData WorldCtrl::PlaySound(const char* name, float distance, bool ambient, bool alternatives) {
  SoundIDData record;
  if (soundsOff || !name || !*name) return record;
  SoundDevice* device = SoundManager::Instance()->device;
  const SoundVolumes volumes = GetSoundVolumes();
  const float c = volumes.audio * (ambient ? volumes.ambient : volumes.effects);
  if (IsSoundFileName(name)) {
    // A plain file has no definition and so no distance, chance or repetition time. Its path
    // serves as the resource name, and it is loaded on first use.
    const String path = ResolveSoundFile(name);
    if (path.IsEmpty()) return record;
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
  // Between the radius and 500 units beyond it the sound still goes ahead with a factor of 0 and
  // uses up its repetition time. With a radius of 1000, one at 1200 is handled silently and one at
  // 1500 is ignored.
  if (distance >= sound->dist + 500.0f) return record;
  const float f = GetDistanceFactor(distance, sound->dist);
  const double now = GetGameTime();
  if (now - sound->lastPlayTime <= double(sound->minTimeDiff)) {
    // A repetition: a listener who came much closer hears the running instance rise.
    if (sound->fileExists && f > sound->lastFactor + 0.1f && device->isPlaying(name, sound->lastSoundId))
      device->setVolume(name, sound->lastSoundId, f);
    return record;
  }
  // Set before the chance is drawn, so a lost draw also keeps the sound quiet until minTimeDiff
  // has passed.
  sound->lastPlayTime = now;
  if (sound->playProb < 1.0f && Uniform(0.0f, 1.0f) >= sound->playProb) return record;
  const int k = sound->alternative.GetCount();
  if (alternatives && k > 0) {
    // A draw of 0 keeps this sound and the others pick an alternative, so three alternatives make
    // four outcomes. The chosen one replaces this sound completely, its additional sounds
    // included, and the false keeps it from choosing again.
    const uint32_t r = RandomIntInclusive(uint32_t(k));
    if (r > 0) return PlaySound(sound->alternative.GetAt(int(r) - 1)->CStr(), distance, ambient, false);
  }
  // Additional sounds that name each other end at a fixed depth, whatever their repetition
  // times.
  if (additionalSoundDepth < kMaxAdditionalSoundDepth) {
    // The counter must be lowered again on the way out, so nothing between the two changes may
    // leave the method. The records of the additional sounds are dropped: the caller gets the main
    // instance alone.
    ++additionalSoundDepth;
    for (int i = 0; i < sound->additional.GetCount(); ++i)
      PlaySound(sound->additional.GetAt(i)->CStr(), distance, ambient, true);
    --additionalSoundDepth;
  } else if (sound->additional.GetCount() > 0) {
    Warning("Sound '%s': additional sounds nested deeper than %i", name, kMaxAdditionalSoundDepth);
  }
  // Checked this late so that a definition without a file of its own can still start its
  // additional sounds.
  if (!sound->fileExists) return record;
  sound->lastFactor = f;
  if (!sound->loaded && !device->isLoaded(name)) {
    if (device->load(name, sound->file.CStr(), sound->rep)) sound->loaded = 1;
  }
  // The random part is an exponent of two: a randPitch of 1 ranges from half to double pitch, and
  // 0 gives exactly 1. pitchChange is added on top, so 0 leaves the pitch alone.
  const float pitch = sound->pitchChange + std::exp2(sound->randPitch != 0.0f ? Uniform(-sound->randPitch, sound->randPitch) : 0.0f);
  float v = sound->volume;
  if (sound->randVolume != 0.0f) v += Uniform(-sound->randVolume, sound->randVolume);
  if (soundLog) AddLogMessage(wString(name), 1.0f, false);
  record.resource = name;
  record.id = device->play(name, false, 0.0f, VolumeCurve(v * f * c), pitch, false, false);
  // Stored without the distance factor and before the curve, because UpdateTiedSounds multiplies
  // in a fresh factor every time. With v = 0.8 and c = 0.5 it holds 0.4, whatever the distance at
  // the start was.
  record.volume = v * c;
  record.radius = sound->dist;
  sound->lastSoundId = record.id;
  // StopAllSounds reads this mark to find the last ambient instance of each definition.
  sound->lastAmbient = ambient ? 1 : 0;
  return record;
}

// The point sets the volume at the start. Without an element the record is dropped, and the
// instance plays to its end as it began.
void WorldCtrl::PlaySoundAt(WorldElem* element, const char* name, int key, float px, float py) {
  SoundIDData record = PlaySound(name, GetDistanceFromListener({px, py}), false, true);
  if (!element || record.id < 0) return;
  // The instance follows the element from now on: its pan at once, its volume every frame.
  record.element = element;
  record.key = key;
  objectSounds.Add(record);
  const Vec2 p = element->GetPos();
  SoundManager::Instance()->device->setPan(record.resource.CStr(), record.id, GetSoundPan(p.x, p.y, element->GetZ()));
}

// Takes the part of the direction that lies across the view and measures it along the camera's
// right-hand axis, with the sign reversed. A sound straight ahead gives 0.
float WorldCtrl::GetSoundPan(float px, float py, float pz) const {
  Vec3 d = Vec3{px, py, pz} - cameraEye;
  Vec3Normalize(d);
  const float e = Dot(d, viewDir);
  return -Dot(viewRight, d - viewDir * e);
}

// Drops the records whose element has gone or whose instance has ended; the rest get volume and
// pan for the element's present place. Walking from the back keeps the remaining indices valid
// when an entry is deleted.
void WorldCtrl::UpdateTiedSounds() {
  SoundDevice* device = SoundManager::Instance()->device;
  for (int n = objectSounds.GetCount() - 1; n >= 0; --n) {
    SoundIDData& sound = *objectSounds.GetAt(n);
    WorldElem* element = sound.element.Get();
    if (!element || sound.id < 0 || !device->isPlaying(sound.resource.CStr(), sound.id)) {
      objectSounds.Delete(objectSounds.GetIdAt(n));
      continue;
    }
    const Vec2 p = element->GetPos();
    const float factor = GetDistanceFactor(GetDistanceFromListener(p), sound.radius);
    device->setVolume(sound.resource.CStr(), sound.id, VolumeCurve(factor * sound.fade * sound.volume));
    device->setPan(sound.resource.CStr(), sound.id, GetSoundPan(p.x, p.y, element->GetZ()));
  }
}

// The first of three steps: clear the wishes, collect new ones through RequestLoopSound, then let
// UpdateSoundFades act on them. A loop nobody asks for again is faded out there, so requesters
// have to repeat their wish.
void WorldCtrl::ClearLoopSoundRequests() {
  soundDefinitions.ResetIterator();
  while (SoundData* sound = soundDefinitions.GetNext())
    for (SoundData::LoopChannel& channel : sound->loopChannels) channel.wanted = false;
}

// Records a wish and plays no loop itself; UpdateSoundFades starts, adjusts and ends the
// instances. The volume test is written so that an invalid number is turned away as well.
void WorldCtrl::RequestLoopSound(const char* name, float volume, int variant, float startPosition, float px, float py) {
  if (soundsOff || !name || !*name || !(volume > 0.01f)) return;
  volume = std::min(volume, 1.0f);
  SoundData* sound = soundDefinitions.Find(name);
  if (!sound) {
    Warning("Sound '%s' does not exist", name);
    return;
  }
  // A sound that may not repeat within a second is no loop: it plays once.
  if (sound->minTimeDiff > 1.0f) {
    PlaySoundAt(nullptr, name, -1, px, py);
    return;
  }
  const int k = sound->alternative.GetCount();
  if (k > 0 && variant >= 0) {
    // The same variant leads to the same alternative each time, so a repeated request stays on one
    // sound. The -1 passed on keeps that sound from choosing among its own alternatives.
    const int r = variant % k;
    if (r > 0) {
      RequestLoopSound(sound->alternative.GetAt(r - 1)->CStr(), volume, -1, startPosition, px, py);
      return;
    }
  }
  if (!sound->fileExists) return;
  const float w = GetDistanceFactor(GetDistanceFromListener({px, py}), sound->dist) * volume;
  if (!(w > 0.0f)) return;
  SoundDevice* device = SoundManager::Instance()->device;
  if (!device->isLoaded(name)) device->load(name, sound->file.CStr(), sound->rep);
  // The definition's instance count is how many loop channels it may use: the first free
  // one, else the quietest request gives way to a louder one.
  const int channels = std::clamp(int(sound->rep), 0, SoundData::kLoopChannels);
  SoundData::LoopChannel* chosen = nullptr;
  // Free means not yet wanted since the last clearing. The channel may still hold a running
  // instance, which then simply goes on or rises again from its fade.
  for (int c = 0; c < channels && !chosen; ++c)
    if (!sound->loopChannels[c].wanted) chosen = &sound->loopChannels[c];
  if (!chosen) {
    for (int c = 0; c < channels; ++c)
      if (!chosen || sound->loopChannels[c].target < chosen->target) chosen = &sound->loopChannels[c];
    // With targets of 0.3 and 0.6 a request of 0.5 takes over the channel at 0.3, while one of 0.2
    // is dropped.
    if (!chosen || !(w > chosen->target)) return;
  }
  chosen->wanted = true;
  chosen->target = w;
  chosen->resource = name;
  chosen->pan = GetSoundPan(px, py, FloorHeightAt(px, py) + 30.0f);
  chosen->start = startPosition;
}

// Brings the device in line with the wishes. At twice the frame time a fade takes half a second
// from silence to full, and just as long back.
void WorldCtrl::UpdateSoundFades() {
  SoundDevice* device = SoundManager::Instance()->device;
  const SoundVolumes volumes = GetSoundVolumes();
  const float rate = frameTime * 2.0f;
  soundDefinitions.ResetIterator();
  while (SoundData* sound = soundDefinitions.GetNext())
    for (SoundData::LoopChannel& channel : sound->loopChannels) {
      if (!channel.wanted && !channel.started) continue;
      const char* resource = channel.resource.CStr();
      if (channel.wanted) {
        channel.fade = std::min(channel.fade + rate, 1.0f);
      } else {
        channel.fade -= rate;
        // The instance is stopped once its fade has run out, and the channel is then idle again
        // and skipped until the next request.
        if (channel.fade < 0.0f) {
          device->stop(resource, channel.id);
          channel.fade = 0.0f;
          channel.id = -1;
          channel.started = false;
          continue;
        }
      }
      const float volume =
          VolumeCurve(channel.target * channel.fade * sound->volume * volumes.effects * volumes.audio);
      if (!channel.started) {
        // A device that answers no instance is asked again in the next frame.
        if (soundLog) AddLogMessage(wString(resource), 1.0f, false);
        const int id = device->play(resource, true, channel.start, volume, 1.0f, false, false);
        if (id < 0) continue;
        channel.id = id;
        channel.started = true;
      } else {
        device->setVolume(resource, channel.id, volume);
      }
      // A channel that is fading out keeps its last pan, since no request has given it a newer
      // place.
      if (channel.wanted) device->setPan(resource, channel.id, channel.pan);
    }
}

// --- tied sounds ------------------------------------------------------------------------------

void WorldCtrl::StopObjSounds(WorldElem* element, int key) {
  if (!element) return;
  for (int n = 0; n < objectSounds.GetCount(); ++n) {
    SoundIDData& sound = *objectSounds.GetAt(n);
    if (sound.element.Get() == element && (key == -1 || sound.key == key)) sound.fadeSpeed = 2.0f;
  }
}

// Lowers the fade values and ends what has reached zero. The audible volume follows in
// UpdateTiedSounds, which multiplies the fade in. A record whose element has gone is dropped
// without stopping its instance.
void WorldCtrl::FadeTiedSounds(float dt) {
  SoundDevice* device = SoundManager::Instance()->device;
  for (int n = objectSounds.GetCount() - 1; n >= 0; --n) {
    SoundIDData& sound = *objectSounds.GetAt(n);
    if (!sound.element.Get() || sound.id < 0) {
      objectSounds.Delete(objectSounds.GetIdAt(n));
      continue;
    }
    if (!(sound.fadeSpeed > 0.0f)) continue;
    sound.fade -= sound.fadeSpeed * dt;
    if (sound.fade <= 0.0f) {
      device->stop(sound.resource.CStr(), sound.id);
      objectSounds.Delete(objectSounds.GetIdAt(n));
    }
  }
}

void WorldCtrl::PauseTiedSounds() {
  SoundDevice* device = SoundManager::Instance()->device;
  for (int n = 0; n < objectSounds.GetCount(); ++n) {
    const SoundIDData& sound = *objectSounds.GetAt(n);
    // Instances that have already ended are left alone; their records go with the next
    // UpdateTiedSounds.
    if (sound.id >= 0 && device->isPlaying(sound.resource.CStr(), sound.id)) device->pause(sound.resource.CStr(), sound.id);
  }
}

void WorldCtrl::ResumeTiedSounds() {
  SoundDevice* device = SoundManager::Instance()->device;
  for (int n = 0; n < objectSounds.GetCount(); ++n) {
    const SoundIDData& sound = *objectSounds.GetAt(n);
    // A paused instance is still reported by the device; one it dropped meanwhile is left.
    if (sound.id >= 0 && (device->isPaused(sound.resource.CStr(), sound.id) ||
                          device->isPlaying(sound.resource.CStr(), sound.id)))
      device->unpause(sound.resource.CStr(), sound.id);
  }
}

// --- random level sounds, speech, preloading, stopping -----------------------------------------

void WorldCtrl::PlayRandomLevelSounds(float dt) {
  (void)dt;
  if (!gameCtrl || soundsOff) return;
  const double now = gameCtrl->GetGameClock();
  if (now < double(gameCtrl->minTimeBetweenRndSounds)) return;
  // Both bounds are needed: the count comes from the game's data, while the array has a fixed
  // size.
  for (int i = 0; i < gameCtrl->randomSoundCount && i < GameCtrl::kRandomSoundCount; ++i) {
    GameCtrl::RandomSound& sound = gameCtrl->randomSounds[i];
    if (sound.name.IsEmpty() || now < sound.nextTime) continue;
    // A distance of 0 gives the full factor, and as an ambient sound it can be ended by
    // StopAllSounds.
    PlaySound(sound.name.CStr(), 0.0f, true, true);
    // The next round comes between half a period and one and a half periods later.
    sound.nextTime = now + double(sound.period) * (RandomFloatRange(0.0, 1.0) + 0.5);
  }
}

// Returns the length of the line, or 0 if none is started. The line before is stopped first, so
// even an empty or refused name silences it.
float WorldCtrl::PlaySpeech(const char* file) {
  StopSpeech();
  if (soundsOff || !file || !*file) return 0.0f;
  const String path = ResolveSoundFile(file);
  if (path.IsEmpty()) return 0.0f;
  SoundDevice* device = SoundManager::Instance()->device;
  // The channel holds one line: the one before gives way to the new file.
  if (device->isLoaded(kSpeechChannel)) device->unloadResource(kSpeechChannel);
  if (!device->load(kSpeechChannel, path.CStr(), 4)) return 0.0f;
  const SoundVolumes volumes = GetSoundVolumes();
  speechSoundId = device->play(kSpeechChannel, false, 0.0f, VolumeCurve(volumes.audio * volumes.speech), 1.0f, false, true);
  return float(device->getLength(kSpeechChannel));
}

// An id of -1 means that no line is known, which makes repeated calls harmless.
void WorldCtrl::StopSpeech() {
  if (speechSoundId < 0) return;
  SoundDevice* device = SoundManager::Instance()->device;
  if (device->isPlaying(kSpeechChannel, speechSoundId)) device->stop(kSpeechChannel, speechSoundId);
  speechSoundId = -1;
}

// Stored where GetSoundVolumes reads it for later lines; a line already being spoken is changed at
// once.
void WorldCtrl::SetSpeechVolume(float volume) {
  if (gameCtrl) gameCtrl->engineSettings.speechVolume = volume;
  else ownSpeechVolume = volume;
  SoundDevice* device = SoundManager::Instance()->device;
  if (speechSoundId >= 0 && device->isPlaying(kSpeechChannel, speechSoundId))
    device->setVolume(kSpeechChannel, speechSoundId, VolumeCurve(GetSoundVolumes().audio * volume));
}

// Goes one level deep: the calls for additional and alternative sounds pass false, so definitions
// that name each other cannot recurse without end. Unknown names are passed over without a
// warning.
void WorldCtrl::PreloadSound(const char* name, bool withVariants) {
  if (!name || !*name) return;
  SoundDevice* device = SoundManager::Instance()->device;
  if (IsSoundFileName(name)) {
    const String path = ResolveSoundFile(name);
    if (!path.IsEmpty() && !device->isLoaded(path.CStr())) device->load(path.CStr(), path.CStr(), 4);
    return;
  }
  SoundData* sound = soundDefinitions.Find(name);
  if (!sound) return;
  if (!sound->loaded && sound->fileExists && !device->isLoaded(name) && device->load(name, sound->file.CStr(), sound->rep))
    sound->loaded = 1;
  if (!withVariants) return;
  for (int i = 0; i < sound->additional.GetCount(); ++i) PreloadSound(sound->additional.GetAt(i)->CStr(), false);
  for (int i = 0; i < sound->alternative.GetCount(); ++i) PreloadSound(sound->alternative.GetAt(i)->CStr(), false);
}

// Elements often share names, but PreloadSound checks what is loaded before it loads, so repeats
// cost little.
void WorldCtrl::PreloadObjectSounds() {
  if (soundsOff) return;
  for (int i = 0; i < GetElementCount(); ++i)
    if (WorldElem* element = GetElementByOrder(i))
      for (const String& name : element->sounds)
        if (!name.IsEmpty()) PreloadSound(name.CStr(), true);
}

// Needed when the game time starts again: a last play time from a later clock would make the
// elapsed time negative and hold the sounds back. With -999 even a clock at 0 is far enough on for
// ordinary repetition times.
void WorldCtrl::ResetSoundTimers() {
  soundDefinitions.ResetIterator();
  while (SoundData* sound = soundDefinitions.GetNext()) sound->lastPlayTime = -999.0;
}

// Ends the last ambient instance and the loops of each definition. Other one-shot sounds, tied
// sounds and speech are not touched here.
void WorldCtrl::StopAllSounds() {
  ++stopAllSoundsCount;
  SoundDevice* device = SoundManager::Instance()->device;
  char name[256];
  soundDefinitions.ResetIterator();
  while (SoundData* sound = soundDefinitions.GetNext(name)) {
    if (sound->lastAmbient && sound->lastSoundId >= 0) {
      if (device->isPlaying(name, sound->lastSoundId)) device->stop(name, sound->lastSoundId);
      sound->lastSoundId = -1;
    }
    for (SoundData::LoopChannel& channel : sound->loopChannels) {
      if (channel.started) device->stop(channel.resource.CStr(), channel.id);
      // Resetting the whole channel clears its wish and fade as well, so the next UpdateSoundFades
      // does not start it again unless it is requested anew.
      channel = SoundData::LoopChannel();
    }
  }
}

// Playing instances are stopped while the device still knows their resources. The definitions stay
// but lose their loaded mark, so that the next use loads them again; tied records are cleared
// because their instances no longer exist.
void WorldCtrl::UnloadAllSounds() {
  StopAllSounds();
  StopSpeech();
  SoundManager::Instance()->device->unload();
  soundDefinitions.ResetIterator();
  while (SoundData* sound = soundDefinitions.GetNext()) sound->loaded = 0;
  objectSounds.Clear();
  if (gameCtrl) gameCtrl->ForgetMusicTracks();
}

// A length is read for sound type 1 alone; other types and a missing name give 0.
double GetSoundLengthByName(const char* fileName) {
  if (!fileName || GetSoundFileType(fileName) != 1) return 0.0;
  return GetSoundFileLength(fileName);
}
