#include "game/rules/KorvexGameCtrl.h"

void KorvexGameCtrl::UpdateMultiplayerPage() {}
void KorvexGameCtrl::JoinServer(KorvexServerInfo) {}
void KorvexGameCtrl::StartMultiplayerGame() {}
