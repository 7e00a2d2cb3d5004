// The loading screen, drawn from inside the loading code while the game thread stays away
// from the main loop for seconds: each progress report keeps the network serviced, takes the
// window's messages (a quit requested meanwhile ends the program through every loader on the
// way) and shows one frame with the picture, the bar, its percentage, the text and a hint.
// The wait frames are the two black frames around a video.
#include <cmath>
#include <string>

#include "core/Log.h"
#include "core/Time.h"
#include "engine/gfx/RVM_FontStyles.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_Gui.h"
#include "game/control/EngineLinks.h"
#include "game/control/FinishProgramStruct.h"
#include "game/control/GameCtrl.h"
#include "game/control/LoadingScreenPacing.h"

namespace {

constexpr D3DCOLOR kLoadingColour = 0xFFFADC96u;
constexpr D3DCOLOR kHintColour = 0xFFFAE1A5u;
constexpr D3DCOLOR kPlainColour = 0xFFFFFFFFu;
constexpr D3DCOLOR kWhite = 0xFFFFFFFFu;

// A font style of cfg/fonts.cfg; a style the game data does not define falls back to the
// built-in font.
RVM_Font* StyleFont(const char* name) {
  if (FontStyle* style = FindFontStyle(name)) return &style->font;
  return g_DefaultFont;
}

// The printing layer takes 8-bit text and widens it byte by byte: Latin-1 passes unchanged,
// anything beyond it shows as '?'.
std::string Narrow(const wString& text) {
  std::string out;
  for (const char16_t* p = text.CStr(); *p; ++p) out += *p < 256 ? char(*p) : '?';
  return out;
}

// Alpha blending with the source alpha; the output alpha is the texture's alpha times the
// vertex alpha, or while fading times the constant alpha of the fade.
void SetLoadingBlend(float fade) {
  g_Gfx->SetAlphaBlendEnable(true);
  g_Gfx->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  g_Gfx->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  g_Gfx->SetAlphaOp(0, D3DTOP_MODULATE);
  g_Gfx->SetAlphaArg1(0, D3DTA_TEXTURE);
  if (fade < 1.0f) {
    g_Gfx->SetTextureFactor(uint32_t(std::lround(double(fade) * 255.0)));
    g_Gfx->SetAlphaArg2(0, D3DTA_TFACTOR);
  } else {
    g_Gfx->SetAlphaArg2(0, D3DTA_DIFFUSE);
  }
}

}  // namespace

LoadingScreenPacing& LoadingFramePacing() {
  static LoadingScreenPacing pacing;
  return pacing;
}

void GameCtrl::UpdateLoadingScreen(float percent, const wString& text, float fade, bool present) {
  PollNetwork();
  if (fade >= 1.0f) {
    PumpThreadMessages(true);
    ThrowIfQuitRequested();
  }

  // A text without a buffer keeps the current one; an empty and a missing text are equal.
  bool textChanged = false;
  if (text.GetText() && WStrCmp(text.CStr(), loadingScreenText.CStr()) != 0) {
    loadingScreenText = text;
    textChanged = true;
  }
  // Within one text the percentage never goes back.
  const double rounded = std::round(double(percent));
  const int value = rounded > 2147483647.0 ? 2147483647 : (rounded < -2147483647.0 ? -2147483647 : int(rounded));
  if (textChanged || value <= 0 || value >= loadingScreenPercent) loadingScreenPercent = value;

  if (!g_Gfx || !g_Gfx->IsDeviceCreated()) return;
  // A frame that would be presented is left out while the last one is still fresh, unless it
  // starts a loading (no progress yet) or shows a new text: a fast loader is not slowed down by
  // drawing each of its steps, and a slow one still shows its progress a few times a second.
  const bool presents = fade >= 1.0f && loadingScreenPercent >= 0 && present;
  LoadingScreenPacing& pacing = LoadingFramePacing();
  const double now = presents ? GetTimeSinceStart() : 0.0;
  if (presents && !textChanged && loadingScreenPercent > 0 && pacing.shownAt >= 0.0 && now - pacing.shownAt < pacing.gap)
    return;
  const D3DVIEWPORT9 viewport = g_Gfx->GetViewport();
  const bool inScene = g_Gfx->IsInScene();
  if (!inScene) g_Gfx->BeginScene();

  const int width = g_Gfx->GetScreenWidth(), height = g_Gfx->GetScreenHeight();
  g_Gfx->SetFont(StyleFont("Medium"), 1.0f, kLoadingColour);
  g_Gfx->SetViewport(0, 0, width, height);
  if (g_Gui) g_Gui->UpdateScreen();
  ShowLoadingScreenImage(loadingPictureName);

  if (g_NoTextures) {
    g_Gfx->Clear(D3DCOLOR_ARGB(255, 0, 0, 0));
    SetLoadingBlend(1.0f);
    g_Gfx->SetFont(StyleFont("Medium"), 1.0f, kPlainColour);
    if (loadingScreenPercent >= 0)
      g_Gfx->PrintfCentered(width / 2 - 50, (2 * height) / 3 - 30, "Loading...please wait! (%i%%)",
                            loadingScreenPercent);
    if (!loadingScreenText.IsEmpty())
      g_Gfx->PrintfCentered(width / 2 - 50, (2 * height) / 3 - 50, "%s", Narrow(loadingScreenText).c_str());
  } else {
    SetLoadingBlend(fade);
    DrawLoadingScreenBackground();
    loadingProgressBar.SetRelativePos(0.5f, loadingBarHeight);
    const RVM_Point barPos = loadingProgressBar.GetPos();
    const int x0 = barPos.x, y0 = barPos.y, w = loadingProgressBar.GetSize().x;
    const int barCentre = int(float(w) * 0.5f) + x0;
    if (loadingScreenPercent >= 0) {
      loadingProgressBar.SetProgress(float(loadingScreenPercent) * 0.01f);
      loadingProgressBar.Draw();
      g_Gfx->SetFont(StyleFont("Small"), 1.0f, kLoadingColour);
      g_Gfx->PrintfCentered(barCentre, y0 + loadingPercentOffset, "%i%%", loadingScreenPercent);
    }
    if (!loadingScreenText.IsEmpty()) {
      g_Gfx->SetFont(StyleFont("Medium"), 1.0f, kLoadingColour);
      const std::string line = Narrow(loadingScreenText);
      if (loadingScreenPercent < 0)
        g_Gfx->PrintfCentered(width / 2, int(float(height) * loadingTextHeight), "%s", line.c_str());
      else
        g_Gfx->PrintfCentered(barCentre, y0 + 100, "%s", line.c_str());
    }
    if (loadingScreenPercent >= 0 && !loadingHint.IsEmpty()) {
      RVM_Font* big = StyleFont("Big");
      if (big) big->colour = kHintColour;
      loadingText.SetFont(big, 0.0f, kHintColour);
      loadingText.SetText(loadingHint);
      loadingText.CenterX();
      loadingText.SetPos(loadingText.GetPos().x, y0 - 40);
      loadingText.Draw();
    }
  }

  if (presents) {
    g_Gfx->EndScene();
    PresentFrame();
    pacing.shownAt = now;
    if (engineSettings.logLoadScreenEvents)
      WriteLog("LoadScreen: %s:%i", Narrow(loadingScreenText).c_str(), loadingScreenPercent);
    if (inScene) g_Gfx->BeginScene();
  } else if (!inScene) {
    g_Gfx->EndScene();
  }

  g_Gfx->SetViewport(int(viewport.X), int(viewport.Y), int(viewport.X + viewport.Width),
                     int(viewport.Y + viewport.Height), viewport.MinZ, viewport.MaxZ);
  if (g_Gui) g_Gui->UpdateScreen();
  if (fade < 1.0f) SetLoadingBlend(1.0f);
}

void GameCtrl::DrawLoadingScreenBackground() {
  const int width = g_Gfx->GetScreenWidth(), height = g_Gfx->GetScreenHeight();
  int y1 = int(std::lround(double(height) * 0.37));
  g_Gfx->SetTextureFilter(0, 1);
  g_Gfx->SetTextureFilter(0, 3);
  if (!loadingPicture.HasData()) {
    g_Gfx->Clear(D3DCOLOR_ARGB(255, 0, 0, 0));
  } else if (loadingScreenSplit && LoadingTopStrip().HasData() && LoadingBottomStrip().HasData()) {
    const double a = loadingPicture.GetHeight(), b = LoadingTopStrip().GetHeight(),
                 c = LoadingBottomStrip().GetHeight();
    const double sum = a + b + c;
    const int yTop = sum > 0.0 ? int(std::lround(double(height) * b / sum)) : 0;
    const int yMid = sum > 0.0 ? int(std::lround(double(height) * (a + b) / sum)) : height;
    g_Gfx->SetTexture(&LoadingTopStrip());
    g_Gfx->DrawScreenQuad(0, 0, width, yTop, kWhite);
    g_Gfx->SetTexture(&loadingPicture);
    g_Gfx->DrawScreenQuad(0, yTop, width, yMid, kWhite);
    g_Gfx->SetTexture(&LoadingBottomStrip());
    g_Gfx->DrawScreenQuad(0, yMid, width, height, kWhite);
    y1 = yTop;
  } else {
    g_Gfx->SetTexture(&loadingPicture);
    g_Gfx->DrawScreenQuad(0, 0, width, height, kWhite);
  }
  RVM_Texture& logo = LoadingLogo();
  if (logo.HasData() && logo.GetWidth() > 0 && logo.GetHeight() > 0) {
    // The logo fitted into the upper part, its aspect kept, centred on the axis with room.
    const float boxW = float(width), boxH = float(int(float(y1) * 0.96f));
    const float scale = std::fmin(boxW / float(logo.GetWidth()), boxH / float(logo.GetHeight()));
    const float w = float(logo.GetWidth()) * scale, h = float(logo.GetHeight()) * scale;
    const int left = int((boxW - w) * 0.5f), top = int((boxH - h) * 0.5f);
    g_Gfx->SetTexture(&logo);
    g_Gfx->DrawScreenQuad(left, top, left + int(w), top + int(h), kWhite);
  }
  g_Gfx->SetTexture(nullptr);
}

void GameCtrl::ShowWaitFrames(int intervalMode) {
  if (g_Gfx && g_Gfx->IsDeviceCreated()) g_Gfx->ResetDevice(intervalMode);
  PumpThreadMessages(true);
  if (!g_Gfx || !g_Gfx->IsDeviceCreated()) return;
  const int width = g_Gfx->GetScreenWidth(), height = g_Gfx->GetScreenHeight();
  RVM_Texture& picture = WaitPicture();
  // One frame per back buffer.
  for (int frame = 0; frame < 2; ++frame) {
    g_Gfx->BeginScene();
    g_Gfx->Clear(D3DCOLOR_ARGB(255, 0, 0, 0));
    if (picture.HasData()) {
      const int w = picture.GetWidth(), h = picture.GetHeight();
      const int left = width / 2 - w / 2, top = height - 32 - h / 2;
      g_Gfx->SetTexture(&picture);
      g_Gfx->DrawScreenQuad(left, top, left + w, top + h, kWhite);
      g_Gfx->SetTexture(nullptr);
    }
    g_Gfx->EndScene();
    g_Gfx->Present();
  }
}
