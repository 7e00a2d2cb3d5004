// The game's server controller: construction and the game's own client kinds.
#include "server/KorvexGameServer.h"

KorvexGameServer::KorvexGameServer() {}
KorvexGameServer::~KorvexGameServer() = default;

void KorvexGameServer::DispatchPacket() { KorvexGameCtrl::DispatchPacket(); }
int32_t KorvexGameServer::CreateRemoteInput() { return KorvexGameCtrl::CreateRemoteInput(); }
void KorvexGameServer::PlaceClientCharacter(CreatureObj* character) { KorvexGameCtrl::PlaceClientCharacter(character); }
bool KorvexGameServer::ReceiveLoadCheckpoint() { return KorvexGameCtrl::ReceiveLoadCheckpoint(); }
bool KorvexGameServer::ReceiveDialogAnswer() { return KorvexGameCtrl::ReceiveDialogAnswer(); }
void KorvexGameServer::OnObjectAction(WorldElem* object, int32_t action, float parameter) {
  KorvexGameCtrl::OnObjectAction(object, action, parameter);
}
std::array<uint8_t, 48> KorvexGameServer::FillServerInfo() { return m_ServerInfo; }

GameCtrl* CreateKorvexGameServer() { return new KorvexGameServer(); }
