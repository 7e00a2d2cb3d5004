#include "engine/gui/RVM_GuiScrollBar.h"

#include <cmath>

#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_GuiGraphics.h"

namespace {

float Clamp01(float f) { return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f); }

bool IsValid(const RVM_Texture* texture) { return texture && texture->HasData(); }

// The arrow image as normal and hover texture and the pressed image, untinted.
void SetArrowImages(RVM_GuiTexButton& button, const RVM_Texture* arrow, const RVM_Texture* pressed) {
  button.SetNormalTexture(arrow, false, 0xFFFFFFFF);
  button.SetHoverTexture(arrow, 0xFFFFFFFF);
  button.SetPressedTexture(pressed, 0xFFFFFFFF);
}

}  // namespace

// --- the bar -------------------------------------------------------------------------------

RVM_GuiScrollBar::RVM_GuiScrollBar() {
  SetName("RVM_GuiScrollBar");
  m_Button1.SetPos(0, 0);
  m_Button2.SetPos(0, 0);
  SetWindowLevel(0);
  AddChild(&m_Button1);
  AddChild(&m_Button2);
}

void RVM_GuiScrollBar::SetRange(int min, int max) {
  int value = GetValue();
  if (min > max) {
    int t = min;
    min = max;
    max = t;
  }
  m_Min = min;
  m_Max = max;
  SetValue(value);
}

void RVM_GuiScrollBar::SetValue(int value) {
  m_Position = m_Max == m_Min ? 0.0f : Clamp01(float(value - m_Min) / float(m_Max - m_Min));
}

int RVM_GuiScrollBar::GetValue() const { return int(float(m_Max - m_Min) * m_Position + float(m_Min) + 0.5f); }

void RVM_GuiScrollBar::SetPosition(float position) {
  if (m_Min > m_Max) {
    int t = m_Min;
    m_Min = m_Max;
    m_Max = t;
  }
  m_Position = Clamp01(position);
}

int RVM_GuiScrollBar::TrackLength() const {
  RVM_Point s = GetSize();
  return m_Vertical ? s.y - 2 * s.x : s.x - 2 * s.y;
}

int RVM_GuiScrollBar::GetThumbOffset() const {
  RVM_Point s = GetSize();
  int start = m_Vertical ? s.x : s.y;
  return start + int(std::lround(float(TrackLength() - m_ThumbLength) * m_Position));
}

void RVM_GuiScrollBar::SetSize(int w, int h) {
  RVM_GuiTexField::SetSize(w, h);
  if (m_Vertical) {
    m_Button1.SetRect(0, 0, w, w);
    m_Button2.SetRect(0, h - w, w, h);
  } else {
    m_Button1.SetRect(0, 0, h, h);
    m_Button2.SetRect(w - h, 0, w, h);
  }
}

void RVM_GuiScrollBar::SetScrollTextures(const RVM_Texture* thumb, const RVM_Texture* arrow,
                                         const RVM_Texture* pressedArrow) {
  GuiShare(m_ThumbTexture, thumb);
  SetArrowImages(m_Button1, arrow, pressedArrow);
  // The second arrow points the other way: its own copies of the images, mirrored.
  SetArrowImages(m_Button2, arrow, pressedArrow);
  RVM_Texture* second[3] = {&m_Button2.GetNormalTexture(), &m_Button2.GetHoverTexture(), &m_Button2.GetPressedTexture()};
  for (RVM_Texture* t : second) {
    if (!IsValid(t)) continue;
    if (m_Vertical) t->MirrorV();
    else t->MirrorU();
  }
  // Without a thumb image the bar keeps its size rather than shrink to nothing.
  RVM_Point s = GetSize();
  if (IsValid(&m_ThumbTexture)) {
    int thickness = int(m_ThumbTexture.GetImageWidth());
    if (m_Vertical) SetSize(thickness, s.y);
    else SetSize(s.x, thickness);
  }
  int thumbHeight = IsValid(&m_ThumbTexture) ? int(m_ThumbTexture.GetImageHeight()) : 0;
  int third = TrackLength() / 3;
  m_ThumbLength = thumbHeight < 4 ? 4 : (thumbHeight < third ? thumbHeight : third);
}

void RVM_GuiScrollBar::TakeDefaultTextures() {
  if (!m_Gui) return;
  if (!HasTexture()) {
    RVM_Texture* track = m_Gui->GetDefaultTexture(m_Vertical ? RVM_Gui::kVerticalTrack : RVM_Gui::kHorizontalTrack);
    if (IsValid(track)) SetTexture(track);
  }
  if (IsValid(&m_ThumbTexture)) return;
  RVM_Texture* thumb = m_Gui->GetDefaultTexture(RVM_Gui::kScrollThumb);
  RVM_Texture* arrow = m_Gui->GetDefaultTexture(RVM_Gui::kScrollArrow);
  RVM_Texture* pressed = m_Gui->GetDefaultTexture(RVM_Gui::kScrollArrowPressed);
  if (m_Vertical) {
    SetScrollTextures(thumb, arrow, pressed);
    return;
  }
  // The default images stand upright; a horizontal bar uses them turned by a quarter turn,
  // on copies, so the manager's images stay as they are.
  RVM_Texture turned[3];
  const RVM_Texture* sources[3] = {thumb, arrow, pressed};
  for (int i = 0; i < 3; ++i)
    if (IsValid(sources[i])) {
      turned[i].Clone(*sources[i]);
      turned[i].Rotate90(1);
    }
  SetScrollTextures(&turned[0], &turned[1], &turned[2]);
}

void RVM_GuiScrollBar::DrawTrack() {
  RVM_Texture* track = &m_Texture;
  if (!IsValid(track) && m_Gui) track = m_Gui->GetDefaultTexture(RVM_Gui::kTrack);
  RVM_Rect r = GetScreenRect();
  RVM_Point s = GetSize();
  if (!track) return;
  if (m_Vertical) GuiDrawTexture(m_Gfx, *track, r.left, r.top + s.x / 2, r.right, r.bottom - s.x / 2);
  else GuiDrawTexture(m_Gfx, *track, r.left + s.y / 2, r.top, r.right - s.y / 2, r.bottom);
}

void RVM_GuiScrollBar::Draw() {
  if (m_AutoHide && m_Min == m_Max) return;
  TakeDefaultTextures();
  RVM_GuiTexField::Draw();
  RVM_Point s = GetSize();
  if (m_Dragging && m_Gui) {
    RVM_Point cursor = m_Gui->GetMousePos();
    RVM_Point origin = GetScreenPos();
    int travel = TrackLength() - m_ThumbLength;
    float along = m_Vertical ? float(cursor.y - origin.y - m_ThumbLength / 2 - s.x)
                             : float(cursor.x - origin.x - m_ThumbLength / 2 - s.y);
    m_Position = travel > 0 ? Clamp01(along / float(travel)) : 0.0f;
  }
  RVM_Rect r = GetScreenRect();
  int offset = GetThumbOffset();
  if (m_Vertical) GuiDrawTexture(m_Gfx, m_ThumbTexture, r.left, r.top + offset, r.right, r.top + offset + m_ThumbLength);
  else GuiDrawTexture(m_Gfx, m_ThumbTexture, r.left + offset, r.top, r.left + offset + m_ThumbLength, r.bottom);
}

RVM_GuiField* RVM_GuiScrollBar::OnMouse(int button, int kind, int x, int y) {
  if (button == 0 && kind == kPress && IsVisible() && !m_Button1.ContainsPoint(x, y) && !m_Button2.ContainsPoint(x, y))
    m_Dragging = 1;
  if (button == 0 && kind == kRelease) m_Dragging = 0;
  RVM_GuiField* r = RVM_GuiTexField::OnMouse(button, kind, x, y);
  int step = 0;
  if (m_Button1.TakeClicks() > 0) step -= m_Step;
  if (m_Button2.TakeClicks() > 0) step += m_Step;
  if (step != 0) {
    int value = GetValue() + step;
    float position = m_Max == m_Min ? 0.0f : float(value - m_Min) / float(m_Max - m_Min);
    SetPosition(position);
  }
  return r;
}

void RVM_GuiScrollBar::OnUnfocus() {
  m_Dragging = 0;
  RVM_GuiTexField::OnUnfocus();
}

// The arrows are not told: they keep no state that showing changes.
void RVM_GuiScrollBar::OnShowChanged(int shown) {
  if (!shown && !m_KeepPosition) m_Position = 0.0f;
}
