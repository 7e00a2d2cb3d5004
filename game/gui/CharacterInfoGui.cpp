#include "game/gui/CharacterInfoGui.h"

CharacterInfoGui::CharacterInfoGui() {}
void CharacterInfoGui::SetInfoText(const wString&) {}
