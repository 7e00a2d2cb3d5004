#pragma once
// The game's input controller, one for the player (kind 1) and one for the AI (kind 3). The AI
// controller runs the inherited AI road. The player's controller reads the input buttons, the
// skill hotkeys and the dodge keys every frame and carries out the hero's two commands: a move
// command (go to a ground point, or go to an element and pick it up or use it) and an attack
// command (attack an element or a ground point with a strategy, whose first Default entry runs
// through the AI's own entry execution). It also keeps the hero's skill slots and a history of
// the damage the hero dealt.
//
// Commands and state: KorvexInputCtrl.cpp. The player's frame: KorvexInputCtrlFrame.cpp.
// Damage history, skill slots and skill scripts: KorvexInputCtrlSkills.cpp. Messages to the
// server: KorvexInputCtrlNet.cpp.

#include <cstdint>

#include "core/SmartPtr.h"
#include "world/creatures/InputCtrl.h"

struct KI_Strategy;
struct SkillTreeEntry;
class CreatureObj_KX;
class KorvexGameCtrl;

class KorvexInputCtrl : public InputCtrl {
 public:
  static constexpr int kButtonCount = 4;  // 0 primary, 1 secondary (weapon), 2 skill, 3 attack in place
  static constexpr double kNoAttackTime = -9000000000.0;

  explicit KorvexInputCtrl(int kind = 0);
  ~KorvexInputCtrl() override;

  // --- the input controller's slots ---
  void Reset() override;
  // The inherited update, then the damage history's clock and the slotted skills' scripts.
  void Update(float dt) override;
  // Reads the buttons, then in a network game sends the input, otherwise runs the frame.
  void UpdatePlayerCreature(float dt) override;
  // The first disable clears both commands.
  void Disable(bool stopCreatures) override;
  void StopPlayerAttack() override;
  void DropPlayerOrders() override;
  // Damage the hero deals directly, into the current bucket of the history.
  void RecordDealtDamage(float amount) override;
  virtual bool IsButtonHeld(int button) const { return button >= 0 && button < kButtonCount && held[button] != 0; }
  // The ground point under the mouse, raised to the hero's aim height or by the controller's
  // default offset.
  virtual bool GetMouseGroundPoint(float* out, bool atAimHeight);
  // The point an attack at the cursor aims at: the position of the living hostile creature
  // under the cursor, where there is one, else the ground point at the aim height.
  bool GetMouseAimPoint(float* out);
  virtual void PickUpTarget(CreatureObj* creature);
  // The dodge direction of this frame, (0, 0) for none; out is returned.
  virtual float* GetDodgeDirection(float* out, CreatureObj* creature);
  // The mana test of the strategy's first action.
  virtual bool CanUseStrategy(CreatureObj* creature, KI_Strategy* strategy);
  virtual bool CanUseSkill(CreatureObj* creature, SkillTreeEntry* skill);

  // --- commands (clicks on the world, and the control itself) ---
  void GoToPoint(float x, float y);
  void GoToElement(WorldElem* element);
  void AttackElement(WorldElem* element, KI_Strategy* strategy, bool bySkill);
  void AttackPoint(KI_Strategy* strategy, bool bySkill, float x, float y);

  // --- the player's frame and its parts ---
  void ClearMoveCommand();
  void StopAttack();
  void ResetHeroAI();
  void ResetInputState();
  void ReadInputButtons();
  // (up - down, right - left) of the held direction actions.
  void GetDirectionKeys(int32_t* out);
  void UpdatePlayerAttack(float dt);
  // Runs the first Default entry of the strategy: with execute at the attack point, with
  // inPlace where the hero stands, otherwise against the attack element. False when the
  // entry cannot run now.
  bool RunDefaultStrategyEntry(CreatureObj* creature, KI_Strategy* strategy, bool execute = false,
                               bool inPlace = false);
  bool IsMoveTargetInReach();
  // The world stopped the hero's move at an element (the creature passes it on).
  void OnMoveBlocked(WorldElem* element);

  // --- damage history, skill slots and skill scripts ---
  // Recent damage per second, recent damage weighing most.
  float GetAverageDamageDealt() const;
  // Type 1 active (the hotkey skill first), 2 offensive, 3 defensive; with resolve the level
  // the chain has reached; a placeholder only with allowPlaceholder.
  SkillTreeEntry* GetSlotSkill(int type, bool resolve, bool allowPlaceholder);
  void RunSkillUpdateScript(SkillTreeEntry* skill, float dt);
  float GetWeaponDamageFactor(SkillTreeEntry* skill, CreatureObj* creature);
  float GetDamageReceiveFactor(SkillTreeEntry* skill, CreatureObj* creature);
  float GetDamageDealFactor(SkillTreeEntry* skill, CreatureObj* creature);
  // The bucket index of a time: floor(t / bucket width).
  int BucketIndex(float t) const;
  int GetHistoryBucketCount() const { return historyCount; }
  const float* GetDamageHistory() const { return damageHistory; }

  // --- messages to the server in a network game ---
  void SendPointCommand(int mode, float x, float y);
  void SendTargetCommand(int mode, WorldElem* element);
  void SendPlayerInput();
  void SendButtonReleases();
  void SendMousePoint(bool atAimHeight);
  void SendDodge(float x, float y);

  // --- state, in order ---
  int32_t moveCommand = 0;  // 0 none, 1 go to a ground point, 2 go to an element
  float movePoint[2] = {0.0f, 0.0f};
  bool resumeMove = false;  // a dodge cut a go-to-point short; re-issued while the primary button stays down
  SmartPtr<WorldElem> moveElement;
  int32_t attackCommand = 0;  // 0 none, 3 attack an element, 4 attack a ground point
  float attackPoint[2] = {0.0f, 0.0f};
  SmartPtr<WorldElem> attackElement;
  KI_Strategy* attackStrategy = nullptr;
  KI_Strategy* weaponStrategy = nullptr;
  bool skillAttack = false;
  uint8_t held[kButtonCount] = {0, 0, 0, 0};
  uint8_t releasePending[kButtonCount] = {0, 0, 0, 0};
  bool primaryReleased = false;
  bool attackReleased = false;
  bool inPlaceUsed = false;
  bool entryExecuted = false;
  int32_t skillUseCount = 0;
  float lastAim[2] = {0.0f, 0.0f};
  float* damageHistory = nullptr;
  int32_t historyCount = 0;
  float historyWindow = 15.0f;
  float historyTime = 0.0f;
  float noMoveCounter = 0.0f;
  double attackStartTime = kNoAttackTime;
  double dodgeKeyTime = -1.0;
  int32_t dodgeKeyDirection[2] = {0, 0};
  SkillTreeEntry* activeSkill = nullptr;
  SkillTreeEntry* defensiveSkill = nullptr;
  SkillTreeEntry* offensiveSkill = nullptr;
  SkillTreeEntry* hotkeySkill = nullptr;
  double lastMouseSendTime = -1.0;
  // The cursor position of the last frame, for the debug steering.
  int32_t lastCursor[2] = {0, 0};

 protected:
  // The game's controller, null outside a game.
  KorvexGameCtrl* GetKorvexGameCtrl() const;
  // The main creature as the game's creature, null when there is none.
  CreatureObj_KX* GetHero();
  // What both attack commands begin with: the mana test (the no-mana message when it fails;
  // false then, and without a hero), the hero's shield recharge restarted, its AI reset and
  // the command, strategy, skill mark and start time set.
  bool BeginAttack(KI_Strategy* strategy, bool bySkill, int command);
};

// Whether the skill tree button of the entry may advance it for the hero: learn the entry, or
// its next level when it is learned already.
bool CanAdvanceSkill(SkillTreeEntry* entry, CreatureObj* hero);
