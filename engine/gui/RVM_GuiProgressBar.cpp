#include "engine/gui/RVM_GuiProgressBar.h"

RVM_GuiProgressBar::RVM_GuiProgressBar() { SetName("RVM_GuiProgressBar"); }
