#pragma once
// A light source of the level: a world element of type 2 that lights the floor, the walls
// and the elements. VSD_LightSource is the record that configuration, savegames and scripts
// fill; the level view keeps its own copy of every light, a VSD_LightIntern, in its light
// list, whose slot is the light's id. The intern record adds the per-frame intensity factors,
// the shadow caster lists and the light's floor grid.

#include <cstdint>
#include <vector>

#include "core/BezierSpline.h"
#include "world/objects/WorldElem.h"

class VSD_Viewer;

class VSD_LightSource : public WorldElem {
 public:
  static constexpr float kDefaultHeight = 130.0f;

  VSD_LightSource();
  ~VSD_LightSource() override;
  // Only the generic part is copied by assignment (WorldElem::operator=); the class's own
  // fields and owned objects have their own copy operations.
  VSD_LightSource& operator=(const VSD_LightSource&) = delete;

  // A light is never drawn; its update runs its clock and its fade.
  void Update(float dt) override;
  // The element part and then the light fields of other (not its parent or children).
  void CopyFrom(const VSD_LightSource& other);
  // Range, grid and caster buffers of the light with that id in the view's light list.
  static void CalcRadius(VSD_Viewer& view, int id);

  int16_t lightUpdate = 3;   // -2 dropped at level entry, -1 static (baked), >= 0 dynamic
  // Whether the light stands still: 255 until the first visit of its level decides, 1 static,
  // 0 dynamic (it moves, or hangs on something that may move).
  int32_t staticLight = 255;
  int16_t lightCalc = 3;     // bit 0 walls cast shadows, bit 1 elements cast shadows
  uint8_t red = 128, green = 128, blue = 128;
  float intensity = 5000.0f;
  float span = 6.2831855f;   // half opening angle of a spot light
  float fallOff = 0.17453292f;
  float spotSize = 50.0f;
  float noneRangedFallOff = 64.0f;
  float maxDist = 0.0f;      // range on the floor; 0: computed
  float reach = 0.0f;        // range in space (computed)
  float sourceSize = 0.0f;   // radius of the light body
  float flickering = 0.0f;
  float specular = 1.0f;
  float ambient = 0.0f;
  float pointLightSizeFactor = 300.0f;
  uint8_t shadowSamples = 1;
  int32_t softShadows = 1;
  int32_t reserved = 0;
  uint8_t lightFlags = 0;    // bit 0 not ranged, bit 1 directional
  int32_t constantIllum = 255;
  float lightDir[3] = {0.7071f, 0.0f, 0.7071f};
  BezierSpline<float> intensityCurve;
};

class VSD_LightIntern : public VSD_LightSource {
 public:
  VSD_LightIntern();
  ~VSD_LightIntern() override;

  // Fades as every element, a time of exactly 0 also recomputes the factors at once.
  void StartFadeIn(float seconds) override;
  void StartFadeOut(float seconds) override;
  // The flicker, curve and fade factors of now.
  void UpdateIntensity();

  float lightFactor = 1.0f;
  float colorFactor = 1.0f;
  float maxDistSq = 0.0f;
  float power = 0.0f;
  int16_t wallCasterCount = 0, objCasterCount = 0;
  std::vector<int16_t> wallCasters, objCasters;
  int16_t wallCasterCap = 64, objCasterCap = 16;
  std::vector<float> gridSamples;  // 12 per grid vertex
  std::vector<float> gridDirs;     // 6 per grid vertex
  int32_t gridHalfW = 0, gridHalfH = 0;
  int32_t gridW = 0, gridH = 0;
  int32_t gridX0 = 0, gridY0 = 0;
  float lastX = -1000.0f, lastY = -1000.0f;
  float sampleOffsets[16][2] = {};
  int32_t tileRect[4] = {};
  int32_t doneRect[4] = {-1, -1, -1, -1};
  int16_t dirty = 0;
};

// The light's record of savegames and level states: the generic element's record, then the
// light's own values. The loader reads into a light built with its defaults; fields the file's
// version does not hold keep them (the intensity curve before 234, constantIllum before 256).
void SaveLightSource(VSD_LightSource& light, File& file);
void LoadLightSource(File& file, VSD_LightSource& light);

// The level view's flicker wave at t seconds.
float LightFlickerWave(double t);
