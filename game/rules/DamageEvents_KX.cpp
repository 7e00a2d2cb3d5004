/*
 * Carries damage values through fixed-size world event payloads and back. From gathers the fields
 * out of a damage object and ToEvent lays them out in a stack buffer through a PayloadWriter; on
 * the other side FromPayload reads them with a PayloadReader and To puts them into a damage
 * object. The payload holds no tags or field names, only order. So WriteRecord must stay in step
 * with ReadRecord, and each ToEvent with its FromPayload.
 */
#include "game/rules/DamageEvents_KX.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "world/creatures/DamageValues_KX.h"

static_assert(std::endian::native == std::endian::little, "the damage event payloads are little-endian");

namespace {

constexpr int kRecordSize = 64;

// Writes and reads fields one after the other; reads never pass the end of the payload.
class PayloadWriter {
 public:
  explicit PayloadWriter(uint8_t* out) : p(out) {}
  void I32(int32_t v) { Put(&v, 4); }
  void F32(float v) { Put(&v, 4); }
  void U8(uint8_t v) { Put(&v, 1); }
  // Gaps are written as zeros, not stepped over: the payload buffers start uninitialised, and
  // stray stack bytes would otherwise go out with the event.
  void Zero(int n) {
    std::memset(p, 0, size_t(n));
    p += n;
  }

 private:
  void Put(const void* v, size_t n) {
    std::memcpy(p, v, n);
    p += n;
  }
  uint8_t* p;
};

class PayloadReader {
 public:
  PayloadReader(const uint8_t* in, int32_t size) : p(in), left(size) {}
  int32_t I32() {
    int32_t v = 0;
    Get(&v, 4);
    return v;
  }
  float F32() {
    float v = 0.0f;
    Get(&v, 4);
    // One NaN or infinity marks the whole payload for good. The value is still returned, so a
    // caller must ask Good() before using what it read.
    finite = finite && std::isfinite(v);
    return v;
  }
  uint8_t U8() {
    uint8_t v = 0;
    Get(&v, 1);
    return v;
  }
  // Stops at the end without marking the read short; the next field read does that.
  void Skip(int n) {
    if (n > left) n = left;
    p += n;
    left -= n;
  }
  // Every field was there and every float finite.
  bool Good() const { return !shortRead && finite; }

 private:
  // Copies a whole field or nothing. On a short read the caller's zero stays and shortRead is
  // never cleared.
  void Get(void* v, int n) {
    if (n > left) {
      shortRead = true;
      return;
    }
    std::memcpy(v, p, size_t(n));
    p += n;
    left -= n;
  }
  const uint8_t* p;
  int32_t left;
  bool shortRead = false, finite = true;
};

// Writes 72 bytes: 4 + 16 + 2 + 2 + 8 + 32 = 64 for the record, then 8 for damPhys.
void WriteRecord(PayloadWriter& w, const DamageEventValues_KX& d) {
  w.Zero(4);
  w.F32(d.knockback);
  w.F32(d.knockdown);
  w.F32(d.stun);
  w.F32(d.stunTime);
  w.U8(d.enterHitCycle);
  w.U8(d.dealFactorApplied);
  // Brings slow to offset 24, a multiple of four.
  w.Zero(2);
  w.F32(d.slow);
  w.F32(d.freeze);
  for (float v : {d.damPoison, d.damPoisonTime, d.weaken, d.blastKnockDown, d.healthLeech, d.manaLeech,
                  d.inflameDamage, d.inflameTime})
    w.F32(v);
  w.F32(d.damPhys[0]);
  w.F32(d.damPhys[1]);
}

void ReadRecord(PayloadReader& r, DamageEventValues_KX& d) {
  r.Skip(4);
  d.knockback = r.F32();
  d.knockdown = r.F32();
  d.stun = r.F32();
  d.stunTime = r.F32();
  // Any nonzero byte becomes 1, so a 7 in the payload reads as 1.
  d.enterHitCycle = r.U8() != 0 ? 1 : 0;
  d.dealFactorApplied = r.U8() != 0 ? 1 : 0;
  r.Skip(2);
  d.slow = r.F32();
  d.freeze = r.F32();
  for (float* v : {&d.damPoison, &d.damPoisonTime, &d.weaken, &d.blastKnockDown, &d.healthLeech, &d.manaLeech,
                   &d.inflameDamage, &d.inflameTime})
    *v = r.F32();
  d.damPhys[0] = r.F32();
  d.damPhys[1] = r.F32();
}

// The game's fields between the event record and a damage class of the game, either way.
template <class From, class To>
void CopyGameFields(const From& from, To& to) {
  to.damPoison = from.damPoison;
  to.damPoisonTime = from.damPoisonTime;
  to.weaken = from.weaken;
  to.blastKnockDown = from.blastKnockDown;
  to.healthLeech = from.healthLeech;
  to.manaLeech = from.manaLeech;
  to.inflameDamage = from.inflameDamage;
  to.inflameTime = from.inflameTime;
  // The event record holds plain floats where DamageValues_KX holds attributes with a function;
  // Number lets one loop serve both directions, and only the number travels.
  for (int i = 0; i < 2; ++i) DamageValues_KX::Number(to.damPhys[i]) = DamageValues_KX::Number(from.damPhys[i]);
}

}  // namespace

void DamageEventValues_KX::From(const DamageValues& values) {
  knockback = values.knockback;
  knockdown = values.knockdown;
  stun = values.stun;
  stunTime = values.stunTime;
  enterHitCycle = values.enterHitCycle ? 1 : 0;
  dealFactorApplied = values.dealFactorApplied;
  slow = values.slow;
  freeze = values.freeze;
  if (const auto* kx = dynamic_cast<const DamageValues_KX*>(&values)) {
    CopyGameFields(*kx, *this);
  } else if (const auto* clean = dynamic_cast<const DamageValues_KX_Clean*>(&values)) {
    CopyGameFields(*clean, *this);
  } else {
    // Only damPhys is set here; the eight effect floats keep what the record held, which is 0 in a
    // fresh one.
    damPhys[0] = values.GetValue();
    damPhys[1] = 0.0f;
  }
}

// A class without the game's fields receives damPhys[0] alone: from 10 and 5 its value becomes 10,
// and the poison, leech and other game effects are dropped.
void DamageEventValues_KX::To(DamageValues& values) const {
  values.knockback = knockback;
  values.knockdown = knockdown;
  values.stun = stun;
  values.stunTime = stunTime;
  values.enterHitCycle = enterHitCycle != 0;
  values.dealFactorApplied = dealFactorApplied;
  values.slow = slow;
  values.freeze = freeze;
  if (auto* kx = dynamic_cast<DamageValues_KX*>(&values))
    CopyGameFields(*this, *kx);
  else if (auto* clean = dynamic_cast<DamageValues_KX_Clean*>(&values))
    CopyGameFields(*this, *clean);
  else
    values.SetValue(damPhys[0]);
}

// 8 bytes of target, 72 of damage, 12 of causer and 16 of vectors fill the 108 exactly; a new
// field must raise kPayloadSize too.
WorldEvent DirectDamageEvent_KX::ToEvent() const {
  uint8_t payload[kPayloadSize];
  PayloadWriter w(payload);
  w.I32(target.id);
  w.I32(target.MyRnd);
  WriteRecord(w, damage);
  w.I32(causer);
  w.I32(causerId.id);
  w.I32(causerId.MyRnd);
  w.F32(hit.x);
  w.F32(hit.y);
  w.F32(direction.x);
  w.F32(direction.y);
  return WorldEvent(WorldEvent::kDamage, payload, kPayloadSize);
}

bool DirectDamageEvent_KX::FromPayload(const uint8_t* data, int32_t size) {
  if (!data || size != kPayloadSize) return false;
  PayloadReader r(data, size);
  // Reading goes into a local event, so a refused payload leaves this one untouched.
  DirectDamageEvent_KX e;
  e.target.id = r.I32();
  e.target.MyRnd = r.I32();
  ReadRecord(r, e.damage);
  e.causer = r.I32();
  e.causerId.id = r.I32();
  e.causerId.MyRnd = r.I32();
  e.hit.x = r.F32();
  e.hit.y = r.F32();
  e.direction.x = r.F32();
  e.direction.y = r.F32();
  if (!r.Good()) return false;
  *this = e;
  return true;
}

// 16 + 72 + 8 = 96 bytes.
WorldEvent AreaDamageEvent_KX::ToEvent() const {
  uint8_t payload[kPayloadSize];
  PayloadWriter w(payload);
  w.F32(centre.x);
  w.F32(centre.y);
  w.F32(radius);
  w.F32(innerOffset);
  WriteRecord(w, damage);
  w.I32(causer);
  w.I32(attackId);
  return WorldEvent(kKind, payload, kPayloadSize);
}

// True means the right size and finite floats; the sign of radius, for one, is not looked at.
bool AreaDamageEvent_KX::FromPayload(const uint8_t* data, int32_t size) {
  if (!data || size != kPayloadSize) return false;
  PayloadReader r(data, size);
  AreaDamageEvent_KX e;
  e.centre.x = r.F32();
  e.centre.y = r.F32();
  e.radius = r.F32();
  e.innerOffset = r.F32();
  ReadRecord(r, e.damage);
  e.causer = r.I32();
  e.attackId = r.I32();
  if (!r.Good()) return false;
  *this = e;
  return true;
}
