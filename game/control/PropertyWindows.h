#pragma once
// The live property editors of the development keys: sliders that edit the light or the
// scene object they were given every frame, a readout of the values, and a button that puts
// the values, in the key=value form of the level configuration, on the clipboard. A hidden
// window holds no target; without one the sliders change nothing.

#include <string>

#include "core/SmartPtr.h"
#include "core/Vector.h"
#include "engine/gui/RVM_GuiScrollBar.h"
#include "engine/gui/RVM_GuiTexButton.h"
#include "engine/gui/RVM_GuiTexFieldScaleable.h"

class RVM_Font;
class SceneObject;
class VSD_LightSource;

// Puts the 8-bit (UTF-8) text on the clipboard; a refusal leaves the clipboard as it was.
void CopyTextToClipboard(const char* text);

class SceneObjPropGui : public RVM_GuiTexFieldScaleable {
 public:
  SceneObjPropGui();

  // The object to edit (null clears it); with one, the sliders take its values.
  void SetObject(SceneObject* object);
  SceneObject* GetObject() const { return target.Get(); }
  void SetRotation(const Vec3& rotation);
  Vec3 GetRotation() const;
  void SetScale(const Vec3& scale);
  Vec3 GetScale() const;
  void SetHeight(int height);
  int GetHeight() const;
  // The clipboard text of the values: the axis, the angle in degrees, the scale and the height.
  std::string GetCopyText() const;

  void Draw() override;
  // Drops the target as the window loses the focus (it is hidden).
  void PassFocus() override;
  // The values onto the target; the copy button's clicks to the clipboard.
  void ApplyValues();
  void SetFont(RVM_Font* font);

  RVM_GuiScrollBar rotation[3], scale[3], height;
  RVM_GuiTexButton copyButton;
  float scaleMax = 10.0f, rotationMax = 3.1415927f, rotationMin = -3.1415927f;

 private:
  SmartPtr<SceneObject> target;
  RVM_Font* font = nullptr;
};

class LightPropGui : public RVM_GuiTexFieldScaleable {
 public:
  LightPropGui();

  void SetLight(VSD_LightSource* light);
  VSD_LightSource* GetLight() const { return target.Get(); }
  // 0xRRGGBB.
  void SetColour(int rgb);
  Vec3 GetColour() const { return {red.GetPosition(), green.GetPosition(), blue.GetPosition()}; }
  void SetHeight(int value);
  int GetHeight() const;
  // 1,000 to 1,000,000 on a logarithmic slider.
  void SetIntensity(float value);
  float GetIntensity() const;
  std::string GetCopyText() const;

  void Draw() override;
  void PassFocus() override;
  // A changed value onto the light (which is rebuilt); the copy button's clicks to the clipboard.
  void ApplyValues();
  void SetFont(RVM_Font* font);

  RVM_GuiScrollBar red, green, blue, height, intensity;
  RVM_GuiTexButton copyButton;
  // The values last applied to the light.
  float appliedRed = 0.0f, appliedGreen = 0.0f, appliedBlue = 0.0f, appliedHeight = 0.0f, appliedIntensity = 0.0f;

 private:
  SmartPtr<VSD_LightSource> target;
  RVM_Font* font = nullptr;
};
