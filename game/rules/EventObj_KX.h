#pragma once
// The game's event object: every event area of the game is one. Besides the engine's trigger
// zones, damage zones and visibility objects it can spread a skill aura: the creatures inside
// its aura radius get the skill's bonus while they stay there. Its damage zones resolve the
// attribute functions of their damage values for the event itself.

#include "world/objects/EventObj.h"

class CreatureObj;
class KorvexGameCtrl;
struct SkillTreeEntry;

class EventObj_KX : public EventObj {
 public:
  // How often the aura looks for the creatures inside it (seconds of game time).
  static constexpr double kAuraInterval = 0.33;

  EventObj_KX();
  ~EventObj_KX() override;

  // The event's update, then the aura every 0.33 s.
  void Update(float dt) override;
  // A copy of the event's damage values whose attribute functions are applied for this event.
  DamageValues* GetDamageValues() override;
  // The event copy, then the aura skill and radius.
  void CopyInto(EventObj& target) const override;
  void ResetForReuse() override;

  // The skill of that name spreads the aura; a name that names no skill reports "Invalid
  // skill specified (%s) in event obj" and leaves the event without aura.
  void SetSkill(KorvexGameCtrl* game, const char* name);
  // The creature inside the aura this tick receives the skill's bonus.
  virtual void GrantAuraBonus(CreatureObj* creature);

  SkillTreeEntry* skill = nullptr;  // not owned
  float skillRadius = 0.0f;
};
