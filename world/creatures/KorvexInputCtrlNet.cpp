// The player's input messages to the server in a network game. They are written with the
// network client's side of the game protocol; until a client joins a server, a game has no
// connection to send them on, and they send nothing.
#include "world/creatures/KorvexInputCtrl.h"

void KorvexInputCtrl::SendPointCommand(int, float, float) {}
void KorvexInputCtrl::SendTargetCommand(int, WorldElem*) {}
void KorvexInputCtrl::SendPlayerInput() {}
void KorvexInputCtrl::SendButtonReleases() {}
void KorvexInputCtrl::SendMousePoint(bool) {}
void KorvexInputCtrl::SendDodge(float, float) {}
