#pragma once
// A video player with subtitles and a separate sound track beside the video: for intro.wmv in
// sequences\ and the language folder english\, the subtitles are sequences\english\intro.db
// and the track sequences\english\intro.ogg (or sequences\intro.ogg). The track plays through
// the sound manager, only while the OpenAL device is installed.

#include <cstdint>

#include "core/String.h"
#include "engine/media/RVM_VideoPlayerBase.h"
#include "engine/media/SoundManager.h"

class RVM_Font;

template <class Player>
class RVM_VideoPlayerOverlayBase : public Player {
 public:
  RVM_VideoPlayerOverlayBase() {
    this->SetName("RVM_VideoPlayerOverlayBase");
    ResetOverlay();
  }

  void Close() override {
    CloseOverlay();
    Player::Close();
  }
  void Pause() override {
    if (trackDuplicate >= 0) SoundManager::Instance()->device->pause(trackName.CStr(), trackDuplicate);
    Player::Pause();
  }
  void Stop() override {
    StopTrack();
    Player::Stop();
  }
  void SetVolume(float volume) override {
    if (trackDuplicate >= 0) SoundManager::Instance()->device->setVolume(trackName.CStr(), trackDuplicate, volume);
    Player::SetVolume(volume);
  }

  virtual void UpdateSubtitles() {}
  virtual void CloseOverlay() {
    StopTrack();
    if (!trackName.IsEmpty()) SoundManager::Instance()->device->unloadResource(trackName.CStr());
    ResetOverlay();
  }

  // 1 on success, 0 when the video did not open.
  int Open(const char* fileName, int preReadMegabytes) {
    if (!this->OpenFile(fileName, preReadMegabytes)) return 0;
    return 1;
  }

  // Stores the folder with every '/' turned into '\' and a '\' at its end.
  void SetLanguageFolder(const char* folder) {
    String text(folder ? folder : "");
    char* buffer = text.GetBuffer();
    for (int i = 0; i < text.GetLength(); ++i)
      if (buffer[i] == '/') buffer[i] = '\\';
    if (text.GetLength() > 0 && buffer[text.GetLength() - 1] != '\\') text += "\\";
    languageFolder = text;
  }
  const String& GetLanguageFolder() const { return languageFolder; }

  void StopTrack() {
    if (trackDuplicate >= 0) SoundManager::Instance()->device->stop(trackName.CStr(), trackDuplicate);
    trackDuplicate = -1;
  }

  void ResetOverlay() {
    trackName = "";
    syncTolerance = 0.2f;
    trackDuplicate = -1;
    syncEnabled = 1;
    syncTimer = -1.0;
    syncMisses = 0;
    streamTrack = true;
    lastSubtitleQuery = -1.0;
    subtitleStart = subtitleEnd = -1.0f;
    subtitleText = "";
    subtitlesOpen = false;
  }

  // Settings the game control writes before each video.
  void SetStreamTrack(bool stream) { streamTrack = stream; }
  void SetShowSubtitles(bool show) { showSubtitles = show; }
  void SetSubtitleFont(RVM_Font* font, float scale, uint32_t colour) {
    subtitleFont = font;
    subtitleScale = scale;
    subtitleColour = colour;
  }
  bool GetShowSubtitles() const { return showSubtitles; }
  int GetTrackDuplicate() const { return trackDuplicate; }

 protected:
  String trackName;
  String languageFolder;
  int trackDuplicate = -1;
  int syncEnabled = 1;
  float syncTolerance = 0.2f;
  double syncTimer = -1.0;
  double lastSubtitleQuery = -1.0;
  int syncMisses = 0;
  bool streamTrack = true;
  float subtitleStart = -1.0f, subtitleEnd = -1.0f;
  bool showSubtitles = true;
  bool subtitlesOpen = false;
  wString subtitleText;
  RVM_Font* subtitleFont = nullptr;
  float subtitleScale = 1.0f;
  uint32_t subtitleColour = 0xff000000;
};
