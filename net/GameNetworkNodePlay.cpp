// The client's receipt of the game-play messages: what the server tells of its world (new and
// removed elements, positions, animation cycles, health, deaths, experience, mana, actions,
// shots, effects, equipment, uses, pick-ups and scripts) carried out on the client's own copy
// of that world.
//
// Every unit was decoded against its kind before it gets here; what remains to check is what
// only the world knows: whether the named element exists and is of the kind the message needs,
// and whether the numbers are numbers. A unit that names nothing is skipped and the next unit
// of the packet is still applied.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/File.h"
#include "core/Log.h"
#include "game/data/ActionEntry.h"
#include "game/data/Inventory.h"
#include "game/data/Item.h"
#include "game/scriptapi/ScriptHostBinding.h"
#include "net/GameNetworkNode.h"
#include "world/control/WorldCtrl.h"
#include "world/control/WorldEvent.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"

namespace {

// Item images of these format versions are read; older ones are not.
constexpr uint16_t kOldestItemImageVersion = 161;
// A shot or effect, and a script call that may not come late, more than this many seconds
// behind the local clock is dropped.
constexpr double kLateSeconds = 1.0;
// Positions this many distance units of the level away from the received one are taken at
// once instead of blending there.
constexpr float kJumpUnits = 5.0f;
// The script values of the object script variables that travel with a script.
constexpr int kScriptVariablesSent = 8;

// Walls, effects and typeless elements are not handled as network objects here: an add that yields
// one is undone and a delete that names one is refused. Walls are removed through their own
// message, ReceiveNetworkData_DeleteWall.
bool IsUntypedKind(int16_t type) { return type == kElemWall || type == kElemEffect || type == kElemNone; }

// Null goes in and comes out as null, and so does any element that is not a creature, so callers
// can wrap a lookup directly and need one null test for both cases.
CreatureObj* AsCreature(WorldElem* element) {
  return element && element->GetType() == kElemCreature ? dynamic_cast<CreatureObj*>(element) : nullptr;
}

}  // namespace

// --- looking elements up ---------------------------------------------------------------------

WorldElem* GameNetworkNode::FindNetworkObject(const ObjIdentifier& identifier) {
  // Valid ids start at 0; a negative one names nothing and is not looked up.
  if (identifier.id < 0) return nullptr;
  WorldElem* element = world.GetObjSafe(identifier.id, nullptr, false);
  // The id alone does not prove identity, since an id can pass to another element. The tag must
  // match too: a message for id 40 with tag 7 finds nothing if the element now at 40 carries tag
  // 9. LoadAddedObject gives new elements the server's tag, which is what makes this comparison
  // work.
  if (!element || WorldCtrl::MakeObjIdentifier(element).MyRnd != identifier.MyRnd) return nullptr;
  return element;
}

// Null covers three cases: no such element, another tag under that id, or an element that is not a
// creature.
CreatureObj* GameNetworkNode::FindNetworkCreature(const ObjIdentifier& identifier) {
  return AsCreature(FindNetworkObject(identifier));
}

bool GameNetworkNode::IsLateForClock(float serverTime) {
  // A stamp that is not a number counts as late and must not reach serverTimeTarget, so it leaves
  // before the assignment.
  if (!std::isfinite(serverTime)) return true;
  if (gameClock - double(serverTime) <= kLateSeconds) return false;
  serverTimeTarget = double(serverTime);
  return true;
}

// --- elements --------------------------------------------------------------------------------

void GameNetworkNode::ReceiveNetworkData_PosUpdate(const NetMsg::PosUpdate& message) {
  // A position that is not finite drops the whole update, while a bad angle alone only falls back
  // to the element's present angle, so the move is still applied.
  WorldElem* element = FindNetworkObject(message.obj);
  if (!element || !std::isfinite(message.x) || !std::isfinite(message.y)) return;
  float angle = UnpackFloat(message.packedAngle);
  if (!std::isfinite(angle)) angle = element->GetAngle();
  if (m_LogNetworkTraffic >= 2)
    WriteLog("NetRec: position update: obj:%i x:%i,y%i,a:%2f", message.obj.id, int(message.x), int(message.y),
             double(angle));
  // In the usual case the element is not moved here; only the target and the time to reach it are
  // written down for the blending.
  WorldElem::SyncPlacement& placement = element->syncPlacement;
  placement.target = {message.x, message.y};
  placement.targetAngle = angle;
  // Until a positive server frame rate is known, 30 frames per second is assumed, which also keeps
  // the division below from dividing by zero.
  const float rate = serverMaxFrameRate > 0.0f ? serverMaxFrameRate : 30.0f;
  // Player characters get one server frame to reach the target and other elements three, plus the
  // update delay. At 30 frames and no delay that is about 0.033 seconds against 0.1.
  placement.remaining = (element->IsPlayerCreature() ? 1.0f : 3.0f) / rate + networkUpdateDelay;
  // The jump distance scales with the level's tile width: at a width of 2, an element more than 10
  // away from the received position jumps. A level without a width counts as 1.
  const float unit = world.tileW > 0.0f ? world.tileW : 1.0f;
  const Vec2 at = element->GetPos();
  if (std::hypot(message.x - at.x, message.y - at.y) > kJumpUnits * unit) {
    element->SetPos(message.x, message.y);
    element->SetAngle(angle);
    // After a jump nothing is left to blend; an old velocity or remaining time would carry the
    // element past the place it was just put.
    placement.velocity = {};
    placement.remaining = 0.0f;
  }
  // Read back after the possible jump, so that it holds where the element really stands now and
  // not where it stood before.
  placement.placedAt = element->GetPos();
}

// The checks run before anything is made: first the id, then the configuration name. After that
// the element is either an already known one that is refreshed, or a new one that is created under
// a local id, moved to the server's id and only then filled by LoadAddedObject.
void GameNetworkNode::ReceiveNetworkData_AddObject(const NetMsg::AddObject& message) {
  if (m_LogNetworkTraffic) WriteLog("NetRec: add object %s to objID %i", message.configId.c_str(), message.pos.obj.id);
  if (!IsValidNetworkObjectId(message.pos.obj.id)) {
    RejectPacket("object id");
    return;
  }
  if (message.configId.empty() || FindWorldObjectIndex(message.configId.c_str()) < 0) {
    Warning("None WorldElem in ReceiveNetworkData_AddObject: %s", message.configId.c_str());
    return;
  }
  // The element the server named once already (a character announced both while this client
  // joined and after it): it is that element again, brought up to date, not a second one.
  if (WorldElem* known = world.GetObjSafe(message.pos.obj.id, nullptr, false);
      known && known->MyRnd == message.tag && known->cfgID.EqualsNoCase(message.configId.c_str()) &&
      known != GetMainCharacter()) {
    LoadAddedObject(known, message);
    return;
  }
  WorldElemGridBase* made = nullptr;
  // The count is raised just around the creation, so code that runs inside it can tell that the
  // element comes from the network. It is lowered after the catch, so a creation that fails with
  // an ErrorMsg leaves it balanced too.
  ++m_NetworkCreations;
  try {
    made = GetWorldObjectDef(message.configId.c_str(), nullptr, true, true, true, true, 0.0f, nullptr, 0.0f, nullptr,
                             -1);
  } catch (const ErrorMsg& error) {
    Warning("ReceiveNetworkData_AddObject failed: %s", error.message);
    made = nullptr;
  }
  --m_NetworkCreations;
  auto* element = made ? dynamic_cast<WorldElem*>(made->AsElementBase()) : nullptr;
  if (!element || IsUntypedKind(element->GetType())) {
    Warning("None WorldElem in ReceiveNetworkData_AddObject: %s", message.configId.c_str());
    // DelObj works by id, so the world must first confirm that this very element is held under
    // that id; otherwise a different element could be deleted.
    if (element && element->objectId >= 0 && world.GetObjSafe(element->objectId, nullptr, false) == element)
      world.DelObj(element->objectId, true);
    return;
  }
  // A failed move is still fine if the element already sits at the wanted id. In any other case
  // the new element is deleted, because later messages address it by the server's id and would
  // never find it under a local one.
  if (!MoveObjToID(message.pos.obj.id, element) && world.GetObjSafe(message.pos.obj.id, nullptr, false) != element) {
    world.DelObj(element->objectId, true);
    return;
  }
  LoadAddedObject(element, message);
}

// Serves both a new element and a known one that is announced again, so each step must be harmless
// when repeated. An unreadable image gives a warning only: the element stays, with its tag and
// position applied.
void GameNetworkNode::LoadAddedObject(WorldElem* element, const NetMsg::AddObject& message) {
  element->MyRnd = message.tag;
  if (message.hasImage) {
    try {
      File image;
      // The bytes are written into a memory file and read from its start again, so that Load can
      // work on them as on any file. The size leaves 16 bytes to spare and also holds for an empty
      // image.
      image.CreateInMemory(int32_t(message.image.size()) + 16);
      if (!message.image.empty()) image.Write(message.image.data(), int32_t(message.image.size()));
      image.Seek(0);
      String configId;
      // The order follows the layout of the image: the version first, then the configuration name,
      // then the element's own data. The name is read to get past it and is not compared. A
      // version above kNetImageVersion is refused before Load sees the data.
      if (!image.ReadVersion() || !image.ReadString(configId) || image.GetVersion() > kNetImageVersion) {
        Warning("ReceiveNetworkData_AddObject: unreadable image of %s", message.configId.c_str());
      } else {
        element->Load(image, true);
        // Set a second time because Load fills the element from the image; whatever it does to the
        // tag, the one in the message must stand, or FindNetworkObject would not find the element.
        element->MyRnd = message.tag;
        if (auto* creature = dynamic_cast<CreatureObj*>(element)) creature->ResolveLoadedHandles(world);
      }
    } catch (const ErrorMsg& error) {
      Warning("ReceiveNetworkData_AddObject: unreadable image of %s: %s", message.configId.c_str(), error.message);
    }
    // The server's player characters are synchronised as a player's (network mode 3).
    if (auto* creature = AsCreature(element); creature && (creature->IsPlayerCreature() || creature->netSync == 3)) {
      creature->playerCharacter = true;
      creature->netSync = 3;
      // Asked before AddPlayerInfo, because afterwards the character is expected in the list. The
      // answer keeps a character that is announced twice from being reported as joined twice.
      const bool listed = std::any_of(playerInfos.begin(), playerInfos.end(),
                                      [creature](const GameNetworkPlayerInfos& entry) {
                                        return entry.creature.Get() == creature;
                                      });
      AddPlayerInfo(creature);
      if (!listed) OnPlayerJoined(creature);
    }
  }
  // The placement inside the add message is copied into a full position update, so that one method
  // handles both.
  NetMsg::PosUpdate place;
  static_cast<NetMsg::PosUnit&>(place) = message.pos;
  // A new element starts where the server has it.
  element->SetPos(place.x, place.y);
  // The element now stands on the spot, so this normally takes the blending path: the angle is
  // stored as a target rather than set at once.
  ReceiveNetworkData_PosUpdate(place);
}

// Settles one outstanding request of this client: at most one matching entry is erased, and the
// count stops at zero.
void GameNetworkNode::DeleteRequestedIdentifier(const TypedObjIdentifier& identifier) {
  auto found = std::find(m_RequestedSyncList.begin(), m_RequestedSyncList.end(), identifier);
  if (found != m_RequestedSyncList.end()) m_RequestedSyncList.erase(found);
  if (m_NumberOfObjSyncsToReceive > 0) --m_NumberOfObjSyncsToReceive;
}

void GameNetworkNode::ReceiveNetworkData_DeleteObject(const NetMsg::DeleteObject& message) {
  // Built from the message and not from the element, since the element may be missing or already
  // deleted when the identifier is used at the end.
  const TypedObjIdentifier identifier{message.obj.id, message.obj.MyRnd, message.obj.type};
  WorldElem* element = message.obj.id >= 0 ? world.GetObjSafe(message.obj.id, nullptr, false) : nullptr;
  // The client's own character leaves the world only with its level.
  if (!element || IsUntypedKind(element->GetType()) || element == GetMainCharacter()) {
    if (m_LogNetworkTraffic) WriteLog("NetRec: invalid delete objID:%i", message.obj.id);
  } else {
    if (m_LogNetworkTraffic) WriteLog("NetRec: delete objID:%i", message.obj.id);
    // The order matters for a player's character: OnPlayerLeft gets the creature while it still
    // exists, its entries go next, and only then does the world delete it. After DelObj the
    // pointer must not be used.
    if (auto* creature = AsCreature(element); creature && creature->IsPlayerCreature()) {
      OnPlayerLeft(creature);
      playerInfos.erase(std::remove_if(playerInfos.begin(), playerInfos.end(),
                                       [creature](const GameNetworkPlayerInfos& entry) {
                                         return entry.creature.Get() == creature;
                                       }),
                        playerInfos.end());
    }
    world.DelObj(message.obj.id, message.mode != 0);
  }
  // Runs for a refused delete as well: the server has answered the request, and the entry would
  // otherwise stay in the list of awaited elements.
  if (message.requested) DeleteRequestedIdentifier(identifier);
}

void GameNetworkNode::ReceiveNetworkData_DeleteWall(const NetMsg::DeleteWall& message) {
  const TypedObjIdentifier identifier{message.wall.id, message.wall.MyRnd, message.wall.type};
  // Walls are checked and deleted by id through the world's own wall calls, not through the
  // element lookup.
  if (message.wall.id < 0 || !world.IsWall(message.wall.id)) {
    if (m_LogNetworkTraffic) WriteLog("NetRec: invalid delete wall:%i", message.wall.id);
  } else {
    if (m_LogNetworkTraffic) WriteLog("NetRec: delete wall ID:%i", message.wall.id);
    world.DelWall(message.wall.id);
  }
  // As with elements, the request is settled even if the wall was already gone.
  if (message.requested) DeleteRequestedIdentifier(identifier);
}

// --- creatures: animation, health, death, experience, mana ----------------------------------

void GameNetworkNode::ReceiveNetworkData_AnicycleUpdate(const NetMsg::AnicycleUpdate& message) {
  if (m_LogNetworkTraffic >= 2)
    WriteLog("NetRec: anicycle update: objID:%i move:%i  action:%i", message.creatureId, message.moveCycle,
             message.actionCycle);
  CreatureObj* creature = AsCreature(message.creatureId >= 0 ? world.GetObjSafe(message.creatureId, nullptr, false)
                                                              : nullptr);
  if (!creature) return;
  struct Layer {
    int16_t cycle;
    uint16_t value;
    const char* warning;
  };
  // The position in this array is also the index into fadeChannels: 0 is the movement, 1 the
  // action. Swapping the rows would play each cycle on the wrong channel.
  const Layer layers[2] = {{message.moveCycle, message.moveValue, "invalid move anicycle ID received: %i"},
                           {message.actionCycle, message.actionValue, "invalid action anicycle ID received: %i"}};
  for (int layer = 0; layer < 2; ++layer) {
    const Layer& l = layers[layer];
    // A negative cycle means no change for this layer, whose channel keeps what it is playing.
    if (l.cycle < 0) continue;
    // The received number carries both the cycle id and a flag; AnicycleId and AnicycleFlag take
    // it apart.
    const int32_t id = AnicycleId(l.cycle);
    // Tested before PrepareCycle uses the id. One bad layer is skipped with a warning and the
    // other is still applied.
    if (id > kMaxAnicycleId) {
      Warning(l.warning, id);
      continue;
    }
    float speed = UnpackFloat(l.value);
    // An unusable speed becomes normal speed, so the cycle still plays.
    if (!std::isfinite(speed)) speed = 1.0f;
    // The row is loaded and fitted to this model (scaled from the cycle set's units, turned) as
    // the creature's own start of a cycle does it: the raw keys would shrink the model to a
    // speck at its feet.
    creature->PrepareCycle(id);
    // Must follow PrepareCycle for the same id. The layer test makes the last but one argument
    // true only for the movement channel of a creature for which IsPlayer holds.
    creature->fadeChannels[layer].SetSpeedAndLength(id, speed, false, 0.0f, AnicycleFlag(l.cycle),
                                                    layer == 0 && creature->IsPlayer(), true);
  }
}

void GameNetworkNode::ReceiveNetworkData_SetHealth(const NetMsg::SetHealth& message) {
  CreatureObj* creature = FindNetworkCreature(message.creature);
  if (!creature || !std::isfinite(message.health)) {
    if (m_LogNetworkTraffic) WriteLog("NetRec: invalid SetHealth objID:%i", message.creature.id);
    return;
  }
  if (m_LogNetworkTraffic)
    WriteLog("NetRec: SetHealth creature:%i health:%.1f", message.creature.id, double(message.health));
  // The creature's own setter tells the controller of a change above 0.5 first.
  creature->SetHealth(message.health);
}

void GameNetworkNode::ReceiveNetworkData_HealthState(const NetMsg::HealthState& message) {
  CreatureObj* creature = FindNetworkCreature(message.creature);
  GameNetworkPlayerInfos* entry = nullptr;
  // The creature is tested inside the loop because an entry with an empty handle would otherwise
  // match a creature that was not found, both being null.
  for (GameNetworkPlayerInfos& info : playerInfos)
    if (creature && info.creature.Get() == creature) entry = &info;
  if (!entry) {
    if (m_LogNetworkTraffic >= 2) WriteLog("NetRec: invalid health state objID:%i", message.creature.id);
    return;
  }
  if (m_LogNetworkTraffic >= 2)
    WriteLog("NetRec: health state creature:%i state:%X", message.creature.id, unsigned(message.fraction));
  // Only the player's entry is changed; the creature's own health is left to
  // ReceiveNetworkData_SetHealth.
  entry->health = message.fraction;
}

void GameNetworkNode::ReceiveNetworkData_CreatureKilled(const NetMsg::CreatureKilled& message) {
  if (m_LogNetworkTraffic) WriteLog("NetRec: creature killed:%i", message.creature.id);
  CreatureObj* creature = FindNetworkCreature(message.creature);
  // A creature dies once: a repeated message kills nothing a second time.
  if (!creature || creature->IsDead()) return;
  creature->Kill(nullptr, -2);
}

void GameNetworkNode::ReceiveNetworkData_GainXP(const NetMsg::GainXP& message) {
  // The clamp serves the log alone: a huge amount such as 3e9 does not fit an int, so 2e9 is
  // printed. The creature is given the received value.
  if (m_LogNetworkTraffic) WriteLog("NetRec: gain xp:%i", int(std::clamp(message.experience, -2e9f, 2e9f)));
  CreatureObj* creature = FindNetworkCreature(message.creature);
  if (!creature || !std::isfinite(message.experience)) return;
  creature->AddExperience(message.experience, 1);
}

void GameNetworkNode::ReceiveNetworkData_SubtractMana(const NetMsg::SubtractMana& message) {
  if (m_LogNetworkTraffic) WriteLog("NetRec: Subtract Mana: %.1f", double(std::clamp(message.amount, -2e9f, 2e9f)));
  CreatureObj* creature = FindNetworkCreature(message.creature);
  // Zero and negative amounts are refused; a negative one would add mana instead of taking it.
  if (!creature || !std::isfinite(message.amount) || message.amount <= 0.0f) return;
  // The loss is limited to the mana there is. With 30 left and 50 to subtract, 30 are taken and 0
  // remain; a value already below zero is left as it is, since the limit is then 0.
  creature->mana -= std::min(message.amount, std::max(creature->mana, 0.0f));
}

void GameNetworkNode::ReceiveNetworkData_CharLevelChange(const NetMsg::CharLevelChange& message) {
  CreatureObj* creature = FindNetworkCreature(message.creature);
  if (!creature) {
    if (m_LogNetworkTraffic) WriteLog("NetRec: invalid char level change objID:%i", message.creature.id);
    return;
  }
  if (m_LogNetworkTraffic)
    WriteLog("NetRec: char level change: creature %i level:%i", message.creature.id, message.level);
  creature->SetCharacterLevel(message.level);
}

// Revives through the engine first and then tells the server, unless the revive came from there. A
// negative input index stops everything, the notice included.
void GameNetworkNode::ReviveCreature(CreatureObj* creature, int inputIndex) {
  if (inputIndex < 0) return;
  GameCtrl::ReviveCreature(creature, inputIndex);
  // The dedicated server tells its clients itself; a revive the server sent goes back to no one.
  if (!creature || IsDedicatedServer() || m_ReviveFromNetwork) return;
  NetMsg::ReviveCreature message;
  message.creature = WorldCtrl::MakeObjIdentifier(creature);
  // A creature without a controller is sent as kind 0, which ReceiveNetworkData_ReviveCreature
  // ignores, as it acts on kind 1 only.
  message.controlType = creature->controller ? creature->controller->GetKind() : 0;
  if (m_LogNetworkTraffic) WriteLog("NetSend: revive creature:%i", creature->objectId);
  SendUnit(message);
}

void GameNetworkNode::ReceiveNetworkData_ReviveCreature(const NetMsg::ReviveCreature& message) {
  if (m_LogNetworkTraffic) WriteLog("NetRec: revive creature:%i", message.creature.id);
  if (message.controlType != 1) return;
  CreatureObj* creature = FindNetworkCreature(message.creature);
  if (!creature) return;
  if (creature == GetMainCharacter()) {
    // Raised only around this call: ReviveCreature is the same method that reports local revives,
    // and without the mark it would send the server's own revive back to it.
    m_ReviveFromNetwork = true;
    ReviveCreature(creature, mainInputIndex);
    m_ReviveFromNetwork = false;
    return;
  }
  // A fellow player's character is up again; its owner's game revives it.
  creature->ClearDeathState();
}

void GameNetworkNode::ReceiveNetworkData_BloodEffect(const NetMsg::BloodEffect& message) {
  if (m_LogNetworkTraffic >= 2) WriteLog("NetRec: blood effect:%i", message.creatureId);
  CreatureObj* creature =
      AsCreature(message.creatureId >= 0 ? world.GetObjSafe(message.creatureId, nullptr, false) : nullptr);
  // The byte is spread over 0 to 1: 255 gives 1.0 and 51 gives 0.2.
  if (creature) creature->SpawnBloodEffect(float(message.intensity) / 255.0f);
}

// --- creatures: actions, shots and effects ---------------------------------------------------

void GameNetworkNode::ReceiveNetworkData_CreatureCurAction(const NetMsg::CreatureCurAction& message) {
  if (m_LogNetworkTraffic) WriteLog("NetRec: creature %i cur action:%s", message.creatureId, message.action.c_str());
  CreatureObj* creature = AsCreature(world.GetObjSafe(message.creatureId, nullptr, true));
  if (!creature) return;
  // An empty name is a valid message: it clears the creature's current action.
  creature->actionState.actionEntry =
      message.action.empty() ? nullptr : world.GetActionEntry(message.action.c_str(), false);
}

void GameNetworkNode::ReceiveNetworkData_PerformActionShot(const NetMsg::PerformActionShot& message) {
  if (m_LogNetworkTraffic) WriteLog("NetRec: PerformActionShot %s", message.action.c_str());
  // Comes before the lookups, so a late shot is dropped and still corrects serverTimeTarget, even
  // if its action or shooter is unknown here.
  if (IsLateForClock(message.time)) return;
  const ActionEntry* action = message.action.empty() ? nullptr : world.GetActionEntry(message.action.c_str(), false);
  WorldElem* shooter = FindNetworkObject(message.shooter);
  // The index comes from the message, so it must lie within this client's own list of shots: with
  // 3 shots, 0 to 2 are accepted.
  if (!action || !shooter || message.shotIndex < 0 || message.shotIndex >= action->shots.GetCount()) return;
  const ActionShot* shot = action->shots.GetAt(message.shotIndex);
  if (!shot) return;
  // {0, 0}, as the original writer puts it, and {-1, -1} both name no target.
  const bool none = (message.target.id == 0 && message.target.MyRnd == 0) || message.target.id < 0;
  // A target that was named but is not found here also gives null; the shot is then fired without
  // a target rather than dropped.
  WorldElem* target = none ? nullptr : FindNetworkObject(message.target);
  if (target) {
    const Vec2 at = target->GetPos();
    CreatureObj::Shoot(*shot, shooter, nullptr, &at, target);
  } else {
    CreatureObj::Shoot(*shot, shooter, nullptr, nullptr);
  }
}

void GameNetworkNode::ReceiveNetworkData_PerformActionEffect(const NetMsg::PerformActionEffect& message) {
  if (m_LogNetworkTraffic >= 2) WriteLog("NetRec: PerformActionEffect %s", message.action.c_str());
  if (IsLateForClock(message.time)) return;
  const ActionEntry* action = message.action.empty() ? nullptr : world.GetActionEntry(message.action.c_str(), false);
  // Any kind of element can perform the effect; unlike the messages about health or mana, this
  // does not require a creature.
  WorldElem* creature = FindNetworkObject(message.creature);
  if (!action || !creature || message.effectIndex < 0 || message.effectIndex >= action->effects.GetCount()) return;
  if (const ActionEffect* effect = action->effects.GetAt(message.effectIndex))
    CreatureObj::PerformEffectAction(creature, *effect, message.param);
}

// --- equipment, uses, pick-ups ---------------------------------------------------------------

void GameNetworkNode::ReceiveNetworkData_SetEquipment(const NetMsg::SetEquipment& message) {
  if (m_LogNetworkTraffic) WriteLog("NetRec: SetEquipment");
  CreatureObj* creature = FindNetworkCreature(message.creature);
  Inventory* slot = creature ? creature->GetEquipmentInventory(message.slot) : nullptr;
  // At least two bytes are needed, because the version is read from them directly below.
  if (!slot || message.itemImage.size() < 2) return;
  // The version is stored low byte first: the bytes 161 and 0 give 161, and 2 and 1 give 258. It
  // is checked here before an item is made for it.
  const uint16_t version = uint16_t(message.itemImage[0] | (message.itemImage[1] << 8));
  if (version < kOldestItemImageVersion || version > kNetImageVersion) return;
  // The item belongs to this method until AddItem accepts it, so each way out before that has to
  // delete it.
  ItemBase* item = NewItem();
  if (!item) return;
  bool loaded = false;
  try {
    File image;
    // With throwing turned off, a failing file call returns false and ends the chain below at that
    // step. The catch remains for an ErrorMsg raised in spite of that.
    image.SetThrowOnError(false);
    loaded = image.CreateInMemory(int32_t(message.itemImage.size()) + 16) &&
             image.Write(message.itemImage.data(), int32_t(message.itemImage.size())) && image.Seek(0) &&
             image.ReadVersion() && item->Load(image, image.GetVersion(), 0);
    image.Close();
  } catch (const ErrorMsg&) {
    loaded = false;
  }
  // Only items of the game's configuration are worn.
  if (!loaded || !GetItemDef(item->itemId.CStr(), false)) {
    Warning("Invalid SetEquipment received: the item image cannot be read");
    DeleteItem(item);
    return;
  }
  // The slot is emptied only once the new item is loaded and known, so a bad message leaves the
  // worn item in place.
  slot->Clear(true);
  // A negative result means the slot refused the item, which is then still owned here.
  if (slot->AddItem(item) < 0) DeleteItem(item);
  creature->RefreshValues();
}

void GameNetworkNode::ReceiveNetworkData_UseObject(const NetMsg::UseObject& message) {
  if (m_LogNetworkTraffic) WriteLog("NetRec: UseObject %i", message.object.id);
  auto* object = dynamic_cast<WorldElem*>(world.GetObjByTypedIdentifier(
      TypedObjIdentifier{message.object.id, message.object.MyRnd, message.object.type}));
  if (!object) return;
  // Stays at -1 when the message names no user. A user that is named but does not exist ends the
  // use instead of turning it into one without a user.
  int32_t user = -1;
  if (message.user.id >= 0) {
    if (!world.GetObjSafe(message.user.id, nullptr, true)) return;
    user = message.user.id;
  }
  // The engine's use: a client that received the use performs it, never sends it back.
  GameCtrl::UseObject(object, user, message.flag);
}

void GameNetworkNode::ReceiveNetworkData_PickUp(const NetMsg::PickUp& message) {
  CreatureObj* creature = FindNetworkCreature(message.creature);
  WorldElem* item = FindNetworkObject(message.item);
  // Both must still exist with matching tags, so a repeated message for an item that has left the
  // world does nothing.
  if (creature && item) PickUpItem(creature, item);
}

void GameNetworkNode::ReceiveNetworkData_WorldEvent(const NetMsg::WorldEvent& message) {
  if (m_LogNetworkTraffic) WriteLog("NetRec: WorldEvent %i", message.type);
  ReceiveWorldEvent(message);
}

void GameNetworkNode::ReceiveWorldEvent(const NetMsg::WorldEvent& event) {
  if (event.type != WorldEvent::kPickup) return;
  WireReader r(event.data.data(), event.data.size());
  PickupEventRecord record;
  // The order of picker, element and amount mirrors the writing in AddNetEvent; a change to one
  // side needs the same change in the other. Data that ends early is refused before the record is
  // used.
  if (!r.Obj(record.picker) || !r.Obj(record.element) || !r.I32(record.amount)) {
    Warning("Invalid pick-up event of %i bytes", int(event.data.size()));
    return;
  }
  // The event is processed directly and not passed to AddNetEvent, which on a client would send
  // the pick-up to the server again.
  ProcessPickupEvent(record, false);
}

// --- scripts ---------------------------------------------------------------------------------

void GameNetworkNode::ReceiveNetworkData_RunScript(const NetMsg::RunScript& message) {
  if (m_LogNetworkTraffic) WriteLog("NetRec: RunScript %s", message.script.c_str());
  // The variables are set before the script name is checked, and they stay set afterwards: a
  // message without a usable script still changes them. The script needs them in place when it
  // starts.
  for (int i = 0; i < kScriptVariablesSent; ++i) world.SetScriptObject(i, message.variables[size_t(i)]);
  // A zero byte inside the name would cut it short at c_str(), so that "ab", zero, "cd" would run
  // as "ab". Such a name is refused, as is an empty one.
  if (message.script.empty() || std::memchr(message.script.data(), 0, message.script.size())) return;
  world.CallScript(message.script.c_str(), nullptr, 1, 0, "net", 1, IsDedicatedServer() ? 255 : 1);
}

void GameNetworkNode::ReceiveNetworkData_RunScriptFunction(const NetMsg::RunScriptFunction& message) {
  if (m_LogNetworkTraffic) WriteLog("NetRec: RunScriptFunction %s", message.function.c_str());
  if (message.function.empty() || std::memchr(message.function.data(), 0, message.function.size())) return;
  // The flag is tested first, so a call that may come late skips the clock test altogether and
  // leaves serverTimeTarget alone.
  if (!message.runWhenLate && IsLateForClock(message.time)) return;
  WorldElem* owner = nullptr;
  // Only -1 stands for a call without an owner. Any other id must lead to an element with the same
  // tag and type, or the call is dropped, since it would otherwise run for no one.
  if (message.owner.id != -1) {
    owner = dynamic_cast<WorldElem*>(
        world.GetObjByTypedIdentifier(TypedObjIdentifier{message.owner.id, message.owner.MyRnd, message.owner.type}));
    if (!owner) return;
  }
  std::vector<ScriptArgument> arguments(message.arguments.size());
  for (size_t i = 0; i < arguments.size(); ++i) {
    const NetMsg::ScriptValue& value = message.arguments[i];
    // Type 1 is an integer and type 2 a floating-point number; every other type is passed on as
    // text.
    if (value.type == 1) arguments[i].SetInt(value.i);
    else if (value.type == 2) arguments[i].SetDouble(value.f);
    else arguments[i].SetString(value.s.c_str());
  }
  // The owner's functions run with the owner as the caller of the call.
  const int32_t caller = world.GetScriptObject(0);
  // Variable 0 holds the caller's id, or -1 without an owner. Its previous value was saved just
  // before, because a script already under way may rely on it.
  world.SetScriptObject(0, owner ? owner->objectId : -1);
  try {
    DispatchGameScriptFunction(*this, message.function.c_str(), arguments.empty() ? nullptr : arguments.data(),
                               int(arguments.size()), 1);
  } catch (const ErrorMsg& error) {
    // A function this game does not have, or arguments it refuses, are the server's fault.
    Warning("RunScriptFunction %s failed: %s", message.function.c_str(), error.message);
  }
  // Reached after a failed call too, since the catch above ends the ErrorMsg, so the previous
  // caller is put back in both cases.
  world.SetScriptObject(0, caller);
}
