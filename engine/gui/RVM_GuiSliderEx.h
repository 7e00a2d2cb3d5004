#pragma once
// A slider that loads the toolkit's own knob and background images, upright or lying by its
// orientation, when it is attached to the GUI manager.

#include "engine/gui/RVM_GuiSlider.h"

class RVM_GuiSliderEx : public RVM_GuiSlider {
 public:
  void SetGui(RVM_Gui* gui) override;
};
