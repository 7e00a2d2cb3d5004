#include "game/gui/HostGui.h"

HostGui::HostGui() {}
void HostGui::BuildLayout() {}
void HostGui::SetLevels(int, int) {}
int HostGui::GetLevel() { return -1; }
int HostGui::GetDifficulty() { return 1; }
wString HostGui::GetName() { return wString(); }
void HostGui::SetName(const wString&) {}
void HostGui::SetSize(int w, int h) { RVM_GuiTexFieldEx::SetSize(w, h); }
void HostGui::Draw() { RVM_GuiTexFieldEx::Draw(); }
