/*
 * Runs two property windows, one editing a scene object and one a light, in which the slider
 * positions are the working copy of the values. Selecting a target loads its values into the
 * sliders; drawing a window then prints the readouts and calls ApplyValues, which carries the
 * sliders back to the target and serves the copy button. Edits therefore take effect through Draw,
 * not through slider events. The object window writes its target on each draw, while the light
 * window writes only after a difference from its applied values. Losing focus drops the target.
 */
#include "game/control/PropertyWindows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Utf8.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_Gui.h"
#include "game/control/GameCtrl.h"
#include "platform/win32/Clipboard.h"
#include "world/objects/SceneObject.h"
#include "world/view/VSD_LightSource.h"

namespace {

constexpr uint32_t kReadoutColour = 0xffdcc8b4u;
constexpr int kSliderX = 90, kSliderWidth = 350, kSliderHeight = 20, kSliderStep = 25;

// NaN would pass through std::clamp unchanged, so non-finite input is caught first; infinity also
// becomes 0, not 1.
float Clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

// The slider's whole value: its position over the range, rounded (the ends give the range's
// ends).
int SliderInt(const RVM_GuiScrollBar& bar) {
  // floor(x + 0.5) also rounds negatives to the nearest whole number: -10.3 becomes floor(-9.8) =
  // -10, where a plain cast of -9.8 would give -9.
  return int(std::floor(float(bar.GetMin()) + float(bar.GetMax() - bar.GetMin()) * bar.GetPosition() + 0.5f));
}
void SetSliderInt(RVM_GuiScrollBar& bar, int value) {
  const int span = bar.GetMax() - bar.GetMin();
  // An empty range would divide by zero, so it uses position 0. Values outside the range stop at
  // its ends: with -401 to 400, setting 1000 gives position 1 and reads back as 400.
  bar.SetPosition(span == 0 ? 0.0f : Clamp01(float(value - bar.GetMin()) / float(span)));
}

// Halves go away from zero, 2.5 to 3 and -2.5 to -3; NaN and infinity, which lround cannot
// represent, give 0.
int RoundHalfAway(float v) { return std::isfinite(v) ? int(std::lround(v)) : 0; }

void PlaceSliders(RVM_GuiField& window, RVM_GuiScrollBar* const* sliders, int count) {
  for (int i = 0; i < count; ++i) {
    // Rows start at y = 10 and are 25 apart. The readouts in both Draw methods use the same rows,
    // so a change of step has to reach their fixed offsets too.
    sliders[i]->SetPos(kSliderX, 10 + i * kSliderStep);
    sliders[i]->SetSize(kSliderWidth, kSliderHeight);
    window.AddChild(sliders[i]);
  }
}

void PlaceCopyButton(RVM_GuiField& window, RVM_GuiTexButton& button, int y) {
  button.SetCaption(u"Copy to Clipbrd");
  button.SetSize(200, 35);
  // Centring reads the window's width, so the window must be sized before this call: (450 - 200) /
  // 2 = 125.
  button.SetPos((window.GetSize().x - 200) / 2, y);
  window.AddChild(&button);
}

// Selects the readout font in the device; false without a usable one.
RVM_Gfx* ReadoutDevice(RVM_GuiField& window, RVM_Font* font) {
  RVM_Gfx* gfx = window.GetGui() ? window.GetGui()->GetGfx() : nullptr;
  if (!gfx || !gfx->IsDeviceCreated()) return nullptr;
  // The device reports a missing or unusable font.
  if (!gfx->SetFont(font, 1.0f, kReadoutColour)) return nullptr;
  return gfx;
}

// The readout font of a property window, which its copy button writes with too.
void SetReadoutFont(RVM_Font*& font, RVM_GuiTexButton& copyButton, RVM_Font* readout) {
  font = readout;
  copyButton.SetFont(readout, 0xffffffffu, 0xffffffffu, 0xffffffffu);
}

}  // namespace

// A null pointer is treated as empty text and still reaches the clipboard call.
void CopyTextToClipboard(const char* text) {
  wString wide;
  Utf8ToWide(text ? text : "", wide);
  platform::SetClipboardText(std::u16string(wide.CStr(), size_t(wide.GetLength())));
}

// --- the scene object's properties ---------------------------------------------------------

SceneObjPropGui::SceneObjPropGui() {
  SetName("SceneObjPropGui");
  RVM_GuiTexFieldScaleable::SetSize(450, 100);
  RVM_GuiScrollBar* const sliders[7] = {&rotation[0], &rotation[1], &rotation[2], &scale[0], &scale[1], &scale[2],
                                        &height};
  PlaceSliders(*this, sliders, 7);
  PlaceCopyButton(*this, copyButton, 197);
  // The final height follows the button: it starts at 197, so adding 207 to its height leaves 10
  // units below it.
  RVM_GuiTexFieldScaleable::SetSize(450, copyButton.GetSize().y + 207);
  // The range has to be set before SetHeight, which turns a value into a position by means of it.
  height.SetRange(-401, 400);
  SetRotation({0.0f, 0.0f, 0.0f});
  SetScale({1.0f, 1.0f, 1.0f});
  SetHeight(0);
}

void SceneObjPropGui::SetFont(RVM_Font* readout) { SetReadoutFont(font, copyButton, readout); }

void SceneObjPropGui::SetObject(SceneObject* object) {
  if (target.Get() != object) target = object;
  // With null the target is cleared but the sliders keep their last values.
  if (!object) return;
  // The three sliders hold axis times angle as one vector; ApplyValues splits it again into length
  // and direction.
  SetRotation(object->rotationAxis * object->rotationAngle);
  SetHeight(int(object->GetZ()));
  SetScale(object->scale);
}

void SceneObjPropGui::SetRotation(const Vec3& r) {
  const float span = rotationMax - rotationMin;
  const float v[3] = {r.x, r.y, r.z};
  // Each component is clamped on its own, so a vector reaching outside the slider range can change
  // direction as well as length.
  for (int i = 0; i < 3; ++i) rotation[i].SetPosition(Clamp01((v[i] - rotationMin) / span));
}

Vec3 SceneObjPropGui::GetRotation() const {
  const float span = rotationMax - rotationMin;
  return {rotationMin + rotation[0].GetPosition() * span, rotationMin + rotation[1].GetPosition() * span,
          rotationMin + rotation[2].GetPosition() * span};
}

void SceneObjPropGui::SetScale(const Vec3& s) {
  scale[0].SetPosition(Clamp01(s.x / scaleMax));
  // Position is the scale's share of scaleMax, so negative scales show as 0 and larger ones as
  // scaleMax.
  scale[1].SetPosition(Clamp01(s.y / scaleMax));
  scale[2].SetPosition(Clamp01(s.z / scaleMax));
}

Vec3 SceneObjPropGui::GetScale() const {
  return {scale[0].GetPosition() * scaleMax, scale[1].GetPosition() * scaleMax, scale[2].GetPosition() * scaleMax};
}

void SceneObjPropGui::SetHeight(int value) { SetSliderInt(height, value); }
int SceneObjPropGui::GetHeight() const { return SliderInt(height); }

std::string SceneObjPropGui::GetCopyText() const {
  const Vec3 r = GetRotation(), s = GetScale();
  const float length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
  // The normalised axis; the raw values without a target or without a rotation.
  const Vec3 axis = target.Get() && length > 0.0f ? r / length : r;
  char text[512];
  // The angle is the vector's length converted from radians to degrees: (0, 1.5, 0) is written as
  // axis 0,1,0 and angle 85.94.
  std::snprintf(text, sizeof text, "rotAxis=%.2f,%.2f,%.2f\r\nrotAngle=%.2f\r\nscale3d=%.2f,%.2f,%.2f\r\nheight=%i",
                double(axis.x), double(axis.y), double(axis.z), double(length * 57.29578f), double(s.x), double(s.y),
                double(s.z), GetHeight());
  return text;
}

void SceneObjPropGui::ApplyValues() {
  const Vec3 r = GetRotation();
  const float length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
  if (SceneObject* object = target.Get()) {
    object->rotationAngle = length;
    // A zero vector has no direction and would divide by zero, so the object keeps its previous
    // axis and only its angle becomes 0.
    if (length > 0.0f) object->rotationAxis = r / length;
    object->scale = GetScale();
    object->SetZ(float(GetHeight()));
  }
  if (copyButton.TakeClicks() != 0) CopyTextToClipboard(GetCopyText().c_str());
}

void SceneObjPropGui::Draw() {
  RVM_GuiTexFieldScaleable::Draw();
  if (RVM_Gfx* gfx = ReadoutDevice(*this, font)) {
    const RVM_Point p = GetScreenPos();
    const Vec3 r = GetRotation(), s = GetScale();
    const float values[6] = {r.x, r.y, r.z, s.x, s.y, s.z};
    const char16_t* const labels[6] = {u"RX: %.2f", u"RY: %.2f", u"RZ: %.2f", u"SX: %.2f", u"SY: %.2f", u"SZ: %.2f"};
    for (int i = 0; i < 6; ++i) gfx->PrintfW(p.x + 10, p.y + 10 + i * kSliderStep, labels[i], double(values[i]));
    gfx->PrintfW(p.x + 10, p.y + 160, u"H: %i", GetHeight());
  }
  // Called outside the device check, so slider changes and copy clicks are handled even when no
  // readout can be drawn.
  ApplyValues();
}

void SceneObjPropGui::PassFocus() {
  RVM_GuiField::PassFocus();
  // Without a target, later draws leave the object alone, though the sliders and the copy button
  // go on working.
  target = nullptr;
}

// --- the light's properties ------------------------------------------------------------------

LightPropGui::LightPropGui() {
  SetName("LightPropGui");
  RVM_GuiTexFieldScaleable::SetSize(450, 100);
  RVM_GuiScrollBar* const sliders[5] = {&red, &green, &blue, &height, &intensity};
  PlaceSliders(*this, sliders, 5);
  PlaceCopyButton(*this, copyButton, 147);
  RVM_GuiTexFieldScaleable::SetSize(450, copyButton.GetSize().y + 157);
  height.SetRange(-1001, 1000);
}

void LightPropGui::SetFont(RVM_Font* readout) { SetReadoutFont(font, copyButton, readout); }

void LightPropGui::SetLight(VSD_LightSource* light) {
  if (target.Get() != light) target = light;
  if (!light) return;
  SetColour(int(light->red) << 16 | int(light->green) << 8 | int(light->blue));
  // The applied values are read back from the sliders, not taken from the light, so rounding or
  // clamping does not count as an edit. A light of intensity 500 shows 1000 but keeps 500 until
  // some slider moves.
  appliedRed = red.GetPosition(), appliedGreen = green.GetPosition(), appliedBlue = blue.GetPosition();
  SetHeight(int(light->z));
  appliedHeight = float(GetHeight());
  SetIntensity(light->intensity);
  appliedIntensity = GetIntensity();
}

void LightPropGui::SetColour(int rgb) {
  // Each byte becomes a position from 0 to 1: 0xFF8000 gives 1.0, 0.502 and 0. ApplyValues
  // multiplies by 255 and rounds, which restores 128 for green.
  red.SetPosition(float((rgb >> 16) & 0xFF) / 255.0f);
  green.SetPosition(float((rgb >> 8) & 0xFF) / 255.0f);
  blue.SetPosition(float(rgb & 0xFF) / 255.0f);
}

void LightPropGui::SetHeight(int value) { SetSliderInt(height, value); }
int LightPropGui::GetHeight() const { return SliderInt(height); }

void LightPropGui::SetIntensity(float value) {
  // The scale is logarithmic, from 1000 at position 0 to 1000000 at position 1; 10000 gives
  // log10(10) / 3 = 0.333. Zero and negative values have no usable logarithm and go to position 0.
  intensity.SetPosition(value > 0.0f ? Clamp01(std::log10(value * 0.001f) / 3.0f) : 0.0f);
}

float LightPropGui::GetIntensity() const { return std::pow(10.0f, 3.0f * intensity.GetPosition()) * 1000.0f; }

std::string LightPropGui::GetCopyText() const {
  const float lightScale = g_GameCtrl ? g_GameCtrl->gameConstants.lightScale : 1.0f;
  // The target's own intensity is preferred, as it may lie outside what the slider can show; the
  // last applied one stands in when there is no target.
  const float shownIntensity = target.Get() ? target.Get()->intensity : appliedIntensity;
  char text[256];
  std::snprintf(text, sizeof text, "int=%i\r\ncol=%.2f,%.2f,%.2f\r\nheight=%i", RoundHalfAway(shownIntensity),
                double(appliedRed), double(appliedGreen), double(appliedBlue),
                RoundHalfAway(appliedHeight / (lightScale != 0.0f ? lightScale : 1.0f)));
  return text;
}

void LightPropGui::ApplyValues() {
  VSD_LightSource* light = target.Get();
  const Vec3 colour = GetColour();
  const float newHeight = float(SliderInt(height)), newIntensity = GetIntensity();
  // One changed slider is enough to write all five values, including those the sliders had clamped
  // or rounded on loading.
  if (light && (colour.x != appliedRed || colour.y != appliedGreen || colour.z != appliedBlue ||
                newHeight != appliedHeight || newIntensity != appliedIntensity)) {
    appliedRed = colour.x, appliedGreen = colour.y, appliedBlue = colour.z;
    appliedHeight = newHeight, appliedIntensity = newIntensity;
    light->intensity = newIntensity;
    light->red = uint8_t(RoundHalfAway(colour.x * 255.0f));
    light->green = uint8_t(RoundHalfAway(colour.y * 255.0f));
    light->blue = uint8_t(RoundHalfAway(colour.z * 255.0f));
    light->SetZ(newHeight);
    light->maxDist = 0.0f;
    // The level view draws its own copy of the light: it takes the values and is rebuilt.
    if (g_GameCtrl)
      if (VSD_LightIntern* drawn = g_GameCtrl->GetWorld().GetLight(light->objectId); drawn && drawn != light) {
        drawn->intensity = light->intensity;
        drawn->red = light->red, drawn->green = light->green, drawn->blue = light->blue;
        drawn->SetZ(light->z);
        drawn->maxDist = 0.0f;
      }
    // Runs last, once the light and its drawn copy both hold the new values and a cleared maxDist.
    if (g_GameCtrl) VSD_LightSource::CalcRadius(g_GameCtrl->GetWorld(), light->objectId);
  }
  // Comes after the update, so the copied text contains the values applied in this same call.
  if (copyButton.TakeClicks() != 0) CopyTextToClipboard(GetCopyText().c_str());
}

void LightPropGui::Draw() {
  RVM_GuiTexFieldScaleable::Draw();
  if (RVM_Gfx* gfx = ReadoutDevice(*this, font)) {
    const RVM_Point p = GetScreenPos();
    const float lightScale = g_GameCtrl ? g_GameCtrl->gameConstants.lightScale : 1.0f;
    gfx->PrintfW(p.x + 10, p.y + 10, u"R: %.2f", double(red.GetPosition()));
    gfx->PrintfW(p.x + 10, p.y + 35, u"G: %.2f", double(green.GetPosition()));
    gfx->PrintfW(p.x + 10, p.y + 60, u"B: %.2f", double(blue.GetPosition()));
    // The height is shown divided by the light scale, as in the copied text: slider 300 at scale
    // 1.5 reads 200. A scale of zero counts as 1.
    gfx->PrintfW(p.x + 10, p.y + 85, u"H: %i",
                 RoundHalfAway(float(SliderInt(height)) / (lightScale != 0.0f ? lightScale : 1.0f)));
    gfx->PrintfW(p.x + 10, p.y + 110, u"I: %i", RoundHalfAway(GetIntensity()));
  }
  ApplyValues();
}

void LightPropGui::PassFocus() {
  RVM_GuiField::PassFocus();
  target = nullptr;
}
