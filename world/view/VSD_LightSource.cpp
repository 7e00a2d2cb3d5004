/*
 * Works out how far a light reaches and how strongly it shines at the moment, and copies, saves
 * and loads its fields. CalcRadius derives the ranges from intensity, colour and height, then
 * sizes the floor grid and caster lists from the result. UpdateIntensity turns flicker, curve and
 * opacities into the two factors of the view's light. Copying and the file record each list their
 * fields by hand, so a new field has to be entered in CopyFrom and in LightSourceFields
 * separately.
 */
#include "world/view/VSD_LightSource.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/NumericCast.h"
#include "world/objects/CopyFields.h"
#include "world/objects/RecordFields.h"
#include "world/view/VSD_Viewer.h"

// The result stays within -1 and 1, because the weights of the slow waves add up to 1 and so do
// those of the returned sum.
float LightFlickerWave(double t) {
  // Three slow waves raised to the ninth power give rare bright flares; two fast ones add a
  // small shimmer.
  const double slow = 0.35 * std::cos(t) + 0.2 * std::cos(2.23 * t + 0.123) + 0.45 * std::cos(3.14 * t + 1.57);
  // The odd power keeps the sign, so there are dark dips as well as flares; a slow value of 0.5
  // shrinks to about 0.002.
  return float(0.9 * std::pow(slow, 9.0) + 0.06 * std::cos(13.0 * t) + 0.04 * std::cos(11.0 * t + 1.0));
}

VSD_LightSource::VSD_LightSource() {
  SetClassName("VSD_LightSource");
  elementType = kElemLight;
  z = kDefaultHeight;
}

VSD_LightSource::~VSD_LightSource() { intensityCurve.Clear(); }

void VSD_LightSource::Update(float dt) {
  clock += dt;
  UpdateFade(dt);
}

// Fields that VSD_LightIntern adds are not touched.
void VSD_LightSource::CopyFrom(const VSD_LightSource& o) {
  using Self = VSD_LightSource;
  // The element part.
  CopyFields(*this, o, &Self::x, &Self::y, &Self::z, &Self::angle, &Self::vsize, &Self::backDraw, &Self::timeOfDeath,
             &Self::fadeValue, &Self::fadeSpeed, &Self::cfgID, &Self::worldID, &Self::doNotSave, &Self::netSync,
             &Self::effBy, &Self::onCollision);
  for (int i = 0; i < kScriptValueCount; ++i) scriptValues[i] = o.scriptValues[i];
  CopyFields(*this, o, &Self::scriptString, &Self::name, &Self::onUse, &Self::onDamage, &Self::onInit, &Self::onUpdate,
             &Self::editName, &Self::infoTxt, &Self::configEntry, &Self::size, &Self::movementSize, &Self::useSize,
             &Self::opacity, &Self::alpha, &Self::party, &Self::inactive, &Self::solid, &Self::clock, &Self::clockStart,
             &Self::creationTime, &Self::configKeys);
  // The light fields.
  CopyFields(*this, o, &Self::lightUpdate, &Self::staticLight, &Self::lightCalc, &Self::red, &Self::green, &Self::blue,
             &Self::intensity, &Self::span, &Self::fallOff, &Self::spotSize, &Self::noneRangedFallOff, &Self::maxDist,
             &Self::reach, &Self::sourceSize, &Self::flickering, &Self::specular, &Self::ambient,
             &Self::pointLightSizeFactor, &Self::shadowSamples, &Self::softShadows, &Self::reserved, &Self::lightFlags,
             &Self::constantIllum);
  for (int i = 0; i < 3; ++i) lightDir[i] = o.lightDir[i];
  intensityCurve.CopyFrom(o.intensityCurve);
}

// Does nothing for an id without a light. The order matters: the range must be final before its
// square and the grid are derived from it.
void VSD_LightSource::CalcRadius(VSD_Viewer& view, int id) {
  VSD_LightIntern* light = view.GetLight(id);
  if (!light) return;
  light->lightFactor = 1.0f;
  const float length = std::sqrt(light->lightDir[0] * light->lightDir[0] + light->lightDir[1] * light->lightDir[1] +
                                 light->lightDir[2] * light->lightDir[2]);
  // A zero direction is left as it is, which avoids dividing by zero.
  if (length > 0.0f)
    for (float& c : light->lightDir) c /= length;
  light->power = light->intensity;
  const float m = float(std::max({light->red, light->green, light->blue}));
  // q is the square of the range in space, before the body size is added. Intensity 5000 with a
  // strongest channel of 128 gives 5000 / 0.2793, about 17902. A black light gets 0.
  const float q = m > 0.0f ? light->power / (3.75f / m + 0.25f) : 0.0f;
  const float elementSize = light->size;
  // The computed range is stored in maxDist itself, so a later call keeps it unless maxDist is set
  // back to 0.
  if (light->maxDist == 0.0f) {
    const float rest = q - light->z * light->z;
    // The floor range is one leg of a right triangle with height z as the other: at z = 130, 17902
    // - 16900 leaves 1002, about 31.7 plus the size. A light too high to reach the floor still
    // gets at least 1.
    light->maxDist = rest >= 0.0f ? std::sqrt(rest) + elementSize : std::max(elementSize, 1.0f);
  }
  light->reach = std::sqrt(std::max(q, 0.0f)) + elementSize;
  const float tileW = view.tileW > 0.0f ? view.tileW : 1.0f;
  const float tileH = view.tileH > 0.0f ? view.tileH : 1.0f;
  // The cap applies to explicit and computed ranges alike; reach keeps its uncapped value.
  if (light->maxDist > 100.0f * tileW) {
    view.Warning("Light radius too large: %f", double(light->maxDist));
    light->maxDist = 100.0f * tileW;
  }
  light->maxDistSq = light->maxDist * light->maxDist;

  // Shadow sample points around the light's position.
  const int n = light->shadowSamples;
  // One sample sits at the light's own position; this branch also keeps 0 out of the divisions
  // below.
  if (n < 2) {
    light->sampleOffsets[0][0] = light->sampleOffsets[0][1] = 0.0f;
  } else {
    // sampleOffsets holds 16 points.
    const int count = std::min(n, 16);
    // Whole degrees: 4 samples start at 22 and advance by 90.
    const float first = float(90 / n) * 0.017453292f;
    const float step = float(360 / n) * 0.017453292f;
    float ox = elementSize * std::sin(first), oy = -elementSize * std::cos(first);
    for (int i = 0; i < count; ++i) {
      light->sampleOffsets[i][0] = ox;
      light->sampleOffsets[i][1] = oy;
      // Both rotated coordinates are computed before ox and oy change, since each needs the old
      // pair.
      const float rx = ox * std::cos(step) - oy * std::sin(step);
      const float ry = ox * std::sin(step) + oy * std::cos(step);
      ox = rx;
      oy = ry;
    }
  }

  // The light's floor grid and caster lists follow its range.
  // A range read from a broken file (negative, not a number) still gives a small grid.
  const int gw = std::clamp(TruncateToInt((tileW + light->maxDist - 1.0f) * 2.0f / tileW + 1.0f), 1, 1024);
  const int gh = std::clamp(TruncateToInt((tileH + light->maxDist - 1.0f) * 2.0f / tileH + 1.0f), 1, 1024);
  // With an unchanged grid size the caster lists, samples and dirty flag stay as they are.
  if (gw == light->gridW && gh == light->gridH) return;
  const int tiles = std::clamp(TruncateToInt(light->maxDist / tileW), 0, 1024);
  const int d = tiles * tiles;
  // A range of 100 with tiles 32 wide is 3 tiles, so d is 9, with room for 12 walls and 6
  // elements.
  light->wallCasterCap = int16_t(std::min(d / 2 + 8, 128));
  light->objCasterCap = int16_t(std::min(d / 4 + 4, 64));
  light->wallCasters.assign(size_t(light->wallCasterCap), 0);
  light->objCasters.assign(size_t(light->objCasterCap), 0);
  light->wallCasterCount = light->objCasterCount = 0;
  const size_t vertices = size_t(gw + 1) * size_t(gh + 1);
  // Vertices outnumber cells by one per axis: a 9 by 9 grid has 100, hence 1200 floats here and
  // 600 directions.
  light->gridSamples.assign(vertices * 12, 0.0f);
  light->gridDirs.assign(vertices * 6, 0.0f);
  light->gridW = gw;
  light->gridHalfW = (gw - 1) / 2;
  light->gridH = gh;
  light->gridHalfH = (gh - 1) / 2;
  light->dirty = 1;
}

VSD_LightIntern::VSD_LightIntern() { SetClassName("VSD_LightIntern"); }
VSD_LightIntern::~VSD_LightIntern() = default;

void VSD_LightIntern::StartFadeIn(float seconds) {
  WorldElemGridBase::StartFadeIn(seconds);
  if (seconds == 0.0f) UpdateIntensity();
}

void VSD_LightIntern::StartFadeOut(float seconds) {
  WorldElemGridBase::StartFadeOut(seconds);
  if (seconds == 0.0f) UpdateIntensity();
}

// Starts from 1 on each call, so factors do not accumulate. Flicker and curve affect only
// colorFactor, while the opacities of parent and light scale both: 0.5 and 0.5 give 0.25.
void VSD_LightIntern::UpdateIntensity() {
  lightFactor = 1.0f;
  colorFactor = 1.0f;
  const double t = GetGameTime() - creationTime;
  // A flickering of 1 swings the factor between 0.5 and 1.5. Lights with equal creationTime
  // flicker in step.
  if (flickering != 0.0f) colorFactor = LightFlickerWave(t) * flickering * 0.5f + 1.0f;
  if (intensityCurve.GetKeyCount() > 0) colorFactor *= intensityCurve.Evaluate(float(t));
  if (WorldElemBase* owner = GetParent()) {
    const float fade = owner->GetOpacity();
    lightFactor *= fade;
    colorFactor *= fade;
  }
  const float own = GetOpacity();
  lightFactor *= own;
  colorFactor *= own;
}

namespace {

// The light's own fields after the element's, up to its intensity curve, in their written
// order (Light: const to save).
template <class Light, class Fields>
void LightSourceFields(Light& light, Fields&& io) {
  // Saving and loading share this list, so its order is the file layout. staticLight, fallOff,
  // spotSize and reach are not in it and keep their previous values on loading.
  io(light.lightUpdate, light.lightCalc, light.red, light.green, light.blue, light.intensity, light.specular,
     light.noneRangedFallOff, light.ambient, light.pointLightSizeFactor, light.span, light.maxDist, light.sourceSize,
     light.shadowSamples, light.softShadows, light.flickering, light.reserved, light.lightFlags);
  for (auto& v : light.lightDir) io(v);
}

}  // namespace

void SaveLightSource(VSD_LightSource& light, File& file) {
  light.WorldElem::Save(file, false);
  LightSourceFields(std::as_const(light), RecordWriter(file));
  light.intensityCurve.Write(file);
  file.Write(light.constantIllum);
}

void LoadLightSource(File& file, VSD_LightSource& light) {
  light.WorldElem::Load(file, false);
  LightSourceFields(light, RecordReader(file));
  // The version is tested first, so no curve is read from a file too old to hold one.
  if (file.GetVersion() > 233 && !light.intensityCurve.Read(file)) file.Error("Invalid intensity curve");
  if (file.GetVersion() > 255) file.Read(light.constantIllum);
}
