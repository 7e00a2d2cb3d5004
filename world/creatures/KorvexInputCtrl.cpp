// The player's controller: construction and reset, the hero's two commands (move and attack)
// and their ends, the input buttons and skill hotkeys read every frame, the dodge keys, the
// first Default entry of an attack strategy, and the reach and blocked-move tests of a go-to
// command.
#include "world/creatures/KorvexInputCtrl.h"

#include <algorithm>
#include <cmath>

#include "core/Time.h"
#include "engine/gui/RVM_InputMouse.h"
#include "game/data/BalanceConstants.h"
#include "game/data/KI_Strategy.h"
#include "game/rules/KorvexGameCtrl.h"
#include "game/rules/SkillTreeEntry.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj_KX.h"

namespace {

// The history keeps at least one bucket (a short averaging time would give none) and at most
// this many (a day at two buckets a second), whatever the constants file says.
constexpr int kMaxHistoryBuckets = 2 * 86400;
// The offset of the ground point without a hero or without the aim height.
constexpr float kDefaultGroundOffset = 0.0f;
// A go-to element is within reach inside its use size plus this margin.
constexpr float kUseReachMargin = 64.0f;
// A blocker whose radius plus this margin covers the go-to point ends the go-to command.
constexpr float kBlockedPointMargin = 10.0f;

int HistoryBucketsFor(float window) {
  const double buckets = double(window) * 2.0;
  if (!(buckets >= 1.0)) return 1;  // also a window that is no number
  return buckets >= double(kMaxHistoryBuckets) ? kMaxHistoryBuckets : int(buckets);
}

bool MouseButtonDown(int button) { return g_Mouse && button >= 0 && button < 8 && g_Mouse->GetButton(button) != 0; }

}  // namespace

KorvexInputCtrl::KorvexInputCtrl(int kind) : InputCtrl(kind) {
  SetClassName("KorvexInputCtrl");
  historyWindow = g_BalanceConstants.damageDealAverageTime;
  historyCount = HistoryBucketsFor(historyWindow);
  damageHistory = new float[size_t(historyCount)]();
  historyTime = 0.0f;
  Reset();
}

KorvexInputCtrl::~KorvexInputCtrl() {
  delete[] damageHistory;
  damageHistory = nullptr;
  historyCount = 0;
  moveElement.Set(nullptr);
  attackElement.Set(nullptr);
}

KorvexGameCtrl* KorvexInputCtrl::GetKorvexGameCtrl() const { return dynamic_cast<KorvexGameCtrl*>(GetGameCtrl()); }

CreatureObj_KX* KorvexInputCtrl::GetHero() { return dynamic_cast<CreatureObj_KX*>(GetMainCreature()); }

// --- reset and the ends of the commands ---------------------------------------------------------

void KorvexInputCtrl::Reset() {
  ResetInputState();
  lastMouseSendTime = -1.0;
  activeSkill = defensiveSkill = offensiveSkill = nullptr;
  std::fill(std::begin(held), std::end(held), uint8_t(0));
  std::fill(std::begin(releasePending), std::end(releasePending), uint8_t(0));
  InputCtrl::Reset();
}

void KorvexInputCtrl::ResetInputState() {
  if (damageHistory) std::fill(damageHistory, damageHistory + historyCount, 0.0f);
  historyTime = 0.0f;
  ClearMoveCommand();
  StopAttack();
  attackStartTime = kNoAttackTime;
  noMoveCounter = 0.0f;
  dodgeKeyTime = -1.0;
  entryExecuted = false;
  lastAim[0] = lastAim[1] = 0.0f;
  skillUseCount = 0;
}

void KorvexInputCtrl::ClearMoveCommand() {
  moveCommand = 0;
  moveElement.Set(nullptr);
  movePoint[0] = movePoint[1] = 0.0f;
  resumeMove = false;
}

void KorvexInputCtrl::ResetHeroAI() {
  entryExecuted = false;
  if (CreatureObj* hero = GetMainCreature()) hero->ResetAIDecisions();
}

void KorvexInputCtrl::StopAttack() {
  attackCommand = 0;
  attackStartTime = kNoAttackTime;
  attackStrategy = weaponStrategy = nullptr;
  skillAttack = inPlaceUsed = entryExecuted = false;
  attackElement.Set(nullptr);
  ResetHeroAI();
}

void KorvexInputCtrl::Disable(bool stopCreatures) {
  if (disableCount == 0) {
    ClearMoveCommand();
    StopAttack();
  }
  InputCtrl::Disable(stopCreatures);
}

void KorvexInputCtrl::StopPlayerAttack() {
  if (GetMainCreature()) StopAttack();
}

void KorvexInputCtrl::DropPlayerOrders() {
  if (kind != 1) return;
  ClearMoveCommand();
  StopAttack();
}

// --- the commands -------------------------------------------------------------------------------

namespace {

// A network client that plays on the server: its commands go to the server as well.
bool IsRunningNetworkClient(KorvexGameCtrl* game) {
  return game && game->IsMultiplayer() && !game->IsDedicatedServer() && game->GetConnectionState() >= 10;
}

}  // namespace

void KorvexInputCtrl::GoToPoint(float x, float y) {
  ResetHeroAI();
  primaryReleased = false;
  moveCommand = 1;
  moveElement.Set(nullptr);
  movePoint[0] = x;
  movePoint[1] = y;
  resumeMove = false;
  KorvexGameCtrl* game = GetKorvexGameCtrl();
  if (!game || !game->allowMoveAndAttack) StopAttack();
  if (IsRunningNetworkClient(game)) SendPointCommand(0, x, y);
}

void KorvexInputCtrl::GoToElement(WorldElem* element) {
  ResetHeroAI();
  primaryReleased = false;
  moveCommand = 2;
  moveElement.Set(element);
  movePoint[0] = movePoint[1] = 0.0f;
  resumeMove = false;
  KorvexGameCtrl* game = GetKorvexGameCtrl();
  if (!game || !game->allowMoveAndAttack) StopAttack();
  if (IsRunningNetworkClient(game)) SendTargetCommand(0, element);
}

bool KorvexInputCtrl::BeginAttack(KI_Strategy* strategy, bool bySkill, int command) {
  CreatureObj* hero = GetMainCreature();
  if (!hero) return false;
  KorvexGameCtrl* game = GetKorvexGameCtrl();
  if (!CanUseStrategy(hero, strategy)) {
    if (game) game->ShowNoManaMessage();
    return false;
  }
  if (auto* kx = dynamic_cast<CreatureObj_KX*>(hero)) kx->shieldRechargeTimer = 0.0f;
  ResetHeroAI();
  skillUseCount = 0;
  attackReleased = false;
  attackCommand = command;
  attackStrategy = strategy;
  skillAttack = bySkill;
  attackStartTime = GetTimeSinceStart();
  return true;
}

void KorvexInputCtrl::AttackElement(WorldElem* element, KI_Strategy* strategy, bool bySkill) {
  if (!BeginAttack(strategy, bySkill, 3)) return;
  attackElement.Set(element);
  attackPoint[0] = attackPoint[1] = 0.0f;
  if (!bySkill) weaponStrategy = strategy;
  KorvexGameCtrl* game = GetKorvexGameCtrl();
  // An attack ends the walk to an element, not the walk to a point.
  if ((!game || !game->allowMoveAndAttack) && moveCommand == 2) ClearMoveCommand();
  if (IsRunningNetworkClient(game)) SendTargetCommand(bySkill ? 2 : 1, element);
}

void KorvexInputCtrl::AttackPoint(KI_Strategy* strategy, bool bySkill, float x, float y) {
  // A skill used while the weapon attack on an element is held goes to the same element.
  if (attackCommand == 3 && !skillAttack && bySkill && held[1]) {
    AttackElement(attackElement.Get(), strategy, true);
    return;
  }
  if (!BeginAttack(strategy, bySkill, 4)) return;
  attackElement.Set(nullptr);
  attackPoint[0] = x;
  attackPoint[1] = y;
  KorvexGameCtrl* game = GetKorvexGameCtrl();
  if ((!game || !game->allowMoveAndAttack) && moveCommand == 2) ClearMoveCommand();
  if (IsRunningNetworkClient(game)) {
    SendPointCommand(bySkill ? 2 : 1, x, y);
    releasePending[3] = 1;
  }
}

// --- what the commands ask ----------------------------------------------------------------------

bool KorvexInputCtrl::CanUseStrategy(CreatureObj* creature, KI_Strategy* strategy) {
  // Without a strategy there is no action whose mana could be missing.
  if (!strategy) return true;
  KorvexGameCtrl* game = GetKorvexGameCtrl();
  return !game || game->HasManaForStrategy(strategy, creature);
}

bool KorvexInputCtrl::CanUseSkill(CreatureObj* creature, SkillTreeEntry* skill) {
  if (!skill || !skill->strategy) return true;
  return CanUseStrategy(creature, skill->strategy);
}

void KorvexInputCtrl::PickUpTarget(CreatureObj* creature) {
  KorvexGameCtrl* game = GetKorvexGameCtrl();
  if (game && creature) game->PickUpItem(creature, moveElement.Get());
}

bool KorvexInputCtrl::RunDefaultStrategyEntry(CreatureObj* creature, KI_Strategy* strategy, bool execute,
                                              bool inPlace) {
  if (!creature) return false;
  if (!strategy) {
    Warning("No strategy specified for player attack");
    StopAttack();
    return false;
  }
  const KI_StratBlock& defaults = strategy->blocks[kEventDefault];
  if (defaults.GetCount() == 0) {
    const KI_Strategy* named = attackStrategy ? attackStrategy : strategy;
    Warning("Strategy '%s' has no Default action entry", named->name.CStr());
    StopAttack();
    return false;
  }
  const KI_StratEntry& entry = *defaults.GetAt(0);
  // The attack stays; it is tried again while it is recent or its button is held.
  if (!CanUseStrategy(creature, strategy)) return false;
  if (execute) {
    lastAim[0] = attackPoint[0];
    lastAim[1] = attackPoint[1];
    creature->ExecuteStrategyEntry(attackPoint, entry, nullptr, false);
  } else if (inPlace) {
    // The action entry starts where the hero stands.
    lastAim[0] = attackPoint[0];
    lastAim[1] = attackPoint[1];
    creature->DoAction(6, entry.id.CStr(), nullptr, 0, 0.0f);
  } else {
    WorldElem* target = attackElement.Get();
    creature->ExecuteStrategyEntry(nullptr, entry, target, false);
    if (target) {
      const Vec2 p = target->GetPos();
      lastAim[0] = p.x;
      lastAim[1] = p.y;
    }
  }
  // The command is no longer recent once its entry ran.
  attackStartTime = kNoAttackTime;
  return true;
}

bool KorvexInputCtrl::IsMoveTargetInReach() {
  CreatureObj* hero = GetMainCreature();
  WorldElem* element = moveElement.Get();
  if (!hero || !element) return false;
  if (!CreatureObj::IsPickUpItem(element) && !element->IsTargetable()) return false;
  const Vec2 from = hero->GetPos(), at = element->GetPos();
  const float d = Length(from - at);
  if (!(d < element->GetUseSize() + kUseReachMargin)) return false;
  const float r = element->GetRadiusForHits();
  if (d > r && world) {
    // The hero must see the element's rim on its side.
    const Vec2 rim = at + (from - at) / d * r;
    if (!world->TraceLine(hero, nullptr, WorldCtrl::kTraceWalls | WorldCtrl::kTraceSight, 0, nullptr, -1, -9e9f, from.x,
                          from.y, rim.x, rim.y))
      return false;
  }
  return true;
}

void KorvexInputCtrl::OnMoveBlocked(WorldElem* element) {
  if (kind != 1 || held[0] || !element) return;
  // The walk to an element that offers nothing to use or pick up (a villager without a use)
  // would press on against it for ever: it ends when the hero runs into that element.
  if (moveCommand == 2) {
    if (element == moveElement.Get() && !CreatureObj::IsPickUpItem(element) && !element->IsTargetable())
      ClearMoveCommand();
    return;
  }
  if (moveCommand != 1) return;
  // Walls and effects reach here only through their element (the creature resolves them).
  const int type = element->GetType();
  if (type == kElemNone || type == kElemEffect || type == kElemWall) return;
  // The player clicked on that object and the hero has run into it.
  if (element->IsPointInReach(movePoint[0], movePoint[1], kBlockedPointMargin)) ClearMoveCommand();
}

// --- the input of a frame -----------------------------------------------------------------------

bool KorvexInputCtrl::GetMouseGroundPoint(float* out, bool atAimHeight) {
  GameCtrl* game = GetGameCtrl();
  if (!game || !out) return false;
  float offset = kDefaultGroundOffset;
  // The aim height: half the hero's visual height, where its shots and spells leave it.
  if (CreatureObj* hero = GetMainCreature(); hero && atAimHeight) offset = hero->GetVSize() * 0.5f;
  Vec2 point;
  if (!game->GetMouseTerrainPos(point, offset)) return false;
  out[0] = point.x;
  out[1] = point.y;
  return true;
}

bool KorvexInputCtrl::GetMouseAimPoint(float* out) {
  if (!out) return false;
  // The ray through a creature's upper body meets the plane at the aim height past the
  // creature, and the hero would turn past it: the creature under the cursor is aimed at where
  // it stands, as a click on it aims.
  KorvexGameCtrl* game = GetKorvexGameCtrl();
  CreatureObj* hero = GetMainCreature();
  WorldElem* hovered = game ? game->GetHoveredElement() : nullptr;
  if (hovered && hovered->GetType() == kElemCreature && KorvexGameCtrl::IsHostileToHero(hero, hovered)) {
    const Vec2 p = hovered->GetPos();
    out[0] = p.x;
    out[1] = p.y;
    return true;
  }
  return GetMouseGroundPoint(out, true);
}

void KorvexInputCtrl::ReadInputButtons() {
  SkillTreeEntry* previous = hotkeySkill;
  hotkeySkill = nullptr;
  KorvexGameCtrl* game = GetKorvexGameCtrl();
  if (!game) {
    std::fill(std::begin(held), std::end(held), uint8_t(0));
    return;
  }
  const bool guiClosed = game->IsMainGuiClosed();
  const auto actionHeld = [&](const char* name) {
    VirtualKey key;
    return GetActionKey(name, key) && IsKeyDown(key, true);
  };
  // A later hotkey wins.
  for (int i = 1; i <= KorvexGameCtrl::kSkillHotkeyCount; ++i) {
    SkillTreeEntry* skill = game->GetSkillHotkey(i - 1);
    if (!skill || !guiClosed) continue;
    String name;
    name.Format("SkillDirect%i", i);
    if (actionHeld(name.CStr())) hotkeySkill = skill;
  }
  // A newly held hotkey uses its skill at once, as a click of the skill button would.
  if (!game->skipHotkeysOnce && hotkeySkill && hotkeySkill != previous)
    game->OnWorldClick(game->skillActionButton, false);
  held[1] = MouseButtonDown(game->secondaryButton) ? 1 : 0;
  held[0] = MouseButtonDown(game->primaryButton) ? 1 : 0;
  held[2] = hotkeySkill || MouseButtonDown(game->skillActionButton) || (guiClosed && actionHeld("Attack2")) ? 1 : 0;
  held[3] = guiClosed && actionHeld("AttackSwitch") ? 1 : 0;
}

void KorvexInputCtrl::GetDirectionKeys(int32_t* out) {
  if (!out) return;
  out[0] = out[1] = 0;
  GameCtrl* game = GetGameCtrl();
  if (!game || !game->IsMainGuiClosed()) return;
  // A mouse binding counts also over a window.
  const auto count = [&](const char* name) {
    VirtualKey key;
    return GetActionKey(name, key) && IsKeyDown(key, false) ? 1 : 0;
  };
  out[0] = count("Up") - count("Down");
  out[1] = count("Right") - count("Left");
}

float* KorvexInputCtrl::GetDodgeDirection(float* out, CreatureObj* creature) {
  if (!out) return out;
  out[0] = out[1] = 0.0f;
  KorvexGameCtrl* game = GetKorvexGameCtrl();
  auto* hero = dynamic_cast<CreatureObj_KX*>(creature);
  if (!game || !hero) return out;
  if (game->debugFreeCamera || hero->dodgeEnergy + 0.0001f < 1.0f) return out;

  // The Dodge key dodges toward the ground point under the mouse.
  if (VirtualKey dodge; GetActionKey("Dodge", dodge) && IsKeyPressed(dodge, false, false)) {
    float point[2];
    if (GetMouseGroundPoint(point, false)) {
      const Vec2 p = hero->GetPos();
      out[0] = point[0] - p.x;
      out[1] = point[1] - p.y;
    }
    return out;
  }

  // The direction keys: one key dodges DodgeTimeFrame after its press, a second key within
  // that time at once in the combined direction.
  bool hit = false;
  for (const char* name : {"Left", "Right", "Up", "Down"})
    if (VirtualKey key; GetActionKey(name, key) && IsKeyPressed(key, true, false)) hit = true;
  const double now = GetTimeSinceStart();
  const bool pending = dodgeKeyTime >= 0.0;
  if (hit && !pending) {
    dodgeKeyTime = now;
    GetDirectionKeys(dodgeKeyDirection);
    return out;
  }
  if (hit) {
    GetDirectionKeys(dodgeKeyDirection);
  } else if (!pending || now - dodgeKeyTime <= double(g_BalanceConstants.dodgeTimeFrame)) {
    return out;
  }
  dodgeKeyTime = -1.0;
  const float x = float(dodgeKeyDirection[0]), y = float(dodgeKeyDirection[1]);
  const float a = world ? world->GetCameraAngle() : 0.0f;
  out[0] = x * std::cos(a) - y * std::sin(a);
  out[1] = y * std::cos(a) + x * std::sin(a);
  return out;
}
