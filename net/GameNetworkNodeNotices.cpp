// The client's notices to the server of what its player does: in a network game the server
// keeps the world, so the hero's movements and actions, its uses, drops and pick-ups, its
// level and the answers of the dialogue and death windows go to the server, which carries
// them out and tells every client what came of them.
#include <algorithm>
#include <cstring>

#include "core/File.h"
#include "core/Log.h"
#include "game/data/Item.h"
#include "net/GameNetworkNode.h"
#include "world/control/WorldCtrl.h"
#include "world/control/WorldEvent.h"
#include "world/creatures/CreatureObj.h"

bool GameNetworkNode::IsNetworkGameClient() { return m_ConnectionState >= eConnected && !IsDedicatedServer(); }

// --- the hero's movement and action --------------------------------------------------------

void GameNetworkNode::OnCreatureSetMovement(CreatureObj* creature, int movement, float vx, float vy, float angle,
                                            WorldElem* target, int priority) {
  // The server takes these only for the sender's own character, once it plays in the game.
  if (!creature || m_ConnectionState != eRunningGame || IsDedicatedServer() || creature != GetMainCharacter())
    return;
  NetMsg::CreatureSetMovement message;
  message.creatureId = creature->objectId;
  message.movementId = movement;
  message.state = uint8_t(std::clamp(priority, 0, 255));
  message.SetVector(vx, vy);
  message.floatParam = angle;
  message.target = WorldCtrl::MakeObjIdentifier(target);
  if (m_LogNetworkTraffic >= 2)
    WriteLog("NetSend: CreatureSetMovement objID:%i, moveID:%i", creature->objectId, movement);
  SendUnit(message);
}

void GameNetworkNode::OnCreatureSetAction(CreatureObj* creature, int action, const char* name, WorldElem* target,
                                          int priority, float speed) {
  if (!creature || m_ConnectionState != eRunningGame || IsDedicatedServer() || creature != GetMainCharacter())
    return;
  NetMsg::CreatureSetAction message;
  message.creatureId = creature->objectId;
  message.actionId = action;
  message.intParam = priority;
  message.floatParam = speed;
  message.target = WorldCtrl::MakeObjIdentifier(target);
  message.actionName = name ? name : "";
  if (m_LogNetworkTraffic)
    WriteLog("NetSend: CreatureSetAction objID:%i, actionID:%i (%s)", creature->objectId, action,
             message.actionName.c_str());
  SendUnit(message);
}

// --- uses, drops and pick-ups --------------------------------------------------------------

int GameNetworkNode::UseObject(WorldElem* object, int userId, int flag) {
  if (!IsNetworkGameClient()) return GameCtrl::UseObject(object, userId, flag);
  if (!object) return 0;
  NetMsg::UseObject message;
  message.object = WorldCtrl::MakeTypedObjIdentifier(object);
  if (userId >= 0) {
    // A user that is gone would make the server drop the use: it is not asked for.
    WorldElem* user = world.GetObjSafe(userId, nullptr, true);
    if (!user) return 0;
    message.user = WorldCtrl::MakeObjIdentifier(user);
  }
  message.flag = uint8_t(flag);
  if (m_LogNetworkTraffic) WriteLog("NetSend: UseObject %i", object->objectId);
  SendUnit(message);
  return 0;
}

bool GameNetworkNode::SendNetworkData_DropItem(ItemBase* item, WorldElem* owner) {
  if (!item || !owner) return false;
  NetMsg::DropItem message;
  message.owner = WorldCtrl::MakeObjIdentifier(owner);
  File image;
  image.SetThrowOnError(false);
  bool written = false;
  try {
    written = image.CreateInMemory(0x1000) && image.WriteVersion(kNetImageVersion) && item->Save(image, 0);
  } catch (const ErrorMsg&) {
    written = false;
  }
  if (written) {
    const uint8_t* bytes = image.GetBuffer();
    message.itemImage.assign(bytes, bytes + image.GetCurrentSize());
  }
  image.Close();
  if (!written) {
    Warning("DropItem not sent: the item's record cannot be written");
    return false;
  }
  if (m_LogNetworkTraffic) WriteLog("NetSend: DropItem objID:%i", owner->objectId);
  return SendUnit(message);
}

int GameNetworkNode::DropItem(ItemBase* item, Inventory* from, WorldElem* dropper, float minDistance,
                              float angleOffset, float fadeIn) {
  if (!IsNetworkGameClient()) return GameCtrl::DropItem(item, from, dropper, minDistance, angleOffset, fadeIn);
  // The server drops the item and every client, this one included, is told of the new element.
  SendNetworkData_DropItem(item, dropper ? dropper : GetMainCharacter());
  return -1;
}

void GameNetworkNode::AddNetEvent(const WorldEvent& event) {
  if (event.type != WorldEvent::kPickup || !IsNetworkGameClient()) {
    GameCtrl::AddNetEvent(event);
    return;
  }
  // The server carries out the pick-up and sends it back to every client; the local copy is
  // not kept, so that it is not carried out twice.
  PickupEventRecord record;
  if (!event.data || event.dataSize < int32_t(sizeof record)) return;
  std::memcpy(&record, event.data, sizeof record);
  NetMsg::WorldEvent message;
  message.type = event.type;
  WireWriter w(message.data);
  w.Obj(record.picker);
  w.Obj(record.element);
  w.I32(record.amount);
  if (m_LogNetworkTraffic) WriteLog("NetSend: WorldEvent %i", int(event.type));
  SendUnit(message);
}

// --- the hero's level and the windows' requests --------------------------------------------

void GameNetworkNode::OnHeroLevelUp(int newLevel) {
  GameCtrl::OnHeroLevelUp(newLevel);
  // The notification names no creature: only a level the hero now has is the hero's (another
  // player's character may level up here too, and a gain of several levels reports each).
  CreatureObj* hero = GetMainCharacter();
  if (!hero || !IsNetworkGameClient() || hero->level != newLevel) return;
  NetMsg::CharLevelChange message;
  message.creature = WorldCtrl::MakeObjIdentifier(hero);
  message.level = newLevel;
  if (m_LogNetworkTraffic) WriteLog("NetSend: char level change to %i (creature:%i)", newLevel, hero->objectId);
  SendUnit(message);
}

bool GameNetworkNode::SendNetworkData_DialogAnswered(int32_t answer) {
  NetMsg::DialogAnswered message;
  message.answer = answer;
  if (m_LogNetworkTraffic) WriteLog("NetSend: dialog answered %i", answer);
  return SendUnit(message);
}

bool GameNetworkNode::SendNetworkData_LoadCheckpoint(int32_t checkpoint) {
  NetMsg::LoadCheckpoint message;
  message.checkpoint = checkpoint;
  if (m_LogNetworkTraffic) WriteLog("NetSend: load checkpoint %i", checkpoint);
  return SendUnit(message);
}

bool GameNetworkNode::SendNetworkData_RestartLevel() {
  if (m_LogNetworkTraffic) WriteLog("NetSend: restart level");
  return SendUnit(NetMsg::RestartLevel{});
}
