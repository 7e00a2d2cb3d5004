// The walls of the level: creation from a wall record and its configuration entry (with the
// entry's wall and object children), the wall list with the splitting of long walls, and the
// graph of wall directions at the floor vertices that the floor lighting reads.

#include <cmath>
#include <cstdlib>

#include "core/NumericCast.h"
#include "game/control/GameCtrl.h"
#include "game/data/EngineSettings.h"
#include "world/control/WorldCtrl.h"
#include "world/view/VSD_Viewer.h"

namespace {
// Wall children name further walls and objects; an entry that names itself, directly or
// through others, must end as an error rather than in endless recursion.
constexpr int32_t kMaxWallChildDepth = 16;

// v + 0.5 (v - 0.5 below 0) truncated toward zero.
int Nearest(double v) { return RoundToInt(v); }
int32_t Trunc(double v) { return TruncateToInt(v); }

// The keys of one wall's entry, each looked up in the wall's own text first (the linked
// reader) and in the entry second.
struct WallKeys {
  ConfigFileReader& reader;
  int entry;

  // True only when the reader returns 0. Callers give each field its default first, and a key that
  // isn't found leaves that default in place.
  bool Number(const char* key, double& out, int index = -1) { return reader.GetDouble(key, out, entry, index) == 0; }
  // Rounds before testing, so 0.4 counts as 0 while 0.5 and -1 both become 1.
  void Byte(const char* key, uint8_t& out) {
    double v;
    if (Number(key, v)) out = Nearest(v) != 0 ? 1 : 0;
  }
  // Drops the fraction toward zero (2.9 gives 2) and then narrows to the type of the field.
  template <class T>
  void Integer(const char* key, T& out) {
    double v;
    if (Number(key, v)) out = T(Trunc(v));
  }
  void Float(const char* key, float& out, int index = -1) {
    double v;
    if (Number(key, v, index)) out = float(v);
  }
  void Text(const char* key, String& out) { reader.GetString(key, out, entry); }
};

// Installs a linked reader for the lifetime of the object and puts the previous one back.
class LinkedReaderScope {
 public:
  // The old link is fetched in the initialiser, before the body replaces it. Nested scopes
  // therefore unwind in reverse order, each restoring what it found.
  LinkedReaderScope(ConfigFileReader& reader, ConfigFileReader* linked) : reader(reader), previous(reader.GetLinkedReader()) {
    reader.SetLinkedReader(linked);
  }
  ~LinkedReaderScope() { reader.SetLinkedReader(previous); }
  // A copy would put the previous reader back a second time, at the wrong moment.
  LinkedReaderScope(const LinkedReaderScope&) = delete;
  LinkedReaderScope& operator=(const LinkedReaderScope&) = delete;

 private:
  ConfigFileReader& reader;
  ConfigFileReader* previous;
};

// The comparisons are negated so that NaN fails the first one and yields -32768 instead of
// reaching the cast, which is undefined for such values. Values in range lose their fraction.
int16_t ClampToInt16(float v) {
  if (!(v > -32768.0f)) return -32768;
  if (!(v < 32767.0f)) return 32767;
  return int16_t(v);
}
}  // namespace

// Ignores case and returns the first match when names repeat; an empty or unknown name gives -1.
int VSD_Viewer::FindWallCfg(const String& name) const {
  if (name.IsEmpty()) return -1;
  for (int n = 0; n < GetWallCfgCount(); ++n)
    if (name.EqualsNoCase(GetWallCfg(n).desc)) return n;
  return -1;
}

// Takes the ends as x1, y1, x2, y2. With all three flags at 0 the wall stays in one piece, gets no
// children, is not marked in the direction graph here, and raises no range warning.
int16_t VSD_Viewer::CreateWallBetween(int cfgIndex, const int16_t ends[4]) {
  VSD_WallRecord record;
  record.index = int16_t(cfgIndex);
  record.x1 = ends[0];
  record.y1 = ends[1];
  record.x2 = ends[2];
  record.y2 = ends[3];
  return CreateWall(record, 0, 0, 0);
}

// Fills a local wall from the configuration entry, lets the keys override it, creates the wall
// children, adds the wall itself and finally creates the object children. The record is repaired
// in place, so the caller sees a corrected index or texture range. For a split wall the result is
// the id of the first piece.
int16_t VSD_Viewer::CreateWall(VSD_WallRecord& record, int markGraph, int allowSplit, int withChildren) {
  if (wallChildDepth >= kMaxWallChildDepth)
    Error("Wall children nested too deep (an entry names itself as a child): wall %i", record.index);
  // The counter is a member because the recursion runs through CreateWall itself. The destructor
  // lowers it on every way out of the function, exceptions included.
  struct DepthScope {
    int32_t& depth;
    explicit DepthScope(int32_t& d) : depth(d) { ++depth; }
    ~DepthScope() { --depth; }
  } depth(wallChildDepth);

  VSD_WallIntern wall;
  // Declared before the scope that links it, so it is destroyed after the link has been removed.
  // Load errors are judged by the return value instead of being thrown.
  ConfigFileReader own;
  own.SetThrowOnError(false);

  if (!std::isfinite(record.u1)) record.u1 = 0.0f;
  if (!std::isfinite(record.u2)) record.u2 = 1.0f;
  const float extentX = float(W) * tileW, extentY = float(H) * tileH;
  // The far border counts as inside: with 10 tiles of 64, x = 640 is accepted and 641 is not.
  auto inside = [&](int16_t px, int16_t py) { return px >= 0 && float(px) <= extentX && py >= 0 && float(py) <= extentY; };
  // This only warns; the wall is still created with the given coordinates.
  if ((!inside(record.x1, record.y1) || !inside(record.x2, record.y2)) && (markGraph || allowSplit || withChildren))
    Warning("Wall out of range!");
  wall.start = Vec2{float(record.x1), float(record.y1)};
  wall.end = Vec2{float(record.x2), float(record.y2)};
  wall.uStart = record.u1;
  wall.uEnd = record.u2;
  // The index must fit both the count and the vector. Falling back to 0 still needs one entry,
  // which is why the empty check comes before the access.
  if (record.index < 0 || record.index >= wallCfgCount || size_t(record.index) >= wallCfg.size()) {
    Warning("Invalid wall ID: %i changed to 0", record.index);
    record.index = 0;
  }
  wall.configId = record.index;
  if (wallCfg.empty()) Error("No wall configuration for wall %i", record.index);
  const VSD_WallCfg& cfg = wallCfg[size_t(record.index)];
  wall.SetClassName(cfg.desc);
  wall.cfgID = cfg.desc;
  // Values from the parsed configuration serve as defaults; the keys read below may replace them.
  wall.solid = cfg.solid == 1 ? 1 : 0;
  wall.twoSided = cfg.twoSided == 1 ? 1 : 0;
  wall.opacity = cfg.opacity;
  wall.lightSemiPermeable = cfg.lightSemiPermeable != 0 ? 1 : 0;
  wall.objID = cfg.objID;
  wall.door = cfg.door;
  wall.useSide = cfg.useSide;
  wall.meshType = cfg.meshType;
  wall.needKey = cfg.needKey;

  ConfigFileReader& reader = *wallCfgReader;
  // The record's own text is linked only if it is present and loads; otherwise the entry alone
  // supplies the keys.
  const bool hasText = !record.cfgText.IsEmpty() && own.LoadFromMemory(record.cfgText.GetLength(), record.cfgText.CStr()) == 0;
  LinkedReaderScope linked(reader, hasText ? &own : nullptr);
  const int entry = record.index;
  WallKeys keys{reader, entry};
  // A named local, so the reference below stays valid when no engine settings are set.
  const EngineSettings defaults;
  const EngineSettings& settings = engineSettings ? *engineSettings : defaults;

  keys.Float("scaleU", wall.scaleU);
  keys.Text("onUse", wall.onUse);
  keys.Text("sndUse", wall.sndUse);
  keys.Text("onFailedUse", wall.onFailedUse);
  keys.Text("onCollision", wall.onCollision);
  keys.Text("onLeave", wall.onLeave);
  keys.Byte("mirrorX", wall.mirrorX);
  keys.Byte("CanReachThrough", wall.canReachThrough);
  keys.Integer("bridge", wall.bridge);
  keys.Integer("semiperm", wall.semiperm);
  keys.Byte("solid", wall.solid);
  // Must follow the "solid" key, because the default is the final solidity and not the configured
  // one.
  wall.blocksActForce = wall.solid;
  keys.Byte("blocksActForce", wall.blocksActForce);
  keys.Float("opacity", wall.opacity);
  keys.Byte("TwoSided", wall.twoSided);
  keys.Byte("ObstructFadeOut", wall.obstructFadeOut);
  keys.Integer("door", wall.door);
  keys.Float("UseSize", wall.useSize);
  keys.Integer("UseState", wall.useState);
  keys.Integer("AlphaThreshold", wall.alphaThreshold);
  keys.Integer("LightingType", wall.lightingType);
  wall.lightingVSize3DFactor = settings.lightingVSize3DFactor;
  keys.Float("LightingVSize3DFactor", wall.lightingVSize3DFactor);
  keys.Byte("LightFalloffApprox", wall.lightFalloffApprox);
  keys.Text("worldID", wall.worldID);
  wall.netSync = 0;
  keys.Integer("NetSync", wall.netSync);
  // Needs worldID to be read already: a NetSync of 1 together with a world id is stored as 2.
  if (wall.netSync == 1 && !wall.worldID.IsEmpty()) wall.netSync = 2;
  for (int i = 1; i <= WorldElemBase::kScriptValueCount; ++i) keys.Float("ScriptFloat", wall.scriptValues[i - 1], i);
  keys.Text("ScriptString", wall.scriptString);
  // By default a solid wall blocks sight and any other does not, again based on the final value of
  // solid.
  wall.canSeeThrough = wall.solid ? 0 : 1;
  keys.Integer("CanSeeThrough", wall.canSeeThrough);
  wall.fadeOutIfViewedFromBack = fadeOutWallsIfViewedFromBack != 0 ? 1 : 0;
  keys.Byte("FadeOutIfViewedFromBack", wall.fadeOutIfViewedFromBack);
  reader.GetFloat3("BoundBoxAdd", wall.boundBoxAdd[0], wall.boundBoxAdd[1], wall.boundBoxAdd[2], entry);
  // Derived after the opacity key: opacity 1 obstructs by default, 0.9 does not.
  wall.visibilityObstruct = wall.opacity > 0.99f ? 1 : 0;
  keys.Integer("VisibilityObstruct", wall.visibilityObstruct);
  keys.Integer("NeedKey", wall.needKey);
  keys.Integer("EffBy", wall.effBy);
  keys.Text("EffByID", wall.effByID);
  // Stops at the first missing index, so with entries 1 and 3 only the first is read.
  for (int i = 1; i <= 4; ++i) {
    double v;
    if (!keys.Number("EffByParty", v, i)) break;
    wall.effByParty[i - 1] = Trunc(v);
  }
  wall.height1 = cfg.height1;
  wall.height2 = cfg.height2;
  keys.Float("Height1", wall.height1);
  keys.Float("Height2", wall.height2);
  keys.Float("HeightOffset", wall.heightOffset1);
  // The end takes the offset of the start unless HeightOffsetEnd is given, which keeps the wall
  // level.
  wall.heightOffset2 = wall.heightOffset1;
  keys.Float("HeightOffsetEnd", wall.heightOffset2);

  // The subtraction is done in int, so ends at -30000 and 30000 give 60000 without overflowing 16
  // bits.
  const Vec2 d{float(record.x2 - record.x1), float(record.y2 - record.y1)};
  const float length = Length(d);
  // Unit vector perpendicular to the wall: a wall along +x gives (0, 1). A wall of no length gets
  // a zero vector, which avoids dividing by zero.
  const Vec2 left = length > 0.0f ? Vec2{-d.y / length, d.x / length} : Vec2{0.0f, 0.0f};
  WorldCtrl* world = GetWorldCtrl();
  GameCtrl* game = world ? world->gameCtrl : nullptr;

  if (withChildren) {
    // Child numbering starts at 1 and ends at the first missing name. An empty name merely skips
    // that number.
    for (int i = 1;; ++i) {
      String childName;
      if (reader.GetString("wallChild", childName, entry, i) != 0) break;
      if (childName.IsEmpty()) continue;
      float f1 = 0.0f, s1 = 0.0f, f2 = 0.0f, s2 = 0.0f;
      reader.GetFloat2("wallChildStart", f1, s1, entry, i);
      reader.GetFloat2("wallChildEnd", f2, s2, entry, i);
      // Mirroring reflects the position along the wall, so 0.25 becomes 0.75; the sideways
      // distance is kept.
      if (wall.mirrorX) {
        f1 = 1.0f - f1;
        f2 = 1.0f - f2;
      }
      // The first value is a fraction of the wall's length, the second a distance in world units.
      // On a wall from (0,0) to (200,0), 0.25 and 10 give (50,10).
      const Vec2 a = wall.start + d * f1 + left * s1, b = wall.start + d * f2 + left * s2;
      VSD_WallRecord child;
      // The wall configuration ids index this level's wall configuration, so the name is
      // looked up there.
      child.index = int16_t(reader.FindEntry(childName.CStr()));
      child.x1 = ClampToInt16(a.x);
      child.y1 = ClampToInt16(a.y);
      child.x2 = ClampToInt16(b.x);
      child.y2 = ClampToInt16(b.y);
      int16_t childId;
      {
        // The parent's text is unlinked while the child is built, and is back in place for the
        // wallChildWorldID lookup after this block.
        LinkedReaderScope none(reader, nullptr);
        childId = CreateWall(child, 0, 1, 1);
      }
      if (VSD_WallIntern* made = walls.GetSlot(childId)) {
        made->netSync = 0;
        // Toggles instead of setting, so a child that is mirrored itself ends up unmirrored inside
        // a mirrored parent.
        if (wall.mirrorX) made->mirrorX = made->mirrorX ? 0 : 1;
        if (reader.GetString("wallChildWorldID", made->worldID, entry, i) == 0 && game && game->IsMultiplayer())
          Warning("wallChildWorldID not allowed in multiplayer game");
      }
    }
  }

  int id;
  {
    LinkedReaderScope none(reader, nullptr);
    id = AddWall(wall, markGraph, allowSplit);
  }

  if (withChildren) {
    const float wallAngle = std::atan2(d.y, d.x);
    for (int i = 1;; ++i) {
      String objectName;
      if (reader.GetString("child", objectName, entry, i) != 0) break;
      if (objectName.IsEmpty()) continue;
      float f = 0.0f, s = 0.0f, z = 0.0f;
      reader.GetFloat3("childpos", f, s, z, entry, i);
      float childAngle = 0.0f;
      reader.GetFloat("childAngle", childAngle, entry, i);
      // Degrees to radians, to match the atan2 angle it is added to; 90 becomes about 1.571.
      childAngle *= 0.017453292f;
      if (wall.mirrorX) f = 1.0f - f;
      const Vec2 p = wall.start + d * f + left * s;
      const float position[2] = {p.x, p.y};
      WorldElemGridBase* made = nullptr;
      if (game) {
        LinkedReaderScope none(reader, nullptr);
        made = game->GetWorldObjectDef(objectName.CStr(), nullptr, true, true, true, true, childAngle + wallAngle,
                                       position, z, nullptr, -1);
      }
      // The world id is read only after the scope above has closed, so the wall's own text is
      // consulted again.
      if (made && made->elementType != kElemEffect && made->elementType != kElemNone)
        if (WorldElemBase* element = made->AsElementBase()) reader.GetString("ChildWorldID", element->worldID, entry, i);
    }
  }
  return int16_t(id);
}

// Stores a copy of the wall, or cuts a long one in two and calls itself on both parts. SetPos
// comes first because the tile span and the length are read right after it, and the halves arrive
// with changed ends.
int VSD_Viewer::AddWall(VSD_WallIntern& w, int markGraph, int allowSplit) {
  w.SetPos(*this);
  const int n = std::max(std::abs(w.tileY1 - w.tileY2), std::abs(w.tileX1 - w.tileX2));
  if (allowSplit && 2.0f * w.halfLength > 512.0f && n == 0)
    Warning("Invalid wall added to pos %i,%i (too small)", int(w.start.x), int(w.start.y));
  // A wall within one tile (tiles larger than the split length) has no tile boundary to split
  // at: cutting it at its start would hand the same wall back forever, so it stays whole.
  if (allowSplit && 2.0f * w.halfLength > 512.0f && n >= 2) {
    // Cuts after n / 2 of the n tile steps, in integer division: a 1024 long wall over 4 tiles is
    // cut at 512, and neither half exceeds the limit any more.
    const Vec2 m = w.start + w.direction * (2.0f * w.halfLength * float(n / 2) / float(n));
    const float middleU = (w.uStart + w.uEnd) * 0.5f;
    VSD_WallIntern first, second;
    first.CopyWall(w);
    second.CopyWall(w);
    first.end = m;
    first.uEnd = middleU;
    second.start = m;
    second.uStart = middleU;
    const int firstId = AddWall(first, markGraph, 1);
    // The first part must already be stored, since the link points at its slot. A wall that came
    // with a link of its own is left alone here.
    if (!w.linkedWall.Get()) second.linkedWall = walls.GetSlot(firstId);
    AddWall(second, markGraph, 1);
    return firstId;
  }
  const int id = NewWallSlot();
  // Without a free slot nothing is stored or marked, and the negative id goes back to the caller.
  if (id < 0) return id;
  VSD_WallIntern* stored = walls.GetSlot(id);
  stored->CopyWall(w);
  // Set after CopyWall, so that the slot's identity is not overwritten by the source wall's.
  // OnWallAdded comes last and sees the finished wall.
  stored->world = GetWorldCtrl();
  stored->objectId = id;
  stored->elementType = kElemWall;
  stored->UpdateGridCell();
  if (markGraph) MarkWallOnGrid(*stored, 1);
  OnWallAdded(id);
  return id;
}

// An id without a wall gives null. A mismatching id raises the error on server builds only;
// elsewhere the wall is returned regardless.
VSD_WallIntern* VSD_Viewer::GetWallChecked(int id) {
  VSD_WallIntern* wall = walls.GetSlot(id);
  if (wall && wall->objectId != id && IsServerBuild()) Error("Internal error: wall ObjID mismatching");
  return wall;
}

// Rounds both ends to the nearest floor vertices and walks between them, setting a direction bit
// at both ends of every step. With tiles of 64, x = 130 lands on vertex 2.
void VSD_Viewer::MarkWallOnGrid(VSD_WallIntern& wall, int withSectors) {
  // Cleared up front so that the early returns leave the wall unaligned.
  wall.gridAligned = 0;
  if (tileW <= 0.0f || tileH <= 0.0f) return;
  const int a = Nearest(wall.start.x / tileW), b = Nearest(wall.start.y / tileH);
  const int c = Nearest(wall.end.x / tileW), e = Nearest(wall.end.y / tileH);
  // Walls placed by scripts may lie anywhere; far beyond any floor they mark nothing, and
  // their walk must stay bounded.
  constexpr int kFarVertex = 1 << 20;
  for (int v : {a, b, c, e})
    if (v > kFarVertex || v < -kFarVertex) return;
  // Only the eight compass directions can be walked: (0,0) to (3,3) passes, (0,0) to (3,1) does
  // not. This also guarantees that the loop below hits the end vertex exactly.
  if (!(a == c || b == e || std::abs(c - a) == std::abs(e - b))) return;
  const int sx = (c > a) - (c < a), sy = (e > b) - (e < b);
  // Gives each pair of signs its own number from -4 to 4. A step along +x has t = 1 and table
  // index 5, so direction 2 at the start and 6 at the end.
  const int t = sx - 3 * sy;
  wall.dirCode = int16_t(t + 4);
  // Start direction k and end direction k' by t + 4 (t = 0 is a wall of no length).
  static const int kStart[9] = {5, 4, 3, 6, -1, 2, 7, 0, 1};
  // Each entry is the opposite of the one in kStart, four steps round the circle. The -1 in the
  // middle is never used as a shift because t != 0 is required below.
  static const int kEnd[9] = {1, 0, 7, 2, -1, 6, 3, 4, 5};
  const int k = kStart[t + 4], kBack = kEnd[t + 4];
  const bool onGrid = !floorVertices.empty();
  auto inside = [&](int px, int py) { return onGrid && px >= 0 && px < W && py >= 0 && py < H; };
  // Fully transparent walls leave no marks, yet their alignment is still worked out below.
  if (t != 0 && wall.GetEffectiveOpacity() > 0.0f) {
    int px = a, py = b;
    while (px != c || py != e) {
      const int qx = px + sx, qy = py + sy;
      // An inner vertex collects both directions: walking from (2,3) to (4,3) leaves bit 2 at the
      // start, bits 2 and 6 at (3,3), and bit 6 at the end.
      if (inside(px, py)) GetFloorVertex(px, py).wallDirections |= uint8_t(1u << k);
      if (inside(qx, qy)) GetFloorVertex(qx, qy).wallDirections |= uint8_t(1u << kBack);
      if (sx != 0 && sy != 0) {
        // The tile is addressed by its corner with the smallest coordinates, whichever way the
        // wall runs. Bit 1 stands for the diagonal where x and y change alike, bit 2 for the
        // other; crossing walls set both.
        const int lx = std::min(px, qx), ly = std::min(py, qy);
        const uint8_t bit = (t == 2 || t == -2) ? 1 : 2;
        if (inside(lx, ly)) GetFloorVertex(lx, ly).splitType |= bit;
      }
      // By now the vertex has its incoming bit from the previous step and its outgoing bit from
      // this one, so its sectors can be computed.
      if (withSectors && inside(px, py)) CalcVertexSectors(px, py);
      px = qx;
      py = qy;
    }
    if (withSectors && inside(px, py)) CalcVertexSectors(px, py);
  }
  const int x1 = Nearest(wall.start.x), y1 = Nearest(wall.start.y), x2 = Nearest(wall.end.x), y2 = Nearest(wall.end.y);
  const int ux = tileSizeX, uy = tileSizeY;
  // Stricter than the graph, which rounds: with a tile size of 64, an end at 130 is marked at
  // vertex 2 but is not aligned, as 130 % 64 is 2.
  const bool multiples = x1 % ux == 0 && x2 % ux == 0 && y1 % uy == 0 && y2 % uy == 0;
  const bool straight = x1 == x2 || y1 == y2 || std::abs(x2 - x1) == std::abs(y2 - y1);
  wall.gridAligned = multiples && straight ? 1 : 0;
}

// Turns the direction bits of a vertex into the sectors between neighbouring walls. subSamples
// holds the middle of each sector in sixteenths of a turn, directionSectors the sector that each
// of the eight directions belongs to.
void VSD_Viewer::CalcVertexSectors(int x, int y) {
  if (x < 0 || y < 0 || x > W || y > H || floorVertices.empty()) return;
  VSD_FloorVertex& v = GetFloorVertex(x, y);
  const uint32_t m = v.wallDirections;
  const int n = CountSetBits(m);
  for (uint8_t& s : v.directionSectors) s = 0;
  for (uint8_t& s : v.subSamples) s = 0;
  if (n == 0) {
    v.subSampleCount = 1;
    // 16 marks a vertex without walls; the other branches only produce 0 to 15.
    v.subSamples[0] = 16;
    return;
  }
  const int k0 = LowestSetBit(m);
  if (n == 1) {
    v.subSampleCount = 1;
    // A single wall leaves one sector, whose middle lies opposite the wall: direction 2 gives 2 *
    // 6 = 12.
    v.subSamples[0] = uint8_t(2 * ((k0 + 4) % 8));
    return;
  }
  v.subSampleCount = uint8_t(n);
  int sector = 0, current = k0;
  for (int next = k0 + 1; next < 8; ++next) {
    if (!(m & (1u << next))) continue;
    // The sum of two directions in eighths is their middle in sixteenths. For bits 2 and 6 this is
    // 8, and directions 2 to 5 belong to sector 0.
    v.subSamples[sector] = uint8_t(current + next);
    for (int k = current; k < next; ++k) v.directionSectors[k] = uint8_t(sector);
    ++sector;
    current = next;
  }
  // The last sector wraps from the highest direction round to the lowest.
  v.subSamples[sector] = uint8_t((k0 + current + 8) % 16);
  for (int k = current; k != k0; k = (k + 1) % 8) v.directionSectors[k] = uint8_t(sector);
}

// Rebuilds the graph from the wall list. Marking only adds bits, so the old ones are cleared
// first, and the sectors wait until every wall has been marked.
int VSD_Viewer::CalculateWalls() {
  for (VSD_FloorVertex& v : floorVertices) {
    v.wallDirections = 0;
    v.splitType = 0;
  }
  for (int i = 0; i < walls.GetCount(); ++i) {
    VSD_WallIntern& wall = *walls.GetAt(i);
    MarkWallOnGrid(wall, 0);
    if (wall.door == 1 || wall.door == 2) {
      // The open position of a door blocks light like a wall.
      const Vec2 d = wall.end - wall.start;
      VSD_WallIntern open;
      open.CopyWall(wall);
      // Turns the door a quarter about its start: a door from (0,0) to (64,0) opens to (0,-64) for
      // type 1 and to (0,64) for type 2.
      open.end = wall.door == 1 ? Vec2{wall.start.x + d.y, wall.start.y - d.x} : Vec2{wall.start.x - d.y, wall.start.y + d.x};
      open.SetPos(*this);
      const int16_t dirCode = wall.dirCode;
      const uint8_t gridAligned = wall.gridAligned;
      MarkWallOnGrid(open, 0);
      wall.dirCode = dirCode;
      wall.gridAligned = gridAligned;
    }
  }
  if (floorVertices.empty()) return 1;
  for (int y = 0; y <= H; ++y)
    for (int x = 0; x <= W; ++x) CalcVertexSectors(x, y);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // A tile counts as free only if none of its four corners touches a marked wall. The loops
      // stop before W and H because x + 1 and y + 1 are read.
      const bool free = GetFloorVertex(x, y).wallDirections == 0 && GetFloorVertex(x + 1, y).wallDirections == 0 &&
                        GetFloorVertex(x, y + 1).wallDirections == 0 && GetFloorVertex(x + 1, y + 1).wallDirections == 0;
      if (free) GetFloorVertex(x, y).flags |= 2;
    }
  return 1;
}
