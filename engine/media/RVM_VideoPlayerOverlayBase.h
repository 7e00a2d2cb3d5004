#pragma once
// A video player with subtitles and a separate sound track beside the video: for intro.wmv in
// sequences\ and the language folder english\, the subtitles are sequences\english\intro.db
// and the track sequences\english\intro.ogg (or sequences\intro.ogg). The track plays through
// the sound manager's device, only while the OpenAL device is installed, and is kept in step
// with the picture.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/String.h"
#include "core/TextDatabase.h"
#include "core/Time.h"
#include "engine/media/RVM_VideoPlayerBase.h"
#include "engine/media/SoundManager.h"
#include "platform/fs/PathResolver.h"

class RVM_Font;

// The subtitle database's lookups: the row whose window holds the time, else the start of
// the next row.
inline constexpr const char* kSubtitleAtQuery =
    "SELECT start, \"end\", text FROM subtitle WHERE start <= CAST(?1 AS REAL) AND CAST(?1 AS REAL) < \"end\" "
    "ORDER BY start LIMIT 1";
inline constexpr const char* kNextSubtitleQuery =
    "SELECT start FROM subtitle WHERE CAST(?1 AS REAL) < start ORDER BY start LIMIT 1";

// The value of a column of a query's row, or null.
inline const wString* FindDatabaseColumn(const DBRows& rows, const char* column) {
  for (int i = 0; i < rows.GetCount(); ++i)
    if (const DBEntry* entry = rows.GetAt(i); entry && entry->column.EqualsNoCase(column)) return &entry->value;
  return nullptr;
}

// A number stored in a database column (text converted from UTF-8), 0 when it is none.
inline double DatabaseNumber(const wString* value) {
  if (!value) return 0.0;
  std::string text;
  for (const char16_t* p = value->CStr(); p && *p; ++p) text += *p < 128 ? char(*p) : '?';
  const double number = std::strtod(text.c_str(), nullptr);
  return std::isfinite(number) ? number : 0.0;
}

template <class Player>
class RVM_VideoPlayerOverlayBase : public Player {
 public:
  RVM_VideoPlayerOverlayBase() {
    this->SetName("RVM_VideoPlayerOverlayBase");
    ResetOverlay();
  }
  ~RVM_VideoPlayerOverlayBase() override {
    CloseOverlay();
    subtitleDatabase.Close();
  }

  void Close() override {
    CloseOverlay();
    Player::Close();
  }
  int Run() override {
    const int result = Player::Run();
    if (trackName.IsEmpty()) return result;
    SoundDevice* device = Device();
    if (trackDuplicate >= 0) {
      if (device->isPaused(trackName.CStr(), trackDuplicate)) {
        device->unpause(trackName.CStr(), trackDuplicate);
        return Player::Run();
      }
      device->stop(trackName.CStr(), trackDuplicate);
    }
    // A position that cannot be read (-1) starts the track at its beginning, not before it.
    const double position = std::max(0.0, this->GetPosition());
    trackDuplicate = device->play(trackName.CStr(), this->loop, float(position), 1.0f, 1.0f, false, false);
    syncTimer = -1.0;
    return result;
  }
  void Pause() override {
    if (!trackName.IsEmpty() && trackDuplicate >= 0) Device()->pause(trackName.CStr(), trackDuplicate);
    Player::Pause();
  }
  void Stop() override {
    StopTrack();
    Player::Stop();
  }
  int SetPosition(double seconds, bool relative) override {
    // Only a playing track moves: the device's duplicate -1 is no sound of this player.
    if (!trackName.IsEmpty() && trackDuplicate >= 0) {
      double target = seconds + (relative ? this->GetPosition() : 0.0);
      const double length = Device()->getLength(trackName.CStr());
      if (target > length) target = length;
      if (target < 0.0) target = 0.0;
      Device()->setPosition(trackName.CStr(), trackDuplicate, float(target));
    }
    return Player::SetPosition(seconds, relative);
  }
  void SetVolume(float volume) override {
    // Before the track plays this is the video's own volume only (Open silences the video
    // that way, which must not silence the track).
    if (!trackName.IsEmpty() && trackDuplicate >= 0) Device()->setVolume(trackName.CStr(), trackDuplicate, volume);
    Player::SetVolume(volume);
  }

  virtual void UpdateSubtitles() {}
  virtual void CloseOverlay() {
    if (!trackName.IsEmpty()) {
      StopTrack();
      if (Device()->isLoaded(trackName.CStr())) Device()->unloadResource(trackName.CStr());
    }
    trackName = "";
    trackDuplicate = -1;
    syncTimer = -1.0;
    syncMisses = 0;
    subtitleDatabase.Close();
    subtitlesOpen = false;
    subtitleStart = subtitleEnd = -1.0f;
  }

  // 1 on success, 0 when the video did not open.
  int Open(const char* fileName, int preReadMegabytes) {
    const std::string file = fileName ? fileName : "";
    const size_t slash = file.find_last_of("\\/");
    std::string directory = slash == std::string::npos ? std::string() : file.substr(0, slash);
    for (char& c : directory)
      if (c == '/') c = '\\';
    if (!directory.empty()) directory += '\\';
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    const std::string localised = directory + languageFolder.CStr() + name;
    if (!this->OpenFile(fileName, preReadMegabytes)) return 0;

    const std::string database = WithExtension(localised, "db");
    if (platform::PathExists(database)) {
      subtitleDatabase.Close();
      subtitlesOpen = subtitleDatabase.Open(database.c_str());
      subtitleStart = subtitleEnd = -1.0f;
    }

    std::string track = WithExtension(localised, "ogg");
    if (!platform::PathExists(track) && !languageFolder.IsEmpty()) track = WithExtension(directory + name, "ogg");
    if (SoundManager::Instance()->deviceKind != 0 && platform::PathExists(track)) {
      if (streamTrack && preReadMegabytes > 0) PreReadFile(track.c_str(), preReadMegabytes);
      trackName = track.c_str();
      const bool loaded = streamTrack ? Device()->loadStream(trackName.CStr(), trackName.CStr())
                                      : Device()->load(trackName.CStr(), trackName.CStr(), 4);
      if (loaded) {
        SetVolume(0.0f);  // the track replaces the video's own sound
      } else {
        ResetOverlay();
      }
    }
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
    if (!trackName.IsEmpty() && trackDuplicate >= 0) Device()->stop(trackName.CStr(), trackDuplicate);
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

  // Keeps the track in step with the picture: checked once a second, five times a second
  // while out of step; the sixth miss in a row moves the track. 1 in step, 0 not.
  int SyncTrack() {
    if (trackName.IsEmpty() || trackDuplicate < 0 || syncEnabled != 1) return 1;
    const double now = GetTimeSinceStart();
    if (syncTimer < 0.0) syncTimer = now;
    if (now - syncTimer < (syncMisses > 0 ? 0.2 : 1.0)) return 1;
    syncTimer = now;
    const double video = this->GetPosition();
    const double track = Device()->getPosition(trackName.CStr(), trackDuplicate);
    // The track's position is a float: a drift of exactly the tolerance counts as in step.
    if (std::fabs(video - track) <= double(syncTolerance) + 1e-5) {
      syncMisses = 0;
      return 1;
    }
    if (++syncMisses > 5) {
      Device()->setPosition(trackName.CStr(), trackDuplicate, float(video));
      syncMisses = 0;
    }
    return 0;
  }

  // Looks the subtitle of the video's time up (at most ten times a second, and only once the
  // time has left the window of the current text).
  void QuerySubtitle() {
    const double now = GetTimeSinceStart();
    if (lastSubtitleQuery >= 0.0 && now - lastSubtitleQuery <= 0.1) return;
    lastSubtitleQuery = now;
    LookUpSubtitle(this->GetPosition());
  }

  // The lookup itself at the video time t.
  void LookUpSubtitle(double t) {
    if (subtitleStart <= t && t < subtitleEnd) return;
    String argument;
    argument.Format("%.6f", t);
    const double duration = this->GetDuration();
    const int found = subtitleDatabase.RunQuery(kSubtitleAtQuery, &argument, 1);
    if (found == 1) {
      const DBRows& rows = subtitleDatabase.GetRows();
      const double start = DatabaseNumber(FindDatabaseColumn(rows, "start"));
      const double end = DatabaseNumber(FindDatabaseColumn(rows, "end"));
      const wString* text = FindDatabaseColumn(rows, "text");
      subtitleStart = float(start);
      subtitleEnd = float(end);
      subtitleText = text ? *text : wString();
      // A row whose numbers do not hold the time after all (values the database compared
      // otherwise than they read) shows nothing until the time leaves it.
      if (!(start <= t + 1e-6 && t < end)) {
        subtitleStart = float(t);
        subtitleEnd = float(std::max(t, duration));
        subtitleText = "";
      }
    } else {
      subtitleStart = float(t);
      subtitleEnd = float(duration);
      if (found == -1 && subtitleDatabase.RunQuery(kNextSubtitleQuery, &argument, 1) == 1)
        subtitleEnd = float(DatabaseNumber(FindDatabaseColumn(subtitleDatabase.GetRows(), "start")));
      subtitleText = "";
    }
    UpdateSubtitles();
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
  bool AreSubtitlesOpen() const { return subtitlesOpen; }
  int GetTrackDuplicate() const { return trackDuplicate; }
  const String& GetTrackName() const { return trackName; }
  const wString& GetSubtitleText() const { return subtitleText; }
  float GetSubtitleStart() const { return subtitleStart; }
  float GetSubtitleEnd() const { return subtitleEnd; }
  int GetSyncMisses() const { return syncMisses; }

 protected:
  static SoundDevice* Device() { return SoundManager::Instance()->device; }
  static std::string WithExtension(const std::string& file, const char* extension) {
    const size_t dot = file.find_last_of('.');
    const size_t slash = file.find_last_of("\\/");
    const std::string stem = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? file : file.substr(0, dot);
    return stem + "." + extension;
  }

  String trackName;
  String languageFolder;
  int trackDuplicate = -1;
  int syncEnabled = 1;
  float syncTolerance = 0.2f;
  double syncTimer = -1.0;
  double lastSubtitleQuery = -1.0;
  int syncMisses = 0;
  bool streamTrack = true;
  TextDatabase subtitleDatabase;
  float subtitleStart = -1.0f, subtitleEnd = -1.0f;
  bool showSubtitles = true;
  bool subtitlesOpen = false;
  wString subtitleText;
  RVM_Font* subtitleFont = nullptr;
  float subtitleScale = 1.0f;
  uint32_t subtitleColour = 0xff000000;
};
