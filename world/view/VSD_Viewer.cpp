// The level view's construction, its keyword and bit functions, and the small floor, view
// and camera queries that elements, world control and scripts ask.

#include "world/view/VSD_Viewer.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <strings.h>

#include "engine/gfx/RVM_Gfx.h"
#include "engine/gfx/RVM_ShaderEffect.h"
#include "engine/gfx/RVM_Texture.h"
#include "engine/scene/RVM_Mesh.h"
#include "game/data/EngineSettings.h"
#include "game/data/GameConstants.h"

// Answers point queries on the floor grid and supplies the level view's smaller helpers: keyword
// tables, packed-colour arithmetic, timing counters and the post-render effect list. A height or
// normal query finds the tile under a position, divides it into four triangles around its centre
// and blends the centre value with two corner values. Off the grid, or before the arrays are
// filled, such a query gives a neutral answer, 0 or straight up. The timing table is shared by the
// whole process, so each access to it holds its mutex.
VSD_Viewer::VSD_Viewer() : wallCfgReader(std::make_unique<ConfigFileReader>()) {
  SetClassName("VSD_Viewer");
  wallCfgReader->SetIndexKey("desc");
}

VSD_Viewer::~VSD_Viewer() { Clear(); }

void VSD_Viewer::SetGameSettings(const EngineSettings* settings, const GameConstants* constants) {
  engineSettings = settings;
  gameConstants = constants;
}

void VSD_Viewer::SetCfgError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(cfgError, sizeof cfgError, format, args);
  va_end(args);
}

void VSD_Viewer::SetLevelLightColors() {
  auto black = [](const Vec3& c) { return c.x == 0.0f && c.y == 0.0f && c.z == 0.0f; };
  levelLightOn = !black(diffuseColor) || !black(ambientColor);
  const float components[3] = {diffuseColor.x, diffuseColor.y, diffuseColor.z};
  for (int i = 0; i < 3; ++i) {
    // Clamping comes first so that the result fits a byte: 1.5 is held at 1 and gives 255, while
    // 0.5 gives 127.5, rounded to 128.
    float c = std::clamp(components[i], 0.0f, 1.0f);
    diffuseBytes[i] = uint8_t(std::lround(c * 255.0f));
  }
}

// --- keywords and bits -------------------------------------------------------------------

namespace {
struct Keyword {
  const char* word;
  int value;
};

int LookUpKeyword(const char* word, const Keyword* table, size_t count) {
  // A null word gives -1 like an unknown one; no keyword table here uses -1 as a value.
  if (!word) return -1;
  for (size_t i = 0; i < count; ++i)
    if (strcasecmp(word, table[i].word) == 0) return table[i].value;
  return -1;
}
}  // namespace

int GetWorldObjectKind(const char* word) {
  static const Keyword kinds[] = {{"light", 100},    {"object", 200},        {"creature", 300}, {"startpos", 400},
                                  {"visibilitypos", 401}, {"event", 500}, {"effect", 600}};
  return LookUpKeyword(word, kinds, std::size(kinds));
}

int GetWallMeshType(const char* word) {
  static const Keyword types[] = {{"normal", 1}, {"nomesh", 2}, {"filemesh", 3}, {"effect", 4}};
  return LookUpKeyword(word, types, std::size(types));
}

int LowestSetBit(uint32_t v) {
  // Zero must be answered here, because the loop below ends only at a set bit.
  if (v == 0) return 255;
  int index = 0;
  while (!(v & 1u)) {
    v >>= 1;
    ++index;
  }
  return index;
}

int CountSetBits(uint32_t v) {
  int count = 0;
  // v & (v - 1) clears the lowest set bit, so the loop runs once per set bit: 1011 becomes 1010,
  // 1000 and then 0, a count of 3.
  for (; v; v &= v - 1) ++count;
  return count;
}

// --- parcels and colours ------------------------------------------------------------------

bool operator==(const VSD_Parcel& a, const VSD_Parcel& b) {
  if (a.texture != b.texture) return false;
  return a.texture == -1 || (a.flags == b.flags && a.subX == b.subX && a.subY == b.subY);
}

void ParcelCornerOrder(uint16_t flags, int corners[4]) {
  static const int kPlain[4] = {0, 1, 2, 3}, kMirrored[4] = {1, 0, 3, 2};
  const int* v = (flags & 1) ? kMirrored : kPlain;
  // Flags 3 mean mirrored with one turn: starting at index 1 of (1, 0, 3, 2) gives the corners 0,
  // 3, 2, 1.
  const int r = (flags >> 1) & 3;
  for (int k = 0; k < 4; ++k) corners[k] = v[(r + k) & 3];
}

void SaturatingColorAdd(uint32_t& a, uint32_t b) {
  uint32_t sum = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // Each channel is summed on its own, so an overflow cannot carry into the next one: 0xF0 +
    // 0x20 = 0x110 is held at 0xFF.
    uint32_t byte = ((a >> shift) & 0xFFu) + ((b >> shift) & 0xFFu);
    sum |= std::min(byte, 255u) << shift;
  }
  a = sum;
}

namespace {
// The colour bytes of source scaled in 16.16 fixed point; the alpha byte is left 0.
uint32_t ScaledColorBytes(uint32_t source, float f) {
  // Factors beyond what a byte can reach are held there, so that the product fits.
  const int64_t factor = int64_t(std::clamp(f, 0.0f, 256.0f) * 65536.0f);
  uint32_t result = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    // A factor of 0.5 is 32768 in fixed point and turns 200 into 100; 1.5 would give 300, which
    // the next line holds at 255. The division drops any fraction.
    int64_t c = int64_t((source >> shift) & 0xFFu) * factor / 65536;
    result |= uint32_t(std::min<int64_t>(c, 255)) << shift;
  }
  return result;
}
}  // namespace

namespace {
struct TimingTable {
  std::mutex mutex;
  std::map<std::string, TimingStatistic> entries;
};
TimingTable& Timings() {
  // The table is built at the first call, which the language makes thread-safe, so it exists even
  // for callers that run during static initialisation.
  static TimingTable table;
  return table;
}
std::string TimingName(const char* name) { return name && *name ? name : "*noname*"; }
}  // namespace

void AddTimingStatistic(const char* name, double seconds) {
  TimingTable& table = Timings();
  std::lock_guard<std::mutex> lock(table.mutex);
  // The first duration under a name creates its entry with zero count and seconds.
  TimingStatistic& entry = table.entries[TimingName(name)];
  ++entry.count;
  entry.seconds += seconds;
}

TimingStatistic GetTimingStatistic(const char* name) {
  TimingTable& table = Timings();
  std::lock_guard<std::mutex> lock(table.mutex);
  // A lookup with find leaves the table unchanged, so asking for an unknown name does not add it
  // to the statistics.
  const auto found = table.entries.find(TimingName(name));
  return found == table.entries.end() ? TimingStatistic{} : found->second;
}

std::vector<std::pair<std::string, TimingStatistic>> GetTimingStatistics() {
  TimingTable& table = Timings();
  std::lock_guard<std::mutex> lock(table.mutex);
  return {table.entries.begin(), table.entries.end()};  // the map keeps them in name order
}

void ClearTimingStatistics() {
  TimingTable& table = Timings();
  std::lock_guard<std::mutex> lock(table.mutex);
  table.entries.clear();
}

void ScaleColor(uint32_t& destination, uint32_t source, float f) {
  destination = (destination & 0xFF000000u) | ScaledColorBytes(source, f);
}

void ScaleColorWithAlpha(uint32_t& destination, uint32_t source, float f) {
  destination = (source & 0xFF000000u) | ScaledColorBytes(source, f);
}

// --- floor queries -----------------------------------------------------------------------

namespace {
Vec3 Normalised(Vec3 v) {
  // A zero vector is returned as it is, which avoids dividing by zero.
  float length = Length(v);
  return length > 0.0f ? v / length : v;
}

// The tile of a point, truncated toward zero, so that points less than one tile below 0
// still fall on tile 0.
int TileOf(float coordinate, float tileSize) { return int(coordinate / tileSize); }

// Where (u, v) of the tile's local square (-1..1 each) lies among the four triangles that
// meet at the centre: a along the bottom-right diagonal, b along the top-right one.
struct TileSplit {
  float a, b;
};
TileSplit SplitOf(float x, float y, int i, int j, float tileW, float tileH) {
  // With 32-unit tiles, point (24, 8) in tile (0, 0) has u = 0.5 and v = -0.5, hence a = 0.5 and b
  // = 0: it lies halfway from the centre to corner (1, 0).
  float u = (x - (float(i) + 0.5f) * tileW) / (tileW * 0.5f);
  float v = (y - (float(j) + 0.5f) * tileH) / (tileH * 0.5f);
  return {(u - v) * 0.5f, (u + v) * 0.5f};
}

// Linear over each of the four triangles: m at the centre, the corners at the corners.
template <class T>
T InterpolateTile(const TileSplit& s, T m, T c00, T c10, T c01, T c11) {
  // The sign of a chooses between corners c10 and c01, that of b between c00 and c11. Where two
  // triangles meet, the weight of the corner that changes is 0, so the surface has no step there.
  if (s.a > 0.0f) {
    if (s.b < 0.0f) return m - (m - c10) * s.a + (m - c00) * s.b;
    return m - (m - c10) * s.a - (m - c11) * s.b;
  }
  if (s.b < 0.0f) return m + (m - c01) * s.a + (m - c00) * s.b;
  return m + (m - c01) * s.a - (m - c11) * s.b;
}
}  // namespace

// Coordinates far beyond the grid would overflow the conversion to a tile index.
static bool InIndexRange(float v) { return v > -1.0e9f && v < 1.0e9f; }

float VSD_Viewer::GetFloorHeight(float x, float y) const {
  // A NaN fails the range test as well and gives 0 instead of reaching the integer conversion.
  if (W <= 0 || H <= 0 || vertexHeights.empty() || !InIndexRange(x) || !InIndexRange(y)) return 0.0f;
  int i = TileOf(x, tileW), j = TileOf(y, tileH);
  if (!IsTileInside(i, j)) return 0.0f;
  const size_t stride = size_t(W) + 1;
  auto h = [&](int vx, int vy) { return vertexHeights[size_t(vx) + size_t(vy) * stride]; };
  // Tile centres are stored with the vertex stride of W + 1, not W, so the same stride serves both
  // arrays.
  float m = tileCenterHeights[size_t(i) + size_t(j) * stride];
  return InterpolateTile(SplitOf(x, y, i, j, tileW, tileH), m, h(i, j), h(i + 1, j), h(i, j + 1), h(i + 1, j + 1));
}

Vec3 VSD_Viewer::GetFloorNormal(float x, float y) const {
  const Vec3 up{0.0f, 0.0f, 1.0f};
  if (W <= 0 || H <= 0 || vertexFrames.empty() || !InIndexRange(x) || !InIndexRange(y)) return up;
  int i = TileOf(x, tileW), j = TileOf(y, tileH);
  // Every tile of the grid has its frames, the last column and row included.
  if (!IsTileInside(i, j)) return up;
  const size_t stride = size_t(W) + 1;
  auto n = [&](int vx, int vy) { return vertexFrames[size_t(vx) + size_t(vy) * stride].n; };
  Vec3 m = tileFrames[size_t(i) + size_t(j) * stride].n;
  Vec3 v = InterpolateTile(SplitOf(x, y, i, j, tileW, tileH), m, n(i, j), n(i + 1, j), n(i, j + 1), n(i + 1, j + 1));
  // Blending unit normals generally shortens them, so the result is brought back to unit length;
  // normals that cancel out give the upward one.
  float length = Length(v);
  return length > 0.0f ? v / length : up;
}

void VSD_Viewer::GetFloorFrame(float x, float y, Vec3& a, Vec3& b, Vec3& n) const {
  n = GetFloorNormal(x, y);
  // On level floor a is (1, 0, 0) and b is (0, 1, 0). On a slope both stay perpendicular to n, but
  // where the floor tilts along x and y at once they are not perpendicular to each other.
  a = Normalised(Cross(Vec3{0.0f, 1.0f, 0.0f}, n));
  b = Normalised(Cross(n, Vec3{1.0f, 0.0f, 0.0f}));
}

Vec3 VSD_Viewer::CalcVertexNormal(int i, int j) const {
  if (i < 0 || j < 0 || i > W || j > H || vertexHeights.empty()) return {0.0f, 0.0f, 1.0f};
  float d = GetHeightAt(i, j);
  // At the edge of the grid the vertex stands in for its missing neighbour, so that side counts as
  // level.
  float left = GetHeightAt(std::max(i - 1, 0), j), right = GetHeightAt(std::min(i + 1, int(W)), j);
  float down = GetHeightAt(i, std::max(j - 1, 0)), up = GetHeightAt(i, std::min(j + 1, int(H)));
  Vec3 r{tileW, 0.0f, right - d}, u{0.0f, tileH, up - d}, l{-tileW, 0.0f, left - d}, w{0.0f, -tileH, down - d};
  // The neighbours are taken counter-clockwise, so with positive tile sizes each cross product
  // points upwards.
  Vec3 sum = Normalised(Cross(r, u)) + Normalised(Cross(u, l)) + Normalised(Cross(l, w)) + Normalised(Cross(w, r));
  // The mean of the four normals is not normalised again, so it is shorter than 1 where they
  // differ.
  return sum * 0.25f;
}

int VSD_Viewer::GetMaterialAt(float x, float y) const {
  if (W <= 0 || H <= 0 || parcels.empty() || !InIndexRange(x) || !InIndexRange(y)) return 0;
  int i = TileOf(x, tileW), j = TileOf(y, tileH);
  if (!IsTileInside(i, j)) return 0;
  int texture = GetParcel(i, j).texture;
  if (texture < 0 || texture >= int(floorCfg.size())) return 0;
  return floorCfg[size_t(texture)].material;
}

Vec2 VSD_Viewer::TransformParcelOffset(float x, float y, uint16_t flags) {
  for (int turns = (flags >> 1) & 3; turns > 0; --turns) {
    float turnedX = y;
    y = -x;
    x = turnedX;
  }
  // Mirroring must follow the turns. With flags 3, (1, 2) turns to (2, -1) and is mirrored to (-2,
  // -1); mirroring first would give (2, 1).
  if (flags & 1) x = -x;
  return {x, y};
}

bool VSD_Viewer::IsOutsideFloor(float x, float y) const {
  return x < 0.0f || y < 0.0f || x >= float(W) * tileW || y >= float(H) * tileH;
}

bool VSD_Viewer::IsInsideActiveArea(float x, float y) const {
  // With activeX1 = 5, activeX2 = 10 and 32-unit tiles, x passes from 128 to 384, both ends
  // included.
  return !(x < float(activeX1 - 1) * tileW || y < float(activeY1 - 1) * tileH || x > float(activeX2 + 2) * tileW ||
           y > float(activeY2 + 2) * tileH);
}

bool VSD_Viewer::IsInViewWindow(int i, int j) const {
  return i - windowX0 >= 0 && i - windowX0 < windowW && j - windowY0 >= 0 && j - windowY0 < windowH;
}

// --- view, camera and setters ---------------------------------------------------------------

float VSD_Viewer::GetBackFacingFade(const Vec3& point, const Vec3& normal) const {
  const EngineSettings defaults;
  const float* cosines = (engineSettings ? engineSettings : &defaults)->backDrawFadeOut;
  const float c1 = cosines[0], c2 = cosines[1];
  // For a unit normal this is the cosine of the angle between the normal and the direction to the
  // camera: 1 facing it, -1 facing away.
  float o = -Dot(normal, Normalised(point - cameraEye));
  if (o >= c1) return 1.0f;
  // When the two limits are equal or reversed the fade becomes a hard step at c1, which also keeps
  // the division below from a zero span. With limits 0.2 and -0.2, a cosine of 0 gives 0.5.
  if (o < c2 || c1 <= c2) return 0.0f;
  return (o - c2) / (c1 - c2);
}

void VSD_Viewer::UpdateFarDistance() {
  // The far distance depends on the camera distance and the window width, so it must be updated
  // after either changes. A distance of 300 and a width of 400 give 500 + 100 = 600.
  float across = float(windowW) * tileW;
  cameraFarDistance = std::sqrt(cameraDistance * cameraDistance + across * across) + 100.0f;
}

void VSD_Viewer::SetTileSize(int x, int y) {
  tileSizeX = int16_t(x);
  tileSizeY = int16_t(y);
  // The float sizes are taken from the narrowed 16-bit values, so the two pairs always agree.
  tileW = float(tileSizeX);
  tileH = float(tileSizeY);
}

int VSD_Viewer::SetScreenRect(int left, int top, int right, int bottom) {
  screenRect[0] = left;
  screenRect[1] = top;
  screenRect[2] = right;
  screenRect[3] = bottom;
  return 1;
}

RVM_IntRect VSD_Viewer::GetSubTileRect(int entry, uint16_t subTile) const {
  RVM_IntRect source = {0, 0, 0, 0};
  int subCountX = 1, subCountY = 1;
  if (entry >= 0 && entry < int(floorCfg.size())) {
    const VSD_FloorCfg& cfg = floorCfg[size_t(entry)];
    // Counts below 1 are raised to 1, since the source size is divided by them.
    subCountX = std::max<int>(cfg.subX, 1);
    subCountY = std::max<int>(cfg.subY, 1);
    if (cfg.texDataIndex >= 0 && cfg.texDataIndex < int(floorTexData.size()))
      if (const RVM_Texture* texture = floorTexData[size_t(cfg.texDataIndex)].texture.get())
        texture->GetSourceRect(source);
  }
  // A 256 x 256 source cut into 4 x 4 gives 64-pixel sub-tiles, so sub-tile 0x0102 starts at
  // column 2 * 64 = 128 and row 1 * 64 = 64. Pixels left over by the division belong to no
  // sub-tile.
  const int16_t width = int16_t((source.right - source.left) / subCountX);
  const int16_t height = int16_t((source.bottom - source.top) / subCountY);
  RVM_IntRect rect;
  rect.left = source.left + width * (subTile & 0xFF);
  rect.top = source.top + height * (subTile >> 8);
  rect.right = rect.left + width;
  rect.bottom = rect.top + height;
  return rect;
}

float VSD_Viewer::GetViewDepth(float x, float y, float z) const {
  const float range = fogDistance - fogStartDistance;
  // An empty or reversed fog range gives 0 at every depth and never reaches the division.
  if (!(range > 0.0f)) return 0.0f;
  const Vec3 p{x, y, z};
  const float depth = g_Gfx && g_Gfx->IsDeviceCreated() ? TransformCoord(g_Gfx->GetViewMatrix(), p).z
                                                        : Dot(p - cameraEye, viewDir);
  return std::clamp((depth - fogStartDistance) / range, 0.0f, 1.0f);
}

bool VSD_Viewer::IsWallEntryShown(const DrawListData& entry) const {
  if (entry.alpha > 0.0f && (entry.frontAlpha > 0.0f || entry.backAlpha > 0.0f)) return true;
  const VSD_WallIntern* wall = walls.GetSlot(entry.wallId);
  return anyWallFading != 0 && wall && wall->drawnFrame + 1 == drawFrameNumber;
}

// --- post-render effects ----------------------------------------------------------------------

void VSD_Viewer::EnablePostRenderEffect(const char* name, int32_t references) {
  if (!name || !*name || references <= 0) return;
  ShaderParamSet* shader = LookupShader(name);
  if (!shader || shader->invalid) return;
  for (PostRenderEffect& effect : postRenderEffects) {
    // Matching by shader as well as by name lets two names that lead to the same shader share one
    // count, so the pass is listed once.
    if (effect.shader == shader || effect.name.EqualsNoCase(name)) {
      // The sum is formed in 64 bits, so it stops at INT32_MAX instead of overflowing.
      effect.count = int32_t(std::min<int64_t>(int64_t(effect.count) + references, INT32_MAX));
      return;
    }
  }
  PostRenderEffect added;
  added.count = references;
  added.shader = shader;
  added.name = name;
  postRenderEffects.push_back(std::move(added));
}

void VSD_Viewer::DisablePostRenderEffect(const char* name) {
  if (!name || !*name) return;
  const ShaderParamSet* shader = LookupShader(name);
  auto found = postRenderEffects.end();
  // An entry with the same shader is preferred; the search by name also finds an entry whose
  // shader can no longer be looked up.
  if (shader)
    found = std::find_if(postRenderEffects.begin(), postRenderEffects.end(),
                         [&](const PostRenderEffect& effect) { return effect.shader == shader; });
  if (found == postRenderEffects.end())
    found = std::find_if(postRenderEffects.begin(), postRenderEffects.end(),
                         [&](const PostRenderEffect& effect) { return effect.name.EqualsNoCase(name); });
  if (found == postRenderEffects.end()) return;
  // Erasing keeps the remaining effects in their order.
  if (--found->count <= 0) postRenderEffects.erase(found);
}

void VSD_Viewer::CompleteFrame(VSD_Frame& frame) {
  const Vec3& n = frame.n;
  // This is n x (1, 0, 0) written out. For a unit n, both t and s have length sqrt(n.y * n.y + n.z
  // * n.z), so they are shorter than 1 when n leans along x.
  frame.t = Vec3{0.0f, n.z, -n.y};
  frame.s = Cross(frame.t, n);
}
