// Floor light maps: the light grids of the lights, the level light map baked from the static
// lights, the per-update composition of the dynamic lights into the view window's buffers,
// and the two floor light queries.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "core/Log.h"
#include "game/data/EngineSettings.h"
#include "platform/win32/QuitRequest.h"
#include "world/view/VSD_Viewer.h"

// Fills the view window's floor colours and light directions. BakeStaticLights samples the lights
// with lightUpdate -1 into the level map. UpdateFloorLighting takes lights with a lightUpdate of 0
// or more through BuildCasterLists, UpdateLight and AddLightSource, which refresh each light's own
// grid and enter its id into per-tile lists; it then lays the baked map or a flat base into the
// window, and ComposeFloorLight adds the listed lights. The grids last between updates, so an
// unchanged light is sampled just where the window has moved on. The two queries read the finished
// window buffers.
const float VSD_Viewer::kLightSampleOffsets[17][2] = {
    {0.0f, -0.4f}, {0.1f, -0.4f}, {0.4f, -0.4f}, {0.4f, -0.1f}, {0.4f, 0.0f},  {0.4f, 0.1f},
    {0.4f, 0.4f},  {0.1f, 0.4f},  {0.0f, 0.4f},  {-0.1f, 0.4f}, {-0.4f, 0.4f}, {-0.4f, 0.1f},
    {-0.4f, 0.0f}, {-0.4f, -0.1f}, {-0.4f, -0.4f}, {-0.1f, -0.4f}, {0.0f, 0.0f}};

namespace {

// v normalised; a zero vector stays zero.
Vec3 Normalise(const float* v) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return length > 0.0f ? Vec3{v[0] / length, v[1] / length, v[2] / length} : Vec3{v[0], v[1], v[2]};
}

void NormaliseInPlace(float* v) {
  const Vec3 n = Normalise(v);
  v[0] = n.x;
  v[1] = n.y;
  v[2] = n.z;
}

void AddDir(float* v, const float* d, float w) {
  v[0] += d[0] * w;
  v[1] += d[1] * w;
  v[2] += d[2] * w;
}

// Adds a light colour with weight c into one 3-byte slot, each byte held at 255.
void AddColor(uint8_t* slot, const VSD_LightIntern& light, float c) {
  // The weight becomes fixed point: 0.5 on a channel of 200 adds 100, and a slot already at 180
  // stops at 255. c must not be negative, as the mask would turn a negative share into a large
  // one; the callers test this first.
  const int64_t k = int64_t(std::min(c, 1.0f) * 65536.0f);
  const int channels[3] = {light.red, light.green, light.blue};
  for (int i = 0; i < 3; ++i) slot[i] = uint8_t(std::min(255, int(slot[i]) + int(((k * channels[i]) / 65536) & 0xFF)));
}

// Kept for the whole program run, so that crowded tiles warn once and not at each update.
bool WarnedTileLightsFull = false;

// The tile of a coordinate, held inside the int range for coordinates far off the floor.
int TileIndex(float v, float size) { return int(std::clamp(std::floor(v / size), -1.0e6f, 1.0e6f)); }

const EngineSettings& Settings(const EngineSettings* settings) {
  static const EngineSettings defaults;
  return settings ? *settings : defaults;
}

// Lights every colour with the level's diffuse colour (bytes) and both directions of every
// vertex with its direction.
void FillWithDiffuse(std::vector<uint8_t>& colours, float* dirs, size_t vertices, const uint8_t* bytes,
                     const Vec3& direction) {
  // Copies three bytes at a time, so the size of colours has to be a multiple of 3.
  for (size_t n = 0; n < colours.size(); n += 3) std::memcpy(&colours[n], bytes, 3);
  for (size_t v = 0; v < vertices; ++v)
    for (int h = 0; h < 2; ++h) {
      dirs[v * 6 + size_t(h) * 3 + 0] = direction.x;
      dirs[v * 6 + size_t(h) * 3 + 1] = direction.y;
      dirs[v * 6 + size_t(h) * 3 + 2] = direction.z;
    }
}

}  // namespace

// Enters the id into the list of each window tile of tileRect that the cone reaches. tileRect has
// to be current, so UpdateLight runs first; an empty rectangle enters nothing.
int VSD_Viewer::AddLightSource(int id) {
  VSD_LightIntern* light = lights.GetSlot(id);
  if (!light || windowW <= 0 || tileLightLists.empty()) return 1;
  const Vec2 lp = light->GetPos();
  const float angle = light->GetAngle();
  const Vec2 facing{std::cos(angle), std::sin(angle)};
  for (int y = light->tileRect[1]; y <= light->tileRect[3]; ++y) {
    for (int x = light->tileRect[0]; x <= light->tileRect[2]; ++x) {
      const int i = x - windowX0, j = y - windowY0;
      if (i < 0 || j < 0 || i >= windowW || j >= windowH) continue;
      const size_t k = size_t(i) + size_t(j) * size_t(windowW);
      if (windowClasses[k] & 2) continue;
      if (SpotFactor(light->span, light->fallOff, light->spotSize, lp, facing, {float(x) * tileW, float(y) * tileH}) <= 0.0f)
        continue;
      // A list takes 64 bytes, or 32 int16_t values, with the count at [0] and ids from [2] on.
      // kMaxTileLights can therefore be 30 at most, or ids would run into the next tile's list.
      auto* list = reinterpret_cast<int16_t*>(tileLightLists.data() + k * 64);
      if (list[0] >= kMaxTileLights) {
        if (!WarnedTileLightsFull) {
          WarnedTileLightsFull = true;
          Warning("Maximum number of light sources reached!");
        }
        continue;
      }
      list[2 + list[0]] = int16_t(id);
      ++list[0];
    }
  }
  return 1;
}

// Samples the light over a rectangle of tiles into its own grid; gridX0 and gridY0 must already
// fit the light's position. A grid tile has 12 samples: slots 0 to 7 are pairs at its four
// corners, 8 to 11 belong to the four sides of its centre. It also has two directions, the
// vertex's and, 3 floats on, the centre's. An area that leaves the grid is refused whole with 0.
int VSD_Viewer::UpdateLightArea(int id, int x0, int y0, int x1, int y1) {
  VSD_LightIntern* light = lights.GetSlot(id);
  if (!light || floorVertices.empty() || tileW <= 0.0f || tileH <= 0.0f) return 0;
  const Vec2 lp = light->GetPos();
  const int gx = TileIndex(lp.x, tileW) - light->gridHalfW;
  const int gy = TileIndex(lp.y, tileH) - light->gridHalfH;
  if (x0 < gx || x1 >= gx + light->gridW || y0 < gy || y1 >= gy + light->gridH) {
    Warning("Invalid light update area");
    return 0;
  }
  const int stride = light->gridW + 1;
  float* samples = light->gridSamples.data();
  float* dirs = light->gridDirs.data();
  auto sampleAt = [&](int g) { return samples + size_t(g) * 12; };
  auto dirAt = [&](int g) { return dirs + size_t(g) * 6; };
  Vec3 d;

  for (int j = y0 + 1; j <= y1; ++j) {
    for (int i = x0 + 1; i <= x1; ++i) {
      if (i < 0 || j < 0 || i > W || j > H) continue;
      const int gi = i - light->gridX0, gj = j - light->gridY0;
      if (gi < 0 || gj < 0 || gi > light->gridW || gj > light->gridH) continue;
      const int g = gi + gj * stride;
      const float px = float(i) * tileW, py = float(j) * tileH;
      const VSD_FloorVertex& vertex = GetFloorVertex(i, j);
      float* a = dirAt(g);
      // Next to walls the light can differ from one side of the vertex to another, so up to eight
      // points around it are sampled and their directions summed by brightness.
      if (vertex.wallDirections != 0) {
        a[0] = a[1] = a[2] = 0.0f;
        float sectorValue[8] = {};
        const int count = std::min<int>(vertex.subSampleCount, 8);
        for (int s = 0; s < count; ++s) {
          // Index 16 is the vertex itself; the sixteen before it lie on the rim of a square 0.8
          // world units wide around it.
          const int choice = std::min<int>(vertex.subSamples[s], 16);
          const float v = LightAt(px + kLightSampleOffsets[choice][0], py + kLightSampleOffsets[choice][1], id, false, d);
          sectorValue[s] = v;
          const float dv[3] = {d.x, d.y, d.z};
          AddDir(a, dv, v);
        }
        // directionSectors names the sample that serves each of the eight directions; sectors that
        // were not sampled read as 0.
        auto direction = [&](int k) { return sectorValue[std::min<int>(vertex.directionSectors[k], 7)]; };
        float* own = sampleAt(g);
        // The eight slots meeting at this vertex belong to four tiles: its own (0, 1), the left
        // one (2, 3), the one below (6, 7) and the one diagonally below (4, 5). The gi and gj
        // tests keep the neighbours inside the grid.
        own[0] = direction(2);
        own[1] = direction(3);
        if (gi > 0) {
          float* left = sampleAt(g - 1);
          left[3] = direction(4);
          left[2] = direction(5);
        }
        if (gj > 0) {
          float* below = sampleAt(g - stride);
          below[6] = direction(1);
          below[7] = direction(0);
        }
        if (gi > 0 && gj > 0) {
          float* belowLeft = sampleAt(g - stride - 1);
          belowLeft[4] = direction(6);
          belowLeft[5] = direction(7);
        }
        NormaliseInPlace(a);
      } else {
        // Away from walls one sample serves the vertex and goes into slot 0; ComposeFloorLight
        // spreads it to the other seven.
        sampleAt(g)[0] = LightAt(px, py, id, false, d);
        a[0] = d.x;
        a[1] = d.y;
        a[2] = d.z;
      }
    }
  }

  if (terrainCenterVertex) {
    for (int j = y0; j <= y1; ++j) {
      for (int i = x0; i <= x1; ++i) {
        if (!IsTileInside(i, j)) continue;
        const int gi = i - light->gridX0, gj = j - light->gridY0;
        if (gi < 0 || gj < 0 || gi > light->gridW || gj > light->gridH) continue;
        const int g = gi + gj * stride;
        float* s = sampleAt(g);
        float* b = dirAt(g) + 3;
        const float cx = float(i) * tileW + tileW * 0.5f, cy = float(j) * tileH + tileH * 0.5f;
        const int split = GetFloorVertex(i, j).splitType;
        // Stores the value in a sample slot and adds the direction, weighted by it, to the centre
        // direction, which is zeroed before the cases.
        auto eval = [&](float ox, float oy, float& weight) {
          weight = LightAt(cx + ox, cy + oy, id, false, d);
          b[0] += d.x * weight;
          b[1] += d.y * weight;
          b[2] += d.z * weight;
        };
        b[0] = b[1] = b[2] = 0.0f;
        switch (split) {
          // The points lie half a unit off the centre, on the sides that are lit separately. Slots
          // 8 to 11 stand for the low y, high x, high y and low x sides, so case 1 pairs 8 with 9
          // and 10 with 11, while case 2 pairs 8 with 11 and 9 with 10.
          case 1:
            eval(0.5f, -0.5f, s[8]);
            s[9] = s[8];
            eval(-0.5f, 0.5f, s[10]);
            s[11] = s[10];
            break;
          case 2:
            eval(-0.5f, -0.5f, s[8]);
            s[11] = s[8];
            eval(0.5f, 0.5f, s[9]);
            s[10] = s[9];
            break;
          case 3:
            eval(0.0f, -0.5f, s[8]);
            eval(0.5f, 0.0f, s[9]);
            eval(0.0f, 0.5f, s[10]);
            eval(-0.5f, 0.0f, s[11]);
            break;
          default:
            // One sample serves the whole centre; composition fills slots 9 to 11 from slot 8.
            s[8] = LightAt(cx, cy, id, false, d);
            b[0] = d.x;
            b[1] = d.y;
            b[2] = d.z;
            break;
        }
        NormaliseInPlace(b);
      }
    }
  }
  ++lightAreaUpdates;
  return 1;
}

// Brings the light's grid up to date for the current window. A moved, dirty or turned light is
// sampled anew over its visible part; otherwise doneRect tells what is already sampled and strips
// are added to it. tileRect is left as the part AddLightSource will list.
int VSD_Viewer::UpdateLight(int id) {
  VSD_LightIntern* light = lights.GetSlot(id);
  if (!light) {
    Warning("Invalid light id: %i", id);
    return 0;
  }
  if (tileW <= 0.0f || tileH <= 0.0f) return 1;
  const Vec2 lp = light->GetPos();
  const int tx = TileIndex(lp.x, tileW), ty = TileIndex(lp.y, tileH);
  light->gridX0 = tx - light->gridHalfW;
  light->gridY0 = ty - light->gridHalfH;
  int* r = light->tileRect;
  r[0] = std::max(light->gridX0, 0);
  r[1] = std::max(light->gridY0, 0);
  r[2] = std::min(light->gridX0 + light->gridW - 1, W - 1);
  r[3] = std::min(light->gridY0 + light->gridH - 1, H - 1);
  const int wx1 = windowX0 + windowW - 1, wy1 = windowY0 + windowH - 1;
  auto clampToWindow = [&]() {
    r[0] = std::max(r[0], windowX0);
    r[1] = std::max(r[1], windowY0);
    r[2] = std::min(r[2], wx1);
    r[3] = std::min(r[3], wy1);
  };
  // A full circle looks the same after a turn, so the angle counts just for narrower cones.
  const bool turned = light->span < 3.14159265f && light->angleChanged;
  if (lp.x != light->lastX || lp.y != light->lastY || light->dirty || turned) {
    const bool overlaps = r[0] <= wx1 && r[2] >= windowX0 && r[1] <= wy1 && r[3] >= windowY0 && r[0] <= r[2] && r[1] <= r[3];
    if (!overlaps) {
      // The empty rectangle keeps AddLightSource from listing the light. lastX, lastY and dirty
      // stay as they were, so a move or a dirty mark is still pending when the light comes into
      // the window.
      r[2] = r[0] - 1;
      r[3] = r[1] - 1;
      return 1;
    }
    light->lastX = lp.x;
    light->lastY = lp.y;
    light->dirty = 0;
    // Only the part inside the window is sampled; the rest follows as the window moves.
    clampToWindow();
    std::copy(r, r + 4, light->doneRect);
    return UpdateLightArea(id, r[0], r[1], r[2], r[3]);
  }
  clampToWindow();
  if (r[0] <= r[2] && r[1] <= r[3]) {
    // done grows after each strip, so later strips span the new extent and take in the corners.
    // With columns 10..20 done and 12..22 wanted, one call for columns 21..22 follows. done
    // remains a single rectangle and does not shrink here.
    int* done = light->doneRect;
    if (r[0] < done[0]) {
      UpdateLightArea(id, r[0], done[1], done[0] - 1, done[3]);
      done[0] = r[0];
    }
    if (r[1] < done[1]) {
      UpdateLightArea(id, done[0], r[1], done[2], done[1] - 1);
      done[1] = r[1];
    }
    if (r[2] > done[2]) {
      UpdateLightArea(id, done[2] + 1, done[1], r[2], done[3]);
      done[2] = r[2];
    }
    if (r[3] > done[3]) {
      UpdateLightArea(id, done[0], done[3] + 1, done[2], r[3]);
      done[3] = r[3];
    }
  }
  light->dirty = 0;
  return 1;
}

// Adds the light's grid to the level map over its tileRect, with the raw samples as colour
// weights. Directions are plain sums at this point; BakeStaticLights normalises them after the
// last light.
void VSD_Viewer::BakeLight(int id) {
  VSD_LightIntern* light = lights.GetSlot(id);
  if (!light || levelLightColors.empty()) return;
  const int stride = light->gridW + 1;
  for (int y = light->tileRect[1]; y <= light->tileRect[3]; ++y) {
    for (int x = light->tileRect[0]; x <= light->tileRect[2]; ++x) {
      if (!IsTileInside(x, y)) continue;
      const int gi = x - light->gridX0, gj = y - light->gridY0;
      if (gi < 0 || gj < 0 || gi > light->gridW || gj > light->gridH) continue;
      const size_t g = size_t(gi + gj * stride);
      float* level = const_cast<float*>(GetLevelVertexLightDirs(x, y));
      const float* dirs = light->gridDirs.data() + g * 6;
      for (int n = 0; n < 6; ++n) level[n] += dirs[n];
      uint8_t* colors = levelLightColors.data() + (size_t(x) + size_t(y) * size_t(W)) * kTileColorBytes;
      const float* s = light->gridSamples.data() + g * 12;
      for (int n = 0; n < 12; ++n)
        if (s[n] > 0.0f) AddColor(colors + n * 3, *light, s[n]);
    }
  }
}

// Lays a base into the level map, adds the static lights and then normalises the directions. With
// noLightMap the lights are skipped and the base remains: the diffuse colour if there is one,
// otherwise an even grey of 50.
void VSD_Viewer::BakeStaticLights() {
  SetLevelLightColors();
  const bool noLightMap = Settings(engineSettings).noLightMap;
  const bool diffuse = diffuseColor.x != 0.0f || diffuseColor.y != 0.0f || diffuseColor.z != 0.0f;
  auto* dirs = reinterpret_cast<float*>(levelLightDirections.data());
  const size_t vertexCount = levelLightDirections.size() / (sizeof(float) * kVertexDirFloats);
  if (diffuse) {
    FillWithDiffuse(levelLightColors, dirs, vertexCount, diffuseBytes, diffuseDirection);
  } else {
    std::fill(levelLightColors.begin(), levelLightColors.end(), uint8_t(noLightMap ? 50 : 0));
    // The upward 0.2 normalises to straight up where no light arrives, yet weighs little against
    // the unit directions that lights add.
    for (size_t v = 0; v < vertexCount; ++v)
      for (int n = 0; n < 6; ++n) dirs[v * 6 + size_t(n)] = (n % 3 == 2) ? 0.2f : 0.0f;
  }

  if (!noLightMap && !levelLightColors.empty() && tileW > 0.0f && tileH > 0.0f) {
    for (int n = 0; n < lights.GetCount(); ++n) {
      // A level of very many lights bakes for long: the program's quit request ends it.
      if (platform::IsQuitRequested()) break;
      VSD_LightIntern* light = lights.GetAt(n);
      if (light->lightUpdate != -1) continue;
      const int id = light->objectId;
      light->dirty = 1;
      BuildCasterLists(id);
      const Vec2 lp = light->GetPos();
      light->gridX0 = TileIndex(lp.x, tileW) - light->gridHalfW;
      light->gridY0 = TileIndex(lp.y, tileH) - light->gridHalfH;
      int* r = light->tileRect;
      // Cut to the active area and not to the view window, because the map has to serve wherever
      // the window moves.
      r[0] = std::max({light->gridX0, 0, activeX1});
      r[1] = std::max({light->gridY0, 0, activeY1});
      r[2] = std::min({light->gridX0 + light->gridW - 1, W - 1, activeX2});
      r[3] = std::min({light->gridY0 + light->gridH - 1, H - 1, activeY2});
      std::copy(r, r + 4, light->doneRect);
      // BakeLight reads what UpdateLightArea has just written, so a refused area must not be
      // baked.
      if (r[0] <= r[2] && r[1] <= r[3] && UpdateLightArea(id, r[0], r[1], r[2], r[3])) BakeLight(id);
    }
  }

  // Lights meant only for the bake's time go now.
  for (int n = lights.GetCount() - 1; n >= 0; --n) {
    VSD_LightIntern* light = lights.GetAt(n);
    // Counting down keeps a deletion from making the loop pass over a light still to be visited.
    if (light && light->lightUpdate == -2) DelLight(light->objectId);
  }
  for (size_t v = 0; v < vertexCount; ++v) {
    NormaliseInPlace(dirs + v * 6);
    NormaliseInPlace(dirs + v * 6 + 3);
  }
}

// Times its parts into lightingStageSeconds 1 to 3: the lights, the base fill and the composition.
// With lighting off it sets the directions to 1 and leaves the colours alone.
void VSD_Viewer::UpdateFloorLighting() {
  if (windowW <= 0 || windowH <= 0 || windowLightDirections.empty()) return;
  auto* windowDirs = reinterpret_cast<float*>(windowLightDirections.data());
  const size_t windowVertices = size_t(windowW + 1) * size_t(windowH + 1);
  if (lightingOff) {
    std::fill(windowDirs, windowDirs + windowVertices * 6, 1.0f);
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  std::fill(tileLightLists.begin(), tileLightLists.end(), uint8_t(0));

  const int rx = int((float(windowW) * tileW * 0.5f + 511.0f) / 512.0f + 3.0f);
  const int ry = int((float(windowH) * tileH * 0.5f + 511.0f) / 512.0f + 3.0f);
  ForEachLightAround(WindowCentreCellX(), WindowCentreCellY(), rx, ry, [&](VSD_LightIntern& light) {
    if (light.lightUpdate < 0) return;
    // beyond is how far the light lies outside the view circle. With a radius of 1000, a light
    // 1500 away and maxDist 300, its reach ends 200 short, and it is skipped if a tile is narrower
    // than that.
    const float beyond = std::max(0.0f, Length(light.GetPos() - viewCentre) - viewRadius);
    if (beyond - light.maxDist > tileW) return;
    const int id = light.objectId;
    // The order matters: gathering casters may set dirty, UpdateLight acts on dirty and sets
    // tileRect, and AddLightSource walks that tileRect.
    BuildCasterLists(id);
    UpdateLight(id);
    AddLightSource(id);
  });
  const auto lightsDone = std::chrono::steady_clock::now();
  lightingStageSeconds[1] = std::chrono::duration<double>(lightsDone - start).count();

  const bool hasMaps = !levelLightColors.empty();
  // A level map takes precedence; the flat diffuse fill is for a level light without a map.
  if (!levelLightOn || hasMaps) {
    const bool beyondFloor = windowX0 < 0 || windowY0 < 0 || windowX0 + windowW > W || windowY0 + windowH > H;
    if (!hasMaps || beyondFloor) {
      // The copy below does not reach tiles off the floor, which would otherwise keep the light of
      // the last update.
      std::fill(windowLightColors.begin(), windowLightColors.end(), uint8_t(0));
      for (size_t v = 0; v < windowVertices; ++v)
        for (int n = 0; n < 6; ++n) windowDirs[v * 6 + size_t(n)] = (n % 3 == 2) ? 0.2f : 0.0f;
    }
    if (hasMaps) {
      const int x0 = std::max(windowX0, 0), x1 = std::min(windowX0 + windowW, int(W));
      const int y0 = std::max(windowY0, 0), y1 = std::min(windowY0 + windowH, int(H));
      // With the window wholly beside the floor x1 can be below x0; the test then stops a negative
      // width from becoming a huge copy size.
      for (int y = y0; y < y1 && x0 < x1; ++y) {
        std::memcpy(GetWindowTileLight(x0 - windowX0, y - windowY0), GetLevelTileLight(x0, y),
                    size_t(x1 - x0) * kTileColorBytes);
        std::memcpy(GetWindowVertexLightDirs(x0 - windowX0, y - windowY0), GetLevelVertexLightDirs(x0, y),
                    size_t(x1 - x0) * kVertexDirFloats * sizeof(float));
      }
    }
  } else {
    FillWithDiffuse(windowLightColors, windowDirs, windowVertices, diffuseBytes, diffuseDirection);
  }
  const auto windowDone = std::chrono::steady_clock::now();
  lightingStageSeconds[2] = std::chrono::duration<double>(windowDone - lightsDone).count();
  ComposeFloorLight();
  lightingStageSeconds[3] = std::chrono::duration<double>(std::chrono::steady_clock::now() - windowDone).count();
}

// Adds the listed lights vertex by vertex: first the eight corner slots around the vertex, then
// the centre of the tile with the same indices. It adds to what the buffers hold, so the base
// light has to be in place before.
void VSD_Viewer::ComposeFloorLight() {
  floorShadowsCast = false;
  if (windowW <= 1 || windowH <= 1 || tileLightLists.empty()) return;
  const bool fog = fogOfWar != 0;
  const int ww = windowW;
  // Starts at 1 because a vertex also writes into the tiles to its left and below.
  for (int j = 1; j < windowH; ++j) {
    for (int i = 1; i < ww; ++i) {
      const int x = windowX0 + i, y = windowY0 + j;
      const size_t k = size_t(i) + size_t(j) * size_t(ww);
      if (!IsTileInside(x, y) || (windowClasses[k] & 2)) continue;
      const VSD_FloorVertex& vertex = GetFloorVertex(x, y);
      const auto* list = reinterpret_cast<const int16_t*>(tileLightLists.data() + k * 64);
      const int count = std::min<int>(list[0], kMaxTileLights);
      uint8_t* tile = GetWindowTileLight(i, j);
      uint8_t* left = GetWindowTileLight(i - 1, j);
      uint8_t* below = GetWindowTileLight(i, j - 1);
      uint8_t* belowLeft = GetWindowTileLight(i - 1, j - 1);
      float* dirs = GetWindowVertexLightDirs(i, j);

      // Under fog of war an unseen vertex keeps the base light.
      if (!fog || vertex.visibility != 0.0f) {
        for (int n = 0; n < count; ++n) {
          const VSD_LightIntern* light = lights.GetSlot(list[2 + n]);
          if (!light) continue;
          const int gi = x - light->gridX0, gj = y - light->gridY0;
          if (gi < 0 || gj < 0 || gi > light->gridW || gj > light->gridH) continue;
          const int stride = light->gridW + 1;
          const int g = gi + gj * stride;
          const float* s = light->gridSamples.data() + size_t(g) * 12;
          const float* a = light->gridDirs.data() + size_t(g) * 6;
          if (vertex.wallDirections != 0) {
            float sum = 0.0f;
            int added = 0;
            // Adds one slot's colour and collects its value for the direction's weight. A weight
            // of 0.005 or less would change a byte by one at most, so the colour step is skipped.
            auto put = [&](uint8_t* target, const float* samples, int slot) {
              const float v = samples[slot];
              sum += light->lightFactor * v;
              ++added;
              const float c = light->colorFactor * v;
              if (c > 0.005f) AddColor(target + slot * 3, *light, c);
            };
            put(tile, s, 0);
            put(tile, s, 1);
            if (gi >= 1) {
              // s points at this vertex's grid tile: 12 floats back is the left tile, stride * 12
              // back the row below. The gi and gj tests keep these reads inside the grid.
              const float* l = s - 12;
              put(left, l, 2);
              put(left, l, 3);
            }
            if (gi >= 1 && gj >= 1) {
              const float* bl = s - size_t(stride + 1) * 12;
              put(belowLeft, bl, 4);
              put(belowLeft, bl, 5);
            }
            if (gj >= 1) {
              const float* b = s - size_t(stride) * 12;
              put(below, b, 6);
              put(below, b, 7);
            }
            // The direction is weighted by the mean over the slots added, of which there are two
            // at the grid's corner and eight inside it.
            if (added > 0) AddDir(dirs, a, sum / float(added));
          } else {
            const float c = light->colorFactor * s[0];
            if (c > 0.005f) AddColor(tile, *light, c);
            AddDir(dirs, a, light->lightFactor * s[0]);
          }
        }
        const bool nonZero = dirs[0] != 0.0f || dirs[1] != 0.0f || dirs[2] != 0.0f;
        NormaliseInPlace(dirs);
        if (vertex.wallDirections == 0 && nonZero) {
          // Without walls, slot 0 speaks for the eight slots around the vertex; the copies carry
          // the base light in it along.
          std::memcpy(tile + 3, tile, 3);
          std::memcpy(left + 6, tile, 3);
          std::memcpy(left + 9, tile, 3);
          std::memcpy(belowLeft + 12, tile, 3);
          std::memcpy(belowLeft + 15, tile, 3);
          std::memcpy(below + 18, tile, 3);
          std::memcpy(below + 21, tile, 3);
        }
      }

      if (fog) {
        // The centre lies between four vertices and is lit if one of them is seen; the bounds
        // tests keep the lookups on the floor's vertices.
        const bool seen = vertex.visibility != 0.0f || (x + 1 <= W && GetFloorVertex(x + 1, y).visibility != 0.0f) ||
                          (y + 1 <= H && GetFloorVertex(x, y + 1).visibility != 0.0f) ||
                          (x + 1 <= W && y + 1 <= H && GetFloorVertex(x + 1, y + 1).visibility != 0.0f);
        if (!seen) continue;
      }
      if (!terrainCenterVertex) continue;
      float* b = dirs + 3;
      const int split = vertex.splitType;
      for (int n = 0; n < count; ++n) {
        const VSD_LightIntern* light = lights.GetSlot(list[2 + n]);
        if (!light) continue;
        const int gi = x - light->gridX0, gj = y - light->gridY0;
        if (gi < 0 || gj < 0 || gi > light->gridW || gj > light->gridH) continue;
        const size_t g = size_t(gi + gj * (light->gridW + 1));
        const float* s = light->gridSamples.data() + g * 12;
        const float* gb = light->gridDirs.data() + g * 6 + 3;
        if (split >= 1 && split <= 3) {
          for (int slot = 8; slot < 12; ++slot) {
            const float c = light->colorFactor * s[slot];
            if (c > 0.005f) AddColor(tile + slot * 3, *light, c);
            // The four sides share one stored direction, so it is added once for each side by that
            // side's brightness.
            AddDir(b, gb, s[slot] * light->lightFactor);
          }
        } else {
          const float c = light->colorFactor * s[8];
          if (c > 0.005f) AddColor(tile + 24, *light, c);
          AddDir(b, gb, s[8] * light->lightFactor);
        }
      }
      NormaliseInPlace(b);
      // Spreads the single centre slot to the other three sides, base light included.
      if (split < 1 || split > 3)
        for (int slot = 9; slot < 12; ++slot) std::memcpy(tile + slot * 3, tile + 24, 3);
    }
  }
}

// Interpolates the composed colour at a world position and returns 1. Off the floor, outside the
// window or on a tile with class bit 2 it returns 0, with colour 0 and an upward direction.
// direction may be null; it receives the tile's centre direction without interpolation.
int VSD_Viewer::GetFloorLightColor(float x, float y, uint32_t& color, Vec3* direction) const {
  color = 0;
  if (direction) *direction = Vec3{0.0f, 0.0f, 1.0f};
  if (tileW <= 0.0f || tileH <= 0.0f || windowLightColors.empty()) return 0;
  const int tx = TileIndex(x, tileW), ty = TileIndex(y, tileH);
  if (!IsTileInside(tx, ty) || !IsInViewWindow(tx, ty)) return 0;
  const int i = tx - windowX0, j = ty - windowY0;
  if (windowClasses[size_t(i) + size_t(j) * size_t(windowW)] & 2) return 0;
  const uint8_t* tile = const_cast<VSD_Viewer*>(this)->GetWindowTileLight(i, j);
  // u and v run from -1 to 1 across the tile, with 0 at its centre.
  const float u = (x - (float(tx) * tileW + tileW * 0.5f)) / (tileW * 0.5f);
  const float v = (y - (float(ty) * tileH + tileH * 0.5f)) / (tileH * 0.5f);
  // The signs of h and b tell on which side of the two diagonals the point lies, and so pick one
  // of four triangles around the centre.
  const float h = (u - v) * 0.5f, b = (u + v) * 0.5f;
  // The triangle's centre slot and its two corners with their (u, v) positions.
  int centre, slotA, slotB;
  Vec2 pa, pb;
  if (h > 0.0f && b < 0.0f) {
    centre = 8, slotA = 2, slotB = 0, pa = {1.0f, -1.0f}, pb = {-1.0f, -1.0f};
  } else if (h > 0.0f) {
    centre = 9, slotA = 3, slotB = 5, pa = {1.0f, -1.0f}, pb = {1.0f, 1.0f};
  } else if (b < 0.0f) {
    centre = 11, slotA = 7, slotB = 1, pa = {-1.0f, 1.0f}, pb = {-1.0f, -1.0f};
  } else {
    centre = 10, slotA = 6, slotB = 4, pa = {-1.0f, 1.0f}, pb = {1.0f, 1.0f};
  }
  // Barycentric weights of (u, v) in the triangle (0, 0), pa, pb.
  const float det = pa.x * pb.y - pa.y * pb.x;
  // For u = 0.5 and v = 0, h and b are both 0.25, which picks slot 9; the weights become wa =
  // 0.25, wb = 0.25 and wc = 0.5. det is 2 or -2 in the four cases, so the division holds.
  const float wa = (u * pb.y - v * pb.x) / det, wb = (pa.x * v - pa.y * u) / det, wc = 1.0f - wa - wb;
  uint32_t result = 0xFF000000u;
  for (int c = 0; c < 3; ++c) {
    const float value = wc * float(tile[centre * 3 + c]) + wa * float(tile[slotA * 3 + c]) + wb * float(tile[slotB * 3 + c]);
    result |= uint32_t(std::clamp(int(value), 0, 255)) << (16 - 8 * c);
  }
  color = result;
  if (direction) {
    const float* dirs = const_cast<VSD_Viewer*>(this)->GetWindowVertexLightDirs(i, j);
    const Vec3 n = Normalise(dirs + 3);
    *direction = (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) ? Vec3{0.0f, 0.0f, 1.0f} : n;
  }
  return 1;
}

// Blends the directions of the tile's centre and two corner vertices, with the same triangles and
// weights as GetFloorLightColor. Without data for the position it returns straight up.
Vec3 VSD_Viewer::GetFloorLightDir(float x, float y) const {
  if (tileW <= 0.0f || tileH <= 0.0f || windowLightDirections.empty()) return {0.0f, 0.0f, 1.0f};
  const int tx = TileIndex(x, tileW), ty = TileIndex(y, tileH);
  if (!IsTileInside(tx, ty) || !IsInViewWindow(tx, ty)) return {0.0f, 0.0f, 1.0f};
  const int i = tx - windowX0, j = ty - windowY0;
  auto* self = const_cast<VSD_Viewer*>(this);
  auto cornerA = [&](int di, int dj) {
    // The window's last row and column of vertices exist; beyond them the tile's own corner.
    const int ci = std::min(i + di, int(windowW)), cj = std::min(j + dj, int(windowH));
    const float* d = self->GetWindowVertexLightDirs(ci, cj);
    return Vec3{d[0], d[1], d[2]};
  };
  const float* own = self->GetWindowVertexLightDirs(i, j);
  const Vec3 centre{own[3], own[4], own[5]};
  const float u = (x - (float(tx) * tileW + tileW * 0.5f)) / (tileW * 0.5f);
  const float v = (y - (float(ty) * tileH + tileH * 0.5f)) / (tileH * 0.5f);
  const float h = (u - v) * 0.5f, b = (u + v) * 0.5f;
  Vec3 da, db;
  Vec2 pa, pb;
  if (h > 0.0f && b < 0.0f) {
    da = cornerA(1, 0), db = cornerA(0, 0), pa = {1.0f, -1.0f}, pb = {-1.0f, -1.0f};
  } else if (h > 0.0f) {
    da = cornerA(1, 0), db = cornerA(1, 1), pa = {1.0f, -1.0f}, pb = {1.0f, 1.0f};
  } else if (b < 0.0f) {
    da = cornerA(0, 1), db = cornerA(0, 0), pa = {-1.0f, 1.0f}, pb = {-1.0f, -1.0f};
  } else {
    da = cornerA(0, 1), db = cornerA(1, 1), pa = {-1.0f, 1.0f}, pb = {1.0f, 1.0f};
  }
  const float det = pa.x * pb.y - pa.y * pb.x;
  const float wa = (u * pb.y - v * pb.x) / det, wb = (pa.x * v - pa.y * u) / det, wc = 1.0f - wa - wb;
  const Vec3 d = centre * wc + da * wa + db * wb;
  const float length = Length(d);
  // Opposed directions can cancel out; a zero sum gives straight up instead of a division by zero.
  return length > 0.0f ? d / length : Vec3{0.0f, 0.0f, 1.0f};
}
