// The hit test of one melee attack: which elements the attack's sector reaches from the
// attacker, in the world's ranking order, with the damage falloff towards the sector's edges,
// the serial-number memory, and the stop at the first enemy of an attack without "HitAll".

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "game/data/ActionEntry.h"
#include "game/data/DamageValues.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/SceneObject.h"

namespace {

Vec2 Turned(Vec2 v, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// Whether the hit test passes over the element without hitting it.
bool IsSkipped(WorldElem& element, const WorldElem* attacker) {
  if (&element == attacker) return true;
  const int type = element.GetType();
  if (type == kElemProjectile || type == kElemEffect) return true;
  if (type != kElemNone && type != kElemWall && element.IsInactive()) return true;
  // An event area reacts to blows only through its damage script.
  return type == kElemEvent && element.onDamage.IsEmpty();
}

// The recipient id of melee hits: the attacker itself takes the credit.
constexpr int kRecipientAttacker = -2;

// The debug trails of an attack's sector: their height above the attacker, half width,
// life, and the angle step of their points (at most 32 steps a side).
constexpr float kSectorTrailHeight = 10.0f;
constexpr float kSectorTrailWidth = 0.7f;
constexpr float kSectorTrailLife = 1.0f;
constexpr float kSectorTrailStepDegrees = 5.0f;
constexpr int kSectorTrailMaxSteps = 32;

// The trail texture of the "AttackVisualisation" effect: that of its first element that
// leaves a trail; none when the demo has no such effect.
const char* SectorTrailTexture(WorldCtrl& world) {
  VisualEffect* effect = world.FindEffectDefinition("AttackVisualisation");
  if (!effect) return nullptr;
  for (int kind = VisualEffectElement::kMesh; kind <= VisualEffectElement::kSpecial; ++kind) {
    for (int i = 0; i < effect->GetElementCount(kind); ++i) {
      const String& name = effect->GetElement(kind, i)->EmitEffect;
      if (std::strncmp(name.CStr(), "trace:", 6) == 0) return name.CStr() + 6;
    }
  }
  return nullptr;
}

// Draws the sector of the hit test as two trails, along its inner and its outer arc, each
// hit test with trail ids of its own.
void ShowSector(WorldElem& attacker, Vec2 origin, float centre, float halfAngle, float inner, float outer) {
  auto* owner = dynamic_cast<SceneObject*>(&attacker);
  const char* texture = owner ? SectorTrailTexture(*attacker.world) : nullptr;
  if (!texture) return;
  static int s_nextSectorTrail = 0;
  const float degrees = std::fabs(halfAngle) * 180.0f / float(M_PI);
  const int steps = std::clamp(int(std::lround(degrees / kSectorTrailStepDegrees)), 1, kSectorTrailMaxSteps);
  const float height = attacker.GetZ() + attacker.GetGroundZ() + kSectorTrailHeight;
  TraceEffectParams params;
  TraceEffectSet& trails = owner->traceEffects;
  for (float radius : {inner, outer}) {
    const int id = s_nextSectorTrail++ % trails.GetIdCount();
    for (int k = 0; k <= steps; ++k) {
      const float a = centre - halfAngle + 2.0f * halfAngle * float(k) / float(steps);
      const Vec3 p{origin.x + radius * std::cos(a), origin.y + radius * std::sin(a), height};
      trails.AddTracePointEx(texture, id, 0, p, Vec3{0, 0, 1}, kSectorTrailWidth, kSectorTrailLife,
                             kSectorTrailLife, &params);
    }
  }
}

}  // namespace

int CreatureObj::HitTest(WorldElem* attacker, const ActionAttack& attack, DamageValues* values) {
  if (!attacker || !attacker->world) return 0;
  WorldCtrl& world = *attacker->world;
  const float facing = attacker->GetAngle();
  const Vec2 position = attacker->GetPos();
  const Vec2 origin = position + Turned({attack.StartOffset[0], attack.StartOffset[1]}, facing);
  const float centre = facing + attack.direction;
  const float reach = attacker->GetRadiusForHits() + attack.damFromTo[1];
  const float innerFraction = reach > 0.0f ? attack.damFromTo[0] / reach : 0.0f;
  const int count = world.RankInSector(attack.angle, false, innerFraction, 0, attacker, origin.x, origin.y,
                                       reach * std::cos(centre), reach * std::sin(centre));

  // The ranking is copied first: the hits run scripts, which may rank again or delete elements.
  struct Candidate {
    SmartPtr<WorldElem> element;
    float offset = 0.0f;  // the absolute angle off the sector's centre line
  };
  std::vector<Candidate> candidates;
  candidates.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    const HitListRecord& record = world.GetCollected(i);
    if (auto* element = dynamic_cast<WorldElem*>(record.element)) candidates.push_back({element, record.extra});
  }

  if (world.debugDisplay) ShowSector(*attacker, origin, centre, attack.angle, attack.damFromTo[0], reach);

  int hits = 0;
  int32_t* objList = world.GetObjList();
  for (Candidate& candidate : candidates) {
    WorldElem* element = candidate.element.Get();
    if (!element || IsSkipped(*element, attacker)) continue;
    const float falloff = attack.angle > 0.0f ? 1.0f - candidate.offset * attack.PrecisionPenalty / attack.angle : 1.0f;
    if (falloff <= 0.0f) continue;
    if (attack.serialNumber != 0 && attacker->CheckAndRecordHit(element, attack.serialNumber)) continue;

    const Vec2 toTarget = element->GetPos() - position;
    const float distance = Length(toTarget);
    const Vec2 direction = distance > 0.0f ? toTarget / distance : Vec2{0.0f, 0.0f};
    std::unique_ptr<DamageValues> scaled;
    DamageValues* dealt = values;
    if (falloff != 1.0f && values) {
      WorldElem::CloneInto(scaled, values);
      if (scaled) scaled->Scale(falloff);
      dealt = scaled.get();
    }
    const int32_t id = element->objectId;
    const bool enemyBefore = element->IsHostileTo(attacker, true);
    element->ReceiveHit(dealt, attacker, &origin, &direction, &attack, kRecipientAttacker);
    if (objList && hits < WorldCtrl::kIdScratchSize) objList[hits] = id;
    ++hits;
    if (attack.HitAll) continue;
    // Without "HitAll" the blow goes through non-enemies and stops at the first enemy.
    WorldElem* after = candidate.element.Get();
    if (after ? after->IsHostileTo(attacker, true) : enemyBefore) break;
  }

  if (hits > 0) {
    world.SetScriptObject(0, std::min(hits, WorldCtrl::kIdScratchSize));
    if (!attack.onDamage.IsEmpty()) world.CallScript(attack.onDamage, attacker, 1, 1, "ATTACK:onDamage", 0, 255);
  }
  return hits;
}
