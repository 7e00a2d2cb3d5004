#include "game/gui/JoinGui.h"

JoinGui::JoinGui() {}
void JoinGui::BuildLayout() {}
void JoinGui::SetSize(int w, int h) { RVM_GuiTexFieldEx::SetSize(w, h); }
void JoinGui::Draw() { RVM_GuiTexFieldEx::Draw(); }
