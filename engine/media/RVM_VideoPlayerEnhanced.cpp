/*
 * Draws the waiting video picture into a screen rectangle and lays its subtitle over it. Draw
 * waits for a picture, lets the base class correct the sound track and look up the subtitle, and
 * that lookup calls back into UpdateSubtitles. The laid-out lines stay in textContainer from one
 * draw to the next, until another lookup or CloseOverlay changes them.
 */
#include "engine/media/RVM_VideoPlayerEnhanced.h"

#include "engine/gfx/RVM_Font.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/media/BlendedQuadStates.h"

SmartPtr<RVM_VideoPlayerEnhanced> g_VideoPlayer;

RVM_VideoPlayerEnhanced::RVM_VideoPlayerEnhanced() = default;

RVM_VideoPlayerEnhanced::~RVM_VideoPlayerEnhanced() { RVM_VideoPlayerEnhanced::CloseOverlay(); }

void RVM_VideoPlayerEnhanced::ClearSubtitleLines() {
  textContainer.GetBlock().Clear();
  textContainer.Reset();
}

void RVM_VideoPlayerEnhanced::CloseOverlay() {
  RVM_VideoPlayerOverlayBase<RVM_TexVideoPlayer>::CloseOverlay();
  ClearSubtitleLines();
}

void RVM_VideoPlayerEnhanced::UpdateSubtitles() {
  if (subtitleText.IsEmpty()) {
    ClearSubtitleLines();
    return;
  }
  RVM_Gfx* graphics = gfx ? gfx : g_Gfx;
  textContainer.SetOwner(graphics);
  textContainer.SetFontWithoutOwner(subtitleFont);
  RVM_PrintfOptions& options = textContainer.GetOptions();
  options = RVM_PrintfOptions();
  // The block is half as wide as the picture, its lines centred and wrapped at words.
  options.alignment = 1;
  options.wordWrap = true;
  options.keepWords = true;
  // A picture 800 wide gives a block 400 wide. DrawSubtitle starts it at a quarter of the area's
  // width, which centres it when area and picture are equally wide.
  options.width = (videoRect.right - videoRect.left) / 2;
  options.height = videoRect.bottom - videoRect.top;
  if (subtitleFont && graphics) graphics->SetFont(subtitleFont, subtitleScale, subtitleColour);
  textContainer.Layout(subtitleText.CStr());
}

int RVM_VideoPlayerEnhanced::Draw(uint32_t colour) {
  const int frame = WaitForFrame();
  if (frame <= 0) return frame;
  if (!presenter) return -1;
  RVM_Texture* texture = presenter->UpdateTexture();
  if (!texture || !texture->HasData()) return -1;
  SyncTrack();
  RVM_Gfx* graphics = gfx ? gfx : g_Gfx;
  // A scene the caller has already begun is used and left open.
  const bool ownScene = !graphics->IsInScene();
  if (ownScene) graphics->BeginScene();
  SetBlendedQuadStates(*graphics);
  graphics->SetTexture(texture);
  graphics->DrawScreenQuad(videoRect.left, videoRect.top, videoRect.right, videoRect.bottom, colour);
  if (showSubtitles && subtitlesOpen) {
    // This may lay out a new text or clear the old one, so it has to come before the drawing.
    QuerySubtitle();
    DrawSubtitle(int(colour >> 24));
  }
  if (ownScene) graphics->EndScene();
  return 1;
}

void RVM_VideoPlayerEnhanced::DrawSubtitle(int alpha) {
  PrintfBlock& block = textContainer.GetBlock();
  if (block.lines.empty() || !subtitleFont) return;
  RVM_Gfx* graphics = gfx ? gfx : g_Gfx;
  const RECT extent = textContainer.GetExtent(block, 0, int(block.lines.size()) - 1);
  const int textHeight = extent.bottom - extent.top;
  // The texture factor carries the fade: at alpha 128 an opaque glyph texel comes out about half
  // transparent.
  if (alpha < 255) {
    graphics->SetRenderState(D3DRS_TEXTUREFACTOR, D3DCOLOR_ARGB(alpha, 255, 255, 255));
    graphics->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    graphics->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
    graphics->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TEXTURE);
  }
  const float lineHeight = textContainer.GetLineHeight('A');
  const int oneLine = int((lineHeight + subtitleFont->lineSpacing) * subtitleFont->scale);
  const int x = (subtitleArea.right - subtitleArea.left) / 4;
  // Keeps one line free below the text: in an area 600 high, with a line of 30 and a text of 60, y
  // is 510 and the text ends at 570.
  const int y = subtitleArea.bottom - subtitleArea.top - oneLine - textHeight;
  textContainer.SetActiveBlock(&block);
  textContainer.Render(float(x), float(y), 0.0f, 0.0f);
  if (alpha < 255) {
    graphics->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    graphics->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  }
}
