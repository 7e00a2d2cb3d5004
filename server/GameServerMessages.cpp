// What the world tells the controller, turned into messages to the clients or entries of the
// synchronisation queue.
//
// The object hooks queue their entries for every client that has its checksums (join state
// 7 or more) whatever send target the last sender left, so that no client misses an element
// created or removed while it was not addressed.
#include <algorithm>
#include <string>

#include "core/Log.h"
#include "server/GameServer.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/VSD_WallIntern.h"

namespace {

NetMsg::SyncRequest MakeRequest(const WorldElemBase* element, bool flag) {
  NetMsg::SyncRequest request;
  request.flags = flag ? 1 : 0;
  request.obj = WorldCtrl::MakeTypedObjIdentifier(element);
  return request;
}

}  // namespace

void GameServer::OnObjectAdded(int objectId) {
  if (m_GameStepDepth <= 0) return;
  WorldElem* element = GetWorld().GetObj(objectId);
  if (!element || element->netSync < 1) return;
  for (int i = 0; i < m_Clients.GetCount(); ++i) {
    const int32_t client = m_Clients.GetIdAt(i);
    if (GetClient(client)->JoinState >= kJoinChecksumsSent)
      QueueSyncRequest(client, MakeRequest(element, true), false, true);
  }
}

void GameServer::OnWallAdded(int wallIndex) {
  if (m_GameStepDepth <= 0) return;
  VSD_WallIntern* wall = GetWorld().GetWall(wallIndex);
  if (!wall) return;
  if (wall->objectId != wallIndex) {
    GetWorld().Error("Internal error: wall ObjID mismatching");
    return;
  }
  if (wall->netSync < 1) return;
  for (int i = 0; i < m_Clients.GetCount(); ++i) {
    const int32_t client = m_Clients.GetIdAt(i);
    if (GetClient(client)->JoinState >= kJoinChecksumsSent)
      QueueSyncRequest(client, MakeRequest(wall, true), false, true);
  }
}

void GameServer::OnObjectDeleted(int objectId, bool flag) {
  (void)flag;
  if (m_GameStepDepth > 0) {
    WorldElem* element = GetWorld().GetObj(objectId);
    if (element && element->netSync >= 1) {
      for (int i = 0; i < m_Clients.GetCount(); ++i) {
        const int32_t client = m_Clients.GetIdAt(i);
        if (GetClient(client)->JoinState >= kJoinChecksumsSent)
          QueueDeleteNotice(client, MakeRequest(element, false));
      }
    }
  }
  for (int i = 0; i < m_Clients.GetCount(); ++i) {
    GameClientInfo* c = GetClient(m_Clients.GetIdAt(i));
    if (c->Player.MainCharId == objectId) c->Player.MainCharId = -1;
  }
}

void GameServer::OnWallDeleted(int wallId) {
  if (m_GameStepDepth <= 0) return;
  VSD_WallIntern* wall = GetWorld().GetWall(wallId);
  if (!wall) return;
  if (wall->objectId != wallId) {
    GetWorld().Error("Internal error: wall ObjID mismatching");
    return;
  }
  if (wall->netSync < 1) return;
  for (int i = 0; i < m_Clients.GetCount(); ++i) {
    const int32_t client = m_Clients.GetIdAt(i);
    if (GetClient(client)->JoinState >= kJoinChecksumsSent) QueueDeleteNotice(client, MakeRequest(wall, false));
  }
}

void GameServer::OnObjectUpdated(WorldElem* element) {
  if (m_GameStepDepth <= 0 || !element || element->netSync < 2) return;
  for (int i = 0; i < m_Clients.GetCount(); ++i) {
    const int32_t client = m_Clients.GetIdAt(i);
    if (GetClient(client)->JoinState >= kJoinChecksumsSent)
      QueueSyncRequest(client, MakeRequest(element, false), false, true);
  }
}

bool GameServer::SendPickUp(CreatureObj* picker, WorldElem* item) {
  const int32_t client = picker ? FindClientOfObject(picker->objectId) : -1;
  if (client < 0) return false;
  SetSendTarget(client, kJoinInGame);
  NetMsg::PickUp unit;
  unit.creature = WorldCtrl::MakeObjIdentifier(picker);
  unit.item = WorldCtrl::MakeObjIdentifier(item);
  return SendUnit(unit, 0, true);
}

bool GameServer::SendAddObject(WorldElem* element) {
  if (!element) return false;
  NetMsg::AddObject unit;
  unit.pos.obj = WorldCtrl::MakeObjIdentifier(element);
  const Vec2 pos = element->GetPos();
  unit.pos.x = pos.x;
  unit.pos.y = pos.y;
  unit.pos.packedAngle = PackFloat(element->GetAngle());
  unit.configId = std::string(element->cfgID.CStr()).substr(0, 126);
  unit.tag = element->MyRnd;
  unit.hasImage = 1;
  File file;
  file.CreateInMemory(4096);
  WriteObjectImage(file, element, true);
  unit.image.assign(file.GetBuffer(), file.GetBuffer() + file.GetCurrentSize());
  file.Close();
  return SendUnit(unit);
}

bool GameServer::SendObjNotExisting(const TypedObjIdentifier& identifier) {
  NetMsg::ObjNotExisting unit;
  unit.obj = identifier;
  return SendUnit(unit);
}

bool GameServer::NetSendDeleteObject(const NetMsg::DeleteObject& record) {
  if (m_LogNetworkTraffic) WriteLog("NetSend: delete objID %i", record.obj.id);
  return SendUnit(record);
}

bool GameServer::NetSendDeleteWall(const NetMsg::DeleteWall& record) {
  if (m_LogNetworkTraffic) WriteLog("NetSend: delete wall ID %i", record.wall.id);
  return SendUnit(record);
}
