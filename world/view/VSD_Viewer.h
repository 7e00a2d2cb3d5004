#pragma once
// The level view: everything of a level that is static or belongs to the level rather than
// to one object: the floor grid with its parcels and heights, the floor surface derived from
// them, the level's floor and wall configuration, the objects and walls that the level file
// places, the list of world elements, the 512-unit element grid, the view window and the
// camera vectors. It is the base of world control, which is the only class derived from it.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ConfigFileReader.h"
#include "core/DynaMem.h"
#include "core/Error.h"
#include "core/FileList.h"
#include "core/String.h"
#include "core/Vector.h"
#include "engine/gfx/RVM_Matrix.h"
#include "engine/gfx/RVM_PixelFormat.h"
#include "engine/scene/RVM_Mesh.h"
#include "world/objects/VSD_WallIntern.h"
#include "world/view/DrawListData.h"
#include "world/view/VSD_LightPowerList.h"
#include "world/view/VSD_LightSource.h"

class RVM_Light;
class RVM_ShaderEffect;
class ShaderParamSet;
class WorldCtrl;
class WorldElem;
class WorldElemGridBase;
class File;
struct EngineSettings;
struct GameConstants;

// The floor of one tile.
struct VSD_Parcel {
  int16_t texture = -1;  // floor configuration entry (a texture table index while loading); -1 no floor
  uint16_t flags = 0;    // bit 0 mirror, bits 1-2 rotation count
  uint8_t subX = 0;      // which part of a texture larger than one tile this tile shows
  uint8_t subY = 0;
};
static_assert(sizeof(VSD_Parcel) == 6, "a parcel is stored as 6 bytes");

// Parcels are equal when their textures are, and unless that is -1 their flags and sub-tiles.
bool operator==(const VSD_Parcel& a, const VSD_Parcel& b);

// The texture corners of a tile in the order its parcel flags give (bit 0 mirror, bits 1-2
// rotation): v[r], v[r+1], v[r+2], v[r+3] (mod 4) of v = (1, 0, 3, 2) mirrored, else (0, 1, 2, 3).
void ParcelCornerOrder(uint16_t flags, int corners[4]);

// Packed 32-bit colours (alpha in the high byte). Adds b to a byte by byte, each sum held at
// 255.
void SaturatingColorAdd(uint32_t& a, uint32_t b);
// The three colour bytes of source scaled by f as c * trunc(f * 65536) / 65536 into
// destination, whose alpha stays; the second form takes the source's alpha.
void ScaleColor(uint32_t& destination, uint32_t source, float f);
void ScaleColorWithAlpha(uint32_t& destination, uint32_t source, float f);

// One per grid vertex; the wall, light-map and fog-of-war code share its bytes.
struct VSD_FloorVertex {
  uint8_t wallDirections = 0;       // wall direction mask
  uint8_t subSampleCount = 0;
  uint8_t subSamples[8] = {};
  uint8_t directionSectors[8] = {};
  uint8_t splitType = 0;            // split type of the tile whose first corner this vertex is
  uint8_t flags = 0;                // bit 0: excluded from the fog of war; bit 1: no wall touches that tile's corners
  float visibility = 0.0f;          // 0 unseen .. 1
  static constexpr uint8_t kExcluded = 1;
  // The fog of war leaves the visibility of an excluded vertex as it stands.
  bool IsExcluded() const { return (flags & kExcluded) != 0; }
};
static_assert(sizeof(VSD_FloorVertex) == 24, "the floor vertex record is 24 bytes");

// A normal frame: normal, second vector s = t x n and tangent t = n x (1, 0, 0).
struct VSD_Frame {
  Vec3 n, s, t;
};

// One floor texture entry of the level's floor configuration files.
struct VSD_FloorCfg {
  String file;          // texture image
  String normalMap;
  String specularMap;
  String desc;          // the name parcels refer to
  int16_t subX = 1, subY = 1;
  int32_t tileable = 0;
  int32_t passiveOverlap = 1;
  int16_t overlap = 10;  // texture pixels
  int16_t material = 1;
  int32_t work = 0;              // working integer of the floor texture code
  int32_t texDataIndex = -1;     // the entry's floor texture record, -1 none
  std::vector<uint32_t> subTileColors;
  int32_t subTileColorColumns = 0, subTileColorRows = 0;
  float heightScale = 0.02f;
  float specularPower = 5.0f;
  float specularLevel[3] = {1.0f, 1.0f, 1.0f};
};

// One wall type of the level's wall configuration files.
struct VSD_WallCfg {
  static constexpr int kNameSize = 128;  // 127 characters and the terminator
  int16_t number = 0;
  char desc[kNameSize] = {};
  char file[kNameSize] = {};
  char fileBack[kNameSize] = {};
  char normalMap[kNameSize] = {};
  float height1 = 150.0f, height2 = 150.0f;
  float scale = 1.0f;
  int32_t sizeU = 0;
  String objID;
  String editName;
  int32_t twoSided = 0;
  int32_t solid = 1;
  int32_t lightSemiPermeable = 0;
  int32_t localCoords = 0;
  int16_t door = 0;
  int16_t useSide = 0;
  int16_t meshType = -1;
  int16_t needKey = -1;
  float opacity = 1.0f;
  int32_t textStart = 0, textLength = 0;  // the entry's bytes in the loaded text
  float dimensionXZ[2] = {100.0f, 100.0f};
  int32_t frontMirrored = 0, backMirrored = 0;
};

// An object the level file places; the game control creates it from this record.
struct VSD_ObjectRecord {
  int16_t index = 0;  // object configuration entry (an object-name table index while loading)
  int16_t x = 0, y = 0;
  int16_t angle = 0;  // ten-thousandths of a radian
  String cfgText;     // the object's own configuration text
  float glowHeight = 0.0f;
};

// A wall the level file places, kept for wall creation.
struct VSD_WallRecord {
  int16_t index = 0;  // wall configuration entry
  int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // world units
  float u1 = 0.0f, u2 = 1.0f;              // texture U at the two ends
  String cfgText;                          // the wall's own configuration text
};

// One texture slot of the floor texture code: a work buffer, the buffer in use and an integer
// of that code.
struct VSD_TextureSlot {
  std::vector<uint8_t> buffer;
  const uint8_t* inUse = nullptr;
  int32_t value = 0;
};

// A floor texture record: its serial number (renewed at each level that uses it, so the
// oldest is the longest unused), the floor configuration entry of the present level it stands
// for (-1 none: a record kept from an earlier level), the image names it was loaded from and
// its engine texture (stage 0 the base image, then the normal and specular maps).
class RVM_MeshBase;
class RVM_Texture;
class VSD_Viewer;
struct VSD_FloorTexData {
  int32_t serial = 0;
  int32_t entry = -1;
  String file, normalMap, specularMap;
  std::unique_ptr<RVM_Texture> texture;

  VSD_FloorTexData();
  VSD_FloorTexData(int32_t serialNumber, int32_t entryIndex);
  VSD_FloorTexData(VSD_FloorTexData&&) noexcept;
  VSD_FloorTexData& operator=(VSD_FloorTexData&&) noexcept;
  ~VSD_FloorTexData();
  // Loads the stages from the entry's image names (without a graphics device: none).
  void Load(VSD_Viewer& view);
};

// A 512 x 512 unit cell of the element grid; the lists point at elements owned elsewhere.
struct VSD_GridCell {
  DynaPtrList<WorldElemGridBase*, 64, 1> elements;
  // The elements of `elements` others may stand on: the ground queries look at these alone.
  DynaPtrList<WorldElemGridBase*, 64, 1> floors;
  DynaPtrList<WorldElemGridBase*, 128, 1> lights;
  DynaPtrList<WorldElemGridBase*, 128, 1> walls;
  DynaPtrList<WorldElemGridBase*, 128, 1> effects;
};

// World-object kinds of the configuration files, and the wall mesh types.
int GetWorldObjectKind(const char* word);
int GetWallMeshType(const char* word);

// Index 0..31 of the lowest set bit, 255 for 0; the number of set bits.
int LowestSetBit(uint32_t v);
int CountSetBits(uint32_t v);

class VSD_Viewer : public ErrorClass {
 public:
  // The largest floor grid a level file may declare, in tiles along each side.
  static constexpr int32_t kMaxLevelTiles = 1024;
  static constexpr int32_t kMaxFileVersion = 0x109;
  static constexpr uint32_t kEndId = 0x12345678;
  static constexpr int32_t kGridCellSize = 512;
  static constexpr int32_t kCfgErrorSize = 256;

  VSD_Viewer();
  ~VSD_Viewer() override;
  VSD_Viewer(const VSD_Viewer&) = delete;
  VSD_Viewer& operator=(const VSD_Viewer&) = delete;

  // The world control that this level view is part of.
  virtual WorldCtrl* GetWorldCtrl() = 0;
  // Sets the render states of world control's element pass.
  virtual void SetElementRenderStates() = 0;

  // The game's settings and constants that the level view reads (FloorSize, the floor
  // buffer sizes, ObjectCfgFiles, WallCfgFiles); without them the defaults hold.
  void SetGameSettings(const EngineSettings* settings, const GameConstants* constants);

  // --- level file ---
  // Reads the level file named by levelFileName. keepGeometry (the same unchanged file
  // again) leaves heights, per-vertex arrays and wall configuration as they are;
  // createWalls keeps the file's walls for wall creation. Every fault is an error and
  // leaves the level view as it was. 1 when read.
  int LoadFile(int keepGeometry, int createWalls);
  // Reads one name list of the open level file into list; the names of duplicates are
  // inserted once unless the list allows them.
  void ReadString(File& file, FileList& list);

  // --- the level loading sequence ---
  // Frees what the previous level left, reads the level file, its floor configuration and
  // textures, allocates the per-level buffers, prepares the floor and, with createWalls,
  // builds the walls. 1 when the same unchanged file was loaded before and its geometry
  // was kept, else 0. skipFloor leaves out the floor configuration, the floor set-up, the
  // floor textures and the floor normals. Progress goes to the loading screen (4 .. 17).
  // -1 when the load failed and errors do not throw.
  int LoadLevel(const char* name, int createWalls, int skipFloor);
  // The per-level data; keepGeometry keeps heights, frames, floor and wall configuration,
  // texture slots, wall meshes and the configuration file lists.
  void FreeLevelStuff(int keepGeometry);
  void AllocLevelStuff(int keepGeometry);
  // Maps the level file's texture and object names to configuration entries and checks
  // every parcel texture and object index against them; 0 after an error that did not throw.
  int InitFloor();
  // Frees what only loading needed (the name tables, the slots' use flags).
  void ReleaseLoadData();
  // The final release (the destructor's).
  void Clear();
  void FreeTextureSlots();
  // Gives every slot in use a new buffer of 24 bytes per view-window tile.
  void ReallocTextureSlotBuffers();
  // Marks the floor texture records that a floor configuration entry refers to.
  void MarkUsedFloorTextures(std::vector<uint8_t>& used) const;
  // Frees the floor texture records no entry uses, oldest first, until no more than keep
  // records remain (keep 0: every unused one); the entries' indices follow.
  void FreeUnusedFloorTextures(int keep = 0);
  // The dedicated server's sequence leaves out the floor textures, the per-level graphics
  // buffers and the walls' geometry and meshes.
  void SetServerBuild(bool on) { serverBuild = on; }
  // Whether this view runs in the dedicated server (where world control decides it).
  virtual bool IsServerBuild() const { return serverBuild; }

  // --- what the level's rendering adds to the sequence (their own files) ---
  void ReloadChangedFloorTex();
  void InitFloorTexData();
  void CreateLightTexture(int format);
  void CreateMapTexture(int format);
  void CreateFogTexture(int format);
  // The wanted format when the device accepts it for textures, else the fallback (with a
  // warning; without a device the fallback silently).
  int ChooseTextureFormat(int wanted, int fallback);

  // --- walls ---
  // Turns a wall record and its wall configuration entry into a wall of the wall list; the
  // record's bad U values and configuration id are mended in the record. markGraph enters
  // the wall into the vertex direction graph at once, allowSplit splits walls longer than
  // 512, withChildren creates the entry's wall and object children. The wall's id.
  int16_t CreateWall(VSD_WallRecord& record, int markGraph, int allowSplit, int withChildren);
  // The index of the first wall configuration entry named name (in any case); -1 for an empty
  // name or none.
  int FindWallCfg(const String& name) const;
  // CreateWall of a wall of configuration entry cfgIndex from (ends[0], ends[1]) to (ends[2],
  // ends[3]), alone: no graph mark, no split, no children.
  int16_t CreateWallBetween(int cfgIndex, const int16_t ends[4]);
  // Copies the wall into a new slot of the wall list (halves of it, when it is split); the
  // id of the (first) wall.
  int AddWall(VSD_WallIntern& wall, int markGraph, int allowSplit);
  // Rebuilds the wall direction graph of every floor vertex from the wall list; 1.
  int CalculateWalls();
  // Enters one wall into the graph and sets its direction code and grid alignment.
  void MarkWallOnGrid(VSD_WallIntern& wall, int withSectors);
  // Bytes 1..17 of one floor vertex from its wall direction mask.
  void CalcVertexSectors(int x, int y);
  VSD_FloorVertex& GetFloorVertex(int x, int y) { return floorVertices[size_t(x) + size_t(y) * size_t(W + 1)]; }
  int GetWallCount() const { return walls.GetCount(); }
  // The wall of that id; in the server build a wall whose own id differs from its slot is
  // reported ("Internal error: wall ObjID mismatching") and returned all the same.
  VSD_WallIntern* GetWallChecked(int id);

  // --- floor and wall configuration ---
  // The records (entries + 1) on success; 0 when a file is missing or unreadable or holds no
  // entry; minus the records when entries lack required keys. The reason is left in cfgError.
  int16_t ReadFloorCfg(std::vector<VSD_FloorCfg>& table, const FileList& files);
  // The entries on success, 0 or negative as above; reader keeps the parsed files.
  int16_t ReadWallCfg(ConfigFileReader& reader, std::vector<VSD_WallCfg>& table, const FileList& files);

  // --- light sources ---
  static constexpr int kMaxLights = 8192;
  // Copies a filled light into a new record of the light list; its id, or -1 when the list
  // is full. A static light becomes dynamic when the level has no light maps.
  int NewLight(const VSD_LightSource& source);
  // Takes the light out of its grid cell and deletes it; an unknown id is warned about.
  void DelLight(int id);
  VSD_LightIntern* GetLight(int id) { return lights.GetSlot(id); }
  int GetLightCount() const { return lights.GetCount(); }
  // Sets the colour from a packed 0xRRGGBB value and marks the light dirty.
  static void SetLightColor(VSD_LightIntern& light, uint32_t color);
  // Deletes every light.
  void ClearLights();

  // --- lighting: light evaluation, floor light maps, element and wall lights ---
  // Floor light buffers: a tile has 12 colour slots of 3 bytes (0 corner (x, y) of the bottom
  // triangle, 1 of the left, 2 corner (x+1, y) of the bottom, 3 of the right, 4 corner
  // (x+1, y+1) of the top, 5 of the right, 6 corner (x, y+1) of the top, 7 of the left, 8..11
  // the centre of the bottom, right, top and left triangle); a vertex has 6 floats, direction
  // A (light arriving at the vertex) and B (at the centre of the tile it is the first corner
  // of).
  static constexpr int kTileColorBytes = 36;
  static constexpr int kVertexDirFloats = 6;
  static constexpr int kMaxTileLights = 30;
  // The points around a vertex (world units) that its light samples are taken at.
  static const float kLightSampleOffsets[17][2];
  // How much of a spot light at light facing facing (normalised inside) reaches point:
  // 1 inside the cone, 0 outside, a ramp over the fall-off band. Angles in radians.
  static float SpotFactor(float span, float fallOff, float spotSize, Vec2 light, Vec2 facing, Vec2 point);
  // Whether the segment a-b touches the range around p: its line within range and p's
  // projection between the ends, or an end within range.
  static bool SegmentInLightRange(Vec2 p, Vec2 a, Vec2 b, float range);
  // The element grid cell of a coordinate, held inside the int range far off the floor.
  static int GridCellOf(float v) { return int(std::fmax(-1.0e6f, std::fmin(1.0e6f, std::trunc(v / 512.0f)))); }
  // Refills the light's wall and element shadow casters; 1.
  int BuildCasterLists(int id);
  // The casters of every static light (level change without a new bake).
  void RebuildStaticCasterLists();
  // The light's value 0..1 at floor point (x, y) with its direction; shadowOnly gives the
  // shadow and cone factor alone, without range and fall-off.
  float LightAt(float x, float y, int id, bool shadowOnly, Vec3& direction);
  // The colour (0xAARRGGBB, alpha 255) and direction of every light at the point; the
  // strongest non-ranged light only among those.
  uint32_t GetLightAt(float x, float y, Vec3& direction);
  // Enters the light into the light lists of the window tiles it reaches; 1.
  int AddLightSource(int id);
  // Samples the light's grid over the floor tiles x0..x1, y0..y1; 0 with a warning when the
  // rectangle leaves the grid.
  int UpdateLightArea(int id, int x0, int y0, int x1, int y1);
  // Moves the light's grid with the light and keeps its part inside the window sampled.
  int UpdateLight(int id);
  // Adds the light's grid into the level light map.
  void BakeLight(int id);
  // The level light map of the level being entered: level light, static lights; the lights
  // that are to disappear at level entry are deleted.
  void BakeStaticLights();
  // One lighting update of the view window (the level light map, then the dynamic lights).
  void UpdateFloorLighting();
  void ComposeFloorLight();
  // The lit floor colour (0xAARRGGBB) at a point of the view window and the tile's centre
  // direction; 0 (colour 0, direction (0, 0, 1)) outside the window or on an unlit tile.
  int GetFloorLightColor(float x, float y, uint32_t& color, Vec3* direction = nullptr) const;
  // The floor's light direction at the point, interpolated; (0, 0, 1) outside the window.
  Vec3 GetFloorLightDir(float x, float y) const;
  // Sets up the device lights for drawing a creature, item or wall; their number (0 for an
  // element that takes no light). transformRefreshed tells whether the element's
  // transformation was refreshed for it.
  int UpdateLights(WorldElemBase& element, int* transformRefreshed = nullptr);
  // Marks dirty the lights that reach the element or the wall.
  void UpdateObjLight(WorldElemBase& element);
  void UpdateWallLight(int wallId);
  // The 36 colour bytes of a window tile and the 6 direction floats of a window vertex
  // (window coordinates), as the floor and wall passes draw them.
  uint8_t* GetWindowTileLight(int i, int j) {
    return windowLightColors.data() + (size_t(i) + size_t(j) * size_t(windowW)) * kTileColorBytes;
  }
  float* GetWindowVertexLightDirs(int i, int j) {
    return reinterpret_cast<float*>(windowLightDirections.data()) +
           (size_t(i) + size_t(j) * size_t(windowW + 1)) * kVertexDirFloats;
  }
  const uint8_t* GetLevelTileLight(int x, int y) const {
    return levelLightColors.data() + (size_t(x) + size_t(y) * size_t(W)) * kTileColorBytes;
  }
  const float* GetLevelVertexLightDirs(int x, int y) const {
    return reinterpret_cast<const float*>(levelLightDirections.data()) +
           (size_t(x) + size_t(y) * size_t(W + 1)) * kVertexDirFloats;
  }
  // Debug key: draw everything unlit.
  bool lightingOff = false;
  // The ambient light that scripts add to the elements that take it.
  Vec3 extraAmbient{0.0f, 0.0f, 0.0f};
  // Statistics: light grid area updates, and the seconds of the last frame's four lighting
  // stages: the lights around the view (their intensities and fades), the floor light of the
  // lights near the view window, the window's light taken from the level's maps (or its
  // ambient), and the window's composed floor light.
  int32_t lightAreaUpdates = 0;
  double lightingStageSeconds[4] = {};
  // The device-light records of one element draw (max(MaxObjLights, MaxCreatureLights)).
  std::vector<std::shared_ptr<RVM_Light>> deviceLights;
  // The candidate lights of one element draw.
  DynaMemSort<VSD_LightPowerList, 32, 1> lightPowerList;

  // --- floor surface and view window ---
  void CalcTileCenterHeights();
  void CalcFloorNormals();
  void SetupViewWindow();
  // A size below 1 selects the level's floor size, below 1 too the FloorSize setting.
  void SetFloorSize(int size);

  // --- floor queries (positions in world units, z up) ---
  float GetFloorHeight(float x, float y) const;
  Vec3 GetFloorNormal(float x, float y) const;
  void GetFloorFrame(float x, float y, Vec3& a, Vec3& b, Vec3& n) const;
  Vec3 CalcVertexNormal(int i, int j) const;
  float GetHeightAt(int i, int j) const { return vertexHeights[size_t(i) + size_t(j) * size_t(W + 1)]; }
  int GetMaterialAt(float x, float y) const;
  // 0 for an index that names no floor entry.
  int GetTextureOverlap(int entry) const {
    return entry >= 0 && entry < int(floorCfg.size()) ? floorCfg[size_t(entry)].overlap : 0;
  }
  // (x, y) turned by quarters (x, y) -> (y, -x) as flag bits 1-2 say, then x negated for bit 0.
  static Vec2 TransformParcelOffset(float x, float y, uint16_t flags);
  bool IsOutsideFloor(float x, float y) const;
  bool IsInsideActiveArea(float x, float y) const;
  bool IsInViewWindow(int i, int j) const;
  bool IsCellValid(int cx, int cy) const {
    return cx >= 0 && cy >= 0 && cx < cellsAcross && cy < cellsDown && !gridCells.empty();
  }
  bool IsTileInside(int x, int y) const { return x >= 0 && x < W && y >= 0 && y < H; }
  // --- floor picking and slopes ---
  // The first point where the ray from origin along direction (normalised here) meets the
  // floor raised by heightOffset, among the view window's visible tiles; hit's z includes the
  // offset. False when the ray meets no such floor in front of its origin.
  bool PickFloor(const Vec3& origin, const Vec3& direction, float heightOffset, Vec3& hit) const;
  // The nearest hit of the ray (unit direction) with the floor's quarter triangles over the
  // tiles [x0, x1] x [y0, y1], found by halving the range over bounding boxes.
  bool RayHitsFloor(const Vec3& origin, const Vec3& direction, int x0, int y0, int x1, int y1, Vec3& hit) const;
  // The upward unit normal of the quarter triangle under (x, y); (0, 0, 1) outside the floor.
  Vec3 GetFloorFacetNormal(float x, float y) const;
  // Whether the floor at (x, y) is too steep for a move from (px, py): 0 walkable (slope at
  // most maxSlope), 1 uphill, -1 downhill. slope is the tangent of the inclination; a steep
  // floor gives the unit level direction across it and the move's part along that direction.
  int CheckSteepSlope(float maxSlope, float px, float py, float x, float y, float& slope, Vec2& levelDirection,
                      Vec2& alongLevel) const;

  // --- view and camera ---
  float GetViewRadius() const { return viewRadius; }
  Vec2 GetViewCentre() const { return viewCentre; }
  // How far (x, y) lies from the view centre beyond the view radius; negative inside.
  float DistanceBeyondView(float x, float y) const { return Length(Vec2{x, y} - viewCentre) - viewRadius; }
  Vec3 GetCameraEye() const { return cameraEye; }
  Vec3 GetCameraUp() const { return cameraUp; }
  Vec3 GetCameraViewVector() const { return cameraTarget - cameraEye; }
  // How far a surface at point with normal faces the camera, as a fade from 1 (towards it
  // within the first angle of BackDrawFadeOutAngle) to 0 (away beyond the second).
  float GetBackFacingFade(const Vec3& point, const Vec3& normal) const;
  // The same fade for an element at point looking along direction: how much of it is seen
  // from the camera, which the elements' and effects' BackDraw blends in.
  float GetBackDrawFactor(const Vec3& point, const Vec3& direction) const { return GetBackFacingFade(point, direction); }
  void UpdateFarDistance();

  // A camera shake: centre, strength and how long it has run.
  struct EarthQuakeEntry {
    float x = 0.0f, y = 0.0f;
    float amplitude = 0.0f, frequency = 0.0f, duration = 0.0f;
    float time = 0.0f;  // seconds since the start
    float phase = 0.0f;
  };
  // The frame's view from the controller's eye, target and up vector: adds the shakes and the
  // look offset, sets the device's view and projection, and places the view window, the
  // ground points of the screen corners, the view vectors and the fog distances.
  void UpdateCamera(const Vec3& eye, const Vec3& target, const Vec3& up);
  // Sets the projection; scaledFarPlane puts the far plane 15 times as far.
  void CalcViewRange(bool scaledFarPlane);
  // Advances the shakes (ended ones are removed) and moves the look offset toward its target.
  void UpdateCameraEffects(float dt);
  EarthQuakeEntry* AddEarthQuake(float duration, float amplitude, float frequency, float x, float y);
  // The horizontal angle the camera faces (radians).
  float GetCameraAngle() const;
  // How far (x, y) lies beyond the view radius around the window centre; 0 inside.
  float GetDistanceOutsideView(float x, float y) const;
  // The vertical field of view of the last projection.
  float GetFieldOfView() const { return fieldOfView; }

  Vec3 baseEye, baseTarget, baseUp;  // as handed in (baseUp unit), before shakes and offset
  Vec2 groundBottomLeft, groundBottomRight, groundTopLeft, groundTopRight;
  Vec3 viewDir, viewRight, viewUp;  // unit vectors of the final view
  float windowCentreX = 0.0f, windowCentreY = 0.0f;  // world position of the window's centre vertex
  int32_t centreCellX = 0, centreCellY = 0, centreCell = 0;  // element grid cell of the window centre
  DynaMem<EarthQuakeEntry, 8, 1> quakes;
  Vec2 camOffset, camOffsetTarget;  // screen-edge look offset, in half-screen units
  uint8_t camOffsetViaProjection = 0;
  float fogStart = 0.9f;  // level key FogStart, a fraction of the fog distance
  float fogDistance = 0.0f, fogStartDistance = 0.0f;
  float fieldOfView = 1.0471976f;
  RVM_Matrix viewMatrix = RVM_Matrix::Identity(), projectionMatrix = RVM_Matrix::Identity();

  // --- level map and explored tiles ---
  // The map colour of a tile (packed A8R8G8B8): the map picture's pixel, else the floor
  // texture's colour table entry for the parcel; 0 where there is none.
  uint32_t GetMapColor(int col, int row) const;
  // Writes the tile's colour into the map image and marks it explored.
  void DrawMapTile(int col, int row);
  // Puts the tile on the map when it lies on the floor, is not explored yet and its first
  // vertex is seen well enough (visibility above 0.8).
  void RevealTile(int col, int row);
  // A line of colour from tile to tile; every tile on it is marked explored.
  void DrawMapLine(int x0, int y0, int x1, int y1, uint32_t color);
  // Marks the wall drawn on the map and, when it is shown there, draws it as a line.
  void DrawWallOnMap(VSD_WallIntern& wall);
  // The whole map image again from the explored flags and the drawn walls.
  void RedrawMap();
  // Every tile and every shown wall onto the map; no fog of war left.
  void UncoverMap();
  // Takes the tile rectangle [x0, x1) x [y0, y1) (clamped to the floor) off the map again, or
  // the whole level when rect is null.
  void CoverMap(const int* rect);
  // 1 when the position's tile lies on the floor and one of its corners has been seen.
  int IsTileVisible(float x, float y) const;
  // The map image's pixel of a tile (in the map format; 0 outside).
  uint32_t GetMapPixel(int col, int row) const;
  // A picture that gives the map its colours in place of the floor textures (A8R8G8B8, row
  // by row); an empty one removes it.
  void SetMapPicture(int width, int height, std::vector<uint32_t> pixels);
  // Loads the level's map picture (level key MiniMap) through the device; an empty name
  // removes the picture. False (with a warning) when the file cannot be read.
  bool LoadMapPicture(const char* file);

  // The map and fog images on the device (managed textures of W x H, none without a device):
  // the mini-map window shows the map texture, the light texture's fog image copies the fog
  // texture. Changes to the images are uploaded when a texture is asked for.
  RVM_Texture* GetMapTexture();
  RVM_Texture* GetFogTexture();
  void UploadMapImages();
  // The visibility value the map reads at a floor vertex: in fog-of-war mode 3 the vertex's
  // visibility target (once world control has built them), else the vertex visibility; 0
  // outside the grid. The pointer form is null outside the grid.
  float MapVisibility(int x, int y) const;
  float* MapVisibilityAt(int x, int y);
  bool UsesVisibilityTargets() const;

  std::vector<uint32_t> mapPixels;       // W * H, the map image in mapTextureFormat
  std::unique_ptr<RVM_Texture> mapTexture, fogTexture;
  // The map or fog image changed since the last upload; whoever writes mapPixels or fogTexels
  // directly sets it.
  bool mapImagesChanged = false;
  // Fog-of-war mode 3: one visibility target per floor vertex ((W + 1) * (H + 1)), which world
  // control's visibility objects fill; freed with the level.
  std::vector<float> visibilityTargets;
  std::vector<uint32_t> mapPicture;      // the level's MiniMap picture, A8R8G8B8
  int32_t mapPictureSize[2] = {0, 0};
  uint32_t mapWallColor = 0xFF3732C8u;   // level key WallMinimapColor
  int32_t drawWallsToMiniMap = 1;        // level key DrawWallsToMiniMap

  // --- setters and accessors ---
  void SetTileSize(int x, int y);
  void SetTerrainCenterVertex(bool on) { terrainCenterVertex = on; }
  // The pixel rectangle of sub-tile (x in the low byte, y in the high byte) of a floor entry's
  // texture image: its source rectangle cut into the entry's sub-tile counts. An entry without
  // an image (or an index that names none) has an empty source rectangle.
  RVM_IntRect GetSubTileRect(int entry, uint16_t subTile) const;
  // (z_view - fog start) / (fog end - fog start), clamped to [0, 1]: how far into the camera's
  // fade range the point lies, its depth taken under the device's current view matrix (the
  // camera's view without a device).
  float GetViewDepth(float x, float y, float z) const;
  // Whether a wall draw entry is shown: visible this frame, or, while walls fade, drawn in the
  // frame before.
  bool IsWallEntryShown(const DrawListData& entry) const;
  // A new empty record of the wall or light list and its slot; -1 after the list's error
  // "Maximum number of data elements reached: %i" when it cannot take one.
  int NewWallSlot() { return walls.Add(); }
  int NewLightSlot() { return lights.Add(); }
  int SetScreenRect(int left, int top, int right, int bottom);
  int GetElementCount() const { return elements.GetCount(); }
  WorldElem* GetElementByOrder(int n) const { return elements.GetAt(n); }
  static void CompleteFrame(VSD_Frame& frame);

  const VSD_Parcel& GetParcel(int x, int y) const { return parcels[size_t(x) + size_t(y) * size_t(W)]; }
  int GetFloorCfgCount() const { return floorCfgCount; }
  const VSD_FloorCfg& GetFloorCfg(int n) const { return floorCfg[size_t(n)]; }
  int GetWallCfgCount() const { return wallCfgCount; }
  const VSD_WallCfg& GetWallCfg(int n) const { return wallCfg[size_t(n)]; }
  int GetObjectCount() const { return objectCount; }
  const VSD_ObjectRecord& GetObjectRecord(int n) const { return objects[size_t(n)]; }
  int GetWallRecordCount() const { return int(wallRecords.size()); }
  const VSD_WallRecord& GetWallRecord(int n) const { return wallRecords[size_t(n)]; }
  VSD_GridCell* GetGridCell(int cx, int cy) {
    return IsCellValid(cx, cy) ? &gridCells[size_t(cx) + size_t(cy) * size_t(cellsAcross)] : nullptr;
  }
  // The grid cell of the view window's centre tile.
  int WindowCentreCellX() const { return int((float(windowX0 + windowCX) * tileW) / float(kGridCellSize)); }
  int WindowCentreCellY() const { return int((float(windowY0 + windowCY) * tileH) / float(kGridCellSize)); }
  // Calls visit(cell) for every grid cell within reachX columns and reachY rows of cell
  // (cx, cy), column by column; places off the grid are passed over.
  template <class Visit>
  void ForEachCellAround(int cx, int cy, int reachX, int reachY, Visit&& visit) {
    for (int i = cx - reachX; i <= cx + reachX; ++i)
      for (int j = cy - reachY; j <= cy + reachY; ++j)
        if (VSD_GridCell* cell = GetGridCell(i, j)) visit(*cell);
  }
  // Calls visit(light) for every light the cells around (cx, cy) list.
  template <class Visit>
  void ForEachLightAround(int cx, int cy, int reachX, int reachY, Visit&& visit) {
    ForEachCellAround(cx, cy, reachX, reachY, [&](VSD_GridCell& cell) {
      for (int k = 0; k < cell.lights.GetCount(); ++k)
        if (auto* light = dynamic_cast<VSD_LightIntern*>(cell.lights.GetAt(k))) visit(*light);
    });
  }
  // Calls visit(wall) for every wall the cells around (cx, cy) list.
  template <class Visit>
  void ForEachWallAround(int cx, int cy, int reach, Visit&& visit) {
    ForEachCellAround(cx, cy, reach, reach, [&](VSD_GridCell& cell) {
      for (int n = 0; n < cell.walls.GetCount(); ++n)
        if (auto* wall = dynamic_cast<VSD_WallIntern*>(cell.walls.GetAt(n))) visit(*wall);
    });
  }
  const char* GetCfgError() const { return cfgError; }
  // The parsed wall configuration files (entry-name key "desc"); wall creation reads further
  // keys of an entry from it, with a wall's own text as its linked reader.
  ConfigFileReader& GetWallCfgReader() { return *wallCfgReader; }

  // --- post-render effects ---
  // A full-screen pass the level draws after its scene: a shader table entry with the number
  // of times it was enabled.
  struct PostRenderEffect {
    int32_t count = 0;
    ShaderParamSet* shader = nullptr;  // the shader table's entry, not owned
    String name;
  };
  // Adds references (one unless told) to the shader entry of that name: more on its entry in
  // the list, or a new entry. A name without a valid shader entry, or no reference, does nothing.
  void EnablePostRenderEffect(const char* name, int32_t references = 1);
  // Drops a reference (found by shader, else by name); the entry goes at its last one.
  void DisablePostRenderEffect(const char* name);
  // The level's post-render effects, in the order they were enabled; emptied by each level load.
  std::vector<PostRenderEffect> postRenderEffects;

  // --- level file contents ---
  ConfigFileReader* objectCfgReader = nullptr;  // the game data's reader, not owned
  std::vector<String> textureNames, wallNames, objectNames;  // name tables of the level file
  int32_t textureNameCount = 0, wallNameCount = 0, objectNameCount = 0;
  std::vector<VSD_FloorCfg> floorCfg;
  std::vector<VSD_Parcel> parcels;  // W * H, index x + y * W
  int32_t worldUpdateValue = 0;
  float worldUpdateFactor = 1.0f;
  std::vector<float> vertexHeights;      // (W + 1) * (H + 1), index x + y * (W + 1)
  std::vector<float> tileCenterHeights;  // (W + 1) * (H + 1), tile x, y at x + y * (W + 1)
  std::vector<VSD_Frame> vertexFrames;   // (W + 1) * (H + 1)
  std::vector<VSD_Frame> tileFrames;     // tile x, y at x + y * (W + 1)
  std::vector<VSD_FloorVertex> floorVertices;
  std::vector<uint8_t> exploredFlags;    // W * H, the fog-of-war map
  std::vector<uint8_t> fogTexels;        // W * H, the alpha of each fog texture texel
  int32_t lightMap = 1;                  // level key LightMap
  std::vector<uint8_t> cellActiveFlags;  // per element grid cell
  DynaPtrList<WorldElem*, 16384, 1> elements;  // slot index = object id
  DynaMem<VSD_LightIntern, 8192, 1> lights;    // slot index = light id
  std::vector<VSD_WallCfg> wallCfg;
  int32_t wallCfgCount = 0;
  std::vector<VSD_ObjectRecord> objects;
  int32_t objectCount = 0;
  std::vector<VSD_WallRecord> wallRecords;  // the walls the level file places
  // Walls of the level (slot = wall id).
  DynaMem<VSD_WallIntern, 16384, 1> walls;
  // Texture slots (-1: none allocated) and the floor texture code's extra slots.
  std::vector<VSD_TextureSlot> textureSlots;
  int32_t textureSlotCount = -1;
  int32_t extraTextureSlots = 0;
  // The floor texture records (entries name them by texDataIndex).
  std::vector<VSD_FloorTexData> floorTexData;
  // Floor light maps: W * H colour records of 36 bytes and (W + 1) * (H + 1) direction
  // records of 24 bytes.
  std::vector<uint8_t> levelLightColors, levelLightDirections;
  // Map, light and fog textures: their formats and sizes (the level's rendering draws them).
  int32_t mapTextureFormat = 0, lightTextureFormat = 0, fogTextureFormat = 0;
  int32_t mapTextureSize[2] = {}, lightTextureSize[2] = {}, fogTextureSize[2] = {};
  int32_t lightTextureImages = 0;
  static constexpr int32_t kLightTextureWindow = 335;
  // Recorded times of the configuration files (debug mode): floor, object, wall.
  std::vector<int32_t> cfgFileTimes[3];
  int32_t activeX1 = 0, activeY1 = 0, activeX2 = 0, activeY2 = 0;  // active floor rectangle, tiles
  String levelFileName;
  int32_t levelFileTime = -1;
  bool levelFileUncompressed = false;  // the last level file was not in the compressed container
  std::vector<VSD_GridCell> gridCells;
  FileList floorCfgFiles, objectCfgFiles, wallCfgFiles;
  int16_t W = 0, H = 0;
  int16_t tileSizeX = 0, tileSizeY = 0;
  float tileW = 0.0f, tileH = 0.0f;
  int32_t cellsAcross = 0, cellsDown = 0;
  int32_t floorCfgCount = 0;
  char cfgError[kCfgErrorSize] = {};  // the reason of the last configuration failure

  // --- view window ---
  int16_t windowW = 0, windowH = 0;
  int32_t windowCX = 0, windowCY = 0;  // centre offsets
  int32_t windowX0 = 0, windowY0 = 0;  // tile of the window's first corner (set by the camera)
  float viewRadius = 0.0f, viewRadiusSq = 0.0f, innerRadius = 0.0f;
  Vec2 viewCentre{0.0f, 0.0f};
  std::vector<uint8_t> windowClasses, windowClassesInitial;  // bit 0 not drawn, bit 1 unlit
  std::vector<Vec3> windowTileTriples[2];
  std::vector<Vec3> windowVertexPositions, windowTileCentres;  // relative to the window centre
  std::vector<uint8_t> windowVertexBytes[2];
  std::vector<uint8_t> windowLightColors;      // 36 bytes per window tile
  std::vector<uint8_t> windowLightDirections;  // 24 bytes per window vertex
  std::vector<uint8_t> tileLightLists;         // 64 bytes per window tile
  int32_t windowBlocksAcross = 0, windowBlocksDown = 0;
  int32_t floorDrawRange[6] = {};
  float floorDrawOffset[2] = {};
  int32_t screenRect[4] = {};

  // --- camera ---
  Vec3 cameraEye, cameraTarget, cameraUp;
  float cameraDistance = 0.0f;
  float cameraFarDistance = 0.0f;

  // --- level configuration ---
  // The values of the level's configuration entry; each key that the entry lacks gives the
  // default below.
  float firstDropChance = 0.0f;
  float secondDropChance = 0.0f;
  String levelID;
  int32_t levelProgressID = 0;
  int32_t monsterLevelMin = 1, monsterLevelMax = 1;
  bool addHeroLevelToMonsterLevel = false;
  // Monster scaling: two values each.
  float monsterHealth[2] = {1.0f, 0.0f};
  float monsterDamage[2] = {1.0f, 0.0f};
  float monsterArmour[2] = {1.0f, 0.0f};
  float itemMight = 0.0f;
  float gold = 1.0f;
  int32_t levelFloorSize = -1;  // level key floorSize, -1 when the level gives none
  int32_t floorTextureResolution = 32;
  int32_t depotTextureSize = 256;
  int32_t fogOfWar = 1;  // 0 to 3
  int32_t fadeOutWallsIfViewedFromBack = 1;
  int32_t textureOverlap = 1;
  bool terrainCenterVertex = true;
  Vec3 ambientColor{0.0f, 0.0f, 0.0f};
  Vec3 diffuseColor{0.0f, 0.0f, 0.0f};
  Vec3 diffuseDirection{0.57735026f, 0.57735026f, 0.57735026f};  // unit length
  // Derived by SetLevelLightColors.
  bool levelLightOn = false;
  uint8_t diffuseBytes[3] = {0, 0, 0};

  // The level light is on when either colour is not black; the diffuse colour is packed
  // into bytes, each component clamped to 0..1 and rounded.
  void SetLevelLightColors();

  // --- shaders of the floor and wall passes (bound by the shader configuration) ---
  // Handles of "WallLightScaleFactor", "WallLightColorArray", "WallLightDirectionArray",
  // "WallSegmentScale", "WallSegmentCount", "WallAmbientCol", "WallMirrorX".
  ShaderParamSet* wallShader = nullptr;
  int32_t wallShaderHandles[7] = {};
  // Handles of "GlobalAmbient", "HeightMapScale", "SpecularPower_PS", "SpecularLevel_PS".
  ShaderParamSet* floorShader = nullptr;
  int32_t floorShaderHandles[4] = {};
  float wallLightScale[2] = {1.0f, 1.0f};
  // Of the fixed-function shader: the wall light intensity arrays, 0 when absent.
  int32_t wallOmniLightIntFactorHandle = 0, wallOmniLightIntFactorCount = 0;
  int32_t wallDirectionLightIntFactorHandle = 0, wallDirectionLightIntFactorCount = 0;
  float wallRenderFactors[2] = {0.75f, 0.25f};

  // --- floor textures, the floor render pass and the level view's graphics set-up ---
  // One used flag per floor configuration entry from the parcels; a texture id not below
  // the entry count is an error.
  void FlagParcelTextures();
  // A record for the entry (loaded); its index, -1 for an entry without image.
  int32_t AddFloorTexData(int32_t entryIndex);
  // A record kept from an earlier level that holds the entry's images, -1 none.
  int32_t FindKeptFloorTexData(const VSD_FloorCfg& entry) const;
  // The entry's colour per sub-tile from a reduced mip level of its record's base image.
  void BuildSubTileColors(VSD_FloorCfg& entry);
  std::vector<int32_t> usedFloorTextures;  // one per floor configuration entry
  // The game's settings, or the defaults when none were given.
  const EngineSettings& GetEngineSettings() const;

  // A tile of the floor draw lists: texture entry, sub-tile, window position, orientation
  // and, for overlaps, the border places covered (bit 0 corner (x, y), then round the tile).
  struct FloorDrawEntry {
    int16_t textureId = 0, subX = 0, subY = 0, x = 0, y = 0;
    uint8_t flags = 0, mask = 0;
  };
  static_assert(sizeof(FloorDrawEntry) == 12, "a floor draw entry is 12 bytes");
  // 1; draws the floor of the view window and gives the device the camera's view again.
  int RenderFloor();
  void RenderFloorMesh();
  void BuildFloorDrawLists();
  // The tile's texture id and, for its eight neighbours, the neighbour's texture id where it
  // overlaps the tile, else -1 (all nine -1 for a tile without texture).
  void GetOverlapNeighbours(int x, int y, int16_t result[9]) const;
  void CalcFloorFade();
  void SetFloorView();
  void UpdateWindowHeights();
  void SetFloorFiltering(int mode);
  void SetFloorShader(const VSD_FloorCfg& entry);
  // Texture coordinates of the four tile corners and the tangent frames of the corners and
  // the centre, turned with the texture; vertex is the level vertex of corner 0.
  void CalcTileTexCoords(const VSD_FloorCfg& entry, int subX, int subY, int vertex, int rotation, int mirror,
                         float uv[4][2], VSD_Frame frames[5]) const;
  static void RotateTangentFrame(VSD_Frame& frame, int rotation, int mirror);
  // Blob shadows: darkens the window light colours under the creatures and items around the
  // view that cast shadows, to 20 % under each and back to full at its shadow radius.
  void CastFloorShadows();
  void DarkenFloorUnder(Vec2 position, float radius);
  // The window light holds the blob shadows since it was last composed.
  bool floorShadowsCast = false;
  std::vector<FloorDrawEntry> floorDrawList, floorOverlapList;
  std::unique_ptr<RVM_MeshBase> floorMesh;
  uint32_t floorMeshFormat = 0;
  // Window alphas: per window vertex, and per tile centre (at its corner-0 vertex index).
  std::vector<uint8_t> windowVertexAlpha, windowCentreAlpha;
  bool normalMapping = false;  // normal-mapped floor vertices (see InitGraphics)
  bool floorOff = false;       // debug: no floor
  bool showFloorTime = false;  // the debug overlay shows the floor render time
  double floorRenderTime = 0.0;
  int32_t floorFaces = 0, floorDrawCalls = 0;
  RVM_Matrix floorWorldMatrix = RVM_Matrix::Identity();

  // The one-time graphics set-up; 1.
  int InitGraphics();
  void BuildSaturationTable();
  void InitLightSampleOffsets();
  // The light map window around (x, y) copied into the light texture.
  void UpdateLightTexture(float x, float y);
  // Where the light texture window lies for the tile centre (cx, cy) in a light map of
  // w x h: left, top, right, bottom after clipping and the clip amounts at the top-left;
  // false when nothing remains.
  static bool CalcLightTextureWindow(int cx, int cy, int w, int h, int window[4], int clip[2]);
  // After a device reset: the level view's default-pool resources, the floor's light texture.
  void RecreateFloorGraphics();
  void SaveMiniMap(const char* fileName);
  void ResetWallLightFactors();
  std::vector<uint8_t> deviceLightRecords;  // MaxObjLights records of kDeviceLightRecordSize
  static constexpr int kDeviceLightRecordSize = 16;
  int32_t wallLightCount = 32;
  std::vector<uint8_t> wallLightArrays[2];  // (wallLightCount + 1) x 16 bytes each
  uint32_t wallVertexFormat = 450;
  ShaderParamSet* fixedFunctionShader = nullptr;
  std::vector<uint16_t> saturationTable;  // [i * 256 + j] = min(i + j, 255)
  float lightSampleOffsets[17][2] = {};
  std::unique_ptr<RVM_Texture> lightTexture;
  // The floor light map and the fog of war as surfaces (made by the floor lighting; null
  // while it has none).
  RVM_Texture* lightMapSurface = nullptr;
  RVM_Texture* fogOfWarSurface = nullptr;
  int32_t lightTextureWindow[4] = {};  // left, top, clip left, clip top
  float lightTextureCentreOffset[2] = {};
  // Start values of world control's drawing: a float pair and two switches.
  float elementDrawRange[2] = {0.0f, 1.0f};
  bool elementDrawSwitches[2] = {true, false};
  // --- wall meshes, visibility, wall draw lists and the wall pass ---
  // The strip mesh's segments: a normal wall draws its first n of them.
  static constexpr int kWallStripSegments = 32;
  // One per wall configuration entry: the file meshes of its two sides (or the strip's copy
  // as the front of a normal wall), their files' times and the normal wall's texture.
  struct WallMeshSlot {
    std::unique_ptr<RVM_Mesh> front, back;
    int32_t frontTime = -1, backTime = -1;
    std::unique_ptr<RVM_Texture> texture;
    uint8_t litByDeviceLights[2] = {0, 0};  // front, back
  };
  // Builds the strip mesh once, replaces the mesh slots and textures unless keepSlots (the
  // same level again), then every wall's mesh in wall-list order.
  void CreateWalls(bool keepSlots);
  // Segment count, light samples and the slot's mesh of one wall; nothing for a wall
  // without mesh. The segment error throws.
  void CreateWallMesh(int id);
  // Bakes a loaded model into the wall's unit frame: its extent along x and z becomes 100.
  void PrepareWallFileMesh(VSD_WallCfg& entry, RVM_Mesh& mesh, bool back);
  // The texture of a normal wall's entry, with its top rows faded out by WallFade.
  void LoadWallTexture(int id);
  // Places a file mesh on its wall: 100 model units along x span the wall, 100 along z its
  // height; the base follows the floor and height offsets.
  RVM_Matrix GetWallMeshMatrix(const VSD_WallIntern& wall) const;
  // The front mesh's box enlarged by BoundBoxAdd in world units; zero for other walls.
  void GetWallMeshBox(const VSD_WallIntern& wall, const RVM_Matrix& placement, Vec3& boxMin, Vec3& boxMax) const;
  // Geometry, light samples and their corner codes, and the world matrix of one wall.
  void UpdateWallLightSamples(int id);
  RVM_Mesh* GetWallStripMesh() const { return wallStripMesh.get(); }
  const WallMeshSlot* GetWallMeshSlot(int slot) const {
    return slot >= 0 && slot < int(wallMeshSlots.size()) ? &wallMeshSlots[size_t(slot)] : nullptr;
  }

  // Per frame before the world is drawn: the visibility class of every window tile and the
  // tiles that visible walls take light from.
  void UpdateVisibility();
  void MarkWallLightTiles();
  bool IsWallInView(int id);
  // Empties the draw lists and the window blocks' wall end records.
  void ClearDrawLists();
  // Collects the walls around the view into the candidate list and fades them into the
  // sorted wall draw list.
  void CollectWalls();
  void AddWallToDrawList(int id, float alpha, float frontAlpha, float backAlpha);
  bool IsWallBetweenCameraAndTarget(VSD_WallIntern& wall);
  bool WallHidesTarget(int id, uint8_t& targetInside);
  void LinkWallJoints(DrawListData& entry);
  void LinkWallAtVertex(DrawListData& entry, int x, int y);
  void UpdateWallFades();
  // The followed point of the camera (the target before shakes).
  Vec3 GetBaseTarget() const { return cameraTarget; }

  // Draws one side of one wall with the side's alpha (0..1).
  void RenderWalls(int id, float alpha, bool back);
  // 1 well inside the view window, falling to 0 at its rim.
  float GetEdgeFade(float extra, float x, float y) const;
  // A file mesh lit by the view window's light map without the wall shader: its vertex
  // colours (or, with bump, its light directions) from the wall's light samples, mixed
  // along the model; alpha is the side's alpha A (0..255).
  void LightWallMeshVertices(VSD_WallIntern& wall, RVM_Mesh& mesh, const RVM_Matrix& placement, float A, bool bump);
  // After a side is drawn: world control draws it once more with its highlight shader when
  // the wall is highlighted (single-player mode and an interaction with the wall). placement
  // is the side's world matrix (the strip's for a normal wall).
  virtual void HighlightWall(VSD_WallIntern& wall, RVM_Mesh& mesh, const RVM_Matrix& placement) {
    (void)wall, (void)mesh, (void)placement;
  }

  std::unique_ptr<RVM_Mesh> wallStripMesh;
  std::vector<WallMeshSlot> wallMeshSlots;
  DynaMemSort<DrawListData, 256, 1> wallCandidates;
  DynaMemSort<DrawListData, 512, 1> wallDrawList;
  std::vector<DynaMem<WallTreeData, 4, 1>> wallTreeBlocks;  // per 4 x 4 block of window tiles
  int32_t anyWallFading = 0;
  // The frame of the game loop and its time step, handed in by the world's render pass
  // before the walls are collected.
  int32_t drawFrameNumber = 0;
  float drawFrameStep = 0.0f;
  // Debug switches of the game's controller.
  bool showWallBoxes = false;
  // UseWallBump is on and normal mapping works: the strip and file meshes carry a second
  // texture coordinate set of 3 floats.
  bool wallBump = false;
  // The debug camera of the game's controller: walls then never hide the followed point.
  bool debugCamera = false;
  // The game control's profiler is on: every wall side's draw time goes into the timing
  // statistics under the wall's name, and the walls' obstruction tests and the ground queries
  // add their seconds up below (the debug information takes and clears them each frame).
  bool profilerActive = false;
  double wallObstructionSeconds = 0.0;
  double groundQuerySeconds = 0.0;
  // The wall shader's light arrays, n + 1 four-float vectors each.
  float wallLightColorArray[kWallStripSegments * 4] = {};
  float wallLightDirectionArray[kWallStripSegments * 4] = {};

 protected:
  std::unique_ptr<ConfigFileReader> wallCfgReader;
  bool serverBuild = false;
  // The nesting of wall children being created.
  int32_t wallChildDepth = 0;

  // Hooks of world control: the loading screen's progress and the controller's wall-added
  // notice.
  virtual void ReportLoadProgress(int percent) { (void)percent; }
  // The level file has been read: its object and wall file lists are known, and the game's
  // data may load the configurations they name before the placements are resolved.
  virtual void OnLevelFileRead() {}
  virtual void OnWallAdded(int id) { (void)id; }
  const EngineSettings* engineSettings = nullptr;
  const GameConstants* gameConstants = nullptr;
  // The shader table's entry of that name, null (without a message) when there is none;
  // world control looks it up in the game's shader configuration.
  virtual ShaderParamSet* LookupShader(const char* name) {
    (void)name;
    return nullptr;
  }

 private:
  int ReadLevelFile(int keepGeometry, int createWalls);
  // Sets the configuration error text (cut to its buffer).
  void SetCfgError(const char* format, ...) BRASK_PRINTF(2, 3);
  // Reads the listed configuration files into reader as one text; false with cfgError set.
  bool LoadCfgFiles(ConfigFileReader& reader, const FileList& files);
};

// Timing statistics of the render passes: a process-wide table of named counters, each with
// how often a duration was added and their sum; an empty name counts as "*noname*".
struct TimingStatistic {
  int64_t count = 0;
  double seconds = 0.0;
};
void AddTimingStatistic(const char* name, double seconds);
TimingStatistic GetTimingStatistic(const char* name);
// Every named counter, in name order.
std::vector<std::pair<std::string, TimingStatistic>> GetTimingStatistics();
void ClearTimingStatistics();

// target - current of two angles, each first brought into [0, 2 pi), then into [-pi, pi] by
// one turn: the short way from current to target.
float AngleDifference(float current, float target);

// --- level configuration ---
// Engine-wide values that the level's configuration sets: the wall fade-out algorithm and
// the fog value (3 for fog-of-war mode 2, else 1).
inline int32_t g_WallFadeOutAlgorithm = 0;
inline int32_t g_FogOfWarMode = 1;
