#pragma once
// The video player base: a media graph that decodes one video file, with run, pause, stop,
// looping, position and volume. Decoding through a media graph is not part of this player
// yet: opening a file reports "RenderFile '%s' failed" and the player stays closed, so every
// caller takes its "cannot play" path.

#include <cstdint>
#include <cstdio>

#include "core/SmartPtr.h"
#include "core/String.h"
#include "engine/gfx/RVM_Base.h"

class RVM_Gfx;

class RVM_VideoPlayerBase : public virtual RVM_Base, public virtual SmartClass {
 public:
  RVM_VideoPlayerBase();
  ~RVM_VideoPlayerBase() override;
  RVM_VideoPlayerBase(const RVM_VideoPlayerBase&) = delete;
  RVM_VideoPlayerBase& operator=(const RVM_VideoPlayerBase&) = delete;

  virtual void Close();
  // 1 on success, 0.
  virtual int Run();
  virtual void Pause();
  virtual void Stop();
  // Handles the graph's events: the end of the video stops it (unless it loops) and rewinds.
  virtual void ProcessEvents();
  // 0.0 (silent) to 1.0.
  virtual void SetVolume(float volume);
  virtual void SetLoop(bool loop);
  // 1 when the position was set, 0 without a seekable graph.
  virtual int SetPosition(double seconds, bool relative);

  // Stores the graphics object and, with log set, writes the graph's log to
  // "graphbuilder.log" in the current folder. Returns 1.
  int SetGraphLog(bool log);
  // 1 on success, 0.
  int OpenFile(const char* fileName, int preReadMegabytes);
  // Seconds, -1.0 when there is no position.
  double GetPosition();
  // The position in 100-ns units, -1 when there is none.
  int64_t GetMediaPosition();

  bool IsOpen() const { return graphOpen; }
  bool IsRunning() const { return running; }
  bool IsPaused() const { return paused; }
  bool GetLoop() const { return loop; }
  double GetDuration() const { return duration; }
  int GetVideoWidth() const { return videoWidth; }
  int GetVideoHeight() const { return videoHeight; }
  const String& GetFileName() const { return fileName; }
  bool HasGraphLog() const { return logFile != nullptr; }

 protected:
  bool graphOpen = false;
  std::FILE* logFile = nullptr;
  RVM_Gfx* gfx = nullptr;
  String fileName;
  double duration = 0.0;
  int64_t duration100ns = 0;
  int videoWidth = 0, videoHeight = 0;
  bool loop = false;
  bool paused = false;
  bool running = false;
  float volume = 1.0f;
};

// Reads the first megabytes of a file once, so that the system's file cache holds the start
// of a video before it plays.
void PreReadFile(const char* fileName, int megabytes);

// The video player that shows its frames as a texture of the graphics layer.
class RVM_TexVideoPlayer : public RVM_VideoPlayerBase {
 public:
  RVM_TexVideoPlayer();

  void Close() override;
  int Run() override;
  void Pause() override;
  void Stop() override;

  // 1 a frame is waiting, 0 the player is not running, -1 no frame came in time.
  int WaitForFrame();
  void SetUseTempSurface(bool use) { useTempSurface = use; }
  bool GetUseTempSurface() const { return useTempSurface; }

 protected:
  bool useTempSurface = false;
  bool suspended = false;
};
