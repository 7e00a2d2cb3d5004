// The controller's music and ambient track: two music channels that cross-fade when the
// music changes, one looping ambient channel beside them, all streamed through the sound
// manager; the volume rule they share, and pausing every sound around a video.
#include <algorithm>
#include <cmath>

#include "engine/media/SoundManager.h"
#include "game/control/GameCtrl.h"

namespace {

SoundDevice& Device() { return *SoundManager::Instance()->device; }

// Every volume of these channels is the product of its factors raised to the power 1.5.
float ChannelVolume(float product) { return std::pow(std::clamp(product, 0.0f, 1.0f), 1.5f); }

// Registers the piece for streaming unless the device holds it; false when that fails.
bool EnsureStream(const String& name) {
  SoundDevice& device = Device();
  return device.isLoaded(name.CStr()) || device.loadStream(name.CStr(), name.CStr());
}

}  // namespace

float GameCtrl::GetMusicChannelVolume(int channel) const {
  const float share = channel == currentMusicChannel ? musicFadeLevel : 1.0f - musicFadeLevel;
  return ChannelVolume(engineSettings.audioVolume * engineSettings.musicVolume * share *
                       musicChannels[channel & 1].volume);
}

void GameCtrl::ChangeMusic(const char* name, float fadeTime, double start, float volume, bool loop) {
  if (fadeTime < 0.0f) fadeTime = musicFadeTime;
  bool startSilent = true;
  if (musicChannels[currentMusicChannel].id >= 0) {
    // The playing piece moves to the other channel and fades out there.
    currentMusicChannel ^= 1;
    StartMusicFade(fadeTime);
    // Without a fade time the switch is immediate: the old piece stops, the new one starts
    // at its full volume.
    if (fadeTime <= 0.0f) {
      StopMusicChannel(currentMusicChannel ^ 1);
      startSilent = false;
    }
  } else if (start > 0.0) {
    // A piece resumed where it left off fades in.
    StartMusicFade(fadeTime);
    startSilent = fadeTime > 0.0f;
  } else {
    startSilent = false;
  }
  SetMusicTrack(name, start, volume, loop, startSilent);
}

void GameCtrl::SetMusicTrack(const char* name, double start, float volume, bool loop, bool startSilent) {
  MusicChannel& channel = musicChannels[currentMusicChannel];
  if (channel.id >= 0) StopMusicChannel(currentMusicChannel);
  String track = name ? name : "";
  if (track.EqualsNoCase("none")) track.Free();
  channel.name = track;
  channel.volume = volume;
  if (track.IsEmpty() || !EnsureStream(track)) return;
  const float level = startSilent ? 0.0f
                                  : ChannelVolume(engineSettings.audioVolume * engineSettings.musicVolume * volume);
  channel.id = Device().play(track.CStr(), loop, float(start), level, 1.0f, false, true);
}

void GameCtrl::UpdateMusicFade(float dt) {
  if (musicFadeSpeed == 0.0f) return;
  musicFadeLevel += musicFadeSpeed * dt;
  if (musicFadeLevel > 1.0f) {
    musicFadeLevel = 1.0f;
    musicFadeSpeed = 0.0f;
    StopMusicChannel(currentMusicChannel ^ 1);
  }
  for (int c : {currentMusicChannel, currentMusicChannel ^ 1}) {
    const MusicChannel& channel = musicChannels[c];
    if (channel.id >= 0) Device().setVolume(channel.name.CStr(), channel.id, GetMusicChannelVolume(c));
  }
}

void GameCtrl::StartMusicFade(float fadeTime) {
  if (fadeTime > 0.0f) {
    musicFadeLevel = 0.0f;
    musicFadeSpeed = 1.0f / fadeTime;
  } else {
    musicFadeLevel = 1.0f;
    musicFadeSpeed = 0.0f;
  }
  UpdateMusicFade(0.0f);
}

void GameCtrl::StopMusicChannel(int which) {
  SoundDevice& device = Device();
  for (int c = 0; c < 2; ++c) {
    if (which != -1 && which != c) continue;
    MusicChannel& channel = musicChannels[c];
    const MusicChannel& other = musicChannels[c ^ 1];
    if (channel.id >= 0) {
      device.stop(channel.name.CStr(), channel.id);
      // A piece the other channel still names stays loaded (a change back to a fading piece).
      if (which == -1 || !other.name.EqualsNoCase(channel.name)) device.unloadResource(channel.name.CStr());
    }
    channel.name.Free();
    channel.id = -1;
  }
}

void GameCtrl::SetAmbientTrack(const char* name, double start, float volume, bool loop) {
  if (ambientChannel.id >= 0) StopAmbientTrack();
  ambientChannel.name = name ? name : "";
  ambientChannel.volume = volume;
  if (ambientChannel.name.IsEmpty() || !EnsureStream(ambientChannel.name)) return;
  const float level = ChannelVolume(engineSettings.audioVolume * engineSettings.ambientMusicVolume * volume);
  ambientChannel.id = Device().play(ambientChannel.name.CStr(), loop, float(start), level, 1.0f, false, true);
}

void GameCtrl::StopAmbientTrack() {
  if (ambientChannel.id >= 0) {
    Device().stop(ambientChannel.name.CStr(), ambientChannel.id);
    Device().unloadResource(ambientChannel.name.CStr());
  }
  ambientChannel.name.Free();
  ambientChannel.id = -1;
}

void GameCtrl::ApplyMusicVolume() {
  const MusicChannel& channel = musicChannels[currentMusicChannel];
  if (channel.id >= 0) Device().setVolume(channel.name.CStr(), channel.id, GetMusicChannelVolume(currentMusicChannel));
}

void GameCtrl::PauseAllSounds() {
  SoundDevice& device = Device();
  for (const MusicChannel* channel : {&musicChannels[0], &musicChannels[1], &ambientChannel})
    if (channel->id >= 0) device.pause(channel->name.CStr(), channel->id);
  const int speech = world.GetSpeechSoundId();
  if (speech >= 0 && device.isPlaying(WorldCtrl::kSpeechChannel, speech)) device.pause(WorldCtrl::kSpeechChannel, speech);
  world.PauseTiedSounds();
}

void GameCtrl::ResumeAllSounds() {
  SoundDevice& device = Device();
  for (const MusicChannel* channel : {&musicChannels[0], &musicChannels[1], &ambientChannel})
    if (channel->id >= 0) device.unpause(channel->name.CStr(), channel->id);
  const int speech = world.GetSpeechSoundId();
  if (speech >= 0 && device.isLoaded(WorldCtrl::kSpeechChannel)) device.unpause(WorldCtrl::kSpeechChannel, speech);
  world.ResumeTiedSounds();
}

void GameCtrl::PlayGuiSound(const char* name) { world.PlaySound(name, 0.0f, false, true); }

void GameCtrl::ToggleFreeze() {
  pauseByte = pauseByte ? 0 : 1;
  if (pauseByte) RefreshWorldSounds();
}

void GameCtrl::RefreshWorldSounds() {
  world.ResetSoundTimers();
  world.UpdateSoundFades();
}

void GameCtrl::ForgetMusicTracks() {
  for (MusicChannel* channel : {&musicChannels[0], &musicChannels[1], &ambientChannel}) {
    channel->name.Free();
    channel->id = -1;
  }
}
