// The world's choice of music: the level's default track, its fight track while creatures
// attack the hero or its summoned creatures, its boss track, or a track a script forces. The
// controller plays and cross-fades what is chosen.
#include "core/Time.h"
#include "engine/media/SoundManager.h"
#include "game/control/GameCtrl.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"

double WorldCtrl::GetMusicClock() const { return ownMusicClock >= 0.0 ? ownMusicClock : GetTimeSinceStart(); }

void WorldCtrl::UpdateMusic(float dt) {
  if (!gameCtrl || !forcedMusic.IsEmpty()) return;
  CreatureObj* hero = gameCtrl->GetMainCharacter();
  if (!hero) return;
  const EngineSettings& settings = gameCtrl->engineSettings;
  const float interval = musicSituation == 1 ? settings.musicCheckTime : settings.musicFightCheckTime;
  musicCheckTimer += dt;
  if (gameCtrl->IsBossFight()) {
    SelectMusic(2, false);
    return;
  }
  bool force = false;
  if (musicRepeatCountdown > 0.0f) {
    musicRepeatCountdown -= dt;
    if (musicRepeatCountdown <= 0.0f) {
      // A non-looping default track has had its pause: it plays again now.
      musicRepeatCountdown = 0.0f;
      musicCheckTimer = 9e9f;
      force = true;
    }
  }
  if (musicCheckTimer <= interval) return;
  musicCheckTimer = 0.0f;
  bool fight = GetAllCreaturesAttacking(hero, true, true) > 0;
  for (int i = 0; !fight && i < hero->summoned.GetCount(); ++i)
    if (WorldElem* summoned = hero->summoned.GetAt(i)->Get()) fight = GetAllCreaturesAttacking(summoned, true, true) > 0;
  if (fight) {
    SelectMusic(1, force);
  } else if (!(musicState != 0 && dt <= 100.0f)) {
    SelectMusic(0, force);
  }
  // After a fight the default track returns one interval after the first check without one.
  musicState = fight ? 1 : 0;
}

void WorldCtrl::SelectMusic(int situation, bool force) {
  if (!gameCtrl || (situation == musicSituation && !force)) return;
  GameCtrl& game = *gameCtrl;
  String track;
  float volume = 1.0f;
  double start = 0.0;
  bool loop = true;
  switch (situation) {
    case 0:
      track = game.musicFile;
      volume = game.musicVolume;
      // After a fight in silence the default track starts from its beginning.
      start = game.musicFightFile.EqualsNoCase("none") ? 0.0 : musicTrackPosition;
      loop = !(game.musicQuietTime > 0.0f);
      break;
    case 1:
      // A level without fight track keeps its music in fights.
      if (game.musicFightFile.IsEmpty()) return;
      if (!game.musicFightFile.EqualsNoCase("none")) track = game.musicFightFile;
      volume = game.musicFightVolume;
      break;
    case 2:
      if (game.musicBossFile.IsEmpty()) return;
      track = game.musicBossFile;
      volume = game.musicBossVolume;
      break;
    default:
      return;
  }
  SoundDevice& device = *SoundManager::Instance()->device;
  const GameCtrl::MusicChannel& current = game.musicChannels[game.currentMusicChannel];
  bool stoppedRepeat = false;
  if (current.id >= 0 && !track.IsEmpty() && current.name.EqualsNoCase(track)) {
    // The chosen track plays already: nothing changes, not even the situation.
    if (device.isPlaying(current.name.CStr(), current.id)) return;
    stoppedRepeat = true;
  }
  const double now = GetMusicClock();
  if (musicTrackStart < 0.0) musicTrackStart = now;
  if (musicSituation == 0) musicTrackPosition += now - musicTrackStart;
  if (stoppedRepeat && !loop) {
    // The ended piece starts again on its channel, to fade out under the change below.
    if (device.isLoaded(current.name.CStr()) || device.loadStream(current.name.CStr(), current.name.CStr())) {
      const int id = device.play(current.name.CStr(), false, 0.0f, 1.0f, 1.0f, false, true);
      game.musicChannels[game.currentMusicChannel].id = id;
    }
  }
  // A piece that does not loop cannot resume past its end: it plays again from its start.
  if (!loop && start > 0.0 && start >= device.getLength(track.CStr())) start = 0.0;
  const float fade = (situation == 1 || situation == 2) && !track.IsEmpty() ? game.musicFightFadeTime : game.musicFadeTime;
  game.ChangeMusic(track.CStr(), fade, start, volume, loop);
  const GameCtrl::MusicChannel& chosen = game.musicChannels[game.currentMusicChannel];
  musicRepeatCountdown =
      !loop && chosen.id >= 0 ? float(device.getLength(chosen.name.CStr())) + game.musicQuietTime : 0.0f;
  musicSituation = situation;
  musicTrackStart = now;
}
