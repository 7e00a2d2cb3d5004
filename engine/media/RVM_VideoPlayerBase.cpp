/*
 * Plays a video file with its sound: a decoding thread takes pictures from the decoder and hands
 * each to a presenter when a shared clock reaches its time. The game thread starts, stops and
 * moves that clock, and the sound device plays the video's own track alongside. stateMutex guards
 * the clock, the pending seek and the end flags, and stateChanged wakes the decoding thread after
 * a change. The thread only flags the end of the video; ProcessEvents acts on it. A hand-over
 * blocks the decoding thread until the picture is released, so the presenter must be shut down
 * before that thread is joined.
 */
#include "engine/media/RVM_VideoPlayerBase.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/File.h"
#include "core/Log.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/media/SoundManager.h"
#include "platform/fs/PathResolver.h"
#include "platform/win32/SystemInfo.h"

namespace {

// Constructed players; the first one starts the process's COM use and the last one ends it.
int g_PlayerCount = 0;

// Video names longer than this are refused, as the longest name the player takes.
constexpr size_t kMaxVideoNameLength = 1025;

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

RVM_VideoPlayerBase::RVM_VideoPlayerBase() {
  // A failed ComInitialize puts the count back to 0, so the next player tries again and the
  // destructor does not end what never began.
  if (g_PlayerCount++ == 0 && !ComInitialize()) g_PlayerCount = 0;
}

RVM_VideoPlayerBase::~RVM_VideoPlayerBase() {
  CloseDecoder();
  if (logFile) std::fclose(logFile);
  logFile = nullptr;
  if (g_PlayerCount > 0 && --g_PlayerCount == 0) ComUninitialize();
}

// Converts an attenuation to a linear gain: 0 gives 1.0, -600 gives 10^-0.3, about 0.5, and -10000
// or less is silence.
float VolumeGain(int hundredthsOfDecibel) {
  if (hundredthsOfDecibel <= -10000) return 0.0f;
  return float(std::pow(10.0, double(hundredthsOfDecibel) / 2000.0));
}

// Opens a second decoder on the same file for the sound alone. ownSoundName is set only when the
// device took the track, so an empty name means "no sound" to the other methods, and a set one
// that there was a device.
void RVM_VideoPlayerBase::LoadOwnSound(const std::string& path) {
  SoundManager* sound = SoundManager::Instance();
  if (sound->deviceKind == 0 || !sound->device) return;
  std::unique_ptr<VideoDecoder> track = CreateVideoDecoder();
  std::string reason;
  if (!track) return;
  if (!track->OpenSoundTrack(path.c_str(), reason)) {
    // A broken track leaves the picture playing, silent.
    if (!reason.empty()) Warning("Video '%s' plays without its sound track: %s", fileName.CStr(), reason.c_str());
    return;
  }
  if (sound->device->loadSoundTrack(fileName.CStr(), std::move(track))) ownSoundName = fileName;
}

// Forgets the duplicate's id once it no longer plays. PlayOwnSound asks isPaused only after a true
// result, so a paused duplicate has to count as playing here.
bool RVM_VideoPlayerBase::OwnSoundLives() {
  if (ownSoundName.IsEmpty() || ownSoundDuplicate < 0) return false;
  // A sound that has played out is deleted by the device in time; its id is then no longer
  // asked about (which would warn).
  if (SoundManager::Instance()->device->isPlaying(ownSoundName.CStr(), ownSoundDuplicate)) return true;
  ownSoundDuplicate = -1;
  return false;
}

// Resumes a paused duplicate where it stands; one that is still sounding is stopped and replaced
// by a new one at the video's position.
void RVM_VideoPlayerBase::PlayOwnSound() {
  if (ownSoundName.IsEmpty()) return;
  SoundDevice* device = SoundManager::Instance()->device;
  if (OwnSoundLives()) {
    if (device->isPaused(ownSoundName.CStr(), ownSoundDuplicate)) {
      device->unpause(ownSoundName.CStr(), ownSoundDuplicate);
      return;
    }
    device->stop(ownSoundName.CStr(), ownSoundDuplicate);
  }
  // GetPosition gives -1 with no video open, which must not reach the device as a start time.
  const double position = std::max(0.0, GetPosition());
  ownSoundDuplicate =
      device->play(ownSoundName.CStr(), false, float(position), VolumeGain(ownVolume), 1.0f, false, false);
}

void RVM_VideoPlayerBase::StopOwnSound() {
  if (OwnSoundLives())
    SoundManager::Instance()->device->stop(ownSoundName.CStr(), ownSoundDuplicate);
  ownSoundDuplicate = -1;
}

void RVM_VideoPlayerBase::UnloadOwnSound() {
  StopOwnSound();
  if (!ownSoundName.IsEmpty()) {
    SoundDevice* device = SoundManager::Instance()->device;
    if (device->isLoaded(ownSoundName.CStr())) device->unloadResource(ownSoundName.CStr());
  }
  ownSoundName = "";
}

// Stops the decoding thread and clears the playback state. threadQuit does not wake a thread
// blocked in PresentImage; shutting down the presenter does, and has to come first.
void RVM_VideoPlayerBase::CloseDecoder() {
  UnloadOwnSound();
  if (decodeThread.joinable()) {
    {
      std::lock_guard<std::mutex> lock(stateMutex);
      // Set under the lock so that the thread cannot miss it between testing its condition and
      // going to sleep.
      threadQuit = true;
    }
    stateChanged.notify_all();
    decodeThread.join();
  }
  // Only after the join: the thread uses the decoder without holding the lock.
  decoder.reset();
  std::lock_guard<std::mutex> lock(stateMutex);
  threadQuit = false;
  clockRunning = false;
  clockBase = 0.0;
  seekTarget = -1.0;
  atEnd = false;
  completeEvent = false;
}

void RVM_VideoPlayerBase::Close() {
  CloseDecoder();
  graphOpen = false;
  paused = false;
  running = false;
}

int RVM_VideoPlayerBase::Run() {
  if (!graphOpen) return 0;
  paused = false;
  running = true;
  SetClockRunning(true);
  PlayOwnSound();
  return 1;
}

void RVM_VideoPlayerBase::Pause() {
  paused = true;
  running = false;
  SetClockRunning(false);
  if (OwnSoundLives())
    SoundManager::Instance()->device->pause(ownSoundName.CStr(), ownSoundDuplicate);
}

void RVM_VideoPlayerBase::Stop() {
  running = false;
  SetClockRunning(false);
  StopOwnSound();
}

// Switches the clock without a jump in time. A call that changes nothing returns early.
void RVM_VideoPlayerBase::SetClockRunning(bool run) {
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (run == clockRunning) return;
    // Banks the elapsed time while clockRunning still has its old value. With base 2 s and a start
    // at 10 s, stopping at 13 s makes the base 5 s.
    clockBase = ClockLocked();
    clockStart = SteadySeconds();
    clockRunning = run;
  }
  stateChanged.notify_all();
}

// The caller must hold stateMutex; this does not lock it.
double RVM_VideoPlayerBase::ClockLocked() const {
  return clockRunning ? clockBase + (SteadySeconds() - clockStart) : clockBase;
}

void RVM_VideoPlayerBase::ProcessEvents() {
  bool complete = false;
  {
    // The flag is taken and cleared in a short lock of its own, because Stop and SetPosition below
    // lock the same mutex.
    std::lock_guard<std::mutex> lock(stateMutex);
    complete = completeEvent;
    completeEvent = false;
  }
  if (!complete) return;
  WriteGraphLog("end of the video");
  if (!loop) Stop();
  // Rewinds in both cases: a looping video runs on from 0 with its clock going, any other rests
  // there until the next Run.
  SetPosition(0.0, false);
}

void RVM_VideoPlayerBase::SetVolume(float volume) {
  // Maps the volume linearly onto an attenuation down to -3000: 0.5 gives -1500, a gain of about
  // 0.18. Zero or less jumps to -10000, which is full silence.
  ownVolume = volume <= 0.0f ? -10000 : int((1.0f - std::min(volume, 1.0f)) * -3000.0f);
  if (OwnSoundLives())
    SoundManager::Instance()->device->setVolume(ownSoundName.CStr(), ownSoundDuplicate, VolumeGain(ownVolume));
}

void RVM_VideoPlayerBase::SetLoop(bool newLoop) { loop = newLoop; }

int RVM_VideoPlayerBase::SetPosition(double seconds, bool relative) {
  if (!graphOpen) return 0;
  // GetPosition locks stateMutex itself, so it is called before the lock below.
  double target = seconds + (relative ? GetPosition() : 0.0);
  // Without a known duration every target becomes 0.
  target = std::clamp(target, 0.0, duration > 0.0 ? duration : 0.0);
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    clockBase = target;
    clockStart = SteadySeconds();
    // A value of 0 or more is the request to the decoding thread, which sets it back to -1. A
    // second seek before that simply replaces the first.
    seekTarget = target;
    atEnd = false;
  }
  stateChanged.notify_all();
  // The sound starts again from the new position: at once while the video runs, else at the
  // next Run.
  if (!ownSoundName.IsEmpty() && ownSoundDuplicate >= 0) {
    // A paused duplicate is stopped too; otherwise the next Run would resume it at the old
    // position.
    StopOwnSound();
    if (running) PlayOwnSound();
  }
  return 1;
}

int RVM_VideoPlayerBase::SetGraphLog(bool log) {
  gfx = g_Gfx;
  if (logFile) std::fclose(logFile);
  logFile = log ? platform::OpenFile("graphbuilder.log", "wb") : nullptr;
  return 1;
}

void RVM_VideoPlayerBase::WriteGraphLog(const char* text) {
  if (!logFile) return;
  std::fprintf(logFile, "%s: %s\n", fileName.CStr(), text);
  std::fflush(logFile);
}

int RVM_VideoPlayerBase::OpenFile(const char* name, int preReadMegabytes) {
  fileName = name ? name : "";
  // The old video is closed after fileName has changed; its sound is still found because
  // ownSoundName holds a separate copy of the name.
  Stop();
  Close();
  ownVolume = 0;
  if (fileName.GetLength() > static_cast<int>(kMaxVideoNameLength)) {
    Warning("RenderFile '%s' failed", fileName.CStr());
    return 0;
  }
  decoder = CreateVideoDecoder();
  std::string reason = "no video decoder in this program";
  const std::string path = platform::ResolvePath(fileName.CStr());
  // The file's kind is looked at first, without waiting: the decoder's own open would wait
  // for ever on a pipe that nobody writes to.
  // A file that is not there is left to the decoder, which says so in its own words.
  bool opened = false;
  std::FILE* file = platform::OpenFile(fileName.CStr(), "rb");
  // errno is saved at once, before fclose or a later call can change it.
  const int refusal = file ? 0 : errno;
  if (file) std::fclose(file);
  // The game's files, the video's pre-read among them, are below 2 GiB: a larger one is
  // refused as a damaged one is.
  std::error_code sizeError;
  // With the error code argument a missing file sets sizeError instead of throwing, and so goes on
  // to the decoder.
  const uintmax_t bytes = std::filesystem::file_size(path, sizeError);
  if (refusal == platform::kErrorNotRegularFile || refusal == EISDIR)
    reason = "cannot open the file (" + platform::ErrorText(refusal) + ")";
  else if (!sizeError && bytes > uintmax_t(File::kMaxContentSize))
    reason = "the file is larger than 2 GiB (" + std::to_string(bytes) + " bytes)";
  else
    opened = decoder && decoder->Open(path.c_str(), reason);
  if (!opened) {
    decoder.reset();
    // The reason first, then the player's own warning that the caller's message follows.
    WriteLog("Video '%s' does not play: %s", fileName.CStr(), reason.c_str());
    WriteGraphLog(reason.c_str());
    Warning("RenderFile '%s' failed", fileName.CStr());
    return 0;
  }
  duration = decoder->GetDuration();
  duration100ns = int64_t(duration * 1e7);
  // Such a video still opens, but its reported position stays at 0.
  if (duration <= 0.0) Warning("Can not determine video duration of file '%s'", fileName.CStr());
  if (preReadMegabytes > 0) PreReadFile(fileName.CStr(), preReadMegabytes);
  videoWidth = decoder->GetWidth();
  videoHeight = decoder->GetHeight();
  // The one picture size whose last rows hold no picture.
  if (videoWidth == 800 && videoHeight == 608) videoHeight = 600;
  graphOpen = true;
  WriteGraphLog(("opened, " + std::to_string(videoWidth) + " x " + std::to_string(videoHeight)).c_str());
  LoadOwnSound(path);
  // Needs the final picture size set above. The thread starts last because it reads the decoder
  // and the duration without a lock; it then sleeps until the clock runs or a seek comes.
  RVM_TexVideoPlayerAllocaterPresenter* presenter = AttachPresenter();
  decodeThread = std::thread([this, presenter] { DecodeLoop(presenter); });
  return 1;
}

// The decoding thread: decodes the next picture, waits until the clock reaches its time and
// hands it over. A stopped clock holds the picture; a seek drops it; the end of the file is
// reported once the clock reaches the video's duration.
void RVM_VideoPlayerBase::DecodeLoop(RVM_TexVideoPlayerAllocaterPresenter* presenter) {
  std::vector<uint32_t> pixels;
  double time = 0.0;
  bool have = false, ended = false;
  std::unique_lock<std::mutex> lock(stateMutex);
  for (;;) {
    // After the end, atEnd keeps the thread asleep even while the clock runs, until a seek or the
    // quit request.
    stateChanged.wait(lock, [&] { return threadQuit || seekTarget >= 0.0 || (clockRunning && !atEnd); });
    if (threadQuit) return;
    if (seekTarget >= 0.0) {
      const double target = seekTarget;
      seekTarget = -1.0;
      // Decoder calls run unlocked so that the game thread can read or move the clock meanwhile.
      lock.unlock();
      decoder->Seek(target);
      lock.lock();
      have = ended = false;
      continue;
    }
    if (!have && !ended) {
      lock.unlock();
      have = decoder->NextFrame(pixels, time);
      lock.lock();
      if (!have) {
        ended = true;
        // The end waits for its time like a picture: with a duration of 10 s and a last picture at
        // 9.96 s, it is reported at 10 s.
        time = std::max(duration, time);
      }
      continue;  // the state may have changed meanwhile
    }
    const double due = ClockLocked();
    if (due < time) {
      // Sleeps at most 10 ms before reading the clock again; a notification ends the wait sooner.
      const double wait = std::min(time - due, 0.01);
      stateChanged.wait_for(lock, std::chrono::duration<double>(wait));
      continue;
    }
    if (ended) {
      atEnd = true;
      completeEvent = true;
      continue;
    }
    // PresentImage can block until the game thread releases the picture, and that thread needs
    // this lock for its clock and seek calls.
    lock.unlock();
    if (presenter) presenter->PresentImage(pixels);
    lock.lock();
    have = false;
  }
}

double RVM_VideoPlayerBase::GetPosition() {
  if (!graphOpen) return -1.0;
  std::lock_guard<std::mutex> lock(stateMutex);
  return std::clamp(ClockLocked(), 0.0, duration > 0.0 ? duration : 0.0);
}

int64_t RVM_VideoPlayerBase::GetMediaPosition() {
  const double position = GetPosition();
  // In units of 100 ns: 1.5 s gives 15000000. -1 means that no video is open.
  return position < 0.0 ? -1 : int64_t(position * 1e7);
}

// Reads the start of the file and throws the data away; what remains is the system's cached copy,
// which can speed up later reads.
void PreReadFile(const char* fileName, int megabytes) {
  if (megabytes <= 0) return;
  File file;
  if (!file.Open(String(fileName), true, File::kDiskAccess, false)) return;
  int64_t size = file.GetSize();
  int64_t wanted = int64_t(megabytes) * 1048576;
  if (wanted > size) wanted = size;
  // Read takes a 32-bit count, so a request of 4096 megabytes on a large enough file is cut to
  // 0x7FFFFFFF bytes.
  if (wanted > 0x7FFFFFFF) wanted = 0x7FFFFFFF;
  std::vector<char> buffer(static_cast<size_t>(wanted));
  if (wanted > 0) file.Read(buffer.data(), static_cast<int32_t>(wanted));
  file.Close();
}

// --- the picture hand-over -----------------------------------------------------------------

RVM_TexVideoPlayerAllocaterPresenter::RVM_TexVideoPlayerAllocaterPresenter(RVM_Gfx* graphics, int width, int height)
    : gfx(graphics), videoWidth(width), videoHeight(height) {}

RVM_TexVideoPlayerAllocaterPresenter::~RVM_TexVideoPlayerAllocaterPresenter() {
  Shutdown();
  texture.Release();
}

// Offers one picture and blocks the decoding thread until ReleaseWaitingFrame or Shutdown lets it
// go. Setting framesReleased at the end is the confirmation that ReleaseWaitingFrame waits for.
void RVM_TexVideoPlayerAllocaterPresenter::PresentImage(std::vector<uint32_t>& pixels) {
  std::unique_lock<std::mutex> lock(mutex);
  // While suspended the picture is dropped uncounted and the decoding thread goes straight on.
  if (!presenting || suspended) return;
  ++framesPresented;
  // The swap avoids a copy and gives the decoder the previous picture's memory to fill.
  current.swap(pixels);
  frameCopied = false;
  frameWaiting = true;
  consumed = false;
  changed.notify_all();
  changed.wait(lock, [&] { return consumed || !presenting; });
  consumed = false;
  frameWaiting = false;
  framesReleased = framesPresented;
  changed.notify_all();
}

bool RVM_TexVideoPlayerAllocaterPresenter::WaitForImage(int milliseconds) {
  std::unique_lock<std::mutex> lock(mutex);
  // Testing consumed keeps a picture that is already released, but not yet confirmed, from passing
  // as a new one.
  return changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return frameWaiting && !consumed; });
}

void RVM_TexVideoPlayerAllocaterPresenter::ReleaseWaitingFrame() {
  std::unique_lock<std::mutex> lock(mutex);
  if (!frameWaiting) return;
  // Waits for this picture's release only: the next one may be waiting already when the
  // game thread wakes up.
  const int released = framesPresented;
  consumed = true;
  changed.notify_all();
  // The decoding thread confirms at once; the bound only guards against a thread that has
  // died, so the game thread never waits for good.
  for (int tries = 0; framesReleased < released && tries < 100; ++tries)
    changed.wait_for(lock, std::chrono::milliseconds(10));
}

// Affects later pictures only; one already waiting stays until ReleaseWaitingFrame.
void RVM_TexVideoPlayerAllocaterPresenter::SetSuspended(bool suspend) {
  std::lock_guard<std::mutex> lock(mutex);
  suspended = suspend;
}

void RVM_TexVideoPlayerAllocaterPresenter::Shutdown() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    presenting = false;
    changed.notify_all();
  }
  ReleaseWaitingFrame();
}

bool RVM_TexVideoPlayerAllocaterPresenter::IsFrameWaiting() {
  std::lock_guard<std::mutex> lock(mutex);
  return frameWaiting && !consumed;
}

int RVM_TexVideoPlayerAllocaterPresenter::GetFramesPresented() {
  std::lock_guard<std::mutex> lock(mutex);
  return framesPresented;
}

// Returns a copy, so the caller can use it without the lock; it is empty when no picture waits.
std::vector<uint32_t> RVM_TexVideoPlayerAllocaterPresenter::GetWaitingPixels() {
  std::lock_guard<std::mutex> lock(mutex);
  return frameWaiting && !consumed ? current : std::vector<uint32_t>();
}

RVM_Texture* RVM_TexVideoPlayerAllocaterPresenter::UpdateTexture() {
  if (!gfx || !gfx->IsDeviceCreated()) return nullptr;
  std::lock_guard<std::mutex> lock(mutex);
  // Each picture is copied once however often this is called. With no new picture the texture
  // keeps the last one.
  if (!frameCopied && CopyFrame()) frameCopied = true;
  return &texture;
}

// The waiting picture into the texture (made, black, in the video's size first); false when
// no picture waits or the texture does not lock, and the next draw tries again.
bool RVM_TexVideoPlayerAllocaterPresenter::CopyFrame() {
  // The size test keeps the row copies below inside the decoded picture.
  if (!frameWaiting || consumed || current.size() < size_t(videoWidth) * size_t(videoHeight)) return false;
  int width = 0, height = 0;
  if (texture.HasData()) texture.GetSize(width, height);
  if (!texture.HasData() || width != videoWidth || height != videoHeight) {
    gfx->CreateTexture(&texture, videoWidth, videoHeight, 4, D3DFMT_A8R8G8B8, 1);
    texture.ColorFill(0xFF000000u);
    texture.SetSourceRect(0, 0, videoWidth, videoHeight);
  }
  D3DLOCKED_RECT locked = {};
  if (!texture.LockRect(locked, 0) || !locked.pBits) return false;
  // Copied row by row because the texture's pitch may be wider than the picture's row.
  for (int y = 0; y < videoHeight; ++y)
    std::memcpy(static_cast<uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch),
                current.data() + size_t(y) * size_t(videoWidth), size_t(videoWidth) * 4);
  texture.UnlockRect();
  return true;
}

// --- texture player ------------------------------------------------------------------------

RVM_TexVideoPlayer::RVM_TexVideoPlayer() { SetName("RVM_TexVideoPlayer"); }

// Must happen here: the base destructor joins the decoding thread, which may be blocked in the
// presenter, and by then the presenter would be gone.
RVM_TexVideoPlayer::~RVM_TexVideoPlayer() { RVM_TexVideoPlayer::Close(); }

RVM_TexVideoPlayerAllocaterPresenter* RVM_TexVideoPlayer::AttachPresenter() {
  presenter = std::make_unique<RVM_TexVideoPlayerAllocaterPresenter>(gfx ? gfx : g_Gfx, videoWidth, videoHeight);
  // Pictures are dropped until Run lifts the suspension.
  presenter->SetSuspended(true);
  return presenter.get();
}

void RVM_TexVideoPlayer::Close() {
  if (running) RVM_TexVideoPlayer::Stop();
  // Shutdown frees a blocked decoding thread, the base Close then joins it, and only after that
  // may the presenter go, since the thread holds a plain pointer to it.
  if (presenter) presenter->Shutdown();
  RVM_VideoPlayerBase::Close();
  presenter.reset();
}

int RVM_TexVideoPlayer::Run() {
  suspended = false;
  // Lifted before the clock starts, or the first picture could be dropped.
  if (presenter) presenter->SetSuspended(false);
  if (RVM_VideoPlayerBase::Run() == 0) return 0;
  WaitForFrame();
  return 1;
}

void RVM_TexVideoPlayer::SuspendPresenter() {
  suspended = true;
  if (presenter) {
    // Suspending first keeps the decoding thread from offering another picture right after the
    // release.
    presenter->SetSuspended(true);
    presenter->ReleaseWaitingFrame();
  }
}

void RVM_TexVideoPlayer::Pause() {
  SuspendPresenter();
  RVM_VideoPlayerBase::Pause();
}

void RVM_TexVideoPlayer::Stop() {
  SuspendPresenter();
  RVM_VideoPlayerBase::Stop();
}

void RVM_TexVideoPlayer::BindVideoSource(RVM_Gfx& graphics, int number) {
  // The callback keeps a pointer to this player, so the player must outlive its use by the
  // graphics object.
  graphics.SetVideoSource(
      number,
      [this](RVM_Surface& surface) {
        const std::vector<uint32_t> pixels = presenter ? presenter->GetWaitingPixels() : std::vector<uint32_t>();
        // With no picture waiting the surface keeps its content.
        if (pixels.empty()) return;
        if (!surface.LockRect() || !surface.GetLockedBits()) return;
        const int rows = std::min(videoHeight, surface.GetHeight());
        const size_t bytes = size_t(std::min(videoWidth, surface.GetWidth())) * 4;
        for (int y = 0; y < rows; ++y)
          std::memcpy(surface.GetLockedBits() + size_t(y) * size_t(surface.GetLockedPitch()),
                      pixels.data() + size_t(y) * size_t(videoWidth), bytes);
        surface.UnlockRect();
      },
      D3DFMT_A8R8G8B8, videoWidth, videoHeight);
}

// Releases the current picture and waits for the next: 1 when one waits, 0 without a presenter or
// once playback has stopped, -1 after 101 waits of 10 ms, about a second.
int RVM_TexVideoPlayer::WaitForFrame() {
  if (!presenter || !running) return 0;
  presenter->ReleaseWaitingFrame();
  for (int waits = 0; !presenter->WaitForImage(10);) {
    // At the end of the video no picture comes. Handling the event here stops the player, which
    // ends the loop, or rewinds a looping video, whose first picture then arrives.
    ProcessEvents();
    if (!running) return 0;
    if (++waits > 100) return -1;
  }
  return 1;
}
