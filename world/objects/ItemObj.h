#pragma once
// A scene object that is not a creature: an item on the ground, a usable prop, a chest, a
// lever or a door. It adds a frame-range animation driven by the game clock (a door opens by
// playing it forwards and closes by playing it backwards), the door's quarter turn over that
// animation, walls carried by the item (they move and turn with it), a glow sprite, a back
// model shown while the item hides the player, a linked wall whose fade it follows, the key
// item needed to use it and the simulate-creature flag.

#include <cstdint>
#include <vector>

#include "core/SmartPtr.h"
#include "core/String.h"
#include "core/Vector.h"
#include "world/objects/SceneObject.h"
#include "world/objects/VSD_WallIntern.h"

// One wall carried by an item, with its end points in the item's own frame.
struct WallChildData {
  SmartPtr<VSD_WallIntern> wall;  // null once the wall is gone
  Vec2 start, end;
  int32_t value = -1;
};

class ItemObj : public SceneObject {
 public:
  ItemObj();
  ~ItemObj() override;

  // Every item field to its default (the failed-use script, the glow position and the linked
  // wall keep theirs), then the scene object's reset.
  void ResetItem();
  // The template's fields and lists (the wall children are not shared: the copy has none).
  void CopyItem(const ItemObj& other);
  // A new item from its type's template (a random start frame when the template asks).
  void CopyFromTemplate(const ItemObj& templateItem);

  // --- element operations replaced here ---
  void DeleteChildren(bool keepSynchronised) override;
  bool ShouldSave(bool saveGame, bool second) override;
  bool IsTargetable() override;
  // The use script; a door made from a door wall plays its animation the other way.
  bool Use(int flag, int userId, int keyCheck) override;
  // Door mode turns the item with its animation.
  void Update(float dt) override;
  void ResetForReuse() override;
  void SetSolid(bool value) override;
  bool IsPointInReach(float px, float py, float radius) override;
  void SetTransformation(float heightOffset, bool local) override;
  void SetTransformationCleanUp() override;
  bool NeedsTranslucentPass() override { return glowType > 0; }
  void SetScale3D(float sx, float sy, float sz, bool walls, bool radius) override;
  void UpdateChildren() override;
  void SetAngle(float value) override;
  void SetPos(float px, float py) override;
  float GetDrawAlpha(float groundHeight) override;
  // The glow sprite's alpha: the opacity faded at the edge of the view (around the camera's
  // look-at point) and, unless GlowBackDraw is set, by how far the item faces away from the
  // camera at its point raised by heightOffset.
  float GetGlowAlpha(float heightOffset);

  // Draws the item in a pass of the world's rendering (flags as the element's Draw): its
  // front model, its back model as it fades in when the item stands in the view, its emitters
  // in the animating passes.
  void Draw(float heightOffset, int flags, bool transform) override;
  // After an animating draw: the glow sprite of "GlowType" 1 or 2, or for an item without one
  // that simulates a creature and holds items, the glow under it.
  void DrawGlow(float heightOffset, float visibility);

  // --- wall children ---
  void AddWallChild(VSD_WallIntern* wall, float x1, float y1, float x2, float y2);
  // Places every wall child by the item's position and angle.
  void UpdateWallChildren();
  // After a drop: places the wall children, then files every wall child that has a height
  // anew in the world's element grid, so that collision and sight find it where it now is.
  void PlaceWallChildren();
  // Detaches and deletes the wall children (keep: those marked to survive their parent stay).
  void RemoveWallChildren(bool keep);
  // Forgets the entry of that wall (the last entry takes its place).
  void RemoveWallChild(const VSD_WallIntern* wall);
  int GetWallChildCount() const { return int(wallChildren.size()); }
  const WallChildData& GetWallChild(int i) const { return wallChildren[size_t(i)]; }

  // --- animation ---
  float GetAniTime() const;
  void SetAniTime(float frame);
  void SetObjectAni(float first, float second, float frame);
  void SetLoopAni(bool loop);
  void SetAniSpeed(float speed);
  // Opens (state bit 0 = 0) or closes (1): reverses the speed when the direction changes
  // (answer true); jump puts the item at the end it plays from.
  bool SetAniDirection(int state, bool jump);
  void SetDoorMode(int mode);
  int GetDoorMode() const { return doorMode; }
  int GetDirection() const { return direction; }

  // --- accessors ---
  bool SimulatesCreature() const { return simulateCreature != 0; }
  bool HasWallBox() const { return hasWallBox != 0; }
  // Whether the element is an item that simulates a creature (a chest that is hit like one) /
  // an item whose solidity its wall box carries.
  // Only items are asked: the type comes first, the cast only for an item.
  static bool SimulatesCreature(const WorldElemBase* element) {
    if (!element || element->elementType != kElemItem) return false;
    auto* item = dynamic_cast<const ItemObj*>(element);
    return item && item->simulateCreature != 0;
  }
  static bool HasWallBox(const WorldElemBase* element) {
    if (!element || element->elementType != kElemItem) return false;
    auto* item = dynamic_cast<const ItemObj*>(element);
    return item && item->hasWallBox != 0;
  }
  bool IsMainSceneShown() const;
  bool IsBackSceneShown() const { return inViewFade > 0.0f && GetBackScene(); }
  float GetBackSceneOpacity();

  String onFailedUse;
  uint8_t hasWallBox = 0;
  float aniTime = 0.0f;
  uint8_t loop = 0;            // "acCycle"
  float startFrame = 0.0f;     // "acPoint0"
  float endFrame = 0.0f;       // "acPoint1"
  float timeOffset = 0.0f;     // "acStart", moved by the animation setters
  int16_t glowType = 0;
  float glowSize = 32.0f;
  int32_t glowBackDraw = 1;
  int32_t specialEffect = 0;
  uint32_t glowColor = 0xffffffffu;
  Vec3 glowPos;
  int16_t doorMode = 0;
  int16_t neededKey = 0;
  int16_t direction = 0;
  std::vector<WallChildData> wallChildren;
  SmartPtr<VSD_WallIntern> linkedWall;
  int32_t savedId = 0;
  int32_t combineGroup = 0;
  uint8_t merged = 0;
  uint8_t toggleOnUse = 0;
  uint8_t fadeOutWithWallParent = 1;
  uint8_t simulateCreature = 0;
  uint8_t randomStart = 0;  // "acRndStart"

 private:
  float Elapsed() const;
  // The door's turned share of the quarter turn at the current frame (0 closed, 1 open).
  float DoorPhase() const;
  float doorPhase = 0.0f;

 public:
  // --- audit: records ---
  // The generic element's part, the scene object's part, then the item's own fields.
  void Save(File& file, bool forNetwork) override;
  void Load(File& file, bool forNetwork) override;
  // The parts after the generic element's: the scene object's, then the item's own fields.
  void SaveItemPart(File& file, bool forNetwork);
};
