// Light evaluation: the spot cone, the lists of walls and elements that shadow a light, one
// light at a floor point with hard or soft shadows and its fall-off, and all lights at a point.
#include <algorithm>
#include <cmath>

#include "world/control/WorldCtrl.h"
#include "world/objects/VSD_WallIntern.h"
#include "world/objects/WorldElem.h"
#include "world/view/VSD_Viewer.h"

namespace {

// Works out how much light reaches a floor point. BuildCasterLists walks the grid cells around a
// light and stores the ids of walls and elements that can shadow it; LightAt reads these stored
// ids, so the lists have to be built before a light is sampled. LightAt multiplies the squared
// cone value of SpotFactor, the unshadowed share averaged over the light's sample points, and a
// distance fall-off. GetLightAt joins the results of the lights around the window centre into one
// colour and direction.
constexpr float kPi = 3.14159265f;

// |a - b| wrapped into [0, pi].
float AngleDistance(float a, float b) {
  // Both angles come from atan2 and differ by a full turn at most, so one subtraction wraps them:
  // 3.0 and -3.0 differ by 6.0, which becomes about 0.28.
  const float d = std::fabs(a - b);
  return std::min(d, 2.0f * kPi - d);
}

float AngleBetween(float x1, float y1, float x2, float y2) {
  return AngleDistance(std::atan2(y1, x1), std::atan2(y2, x2));
}

// True when the segments p-q and a-b meet (both parameters in [0, 1]).
bool SegmentsIntersect(Vec2 p, Vec2 q, Vec2 a, Vec2 b) {
  const Vec2 r = q - p, s = b - a;
  const float denominator = r.x * s.y - r.y * s.x;
  // Parallel segments, even overlapping ones, count as not meeting; the test also prevents a
  // division by zero.
  if (denominator == 0.0f) return false;
  const Vec2 ap = a - p;
  const float t = (ap.x * s.y - ap.y * s.x) / denominator;
  const float u = (ap.x * r.y - ap.y * r.x) / denominator;
  return t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f;
}

// The coverage of the light body as seen from a floor point, in the frame in which the ray to
// the sample point runs from 0 to 1 along and the light body spans -1 .. 1 across.
struct Coverage {
  // Ext is the covered width measured from that edge of the light body, Op the mean opacity over
  // it, so Ext * Op is what that side blocks. Op can start at 1 because Ext starts at 0. middle
  // sums width times opacity of casters that touch neither edge.
  float leftExt = 0.0f, leftOp = 1.0f, rightExt = 0.0f, rightOp = 1.0f, middle = 0.0f;
  void FullCover(float q) {
    // On fresh coverage this gives q on both sides, so LightAt gets (q + q) / 2 = q blocked. A
    // second cover of 0.5 gives 0.75 * 0.5 + 0.5 = 0.875. Op reads the old Ext and must be
    // computed before Ext is set.
    leftOp = (1.0f - q * leftOp) * (leftExt * leftOp) + q;
    rightOp = (1.0f - q * rightOp) * (rightExt * rightOp) + q;
    leftExt = rightExt = 1.0f;
  }
};

struct ShadowFrame {
  Vec2 p, e, n;  // origin, unit along, unit across
  float length = 1.0f, halfWidth = 1.0f;
  void Map(Vec2 x, float& along, float& across) const {
    const Vec2 d = x - p;
    along = (d.x * e.x + d.y * e.y) / length;
    across = (d.x * n.x + d.y * n.y) / halfWidth;
  }
};

// Adds one caster (segment a-b, opacity q) to the coverage; false when it blocks the light
// body completely (the whole value is then 0).
bool AddCaster(const ShadowFrame& frame, Vec2 a, Vec2 b, float q, Coverage& c) {
  float ta, sa, tb, sb;
  frame.Map(a, ta, sa);
  frame.Map(b, tb, sb);
  // A caster wholly behind the point or beyond the light casts nothing here. After this test the
  // two ends cannot both be <= 0 or both >= 1, which keeps to - t in project from being 0.
  if ((ta <= 0.0f && tb <= 0.0f) || (ta >= 1.0f && tb >= 1.0f)) return true;
  auto project = [&](float t, float s, float to, float so) {
    if (t <= 0.0f) {
      // Behind the point: the side on which the segment crosses the point's line.
      const float cross = s + (so - s) * (0.0f - t) / (to - t);
      return cross > 0.0f ? 1000.0f : -1000.0f;
    }
    if (t >= 1.0f) return s + (so - s) * (1.0f - t) / (to - t);
    // Projects from the floor point onto the light's line: an end at along 0.5 and across 0.25
    // lands at 0.5.
    return s / t;
  };
  float lo = project(ta, sa, tb, sb), hi = project(tb, sb, ta, sa);
  if (lo > hi) std::swap(lo, hi);
  if (lo >= 1.0f || hi <= -1.0f) return true;
  if (lo <= -1.0f && hi >= 1.0f) {
    if (q >= 0.99f) return false;
    c.FullCover(q);
  } else if (lo <= -1.0f) {
    const float w = hi + 1.0f;
    // The caster covers the left edge up to hi. If it reaches further than the cover so far, the
    // amount already blocked is spread over the new width w before q is added: an opaque caster
    // ending at hi = 0 gives width 1 and opacity 1, half the body. A narrower one keeps the old
    // width and adds its damped share.
    if (c.leftExt < w) {
      c.leftOp = (1.0f - q * c.leftOp) * (c.leftExt * c.leftOp) / w + q;
      c.leftExt = w;
    } else {
      c.leftOp = (1.0f - q * c.leftOp) * (w * q) / c.leftExt + c.leftOp;
    }
  } else if (hi >= 1.0f) {
    const float w = 1.0f - lo;
    if (c.rightExt < w) {
      c.rightOp = (1.0f - q * c.rightOp) * (c.rightExt * c.rightOp) / w + q;
      c.rightExt = w;
    } else {
      c.rightOp = (1.0f - q * c.rightOp) * (w * q) / c.rightExt + c.rightOp;
    }
  } else {
    // Overlap between middle casters is not worked out, so their sum can exceed the body; LightAt
    // takes a blocked share above 1 as darkness.
    c.middle += (hi - lo) * q;
  }
  return true;
}

// Appends an id to a caster list, growing it by half plus four when full.
void AppendCaster(std::vector<int16_t>& list, int16_t& count, int16_t& cap, int id) {
  if (count >= int(list.size())) {
    // Sizes run 4, 10, 19 and so on up to 32767, the largest int16_t; beyond that further ids are
    // dropped.
    const int grown = std::min((3 * count) / 2 + 4, 32767);
    if (grown <= count) return;
    list.resize(size_t(grown), 0);
    cap = int16_t(grown);
  }
  list[size_t(count++)] = int16_t(id);
}

}  // namespace

// Rules out by the distance to the endless line first, then accepts if the foot of the
// perpendicular lies on the segment, and otherwise tests the two ends. A segment without length is
// tested as a point.
bool VSD_Viewer::SegmentInLightRange(Vec2 p, Vec2 a, Vec2 b, float range) {
  const Vec2 d = b - a;
  const float lengthSq = d.x * d.x + d.y * d.y;
  const Vec2 pa = p - a;
  if (lengthSq <= 0.0f) return pa.x * pa.x + pa.y * pa.y <= range * range;
  const float length = std::sqrt(lengthSq);
  const float lineDistance = std::fabs(pa.x * d.y - pa.y * d.x) / length;
  if (lineDistance > range) return false;
  const float t = (pa.x * d.x + pa.y * d.y) / lengthSq;
  if (t >= 0.0f && t <= 1.0f) return true;
  const Vec2 pb = p - b;
  return pa.x * pa.x + pa.y * pa.y <= range * range || pb.x * pb.x + pb.y * pb.y <= range * range;
}

// Returns 0 to 1 for a point's place in the cone; span and fallOff are half-angles in radians. The
// cone starts at an apex behind the light, placed so that its sides touch the circle of radius
// spotSize around the light.
float VSD_Viewer::SpotFactor(float span, float fallOff, float spotSize, Vec2 light, Vec2 facing, Vec2 point) {
  if (span >= kPi) return 1.0f;
  const float s = span + fallOff;
  // A cone as wide as a half turn or more lights all around; one without width nothing.
  if (s >= kPi) return 1.0f;
  if (s <= 0.0f) return 0.0f;
  const float facingLength = std::sqrt(facing.x * facing.x + facing.y * facing.y);
  const Vec2 u = facingLength > 0.0f ? facing / facingLength : Vec2{1.0f, 0.0f};
  // With spotSize 1 and s at 30 degrees, r is 2, so the apex sits 2 behind the light, and e, the
  // distance from the apex to the touching point, is about 1.73.
  const float r = spotSize / std::sin(s);
  const Vec2 apex = light - u * r;
  const Vec2 fromApex = point - apex;
  const float delta = AngleBetween(u.x, u.y, fromApex.x, fromApex.y);
  if (delta > s) return 0.0f;
  const Vec2 fromLight = point - light;
  const float deltaLight = AngleBetween(u.x, u.y, fromLight.x, fromLight.y);
  const float dist = std::sqrt(fromLight.x * fromLight.x + fromLight.y * fromLight.y);
  const float e = std::sqrt(std::max(0.0f, r * r - spotSize * spotSize));
  const float h = spotSize - std::tan(fallOff) * e;
  const float band = spotSize - h;
  auto ramp = [&](float numerator) {
    // Without a fall-off band the edge is hard.
    if (band <= 0.0f) return numerator <= 0.0f ? 1.0f : 0.0f;
    return std::clamp(1.0f - numerator / band, 0.0f, 1.0f);
  };
  if (deltaLight > span + kPi * 0.5f + fallOff) {
    // Behind the light, inside the cone's rounded back.
    if (dist > spotSize) return 0.0f;
    if (r <= spotSize) return 1.0f;
    return ramp(dist - h);
  }
  if (delta < span) return 1.0f;
  // With a band above 0, delta = span makes the argument 0 and the result 1, while delta = s makes
  // it equal to band and the result 0, so the ramp joins both sides without a step.
  return ramp(spotSize - std::tan(s - delta) * e - h);
}

// Refills the caster lists of one light. lightUpdate is read as bits, 1 for walls and 2 for
// elements, and the static value -1 has both set. A dirty light is gathered whatever these bits
// say, but lightCalc still masks each kind.
int VSD_Viewer::BuildCasterLists(int id) {
  VSD_LightIntern* light = lights.GetSlot(id);
  if (!light) return 1;
  if (!light->dirty && light->lightUpdate == 0) return 1;
  const Vec2 lp = light->GetPos();
  const int g = int(light->maxDist / 512.0f + 2.0f);
  const int cx = GridCellOf(lp.x), cy = GridCellOf(lp.y);
  // Both choices are made before the walk because the walk itself may set dirty.
  const bool gatherWalls = ((light->lightUpdate & 1) || light->dirty) && (light->lightCalc & 1);
  const bool gatherElements = ((light->lightUpdate & 2) || light->dirty) && (light->lightCalc & 2);
  if (gatherWalls) light->wallCasterCount = 0;
  if (gatherElements) light->objCasterCount = 0;
  if (!gatherWalls && !gatherElements) return 1;
  const Vec2 facing{std::cos(light->GetAngle()), std::sin(light->GetAngle())};
  ForEachCellAround(cx, cy, g, g, [&](VSD_GridCell& cell) {
    if (gatherWalls) {
      for (int k = 0; k < cell.walls.GetCount(); ++k) {
        auto* wall = dynamic_cast<VSD_WallIntern*>(cell.walls.GetAt(k));
        if (!wall || wall->opacity == 0.0f || wall->fadeValue < 0.5f) continue;
        if (!SegmentInLightRange(lp, wall->start, wall->end, light->maxDist)) continue;
        AppendCaster(light->wallCasters, light->wallCasterCount, light->wallCasterCap, wall->objectId);
        // A moved caster makes the stored samples stale; dirty tells the later UpdateLight to
        // sample the light anew.
        if (wall->positionChanged || wall->angleChanged) light->dirty = 1;
      }
    }
    if (gatherElements) {
      for (int k = 0; k < cell.elements.GetCount(); ++k) {
        auto* element = dynamic_cast<WorldElem*>(cell.elements.GetAt(k));
        if (!element || element->GetEffectiveOpacity() == 0.0f || element->size < 4.0f) continue;
        // Creatures need a positive lightUpdate with bit 2, so baked lights leave them out; their
        // shadow would otherwise stay in the level map.
        if (element->IsCreature() && !(light->lightUpdate > 0 && (light->lightUpdate & 2))) continue;
        const Vec2 ep = element->GetPos();
        const Vec2 d = ep - lp;
        const float reach = light->maxDist + element->size;
        if (d.x * d.x + d.y * d.y >= reach * reach) continue;
        if (SpotFactor(light->span, light->fallOff, light->spotSize, lp, facing, ep) <= 0.0f) continue;
        AppendCaster(light->objCasters, light->objCasterCount, light->objCasterCap, element->objectId);
        if (element->moving) light->dirty = 1;
      }
    }
  });
  return 1;
}

void VSD_Viewer::RebuildStaticCasterLists() {
  for (int n = 0; n < lights.GetCount(); ++n) {
    VSD_LightIntern* light = lights.GetAt(n);
    if (light->lightUpdate == -1) BuildCasterLists(light->objectId);
  }
}

// Returns 0 to 1. direction stays the zero vector when the result is 0 and when shadowOnly is set.
// shadowOnly also skips the range test and the distance fall-off.
float VSD_Viewer::LightAt(float x, float y, int id, bool shadowOnly, Vec3& direction) {
  direction = Vec3{0.0f, 0.0f, 0.0f};
  VSD_LightIntern* light = lights.GetSlot(id);
  if (!light) return 0.0f;
  const Vec2 p{x, y};
  const Vec2 lp = light->GetPos();
  const float angle = light->GetAngle();
  const float f = SpotFactor(light->span, light->fallOff, light->spotSize, lp, {std::cos(angle), std::sin(angle)}, p);
  if (f <= 0.0f) return 0.0f;

  // The light's height above the floor vertex diagonally next to the point's tile corner.
  float floorZ = 0.0f;
  if (!vertexHeights.empty() && tileW > 0.0f && tileH > 0.0f) {
    const int i = int(std::clamp(std::floor(x / tileW) + 1.0f, 0.0f, float(W)));
    const int j = int(std::clamp(std::floor(y / tileH) + 1.0f, 0.0f, float(H)));
    floorZ = GetHeightAt(i, j);
  }
  const float dz = light->GetZ() + light->GetGroundZ() - floorZ;
  const Vec2 d = p - lp;
  const float distSq = d.x * d.x + d.y * d.y;
  if (!shadowOnly && distSq > light->maxDistSq) return 0.0f;

  float shadow = 1.0f;
  if (distSq >= 0.001f) {
    const int samples = std::clamp(int(light->shadowSamples), 1, 16);
    const bool soft = light->softShadows != 0 && light->sourceSize != 0.0f;
    float sum = 0.0f;
    for (int s = 0; s < samples; ++s) {
      const Vec2 q{lp.x + light->sampleOffsets[s][0], lp.y + light->sampleOffsets[s][1]};
      const Vec2 ray = q - p;
      const float rayLength = std::sqrt(ray.x * ray.x + ray.y * ray.y);
      // Hard shadows look at walls alone and ignore opacity; one blocked sample ends the whole
      // evaluation with 0.
      if (!soft) {
        for (int k = 0; k < light->wallCasterCount; ++k) {
          const VSD_WallIntern* wall = walls.GetSlot(light->wallCasters[size_t(k)]);
          if (wall && SegmentsIntersect(p, q, wall->start, wall->end)) return 0.0f;
        }
        sum += 1.0f;
        continue;
      }
      if (rayLength <= 0.0f) {
        sum += 1.0f;
        continue;
      }
      ShadowFrame frame;
      frame.p = p;
      frame.e = ray / rayLength;
      frame.n = {-frame.e.y, frame.e.x};
      frame.length = rayLength;
      frame.halfWidth = light->sourceSize;
      Coverage coverage;
      for (int k = 0; k < light->wallCasterCount; ++k) {
        const VSD_WallIntern* wall = walls.GetSlot(light->wallCasters[size_t(k)]);
        if (!wall) continue;
        // e runs from the point to the light, so such a wall lets the light pass when its normal
        // points to the light's side.
        if (wall->lightSemiPermeable && wall->normal.x * frame.e.x + wall->normal.y * frame.e.y > 0.0f) continue;
        if (!AddCaster(frame, wall->start, wall->end, wall->opacity, coverage)) return 0.0f;
      }
      for (int k = 0; k < light->objCasterCount; ++k) {
        WorldElem* element = elements.GetSlot(light->objCasters[size_t(k)]);
        if (!element) continue;
        const float b = element->GetEffectiveOpacity();
        const float rho = element->size - 0.1f;
        const Vec2 c = element->GetPos();
        const Vec2 pc = p - c, qc = q - c;
        const float pDist = std::sqrt(pc.x * pc.x + pc.y * pc.y);
        const float qDist = std::sqrt(qc.x * qc.x + qc.y * qc.y);
        if (pDist < rho) {
          // Inside the element's disc: covered when the point lies beyond its centre.
          if (qDist <= 0.0f) continue;
          const Vec2 toQ = qc / qDist;
          if (ray.x * toQ.x + ray.y * toQ.y <= qDist) continue;
          // k3 is 1 at the centre and 0 at the rim, so the shadow grows outwards from 0 to b:
          // halfway out it is (1 - 0.125) * b = 0.875 * b.
          const float k3 = 1.0f - pDist / rho;
          const float strength = (1.0f - k3 * k3 * k3) * b;
          coverage.FullCover(strength);
          continue;
        }
        // Outside the disc the element acts as a segment through its centre, square to the ray.
        // The segment shrinks near the light and is gone once the centre is within sourceSize of
        // the sample.
        const float half = std::min(rho, qDist - light->sourceSize);
        if (half <= 0.0f) continue;
        if (!AddCaster(frame, c - frame.n * half, c + frame.n * half, b, coverage)) return 0.0f;
      }
      const float blocked = (coverage.rightExt * coverage.rightOp + coverage.leftExt * coverage.leftOp + coverage.middle) * 0.5f;
      if (blocked > 1.0f) return 0.0f;
      sum += 1.0f - blocked;
    }
    shadow = sum / float(samples);
  }

  float v = shadow * f * f;
  if (shadowOnly) return v;
  const float dist = std::sqrt(distSq);
  if (light->lightFlags & 1) {
    // Full light up to the last noneRangedFallOff units, then linear: with maxDist 500 and a
    // fall-off of 100, a distance of 450 gives 0.5.
    const float fade = light->noneRangedFallOff > 0.0f ? (light->maxDist - dist) / light->noneRangedFallOff : 1.0f;
    v *= std::min(1.0f, fade);
  } else {
    // Subtracting 0.25 ends the light where the divisor reaches 4 * power. At 2 * power the factor
    // is 0.25, or 0.375 after the gain of 1.5 below if nothing else dims it.
    v *= light->power / (dz * dz + distSq + light->pointLightSizeFactor) - 0.25f;
  }
  v = std::min(1.0f, v * 1.5f);
  if (!(v > 0.0f)) return 0.0f;
  if (light->lightFlags & 2) {
    direction = Vec3{light->lightDir[0], light->lightDir[1], light->lightDir[2]};
  } else {
    const Vec3 raw{x - lp.x, y - lp.y, dz};
    const float length = std::sqrt(raw.x * raw.x + raw.y * raw.y + raw.z * raw.z);
    direction = length > 0.0f ? raw / length : Vec3{0.0f, 0.0f, 1.0f};
  }
  return v;
}

// Lights with flag bit 1 do not add up: the strongest of them is kept during the walk and added
// once afterwards, while the others are added as they come.
uint32_t VSD_Viewer::GetLightAt(float x, float y, Vec3& direction) {
  Vec3 sum{0.0f, 0.0f, 0.0f};
  int colour[3] = {0, 0, 0};
  auto add = [&](const VSD_LightIntern& light, float v, const Vec3& d) {
    sum = sum + d * (v * light.lightFactor);
    const float c = std::min(1.0f, light.colorFactor * v);
    const int64_t k = int64_t(c * 65536.0f);
    const int channels[3] = {light.red, light.green, light.blue};
    for (int i = 0; i < 3; ++i) colour[i] = std::min(255, colour[i] + int(((k * channels[i]) / 65536) & 0xFF));
  };
  const int rx = (int(tileW * float(windowW)) / 2 + 511) / 512 + 3;
  const int ry = (int(tileH * float(windowH)) / 2 + 511) / 512 + 3;
  const VSD_LightIntern* strongest = nullptr;
  float strongestValue = 0.0f;
  Vec3 strongestDir;
  ForEachLightAround(WindowCentreCellX(), WindowCentreCellY(), rx, ry, [&](VSD_LightIntern& light) {
    Vec3 d;
    const float v = LightAt(x, y, light.objectId, false, d);
    if (light.lightFlags & 1) {
      if (v > strongestValue) {
        strongest = &light;
        strongestValue = v;
        strongestDir = d;
      }
      return;
    }
    add(light, v, d);
  });
  if (strongest) add(*strongest, strongestValue, strongestDir);
  if (levelLightOn) {
    sum = sum + diffuseDirection;
    for (int i = 0; i < 3; ++i) colour[i] = std::min(255, colour[i] + int(diffuseBytes[i]));
  }
  const float length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
  // Without a summed direction the colours are dropped too, and the result is opaque black with an
  // upward direction.
  if (length <= 0.0f) {
    direction = Vec3{0.0f, 0.0f, 1.0f};
    return 0xFF000000u;
  }
  direction = sum / length;
  return 0xFF000000u | (uint32_t(colour[0]) << 16) | (uint32_t(colour[1]) << 8) | uint32_t(colour[2]);
}
