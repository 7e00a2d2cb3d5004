// Element and wall lighting: the lights that reach a creature, item or wall are ranked, the
// strongest become device lights, the rest fold into one ambient light; moving elements and
// walls mark the lights around them for recomputation.
#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/gfx/RVM_Gfx.h"
#include "engine/gfx/RVM_ShaderEffect.h"
#include "engine/scene/RVM_Target3dObject.h"
#include "game/data/EngineSettings.h"
#include "game/data/GameConstants.h"
#include "world/objects/LightIlluminationListData.h"
#include "world/objects/SceneObject.h"
#include "world/objects/VSD_WallIntern.h"
#include "world/view/VSD_Viewer.h"

namespace {

// Upper bound for the device light slots used here: it caps both the record list and the index
// handed to SetLight and LightEnable.
constexpr int kMaxDeviceLights = 8;
// Just under the square root of FLT_MAX (about 1.8446743e19), the largest Range that Direct3D 9
// accepts. The reach of a light is already tested and faded on the CPU below, so the device must
// not cut it off a second time.
constexpr float kNoRange = 1.8446600e19f;

// What the lighting reads of one receiver, from a scene object's or a wall's illumination part.
struct Receiver {
  WorldElemBase* element = nullptr;
  VSD_WallIntern* wall = nullptr;
  bool creature = false;
  // Mode 0 gathers the lights anew on each call. Mode 1 keeps the whole ranked list and reuses it.
  // Other modes keep just the lights whose constantIllum is 1 and search again for the rest.
  // ownOnly works only together with a colour in own that is not black.
  uint8_t mode = 0, ownOnly = 0, brightness = 0;
  uint8_t own[3] = {0, 0, 0};
  Vec3 ownDir{0.0f, 0.0f, 0.0f};
  const String* filter = nullptr;
  // Points into the receiver, like filter and the shadow lists, so a Receiver must not outlive the
  // element it was filled from.
  LightCacheRef* cacheRef = nullptr;
  // The receiver's per-light shadow values: one list for a scene object, one per end for a
  // wall; sampleBase is the point each list is sampled from (the position, a wall's ends).
  LightIlluminationListData::List* shadowLists[2] = {nullptr, nullptr};
  Vec2 sampleBase[2];
  int shadowListCount = 0;
  float sizeFactor = 1.0f;
  // Falloff term subtracted from a light's attenuation, so that its influence reaches zero at a
  // finite distance. It is 0.25 for walls with lightFalloffApprox and 0 otherwise, and at 0 the
  // weights built from it become 1.
  float J = 0.0f;
  bool takesExtraAmbient = false;
  Vec3 position;
  bool OwnBlack() const { return own[0] == 0 && own[1] == 0 && own[2] == 0; }
};

Vec3 LightPosition(VSD_LightIntern& light) {
  const Vec2 p = light.GetPos();
  return {p.x, p.y, light.GetGroundZ() + light.GetZ()};
}

Vec3 NormalisedOr(const Vec3& v, const Vec3& fallback) {
  const float length = Length(v);
  return length > 0.0f ? v / length : fallback;
}

// Length of the light's colour vector after scaling by value, used for ranking only. A white light
// at value 1 gives the square root of 3, about 1.73; a pure red one gives 1.
float ColorLength(const VSD_LightIntern& light, float value) {
  const float r = float(light.red) * value / 255.0f, g = float(light.green) * value / 255.0f,
              b = float(light.blue) * value / 255.0f;
  return std::sqrt(r * r + g * g + b * b);
}

}  // namespace

// Fills deviceLights from index 0, loads them into the device and returns how many are in use, the
// ambient light included. An element that is no wall, creature or item returns 0 before the device
// is touched, so the lights of the previous receiver stay set.
int VSD_Viewer::UpdateLights(WorldElemBase& element, int* transformRefreshed) {
  // The element classes have no transformation of their own to refresh for the lighting.
  if (transformRefreshed) *transformRefreshed = 0;
  const EngineSettings defaults;
  const EngineSettings& settings = engineSettings ? *engineSettings : defaults;
  const GameConstants constantDefaults;
  const GameConstants& constants = gameConstants ? *gameConstants : constantDefaults;

  Receiver rc;
  rc.element = &element;
  const int type = element.GetType();
  if (type == kElemWall) {
    auto* wall = dynamic_cast<VSD_WallIntern*>(&element);
    if (!wall) return 0;
    rc.wall = wall;
    const IlluminatedObject& part = wall->illumination;
    rc.mode = part.mode;
    rc.ownOnly = part.flag;
    rc.own[0] = uint8_t((uint32_t(part.color) >> 16) & 0xFF);
    rc.own[1] = uint8_t((uint32_t(part.color) >> 8) & 0xFF);
    rc.own[2] = uint8_t(uint32_t(part.color) & 0xFF);
    rc.ownDir = {part.vector[0], part.vector[1], part.vector[2]};
    rc.filter = &part.filter;
    rc.cacheRef = &wall->illumination.lightCache;
    rc.shadowLists[0] = &wall->endLights[0];
    rc.shadowLists[1] = &wall->endLights[1];
    rc.sampleBase[0] = wall->start;
    rc.sampleBase[1] = wall->end;
    rc.shadowListCount = 2;
    rc.sizeFactor = wall->lightingVSize3DFactor;
    rc.J = wall->lightFalloffApprox ? 0.25f : 0.0f;
    // The reference height is the mean base plus half the mean wall height. With bases 0 and 20
    // and both heights 100 it is 10 + 200 * 0.25 = 60.
    const float baseZ = (wall->baseHeight[0] + wall->baseHeight[1]) * 0.5f;
    rc.position = {wall->centre.x, wall->centre.y, baseZ + (wall->height1 + wall->height2) * 0.25f};
  } else if (type == kElemCreature || type == kElemItem) {
    auto* object = dynamic_cast<SceneObject*>(&element);
    if (!object) return 0;
    IlluminationData& part = object->illumination;
    rc.creature = type == kElemCreature;
    rc.mode = part.lightMode;
    rc.ownOnly = part.ownLightOnly;
    std::copy(part.ownColor, part.ownColor + 3, rc.own);
    rc.ownDir = {part.ownDirection[0], part.ownDirection[1], part.ownDirection[2]};
    rc.brightness = part.brightness;
    rc.filter = &part.filter;
    rc.cacheRef = &part.lightCache;
    rc.sizeFactor = settings.lightingVSize3DFactor;
    rc.takesExtraAmbient = true;
    const Vec2 p = object->GetPos();
    rc.position = {p.x, p.y, object->GetGroundZ() + object->GetZ()};
    rc.shadowLists[0] = &object->illuminatingLights;
    rc.sampleBase[0] = p;
    rc.shadowListCount = 1;
  } else {
    return 0;
  }

  // At least one record exists even when both settings are 0, because the own light and the
  // ambient light need a place. Settings of 4 and 10 give 8 records, which all receivers share and
  // overwrite on each call.
  const int records = std::clamp(std::max(settings.maxObjLights, settings.maxCreatureLights), 1, kMaxDeviceLights);
  while (int(deviceLights.size()) < records) deviceLights.push_back(std::make_shared<RVM_Light>());
  int limit = std::clamp(rc.creature ? settings.maxCreatureLights : settings.maxObjLights, 0, records);
  // Entry k belongs to deviceLights[k], so each branch that raises used must also push exactly one
  // pair. Lights that have no shadow values push 1, 1.
  std::vector<std::pair<float, float>> wallShadows;  // per device light, walls only
  int used = 0;
  auto place = [&](RVM_Light& record, const Vec3& at, const Vec3& direction) {
    record.worldMatrix.m41 = at.x;
    record.worldMatrix.m42 = at.y;
    record.worldMatrix.m43 = at.z;
    record.targetVector = direction;
    record.light.Position = {at.x, at.y, at.z};
    record.light.Direction = {direction.x, direction.y, direction.z};
  };

  // The receiver's own colour replaces every light of the level here: no search, no cache and no
  // separate ambient light. With a black own colour the flag has no effect and the normal path
  // runs.
  if (rc.ownOnly && !rc.OwnBlack()) {
    RVM_Light& record = *deviceLights[0];
    const float diffuse[4] = {float(rc.own[0]), float(rc.own[1]), float(rc.own[2]), 0.0f};
    const float specular[4] = {diffuse[0] * 0.7f, diffuse[1] * 0.7f, diffuse[2] * 0.7f, 0.0f};
    const float b = float(rc.brightness) / 255.0f;
    const float ambient[4] = {b, b, b, 0.0f};
    record.SetDirectional(diffuse, specular, ambient);
    place(record, rc.position, NormalisedOr(-rc.ownDir, Vec3{0.0f, 0.0f, 1.0f}));
    wallShadows.push_back({1.0f, 1.0f});
    used = 1;
  } else {
    // --- candidates ---
    lightPowerList.Clear();
    if (!rc.cacheRef->cache) rc.cacheRef->cache = std::make_shared<VSD_LightCache>();
    VSD_LightCache& cache = *rc.cacheRef->cache;
    const float radius = element.GetRadius();
    // The receiver's extent comes from its data (a model's scale): one that no grid holds
    // is taken as the whole grid, and one that is no number as none.
    const float gridExtent = float(kGridCellSize) * float(cellsAcross + cellsDown + 2);
    const float extent = std::floor(rc.sizeFactor * radius);
    // The clamp has to come before the conversion, since turning a float that is out of int's
    // range into an int is undefined. A NaN fails both comparisons and ends as 0.
    const int reach = extent > 0.0f ? int(std::min(extent, gridExtent)) : extent < 0.0f ? -int(std::min(-extent, gridExtent)) : 0;
    // Half the window plus the receiver's reach, rounded up to steps of 512, plus three cells. A
    // window 2048 wide and a reach of 100 give (1024 + 100 + 511) / 512 = 3, so rx is 6, or 5 once
    // the cache is in use.
    int rx = (int(tileW * float(windowW)) / 2 + reach + 511) / 512 + 3;
    int ry = (int(tileH * float(windowH)) / 2 + reach + 511) / 512 + 3;
    // A receiver that gathers every light each time keeps none (its mode may have changed).
    if (rc.mode == 0) cache.lights.Clear();
    const bool cacheUsed = cache.valid != 0;
    if (cacheUsed) {
      // Lights that are gone leave the cache.
      DynaMem<VSD_LightPowerList, 2, 1> alive;
      for (int n = 0; n < cache.lights.GetCount(); ++n)
        if (cache.lights.GetAt(n)->light) alive.Add(*cache.lights.GetAt(n));
      cache.lights = alive;
      for (int n = 0; n < cache.lights.GetCount(); ++n) {
        VSD_LightPowerList copy = *cache.lights.GetAt(n);
        // Only the colour weight is refreshed, so a change of colorFactor shows at once. Distance,
        // shadow and power stay as they were when the entry was cached. A wall leaves the shadow
        // out here because its two end values travel separately.
        copy.colorWeight = copy.light->colorFactor * (rc.wall ? 1.0f : copy.shadow[0]);
        if (lightPowerList.Add(copy) < 0) Warning("Maximum number of data elements reached: %i", lightPowerList.GetCount());
      }
      --rx;
      --ry;
    }

    // The receiver's shadow values stay valid while it stands where they were sampled from and
    // the light keeps its place and angle (the lists' own rule); a receiver that moved starts
    // its list afresh, and the entries of lights that are gone leave.
    for (int list = 0; list < rc.shadowListCount; ++list) {
      Vec2& from = cache.sampledFrom[list];
      if (from.x != rc.sampleBase[list].x || from.y != rc.sampleBase[list].y) {
        rc.shadowLists[list]->Clear();
        from = rc.sampleBase[list];
      }
      LightIlluminationListData::Purge(*rc.shadowLists[list]);
    }
    // The shadow-only light value at a point of one list. A dirty light (its casters changed)
    // is sampled again and its entry replaced.
    auto shadowAt = [&](int list, VSD_LightIntern& light, Vec2 point) {
      LightIlluminationListData::List& values = *rc.shadowLists[list];
      // A negative value stands for "no usable entry" and leads to a new sample. The dirty flag is
      // not cleared here, so the other receivers of the light sample it again too.
      float value = light.dirty ? -1.0f : LightIlluminationListData::Lookup(values, light);
      if (value < 0.0f) {
        Vec3 d;
        value = LightAt(point.x, point.y, light.objectId, true, d);
        LightIlluminationListData::Store(values, light, value);
      }
      return value;
    };
    // Shifts the sample point half a unit towards the light in the floor plane, off the exact wall
    // end or position. From (0, 0) to a light at (30, 40) the length is 50 and the result (0.3,
    // 0.4). A light straight above leaves the point as it is, which avoids a division by zero.
    auto towards = [](Vec2 from, Vec3 to) {
      const Vec2 d{to.x - from.x, to.y - from.y};
      const float length = Length(d);
      return length > 0.0f ? from + d * (0.5f / length) : from;
    };

    const int cx = WindowCentreCellX(), cy = WindowCentreCellY();
    // Only the cells of the grid: a wide reach costs no more than the grid has.
    for (int i = std::max(cx - rx, 0); i <= std::min(cx + rx, cellsAcross - 1); ++i) {
      for (int j = std::max(cy - ry, 0); j <= std::min(cy + ry, cellsDown - 1); ++j) {
        VSD_GridCell* cell = GetGridCell(i, j);
        if (!cell) continue;
        for (int k = 0; k < cell->lights.GetCount(); ++k) {
          auto* light = dynamic_cast<VSD_LightIntern*>(cell->lights.GetAt(k));
          if (!light) continue;
          // Lights that came from the cache must not be listed twice. Mode 1 therefore skips every
          // light once the cache is valid, which also means that a new light is not picked up
          // until valid is reset; other nonzero modes skip those with constantIllum 1.
          if (cacheUsed && rc.mode != 0 && !(rc.mode != 1 && light->constantIllum != 1)) continue;
          // The filter names a light to leave out, by configuration or by world id and regardless
          // of case.
          if (!rc.filter->IsEmpty() && (light->cfgID.EqualsNoCase(rc.filter->CStr()) ||
                                        light->worldID.EqualsNoCase(rc.filter->CStr())))
            continue;
          const Vec3 P = LightPosition(*light);
          const float toLight = Length(rc.position - P);
          // A coarse test on the centre distance that spares distant lights the element's own
          // distance measurement and the shadow sampling. With reach 300, radius 50 and factor 1,
          // lights up to 382 away go on to the exact test.
          if (toLight - rc.sizeFactor * radius - 32.0f > light->reach) continue;
          const float d = element.DistanceToPoint(P);
          if (light->reach - d < 0.0f) continue;
          float shadow[2] = {0.0f, 0.0f};
          float value;
          if (rc.wall) {
            shadow[0] = shadowAt(0, *light, towards(rc.wall->start, P));
            shadow[1] = shadowAt(1, *light, towards(rc.wall->end, P));
            value = (shadow[0] + shadow[1]) * 0.5f;
          } else {
            value = shadowAt(0, *light, towards({rc.position.x, rc.position.y}, P));
          }
          if (value <= 0.0f) continue;
          const bool ranged = !(light->lightFlags & 1);
          const float F = ranged ? 32.0f : light->noneRangedFallOff;
          float rangeFade = 1.0f;
          // The light fades to nothing over the last F units of its reach instead of ending at a
          // hard edge. With reach 300 and F 32, a receiver at distance 284 gets 16 / 32 = 0.5. The
          // test on F keeps a falloff of 0 from dividing by zero.
          if (light->reach - d < F && F > 0.0f) rangeFade = (light->reach - d) / F;
          value *= rangeFade;
          if (rc.wall) {
            const Vec2 ends[2] = {rc.wall->start, rc.wall->end};
            for (int e = 0; e < 2; ++e) {
              const Vec3 end{ends[e].x, ends[e].y, rc.position.z};
              const float measure = std::max(0.0f, Length(end - P));
              // Each end gets its own distance weight. With J 0.25, power 40000 and size factor 0,
              // an end 200 away keeps 1 - 40000 * 0.25 / 40000 = 0.75, and one 400 away or farther
              // keeps 0.
              const float weight =
                  light->power > 0.0f ? 1.0f - (measure * measure + light->pointLightSizeFactor) * rc.J / light->power : 0.0f;
              shadow[e] *= rangeFade * std::max(0.0f, weight);
            }
            if (shadow[0] <= 0.0f && shadow[1] <= 0.0f) continue;
          } else {
            shadow[0] = value;
          }
          const float c = ColorLength(*light, value);
          float power;
          if (!ranged) {
            power = std::pow(light->power, constants.noneRangedLightsIntensityPower) * c * rangeFade;
          } else {
            const float a = light->power > 0.0f
                                ? light->power * (1.0f - (d * d + light->pointLightSizeFactor) * rc.J / light->power)
                                : 0.0f;
            // A wall stays in the list even with a zero or negative rank, since one of its ends
            // was found to be lit just above. Such an entry sorts behind the positive ones.
            if (a <= 0.0f && !rc.wall) continue;
            power = c * a * rangeFade / std::max(1.0f, light->pointLightSizeFactor + toLight * toLight);
          }
          VSD_LightPowerList entry;
          entry.light = light;
          // For creatures and items the shadow is folded into the colour weight. For walls it is
          // kept apart, because the shader receives one value per end.
          entry.colorWeight = rc.wall ? light->colorFactor : value * light->colorFactor;
          entry.distance = d;
          entry.shadow[0] = shadow[0];
          entry.shadow[1] = rc.wall ? shadow[1] : 0.0f;
          entry.power = power;
          if (lightPowerList.Add(entry) < 0) Warning("Maximum number of data elements reached: %i", lightPowerList.GetCount());
        }
      }
    }
    // Strongest first, cached and newly found lights together: the loop below hands out device
    // slots in this order and folds what is left over.
    lightPowerList.Sort([](const VSD_LightPowerList& a, const VSD_LightPowerList& b) { return a.power > b.power; });
    if (rc.mode != 0) {
      cache.lights.Clear();
      for (int n = 0; n < lightPowerList.GetCount(); ++n) {
        const VSD_LightPowerList& entry = *lightPowerList.GetAt(n);
        // The stored entries carry their shadow and power, so later calls can rank them without
        // sampling again.
        if (rc.mode == 1 || entry.light->constantIllum == 1) cache.lights.Add(entry);
      }
    }
    cache.valid = 1;

    // --- ambient ---
    Vec3 ambient = ambientColor;
    bool needAmbient = false;
    if (rc.takesExtraAmbient && !(extraAmbient == Vec3{0.0f, 0.0f, 0.0f})) {
      ambient = ambient + extraAmbient;
      needAmbient = true;
    }
    // More lights than slots means some will be folded, so the ambient light is reserved
    // beforehand. With a limit of 4 and 6 lights, 3 become device lights, up to 3 are folded and
    // the fourth slot carries the ambient. A level ambientColor does not ask for the slot by
    // itself.
    if (!rc.OwnBlack() || levelLightOn || lightPowerList.GetCount() > limit) needAmbient = true;
    if (rc.brightness != 0) {
      const float b = float(rc.brightness) / 255.0f;
      ambient = ambient + Vec3{b, b, b};
      needAmbient = true;
    }
    // The slot counts match the lengths of the shader arrays filled at the end. The ambient light
    // is sent as a directional light, so reserving it costs a directional slot as well as one of
    // the limit.
    int omniSlots = wallOmniLightIntFactorCount, directionSlots = wallDirectionLightIntFactorCount;
    if (needAmbient) {
      --limit;
      --directionSlots;
    }

    // --- device lights ---
    Vec3 leftover{0.0f, 0.0f, 0.0f};
    for (int n = 0; n < lightPowerList.GetCount(); ++n) {
      const VSD_LightPowerList& entry = *lightPowerList.GetAt(n);
      VSD_LightIntern& light = *entry.light;
      float u = 1.5f * entry.colorWeight;
      if (u <= 0.0f) continue;
      // Splits the light's colour between ambient and diffuse. An ambient of 0.25 gives shares of
      // 0.3 and 0.7; above 0.95 the diffuse share stays at 0.
      const float v = 0.05f + light.ambient, w = std::max(0.0f, 1.0f - v);
      const Vec3 P = LightPosition(light);
      const float distSq = Dot(rc.position - P, rc.position - P);
      const bool directional = (light.lightFlags & 2) != 0;
      const bool ranged = !(light.lightFlags & 1);
      // A reference, so that the decrement after placing the light reaches the counter of its own
      // kind.
      int& slots = directional ? directionSlots : omniSlots;
      if (used < limit && slots > 0) {
        float colourScale = 1.0f;
        float attenuation0 = 1.0f, attenuation2 = 0.0f;
        if (directional) {
          if (ranged) {
            // The device does not attenuate directional lights, so the distance falloff goes into
            // the colour here. It can only weaken: close to the light, where f exceeds 1, u stays
            // unchanged.
            const float f = light.power / std::max(1.0f, light.pointLightSizeFactor + distSq) - rc.J;
            if (f < 1.0f) u *= f;
            if (u <= 0.0f) continue;
          }
        } else if (ranged) {
          if (!rc.wall) {
            const float dd = std::max(0.0f, entry.distance);
            u *= light.power > 0.0f ? 1.0f - (dd * dd + light.pointLightSizeFactor) * rc.J / light.power : 0.0f;
            if (u <= 0.0f) continue;
          }
          // Power in the colour and these attenuation terms make the device compute power / (size
          // factor + distance squared), the same falloff that the ranking used. Lights without a
          // range keep 1 and 0 and do not weaken with distance.
          colourScale = light.power;
          attenuation0 = light.pointLightSizeFactor;
          attenuation2 = 1.0f;
        }
        const Vec3 C = Vec3{float(light.red), float(light.green), float(light.blue)} * (u / 255.0f * colourScale);
        const float diffuse[4] = {w * C.x, w * C.y, w * C.z, 0.0f};
        const float ambientShare[4] = {v * C.x, v * C.y, v * C.z, 0.0f};
        const float specular[4] = {0.7f * C.x * light.specular, 0.7f * C.y * light.specular, 0.7f * C.z * light.specular,
                                   0.0f};
        RVM_Light& record = *deviceLights[size_t(used)];
        if (directional) {
          record.SetDirectional(diffuse, specular, ambientShare);
          place(record, P, NormalisedOr(-Vec3{light.lightDir[0], light.lightDir[1], light.lightDir[2]}, {0.0f, 0.0f, 1.0f}));
        } else {
          record.SetPoint(diffuse, specular, ambientShare, attenuation0, attenuation2);
          place(record, P, Vec3{0.0f, 0.0f, -1.0f});
        }
        record.light.Range = kNoRange;
        wallShadows.push_back({entry.shadow[0], entry.shadow[1]});
        --slots;
        ++used;
        continue;
      }
      // A light without a slot adds half its attenuated strength, at most 0.3, so that many weak
      // lights cannot wash out the receiver. With u 1.5, power 20000 and squared distance 40000
      // the result is 1.5 * 0.5 * 0.5 = 0.375, cut to 0.3.
      float s = u * (light.power / std::max(1.0f, light.pointLightSizeFactor + distSq) - rc.J) * 0.5f;
      // Ambient light has no separate values for the two ends, so a wall uses their mean.
      if (rc.wall) s *= (entry.shadow[0] + entry.shadow[1]) * 0.5f;
      if (s > 0.0f) leftover = leftover + Vec3{float(light.red), float(light.green), float(light.blue)} * (std::min(s, 0.3f) / 255.0f);
    }

    // Lights folded into the ambient need the ambient light even when nothing else asked for it.
    if (!(leftover == Vec3{0.0f, 0.0f, 0.0f})) needAmbient = true;
    // The test is against records, not limit: with a limit of 0 the ambient light still gets
    // record 0.
    if (needAmbient && used < records) {
      Vec3 diffuse = ambient, ambientPart = ambient + leftover;
      const Vec3 own = Vec3{float(rc.own[0]), float(rc.own[1]), float(rc.own[2])} / 255.0f;
      // An own colour with a direction shades the receiver as diffuse light; without one it can
      // only brighten it evenly.
      if (!(rc.ownDir == Vec3{0.0f, 0.0f, 0.0f})) diffuse = diffuse + own;
      else ambientPart = ambientPart + own;
      const float d4[4] = {diffuse.x, diffuse.y, diffuse.z, 0.0f};
      const float a4[4] = {ambientPart.x, ambientPart.y, ambientPart.z, 0.0f};
      const float s4[4] = {0.7f * diffuse.x, 0.7f * diffuse.y, 0.7f * diffuse.z, 0.0f};
      RVM_Light& record = *deviceLights[size_t(used)];
      record.SetDirectional(d4, s4, a4);
      // One light stands for two directions, each weighted by the strength of its colour. With a
      // black own colour only the level's diffuse direction counts.
      const Vec3 towardsLight = rc.ownDir * Length(own) + diffuseDirection * Length(diffuseColor);
      place(record, rc.position, NormalisedOr(-towardsLight, Vec3{0.0f, 0.0f, 1.0f}));
      wallShadows.push_back({1.0f, 1.0f});
      ++used;
    }
  }

  // --- the device ---
  if (g_Gfx) {
    for (int k = 0; k < used; ++k) {
      if (k >= kMaxDeviceLights) {
        Warning("Light index >%i", kMaxDeviceLights);
        break;
      }
      g_Gfx->SetLight(k, *deviceLights[size_t(k)], false);
      g_Gfx->LightEnable(k, true);
    }
    const int enabledMax = std::min(std::max(settings.maxObjLights, settings.maxCreatureLights), kMaxDeviceLights);
    // Slots that an earlier receiver with more lights left on would otherwise shine on this one.
    for (int k = used; k < enabledMax; ++k) g_Gfx->LightEnable(k, false);
    RVM_ShaderEffect* effect = g_Gfx->GetFixedFunctionShader();
    if (rc.wall && effect) {
      std::vector<float> omni(size_t(std::max(wallOmniLightIntFactorCount, 0)) * 4, 0.0f);
      std::vector<float> direction(size_t(std::max(wallDirectionLightIntFactorCount, 0)) * 4, 0.0f);
      // Each light takes four floats: the first two hold the values for the wall's ends, and the
      // others stay 0. Unused entries hold 1, which means unshadowed.
      for (size_t n = 0; n < omni.size(); n += 4) omni[n] = omni[n + 1] = 1.0f;
      for (size_t n = 0; n < direction.size(); n += 4) direction[n] = direction[n + 1] = 1.0f;
      size_t omniUsed = 0, directionUsed = 0;
      for (int k = 0; k < used && k < int(wallShadows.size()); ++k) {
        float a = wallShadows[size_t(k)].first, b = wallShadows[size_t(k)].second;
        // A wall mirrored in x has its ends exchanged in the model, so the two values must change
        // places with them.
        if (rc.wall->mirrorX) std::swap(a, b);
        // Point and directional lights are counted separately. Device lights in the order
        // directional, point, directional fill direction entry 0, omni entry 0 and direction entry
        // 1.
        std::vector<float>& target = deviceLights[size_t(k)]->light.Type == D3DLIGHT_DIRECTIONAL ? direction : omni;
        size_t& next = &target == &direction ? directionUsed : omniUsed;
        // Folded lights can call for an ambient light that had no directional slot reserved; when
        // that array is full, its pair of ones is dropped here.
        if (next * 4 >= target.size()) continue;
        target[next * 4] = a;
        target[next * 4 + 1] = b;
        ++next;
      }
      if (wallOmniLightIntFactorHandle) effect->SetArray(wallOmniLightIntFactorHandle, omni.data(), int(omni.size() / 4));
      if (wallDirectionLightIntFactorHandle)
        effect->SetArray(wallDirectionLightIntFactorHandle, direction.data(), int(direction.size() / 4));
    }
  }
  return used;
}

namespace {

// Marks for recomputing the lights of the cells within three of (cx, cy) that reaches says
// the changed element affects.
template <class Reaches>
void MarkLightsAround(VSD_Viewer& view, int cx, int cy, Reaches reaches) {
  view.ForEachLightAround(cx, cy, 3, 3, [&](VSD_LightIntern& light) {
    if (reaches(light)) light.dirty = 1;
  });
}

}  // namespace

// Works from the element's present position, so the lights around a place it is leaving are marked
// only by a call made while it still stands there. An element that is no WorldElem counts as a
// point of size 0.
void VSD_Viewer::UpdateObjLight(WorldElemBase& element) {
  const Vec2 p = element.GetPos();
  const int cx = GridCellOf(p.x), cy = GridCellOf(p.y);
  auto* object = dynamic_cast<WorldElem*>(&element);
  const float size = object ? object->size : 0.0f;
  MarkLightsAround(*this, cx, cy, [&](const VSD_LightIntern& light) {
    return Length(light.GetPos() - p) < size + light.maxDist;
  });
}

void VSD_Viewer::UpdateWallLight(int wallId) {
  VSD_WallIntern* wall = walls.GetSlot(wallId);
  if (!wall) return;
  const Vec2 a = wall->start, b = wall->end;
  const int cx = GridCellOf(wall->x), cy = GridCellOf(wall->y);
  // Tests the whole segment, since a long wall can pass close to a light while its centre and both
  // ends are out of range.
  MarkLightsAround(*this, cx, cy, [&](const VSD_LightIntern& light) {
    return SegmentInLightRange(light.GetPos(), a, b, light.maxDist);
  });
}
