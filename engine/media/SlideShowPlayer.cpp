/*
 * Steps through a file list and cross-fades its images over black in a blocking loop. Run calls
 * NextImage to move the shown image to the previous slot and load the next one, then Loop to draw
 * both with opposite alphas until the display time is over. The slots only point into a pair of
 * textures that are used in turn.
 */
#include "engine/media/SlideShowPlayer.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "core/Time.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_InputKeyboard.h"
#include "engine/media/BlendedQuadStates.h"
#include "platform/fs/PathResolver.h"

namespace {
constexpr int kSlideEscapeKey = 1;
}

SlideShowPlayer::SlideShowPlayer() : gfx(g_Gfx), keyboard(g_Keyboard) { SetClassName("SlideShowPlayer"); }

SlideShowPlayer::~SlideShowPlayer() { ReleaseTextures(); }

void SlideShowPlayer::ReleaseTextures() {
  for (RVM_Texture& texture : textures) texture.Release();
  current = previous = nullptr;
}

// Once set, quit holds until the next Run, so a hook that answers true a single time still ends
// the show.
bool SlideShowPlayer::QuitRequested() {
  if (frameHook && frameHook()) quit = true;
  return quit;
}

int SlideShowPlayer::Run(const FileList& list) {
  index = -1;
  current = previous = nullptr;
  files = list;
  steps = 0;
  framesDrawn = 0;
  quit = false;
  for (;;) {
    const int result = NextImage();
    if (result == 0) break;
    ++steps;
    if (result == 1) {
      fade = 0.0f;
      if (Loop() == 0) return 1;
    }
  }
  // The last image fades out to black.
  if (!QuitRequested() && steps > 0) {
    // NextImage has left current null here, so this pass fades the previous image out with nothing
    // over it.
    fade = 0.0f;
    Loop();
  }
  return 0;
}

int SlideShowPlayer::NextImage() {
  ++index;
  // With all files present, the first image goes to textures[0] and the second to textures[1];
  // this swap then hands textures[0] to the third while the second fades out.
  std::swap(current, previous);
  if (index >= files.GetCount()) {
    current = nullptr;
    return 0;
  }
  const char* name = files.GetName(index);
  if (!name || !platform::PathExists(name)) {
    current = nullptr;
    return -1;
  }
  if (!current) current = previous == &textures[0] ? &textures[1] : &textures[0];
  if (!gfx || !gfx->IsDeviceCreated()) return 1;
  gfx->LoadTexture(current, name, 0, 0x1000, D3DFMT_A8R8G8B8, 1);
  return 1;
}

IntRect SlideShowPlayer::GetImageRect(int imageWidth, int imageHeight) const {
  RECT screen = {0, 0, 0, 0};
  if (gfx) gfx->GetScreenRect(screen);
  const IntRect whole{screen.left, screen.top, screen.right, screen.bottom};
  if (!fit) return whole;
  IntRect rect{0, 0, imageWidth, imageHeight};
  FitRectKeepAspect(whole, rect);
  return rect;
}

// Does not check gfx itself: Loop calls it only once the device is created.
void SlideShowPlayer::DrawImage(RVM_Texture* image, int alpha) {
  if (!image || !image->HasData()) return;
  const IntRect rect = GetImageRect(image->GetWidth(), image->GetHeight());
  gfx->SetTexture(image);
  gfx->DrawScreenQuad(rect.left, rect.top, rect.right, rect.bottom, D3DCOLOR_ARGB(alpha, 255, 255, 255));
}

int SlideShowPlayer::Loop() {
  double last = GetTimeSinceStart();
  float elapsed = 0.0f;
  for (;;) {
    if (keyboard) keyboard->Update(false);
    if (QuitRequested() || (keyboard && keyboard->GetKeyHits(kSlideEscapeKey) > 0)) return 0;
    // The time includes the fade: with the default settings an image fades in for 1 second and
    // stays about 4 more.
    if (elapsed > displayTime) return 1;
    const double now = GetTimeSinceStart();
    const float dt = float(now - last);
    last = now;
    if (fade < 1.0f) fade = std::min(1.0f, fade + dt * fadeSpeed);
    elapsed += dt;
    // A fade of 0.25 gives 64, so the current image is drawn at 64 and the previous one at 191.
    const int alpha = std::clamp(int(std::lround(fade * 255.0f)), 0, 255);
    // Ends the closing fade-out: at alpha 255 the previous image would be invisible.
    if (!current && (!previous || alpha == 255)) return 0;
    if (gfx && gfx->IsDeviceCreated()) {
      gfx->BeginScene();
      gfx->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
      gfx->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
      SetBlendedQuadStates(*gfx);
      gfx->Clear(D3DCOLOR_ARGB(255, 0, 0, 0));
      const bool depthOff = gfx->DisableZBuffer();
      DrawImage(previous, 255 - alpha);
      DrawImage(current, alpha);
      if (depthOff) gfx->RestoreZBuffer();
      gfx->SetTexture(nullptr);
      gfx->EndScene();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      gfx->Present();
      ++framesDrawn;
    } else {
      // Without a device the pass still sleeps, so the show keeps its timing and does not spin.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
}
