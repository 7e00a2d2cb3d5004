#include "game/rules/KorvexGameCtrl.h"

void KorvexGameCtrl::BuildStartMenu() {}
void KorvexGameCtrl::LayoutStartMenu() {}
void KorvexGameCtrl::PrepareStartMenu() {}
void KorvexGameCtrl::UpdateStartMenu() {}
void KorvexGameCtrl::BuildCharacterList(bool) {}
KorvexGameCtrl::PlayerSaveID_Creature* KorvexGameCtrl::SelectCharacter(int, bool, bool, int) { return nullptr; }
void KorvexGameCtrl::SelectClass(int, bool, int) {}
bool KorvexGameCtrl::IsInMultiplayerList(const PlayerSaveID&) { return false; }
void KorvexGameCtrl::StartWithCharacter() {}
void KorvexGameCtrl::CreateNewCharacter() {}
void KorvexGameCtrl::DeleteSelectedCharacter() {}
