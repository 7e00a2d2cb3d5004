// The game's server controller: construction, checkpoints, the broadcast information, the
// script functions and the game's own client kinds.
#include "server/KorvexGameServer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/ConfigFileReader.h"
#include "core/Log.h"
#include "core/Utf8.h"
#include "net/GameWire.h"
#include "world/creatures/DamageValues_KX.h"
#include "game/rules/SkillTreeEntry.h"
#include "server/KorvexInputCtrl_server.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"

namespace {

// Extends KorvexGameCtrl with the server's share of multiplayer play. A received packet enters at
// DispatchPacket; player input goes through ReceivePlayerInput and ApplyPlayerInput into the
// sender's own KorvexInputCtrl_server, and other kinds fall through to the base. The checkpoint
// element and number are shared state: the script function moves them forward, joining players and
// a checkpoint load are placed by them, and ClearWorld resets them. Data going out is packed by
// hand into fixed-size records, where the order and offsets of the fields are the format.
constexpr float kDegreesToRadians = 0.017453292f;

// Low byte first whatever the host's byte order, so 0x0100 is stored as 00 01. The index is not
// checked: at + 1 must stay below 48.
void PutU16(std::array<uint8_t, 48>& record, size_t at, uint16_t value) {
  record[at] = uint8_t(value & 0xFF);
  record[at + 1] = uint8_t(value >> 8);
}

void PutI32(std::array<uint8_t, 48>& record, size_t at, int32_t value) {
  // The cast to unsigned comes before the shift so that negative values keep their bit pattern: -1
  // becomes four FF bytes.
  for (size_t i = 0; i < 4; ++i) record[at + i] = uint8_t(uint32_t(value) >> (8 * i));
}

}  // namespace

KorvexGameServer::KorvexGameServer() { SetClassName("KorvexGameServer"); }

KorvexGameServer::~KorvexGameServer() {
  m_Checkpoint.Set(nullptr);
  m_CheckpointLoadScript = String();
}

// The number must return to 0 with the element. If it stayed at 5 from the old world,
// ActivateCheckpoint would refuse checkpoints 1 to 4 of the next one. The load script stays, since
// it comes from the constants and not from the world.
void KorvexGameServer::ClearWorld() {
  KorvexGameCtrl::ClearWorld();
  m_Checkpoint.Set(nullptr);
  m_CheckpointNumber = 0;
}

void KorvexGameServer::LoadConstants(ConfigFileReader* reader) {
  KorvexGameCtrl::LoadConstants(reader);
  // Without a reader the script keeps its earlier value; the base has still been called.
  if (reader) reader->GetString("onMuliplayerCheckpointLoad", m_CheckpointLoadScript);
}

bool KorvexGameServer::SaveGame(int type, const char* nextLevel, int startNumber, const char* startName, int flags,
                                wString text, int spare) {
  // Reports success without saving, so a caller that tests the result carries on as after a real
  // save.
  if (IsDedicatedServer()) return true;
  return KorvexGameCtrl::SaveGame(type, nextLevel, startNumber, startName, flags, std::move(text), spare);
}

void KorvexGameServer::ActivateCheckpoint(WorldElem* element, int32_t number) {
  // An equal number passes: with checkpoint 3 current, 2 is ignored, while another element with
  // number 3 replaces the current one. Negative numbers never pass, because the count starts at 0.
  if (!element || number < m_CheckpointNumber) return;
  m_Checkpoint.Set(element);
  m_CheckpointNumber = number;
}

// Answers four names itself, compared without regard to case, and returns true for them even when
// the arguments are bad. Every other name, and a null one, which strcasecmp could not take, goes
// to the base.
bool KorvexGameServer::CallGameScriptFunction(ScriptArgument& result, const char* name, ScriptArgument* arguments,
                                              int count, uint8_t remote) {
  if (!name) return KorvexGameCtrl::CallGameScriptFunction(result, name, arguments, count, remote);
  const bool active = strcasecmp(name, "GetActiveSkill") == 0;
  const bool offensive = strcasecmp(name, "GetOffensiveSkill") == 0;
  const bool defensive = strcasecmp(name, "GetDefensiveSkill") == 0;
  if (active || offensive || defensive) {
    // Set before any lookup, so that each early return below leaves the script an empty string as
    // its result.
    result.SetString("");
    CreatureObj* creature = nullptr;
    if (count < 1) {
      creature = GetMainCharacter();
    } else {
      const int id = arguments[0].GetInt();
      // The cast turns an unknown id and an object that is no creature into the same null, so both
      // end in the warning.
      creature = dynamic_cast<CreatureObj*>(world.GetObjSafe(id, nullptr, false));
      if (!creature) {
        Warning("Invalid object: %i", id);
        return true;
      }
    }
    // A missing main character or a creature driven by another kind of controller gives the empty
    // string without a warning.
    auto* input = creature ? dynamic_cast<KorvexInputCtrl*>(creature->controller) : nullptr;
    if (!input) return true;
    SkillTreeEntry* skill = active ? input->activeSkill : offensive ? input->offensiveSkill : input->defensiveSkill;
    // A hotkey skill takes precedence over the active one; the offensive and defensive queries
    // ignore it.
    if (active && input->hotkeySkill) skill = input->hotkeySkill;
    if (skill && skill->NoSkill != 1) result.SetString(skill->name);
    return true;
  }
  if (strcasecmp(name, "ActivateCheckpoint") == 0) {
    result.SetVoid();
    if (count != 2) {
      ScriptError("Invalid arguments in function %s", name);
      return true;
    }
    WorldElem* element = nullptr;
    // The argument counts as a name only when its type is string; otherwise its integer value is
    // looked up as an object id. If nothing is found, element stays null and ActivateCheckpoint
    // leaves the checkpoint as it was.
    if (const char* elementName = arguments[0].GetString(); elementName && arguments[0].type == kScriptString)
      element = world.FindObjByName(elementName, nullptr);
    else
      element = world.GetObjSafe(arguments[0].GetInt(), nullptr, false);
    ActivateCheckpoint(element, arguments[1].GetInt());
    return true;
  }
  return KorvexGameCtrl::CallGameScriptFunction(result, name, arguments, count, remote);
}

void KorvexGameServer::ReviveCreature(CreatureObj* creature, int revivePoint) {
  KorvexGameCtrl::ReviveCreature(creature, revivePoint);
  // The reset follows the base revival, so input from before it does not carry over to the revived
  // creature. Other controller classes are left alone.
  if (auto* input = creature ? dynamic_cast<KorvexInputCtrl*>(creature->controller) : nullptr) input->ResetInputState();
}

int32_t KorvexGameServer::CreateRemoteInput() {
  auto* input = new KorvexInputCtrl_server(1);
  AddInputCtrl(input, 1);
  // Whether the list took the controller is found by searching for its pointer. The result is the
  // list's id for the entry, not the loop index, and -1 tells the caller that there was no room.
  for (int i = 0; i < inputCtrls.GetCount(); ++i)
    if (inputCtrls.GetAt(i) == input) return inputCtrls.GetIdAt(i);
  delete input;  // the list was full and did not take it
  return -1;
}

void KorvexGameServer::PlaceClientCharacter(CreatureObj* character) {
  if (!character) return;
  // An active checkpoint goes before the level's start position, so late joiners appear where the
  // others have got to. With neither, the character is not moved.
  WorldElem* reference = m_Checkpoint.Get() ? m_Checkpoint.Get() : GetStartPosition();
  if (!reference) return;
  const int32_t client = FindClientOfObject(character->objectId);
  // Consecutive clients fan out 20 units from the reference: client 0 at 0 degrees, client 1 at
  // 45, client 2 at -45, and client 3 at 0 again. PlaceNear takes radians, hence the conversion.
  PlaceNear(reference, character, 20.0f, PlacementAngle(client) * kDegreesToRadians);
}

// Both pointers must be non-null; PlaceClientCharacter and ReceiveLoadCheckpoint check them before
// the call.
void KorvexGameServer::PlaceNear(WorldElem* reference, CreatureObj* character, float distance, float angle) {
  // A few steps of the character's width outwards: beyond them a crowd around the reference
  // blocks every way out as much as the first ring did.
  constexpr int kTries = 8;
  // The minimum of 10 keeps the tries apart for small characters. With radius 3 and a start
  // distance of 20, the tries lie at 20, 30 and so on up to 90.
  const float step = std::max(2.0f * character->GetRadiusForHits(), 10.0f);
  for (int i = 0; i < kTries; ++i, distance += step)
    if (world.PlaceBeside(reference, character, distance, angle)) return;
  const Vec2 at = reference->GetPos();
  character->SetAngle(reference->GetAngle() + angle);
  character->SetPos(at.x, at.y);
}

// Returns false only when the unit cannot be read. Having no checkpoint to go to is not an error.
bool KorvexGameServer::ReceiveLoadCheckpoint() {
  NetMsg::LoadCheckpoint checkpoint;
  if (!ReceiveLastUnit(checkpoint)) return false;
  if (m_LogNetworkTraffic) WriteLog("NetRec: load checkpoint:%i", checkpoint.checkpoint);
  // It moves and revives every player: the log says who asked for it.
  const GameClientInfo* sender = GetClient(m_CurrentClient);
  WriteLog("Player '%s' (client %i) loads the checkpoint for every player",
           sender ? WideToUtf8(sender->Player.Name.CStr()).c_str() : "", m_CurrentClient);
  // The script runs before the checkpoint is read below, so a checkpoint that it activates is
  // already the target of this load.
  if (!m_CheckpointLoadScript.IsEmpty())
    CallScriptForObject(m_CheckpointLoadScript.CStr(), nullptr, "OnMuliplayerCheckpointLoad");
  WorldElem* target = m_Checkpoint.Get();
  if (!target) return true;
  float angle = -45.0f;
  // The angle advances in the loop header, so a client without a character still uses up its
  // direction. The ninth client gets 315 degrees, the same direction as the first one's -45, and
  // PlaceNear then looks further out if that place is taken.
  for (int32_t i = 0; i < m_Clients.GetCount(); ++i, angle += 45.0f) {
    CreatureObj* character = GetClientObject(m_Clients.GetIdAt(i));
    if (!character) continue;
    PlaceNear(target, character, 50.0f, angle * kDegreesToRadians);
    ReviveCreature(character, GetInputCtrlIndex(character->controller));
    // Each character's children are updated inside a game step of its own, after it has been moved
    // and revived; the begin and end calls must stay paired.
    BeginGameStep();
    character->UpdateChildren();
    EndGameStep();
  }
  return true;
}

bool KorvexGameServer::ReceiveDialogAnswer() {
  // The waiting script resumes only once the base has read the answer; after a failed read it
  // keeps waiting.
  if (!KorvexGameCtrl::ReceiveDialogAnswer()) return false;
  dialogGui.ResumeScript();
  return true;
}

void KorvexGameServer::OnObjectAction(WorldElem* object, int32_t action, float parameter) {
  auto* creature = dynamic_cast<CreatureObj*>(object);
  // An infinite or NaN parameter would make the angle NaN, so it is dropped here.
  if (!creature || action != 0x0100 || !std::isfinite(parameter)) return;
  // Going through sine and cosine folds any angle into the range from -pi to pi: 7.0 becomes about
  // 0.717.
  creature->SetAngle(std::atan2(std::sin(parameter), std::cos(parameter)));
}

std::array<uint8_t, 48> KorvexGameServer::FillServerInfo() {
  // Works on a copy: bytes 4 to 35 and 46 to 47 keep what m_ServerInfo holds, and the live values
  // are written over the rest at each call.
  std::array<uint8_t, 48> record = m_ServerInfo;
  PutU16(record, 0, 0x0100);
  PutU16(record, 2, m_NetNode.GetListeningPort());
  PutI32(record, 36, world.levelProgressID);
  PutI32(record, 40, GetDifficulty());
  int32_t inGame = 0;
  // Clients that are still joining are not counted.
  for (int32_t i = 0; i < m_Clients.GetCount(); ++i)
    if (m_Clients.GetAt(i)->JoinState >= kJoinInGame) ++inGame;
  PutU16(record, 44, uint16_t(inGame));
  return record;
}

void KorvexGameServer::EnterGameState() {
  // The old controllers go first, so the AI controller added below is not deleted with them. The
  // skills are loaded before the game is.
  DeleteInputCtrls();
  networkStateFlag = 0;
  AddInputCtrl(new KorvexInputCtrl(3), 3);
  WriteLog("AI Input created");
  gameMode = 0;
  LoadSkills();
  LoadGame(-1, 0, 0);
}

void KorvexGameServer::OnManaUsed(CreatureObj* creature) {
  // The cast picks out remote players: a creature driven by a plain KorvexInputCtrl, such as the
  // AI one, is ignored.
  if (auto* input = creature ? dynamic_cast<KorvexInputCtrl_server*>(creature->controller) : nullptr)
    input->OnManaUsed(creature);
}

std::array<uint8_t, 96> KorvexGameServer::MakeDamageListUnit(CreatureObj* creature, const DamageValues& damage,
                                                              WorldElem* attacker, float hit0, float hit1) {
  // The plain-number form of the game's damage; a record of another class carries only the
  // shared hit effects and its one value as the first amount.
  DamageValues_KX_Clean clean;
  if (auto* kx = dynamic_cast<const DamageValues_KX*>(&damage)) {
    kx->ToClean(clean);
  } else if (auto* plain = dynamic_cast<const DamageValues_KX_Clean*>(&damage)) {
    clean.CopyFrom(*plain);
  } else {
    damage.CopyHitEffectsTo(clean);
    clean.damPhys[0] = damage.GetValue();
  }

  std::vector<uint8_t> bytes;
  // The writes below are the wire layout, so their order must not change. Apart from the two
  // identifiers they take 80 of the 96 bytes, which leaves 16 for both identifiers.
  WireWriter w(bytes);
  ObjIdentifier none;
  w.Obj(creature ? WorldCtrl::MakeObjIdentifier(creature) : none);
  w.Obj(attacker ? WorldCtrl::MakeObjIdentifier(attacker) : none);
  w.F32(hit0);
  w.F32(hit1);
  w.Zeros(4);
  for (float v : {clean.knockback, clean.knockdown, clean.stun, clean.stunTime}) w.F32(v);
  // The flag, the one-byte factor and two zero bytes fill four bytes together, so the floats after
  // them stay at multiples of four from the floats before.
  w.U8(clean.enterHitCycle ? 1 : 0);
  w.U8(clean.dealFactorApplied);
  w.Zeros(2);
  for (float v : {clean.slow, clean.freeze, clean.damPoison, clean.damPoisonTime, clean.weaken, clean.blastKnockDown,
                  clean.healthLeech, clean.manaLeech, clean.inflameDamage, clean.inflameTime})
    w.F32(v);
  w.F32(clean.damPhys[0]);
  w.F32(clean.damPhys[1]);
  std::array<uint8_t, 96> unit{};
  // The copy does not check the size of the unit: a field added above must still fit in 96 bytes.
  // Bytes that are not written stay 0.
  std::copy(bytes.begin(), bytes.end(), unit.begin());
  return unit;
}

void KorvexGameServer::SendCreatureData(CreatureObj* creature, const DamageValues& damage, WorldElem* attacker,
                                        float hit0, float hit1) {
  if (!creature || !creature->IsPlayer()) return;
  const int32_t client = FindClientOfObject(creature->objectId);
  // A player's creature may have no client, and then there is nobody to send to.
  if (client < 0) return;
  // The target must be set before the packet is begun, since it decides who receives the unit.
  SetSendTarget(client, kJoinAddingCharacter);
  const std::array<uint8_t, 96> unit = MakeDamageListUnit(creature, damage, attacker, hit0, hit1);
  if (BeginPacket(kDamageListUnitBytes, 0, kDamageList)) WriteData(unit.data(), kDamageListUnitBytes, false);
}

KorvexInputCtrl_server* KorvexGameServer::GetCurrentClientInput() {
  CreatureObj* character = GetClientObject(m_CurrentClient);
  return character ? dynamic_cast<KorvexInputCtrl_server*>(character->controller) : nullptr;
}

// ---------------------------------------------------------------- the game's client kinds

void KorvexGameServer::DispatchPacket() {
  const uint16_t kind = m_ReceivedHeader.kind;
  if (!KorvexInput::IsInputKind(kind)) {
    KorvexGameCtrl::DispatchPacket();
    return;
  }
  // Checked before ReceivePlayerInput, which allocates a buffer of the size that the sender's
  // header names.
  if (m_ReceivedHeader.bytesPerUnit > KorvexInput::kMaxUnitBytes) {
    RejectPacket("unit size");
    return;
  }
  String name;
  name.Format("Player input 0x%04X", kind);
  if (!IsSenderInGame(name.CStr())) return;
  // Messages for a client without a character or an input controller are read and ignored.
  ReceivePlayerInput(GetCurrentClientInput());
}

bool KorvexGameServer::ReceivePlayerInput(KorvexInputCtrl_server* input) {
  const uint16_t kind = m_ReceivedHeader.kind;
  const int32_t unitBytes = m_ReceivedHeader.bytesPerUnit;
  // One buffer serves all units of the packet; a negative size becomes an empty buffer.
  std::vector<uint8_t> bytes(size_t(unitBytes > 0 ? unitBytes : 0));
  // The loop does not change m_UnitsLeft itself and relies on ReceivePacket to lower it.
  while (m_UnitsLeft > 0) {
    if (ReceivePacket(bytes.data(), unitBytes, 1) != 1) {
      RejectPacket("short unit");
      return false;
    }
    KorvexInput::Unit unit;
    // Units are applied one by one, so those before a malformed unit have already taken effect
    // when the packet is rejected.
    if (!KorvexInput::ReadUnit(kind, bytes.data(), bytes.size(), unit)) {
      RejectPacket("malformed unit");
      return false;
    }
    if (input) ApplyPlayerInput(*input, unit);
  }
  return true;
}

void KorvexGameServer::ApplyPlayerInput(KorvexInputCtrl_server& input, const KorvexInput::Unit& unit) {
  switch (unit.kind) {
    case KorvexInput::kActionAtPosition:
      input.OnActionAtPosition(unit.button, unit.x, unit.y, world.GetStrategyEntry(unit.name.c_str(), false));
      break;
    case KorvexInput::kActionOnObject:
      input.OnActionOnObject(unit.button, world.GetObjByIdentifier(unit.object),
                             world.GetStrategyEntry(unit.name.c_str(), false));
      break;
    case KorvexInput::kActionReleased:
      input.OnActionReleased(unit.button);
      break;
    case KorvexInput::kCursorPosition:
      input.OnCursorPosition(unit.x, unit.y);
      break;
    case KorvexInput::kCursorCleared:
      input.OnCursorCleared();
      break;
    case KorvexInput::kMoveDirection:
      input.OnMoveDirection(unit.x, unit.y);
      break;
    default:
      // The three skill kinds end up here, and their consecutive numbers give the slot: 0xA300 is
      // slot 1, 0xA302 is slot 3. DispatchPacket lets only input kinds through, so a new kind
      // needs its own case above or it would be taken for a slot.
      input.SetSkillSlot(unit.kind - KorvexInput::kSetActiveSkill + 1, FindSkillByName(unit.name.c_str()));
      break;
  }
}

GameCtrl* CreateKorvexGameServer() { return new KorvexGameServer(); }
