// The floor surface derived from the height grid (tile centre heights, vertex and tile
// frames) and the view window: the square of tiles around the camera in which the floor is
// drawn and lit.

#include <algorithm>
#include <cmath>

#include "game/data/EngineSettings.h"
#include "world/view/VSD_Viewer.h"

namespace {
// The largest view window a level or a script may ask for, in tiles along each side.
constexpr int kMaxWindowTiles = 256;
}  // namespace

void VSD_Viewer::CalcTileCenterHeights() {
  const size_t stride = size_t(W) + 1;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const float c[4] = {vertexHeights[size_t(x) + size_t(y) * stride], vertexHeights[size_t(x + 1) + size_t(y) * stride],
                          vertexHeights[size_t(x) + size_t(y + 1) * stride],
                          vertexHeights[size_t(x + 1) + size_t(y + 1) * stride]};
      float m = (c[0] + c[1] + c[2] + c[3]) * 0.25f;
      float d[4];
      for (int k = 0; k < 4; ++k) d[k] = std::fabs(m - c[k]);
      float mean = (d[0] + d[1] + d[2] + d[3]) * 0.25f;
      // A corner far off the others (a peak or a pit) would tilt the whole tile: it is left
      // out. Equal corners give 0 / 0, which compares false and keeps the mean.
      bool outlier = false;
      for (int k = 0; k < 4; ++k)
        if (d[k] / mean > 1.5f) outlier = true;
      float centre = m;
      if (outlier) {
        int a = d[0] > d[1] ? 0 : 1;
        int b = d[2] > d[3] ? 2 : 3;
        int dropped = d[a] > d[b] ? a : b;
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k)
          if (k != dropped) sum += c[k];
        centre = sum * 0.33333334f;
      }
      tileCenterHeights[size_t(x) + size_t(y) * stride] = centre;
    }
  }
}

void VSD_Viewer::CalcFloorNormals() {
  const size_t stride = size_t(W) + 1;
  auto h = [&](int x, int y) { return vertexHeights[size_t(x) + size_t(y) * stride]; };
  // The vertices of the last column and row have no tile of their own: they take the floor
  // test of the nearest tile, so that the border tiles get real normals too.
  auto hasFloor = [&](int x, int y) {
    return parcels[size_t(std::min(x, W - 1)) + size_t(std::min(y, H - 1)) * size_t(W)].texture >= 0;
  };
  // The height difference across a vertex along one axis, from the heights before, at and
  // after it: a vertex of the last column or row looks back only, and a side without floor
  // does not count.
  auto slope = [](bool last, bool floor, bool floorBefore, float before, float own, float after) {
    if (last) return floor ? own - before : 0.0f;
    if (floor) return floorBefore ? after - before : after - own;
    return floorBefore ? own - before : 0.0f;
  };
  for (int y = 0; y <= H; ++y) {
    for (int x = 0; x <= W; ++x) {
      const float own = h(x, y);
      // A missing neighbour is the vertex itself, and the one-sided difference counts twice.
      float right = x < W ? h(x + 1, y) : own, left = x > 0 ? h(x - 1, y) : own;
      float up = y < H ? h(x, y + 1) : own, down = y > 0 ? h(x, y - 1) : own;
      float fx = (x == 0 || x == W) ? 2.0f : 1.0f, fy = (y == 0 || y == H) ? 2.0f : 1.0f;
      const bool floor = hasFloor(x, y);
      // A vertex on the last column or row has no right or upper tile: its own test is that of
      // the tile before, so the slope comes from the tile that is there.
      const bool floorLeft = x > 0 && hasFloor(x - 1, y), floorDown = y > 0 && hasFloor(x, y - 1);
      const float dx = slope(x == W, floor, floorLeft, left, own, right);
      const float dy = slope(y == H, floor, floorDown, down, own, up);
      float a = dx * fx / (2.0f * tileW), b = dy * fy / (2.0f * tileH);
      VSD_Frame& frame = vertexFrames[size_t(x) + size_t(y) * stride];
      frame.n = Vec3{-a, -b, 1.0f} / std::sqrt(a * a + b * b + 1.0f);
      CompleteFrame(frame);
    }
  }
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      auto n = [&](int vx, int vy) { return vertexFrames[size_t(vx) + size_t(vy) * stride].n; };
      Vec3 sum = n(x, y) + n(x + 1, y) + n(x, y + 1) + n(x + 1, y + 1);
      float length = Length(sum);
      VSD_Frame& frame = tileFrames[size_t(x) + size_t(y) * stride];
      frame.n = length > 0.0f ? sum / length : sum;
      CompleteFrame(frame);
    }
  }
}

void VSD_Viewer::SetupViewWindow() {
  const int width = windowW, height = windowH;
  viewRadius = std::max(float(width + 1) * tileW * 0.5f, float(height + 1) * tileH * 0.5f);
  viewRadiusSq = viewRadius * viewRadius;
  innerRadius = std::min(float(height - 1) * tileH * 0.5f, float(width - 1) * tileW * 0.5f);
  windowCX = width / 2;
  windowCY = height / 2;

  const size_t tiles = size_t(width) * size_t(height);
  const size_t vertices = size_t(width + 1) * size_t(height + 1);
  windowClasses.assign(tiles, 0);
  for (auto& triples : windowTileTriples) triples.assign(tiles, Vec3{});
  windowVertexPositions.assign(vertices, Vec3{});
  windowTileCentres.assign(vertices, Vec3{});
  for (auto& bytes : windowVertexBytes) bytes.assign(vertices, 0);
  windowLightColors.assign(tiles * 36, 0);
  windowLightDirections.assign(vertices * 24, 0);
  tileLightLists.assign(tiles * 64, 0);

  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) {
      float gx = tileW * float(i - windowCX), gy = tileH * float(j - windowCY);
      float g = std::sqrt(gx * gx + gy * gy);
      uint8_t cls = g > tileW + viewRadius + 2.0f ? 3 : (g > tileW + viewRadius + 1.0f ? 1 : 0);
      windowClasses[size_t(i) + size_t(j) * size_t(width)] = cls;
    }
  }
  windowClassesInitial = windowClasses;
  for (int j = 0; j <= height; ++j) {
    for (int i = 0; i <= width; ++i) {
      size_t k = size_t(i) + size_t(j) * size_t(width + 1);
      windowVertexPositions[k] = Vec3{float(i - windowCX) * tileW, float(j - windowCY) * tileH, 0.0f};
      windowTileCentres[k] = Vec3{(float(i) + 0.5f) * tileW - float(windowCX) * tileW,
                                  (float(j) + 0.5f) * tileH - float(windowCY) * tileH, 0.0f};
    }
  }
  const int32_t range[6] = {1, 1, width + 2, width + 2, width + 1, width + 1};
  std::copy(std::begin(range), std::end(range), floorDrawRange);
  floorDrawOffset[0] = floorDrawOffset[1] = 0.0f;
  windowBlocksAcross = (width + 4) / 4;
  windowBlocksDown = (height + 4) / 4;
}

void VSD_Viewer::SetFloorSize(int size) {
  if (size < 1) size = levelFloorSize;
  if (size < 1) size = engineSettings ? engineSettings->floorSize : EngineSettings().floorSize;
  // A script or a level may ask for any size; the window arrays grow with its square.
  size = std::clamp(size, 1, kMaxWindowTiles);
  UpdateFarDistance();
  if (size == windowW && size == windowH) return;
  windowW = windowH = int16_t(size);
  SetupViewWindow();
}
