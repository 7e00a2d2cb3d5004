// The actions reader on any text read as cfg\actions.cfg is: a configuration reader with its
// entries indexed by "desc" and numbers that may name constants. The table it fills is copied
// and every part's record walked, so that the copies of shots, spells and a game's attack
// records are exercised too; a second read into the same table empties it first.
#include <cstdint>
#include <cstring>

#include "core/ConfigFileReader.h"
#include "core/NamedValueMap.h"
#include "fuzz/FuzzSupport.h"
#include "game/data/ActionEntry.h"

namespace {

// A game's attack class with a field of its own, made by the factory hook.
class ExtraAttack : public ActionAttack {
 public:
  rkDynamicObject* Create() const override { return new ExtraAttack; }
  void CopyFrom(const rkDynamicObject& source) override {
    ActionAttack::CopyFrom(source);
    if (const auto* extra = dynamic_cast<const ExtraAttack*>(&source)) bonus = extra->bonus;
  }
  void Reset() override {
    ActionAttack::Reset();
    bonus = 0.0f;
  }
  float bonus = 0.0f;
};

float Sum(const ActionEntry& action) {
  float sum = action.duration + action.fame;
  for (int i = 0; i < action.attacks.GetCount(); ++i) {
    const ActionAttack* attack = action.attacks.GetAt(i)->attack.Get();
    if (attack && attack->owner == &action) sum += attack->damFromTo[1] + attack->direction;
  }
  for (int i = 0; i < action.shots.GetCount(); ++i) {
    const ActionShot& shot = *action.shots.GetAt(i);
    sum += shot.angle + shot.DamFactorWay.Evaluate(0.5f) + (shot.damage ? shot.damage->stun : 0.0f);
  }
  for (int i = 0; i < action.spells.GetCount(); ++i) sum += action.spells.GetAt(i)->params[0];
  for (int i = 0; i < action.effects.GetCount(); ++i) sum += float(action.effects.GetAt(i)->soundCount);
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartCheckedInput();
  fuzz::GameDataInput input({{"Speed", 2.5}, {"Big", 1e30}});
  if (!input.Load(data, size)) return 0;
  ActionReadHooks hooks;
  hooks.newAttack = [] { return new ExtraAttack; };
  hooks.newDamageValues = [] { return new DamageValues_Default; };
  hooks.readAttackEffects = [](ConfigFileReader* r, int entry, ActionAttack** attack) {
    ReadActionAttackKeys(*r, entry, **attack);
    r->GetFloat("bonus", static_cast<ExtraAttack*>(*attack)->bonus, entry);
  };
  hooks.readHitEffects = [](ConfigFileReader* r, int entry, DamageValues** damage) {
    r->GetFloat("stun", (*damage)->stun, entry);
    r->GetBool("EnterHitCycle", (*damage)->enterHitCycle, entry);
  };
  ActionTable table;
  for (int pass = 0; pass < 2; ++pass) {
    try {
      ReadActionTable(input.reader, table, hooks, input.reporter);
    } catch (const ErrorMsg&) {
      // A bad entry stops the load; what was read stays in the table.
    }
  }
  float sum = 0.0f;
  table.ResetIterator();
  while (ActionEntry* action = table.GetNext()) {
    ActionEntry copy = *action;
    sum += Sum(copy) - Sum(*action);
  }
  volatile float sink = sum;
  (void)sink;
  return 0;
}
