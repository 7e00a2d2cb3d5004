// What the world tells the controller, turned into messages to the clients or entries of the
// synchronisation queue.
//
// The object hooks queue their entries for every client that has its checksums (join state
// 7 or more) whatever send target the last sender left, so that no client misses an element
// created or removed while it was not addressed.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/Log.h"
#include "game/data/ActionEntry.h"
#include "game/data/DifficultySettings.h"
#include "server/GameServer.h"
#include "server/ServerConsole.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/VSD_WallIntern.h"

namespace {

// Builds the queue entry for the hooks below. The flag marks an addition; updates and deletions
// both pass false, and a deletion differs by going through QueueDeleteNotice. The typed identifier
// lets one entry format name world elements and walls alike.
NetMsg::SyncRequest MakeRequest(const WorldElemBase* element, bool flag) {
  NetMsg::SyncRequest request;
  request.flags = flag ? 1 : 0;
  request.obj = WorldCtrl::MakeTypedObjIdentifier(element);
  return request;
}

}  // namespace

// Makes no sound on a server: the message is printed to the console as an error text.
void GameServer::PlayGuiErrorSound(String message) { ShowErrorMessage(message); }

// The text is passed as an argument and not as the format, so a percent sign in it is printed as
// it stands.
void GameServer::ShowErrorMessage(const String& text) { ServerPrint("%s", text.CStr()); }

// Queues a new element only while a game step is open. ReceiveUseObject opens a step around the
// engine's use for this reason: what the use creates then reaches the clients. An element with
// netSync 0 stays the server's own.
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

// Works like OnObjectAdded for walls, which have their own index range and lookup; an index
// without a wall is ignored.
void GameServer::OnWallAdded(int wallIndex) {
  if (m_GameStepDepth <= 0) return;
  VSD_WallIntern* wall = GetWorld().GetWallChecked(wallIndex);
  if (!wall) return;
  if (wall->netSync < 1) return;
  for (int i = 0; i < m_Clients.GetCount(); ++i) {
    const int32_t client = m_Clients.GetIdAt(i);
    if (GetClient(client)->JoinState >= kJoinChecksumsSent)
      QueueSyncRequest(client, MakeRequest(wall, true), false, true);
  }
}

// The notice is built from the element itself, so this hook has to run while GetObj still finds
// the object. Once it is out of the world, no client would be told.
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
  // Runs outside a game step and for unsynchronised objects too. A client that kept the id of a
  // deleted character would still pass IsSenderCharacter for it; with -1 that test fails for every
  // id.
  for (int i = 0; i < m_Clients.GetCount(); ++i) {
    GameClientInfo* c = GetClient(m_Clients.GetIdAt(i));
    if (c->Player.MainCharId == objectId) c->Player.MainCharId = -1;
  }
}

// No client record refers to a wall, so unlike OnObjectDeleted there is nothing to clear once the
// early tests fail.
void GameServer::OnWallDeleted(int wallId) {
  if (m_GameStepDepth <= 0) return;
  VSD_WallIntern* wall = GetWorld().GetWallChecked(wallId);
  if (!wall) return;
  if (wall->netSync < 1) return;
  for (int i = 0; i < m_Clients.GetCount(); ++i) {
    const int32_t client = m_Clients.GetIdAt(i);
    if (GetClient(client)->JoinState >= kJoinChecksumsSent) QueueDeleteNotice(client, MakeRequest(wall, false));
  }
}

// Updates need netSync 2 or more, while additions and deletions need only 1. An element at 1 is
// therefore announced and removed at the clients, but its changes are not queued here. Players'
// characters have 3 and pass both tests.
void GameServer::OnObjectUpdated(WorldElem* element) {
  if (m_GameStepDepth <= 0 || !element || element->netSync < 2) return;
  for (int i = 0; i < m_Clients.GetCount(); ++i) {
    const int32_t client = m_Clients.GetIdAt(i);
    if (GetClient(client)->JoinState >= kJoinChecksumsSent)
      QueueSyncRequest(client, MakeRequest(element, false), false, true);
  }
}

// Asks the owning client to do the pick-up and changes nothing in the world. The client answers
// with a world event, and OnWorldEvent then takes the item. The result is false when the picker is
// no client's character.
bool GameServer::SendPickUp(CreatureObj* picker, WorldElem* item) {
  const int32_t client = picker ? FindClientOfObject(picker->objectId) : -1;
  if (client < 0) return false;
  SetSendTarget(client, kJoinInGame);
  NetMsg::PickUp unit;
  unit.creature = WorldCtrl::MakeObjIdentifier(picker);
  unit.item = WorldCtrl::MakeObjIdentifier(item);
  return SendUnit(unit, 0, true);
}

// Sends to whatever target the caller has set, so SetSendTarget must come first, as in
// AddMultiplayerCharacter. The unit carries the place and configuration name as well as the full
// image of the element.
bool GameServer::SendAddObject(WorldElem* element) {
  if (!element) return false;
  NetMsg::AddObject unit;
  unit.pos.obj = WorldCtrl::MakeObjIdentifier(element);
  const Vec2 pos = element->GetPos();
  unit.pos.x = pos.x;
  unit.pos.y = pos.y;
  unit.pos.packedAngle = PackFloat(element->GetAngle());
  // Longer names are cut: of a name of 130 characters the first 126 travel.
  unit.configId = std::string(element->cfgID.CStr()).substr(0, 126);
  unit.tag = element->MyRnd;
  unit.hasImage = 1;
  File file;
  file.CreateInMemory(4096);
  WriteObjectImage(file, element, true);
  // Only the bytes written are copied, not the whole reserved room, and they are taken before
  // Close gives the buffer up.
  unit.image.assign(file.GetBuffer(), file.GetBuffer() + file.GetCurrentSize());
  file.Close();
  return SendUnit(unit);
}

bool GameServer::SendObjNotExisting(const TypedObjIdentifier& identifier) {
  NetMsg::ObjNotExisting unit;
  unit.obj = identifier;
  return SendUnit(unit);
}

// The record comes ready made and goes to the send target already set; the same holds for
// NetSendDeleteWall.
bool GameServer::NetSendDeleteObject(const NetMsg::DeleteObject& record) {
  if (m_LogNetworkTraffic) WriteLog("NetSend: delete objID %i", record.obj.id);
  return SendUnit(record);
}

bool GameServer::NetSendDeleteWall(const NetMsg::DeleteWall& record) {
  if (m_LogNetworkTraffic) WriteLog("NetSend: delete wall ID %i", record.wall.id);
  return SendUnit(record);
}

// --- creature events ---

void GameServer::OnCreatureHealthChanged(CreatureObj* creature, float health) {
  // While a player's character is being created it is not yet assigned to its client, so the owner
  // test below could not recognise it; the flag keeps its first health changes out.
  if (!creature || creatingPlayerCharacter || IsSyncPending(creature)) return;
  // The owner of a player's character keeps its health itself.
  const int32_t owner = creature->IsPlayerCreature() ? FindClientOfObject(creature->objectId) : -1;
  bool due = false;
  for (int32_t n = 0; n < m_Clients.GetCount(); ++n) {
    const int32_t client = m_Clients.GetIdAt(n);
    if (m_Clients.GetAt(n)->JoinState < kJoinChecksumsSent || client == owner) continue;
    // The list is indexed by client id, not by position n, as ids can have gaps. For client 5 an
    // empty list grows to 6 entries.
    if (m_DueHealth.size() <= size_t(client)) m_DueHealth.resize(size_t(client) + 1);
    // Nothing is sent here. The entry is keyed by object id, so three hits on one creature leave
    // one entry per client. It holds the creature, not the health passed in, which only the log
    // below uses.
    m_DueHealth[size_t(client)][creature->objectId] = creature;
    due = true;
  }
  if (due && m_LogNetworkTraffic)
    WriteLog("NetSend: SetHealth: creature %i, health: %.1f", creature->objectId, double(health));
}

bool GameServer::NetSendSetHealth(CreatureObj* creature, float health) {
  NetMsg::SetHealth unit;
  unit.creature = WorldCtrl::MakeObjIdentifier(creature);
  unit.health = health;
  return SendUnit(unit);
}

// The event code and value are ignored: each call that passes the tests goes out as
// CreatureKilled.
void GameServer::OnObjectEvent(CreatureObj* creature, int event, int value) {
  (void)event, (void)value;
  if (!creature || IsSyncPending(creature)) return;
  SetSendTarget(-1, kJoinChecksumsSent);
  NetMsg::CreatureKilled unit;
  unit.creature = WorldCtrl::MakeObjIdentifier(creature);
  SendUnit(unit);
}

void GameServer::OnExperienceGained(CreatureObj* creature, float amount) {
  if (!creature || !creature->IsPlayerCreature()) return;
  for (int i = 0; i < m_Clients.GetCount(); ++i) SendGainXP(m_Clients.GetIdAt(i), GetExperienceShare(amount));
  // The log shows the whole amount gained, not the share that each client was sent.
  if (m_LogNetworkTraffic) WriteLog("NetSend: Gain %i XP", int(std::lround(amount)));
}

// Players with a character set the multiplier, but the sum is divided among all clients, joining
// ones included. With 4 clients, 3 characters, a multiplier of 2 for 3 players and 100 experience,
// each share is 2 * 100 / 4 = 50; the share of the client without a character is not given out. No
// clients gives 0 and avoids the division by zero.
float GameServer::GetExperienceShare(float experience) {
  const int32_t clients = m_Clients.GetCount();
  if (clients <= 0) return 0.0f;
  int32_t players = 0;
  for (int i = 0; i < clients; ++i) players += GetClientObject(m_Clients.GetIdAt(i)) != nullptr;
  return g_DifficultySettings.monsterXPMultiplayerFunc.Evaluate(float(players)) * experience / float(clients);
}

bool GameServer::SendGainXP(int32_t client, float share) {
  CreatureObj* character = GetClientObject(client);
  if (!character) return false;
  SetSendTarget(client, kJoinInGame);
  NetMsg::GainXP unit;
  unit.creature = WorldCtrl::MakeObjIdentifier(character);
  unit.experience = share;
  return SendUnit(unit);
}

void GameServer::OnHitEffect(CreatureObj* creature, float fraction) {
  if (!creature) return;
  // The fraction is scaled to one byte: 0.5 gives 127.5, rounded to 128. Values above 1 end at 255
  // and negative ones at 0 instead of wrapping round in the cast.
  const long rounded = std::lround(double(fraction) * 255.0);
  NetMsg::BloodEffect unit;
  unit.creatureId = creature->objectId;
  unit.intensity = uint8_t(std::clamp(rounded, 0L, 255L));
  // Only players near enough to see the hit are told. With a view radius of 1000 and a creature
  // radius of 30 the reach is 1330; a character at exactly that distance is already left out.
  const float reach = GetWorld().GetViewRadius() * 1.3f + creature->GetRadius();
  const Vec2 at = creature->GetPos();
  for (int i = 0; i < m_Clients.GetCount(); ++i) {
    const int32_t client = m_Clients.GetIdAt(i);
    if (GetClient(client)->JoinState < kJoinInGame) continue;
    CreatureObj* character = GetClientObject(client);
    if (!character) continue;
    const Vec2 d = character->GetPos() - at;
    if (std::sqrt(d.x * d.x + d.y * d.y) - reach >= 0.0f) continue;
    SetSendTarget(client, kJoinInGame);
    SendUnit(unit);
  }
  FlushPacket();
}

void GameServer::OnCreatureShot(CreatureObj* creature, const ActionShot& shot, WorldElem* target) {
  SetSendTarget(-1, kJoinAddingCharacter);
  NetMsg::PerformActionShot unit;
  // The shot's own action entry, which an auto action's shot names as well as a running
  // action's.
  unit.action = shot.owner ? shot.owner->name.CStr() : "";
  unit.shooter = WorldCtrl::MakeObjIdentifier(creature);
  // The action's name and the shot's place in its list together identify the shot, since a pointer
  // means nothing to another process.
  unit.shotIndex = shot.listIndex;
  unit.time = float(GetWorld().GetGameTime());
  // A shot at no element carries two 0 words.
  unit.target = target ? WorldCtrl::MakeObjIdentifier(target) : ObjIdentifier{0, 0};
  SendUnit(unit, NetMsg::Traits<NetMsg::PerformActionShot>::kChannel, true);
}

void GameServer::RelayScriptCall(const char* name, ScriptArgument* arguments, int count, WorldElem* element,
                                 int flag1, int flag2) {
  // Any flag other than 0 counts as set; the first becomes skipIfPending, the second runWhenLate.
  RunScriptFunctionAtClients(name, arguments, count, element, flag1 != 0, flag2 != 0);
}

void GameServer::RunScriptFunctionAtClients(const char* name, ScriptArgument* arguments, int count, WorldElem* owner,
                                            bool skipIfPending, bool runWhenLate) {
  // The call is dropped, not postponed, while its owner waits for synchronisation. A call without
  // an owner is never held back by this test.
  if (owner && skipIfPending && IsSyncPending(owner)) return;
  const uint8_t flags = GetWorld().GetRunningScriptFlags();
  // A value of 255 also has bit 0 set, so it is excepted first and lets the call through; 1 or 3
  // stops it.
  if (flags != 255 && (flags & 1) != 0) return;
  // Queued element changes and the open packet go out first, so that the call does not overtake
  // elements it may refer to. Both belong to the earlier send target and must leave before it
  // changes.
  FlushSyncData();
  FlushPacket();
  SetSendTarget(-1, kJoinChecksumsSent);
  NetSendRunScriptFunction(name, arguments, count, owner, runWhenLate);
}

void GameServer::NetSendRunScriptFunction(const char* name, ScriptArgument* arguments, int count, WorldElem* owner,
                                          bool runWhenLate) {
  NetMsg::RunScriptFunction unit;
  unit.function = name ? name : "";
  // A missing owner is marked by -1 in all three words.
  unit.owner = owner ? WorldCtrl::MakeTypedObjIdentifier(owner) : TypedObjIdentifier{-1, -1, -1};
  unit.runWhenLate = runWhenLate ? 1 : 0;
  unit.time = float(GetGameClock());
  // Without an argument array the count is ignored and the call goes out with no arguments.
  for (int i = 0; arguments && i < count; ++i) {
    const ScriptArgument& a = arguments[i];
    NetMsg::ScriptValue value;
    // A void value travels as the empty text: the wire knows the three value types only.
    value.type = uint8_t(a.type == kScriptInt || a.type == kScriptFloat ? a.type : kScriptString);
    if (a.type == kScriptInt) value.i = a.intValue;
    else if (a.type == kScriptFloat) value.f = a.floatValue;
    else if (a.type == kScriptString) value.s = a.text.CStr();
    unit.arguments.push_back(value);
  }
  if (m_LogNetworkTraffic) WriteLog("NetSend: RunScriptFunction %s", unit.function.c_str());
  SendUnit(unit, NetMsg::Traits<NetMsg::RunScriptFunction>::kChannel, true);
}

// Returns silently when nobody is in game or no client owns the creature; only an id that names no
// creature gives a warning. The last parameter is unused.
void GameServer::RunScriptAtClient(int mainCharId, const char* code, const char* label, uint8_t) {
  if (!AnyClientInGame()) return;
  WorldElem* element = world.GetObjSafe(mainCharId, nullptr, true);
  if (!element || !element->IsCreature()) {
    Warning("Invalid main char ID in 'RunScriptAtClient' (%s)", label ? label : "");
    return;
  }
  const int32_t client = FindClientOfObject(element->objectId);
  if (!IsClientValid(client)) return;
  FlushPacket();
  // A character's own client takes it even while still joining.
  SetSendTarget(client, 1);
  NetMsg::RunScript unit;
  // The server's script objects travel with the text, slot by slot, so the client gets the values
  // that the script's variables have here.
  for (size_t i = 0; i < unit.variables.size(); ++i) unit.variables[i] = world.GetScriptObject(int(i));
  unit.script = code ? code : "";
  SendUnit(unit, NetMsg::Traits<NetMsg::RunScript>::kChannel, true);
}

void GameServer::ShowMessage(const char* text) { DebugMessage(text); }

void GameServer::DebugMessage(const char* text) {
  ScriptArgument argument;
  argument.SetString(text ? text : "");
  // There is no owner, so skipIfPending has no effect in this call.
  RunScriptFunctionAtClients("DebugMessage", &argument, 1, nullptr, true, true);
}

bool GameServer::GetScriptObjectVariable(ScriptArgument& result, const char* name, int index) {
  return GetScriptVariable(result, name, index);
}

bool GameServer::GetScriptVariable(ScriptArgument& result, const char* name, int index) {
  // Everything except mc_ID is left to the base class. The call must name that class: unqualified
  // it would reach the override above, which calls this method again without end.
  if (!name || std::strcmp(name, "mc_ID") != 0) return GameNetworkNode::GetScriptObjectVariable(result, name, index);
  // Index -1 asks for the main character, any other index for the character of that client.
  CreatureObj* main = index == -1 ? GetMainChar() : GetMainCharOfClient(index);
  if (!main) ScriptError("Tried to get mc_ID, but no main character exists");
  result.SetInt(main ? main->objectId : 0);
  return true;
}

void GameServer::OnCreatureEffectAction(CreatureObj* creature, const ActionEffect& effect, int index) {
  SetSendTarget(-1, kJoinAddingCharacter);
  NetMsg::PerformActionEffect unit;
  unit.action = effect.owner ? effect.owner->name.CStr() : "";
  unit.creature = WorldCtrl::MakeObjIdentifier(creature);
  // As with a shot, the action's name and the list index together identify the effect.
  unit.effectIndex = effect.listIndex;
  unit.time = float(GetWorld().GetGameTime());
  unit.param = index;
  SendUnit(unit, NetMsg::Traits<NetMsg::PerformActionEffect>::kChannel, true);
}

void GameServer::OnCreatureValueChanged(CreatureObj* creature, float amount) {
  const int32_t client = creature ? FindClientOfObject(creature->objectId) : -1;
  // Creatures that belong to no client end here, so for them neither the message nor OnManaUsed
  // follows.
  if (client < 0) return;
  SetSendTarget(client, kJoinInGame);
  SendSubtractMana(creature, amount);
  // The creature's input controller hears of the mana it spent (a remote player's releases
  // the skill button of a secondary use).
  OnManaUsed(creature);
}

bool GameServer::SendSubtractMana(CreatureObj* creature, float amount) {
  NetMsg::SubtractMana unit;
  unit.creature = WorldCtrl::MakeObjIdentifier(creature);
  unit.amount = amount;
  if (m_LogNetworkTraffic) WriteLog("NetSend: Subtract Mana: %.1f", double(amount));
  return SendUnit(unit, 0, true);
}

int GameServer::UseObject(WorldElem* object, int userId, int flag) {
  // The engine's use comes first, even for a null object, and its result is returned whatever
  // happens to the message. Code that announces a use itself must call the base method, as
  // ReceiveUseObject does.
  const int result = GameNetworkNode::UseObject(object, userId, flag);
  if (!object) return result;
  NetMsg::UseObject unit;
  unit.object = WorldCtrl::MakeTypedObjIdentifier(object);
  if (userId >= 0) unit.user = WorldCtrl::MakeObjIdentifier(GetWorld().GetObjSafe(userId, nullptr, true));
  // Only the low byte of the flag travels: 256 would arrive as 0.
  unit.flag = uint8_t(flag);
  SetSendTarget(-1, kJoinChecksumsSent);
  SendUnit(unit, 0, true);
  if (m_LogNetworkTraffic) WriteLog("NetSend: UseObject %i", object->objectId);
  return result;
}

CreatureObj* GameServer::GotoLevel(const char* level, int startNumber, const char* startName) {
  // Set before the loop because SendLoadLevelRequest sends levelStartTime as the game time of the
  // new level.
  levelStartTime = GetWorld().GetGameTime();
  for (int i = 0; i < m_Clients.GetCount(); ++i) {
    const int32_t client = m_Clients.GetIdAt(i);
    GameClientInfo* c = GetClient(client);
    // A client still joining was sent the old level: it is sent the new one as well, or it
    // would finish its join in a level the server no longer runs. Its requests name elements
    // of the old level.
    if (c->JoinState < kJoinLevelRequested) continue;
    RemoveClientObjects(client);
    // Going back to this state makes the client's next LevelLoaded acceptable, and the join runs
    // again from the checksums to a new character. Until it is finished, IsSenderInGame refuses
    // the client's game-play messages.
    if (SendLoadLevelRequest(String(level ? level : ""), client, GetWorld().randomSeed))
      c->JoinState = kJoinLevelRequested;
  }
  // The requests leave before the server starts its own loading, so the clients need not wait for
  // it.
  FlushPacket();
  const bool inStep = m_GameStepDepth > 0;
  // The step is closed during the change so that the hooks above do not queue the old level's
  // removals and the new level's elements; the clients load the level themselves.
  if (inStep) EndGameStep();
  CreatureObj* result = GameNetworkNode::GotoLevel(level, startNumber, startName);
  // The players' characters went with the old level; each is made anew when its client has
  // loaded the new one.
  for (int i = 0; i < m_Clients.GetCount(); ++i) GetClient(m_Clients.GetIdAt(i))->Player.MainCharId = -1;
  // The caller opened the step and will close it, so it has to be open again on return.
  if (inStep) BeginGameStep();
  return result;
}
