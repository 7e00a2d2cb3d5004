#pragma once
// The options window: one scrolling list with the graphics and sound sliders, the mouse speed
// and the key bindings of 33 actions. Each slider follows its running setting and, while it is
// dragged, writes and applies it at once; hiding the window saves the settings and the key
// bindings. A click on a key button waits for the next key or mouse button released, which
// becomes that binding and leaves every other action (Escape empties the binding).

#include <cstdint>

#include "engine/gui/Controls.h"
#include "engine/gui/RVM_GuiFontButton.h"
#include "engine/gui/RVM_GuiScrollFieldTmp.h"
#include "engine/gui/RVM_GuiSlider.h"
#include "engine/gui/RVM_GuiTexField.h"
#include "engine/gui/RVM_GuiTexFieldEx.h"
#include "engine/gui/RVM_GuiText.h"

class OptionsGui : public RVM_GuiTexFieldEx {
 public:
  // The sliders in the order of the frame's work.
  enum Option {
    kSoundVolume, kMusicVolume, kEffectsVolume, kSpeechVolume, kEffectDetail, kHighlight0, kHighlight2,
    kShadowDetail, kPostProcess, kMouseSpeed, kGamma, kOptionCount
  };
  static constexpr int kKeyRowCount = 33;
  static constexpr int kCentreLine = 397;
  static constexpr int kContentHeight = 1855;

  struct SliderRow {
    RVM_GuiText caption, low, high;
    RVM_GuiSlider slider;
  };
  struct Heading {
    RVM_GuiTexField bar;
    RVM_GuiText text;
  };
  struct KeyRow {
    RVM_GuiText caption;
    RVM_GuiFontButton first, second;
  };

  OptionsGui();

  // Textures, places, fonts, texts and slider ranges (once, after the window is in the GUI).
  void BuildLayout();
  // The settings and the key bindings into the user files.
  virtual void SaveOptions();

  // Hiding a visible window that is in a GUI saves first; a key capture that still waits ends
  // without a new binding.
  void Show(int show) override;
  void Draw() override;

  // Each key button's caption: the display name of its binding.
  void UpdateKeyTexts();
  // Starts waiting for a key when the button was clicked (its click is consumed).
  bool BeginKeyCapture(RVM_GuiFontButton& button, KeyCode& binding, uint16_t mask);
  // True while a capture still waits; false when none runs or it has just ended.
  bool PollKeyCapture();
  bool IsCapturing() const { return capturing; }

  // The action of a key row (display order), and the caption key of the row.
  static int KeyRowAction(int row);
  static const char* KeyRowCaption(int row);
  // The row top of a key row in the list.
  static int KeyRowTop(int row);

  SliderRow& GetSlider(Option option) { return *sliderOf[option]; }
  KeyRow& GetKeyRow(int row) { return keyRows[row]; }
  RVM_GuiScrollFieldTmp<RVM_GuiField>& GetList() { return list; }

  RVM_GuiText title;
  RVM_GuiScrollFieldTmp<RVM_GuiField> list;
  Heading soundHeading;
  SliderRow soundVolume, musicVolume, effectsVolume, speechVolume;
  Heading graphicsHeading;
  SliderRow gamma, highlight0, highlight2, effectDetail, shadowDetail, postProcess;
  Heading controlHeading;
  RVM_GuiText mouseCaption;
  SliderRow mouseSpeed;
  RVM_GuiText gameKeysCaption;
  KeyRow keyRows[kKeyRowCount];
  RVM_GuiText screensCaption, otherCaption;

  // The setting a slider shows, and what a dragged value does to it.
  static float CurrentValue(Option option);
  static void ApplyValue(Option option, float value);

 private:
  void EndCapture();
  void AddSliderRow(SliderRow& row);

  bool capturing = false;
  KeyCode* captureBinding = nullptr;
  RVM_GuiFontButton* captureButton = nullptr;
  uint16_t captureMask = 0;
  SliderRow* sliderOf[kOptionCount] = {};
};

// Takes the key from every action that shares a group bit with mask: the first binding that
// equals it, else the second, becomes no binding.
void RemoveKeyFromActions(const KeyCode& key, uint16_t mask);
