// The smoothing of an element towards the placement that the network last sent for it.

#include <cmath>

#include "world/objects/WorldElem.h"
#include "world/view/VSD_Viewer.h"

void WorldElem::UpdateSyncMotion(float dt) {
  SyncPlacement& s = syncPlacement;
  const float T = s.remaining;
  if (!(T > 0.0f)) return;
  const float share = dt / T;
  const Vec2 p = GetPos();
  const Vec2 D{s.target.x - p.x, s.target.y - p.y};
  if (share > 1.0f || Length(D) > 512.0f) {
    SetPos(s.target.x, s.target.y);
    SetAngle(s.targetAngle);
    s.velocity = {};
    s.remaining = 0.0f;
    s.placedAt = GetPos();
    return;
  }
  const float current = GetAngle();
  const float turn = AngleDifference(current, s.targetAngle);
  if (D.x == 0.0f && D.y == 0.0f) {
    s.velocity = {};
  } else if (IsPlayer()) {
    // p(t) = p0 + v t + c2 t^2 + c3 t^3 with p(T) at the target and p'(T) = D / T:
    //   c2 T^2 + c3 T^3 = D - v T,  2 c2 T + 3 c3 T^2 = D / T - v.
    const Vec2 v = s.velocity;
    const Vec2 a{D.x - v.x * T, D.y - v.y * T};              // c2 T^2 + c3 T^3
    const Vec2 b{(D.x / T - v.x) * T, (D.y / T - v.y) * T};  // 2 c2 T^2 + 3 c3 T^3
    const Vec2 c3{(b.x - 2.0f * a.x) / (T * T * T), (b.y - 2.0f * a.y) / (T * T * T)};
    const Vec2 c2{(a.x - c3.x * T * T * T) / (T * T), (a.y - c3.y * T * T * T) / (T * T)};
    const float t = dt;
    SetPos(p.x + v.x * t + c2.x * t * t + c3.x * t * t * t, p.y + v.y * t + c2.y * t * t + c3.y * t * t * t);
    s.velocity = {v.x + 2.0f * c2.x * t + 3.0f * c3.x * t * t, v.y + 2.0f * c2.y * t + 3.0f * c3.y * t * t};
  } else {
    SetPos(p.x + D.x * share, p.y + D.y * share);
  }
  SetAngle(current + turn * share);
  s.remaining = T - dt;
  s.placedAt = GetPos();
}
