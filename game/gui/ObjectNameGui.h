#pragma once
// A small framed label with the name of a world object (a creature, or an item lying on the
// ground), hung below the object on the screen. A click with the action mouse button acts on
// the labelled object as a click on the object itself.

#include <cstdint>

#include "core/SmartPtr.h"
#include "engine/gui/RVM_GuiTexFieldScaleable.h"
#include "engine/gui/RVM_GuiTextViewerTmp.h"

class WorldElem;

class ObjectNameGui : public RVM_GuiTextViewerTmp<RVM_GuiTexFieldScaleable> {
 public:
  // The label's text colour while the cursor is over it, and otherwise.
  static constexpr uint32_t kHoverColour = 0xFFFFFF9Bu, kNormalColour = 0xFFFFFFFFu;

  ObjectNameGui();
  // Rebuilds the lines from the object: its name; for an item its kind and its count.
  void GenerateText();
  // Labels the element (rebuilding the text when it or its item's count changed) and sizes
  // the label to the text.
  void SetObject(WorldElem* element);
  // The height from the text: extra + text height + the text margins, at least minimum and
  // at most 500.
  void FitHeight(int extra, int minimum);
  RVM_GuiField* OnMouse(int button, int kind, int x, int y) override;
  void Draw() override;
  WorldElem* GetObject() const { return object.Get(); }
  uint32_t GetTextColour() const { return textColour; }

 private:
  SmartPtr<WorldElem> object;
  int32_t shownCount = -1;
  uint32_t textColour = kNormalColour;
};
