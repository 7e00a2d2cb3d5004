/*
 * Turns the entries of a configuration reader into action definitions. ReadActionTable clears the
 * table, inserts a named action per entry and reads its own keys, then ReadBlocks walks the nested
 * blocks. Each block is read into a reused working record that is reset first, and StoreCopies
 * puts copies of that record into the action's list, moving it on by the repeat offsets in
 * between. Hooks let the game create or replace records and read its own keys. Absent keys keep
 * the value already present, so defaults must be in place before any reading.
 */
#include "game/data/ActionEntry.h"

#include <cmath>

#include "core/Log.h"
#include "game/data/TableEntryNames.h"

namespace {

// Pi divided by 180: 90 degrees become about 1.5708.
constexpr float kDegreesToRadians = 0.017453292f;
// The most copies one block may store: a count from the file must not exhaust the memory.
constexpr int kMaxRepeatCount = 1000;
// The most projectiles one shot may fire: each is traced and registered when it is fired.
constexpr int kMaxShotCount = 1000;

// kNone stands for a block name that matches no part; ReadBlocks warns about it and moves on.
enum class PartKind { kNone, kAttack, kEffect, kShot, kSpell };

// Case does not matter, so "Attack" and "ATTACK" select the same kind.
PartKind ParsePartKind(const String& name) {
  if (name.EqualsNoCase("ATTACK")) return PartKind::kAttack;
  if (name.EqualsNoCase("EFFECT")) return PartKind::kEffect;
  if (name.EqualsNoCase("SHOT")) return PartKind::kShot;
  if (name.EqualsNoCase("SPELL")) return PartKind::kSpell;
  return PartKind::kNone;
}

// An angle key given in degrees, stored in radians; absent keys keep the value.
void GetAngle(ConfigFileReader& reader, const char* key, float& out, int entry) {
  // The number goes into a local first, because out may hold a default that is already in radians
  // and must not be converted.
  float degrees = 0.0f;
  if (reader.GetFloat(key, degrees, entry) == 0) out = degrees * kDegreesToRadians;
}

void GetColour(ConfigFileReader& reader, const char* key, uint32_t& out, int entry) {
  float rgb[3] = {0.0f, 0.0f, 0.0f};
  // A result of 2 is taken as an absent key and leaves out alone. With other results a channel
  // that the reader did not write counts as 0.
  if (reader.GetFloat3(key, rgb[0], rgb[1], rgb[2], entry) != 2) out = PackConfigColour(rgb[0], rgb[1], rgb[2]);
}

void ReadCurve(ConfigFileReader& reader, const char* name, BezierSpline<float>& curve, const char* key, int entry,
               ErrorClassSimple& reporter) {
  ReadBezierSpline(reader, name, curve, key, entry, -1, -1, reporter);
}

void ReadAttribute(ConfigFileReader& reader, const ActionReadHooks& hooks, const char* key,
                   TransformableAttribute& attribute, int entry, ErrorClassSimple& reporter) {
  // Stands in when the game supplies no functions, as the call below needs a table to refer to.
  // Being static, it outlives the call.
  static const GameFunctionTable kNoFunctions;
  GetAttributeFunctionValue(hooks.functions ? *hooks.functions : kNoFunctions, key, reader, attribute, entry,
                            reporter);
}

// Hands the record to a hook that may replace it: a replacement is adopted (the hook has
// disposed of the record it replaced).
template <class T, class Hook>
void CallRecordHook(const Hook& hook, ConfigFileReader& reader, int entry, OwnedDynamicRecord<T>& record) {
  // Without a hook, or without a record to fill, nothing is read.
  if (!hook || !record) return;
  // The hook gets the address of this local pointer, so the comparison afterwards shows whether it
  // put another record in its place.
  T* pointer = record.Get();
  hook(&reader, entry, &pointer);
  if (pointer != record.Get()) {
    // Released first, because the hook has already disposed of the old record and Reset would
    // otherwise dispose of it again.
    record.Release();
    record.Reset(pointer);
  }
}

// The keys every part kind reads first; the repeat values come back to the caller.
struct RepeatValues {
  // A block without RepeatCount is stored once.
  int count = 1;
  float pointOffset = 0.0f;
  float directionOffset = 0.0f;  // radians
  float startOffsetOffset[2] = {0.0f, 0.0f};
};

// Fills the part in place and returns the repeat values, which steer the copying and are not kept
// in the part. The caller sets the owner beforehand, since the error text names the action through
// it.
RepeatValues ReadCommonKeys(ConfigFileReader& reader, int entry, ActionEntryBase& part, ErrorClassSimple& reporter) {
  RepeatValues repeat;
  // The offset keys are read only together with RepeatCount; without it they stay 0.
  if (reader.GetInt("RepeatCount", repeat.count, entry) == 0) {
    if (repeat.count > kMaxRepeatCount) {
      reporter.Error("%s: RepeatCount %i too large in action '%s' (at most %i)",
                     reader.PlaceOf(entry, "RepeatCount").CStr(), repeat.count,
                     part.owner ? part.owner->name.CStr() : "", kMaxRepeatCount);
      // Only the upper end is cut here: 5000 becomes 1000, while a count of 0 or less passes on
      // and StoreCopies then stores nothing.
      repeat.count = kMaxRepeatCount;
    }
    reader.GetFloat("RepeatPointOffset", repeat.pointOffset, entry);
    GetAngle(reader, "RepeatDirectionOffset", repeat.directionOffset, entry);
    reader.GetFloat2("StartOffsetOffset", repeat.startOffsetOffset[0], repeat.startOffsetOffset[1], entry);
  }
  reader.GetFloat("point", part.point, entry);
  reader.GetString("CallScript", part.CallScript, entry);
  reader.GetString("sndHit", part.sndHit, entry);
  reader.GetFloat2("damIncreaseFactor", part.damIncreaseFactor[0], part.damIncreaseFactor[1], entry);
  reader.GetFloat("damIncreaseBase", part.damIncreaseBase, entry);
  reader.GetFloat2("StartOffset", part.StartOffset[0], part.StartOffset[1], entry);
  reader.GetString("DamFactorScript", part.DamFactorScript, entry);
  return repeat;
}

void ReadEffectKeys(ConfigFileReader& reader, int entry, ActionEffect& effect, const ActionReadHooks& hooks) {
  reader.GetString("effect", effect.effect, entry);
  reader.GetFloat3("EffectPos", effect.EffectPos[0], effect.EffectPos[1], effect.EffectPos[2], entry);
  reader.GetString("EffectObject", effect.EffectObject, entry);
  reader.GetBool("IsChild", effect.IsChild, entry);
  // Sounds are numbered from 1 without gaps: if numbers 1 and 3 are given but 2 is not, reading
  // stops at 2 and soundCount is 1. The limit of 4 is tested first, so no slot beyond the array is
  // touched.
  effect.soundCount = 0;
  while (effect.soundCount < 4 && reader.GetString("Snd", effect.sounds[effect.soundCount], entry,
                                                   effect.soundCount + 1) == 0)
    ++effect.soundCount;
  reader.GetFloat3("quake", effect.quake[0], effect.quake[1], effect.quake[2], entry);
  reader.GetString("object", effect.object, entry);
  reader.GetFloat("ObjectLifeSpan", effect.ObjectLifeSpan, entry);
  reader.GetFloat3("ObjectPos", effect.ObjectPos[0], effect.ObjectPos[1], effect.ObjectPos[2], entry);
  reader.GetFloat3("ObjectScale", effect.ObjectScale[0], effect.ObjectScale[1], effect.ObjectScale[2], entry);
  // The game reads the emitters itself; without the hook the working effect keeps what Reset gave
  // it.
  if (hooks.readEmitEffects) hooks.readEmitEffects(effect.emitters, &reader, entry);
  reader.GetFloat("EmitDuration", effect.EmitDuration, entry);
}

// The order of the keys matters where one value is the fallback of another. ReadCommonKeys must
// have run before, because StartOffset is such a fallback too.
void ReadShotKeys(ConfigFileReader& reader, int entry, ActionShot& shot, const ActionReadHooks& hooks,
                  ErrorClassSimple& reporter) {
  reader.GetFloat("spdMove", shot.spdMove, entry);
  reader.GetFloat("size", shot.size, entry);
  reader.GetFloat("FriendlySizeFactor", shot.FriendlySizeFactor, entry);
  reader.GetString("TraceEffect", shot.TraceEffect, entry);
  reader.GetFloat("TraceProb", shot.TraceProb, entry);
  reader.GetFloat("TraceWayPerEmit", shot.TraceWayPerEmit, entry);
  // Read before HitEffectCreature, which takes this value when it has no key of its own.
  reader.GetString("HitEffect", shot.HitEffect, entry);
  if (reader.GetString("HitEffectCreature", shot.HitEffectCreature, entry) != 0)
    shot.HitEffectCreature = shot.HitEffect;
  reader.GetString("ShootEffect", shot.ShootEffect, entry);
  reader.GetString("ProjectileEffect", shot.ProjectileEffect, entry);
  reader.GetString("onHit", shot.onHit, entry);
  reader.GetString("onDamage", shot.onDamage, entry);
  reader.GetString("onInit", shot.onInit, entry);
  reader.GetString("sndCollide", shot.sndCollide, entry);
  reader.GetString("sndAmbi", shot.sndAmbi, entry);
  reader.GetInt("numShots", shot.numShots, entry);
  // Checked after reading and before any copy is stored, so every copy gets the limited number.
  if (shot.numShots > kMaxShotCount) {
    reporter.Error("%s: numShots %i too large in action '%s' (at most %i)", reader.PlaceOf(entry, "numShots").CStr(),
                   shot.numShots,
                   shot.owner ? shot.owner->name.CStr() : "", kMaxShotCount);
    shot.numShots = kMaxShotCount;
  }
  reader.GetFloat("Width", shot.Width, entry);
  GetAngle(reader, "ScatterAngle", shot.ScatterAngle, entry);
  reader.GetFloat2("StartOffsetLocal", shot.StartOffsetLocal[0], shot.StartOffsetLocal[1], entry);
  // A result of 2 is taken as an absent key: the shoot effect then uses the shot's own local
  // offset, which therefore has to be read above.
  if (reader.GetFloat2("StartOffsetLocalShootEffect", shot.StartOffsetLocalShootEffect[0],
                       shot.StartOffsetLocalShootEffect[1], entry) == 2) {
    shot.StartOffsetLocalShootEffect[0] = shot.StartOffsetLocal[0];
    shot.StartOffsetLocalShootEffect[1] = shot.StartOffsetLocal[1];
  }
  // The same fallback for the other offset, whose source StartOffset was read by ReadCommonKeys.
  if (reader.GetFloat2("StartOffsetShootEffect", shot.StartOffsetShootEffect[0], shot.StartOffsetShootEffect[1],
                       entry) == 2) {
    shot.StartOffsetShootEffect[0] = shot.StartOffset[0];
    shot.StartOffsetShootEffect[1] = shot.StartOffset[1];
  }
  reader.GetFloat("RandomStartOffsetLocalRadius", shot.RandomStartOffsetLocalRadius, entry);
  // Does nothing for a shot without a damage record; ReadBlocks makes that record beforehand if
  // the game has a hook for it.
  CallRecordHook(hooks.readHitEffects, reader, entry, shot.damage);
  reader.GetFloat("height", shot.height, entry);
  reader.GetFloat("mass", shot.mass, entry);
  reader.GetFloat("MaxDist", shot.MaxDist, entry);
  reader.GetFloat("DamDist", shot.DamDist, entry);
  reader.GetInt("LightEveryNthCount", shot.LightEveryNthCount, entry);
  reader.GetFloat("LghtInt", shot.LghtInt, entry);
  reader.GetFloat("LghtFadeIn", shot.LghtFadeIn, entry);
  reader.GetFloat("LghtHeight", shot.LghtHeight, entry);
  reader.GetFloat("HitLghtHeight", shot.HitLghtHeight, entry);
  reader.GetFloat("HitLghtInt", shot.HitLghtInt, entry);
  reader.GetFloat("HitLghtFadeOut", shot.HitLghtFadeOut, entry);
  ReadAttribute(reader, hooks, "pervasive", shot.pervasive, entry, reporter);
  reader.GetInt("serialNumber", shot.serialNumber, entry);
  reader.GetBool("CollideWithShots", shot.CollideWithShots, entry);
  GetAngle(reader, "angle", shot.angle, entry);
  GetAngle(reader, "AngleDeviation", shot.AngleDeviation, entry);
  GetColour(reader, "LghtCol", shot.LghtCol, entry);
  GetColour(reader, "HitLghtCol", shot.HitLghtCol, entry);
  // Slots 0 to 3 belong to the numbers 1 to 4 in the file. Unlike the sounds of an effect, a gap
  // does not end the reading, so child 3 may be given without child 2.
  for (int n = 0; n < 4; ++n) {
    reader.GetString("Child", shot.children[n], entry, n + 1);
    reader.GetFloat("ChildScale", shot.childScale[n], entry, n + 1);
    reader.GetFloat3("ChildPos", shot.childPos[n][0], shot.childPos[n][1], shot.childPos[n][2], entry, n + 1);
  }
  // Only the first number is an angle in degrees; the second is stored as given, so 30 and 2
  // become about 0.5236 and 2. An absent key must skip the conversion, or the default would be
  // scaled.
  if (reader.GetFloat2("RandomMove", shot.RandomMove[0], shot.RandomMove[1], entry) != 2)
    shot.RandomMove[0] *= kDegreesToRadians;
  ReadAttribute(reader, hooks, "ItemDamFactor", shot.ItemDamFactor, entry, reporter);
  ReadCurve(reader, "Action shot", shot.DamFactorWay, "DamFactorWay", entry, reporter);
}

// The game's damage keys are read first, into the record that the spell already holds, then the
// engine's own keys.
void ReadSpellKeys(ConfigFileReader& reader, int entry, ActionSpell& spell, const ActionReadHooks& hooks) {
  CallRecordHook(hooks.readHitEffects, reader, entry, spell.damage);
  reader.GetString("type", spell.type, entry);
  reader.GetString("id", spell.id, entry);
  // The numbers 1 to 4 fill params 0 to 3, and a missing number leaves its slot at the default.
  for (int n = 0; n < 4; ++n) reader.GetFloat("param", spell.params[n], entry, n + 1);
  reader.GetFloat2("SummonHitpBonus", spell.SummonHitpBonus[0], spell.SummonHitpBonus[1], entry);
  reader.GetFloat2("SummonSpellpowerBonus", spell.SummonSpellpowerBonus[0], spell.SummonSpellpowerBonus[1], entry);
  reader.GetFloat2("SummonStrengthBonus", spell.SummonStrengthBonus[0], spell.SummonStrengthBonus[1], entry);
  reader.GetFloat("SummonLifeSpanStrengthBonus", spell.SummonLifeSpanStrengthBonus, entry);
  reader.GetFloat("SummonLifeSpanSpellpowerBonus", spell.SummonLifeSpanSpellpowerBonus, entry);
  reader.GetString("ReplaceCombo", spell.ReplaceCombo, entry);
  reader.GetString("ReplaceComboWithAction", spell.ReplaceComboWithAction, entry);
}

// Stores count copies of the working part in the list, advancing the part between copies by
// the repeat offsets; store makes one copy and returns its element, advance moves the part on.
template <class List, class Store, class Advance>
void StoreCopies(List& list, int count, Store store, Advance advance) {
  // The first copy has the values as read, because advance runs after store. A point of 0.2 with
  // an offset of 0.1 and a count of 3 gives copies at 0.2, 0.3 and 0.4. The advance after the last
  // copy changes only the working record, which is reset before its next block.
  for (int k = 0; k < count; ++k) {
    const int slot = store(list, k);
    // A negative slot means that the list took no further element, so the remaining copies are
    // given up.
    if (slot < 0) return;
    advance(k);
  }
}

// Reads the keys of the action itself, not those of its blocks. The action must already have its
// name, as the error texts use it.
void ReadEntryKeys(ConfigFileReader& reader, int entry, ActionEntry& action, ErrorClassSimple& reporter) {
  String type;
  // An absent key or any other text gives 0.
  action.isMagic = reader.GetString("type", type, entry) == 0 && type.EqualsNoCase("magic") ? 1 : 0;
  reader.GetFloat("duration", action.duration, entry);
  reader.GetFloat("FreePoint", action.FreePoint, entry);
  reader.GetFloat("HitInterruptPoint", action.HitInterruptPoint, entry);
  // The file counts from 1 and the record from 0: an absent key is stored as 0, and a key of 0 as
  // -1.
  int anicycle = 1;
  reader.GetInt("anicycle", anicycle, entry);
  if (anicycle < 0 || anicycle > 64)
    reporter.Error("%s: Invalid anicycle in action '%s'", reader.PlaceOf(entry, "anicycle").CStr(), action.name.CStr());
  action.anicycle = anicycle - 1;
  reader.GetInt("mana", action.mana, entry);
  // An action without a fame key takes its mana as fame, so mana has to be read first: mana 25
  // gives fame 25.
  if (reader.GetFloat("fame", action.fame, entry) != 0) action.fame = float(action.mana);
  reader.GetFloat("recharge", action.recharge, entry);
  // The negated comparison also catches NaN in either value, which a plain "greater or equal"
  // would let through. Equal values are reported as well.
  if (!(action.recharge < action.duration))
    reporter.Error("%s: 'Duration' must be longer than 'recharge' in action '%s'",
                   reader.PlaceOf(entry, "recharge").CStr(), action.name.CStr());
  reader.GetFloat("CostPoint", action.CostPoint, entry);
  reader.GetString("sndAmbi", action.sndAmbi, entry);
  reader.GetInt("AnyDirection", action.AnyDirection, entry);
  reader.GetFloat("RepeatPoint", action.RepeatPoint, entry);
  reader.GetFloat("WarnEnemyPoint", action.WarnEnemyPoint, entry);
  reader.GetFloat("BoneBlendVal", action.BoneBlendVal, entry);
  reader.GetBool("CanRotate", action.CanRotate, entry);
  reader.GetBool("CanMove", action.CanMove, entry);
  reader.GetFloat2("CanNotMoveFromToPoint", action.CanNotMoveFromToPoint[0], action.CanNotMoveFromToPoint[1], entry);
  reader.GetFloat2("CanNotDodgeFromToPoint", action.CanNotDodgeFromToPoint[0], action.CanNotDodgeFromToPoint[1],
                   entry);
  reader.GetInt("Immune", action.Immune, entry);
  reader.GetInt("DamageDisplayType", action.DamageDisplayType, entry);
  reader.GetFloat("DisplayDamagePerSecond", action.DisplayDamagePerSecond, entry);
  ReadCurve(reader, "Action", action.DamFactorAngle, "DamFactorAngle", entry, reporter);
  ReadCurve(reader, "Action", action.DamFactorTime, "DamFactorTime", entry, reporter);
}

// The working records of one load: one of each kind, reset before every block.
struct WorkingParts {
  // Held by pointer, because the game may supply a subclass with further fields. Shots and spells
  // are plain members and carry the game's values in their damage record.
  OwnedDynamicRecord<ActionAttack> attack;
  ActionEffect effect;
  ActionShot shot;
  ActionSpell spell;
};

// Appends the parts to the action's lists in the order of the file. Each name that NextBlock
// delivers is answered by either SkipBlock or the pair EnterBlock and ExitBlock, so a new case
// must not leave the loop body between those two.
void ReadBlocks(ConfigFileReader& reader, int entry, ActionEntry& action, WorkingParts& work,
                const ActionReadHooks& hooks, ErrorClassSimple& reporter) {
  reader.StartBlockRead(entry);
  String blockName;
  while (reader.NextBlock(blockName)) {
    // A leading semicolon marks a block as commented out, so it is passed over without a warning.
    if (blockName.CStr()[0] == ';') {
      reader.SkipBlock();
      continue;
    }
    const PartKind kind = ParsePartKind(blockName);
    if (kind == PartKind::kNone) {
      // An unknown name costs only its own block; the rest of the entry is still read.
      reporter.Warning("%s: Unknown block in action.cfg: %s (entry: %s)", reader.PlaceOf(entry).CStr(),
                       blockName.CStr(), action.name.CStr());
      reader.SkipBlock();
      continue;
    }
    // Up to ExitBlock the same entry number is used to read the keys of this block.
    reader.EnterBlock();
    switch (kind) {
      case PartKind::kAttack: {
        // Made at the first attack block of the load and reused for the later ones. If the game's
        // hook returns null, the engine's own record is used.
        if (!work.attack) {
          work.attack.Reset(hooks.newAttack ? hooks.newAttack() : new ActionAttack);
          if (!work.attack) work.attack.Reset(new ActionAttack);
        }
        ActionAttack& attack = *work.attack;
        // The call is virtual, so a subclass from the game can restore its own fields too.
        attack.Reset();
        // Set after Reset, which clears it, and before ReadCommonKeys, which needs it for its
        // error text.
        attack.owner = &action;
        const RepeatValues repeat = ReadCommonKeys(reader, entry, attack, reporter);
        // The hook takes the place of ReadActionAttackKeys, so a game that sets it has to call
        // that function itself if it wants the engine's keys.
        if (hooks.readAttackEffects) {
          CallRecordHook(hooks.readAttackEffects, reader, entry, work.attack);
        } else {
          ReadActionAttackKeys(reader, entry, attack);
        }
        // Fetched again from its holder, because the hook may have replaced the record and the
        // earlier reference would then point to one that is gone.
        ActionAttack& read = *work.attack;
        StoreCopies(
            action.attacks, repeat.count,
            [&](DynaMem<DynActionAttack, 4, 1>& list, int) {
              const int slot = list.Add();
              if (slot < 0) return slot;
              DynActionAttack& element = *list.GetSlot(slot);
              // Every element gets a record of its own, so moving the working attack on does not
              // change the copies already stored.
              element.attack.Reset(OwnedDynamicRecord<ActionAttack>::Clone(&read));
              element.attack->listIndex = slot;
              return slot;
            },
            [&](int) {
              read.point += repeat.pointOffset;
              // Both values are in radians, as GetAngle has converted the offset.
              read.direction += repeat.directionOffset;
            });
        break;
      }
      case PartKind::kEffect: {
        ActionEffect& effect = work.effect;
        effect.Reset();
        // As with the attack, the owner goes in between the reset and the reading.
        effect.owner = &action;
        const RepeatValues repeat = ReadCommonKeys(reader, entry, effect, reporter);
        ReadEffectKeys(reader, entry, effect, hooks);
        StoreCopies(
            action.effects, repeat.count,
            [&](DynaMem<ActionEffect, 4, 1>& list, int) {
              const int slot = list.Add(effect);
              // The slot is known only after adding, so the index is written to the stored element
              // and not to the working one.
              if (slot >= 0) list.GetSlot(slot)->listIndex = slot;
              return slot;
            },
            [&](int) {
              // An effect moves in time and place; RepeatDirectionOffset has no influence on it.
              effect.point += repeat.pointOffset;
              effect.StartOffset[0] += repeat.startOffsetOffset[0];
              effect.StartOffset[1] += repeat.startOffsetOffset[1];
            });
        break;
      }
      case PartKind::kShot: {
        ActionShot& shot = work.shot;
        // Made once and kept by the Reset below, so later shot blocks reuse it. Without the hook
        // the shot has no damage record, and the game's hit effects are not read.
        if (!shot.damage && hooks.newDamageValues) shot.damage.Reset(hooks.newDamageValues());
        shot.Reset();
        shot.owner = &action;
        const RepeatValues repeat = ReadCommonKeys(reader, entry, shot, reporter);
        ReadShotKeys(reader, entry, shot, hooks, reporter);
        StoreCopies(
            action.shots, repeat.count,
            [&](DynaMem<ActionShot, 4, 1>& list, int k) {
              const int slot = list.Add(shot);
              if (slot < 0) return slot;
              ActionShot& stored = *list.GetSlot(slot);
              stored.listIndex = slot;
              // Only every n-th shot of a repeated block lights.
              if (shot.LightEveryNthCount >= 2 && k % shot.LightEveryNthCount != 0) {
                // With a LightEveryNthCount of 3, copies 0, 3 and 6 keep their light and those
                // between get 0; with a value below 2 all keep it. The change is made to the
                // stored copy only, because the working shot still needs its intensities for later
                // copies.
                stored.LghtInt = 0.0f;
                stored.HitLghtInt = 0.0f;
              }
              return slot;
            },
            [&](int) {
              shot.point += repeat.pointOffset;
              // For a shot the direction offset turns the angle, whereas for an attack it turns
              // the direction.
              shot.angle += repeat.directionOffset;
              shot.StartOffset[0] += repeat.startOffsetOffset[0];
              shot.StartOffset[1] += repeat.startOffsetOffset[1];
            });
        break;
      }
      case PartKind::kSpell: {
        ActionSpell& spell = work.spell;
        // The spell has a damage record separate from the working shot's, made in the same way.
        if (!spell.damage && hooks.newDamageValues) spell.damage.Reset(hooks.newDamageValues());
        spell.Reset();
        spell.owner = &action;
        const RepeatValues repeat = ReadCommonKeys(reader, entry, spell, reporter);
        ReadSpellKeys(reader, entry, spell, hooks);
        // Repeated spells differ only in their point and list index; the direction and start
        // offsets are not used.
        StoreCopies(
            action.spells, repeat.count,
            [&](DynaMem<ActionSpell, 4, 1>& list, int) {
              const int slot = list.Add(spell);
              if (slot >= 0) list.GetSlot(slot)->listIndex = slot;
              return slot;
            },
            [&](int) { spell.point += repeat.pointOffset; });
        break;
      }
      case PartKind::kNone:
        break;
    }
    reader.ExitBlock();
  }
  // Closes the walk opened by StartBlockRead before the caller goes on to the next entry.
  reader.EndBlockRead();
}

// Makes every part of the definition name it as its owner.
void AdoptParts(ActionEntry& action) {
  // Copied parts still carry the owner of the definition they came from. Without this pass they
  // would keep pointing to that other definition, even after it is gone.
  for (int i = 0; i < action.effects.GetCount(); ++i) action.effects.GetAt(i)->owner = &action;
  // An attack element holds its record by pointer and may be empty, hence the test; the other
  // lists hold their parts directly.
  for (int i = 0; i < action.attacks.GetCount(); ++i)
    if (ActionAttack* attack = action.attacks.GetAt(i)->attack.Get()) attack->owner = &action;
  for (int i = 0; i < action.shots.GetCount(); ++i) action.shots.GetAt(i)->owner = &action;
  for (int i = 0; i < action.spells.GetCount(); ++i) action.spells.GetAt(i)->owner = &action;
}

}  // namespace

// Builds 0xAARRGGBB with full alpha: red 1, green 0.5 and blue 0 give 0xFFFF8000.
uint32_t PackConfigColour(float red, float green, float blue) {
  auto channel = [](float v) {
    // NaN and values outside 0..1 would wrap the byte.
    if (!(v > 0.0f)) v = 0.0f;
    if (v > 1.0f) v = 1.0f;
    // The added half rounds to the nearest step: 0.5 gives 128, and 1 gives 255.5, which is cut to
    // 255.
    return uint32_t(v * 255.0f + 0.5f);
  };
  return 0xFF000000u | (channel(red) << 16) | (channel(green) << 8) | channel(blue);
}

// Restores the defaults but keeps the damage record object, which may be of a type that only the
// game's hook can make.
void ActionShot::Reset() {
  OwnedDynamicRecord<DamageValues> kept;
  // Moved out of the shot first, because the assignment below would otherwise overwrite it with
  // the empty holder of a new shot.
  kept.Reset(damage.Release());
  *this = ActionShot();
  damage.Reset(kept.Release());
  // The object stays but its values are reset, so nothing from the previous block reaches the next
  // one.
  if (damage) damage->Reset();
  HitEffectCreature = HitEffect;
}

// Works as ActionShot::Reset does: the damage record is taken out, the rest goes back to the
// defaults, and the record returns with its values reset.
void ActionSpell::Reset() {
  OwnedDynamicRecord<DamageValues> kept;
  kept.Reset(damage.Release());
  *this = ActionSpell();
  damage.Reset(kept.Release());
  if (damage) damage->Reset();
}

// Copies member by member and then makes the copied parts its own. A field added to ActionEntry
// has to be added here too, or assigned definitions will keep their old value for it.
ActionEntry& ActionEntry::operator=(const ActionEntry& other) {
  if (this == &other) return *this;
  isMagic = other.isMagic;
  name = other.name;
  duration = other.duration;
  recharge = other.recharge;
  RepeatPoint = other.RepeatPoint;
  for (int i = 0; i < 2; ++i) {
    CanNotMoveFromToPoint[i] = other.CanNotMoveFromToPoint[i];
    CanNotDodgeFromToPoint[i] = other.CanNotDodgeFromToPoint[i];
  }
  anicycle = other.anicycle;
  mana = other.mana;
  DamageDisplayType = other.DamageDisplayType;
  DisplayDamagePerSecond = other.DisplayDamagePerSecond;
  fame = other.fame;
  Immune = other.Immune;
  CostPoint = other.CostPoint;
  FreePoint = other.FreePoint;
  HitInterruptPoint = other.HitInterruptPoint;
  WarnEnemyPoint = other.WarnEnemyPoint;
  CanMove = other.CanMove;
  CanRotate = other.CanRotate;
  BoneBlendVal = other.BoneBlendVal;
  AnyDirection = other.AnyDirection;
  sndAmbi = other.sndAmbi;
  // The parts arrive with the owner pointers of the source, which AdoptParts corrects below; it
  // must therefore run after all four lists are copied.
  effects = other.effects;
  attacks = other.attacks;
  shots = other.shots;
  spells = other.spells;
  DamFactorAngle = other.DamFactorAngle;
  DamFactorTime = other.DamFactorTime;
  AdoptParts(*this);
  return *this;
}

// Reads each key over the value already in the record, so a reused record has to be reset before
// the call.
void ReadActionAttackKeys(ConfigFileReader& reader, int entry, ActionAttack& attack) {
  reader.GetFloat2("knockback", attack.knockback[0], attack.knockback[1], entry);
  reader.GetFloat2("knockdown", attack.knockdown[0], attack.knockdown[1], entry);
  reader.GetFloat2("damFromTo", attack.damFromTo[0], attack.damFromTo[1], entry);
  reader.GetFloat2("stun", attack.stun[0], attack.stun[1], entry);
  reader.GetFloat2("stunTime", attack.stunTime[0], attack.stunTime[1], entry);
  reader.GetFloat2("freeze", attack.freeze[0], attack.freeze[1], entry);
  reader.GetFloat2("slow", attack.slow[0], attack.slow[1], entry);
  GetAngle(reader, "angle", attack.angle, entry);
  GetAngle(reader, "direction", attack.direction, entry);
  reader.GetInt("HitAll", attack.HitAll, entry);
  reader.GetInt("serialNumber", attack.serialNumber, entry);
  reader.GetFloat("PrecisionPenalty", attack.PrecisionPenalty, entry);
  reader.GetString("onDamage", attack.onDamage, entry);
}

void ReadActionTable(ConfigFileReader& reader, ActionTable& table, const ActionReadHooks& hooks,
                     ErrorClassSimple& reporter) {
  // The old actions go first, so a reader without entries leaves an empty table.
  table.Clear();
  // Shared by all entries of this load, so the records from the game's hooks are made once and not
  // per block.
  WorkingParts work;
  for (int entry = 0; entry < reader.GetEntryCount(); ++entry) {
    ActionEntry* action = InsertNamedEntry(reader, entry, table, "Action", "action", reporter);
    // Without an inserted action there is nothing to fill; the entry is left out and the loading
    // goes on with the next one.
    if (!action) continue;
    ReadEntryKeys(reader, entry, *action, reporter);
    ReadBlocks(reader, entry, *action, work, hooks, reporter);
  }
}
