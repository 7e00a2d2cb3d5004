// The game's combat keys of the configuration files: the hit effects of damage values, the
// damage modifiers of attack actions, and a game creature's combat attributes. Every key is
// read at the entry being loaded; a missing key (or one whose text is no number) leaves its
// field as it was unless said otherwise.

#include "core/ConfigFileReader.h"
#include "game/rules/EventObj_KX.h"
#include "game/rules/KorvexGameCtrl.h"
#include "world/creatures/ActionAttack_KX.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/DamageValues_KX.h"

namespace {

// Pi over 180, so a block angle written as 90 degrees is kept as about 1.5708 radians.
constexpr float kDegreesToRadians = 0.017453292f;

// The key's number into both fields.
void ReadBoth(ConfigFileReader& reader, const char* key, int entry, float& first, float& second) {
  // Has no starting value, so it may be used only after GetFloat has returned 0, the sign that a
  // number was read. On any other result both fields keep what they had.
  float value;
  if (reader.GetFloat(key, value, entry) == 0) first = second = value;
}

}  // namespace

// The base class reads its own keys first, and *record is examined only afterwards, so the record
// extended here is whichever one the base call leaves there. A null record, or one of another
// class, gets the base keys alone.
void KorvexGameCtrl::ReadHitEffects(ConfigFileReader* reader, int entry, DamageValues** record) {
  GameCtrl::ReadHitEffects(reader, entry, record);
  auto* values = reader && record ? dynamic_cast<DamageValues_KX*>(*record) : nullptr;
  if (!values) return;
  // The two physical values may carry an attribute function besides their number. It is stored
  // here unevaluated, and PhysicalSum applies it later for a particular creature.
  GetAttributeFunctionValue("damPhys1", reader, values->damPhys[0], entry);
  GetAttributeFunctionValue("damPhys2", reader, values->damPhys[1], entry);
  reader->GetFloat("damPoison1", values->damPoison, entry);
  reader->GetFloat("damPoisonTime1", values->damPoisonTime, entry);
  reader->GetFloat("weaken", values->weaken, entry);
  reader->GetFloat("manaLeech", values->manaLeech, entry);
  reader->GetFloat("healthLeech", values->healthLeech, entry);
  // A hit effect burns only when its entry says so.
  values->inflameDamage = values->inflameTime = 0.0f;
  reader->GetFloat2("inflame", values->inflameDamage, values->inflameTime, entry);
}

// Reads modifiers of an attack rather than finished damage, which is why the keys shared with
// ReadHitEffects fill a pair of fields here and a single one there.
void KorvexGameCtrl::ReadAttackEffects(ConfigFileReader* reader, int entry, ActionAttack** action) {
  GameCtrl::ReadAttackEffects(reader, entry, action);
  auto* attack = reader && action ? dynamic_cast<ActionAttack_KX*>(*action) : nullptr;
  if (!attack) return;
  static const char* const kPhysKeys[2] = {"damPhys1", "damPhys2"};
  for (int kind = 0; kind < 2; ++kind) {
    ActionAttack_KX::DamageModifier& modifier = attack->damPhys[kind];
    // The pair starts as a copy of the current factor and addend, so writing it back after a
    // missing key changes nothing.
    TransformableAttribute pair[2] = {modifier.factor, modifier.addend};
    GetAttributeFunction(kPhysKeys[kind], reader, pair, entry);
    modifier.factor = pair[0];
    // FillAttackDamageValues takes this addend, not the factor, as the physical damage value of
    // the same kind.
    modifier.addend = pair[1];
  }
  reader->GetFloat2("damPoison", attack->damPoison[0], attack->damPoison[1], entry);
  reader->GetFloat2("damPoisonTime", attack->damPoisonTime[0], attack->damPoisonTime[1], entry);
  reader->GetFloat2("weaken", attack->weaken[0], attack->weaken[1], entry);
  reader->GetFloat2("manaLeech", attack->manaLeech[0], attack->manaLeech[1], entry);
  reader->GetFloat2("healthLeech", attack->healthLeech[0], attack->healthLeech[1], entry);
  reader->GetFloat("BlastKnockDown", attack->BlastKnockDown, entry);
  reader->GetFloat2("inflame", attack->inflame[0], attack->inflame[1], entry);
}

// The general key must be read before the numbered ones, which override it. With defPhysRel 20 and
// defPhysRel2 35 the fields end as 20 and 35; in the reverse order both would be 20. The two
// poison keys share one field, and defPoisonRel1 wins when both are given.
void KorvexGameCtrl::ReadProtectionKeys(int entry, ConfigFileReader* reader, ProtectionValues_KX& protection) {
  if (!reader) return;
  ReadBoth(*reader, "defPhysRel", entry, protection.defPhysRel[0], protection.defPhysRel[1]);
  reader->GetFloat("defPoisonRel", protection.defPoisonRel, entry);
  reader->GetFloat("defPhysRel1", protection.defPhysRel[0], entry);
  reader->GetFloat("defPhysRel2", protection.defPhysRel[1], entry);
  reader->GetFloat("defPoisonRel1", protection.defPoisonRel, entry);
}

void KorvexGameCtrl::ReadCreatureDefence(ConfigFileReader* reader, int entry, CreatureObj* creature) {
  // The cast gives null for a null creature as well as for one of another class, so the test below
  // covers both.
  auto* game = dynamic_cast<CreatureObj_KX*>(creature);
  if (!reader || !game) return;
  CreatureAttributes& base = game->baseAttributes;
  // Sets both kinds at once and so has to stay ahead of defPhys1 and defPhys2, which then replace
  // their own kind only.
  ReadBoth(*reader, "defPhys", entry, base.defPhys[0], base.defPhys[1]);
  reader->GetFloat("defPoison", base.defPoison, entry);
  reader->GetFloat("damPhys1", base.damPhys[0], entry);
  reader->GetFloat("defPhys1", base.defPhys[0], entry);
  reader->GetFloat("damPhys2", base.damPhys[1], entry);
  reader->GetFloat("defPhys2", base.defPhys[1], entry);
  reader->GetFloat("damPoison1", base.damPoison, entry);
  reader->GetFloat("damPoisonTime1", base.damPoisonTime, entry);
  reader->GetFloat("defPoison1", base.defPoison, entry);
  reader->GetFloat("manaLeech", base.manaLeech, entry);
  reader->GetFloat("healthLeech", base.healthLeech, entry);
  ReadProtectionKeys(entry, reader, base.protection);
  // Comes after the last base attribute is read, because the next line takes its value from the
  // effective attributes and not from the base ones.
  game->RecalculateAttributes(false);
  // The creature starts with a full shield.
  game->shieldEnergy = game->effectiveAttributes.shieldEnergyMax;
}

// Of the three switches only applyAreaLevel matters here as well; the other two are just handed on
// to the base class.
void KorvexGameCtrl::ReadCreatureAttackData(CreatureObj* creature, ConfigFileReader* reader, int entry,
                                            bool applyAreaLevel, bool fillDefaults, bool skipCycleSettings) {
  GameCtrl::ReadCreatureAttackData(creature, reader, entry, applyAreaLevel, fillDefaults, skipCycleSettings);
  auto* game = dynamic_cast<CreatureObj_KX*>(creature);
  if (!reader || !game) return;
  // "ShieldEnergyMax" and "armour" belong to the world-object entry. A placed creature is read
  // from that entry itself; a creature-table prototype has none (the world-object entry of
  // the same number is some other object's), so its own entry stands in.
  CreatureAttributes& base = game->baseAttributes;
  reader->GetFloat("ShieldEnergyMax", base.shieldEnergyMax, entry);
  reader->GetFloat("manaLeech", base.manaLeech, entry);
  reader->GetFloat("healthLeech", base.healthLeech, entry);
  // Current dodge energy is filled up only when the key is present; otherwise it stays as it was,
  // even if the maximum is already set.
  if (reader->GetFloat("DodgeEnergy", base.dodgeEnergyMax, entry) == 0) game->dodgeEnergy = base.dodgeEnergyMax;
  reader->GetFloat("DodgeRefill", base.dodgeRefill, entry);
  reader->GetFloat("ManaRecoverRel", base.manaRecoverRel, entry);
  reader->GetFloat("ManaRecoverAbs", base.manaRecoverAbs, entry);
  reader->GetFloat("HealthRecoverRel", base.healthRecoverRel, entry);
  reader->GetFloat("HealthRecoverAbs", base.healthRecoverAbs, entry);
  reader->GetFloat("ShieldRecoverRel", base.shieldRecoverRel, entry);
  reader->GetFloat("ShieldRecoverAbs", base.shieldRecoverAbs, entry);
  reader->GetFloat("BlockReduceRel", game->blockReduceRel, entry);
  reader->GetFloat("BlockReduceAbs", game->blockReduceAbs, entry);
  float angle;
  if (reader->GetFloat("BlockAngle", angle, entry) == 0) game->blockAngle = angle * kDegreesToRadians;
  // Scales in place: with factor 1.5 and addend 10, armour 40 becomes 70, while a defPhys of 20
  // becomes 30 because it gets no addend. The defPhys values must already have been read, since a
  // later read would replace the scaled numbers, and a second pass without a new read would
  // multiply them again.
  if (applyAreaLevel) {
    const float factor = world.monsterArmour[0], addend = world.monsterArmour[1];
    base.armour = base.armour * factor + addend;
    base.defPhys[0] *= factor;
    base.defPhys[1] *= factor;
  }
  // After the scaling: an armour the placement gives is taken as it is.
  reader->GetFloat("armour", base.armour, entry);
}

void KorvexGameCtrl::ReadTriggerEntry(ConfigFileReader* reader, int entry, WorldElem* element) {
  GameCtrl::ReadTriggerEntry(reader, entry, element);
  auto* event = dynamic_cast<EventObj_KX*>(element);
  if (!reader || !event) return;
  String name;
  // Without a skill name the event keeps both its skill and its skill radius, and a SkillRadius
  // key in the entry is not looked at.
  if (reader->GetString("skill", name, entry) != 0 || name.IsEmpty()) return;
  event->SetSkill(this, name.CStr());
  // The event's own radius is the default, set first because the read below leaves the field alone
  // when its key is missing. A radius of 50 gives 50 without SkillRadius, and 120 when the entry
  // says 120.
  event->skillRadius = event->GetRadius();
  reader->GetFloat("SkillRadius", event->skillRadius, entry);
}
