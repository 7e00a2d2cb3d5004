#include "engine/gui/RVM_GuiText.h"

RVM_GuiText::RVM_GuiText() { SetName("RVM_GuiText"); }
