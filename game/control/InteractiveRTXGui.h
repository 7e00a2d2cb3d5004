#pragma once
// The framed screen area in which interactive 3D scenes are shown; the controller sizes and
// places it, and the scene takes its screen rectangle as its viewport.

#include "engine/gui/RVM_GuiTexFieldScaleable.h"

class InteractiveRTXGui : public RVM_GuiTexFieldScaleable {
 public:
  InteractiveRTXGui() { SetName("InteractiveRTXGui"); }
};
