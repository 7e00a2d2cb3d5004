// The game's behaviour at the network node's hooks: the skill slots told to the server when the
// client enters the running game, the damage list the server sends, the arrival of the
// client's own hero, the character image sent when joining, and what a lost connection, a
// disconnect and a joining or leaving player do.
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <memory>

#include "core/File.h"
#include "core/WideFormat.h"
#include "game/control/Localisation.h"
#include "game/rules/DedicatedServer.h"
#include "game/rules/KorvexGameCtrl.h"
#include "game/rules/SkillTreeEntry.h"
#include "platform/win32/ShellExecute.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/DamageValues_KX.h"
#include "world/creatures/KorvexInputCtrl.h"

namespace {

constexpr uint16_t kSkillSlotKinds[4] = {0, 0xA300, 0xA301, 0xA302};
// Slots in the order the running game reports them: active, defensive, offensive.
constexpr int kSlotsOnEntering[3] = {1, 3, 2};
constexpr const char* kCharacterFile = "character.sv";
constexpr int32_t kCharacterImageRoom = 0x1000;

float FloatAt(const uint8_t* bytes, int offset) {
  float value = 0.0f;
  std::memcpy(&value, bytes + offset, 4);
  return std::isfinite(value) ? value : 0.0f;
}

int32_t IntAt(const uint8_t* bytes, int offset) {
  int32_t value = 0;
  std::memcpy(&value, bytes + offset, 4);
  return value;
}

// The GUI text of the name in section "net_msg", coloured, with the player's name in it.
wString FormatPlayerLine(const char* textName, ...) {
  const wString format = wString(u"|c5F9") + GetGuiText("net_msg", textName);
  char16_t text[512];
  va_list arguments;
  va_start(arguments, textName);
  FormatWideText(text, 512, format.CStr(), arguments);
  va_end(arguments);
  return wString(text);
}

}  // namespace

// --- skill slots -----------------------------------------------------------------------------

String KorvexGameCtrl::GetSlotSkillName(int type) {
  CreatureObj* hero = GetMainCharacter();
  auto* input = hero ? dynamic_cast<KorvexInputCtrl*>(hero->controller) : nullptr;
  const SkillTreeEntry* skill = input ? input->GetSlotSkill(type, false, false) : nullptr;
  return skill && !skill->NoSkill ? skill->name : String();
}

bool KorvexGameCtrl::SendSkillSlot(int type, const String& name) {
  if (type < 1 || type > 3) return false;
  if (!BeginPacket(-1, 0, kSkillSlotKinds[type])) return false;
  const bool written = SendString(name);
  return FlushPacket() && written;
}

void KorvexGameCtrl::SetConnectionState(int32_t state) {
  KorvexGameCtrlBase::SetConnectionState(state);
  // The player record that the next frame sends names the current character.
  if (state == eConnected) {
    playerConfigId = playerCharacterConfig;
    playerName = currentCharacterName;
    // A game started without the menu (the test character) plays the hero it made.
    if (playerConfigId.IsEmpty())
      if (CreatureObj* hero = GetMainCharacter()) playerConfigId = hero->cfgID;
  }
  if (state != eRunningGame) return;
  CreatureObj* hero = GetMainCharacter();
  if (!hero || !hero->controller) return;
  // A network game's hero is never loaded from a save, which is where a game fills the hero's
  // empty skill slots with his learned skills: without this his active slot stayed empty, and
  // the skill key and the skill button did nothing. Filled once the server takes the
  // client's player input, and told to it with the other slots.
  FillEmptySkillSlots();
  for (int type : kSlotsOnEntering) SendSkillSlot(type, GetSlotSkillName(type));
}

// --- the damage list -------------------------------------------------------------------------

void KorvexGameCtrl::DispatchPacket() {
  if (!IsDedicatedServer() && GetReceivedHeader().kind == kDamageListKind) {
    ReceiveDamageList();
    return;
  }
  KorvexGameCtrlBase::DispatchPacket();
}

void KorvexGameCtrl::ReceiveDamageList() {
  // Every unit is the whole record: a shorter one would apply fields the server never sent.
  if (GetReceivedHeader().bytesPerUnit != kDamageListUnitBytes) {
    RejectPacket("unit size");
    return;
  }
  std::unique_ptr<DamageValues> values(NewDamageValues());
  auto* damage = dynamic_cast<DamageValues_KX*>(values.get());
  while (GetUnitsLeft() > 0) {
    uint8_t unit[kDamageListUnitBytes] = {};
    if (ReceivePacket(unit, kDamageListUnitBytes, 1) != 1) {
      RejectPacket("short unit");
      return;
    }
    const ObjIdentifier target{IntAt(unit, 0), IntAt(unit, 4)};
    const ObjIdentifier source{IntAt(unit, 8), IntAt(unit, 12)};
    auto* victim = dynamic_cast<CreatureObj_KX*>(world.GetObjByIdentifier(target));
    if (!victim || victim->GetType() != kElemCreature || !damage) continue;
    WorldElem* attacker = source.id >= 0 ? world.GetObjByIdentifier(source) : nullptr;
    const Vec2 position{FloatAt(unit, 16), FloatAt(unit, 20)};
    damage->knockback = FloatAt(unit, 28);
    damage->knockdown = FloatAt(unit, 32);
    damage->stun = FloatAt(unit, 36);
    damage->stunTime = FloatAt(unit, 40);
    damage->enterHitCycle = unit[44] != 0;
    damage->dealFactorApplied = unit[45];
    damage->slow = FloatAt(unit, 48);
    damage->freeze = FloatAt(unit, 52);
    damage->damPoison = FloatAt(unit, 56);
    damage->damPoisonTime = FloatAt(unit, 60);
    damage->weaken = FloatAt(unit, 64);
    damage->blastKnockDown = FloatAt(unit, 68);
    damage->healthLeech = FloatAt(unit, 72);
    damage->manaLeech = FloatAt(unit, 76);
    damage->inflameDamage = FloatAt(unit, 80);
    damage->inflameTime = FloatAt(unit, 84);
    damage->damPhys[0].value = FloatAt(unit, 88);
    damage->damPhys[1].value = FloatAt(unit, 92);
    victim->RunOnDamageScript(damage, attacker);
    victim->ApplyDamage(damage, attacker, &position, -2);
  }
}

// --- the hero ------------------------------------------------------------------------------

void KorvexGameCtrl::ReceiveNetworkData_SetMainChar(const NetMsg::SetMainChar& message) {
  if (GetMainCharacter()) return;
  if (!IsMultiplayerCharacterMode() && !IsMultiplayer()) {
    Error("Internal error: ReceiveNetworkData_SetMainChar without multiplayer game");
    return;
  }
  // The character the player record named, which the server made for this client.
  auto* hero = dynamic_cast<CreatureObj_KX*>(GameNetworkNode::AddMultiplayerCharacter(playerConfigId.CStr()));
  if (!hero) return;
  SetMainCharacter(hero);
  File character;
  if (character.Open(GetProfileFolder() + kCharacterFile, true, File::kDiskInMemory, false)) {
    ReadCharacterSv(character, hero);
    character.Close();
  }
  KorvexGameCtrlBase::ReceiveNetworkData_SetMainChar(message);
  RestartSkillSlotEffects();
  if (KI_Strategy* strategy = hero->ChooseWeaponStrategy()) hero->SetStrategy(strategy);
}

bool KorvexGameCtrl::SendMainCharacter(bool checkOnly) {
  if (!IsMultiplayerCharacterMode()) return false;
  File character;
  if (!character.Open(GetProfileFolder() + kCharacterFile, true, File::kDiskInMemory, false)) return false;
  if (checkOnly) return true;
  // Read through the character file's own rules (the multiplayer ones included), then written
  // as the image the server reads.
  CreatureObj_KX creature;
  const bool read = ReadCharacterSv(character, &creature);
  character.Close();
  if (!read) return false;
  File image;
  image.CreateInMemory(kCharacterImageRoom);
  image.WriteVersion(kNetImageVersion);
  creature.Save(image, true);
  return WriteData(image.GetBuffer(), image.GetCurrentSize(), false);
}

// --- connection events ---------------------------------------------------------------------

void KorvexGameCtrl::OnConnectionLost() {
  world.RunInlineScript("scripts/onDisconnect.c", nullptr, 0.0f, 0, "onDisconnect", 0);
}

void KorvexGameCtrl::Disconnect() {
  if (!IsDedicatedServer()) SaveCharacter(0);
  KorvexGameCtrlBase::Disconnect();
}

void KorvexGameCtrl::OnPlayerJoined(CreatureObj* creature) {
  if (!creature) return;
  AddNetMessage(FormatPlayerLine("player_joined", creature->GetDisplayName().CStr()));
  m_LastSentHealth = -1;
}

void KorvexGameCtrl::OnPlayerLeft(CreatureObj* creature) {
  if (!creature) return;
  AddNetMessage(FormatPlayerLine("player_left", creature->GetDisplayName().CStr()));
}

bool KorvexGameCtrl::StartDedicatedServer(String level, int difficulty, String name, int* processId) {
  return platform::StartDetachedProcess(FindServerProgram(RunningProgramFolder()),
                                       DedicatedServerArguments(level, difficulty, name), processId);
}
