// Object checksums and synchronisation data: the checksums a joining client compares, and
// the queue of elements to send to clients in full or as deleted.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "core/Compress.h"
#include "core/Log.h"
#include "server/GameServer.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/SceneObject.h"
#include "world/objects/VSD_WallIntern.h"

namespace {

// The compression of full sync images (the file class's mode 3).
constexpr int32_t kSyncCompression = 3;
// Bits of a sync answer's flags: a simple sync, followed by the creature's simple record.
constexpr uint8_t kSyncSimple = 0x02, kSyncCreatureRecord = 0x04;

bool SameIdentifier(const TypedObjIdentifier& a, const TypedObjIdentifier& b) {
  return a.id == b.id && a.MyRnd == b.MyRnd && a.type == b.type;
}

// The simple record of an element: position, angle, scale, random tag, value and flags.
void WriteSimpleRecord(File& file, WorldElem* element) {
  const Vec2 pos = element->GetPos();
  float scale = 1.0f;
  if (auto* scene = dynamic_cast<SceneObject*>(element)) scale = scene->scale.x;
  file.Write(pos.x);
  file.Write(pos.y);
  file.Write(element->GetAngle());
  file.Write(scale);
  file.Write(int32_t(element->MyRnd));
  file.Write(uint16_t(0));
  file.Write(uint8_t(0));
}

// The creature's simple record: its cycles (none here: the per-frame updates carry them),
// health and maximum health; the further values stay 0.
void WriteCreatureSimpleRecord(File& file, CreatureObj* creature) {
  file.Write(int32_t(creature->objectId));
  file.Write(int16_t(-1));
  file.Write(uint16_t(0));
  file.Write(int16_t(-1));
  file.Write(uint16_t(0));
  file.Write(creature->GetHealth());
  file.Write(creature->GetMaxHealth(1));
  const uint8_t zeros[18] = {};
  file.Write(zeros, int32_t(sizeof(zeros)));
}

}  // namespace

uint32_t GameServer::GetObjectChecksum(File& image, WorldElemBase* element) {
  // The client sets the element's creation time to the f32 sent beside the checksum before it
  // computes its own, so the server's image holds the same rounded value.
  auto* object = element->GetType() == kElemWall ? nullptr : dynamic_cast<WorldElem*>(element);
  const double creationTime = object ? object->creationTime : 0.0;
  const uint32_t checksum = ComputeObjectChecksum(image, element, double(float(creationTime)));
  if (object) object->creationTime = creationTime;
  return checksum;
}

bool GameServer::SendObjectChecksums(int32_t client) {
  GameClientInfo* info = GetClient(client);
  if (!info) return false;
  SetSendTarget(client, kJoinLevelLoaded);
  int32_t sent = 0;
  // One image for every element of the call.
  File image;
  auto sendOne = [&](WorldElemBase* element, float time) {
    NetMsg::ObjectChecksums unit;
    unit.obj = WorldCtrl::MakeTypedObjIdentifier(element);
    if (element->GetType() == kElemWall) {
      unit.obj.MyRnd = 0;
      unit.obj.type = kElemWall;
    }
    unit.checksum = int32_t(GetObjectChecksum(image, element));
    unit.time = time;
    if (!SendUnit(unit)) return false;
    ++sent;
    return true;
  };
  WorldCtrl& w = GetWorld();
  for (int i = 0; i < w.walls.GetCount(); ++i) {
    VSD_WallIntern* wall = w.walls.GetAt(i);
    if (wall && wall->netSync != 0 && !sendOne(wall, 0.0f)) return false;
  }
  for (int i = 0; i < w.GetElementCount(); ++i) {
    WorldElem* element = w.GetElementByOrder(i);
    if (!element || element->IsPlayerCreature() || element->netSync == 0) continue;
    if (!sendOne(element, float(element->creationTime))) return false;
  }
  if (!FlushPacket()) return false;
  if (m_LogNetworkTraffic) WriteLog("NetSend: %i Object checksums sent to client %i", sent, client);
  info->JoinState = kJoinChecksumsSent;
  SendUnit(NetMsg::ObjectChecksumsFinished{});
  FlushPacket();
  return true;
}

void GameServer::ReceiveSyncRequest(int32_t client, const NetMsg::SyncRequest& request) {
  const GameClientInfo* info = GetClient(client);
  // Requests come after the checksums; earlier ones name nothing the client could know.
  if (!info || info->JoinState < kJoinChecksumsSent) return;
  if (m_LogNetworkTraffic) WriteLog("NetRec: SyncRequest");
  QueueSyncRequest(client, request, true, false);
}

int32_t GameServer::CountPendingLevelInitSyncRequests(int32_t client) const {
  int32_t count = 0;
  for (int i = 0; i < m_SyncRequests.GetCount(); ++i) {
    const ClientSyncRequest* r = m_SyncRequests.GetAt(i);
    if (r && r->levelInit && (client < 0 || r->client == client)) ++count;
  }
  return count;
}

void GameServer::RemoveClientObjects(int32_t client) {
  for (int i = m_SyncRequests.GetCount() - 1; i >= 0; --i) {
    const ClientSyncRequest* r = m_SyncRequests.GetAt(i);
    if (r && r->client == client) m_SyncRequests.Delete(m_SyncRequests.GetIdAt(i));
  }
}

void GameServer::QueueSyncRequest(int32_t client, const NetMsg::SyncRequest& request, bool levelInit,
                                  bool requestFlag) {
  if (client < 0) {
    for (int i = 0; i < m_Clients.GetCount(); ++i) {
      const int32_t slot = m_Clients.GetIdAt(i);
      if (IsSendTarget(slot)) QueueSyncRequest(slot, request, levelInit, true);
    }
    return;
  }
  int32_t waiting = 0;
  for (int i = 0; i < m_SyncRequests.GetCount(); ++i) {
    const ClientSyncRequest* r = m_SyncRequests.GetAt(i);
    if (!r || r->client != client) continue;
    ++waiting;
    // An equal request is answered once: the answer carries the element's latest state.
    if (r->deleteFlag == 0 && r->levelInit == uint8_t(levelInit) && r->request.flags == request.flags &&
        SameIdentifier(r->request.obj, request.obj))
      return;
  }
  if (waiting >= kMaxSyncRequestsPerClient) {
    Warning("Client %i: too many synchronisation requests", client);
    return;
  }
  ClientSyncRequest entry;
  entry.client = client;
  entry.requestFlag = requestFlag ? 1 : 0;
  entry.levelInit = levelInit ? 1 : 0;
  entry.request = request;
  m_SyncRequests.Add(entry);
}

void GameServer::QueueDeleteNotice(int32_t client, const NetMsg::SyncRequest& request) {
  if (client < 0) {
    for (int i = 0; i < m_Clients.GetCount(); ++i) {
      const int32_t slot = m_Clients.GetIdAt(i);
      if (IsSendTarget(slot)) QueueDeleteNotice(slot, request);
    }
    return;
  }
  ClientSyncRequest entry;
  entry.client = client;
  entry.deleteFlag = 1;
  entry.request = request;
  m_SyncRequests.Add(entry);
}

bool GameServer::IsSyncPending(WorldElem* element) const {
  if (!element || element->netSync < 2) return false;
  for (int i = 0; i < m_SyncRequests.GetCount(); ++i) {
    const ClientSyncRequest* r = m_SyncRequests.GetAt(i);
    if (r && r->requestFlag && r->request.obj.id == element->objectId && r->request.obj.MyRnd == element->MyRnd &&
        r->request.obj.type == element->GetType())
      return true;
  }
  return false;
}

bool GameServer::SendSyncData() {
  if (m_SyncRequests.IsEmpty()) return true;
  bool result = true;
  // Clients whose queue had no room get nothing more in this call (their children must not
  // overtake their parents); the others are still answered.
  std::vector<int32_t> withoutRoom;
  const auto isFull = [&](int32_t client) {
    return std::find(withoutRoom.begin(), withoutRoom.end(), client) != withoutRoom.end();
  };
  File file;
  file.CreateInMemory(4096);
  WorldCtrl& w = GetWorld();
  for (int pass = 1; pass <= 2; ++pass) {
    m_SyncRequests.Fix();
    const int count = m_SyncRequests.GetCount();
    for (int i = 0; i < count; ++i) {
      ClientSyncRequest* r = m_SyncRequests.GetAt(i);
      if (!r) continue;
      const int slot = m_SyncRequests.GetIdAt(i);
      GameClientInfo* info = GetClient(r->client);
      if (!info) {
        m_SyncRequests.Delete(slot);
        continue;
      }
      if (info->JoinState < kJoinSyncRequestsClosed || isFull(r->client)) continue;
      SetSendTarget(r->client, kJoinChecksumsSent);
      const TypedObjIdentifier& id = r->request.obj;
      if (r->deleteFlag) {
        if (id.type == kElemWall) {
          NetMsg::DeleteWall record;
          record.wall = id;
          record.requested = r->request.flags;
          NetSendDeleteWall(record);
        } else {
          NetMsg::DeleteObject record;
          record.obj = id;
          record.requested = r->request.flags;
          NetSendDeleteObject(record);
        }
        FlushPacket();
        m_SyncRequests.Delete(slot);
        continue;
      }
      WorldElemBase* element = w.GetObjByTypedIdentifier(id);
      if (!element) {
        if (r->levelInit) {
          if (m_LogNetworkTraffic)
            WriteLog("NetSend: Obj/ Wall not existing: client:%i obj/wall:%i (%s)", r->client, id.id, "");
          SendObjNotExisting(id);
          FlushPacket();
        }
        m_SyncRequests.Delete(slot);
        continue;
      }
      if (pass == 1 && element->GetParent()) continue;
      const int16_t type = element->GetType();
      if (type == kElemNone || type == kElemEffect) {
        Warning("Internal error: none recognized object type in _SendRequestedSyncs");
        continue;
      }
      file.ClearSize();
      file.Seek(0);
      file.SetCompression(0);
      uint8_t flags = r->request.flags;
      bool full = true;
      WriteObjectImage(file, element, false);
      if (type == kElemWall) {
        if (element->netSync < 2 && !element->cfgID.IsEmpty()) full = false;
      } else if (element->netSync == 1) {
        full = false;
        auto* object = static_cast<WorldElem*>(element);
        WriteSimpleRecord(file, object);
        if (auto* creature = dynamic_cast<CreatureObj*>(object)) {
          WriteCreatureSimpleRecord(file, creature);
          flags |= kSyncCreatureRecord;
        }
      }
      if (full) {
        element->Save(file, true);
        flags &= uint8_t(~(kSyncSimple | kSyncCreatureRecord));
        if (networkCompression) {
          file.SetCompression(kSyncCompression);
          file.WriteCompressed();
        }
      } else {
        flags |= kSyncSimple;
      }
      const int32_t imageBytes = file.GetCurrentSize();
      // The data goes out as fast as the client takes it, but leaves its queue room for what
      // the game sends meanwhile (health, deaths, scripts), which would otherwise find it
      // full and drop the client in the middle of its join.
      if (!HasSendRoom(13 + imageBytes + SyncQueueReserve())) {
        result = false;
        withoutRoom.push_back(r->client);
        continue;
      }
      if (m_LogNetworkTraffic) {
        if (type == kElemWall)
          WriteLog("NetSend: SyncData: client:%i wall:%i (%s)", r->client, id.id, element->cfgID.CStr());
        else
          WriteLog("NetSend: SyncData: client: %i obj:%i (%s)", r->client, id.id, element->cfgID.CStr());
      }
      NetMsg::ObjectSyncUnit unit;
      unit.flags = flags;
      unit.obj = id;
      unit.data.assign(file.GetBuffer(), file.GetBuffer() + imageBytes);
      if (r->levelInit) {
        NetMsg::LevelInitSync message;
        static_cast<NetMsg::ObjectSyncUnit&>(message) = unit;
        SendUnit(message, 0, true);
      } else {
        NetMsg::ObjectSync message;
        static_cast<NetMsg::ObjectSyncUnit&>(message) = unit;
        SendUnit(message, 0, true);
      }
      m_SyncRequests.Delete(slot);
    }
    m_SyncRequests.Unfix();
  }
  file.SetCompression(0);
  file.Close();
  return result;
}

void GameServer::FlushSyncData() {
  const auto start = std::chrono::steady_clock::now();
  while (!SendSyncData()) {
    const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
    if (waited.count() > kFlushSyncDataSeconds) {
      // A client that does not read its data must not hold the server: it is dropped.
      std::vector<int32_t> stalled;
      for (int i = 0; i < m_SyncRequests.GetCount(); ++i) {
        const ClientSyncRequest* r = m_SyncRequests.GetAt(i);
        const GameClientInfo* info = r ? GetClient(r->client) : nullptr;
        if (info && info->JoinState >= kJoinSyncRequestsClosed) stalled.push_back(r->client);
      }
      for (int32_t client : stalled) {
        if (!GetClient(client)) continue;
        Warning("Client %i does not read its synchronisation data: disconnected", client);
        RemoveClientObjects(client);
        DisconnectClient(client, true);
      }
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(0));
    ProcessConnectionEvents();
  }
}

int32_t GameServer::SyncQueueReserve() const { return networkSendBuffer / 4; }
