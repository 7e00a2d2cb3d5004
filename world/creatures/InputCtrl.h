#pragma once
// The controllers that drive creatures from player input or AI, as the game controller and
// world control see them: a kind, the per-frame update, the player-controlled query and the
// list of driven elements. The creatures' own subsystem fills these in.

#include <cstdint>

#include "core/DynaMem.h"
#include "core/Log.h"
#include "core/ProbListBase.h"
#include "core/SmartPtr.h"
#include "world/creatures/CreatureRecords.h"
#include "world/objects/WorldElem.h"

class WorldCtrl;
class CreatureObj;
struct MobData;

class InputCtrl {
 public:
  // Kinds: 1 main (the player), 3 secondary (the AI).
  explicit InputCtrl(int type = 0) : type(type) {}
  virtual ~InputCtrl() {
    for (int i = 0; i < elements.GetCount(); ++i)
      if (WorldElem* e = elements.GetAt(i)->Get()) {
        e->controller = nullptr;
        e->controllerIndex = -1;
      }
  }

  virtual void Update(float seconds) { (void)seconds; }
  virtual bool IsPlayerControlled() const { return type == 1; }
  // Back to the state of a new game (the creatures' subsystem fills it in).
  virtual void Reset() {}
  // Disabling counts: each Disable needs its Enable before the controller acts again.
  virtual void Disable(int amount) { disableCounter += amount; }
  virtual void Enable() {
    if (disableCounter > 0)
      --disableCounter;
    else
      WriteLog("InputCtrl::Enable() without prior Disable()");
  }
  bool IsDisabled() const { return disableCounter > 0; }

  // Binds an element: appends it and records the index and this controller in it.
  void BindElement(WorldElem* element) {
    if (!element) return;
    if (element->controller) element->ReleaseFromController();
    const int slot = elements.Add();
    elements.GetSlot(slot)->Set(element);
    element->controller = this;
    element->controllerIndex = slot;
  }
  // Deletes the entry at the element's index when it names the element.
  void ReleaseElement(WorldElem* element) {
    if (!element) return;
    const int index = element->controllerIndex;
    SmartPtr<WorldElem>* entry = elements.GetSlot(index);
    if (entry && entry->Get() == element) elements.Delete(index);
  }
  int GetElementCount() const { return elements.GetCount(); }

  // --- the AI (InputCtrlDecide.cpp, CreatureAIActions.cpp) ---
  // The decision pass of one creature; it ends with the supervision of the current AI action.
  void DecideByProbList(CreatureObj* creature, float dt, int depth);
  // Checks the current AI action against the world; false asks for a new decision.
  bool UpdateAIAction(CreatureObj* creature, float dt, int depth);
  // The decision pass's weighted candidates, the score being the weight.
  using ProbList = ProbListBase<KIProbList, &KIProbList::score, 32>;
  // Appends the block's entries that score above 0 against the target (each friend for a
  // "Friends" entry); the highest score among them, 0 when none.
  float ScoreBlock(const KI_StratBlock& block, ProbList& list, CreatureObj* creature, WorldElem* target);
  // The entry's score for the creature against the target; 0: the entry cannot be used now.
  float ScoreEntry(const KI_StratEntry& entry, CreatureObj* creature, WorldElem* target);
  // Set by the AI update for the creature being processed when its action time crossed a
  // half second.
  uint8_t halfSecondTick = 0;
  double totalTime = 0.0;
  int32_t frameCounter = 0;

  int32_t type;
  WorldCtrl* world = nullptr;
  int32_t disableCounter = 0;
  DynaMem<SmartPtr<WorldElem>, 8, 1> elements;
};
