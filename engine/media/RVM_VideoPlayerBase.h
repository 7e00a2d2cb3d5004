#pragma once
// The video player base: decodes one video file on a thread of its own (the decoder of
// VideoDecoder.h), with run, pause, stop, looping, position and volume, and a clock of the
// video's time that runs while the player runs. The video's own sound track plays as a stream
// of the sound manager's OpenAL device, started from the video's position and paused, stopped
// and moved with it. The texture player below hands each decoded
// picture over to the game thread, which copies it into a texture of the graphics layer.

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/SmartPtr.h"
#include "core/String.h"
#include "engine/gfx/RVM_Base.h"
#include "engine/gfx/RVM_Texture.h"
#include "engine/media/VideoDecoder.h"

class RVM_Gfx;
class RVM_TexVideoPlayerAllocaterPresenter;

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
  // Handles the decoder's events: the end of the video stops it (unless it loops) and rewinds.
  virtual void ProcessEvents();
  // 0.0 (silent) to 1.0.
  virtual void SetVolume(float volume);
  virtual void SetLoop(bool loop);
  // 1 when the position was set, 0 without an open video.
  virtual int SetPosition(double seconds, bool relative);

  // Stores the graphics object and, with log set, writes the decoder's log to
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
  // The video's own sound level in hundredths of a decibel (0 full, -10,000 silent).
  int GetOwnVolume() const { return ownVolume; }
  // The sound device's name of the video's own sound track, empty when none plays with it
  // (a silent video, a track that does not decode, or no OpenAL device).
  const String& GetOwnSoundName() const { return ownSoundName; }
  // The device's duplicate of that track while it plays or is paused, -1 otherwise.
  int GetOwnSoundDuplicate() const { return ownSoundDuplicate; }

 protected:
  // Makes the presenter that takes the decoded pictures (the texture player's); null: the
  // pictures are decoded in time and dropped.
  virtual RVM_TexVideoPlayerAllocaterPresenter* AttachPresenter() { return nullptr; }
  // Ends the decoding thread and closes the decoder.
  void CloseDecoder();
  // The video's own sound track through the sound manager's device: loaded by OpenFile,
  // played from the video's position by Run, paused, stopped and moved with the video.
  void LoadOwnSound(const std::string& path);
  void PlayOwnSound();
  void StopOwnSound();
  // Whether the duplicate still exists on the device; forgets it (-1) when not.
  bool OwnSoundLives();
  void UnloadOwnSound();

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
  int ownVolume = 0;
  String ownSoundName;
  int ownSoundDuplicate = -1;

 private:
  void DecodeLoop(RVM_TexVideoPlayerAllocaterPresenter* presenter);
  // The video time of the clock (stateMutex held).
  double ClockLocked() const;
  void SetClockRunning(bool run);
  void WriteGraphLog(const char* text);

  std::unique_ptr<VideoDecoder> decoder;
  std::thread decodeThread;
  std::mutex stateMutex;
  std::condition_variable stateChanged;
  bool threadQuit = false;
  bool clockRunning = false;
  double clockBase = 0.0;   // the video time when the clock was last set
  double clockStart = 0.0;  // the steady seconds at that moment
  double seekTarget = -1.0;
  bool atEnd = false;
  bool completeEvent = false;
};

// The linear gain of a level in hundredths of a decibel: 10^(level / 2,000); -10,000 and below
// are silence (0).
float VolumeGain(int hundredthsOfDecibel);

// Reads the first megabytes of a file once, so that the system's file cache holds the start
// of a video before it plays.
void PreReadFile(const char* fileName, int megabytes);

// The hand-over of decoded pictures from the decoding thread to the game thread. The
// decoding thread waits in PresentImage with its picture until the game thread has let go of
// it, so a picture is never overwritten while it is copied; the game thread never waits for a
// picture longer than its own time-out.
class RVM_TexVideoPlayerAllocaterPresenter {
 public:
  RVM_TexVideoPlayerAllocaterPresenter(RVM_Gfx* graphics, int width, int height);
  ~RVM_TexVideoPlayerAllocaterPresenter();
  RVM_TexVideoPlayerAllocaterPresenter(const RVM_TexVideoPlayerAllocaterPresenter&) = delete;
  RVM_TexVideoPlayerAllocaterPresenter& operator=(const RVM_TexVideoPlayerAllocaterPresenter&) = delete;

  // Decoding thread: offers the picture (swapped in, the buffer given back is the old one)
  // and waits until the game thread has consumed it; a suspended or shut-down presenter
  // drops it at once.
  void PresentImage(std::vector<uint32_t>& pixels);

  // Game thread.
  // Waits up to the milliseconds for a picture; true when one is waiting.
  bool WaitForImage(int milliseconds);
  // Lets the decoding thread go on from the picture it waits with (the one drawn last).
  void ReleaseWaitingFrame();
  // The texture holding the waiting picture, copied at most once per picture; null without
  // a graphics object.
  RVM_Texture* UpdateTexture();
  // While suspended the pictures are dropped (pause and stop).
  void SetSuspended(bool suspend);
  // No further pictures; a waiting one is let go.
  void Shutdown();

  bool IsFrameWaiting();
  int GetFramesPresented();
  // A copy of the waiting picture's pixels (empty when none waits), for tests and the
  // video sources of the graphics layer.
  std::vector<uint32_t> GetWaitingPixels();
  int GetVideoWidth() const { return videoWidth; }
  int GetVideoHeight() const { return videoHeight; }

 private:
  bool CopyFrame();

  RVM_Gfx* gfx = nullptr;
  RVM_Texture texture;
  int videoWidth = 0, videoHeight = 0;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<uint32_t> current;
  int framesPresented = 0;
  int framesReleased = 0;  // the pictures the decoding thread has let go of
  bool presenting = true;
  bool suspended = false;
  bool frameWaiting = false;
  bool frameCopied = true;
  bool consumed = false;
};

// The video player that shows its pictures as a texture of the graphics layer.
class RVM_TexVideoPlayer : public RVM_VideoPlayerBase {
 public:
  RVM_TexVideoPlayer();
  ~RVM_TexVideoPlayer() override;

  void Close() override;
  int Run() override;
  void Pause() override;
  void Stop() override;

  // 1 a picture is waiting, 0 the player is not running, -1 no picture came in time.
  int WaitForFrame();
  void SetUseTempSurface(bool use) { useTempSurface = use; }
  bool GetUseTempSurface() const { return useTempSurface; }
  RVM_TexVideoPlayerAllocaterPresenter* GetPresenter() const { return presenter.get(); }
  // Makes video source number (0 to 15) of the graphics object show this player's pictures:
  // a texture named ">>Video<number + 1>" shows the picture waiting at each
  // RVM_Gfx::UpdateVideoSource. Call after opening the video (the source takes its size).
  void BindVideoSource(RVM_Gfx& graphics, int number);

 protected:
  RVM_TexVideoPlayerAllocaterPresenter* AttachPresenter() override;
  // Suspends the presenter and lets the decoding thread go on from the picture it waits with.
  void SuspendPresenter();

  std::unique_ptr<RVM_TexVideoPlayerAllocaterPresenter> presenter;
  bool useTempSurface = false;
  bool suspended = false;
};
