#pragma once
// The two bases of every element of the world. WorldElemGridBase places an element: position
// (relative to its parent while attached), height, angle, its cell of the world's 512-unit
// element grid, its parent link, fading and time of death. WorldElemBase adds the error
// reporting under the element's name, the configuration identity, the attached children,
// the script values and the contact filter.
//
// An element is addressed as a whole (WorldElemBase and below) or as its grid part; the
// parent link holds the whole element, a child entry holds the child's grid part.

#include <cstdint>
#include <utility>

#include "core/DynaMem.h"
#include "core/Error.h"
#include "core/LeaAllocator.h"
#include "core/SmartPtr.h"
#include "core/String.h"
#include "core/Vector.h"
#include "world/objects/LightCacheRef.h"

class File;
class GameCtrl;
class WorldCtrl;
class WorldElemBase;
class WorldElemGridBase;
class WorldElem;
class CreatureObj;

// Element type codes (16-bit): every type test of the system uses these values.
enum ElementType : int16_t {
  kElemNone = -1,
  kElemBase = 0,
  kElemLight = 2,
  kElemCreature = 4,
  kElemProjectile = 5,
  kElemItem = 6,
  kElemWall = 7,
  kElemEvent = 8,
  kElemEffect = 9,
  kElemGeneric = 10,
};

// Wraps an angle into [-3.14159, 3.14159) with the system's single-precision constants.
float WrapAngle(float angle);
// The ground height of an element that has not been computed yet.
inline constexpr float kGroundUnknown = 9e9f;

// Element records: always written in the current version, read back from the oldest.
inline constexpr uint16_t kRecordVersion = 275;
inline constexpr uint16_t kOldestRecordVersion = 162;
// The 32-bit element handle of a reference: the element's type in the top byte, its id (or
// light or wall slot) in the low 24 bits; -1 for none.
int32_t ElementHandleOf(const WorldElemGridBase* element);
// Writes an element's handle. On the dedicated server an element (not a wall or effect) that
// world control does not hold under its id is an error ("SaveElemPtr: Invalid pointer").
void SaveElemPtr(File& file, const WorldElemGridBase* element);

// The lighting values an element keeps of its own (walls, scene objects): two mode bytes, a
// direction, a packed colour and the filter of lights that do not reach it. Their record is
// written and read as one block.
struct IlluminatedObject {
  uint8_t mode = 255;
  uint8_t flag = 0;
  float vector[3] = {0.0f, 0.0f, 0.0f};
  int32_t color = 0;
  String filter;
  // The lights the level view found for the element (not part of the record).
  LightCacheRef lightCache;
  // The mode byte read as a yes/no answer: 0 is no, 1 is yes, and any other value (255 while
  // unset) gives whether defaultValue is 1.
  bool GetThreeState(int defaultValue) const { return mode == 0 ? false : (mode == 1 ? true : defaultValue == 1); }
  void Save(File& file) const;
  void Load(File& file);
};

class WorldElemGridBase : public virtual SmartClass, public rkLeaAllocator {
 public:
  using rkLeaAllocator::operator new;
  using rkLeaAllocator::operator delete;

  WorldElemGridBase();
  WorldElemGridBase(const WorldElemGridBase&) = delete;
  WorldElemGridBase& operator=(const WorldElemGridBase&) = delete;
  ~WorldElemGridBase() override;

  // --- the grid operations, in table order ---
  // Refreshes the cached data of the element and its children, then refiles it.
  virtual void UpdateChildren();
  // Files the element into the cell of its world position.
  virtual void UpdateGridCell();
  // The world position: the stored one, or the offset turned and moved by the parent's.
  virtual Vec2 GetPos() const;
  // The height above the ground, plus the parent's.
  virtual float GetZ() const;
  virtual void SetZ(float height) { z = height; }
  virtual void SetAngle(float value) { angle = WrapAngle(value); }
  // Own angle plus the parent's, wrapped.
  virtual float GetAngle() const;
  // The cached ground height under the element (recomputed when the element changed).
  virtual float GetGroundZ();
  // Whether the element may step onto the ground at (x, y) (floor objects).
  virtual bool CanStepOnto(float px, float py);
  virtual void SetPos(float px, float py);
  virtual void SetPosKeepGround(float px, float py);
  virtual void SetAlpha(float value, bool children) { (void)value, (void)children; }
  virtual void StartFadeIn(float seconds);
  virtual void StartFadeOut(float seconds);
  virtual void UpdateFade(float dt);
  virtual float GetOpacity() const { return fadeValue; }

  // The whole element of this grid part; null for a grid part only (effects).
  virtual WorldElemBase* AsElementBase() { return nullptr; }
  // The world element (object, creature, item, shot, area, light) of this grid part; null for
  // walls and effects. One virtual call where a cast through the virtual base would search.
  virtual WorldElem* AsWorldElem() { return nullptr; }
  // The creature of this grid part, or null.
  virtual CreatureObj* AsCreature() { return nullptr; }
  // Whether others may stand on the element (a walkable floor kind): the grid counts such
  // elements per cell, so that ground queries pass over cells without any.
  virtual bool IsFloorElement() const { return false; }
  // Reports a refused position (NaN or infinite); the text names the element.
  virtual void WarnRefusedPosition(float px, float py);

  // Plain defaults of the grid fields (the constructor's reset).
  void ResetGridBase();
  // The other's placement values: position, heights, angle, size, fade, time of death, the
  // ground cache, the parent handle and the type. The world's bookkeeping of this element
  // (its world, id, grid cell and parent link) is left alone.
  void CopyGridFields(const WorldElemGridBase& other);

  // --- the element's record (savegames, level states, object synchronisation) ---
  // Writes the record of the element's class chain at the file's position; forNetwork
  // leaves out what only a savegame needs. Load reads it into an existing element (in the
  // file's version); references stay as handles until the world restores them.
  virtual void Save(File& file, bool forNetwork);
  virtual void Load(File& file, bool forNetwork);
  // The grid fields of the record (position to ground flags), without or with the position.
  void SaveGridFields(File& file, bool forNetwork, bool withPosition);
  void LoadGridFields(File& file, bool forNetwork, bool withPosition);

  // --- type tests ---
  int16_t GetType() const { return elementType; }
  bool IsCreature() const { return elementType == kElemCreature; }
  // Of the WorldElem family: not -1, 9 (effect) or 7 (wall).
  bool IsWorldElem() const { return elementType != kElemNone && elementType != kElemEffect && elementType != kElemWall; }
  // Neither effect nor typeless.
  bool IsElement() const { return elementType != kElemEffect && elementType != kElemNone; }
  bool IsSceneObjectType() const { return elementType == kElemCreature || elementType == kElemItem; }

  // With topMost false the direct parent (or null); with topMost true the top-most parent,
  // the element itself when it has none.
  WorldElemGridBase* GetRootParent(bool topMost);
  const WorldElemGridBase* GetRootParent(bool topMost) const {
    return const_cast<WorldElemGridBase*>(this)->GetRootParent(topMost);
  }
  static bool SharesRoot(const WorldElemGridBase* a, const WorldElemGridBase* b);

  Vec2 GetLocalPos() const { return {x, y}; }
  float GetLocalAngle() const { return angle; }
  float GetRootAngle() const { return GetRootParent(true)->angle; }
  float GetLocalZ() const { return z; }
  // The grid cell the element is filed in (column, row); -1, -1 while it is in none.
  std::pair<int, int> GetCell() const { return {cellX, cellY}; }
  bool IsOnFloorObject() const { return (groundFlags & 0x0F) != 0; }
  void InvalidateGround() {
    groundZ = kGroundUnknown;
    changed = 1;
    groundFlags = 0;
  }
  // Time of death = game time + seconds (this element only).
  void SetDeathTime(double seconds);
  // Recomputes the ground height and floor-object flags at (px, py).
  void UpdateGround(float px, float py);
  // The only writer of the position: finite values only, otherwise a warning.
  bool CheckSetPos(float px, float py);
  // The world's game clock, 0 without a world.
  double GetGameTime() const;

  SmartPtr<WorldElemBase> parent;
  // The parent's handle as the last Load read it, until the world restores the link.
  int32_t parentHandle = -1;
  int32_t spare = 0;
  int32_t cellX = -1, cellY = -1;
  int32_t cellListIndex = -1;
  // The element's slot in its cell's list of floor elements, -1 while it is in none.
  int32_t floorListIndex = -1;
  WorldCtrl* world = nullptr;
  // The game control of the element's world, else the process's one (none in some tests).
  GameCtrl* GetGameCtrl() const;
  float x = 0.0f, y = 0.0f;
  float groundZ = kGroundUnknown;
  float z = 0.0f;
  float angle = 0.0f;
  float vsize = 32.0f;
  uint8_t changed = 1;
  uint8_t groundFlags = 0;
  float backDraw = 1.0f;
  double timeOfDeath = -1.0;
  float fadeValue = 1.0f, fadeSpeed = 0.0f;
  int32_t objectId = -1;
  int32_t cellIndex = -1;
  int16_t elementType = kElemNone;
};

class WorldElemBase : public ErrorClass, public WorldElemGridBase {
 public:
  static constexpr int kScriptValueCount = 8;

  WorldElemBase();
  ~WorldElemBase() override;

  // --- grid operations replaced here ---
  void UpdateChildren() override;
  void UpdateGridCell() override;
  void SetAngle(float value) override;
  void SetPos(float px, float py) override;
  WorldElemBase* AsElementBase() override { return this; }
  void WarnRefusedPosition(float px, float py) override;

  // --- primary operations ---
  virtual void InvalidateLighting() {}
  virtual Vec3 GetCenter() const { return {}; }
  virtual float GetVSize() const { return vsize; }
  virtual float GetRadius() const { return vsize; }
  // 3D distance from the point to the element's centre minus its radius, at least 0.
  virtual float DistanceToPoint(const Vec3& point);
  virtual bool IsPlayer() const { return false; }
  // Draws the element, heightOffset added to its height. Pass flags: bit 0 the glow pass (flat
  // glow material, no animation), bit 1 no animation and no material change, bit 2 no mesh
  // selection, colour add or clearing of draw overrides; 0 the main pass. With
  // applyTransformation false the caller has placed the model. Elements without a model draw
  // nothing.
  virtual void Draw(float heightOffset, int passFlags, bool applyTransformation) {
    (void)heightOffset, (void)passFlags, (void)applyTransformation;
  }
  // Deletes every living child from the world; with keepSynchronised a child whose NetSync
  // is not 0 stays.
  virtual void DeleteChildren(bool keepSynchronised);
  virtual bool IsHostileTo(WorldElemBase* other, bool askBack) {
    (void)other, (void)askBack;
    return false;
  }
  // The contact filter EffBy.
  virtual bool AcceptsContactWith(WorldElemBase* other, int value);
  virtual bool ShouldSave(bool saveGame, bool second) {
    (void)saveGame, (void)second;
    return true;
  }
  // The element met another (null for the floor); runs the onCollision script.
  virtual void OnCollision(WorldElemBase* other, int value);
  virtual bool IsTargetable() { return false; }
  virtual void SetScriptTemp(int index, float value);
  virtual void SetScriptString(const String& text) { scriptString = text; }
  // False: nothing to use.
  virtual bool Use(int flag, int userId, int keyCheck) {
    (void)flag, (void)userId, (void)keyCheck;
    return false;
  }
  virtual int32_t GetGuiColor() const { return -1; }
  // A player creature (creatures answer).
  virtual bool IsPlayerCreature() const { return false; }
  // The record: the configuration name (written only), the grid fields and the element
  // base's own fields.
  void Save(File& file, bool forNetwork) override;
  void Load(File& file, bool forNetwork) override;

  // Deletes the child at the list index from the world (see DeleteChildren).
  void DeleteChild(int index, bool keepSynchronised);
  // The parent as its whole element.
  WorldElemBase* GetParent() const { return parent.Get(); }
  // The other's error-reporting part, grid values (CopyGridFields) and element-base values;
  // the children stay, since attachment is kept by the children's parent links.
  void CopyElementBase(const WorldElemBase& other);

  String cfgID;
  String worldID;
  DynaMem<SmartPtr<WorldElemGridBase>, 4, 1> children;
  int32_t positionChanged = 1, angleChanged = 1;
  float scriptValues[kScriptValueCount] = {};
  String scriptString;
  uint8_t doNotSave = 0;
  uint8_t netSync = 2;
  String onCollision;
  int32_t effBy = -1;

 protected:
  void ResetElementBase();
};
