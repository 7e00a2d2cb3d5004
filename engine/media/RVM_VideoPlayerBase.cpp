#include "engine/media/RVM_VideoPlayerBase.h"

#include <vector>

#include "core/File.h"
#include "core/Log.h"
#include "engine/gfx/RVM_Gfx.h"
#include "platform/fs/PathResolver.h"

namespace {

// Constructed players; the first one starts the process's COM use and the last one ends it.
int g_PlayerCount = 0;

// Video names longer than this do not fit the graph's wide name buffer and are refused.
constexpr size_t kMaxVideoNameLength = 1025;

}  // namespace

RVM_VideoPlayerBase::RVM_VideoPlayerBase() {
  if (g_PlayerCount++ == 0 && !ComInitialize()) g_PlayerCount = 0;
}

RVM_VideoPlayerBase::~RVM_VideoPlayerBase() {
  if (logFile) std::fclose(logFile);
  logFile = nullptr;
  if (g_PlayerCount > 0 && --g_PlayerCount == 0) ComUninitialize();
}

void RVM_VideoPlayerBase::Close() {
  graphOpen = false;
  paused = false;
  running = false;
}

int RVM_VideoPlayerBase::Run() {
  if (!graphOpen) return 0;
  paused = false;
  running = true;
  return 1;
}

void RVM_VideoPlayerBase::Pause() {
  paused = true;
  running = false;
}

void RVM_VideoPlayerBase::Stop() { running = false; }

void RVM_VideoPlayerBase::ProcessEvents() {}

void RVM_VideoPlayerBase::SetVolume(float newVolume) { volume = newVolume; }

void RVM_VideoPlayerBase::SetLoop(bool newLoop) { loop = newLoop; }

int RVM_VideoPlayerBase::SetPosition(double, bool) { return graphOpen ? 1 : 0; }

int RVM_VideoPlayerBase::SetGraphLog(bool log) {
  gfx = g_Gfx;
  if (logFile) std::fclose(logFile);
  logFile = log ? platform::OpenFile("graphbuilder.log", "wb") : nullptr;
  return 1;
}

int RVM_VideoPlayerBase::OpenFile(const char* name, int preReadMegabytes) {
  fileName = name ? name : "";
  Stop();
  Close();
  if (fileName.GetLength() > static_cast<int>(kMaxVideoNameLength)) {
    Warning("RenderFile '%s' failed", fileName.CStr());
    return 0;
  }
  // No media graph decodes videos yet.
  (void)preReadMegabytes;
  Warning("RenderFile '%s' failed", fileName.CStr());
  return 0;
}

double RVM_VideoPlayerBase::GetPosition() { return -1.0; }

int64_t RVM_VideoPlayerBase::GetMediaPosition() { return -1; }

void PreReadFile(const char* fileName, int megabytes) {
  if (megabytes <= 0) return;
  File file;
  if (!file.Open(String(fileName), true, File::kDiskAccess, false)) return;
  int64_t size = file.GetSize();
  int64_t wanted = int64_t(megabytes) * 1048576;
  if (wanted > size) wanted = size;
  if (wanted > 0x7FFFFFFF) wanted = 0x7FFFFFFF;
  std::vector<char> buffer(static_cast<size_t>(wanted));
  if (wanted > 0) file.Read(buffer.data(), static_cast<int32_t>(wanted));
  file.Close();
}

// --- texture player ------------------------------------------------------------------------

RVM_TexVideoPlayer::RVM_TexVideoPlayer() { SetName("RVM_TexVideoPlayer"); }

void RVM_TexVideoPlayer::Close() {
  if (running) Stop();
  RVM_VideoPlayerBase::Close();
}

int RVM_TexVideoPlayer::Run() {
  suspended = false;
  if (RVM_VideoPlayerBase::Run() == 0) return 0;
  WaitForFrame();
  return 1;
}

void RVM_TexVideoPlayer::Pause() {
  suspended = true;
  RVM_VideoPlayerBase::Pause();
}

void RVM_TexVideoPlayer::Stop() {
  suspended = true;
  RVM_VideoPlayerBase::Stop();
}

int RVM_TexVideoPlayer::WaitForFrame() { return running ? -1 : 0; }
