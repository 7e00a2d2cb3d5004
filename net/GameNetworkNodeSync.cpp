// Object checksums and synchronisation on the client: after the level named by the server is
// loaded, every element's checksum is compared with the server's; what the server does not
// have is deleted, what is missing or differs is requested, and the sync data the server
// answers with creates or updates the elements. The same data updates single elements in the
// running game.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Compress.h"
#include "core/File.h"
#include "core/Log.h"
#include "net/GameNetworkNode.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"

namespace {

constexpr int32_t kChecksumImageRoom = 4096;
// The largest element image a sync unit may expand to.
constexpr int32_t kMaxSyncImageBytes = 4 << 20;
// The compressed-file container's head: magic, version 1, mode; then the block whose bytes
// 1 to 4 declare the plain length.
constexpr uint8_t kContainerMagic[4] = {0xA7, 0x51, 0x4D, 0xA7};
// Four magic bytes, one version byte and one mode byte. The block starts at offset 6 and its
// length field at offset 7.
constexpr int32_t kContainerHead = 6;

// Sync unit flags.
constexpr uint8_t kSyncSimple = 0x02;
// Says that a 38-byte creature record follows the simple fields.
constexpr uint8_t kSyncCreatureData = 0x04;
// Sync marks of the comparison.
constexpr uint8_t kMarkUnchecked = 0, kMarkDiffers = 1, kMarkEqual = 2;

// Walls live in a table of their own, so the same id can name both a wall and an element; the type
// decides which table is meant.
bool IsWallType(int16_t type) { return type == kElemWall; }

// A wall end point from the network, rounded onto the level's 16-bit grid.
int16_t WallCoordinate(float value) {
  // NaN would pass through the clamp, and converting it to an integer is undefined.
  if (!std::isfinite(value)) return 0;
  const float rounded = std::round(value);
  // Clamping comes before the cast because an out-of-range conversion is undefined as well: 40000
  // becomes 32767, and -0.6 was already rounded to -1.
  return int16_t(std::clamp(rounded, -32768.0f, 32767.0f));
}

// A container whose declared plain length is out of bounds would expand beyond what a sync
// unit may hold.
bool HasAcceptableContainer(const std::vector<uint8_t>& data) {
  // Data without this head declares no length to check and passes; ReadCompressionHeader and the
  // size test after it judge it later.
  if (data.size() < size_t(kContainerHead) || std::memcmp(data.data(), kContainerMagic, 4) != 0 || data[4] != 1)
    return true;
  if (data[5] == 0) return true;
  // Bytes 0 to 4 of the block must be there before the length is read.
  if (data.size() < size_t(kContainerHead) + 5) return false;
  const uint8_t* block = data.data() + kContainerHead;
  // Little-endian: the bytes 00 00 40 00 give 0x400000, or 4194304, which is exactly the limit and
  // still accepted.
  const uint32_t plain = uint32_t(block[1]) | (uint32_t(block[2]) << 8) | (uint32_t(block[3]) << 16) |
                         (uint32_t(block[4]) << 24);
  return plain <= uint32_t(kMaxSyncImageBytes);
}

}  // namespace

// --- the checksum image ---------------------------------------------------------------------

void GameNetworkNode::WriteObjectImage(File& file, WorldElemBase* element, bool withRecord) {
  // ReceiveObjectSync reads in this same order: version, configuration name, a wall's four
  // coordinates, then the record. A change here needs the same change there, and it alters every
  // checksum.
  file.WriteVersion(kNetImageVersion);
  file.WriteString(element->cfgID);
  // The end points stand before the record, so an image without a record can still place a wall.
  if (auto* wall = dynamic_cast<VSD_WallIntern*>(element)) {
    file.Write(wall->start.x);
    file.Write(wall->start.y);
    file.Write(wall->end.x);
    file.Write(wall->end.y);
  }
  if (withRecord) element->Save(file, true);
}

void GameNetworkNode::WriteObjectChecksumData(File& file, WorldElemBase* element, double time) {
  // The given time replaces the element's own creation time before saving, so that a different
  // load time does not show up as a difference. The element keeps the new value, so computing a
  // checksum changes it.
  if (dynamic_cast<VSD_WallIntern*>(element) == nullptr)
    if (auto* object = dynamic_cast<WorldElem*>(element)) object->creationTime = time;
  WriteObjectImage(file, element, true);
}

uint32_t GameNetworkNode::ComputeObjectChecksum(File& image, WorldElemBase* element, double time) {
  if (!image.GetBuffer()) image.CreateInMemory(kChecksumImageRoom);
  // One File serves many elements. Without the rewind and the cleared size, the tail of a longer
  // earlier image would enter the next checksum.
  image.Seek(0);
  image.ClearSize();
  WriteObjectChecksumData(image, element, time);
  return Adler32(image.GetBuffer(), size_t(image.GetCurrentSize()));
}

// --- the comparison -------------------------------------------------------------------------

void GameNetworkNode::ReceiveNetworkData_ObjectChecksums(const NetMsg::ObjectChecksums& message) {
  // One checksum per element of the server's level: more than the world can hold is no level.
  if (m_ReceivedChecksums.size() >= size_t(2 * WorldCtrl::kObjectCapacity)) {
    RejectPacket("too many checksums");
    return;
  }
  // Entries are only collected here. Deciding what the server lacks needs the whole list, so the
  // comparison waits for the finished message.
  m_ReceivedChecksums.push_back(message);
}

void GameNetworkNode::ReceiveNetworkData_ObjectChecksumsFinished(const NetMsg::ObjectChecksumsFinished&) {
  CompareObjectChecksums();
}

void GameNetworkNode::CompareObjectChecksums() {
  if (m_LogNetworkTraffic) WriteLog("NetRec: ObjectChecksums finished");
  // The counters and the request list start afresh, so leftovers of an earlier comparison cannot
  // be taken for open requests.
  m_UnitsLeft = 0;
  m_NumberOfObjSyncsToReceive = 0;
  m_NumberOfObjSyncsRequested = 0;
  m_RequestedSyncList.clear();
  // One mark per slot. Whatever is still unchecked after the loop over the checksums was not named
  // by the server.
  std::vector<uint8_t> objectMarks(size_t(std::max(world.elements.GetCapacity(), 0)), kMarkUnchecked);
  std::vector<uint8_t> wallMarks(size_t(std::max(world.walls.GetCapacity(), 0)), kMarkUnchecked);
  auto mark = [](std::vector<uint8_t>& marks, int32_t id, uint8_t value) {
    if (id >= 0 && size_t(id) < marks.size()) marks[size_t(id)] = value;
  };

  std::vector<TypedObjIdentifier> missing;
  File image;
  image.CreateInMemory(kChecksumImageRoom);
  for (const NetMsg::ObjectChecksums& entry : m_ReceivedChecksums) {
    const TypedObjIdentifier identifier{entry.obj.id, entry.obj.MyRnd, entry.obj.type};
    WorldElemBase* element = world.GetObjByTypedIdentifier(identifier);
    // An object the lookup cannot match is requested as missing. If another element holds its
    // slot, that one stays unchecked and is deleted below when it is a synchronised one.
    if (!element) {
      missing.push_back(identifier);
      continue;
    }
    if (!element->IsElement()) {
      Warning("Internal error: none recognized object type in checksum data");
      continue;
    }
    std::vector<uint8_t>& marks = IsWallType(identifier.type) ? wallMarks : objectMarks;
    uint8_t value = kMarkEqual;
    // An element with netSync 0 counts as equal without a checksum, so it is neither requested nor
    // deleted.
    if (element->netSync != 0 &&
        ComputeObjectChecksum(image, element, double(entry.time)) != uint32_t(entry.checksum))
      value = kMarkDiffers;
    mark(marks, identifier.id, value);
  }

  auto request = [this](const TypedObjIdentifier& identifier, uint8_t flags) {
    NetMsg::SyncRequest unit;
    unit.flags = flags;
    unit.obj.id = identifier.id;
    unit.obj.MyRnd = identifier.MyRnd;
    unit.obj.type = identifier.type;
    // Only a request that was really sent is listed and counted. The first failure clears the
    // writing flag, which stops the remaining requests and also the deletions.
    if (!SendUnit(unit)) return false;
    m_RequestedSyncList.push_back(identifier);
    ++m_NumberOfObjSyncsToReceive;
    return true;
  };
  bool writing = true;
  for (const TypedObjIdentifier& identifier : missing)
    if (writing) writing = request(identifier, 0x01);
  for (int32_t id = 0; writing && id < world.elements.GetCapacity(); ++id) {
    WorldElem* element = world.elements.GetSlot(id);
    if (!element) continue;
    const uint8_t value = size_t(id) < objectMarks.size() ? objectMarks[size_t(id)] : kMarkUnchecked;
    // Elements with netSync 0 belong to this client alone and stay, though the server does not
    // know them.
    if (value == kMarkUnchecked && element->netSync != 0) {
      world.DelObj(id, false);
    } else if (value == kMarkDiffers) {
      writing = request(WorldCtrl::MakeTypedObjIdentifier(element), 0);
    }
  }
  for (int32_t id = 0; writing && id < world.walls.GetCapacity(); ++id) {
    VSD_WallIntern* wall = world.walls.GetSlot(id);
    if (!wall) continue;
    const uint8_t value = size_t(id) < wallMarks.size() ? wallMarks[size_t(id)] : kMarkUnchecked;
    if (value == kMarkUnchecked && wall->netSync != 0) {
      world.DelWall(id);
    } else if (value == kMarkDiffers) {
      TypedObjIdentifier identifier = WorldCtrl::MakeTypedObjIdentifier(wall);
      // The answer is sorted by this type and matched against the stored identifier, so it has to
      // say wall.
      identifier.type = kElemWall;
      writing = request(identifier, 0);
    }
  }

  // Sent even when nothing was requested, to mark the end of the requests.
  SendUnit(NetMsg::LevelInitSyncRequests{});
  FlushPacket();
  m_NumberOfObjSyncsRequested = m_NumberOfObjSyncsToReceive;
  if (m_LogNetworkTraffic) WriteLog("NetSend: %i obj syncs requested", m_NumberOfObjSyncsRequested);
  // Must come before the SendSyncFinished call below, which moves the state on to eSynced; set
  // afterwards, it would undo that.
  SetConnectionState(eSyncRequested);
  // The synchronised objects come one by one: a creature finds its named AI targets (such as
  // patrol points synchronised after it) once all of them are there.
  objectsComplete = false;
  // With no request open, no answer would ever arrive to end the join, so it ends here.
  if (m_NumberOfObjSyncsToReceive == 0) SendSyncFinished();
  FlushPacket();
}

void GameNetworkNode::SendSyncFinished() {
  // The level's objects are completed before the state changes and before the server hears that
  // the client is ready.
  CompleteLevelObjects();
  SetConnectionState(eSynced);
  SendUnit(NetMsg::SyncFinished{});
  FlushPacket();
  WriteLog("Net: level synced");
}

void GameNetworkNode::CountReceivedSync(const TypedObjIdentifier& identifier) {
  // Zero means that no join is waiting, as with sync data in the running game.
  if (m_NumberOfObjSyncsToReceive <= 0) return;
  // Only an answer to a request counts: a repeated or unasked answer must neither end the join
  // early nor drive the count below zero.
  auto found = std::find(m_RequestedSyncList.begin(), m_RequestedSyncList.end(), identifier);
  if (found == m_RequestedSyncList.end()) return;
  // Removing the entry makes a second answer for the same object find nothing, so each request
  // counts once.
  m_RequestedSyncList.erase(found);
  // The last open answer ends the join, but only while the state still belongs to it.
  if (--m_NumberOfObjSyncsToReceive == 0 &&
      (m_ConnectionState == eSyncRequested || m_ConnectionState == eSyncing))
    SendSyncFinished();
}

void GameNetworkNode::ReceiveNetworkData_ObjNotExisting(const NetMsg::ObjNotExisting& message) {
  if (m_LogNetworkTraffic) WriteLog("NetRec: Obj/wall not existing: %i", message.obj.id);
  // A refusal is an answer too. If it were not counted, the join would wait forever for an object
  // the server no longer has.
  CountReceivedSync(TypedObjIdentifier{message.obj.id, message.obj.MyRnd, message.obj.type});
}

// --- sync data ------------------------------------------------------------------------------

void GameNetworkNode::ReceiveNetworkData_ObjectSync(const NetMsg::ObjectSync& message) {
  ReceiveObjectSync(message, false);
}

void GameNetworkNode::ReceiveNetworkData_LevelInitSync(const NetMsg::LevelInitSync& message) {
  ReceiveObjectSync(message, true);
}

// False does not always mean that the element stayed where it was: when a synchronised occupant
// had to be deleted, the move still takes place and false only reports the conflict.
bool GameNetworkNode::MoveObjToID(int32_t id, WorldElem* element) {
  if (!element) return false;
  if (id < 0 || id >= WorldCtrl::kObjectCapacity) {
    Warning("Invalid parameter: MoveObjToID(%i,%i)", id, element->objectId);
    return false;
  }
  if (element->objectId == id) return true;
  if (element->objectId < 0) {
    Warning("Invalid parameter: MoveObjToID(%i,%i)", id, element->objectId);
    return false;
  }
  bool result = true;
  if (WorldElem* occupant = world.elements.GetSlot(id)) {
    // A synchronised occupant gives way by deletion, whereas one with netSync 0 is kept and moved
    // to a free id.
    if (occupant->netSync != 0) {
      // Its children stay: the element being moved may be one of them.
      world.DelObj(id, false);
      Warning("Game out of sync - objID not available: %i", id);
      result = false;
    } else {
      world.MoveObjToFreeID(id);
    }
  }
  // By now the target slot has been vacated, by deletion or by moving its occupant.
  world.MoveObjToID(true, element->objectId, id);
  return result;
}

void GameNetworkNode::ReceiveObjectSync(const NetMsg::ObjectSyncUnit& unit, bool join) {
  const TypedObjIdentifier identifier{unit.obj.id, unit.obj.MyRnd, unit.obj.type};
  const bool simple = (unit.flags & kSyncSimple) != 0;
  if (join) SetConnectionState(eSyncing);
  // The declared length is tested before anything is expanded; the real size is tested again after
  // ReadCompressionHeader.
  if (identifier.id < 0 || identifier.id >= WorldCtrl::kObjectCapacity || !HasAcceptableContainer(unit.data)) {
    RejectPacket("sync data");
    return;
  }
  const bool isWall = IsWallType(identifier.type);
  try {
    File image;
    image.CreateInMemory(int32_t(unit.data.size()) + 16);
    if (!unit.data.empty()) image.Write(unit.data.data(), int32_t(unit.data.size()));
    image.Seek(0);
    if (!image.ReadCompressionHeader() || image.GetCurrentSize() > kMaxSyncImageBytes) {
      RejectPacket("sync data");
      return;
    }
    image.Seek(0);
    String configId;
    if (!image.ReadVersion() || !image.ReadString(configId)) {
      Warning("ReceiveNetworkData_ObjectSync failed");
      return;
    }
    if (m_LogNetworkTraffic)
      WriteLog("NetRec: %s sync%s: %i - %s", isWall ? "wall" : "obj", simple ? " simple" : "", identifier.id,
               configId.CStr());

    if (isWall) {
      float points[4] = {};
      // Same order as in WriteObjectImage: start x, start y, end x, end y.
      for (float& value : points)
        if (!image.Read(value)) {
          Warning("ReceiveNetworkData_ObjectSync failed");
          return;
        }
      VSD_WallIntern* wall = world.walls.GetSlot(identifier.id);
      // A wall of another configuration under this id is a different wall, so it is removed and
      // built anew instead of being altered.
      if (wall && !(wall->cfgID == configId.CStr())) {
        world.DelWall(identifier.id);
        wall = nullptr;
      }
      if (wall) {
        wall->SetSegment({points[0], points[1]}, {points[2], points[3]});
        wall->SetPos(world);
      } else {
        // Three ways follow. A known configuration builds the wall between the end points; an
        // unknown one with a full record builds it from that record; an unknown one in a simple
        // unit has nothing to build from, so id stays -1.
        const int32_t cfgIndex = world.FindWallCfg(configId);
        int32_t id = -1;
        if (cfgIndex >= 0) {
          // A wall of the configuration between the end points, on the level's integer grid.
          const int16_t ends[4] = {WallCoordinate(points[0]), WallCoordinate(points[1]), WallCoordinate(points[2]),
                                   WallCoordinate(points[3])};
          id = world.CreateWallBetween(cfgIndex, ends);
          if (id >= 0 && !simple)
            if (VSD_WallIntern* made = world.walls.GetSlot(id)) made->Load(image, true);
        } else if (simple) {
          WriteLog("Wall simple sync without valid cfgID received");
        } else {
          VSD_WallIntern made;
          made.SetSegment({points[0], points[1]}, {points[2], points[3]});
          made.Load(image, true);
          // Set after Load, so the name sent with the image stands whatever the record held.
          made.cfgID = configId;
          id = world.AddWall(&made);
        }
        // Creation picks an id of its own, but the server addresses the wall by the id it sent. An
        // occupant there is deleted if synchronised, otherwise moved to a free id.
        if (id >= 0 && id != identifier.id) {
          if (VSD_WallIntern* occupant = world.walls.GetSlot(identifier.id)) {
            if (occupant->netSync != 0)
              world.DelWall(identifier.id);
            else
              world.MoveWallToFreeID(identifier.id);
          }
          world.MoveWallToID(id, identifier.id);
        }
        // Fetched again by the server's id, because the wall may have been moved since it was
        // made.
        if (id >= 0)
          if (VSD_WallIntern* added = world.walls.GetSlot(identifier.id)) added->SetPos(world);
      }
    } else {
      WorldElem* element = world.elements.GetSlot(identifier.id);
      // In the running game an element with netSync 0 is moved aside and survives. During the join
      // it is reused if its configuration matches and deleted if not.
      if (element && !join && element->netSync == 0) {
        world.MoveObjToFreeID(identifier.id);
        element = nullptr;
      } else if (element && !(element->cfgID == configId.CStr())) {
        world.DelObj(identifier.id, false);
        element = nullptr;
      }
      if (!element) {
        // A known configuration name builds the element from its definition; otherwise the type
        // number alone chooses what is created.
        if (!configId.IsEmpty() && FindWorldObjectIndex(configId.CStr()) >= 0) {
          WorldElemGridBase* made = GetWorldObjectDef(configId.CStr(), nullptr, true, true, true, true, 0.0f, nullptr,
                                                      0.0f, nullptr, -1);
          element = made ? dynamic_cast<WorldElem*>(made->AsElementBase()) : nullptr;
        } else {
          element = world.NewElementFromSavegameFile(identifier.type);
        }
        if (!element) {
          Warning("Internal error: none recognized object type in ReceiveNetworkData_ObjectSync");
          return;
        }
        // The result is not needed: even when an occupant has to be deleted, the element ends up
        // under the server's id.
        MoveObjToID(identifier.id, element);
      }
      if (simple) {
        float px = 0, py = 0, angle = 0, scale = 0;
        int32_t tag = 0;
        uint16_t value = 0;
        uint8_t flags = 0;
        // Nothing is applied unless all seven fields could be read. Scale, value and flags are not
        // used, but reading them brings the position to the creature record that may follow.
        if (image.Read(px) && image.Read(py) && image.Read(angle) && image.Read(scale) && image.Read(tag) &&
            image.Read(value) && image.Read(flags)) {
          element->CheckSetPos(px, py);
          element->SetAngle(angle);
          element->MyRnd = tag;
        }
        if (unit.flags & kSyncCreatureData) {
          uint8_t record[38] = {};
          if (!image.Read(record, 38)) {
            Warning("Internal error: can not read creature simple sync data");
          } else if (auto* creature = dynamic_cast<CreatureObj*>(element)) {
            float health = 0, maximum = 0;
            // Health lies at byte 12 and its maximum at byte 16; memcpy avoids an unaligned read.
            std::memcpy(&health, record + 12, 4);
            std::memcpy(&maximum, record + 16, 4);
            // The maximum goes first, so SetHealth already meets the new one. A maximum of zero or
            // below is ignored, while a health of zero is accepted.
            if (std::isfinite(maximum) && maximum > 0.0f) creature->SetMaxHealth(maximum);
            if (std::isfinite(health)) creature->SetHealth(health);
          }
        } else if (element->IsCreature()) {
          Warning("Internal error: creature not followed by creature sync data");
        }
      } else {
        element->Load(image, true);
        // Set after Load, so the element carries the identifier's value whatever the image
        // contained, and later lookups by identifier can match it.
        element->MyRnd = identifier.MyRnd;
        // The parent named in the image, and a creature's own references, by their handles.
        if (element->parentHandle != -1 && element->parentHandle != 0) {
          auto* parent = dynamic_cast<WorldElem*>(world.GetObjSafeByHandle(element->parentHandle));
          // Refuses an element as its own parent and a pair that would be parents of each other. A
          // parent that cannot be found leaves the element unattached.
          if (parent && parent != element && parent->GetParent() != element) WorldElem::AttachChild(parent, element);
        }
        if (auto* creature = dynamic_cast<CreatureObj*>(element)) creature->ResolveLoadedHandles(world);
      }
    }
  } catch (const ErrorMsg& error) {
    // An image this client cannot read is the server's fault; the game goes on without it.
    Warning("ReceiveNetworkData_ObjectSync failed: %s", error.message);
    RejectPacket("sync data");
    return;
  }
  // Counted only after the data was worked through; the early returns above leave the request
  // open.
  if (join) CountReceivedSync(identifier);
}
