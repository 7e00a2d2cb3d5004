#pragma once
// An input controller owns a set of world elements and moves the creatures among them every
// game step, from a player's keys (kind 1) or from the AI (kind 3). It also groups the
// creatures it drives into mobs: creatures that run the same strategy against the same enemy
// and share the strategy's mob script and sixteen mob variables.

#include <cstdint>

#include "core/DynaMem.h"
#include "core/Error.h"
#include "core/Log.h"
#include "core/ProbListBase.h"
#include "core/SmartPtr.h"
#include "game/data/KeyBindings.h"
#include "world/creatures/CreatureRecords.h"
#include "world/creatures/MobData.h"
#include "world/objects/WorldElem.h"

class WorldCtrl;
class GameCtrl;
class CreatureObj;

class InputCtrl : public ErrorClass {
 public:
  // Kinds: 0 inactive, 1 a player controller, 3 an AI controller. The creator normally sets
  // the kind (`GameCtrl::AddInputCtrl`); a kind given here is only a convenience.
  explicit InputCtrl(int kind = 0);
  // What the AI did since the debug information panel last read them: reassessments of a
  // creature's strategy and nearest-enemy searches (they wrap, never overflow).
  static inline uint32_t reassessmentCount = 0, enemySearchCount = 0;
  ~InputCtrl() override;
  InputCtrl(const InputCtrl&) = delete;
  InputCtrl& operator=(const InputCtrl&) = delete;

  virtual void Hook0() {}
  // Times and counters to 0 (so the controller is enabled again), every mob destroyed, every
  // element let go. Kind, world and player index stay.
  virtual void Reset();
  virtual void SetPlayerIndex(int index) { playerIndex = index; }
  // Once per game step: the player's creature or the AI's creatures, then the mob scripts.
  virtual void Update(float dt);
  // The base player control: the main creature is ticked.
  virtual void UpdatePlayerCreature(float dt);
  // The AI pass over every creature in an active grid cell.
  virtual void UpdateAI(float dt);
  // Counts up; the first Disable with stopCreatures stops the controlled creatures.
  virtual void Disable(bool stopCreatures);
  // Stops the player's attack; nothing in the engine's controller.
  virtual void StopPlayerAttack() {}
  // Drops the player's walk and attack orders, which name places and elements of the level
  // being left; nothing in the engine's controller.
  virtual void DropPlayerOrders() {}
  virtual void Hook2() {}
  virtual void Hook3() {}

  void Enable();
  // While disabled; an AI controller also while the game holds the AI (unless ignoreHold).
  bool IsDisabled(bool ignoreHold = true) const;
  bool IsPlayerControlled() const { return kind == 1; }

  void SetWorld(WorldCtrl* w) { world = w; }
  int GetKind() const { return kind; }

  // --- the controlled elements ---
  // Takes the element from the controller that held it and appends it (or, with noDuplicate,
  // finds it already here); records controller and index in it. The index, -1 for none.
  int AddElement(WorldElem* element, bool noDuplicate = false);
  // Frees the slot: a creature leaves its mob, the element forgets this controller.
  void RemoveElementAt(int index);
  int FindElement(WorldElem* element) const;
  void SetMainElement(int index);
  CreatureObj* GetMainCreature();
  bool HasElement(int index) const;
  MobData* GetMob(int index);
  int GetElementCount() const { return elements.GetCount(); }

  // --- the player's keys (false at once while an in-game window blocks the controls) ---
  bool IsKeyDown(const VirtualKey& key, bool blockMouseOverWindow) const;
  bool WasKeyPressed(const VirtualKey& key) const;
  bool IsKeyPressed(const VirtualKey& key, bool allowModifiers, bool ignoreMouseOverWindow) const;
  // The keys file's binding text ("I", "LControl M1") into the binding; true only when every
  // given key name was found.
  static bool ParseKeyBinding(VirtualKey& key, const char* text);
  // The player's two bindings of the named action of the controls table; false for a name
  // the table lacks.
  static bool GetActionKey(const char* action, VirtualKey& key);

  // --- mobs ---
  // The mob of that strategy name and enemy, made (and its script run once) when missing.
  MobData* FindOrCreateMob(const char* name, WorldElem* enemy);
  void UpdateMobs(float dt);
  // Runs the mob's strategy script with the two object variables set to the mob's index and
  // its enemy's id.
  void CallMobScript(MobData* mob);

  // --- the AI (InputCtrlDecide.cpp, CreatureAIActions.cpp) ---
  // The decision pass of one creature; it ends with the supervision of the current AI action.
  void DecideByProbList(CreatureObj* creature, float dt, int depth);
  // Checks the current AI action against the world; false asks for a new decision.
  bool UpdateAIAction(CreatureObj* creature, float dt, int depth);
  // The decision pass's weighted candidates, the score being the weight.
  using ProbList = ProbListBase<KIProbList, &KIProbList::score, 32, &KIProbList::flag>;
  // Appends the block's entries that score above 0 against the target (each friend for a
  // "Friends" entry); the highest score among them, 0 when none.
  float ScoreBlock(const KI_StratBlock& block, ProbList& list, CreatureObj* creature, WorldElem* target);
  // The entry's score for the creature against the target; 0: the entry cannot be used now.
  float ScoreEntry(const KI_StratEntry& entry, CreatureObj* creature, WorldElem* target);

  double totalTime = 0.0;
  int32_t frameCounter = 0;
  int32_t disableCount = 0;
  DynaMem<SmartPtr<WorldElem>, 4, 1> elements;
  WorldCtrl* world = nullptr;
  // Set by the AI update for the creature being processed when its action time crossed a
  // half second.
  uint8_t halfSecondTick = 0;
  DynaMem<MobData, 32, 1> mobs;
  int32_t mainIndex = -1;
  int32_t playerIndex = 0;
  int32_t kind = 0;

 protected:
  GameCtrl* GetGameCtrl() const;
  // Stops a creature as AI action 0 does, for Disable.
  void StopCreature(CreatureObj* creature);
  // The three per-creature steps of the AI pass: a decision pass, the supervision of the
  // current AI action alone, and the creature's tick.
  virtual void DecideCreature(CreatureObj* creature, float dt) { DecideByProbList(creature, dt, 0); }
  virtual void SuperviseCreature(CreatureObj* creature, float dt) { UpdateAIAction(creature, dt, 0); }
  virtual void TickCreature(CreatureObj* creature, float dt);
  // Whether the creature is out of the range in which the server tells any player's client
  // of it (see UpdateAI): the active area's centres are the players' characters.
  bool IsFarFromEveryPlayer(const CreatureObj* creature) const;
  static constexpr int32_t kFarDecisionPeriod = 4;
  static constexpr float kFarMargin = 64.0f;
  // The candidate list of the decision pass, emptied by each pass that scores: its slots are
  // made once. Nothing reads it after the pass has handed its choice to the entry executor.
  ProbList decisionList;

 public:
  // --- damage dealt ---
  // Damage above 0 that a controlled element deals directly, before it is applied; the game's
  // control keeps its running sum.
  virtual void RecordDealtDamage(float amount) { (void)amount; }
};
