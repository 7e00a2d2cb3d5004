// Video playback: the intro, the start-up videos and every other video full screen, in a
// loop of its own outside the main loop, through the client's one video player.

#include <cmath>

#include "core/Geometry.h"
#include "core/Log.h"
#include "core/NumericCast.h"
#include "core/Time.h"
#include "engine/gfx/RVM_FontStyles.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_InputKeyboard.h"
#include "engine/media/RVM_VideoPlayerEnhanced.h"
#include "game/control/EngineLinks.h"
#include "game/control/FinishProgramStruct.h"
#include "game/control/GameCtrl.h"
#include "game/control/StateManager.h"
#include "platform/win32/Timing.h"

namespace {

// Esc fades picture and sound out over this many frames.
constexpr int kVideoFadeFrames = 15;
constexpr int kEscapeKey = 1;
// How long the message about a video that does not play stays.
constexpr double kVideoErrorSeconds = 5.0;
constexpr D3DCOLOR kVideoErrorColour = 0xFF9696FFu;

RVM_Font* BigFont() {
  FontStyle* style = FindFontStyle("Big");
  return style ? &style->font : nullptr;
}

bool EscapeHit() { return g_Keyboard && g_Keyboard->GetKeyHits(kEscapeKey) > 0; }
bool EscapeHeld() { return g_Keyboard && g_Keyboard->IsKeyDown(kEscapeKey); }

// Handles window messages until the window is active again or a quit is asked for (a
// signal posts no message, so the wait looks at the quit request between the messages).
void WaitUntilActive(GameCtrl& ctrl) {
  while (!ctrl.IsWindowActive() && !IsProgramQuitRequested()) {
    PumpThreadMessages(true);
    platform::Sleep(10);
  }
}

}  // namespace

IntRect GameCtrl::GetVideoRect(int w, int h, int screenWidth, int screenHeight, bool fit) {
  IntRect rect;
  if (fit) {
    rect = {0, 0, w, h};
    FitRectKeepAspect(IntRect{0, 0, screenWidth, screenHeight}, rect);
    return rect;
  }
  double aspect = h > 0 && double(w) / h >= 1.3333 ? double(w) / h : 1.3333;
  if (screenHeight > 0 && double(screenWidth) / screenHeight > aspect) aspect = double(screenWidth) / screenHeight;
  const int pictureHeight = RoundToInt(screenWidth / aspect);
  const int top = RoundToInt((screenHeight - pictureHeight) * 0.5);
  return {0, top, screenWidth, top + pictureHeight};
}

double GameCtrl::PlayVideo(const char* file, bool fit, double start) {
  const char* name = file ? file : "";
  WriteLog("PlayVideo: %s at pos:%.1f", name, start);
  // After the quit request the videos still queued are dropped unopened.
  if (IsProgramQuitRequested()) return -1.0;
  RVM_VideoPlayerEnhanced* player = g_VideoPlayer.Get();
  if (!g_Gfx || !g_Gfx->IsDeviceCreated() || !player) return -1.0;
  // The music, the ambient track, the speech line and the world's tied sounds hold while the
  // video plays; the world's other sounds stop.
  PauseAllSounds();
  world.StopAllSounds();
  const int width = g_Gfx->GetScreenWidth(), height = g_Gfx->GetScreenHeight();
  g_Gfx->SetViewport(0, 0, width, height);
  ShowWaitFrames(1);

  player->SetStreamTrack(streamVideoAudio);
  player->SetShowSubtitles(engineSettings.subtitles);
  player->SetSubtitleFont(BigFont(), 1.0f, 0xFFFFFFFFu);
  player->SetSubtitleArea(0, 0, width, height);
  double position = -1.0;
  bool depthOff = false;
  if (player->Open(name, 8)) {
    platform::Sleep(200);
    depthOff = g_Gfx->DisableZBuffer();
    const IntRect rect = GetVideoRect(player->GetVideoWidth(), player->GetVideoHeight(), width, height, fit);
    player->SetVideoRect(rect.left, rect.top, rect.right, rect.bottom);
    if (start > 0.0) player->SetPosition(start, false);
    player->Run();
    const bool windowed = g_Gfx->IsWindowed();
    int fade = kVideoFadeFrames;
    bool escape = false;
    do {
      if (EscapeHit()) escape = true;
      g_Gfx->BeginScene();
      g_Gfx->Clear(D3DCOLOR_ARGB(255, 0, 0, 0));
      g_Gfx->EndScene();
      if (escape) --fade;
      if (IsWindowActive()) {
        const int alpha = RoundToInt(fade * 255.0 / kVideoFadeFrames);
        if (alpha < 255) player->SetVolume(float(alpha) / 255.0f);
        // The frame's messages (the keyboard reads its keys from them) while it waits.
        PumpThreadMessages(true);
        if (player->Draw(D3DCOLOR_ARGB(alpha, 255, 255, 255)) == 0 && !player->GetLoop()) break;
      }
      if (IsProgramQuitRequested()) break;
      if (!IsWindowActive()) {
        player->Pause();
        if (!windowed) position = player->GetPosition();
        WaitUntilActive(*this);
        if (IsProgramQuitRequested() || !windowed) break;
        player->Run();
        continue;
      }
      if (!PresentFrame()) {
        if (!windowed) {
          position = player->GetPosition();
          break;
        }
        ShowWaitFrames(1);
      }
      UpdateInputDevices(g_Keyboard);
    } while (fade > 0);
  } else {
    // The video does not play: a message naming it, for five seconds or until Esc.
    RVM_Font* font = BigFont();
    const double shown = GetTimeSinceStart();
    for (;;) {
      g_Gfx->BeginScene();
      g_Gfx->Clear(D3DCOLOR_ARGB(255, 0, 0, 0));
      if (!font) g_Gfx->ReportInvalidFont(font);
      g_Gfx->SetFont(font, 1.0f, kVideoErrorColour);
      g_Gfx->PrintfCentered(width / 2, height / 2,
                            "Can not play video file: '%s'.\nPlease check DirectX version / video codec.", name);
      g_Gfx->EndScene();
      if (IsProgramQuitRequested()) break;
      if (!IsWindowActive()) {
        WaitUntilActive(*this);
        break;
      }
      if (!PresentFrame()) break;
      PumpThreadMessages(true);
      UpdateInputDevices(g_Keyboard);
      if (EscapeHeld()) break;
      if (GetTimeSinceStart() - shown >= kVideoErrorSeconds) break;
    }
  }
  if (depthOff) g_Gfx->RestoreZBuffer();
  player->Close();
  if (!IsProgramQuitRequested()) ShowWaitFrames(-1);
  ResumeAllSounds();
  // The video drew through the device with the render targets of its own: the world's render
  // textures and the kept frame are made again (the frame at its next capture).
  if (world.graphicsInitialised) world.RecreateGraphics();
  InvalidateFrozenFrame();
  frozenFrame.reset();
  lastRenderTime = -1.0;
  UpdateInputDevices(g_Keyboard);
  return position;
}

void GameCtrl::PlayVideoIfEnabled(const char* file, bool fit, bool resume) {
  if (!videosEnabled) return;
  double position = PlayVideo(file, fit, 0.0);
  while (resume && position >= 0.0 && !IsProgramQuitRequested()) position = PlayVideo(file, fit, position);
}

void GameCtrl::PlayStartVideos() {
  if (!videosEnabled) return;
  FileList& videos = GetStartVideos();
  for (int i = 0; i < videos.GetCount(); ++i) {
    PlayVideo(videos.GetName(i), false, 0.0);
    if (IsProgramQuitRequested()) return;
  }
}

void GameCtrl::PlayIntroVideo() {
  UpdateGameSaveData(1);
  if (!videosEnabled) return;
  double position = PlayVideo("sequences/Seq1_Intro.wmv", false, 0.0);
  while (position >= 0.0 && !IsProgramQuitRequested()) position = PlayVideo("sequences/Seq1_Intro.wmv", false, position);
}
