#pragma once
// The generic world element: every element that takes part in gameplay (lights, scene
// objects with items and creatures, events, projectiles) builds on it. It carries the display
// name, the creator and experience-receiver links, the script labels of its events, its
// sounds, physics values (mass, friction, push, velocity), the active force it exerts on
// others, an owned inventory and item record, the random tag MyRnd, the sizes for movement
// and use, and the party rule.

#include <cstdint>

#include "core/BezierSpline.h"
#include "core/SmartPtr.h"
#include "core/String.h"
#include "core/Vector.h"
#include <memory>
#include <vector>

#include "world/objects/ConfigKeyList.h"
#include "world/objects/WorldElemBase.h"

class Inventory;
class ItemBase;
class InputCtrl;
class DamageValues;
class Projectile;
class CreatureObj;
class ActionEntryBase;
class ActionAttack;

// The party rule: whether parties a and b are hostile (-1 hostile to all, -2 friendly to all,
// -3 friendly to the positive parties, equal parties friendly, others hostile).
bool CombatTeamsHostile(int32_t a, int32_t b);

class WorldElem : public WorldElemBase {
 public:
  static constexpr int kSoundCount = 9;

  WorldElem();
  // A plain element of the given type (tests and the game's own stand-ins).
  explicit WorldElem(int type);
  ~WorldElem() override;

  // --- operations of the base replaced here ---
  WorldElem* AsWorldElem() override { return this; }
  // The base's answer; an element of its own (no parent) is where its fields say, without a
  // call (the queries ask it of every element they look at).
  Vec2 GetPos() const final {
    if (!parent.Get()) return {x, y};
    return WorldElemBase::GetPos();
  }
  // "Error:<class>: <cfgID>: <message>", thrown.
  void Error(const char* format, ...) override BRASK_PRINTF(2, 3);
  float GetGroundZ() override;
  bool CanStepOnto(float px, float py) override;
  void SetAlpha(float value, bool children) override;
  void UpdateFade(float dt) override;
  float GetOpacity() const override;
  bool IsHostileTo(WorldElemBase* other, bool askBack) override;
  bool IsTargetable() override;
  void SetScriptTemp(int index, float value) override;
  // The use script "OnUse:%s" and the use sound; a positive uses count is decreased.
  bool Use(int flag, int userId, int keyCheck) override;

  // --- the generic element's operations ---
  // A hit arrives: redirected to the parent when RedirectDamageToParent is set, else pushes
  // the element by the direction and runs its damage script "OnDamage:%s". attackInfo (null
  // allowed) names the hit sound; recipientId names who earns experience (-2 the attacker,
  // -1 and below -2 nobody, else that object).
  virtual void ReceiveHit(DamageValues* damage, WorldElem* attacker, const Vec2* position, const Vec2* direction,
                          const ActionEntryBase* attackInfo, int recipientId);
  // Told that an element this one hit receives the hit (before the damage works): the game's
  // creature scales the damage once by its skills; other elements leave it.
  virtual void OnHitDealt(WorldElem* victim, DamageValues* damage) { (void)victim, (void)damage; }
  // New damage values for an attack of this element (owned by the caller, null when the game
  // control makes none): the game control's fresh values filled from the attack record for
  // this element, then scaled by the attack's pairs (ScaleByAttack).
  virtual DamageValues* CreateDamage(const ActionAttack* attack);
  // values 1 to 4 (knockback, knockdown, stun, stunTime), freeze and slow each become
  // factor x value + offset with the attack's pair of the same name.
  static void ScaleByAttack(DamageValues& values, const ActionAttack& attack);
  // The hit sound of a hit taken; the creature plays it with its hurt sound.
  virtual void PlayHitSound(const char* soundName) { (void)soundName; }
  // The element's per-frame update: age, network smoothing, the random sound and the
  // "onUpdate" script (the world fades, slides and moves the element after it).
  virtual void Update(float dt);
  virtual void AddExperience(float amount, int value);
  // Frees the inventory and the item record, then resets the generic fields.
  virtual void ResetForReuse();
  virtual bool CanBeInterrupted() { return true; }
  virtual bool GetStrategyFlag(int flag) {
    (void)flag;
    return true;
  }
  virtual bool IsEnvironmentObject() { return false; }
  virtual void OnTouchedMoveTarget() {}
  virtual void OnMoveRefused() {}
  virtual void OnMoveBlocked(WorldElemBase* blocker) { (void)blocker; }
  virtual int GetLevel();
  virtual bool IsFlying() { return false; }
  virtual bool IsDead() { return false; }
  virtual bool IsVisible() { return GetOpacity() > 0.0f; }
  // The opacity the element is drawn with over the ground height under it: its opacity and
  // alpha, faded out towards the edge of the view and, below a BackDraw of 1, as it turns
  // its back to the camera.
  virtual float GetDrawAlpha(float groundHeight);
  // Plays an object's use animation forwards (state 0, open) or backwards (1, closed); true,
  // after queueing its use sound, when the direction changed. Other kinds have no use state.
  bool SetUseState(int state, bool jump);
  virtual int32_t GetParty() { return party; }
  virtual void SetSolid(bool value) { solid = value ? 1 : 0; }
  virtual float GetRadiusForHits() { return size; }
  virtual float GetMoveSpeedInDirection(Vec2 direction, float dt) {
    (void)direction, (void)dt;
    return moveSpeed;
  }
  virtual bool IsAIControlled() { return false; }
  // Stores the wrapped base angle used by constant rotation.
  virtual void SetFacing(float value) { baseAngle = WrapAngle(value); }
  // Push velocity += (px, py) / mass; an immovable element (mass 0) ignores it.
  virtual void AddPush(float px, float py);
  // Runs the onInit text as a queued script "OnInit:%s" unless creation is silent.
  virtual bool OnInit();
  virtual void SetMovementTarget(Vec2 vector) { (void)vector; }
  virtual Vec2 GetMovementTarget() { return {}; }
  virtual int GetAIControlOverride() { return 0; }
  virtual bool IsPointInReach(float px, float py, float extra);
  // Whether the element casts a shadow into the view; none here.
  virtual bool IsInShadowRange() { return false; }
  // The view frustum test of a sphere of radius vsize at the element's height.
  virtual bool IsMeshOnScreen();
  // The drawing test: with the fog of war on (and the lighting debug switch off) an element
  // the player cannot see is not drawn; unless it casts a shadow into the view it must lie
  // within vsize of the view and be on screen; an element waiting to be shown is drawn only
  // in the in-game view.
  virtual bool ShouldDraw();
  // The element's ground under an own floor: bit 0 or 1 of floorKind make it walkable for
  // others; the answer is the surface height at (px, py), or false outside it.
  virtual bool GetFloorSurface(float px, float py, float& height) {
    (void)px, (void)py, (void)height;
    return false;
  }
  virtual String GetDisplayNameNarrow() { return String(GetDisplayName().CStr()); }
  bool IsFloorElement() const override { return (floorKind & 3) != 0; }
  void SetFloorKind(int32_t kind);
  // A projectile (a generic element of type 5 until its class exists) goes only into
  // savegames, not into the state kept for a return to the level.
  bool ShouldSave(bool saveGame, bool second) override {
    (void)second;
    return elementType != kElemProjectile || saveGame;
  }
  // The generic element's record after the element base's.
  void Save(File& file, bool forNetwork) override;
  void Load(File& file, bool forNetwork) override;

  // --- plain operations ---
  void SetName(const wString& text) { name = text; }
  // The display name through the text database ("Names", "content") when an entry exists.
  wString GetDisplayName() const;
  void SetCreator(WorldElem* element) { creator = element; }
  WorldElem* GetCreatorOrSelf() { return creator ? creator.Get() : this; }
  WorldElem* GetOwnerCreature();
  Vec2 GetDirection() const;
  void SetConstantRotation(float speed);
  // Time of death = game time + seconds for the element and its children except walls and
  // effects; -1 when it never dies.
  void SetLifeSpan(double seconds);
  double GetLifeSpan() const;
  Vec3 GetPos3D();
  Vec3 GetPosAndZ() const;
  Vec3 GetCenter3D() { return GetPos3D() + GetCenter(); }
  float GetHeightToFlyAbove() const { return heightToFlyAbove; }
  void SetPathStartTime(float time) { pathStartTime = time; }
  // The angle peers agree on: in a multiplayer game the received angle while it holds (else
  // the element's own), plus the parent's; the world angle otherwise.
  float GetSyncAngle();
  // A floating text over the element of that kind, from now on.
  void ShowText(const wString& text, int kind);
  wString floatingText;
  // Takes a copy of the template's item record and an inventory of its size and kind (its
  // items are not copied); the element's own are let go first, not deleted.
  void CopySetupFrom(const WorldElem& templateElement);
  // Makes this element a copy of the other's generic part: the values of its grid part, its
  // element base and its generic fields, its texts, lists and path copied, its creator and
  // experience links pointed at the other's targets, its element type and class name taken.
  // What ties this element into the world stays its own: its world, id and grid cell (it is
  // refiled at the position it takes), its parent and children, its input controller, and
  // its item record and inventory, which are owned and never shared.
  WorldElem& operator=(const WorldElem& other);
  // The other's generic part with this element's own type kept: ResetForReuse, the copy
  // above and CopySetupFrom; the type and the class name its reports carry are put back.
  void AssignKeepingType(const WorldElem& other);
  Vec2 GetTargetPoint() const;
  int32_t GetMyRnd() const { return MyRnd; }
  float GetRndFactor() const { return float(double(MyRnd) * (1.0 / 2147483648.0)); }
  float GetEffectiveOpacity() const { return opacity * fadeValue; }
  void SetParty(int32_t value) {
    if (party != value) {
      party = value;
      NoteSideChange();
    }
  }
  // Counts the changes of what decides whom a creature fights (a party, a creature's strategy
  // or influences) and the creatures filed into a world or destroyed, in every world: the enemy
  // search's index of sides is made again when the count has moved.
  static inline uint64_t sideChanges = 0;
  static void NoteSideChange() { ++sideChanges; }
  // The world update that last updated the element, so that an element moving on into a
  // cell walked later in the same update is not updated twice. Every world update of every
  // world takes the next number (`serial`); a copy of an element starts unmarked.
  struct UpdateMark {
    static inline uint64_t serial = 0;
    uint64_t update = 0;
    UpdateMark() = default;
    UpdateMark(const UpdateMark&) {}
    UpdateMark& operator=(const UpdateMark&) { return *this; }
  } updateMark;
  float GetUseSize() const { return useSize; }
  // Queues the sound of index 0 to 8 at the element's position.
  void PlaySound(int index, int value);
  // Speed at which a push of that speed has died away (seconds).
  float GetStopTime(float speed) const;
  // Deletes the old inventory and makes an owned one of that slot count (negative:
  // unlimited), owned by this element.
  void CreateInventory(int size);
  Inventory* GetInventory() const { return inventory; }
  // The inventory's item list, null without an inventory.
  DynaMem<SmartPtr<ItemBase>, 4, 1>* GetInventoryItems() const;
  // Copies the eight script values from the item record to the element (toElement) or back;
  // nothing without an item record.
  void SyncItemRecord(bool toElement);

  // --- the element's inventory ---
  // Inventory::AddItem on the inventory (the slot index), -1 without one; inventoryOut names
  // the inventory that took it.
  virtual int AddToInventory(ItemBase* item, int flags, Inventory** inventoryOut = nullptr);
  // Told after the inventory changed; nothing here.
  virtual void OnInventoryChanged();
  // How many pieces of the item the element takes; 0 without an inventory.
  virtual int GetAcceptableCount(const ItemBase* item);
  // Inventory::RemoveItem at the list position, then the change notification.
  int RemoveItemAt(int position, int count, bool deleteItem);
  virtual int RemoveItemsByName(const char* itemId, int count);
  // The item of that id and the inventory holding it; null when absent.
  virtual ItemBase* FindInventoryItem(const char* itemId, Inventory** inventoryOut);
  virtual void ClearInventory();
  virtual bool HasItem(const char* itemId);
  // An item opening locks of that id, or null.
  virtual ItemBase* FindItemByAttribute(int lockId);
  virtual bool HasInventoryItems();
  // Adds (a negative amount removes) gold coin items; 1 when all went in. At most
  // kMaxGoldStacks stacks of the coin item go in at once; more is cut with a warning.
  static constexpr int kMaxGoldStacks = 1000;
  int AddGold(int amount);
  // The gold the element carries.
  int GetGold() const;
  // Drops every item around the element, radius away, the first at startAngle.
  void DropInventory(float radius, float startAngle);
  // The controller releases the element (the controller's list entry is deleted).
  void ReleaseFromController();
  bool IsInactive() const { return inactive != 0; }
  // Turns the creature's AI target names into the elements of those world ids, each name
  // once: a name no element carries empties its target ("Could not find position element").
  static void ResolveTargets(CreatureObj* creature);

  // Holders of objects that the game control's factories make: the holder's old object is
  // deleted and the holder takes the new one, or none when the factory gives none (without a
  // game control the engine's own classes are made).
  static void CreateDamageValues(std::unique_ptr<DamageValues>& holder);
  static void CreateActionAttack(std::unique_ptr<ActionAttack>& holder);
  // The holder takes a clone of the source (its make-same-class and copy operations); none
  // for a null source.
  template <class T>
  static void CloneInto(std::unique_ptr<T>& holder, const T* source) {
    holder.reset();
    if (!source) return;
    holder.reset(static_cast<T*>(source->Create()));
    if (holder) source->CopyTo(*holder);
  }

  // Attachment.
  static void AttachChild(WorldElem* parentElement, WorldElemGridBase* child);
  // Detaches child from parentElement keeping its world position and height (and its world
  // angle).
  static void DetachChild(WorldElem* parentElement, WorldElemGridBase* child);
  static void DetachFromParent(WorldElem* element);
  // Drops the child entries whose element is gone; answers the count left.
  static int PurgeChildren(WorldElemBase* element);
  // Fades in every living child whose hidden-pending byte is set.
  void StartChildFades();
  // Replaces the element's special-mark marker: an unchanged mark changes nothing (0); the old
  // markers fade out over 0.3 s, and marks 1 to 8 attach the game's marker object of that
  // number at the height above the element. 1 when the mark changed.
  virtual int32_t SetSpecialMark(int16_t mark, float height);

  SmartPtr<WorldElem> creator;
  SmartPtr<WorldElem> experienceReceiver;
  wString name;
  String onUse, onDamage, onInit, onUpdate, dlgPic, autoAction;
  int32_t autoActionCount = -1;
  String editName, infoTxt;
  int16_t uses = -1;
  int16_t sortClass = 0;
  int32_t configEntry = -1;
  int32_t MyRnd = 0;
  Vec3 modelOffset;
  uint8_t reveal = 0, seen = 0, moving = 0, visibleState = 0;
  int16_t specialMark = 0;
  uint8_t hiddenPending = 0;
  uint8_t noCollisions = 0;
  uint8_t alwaysOnGround = 0;
  uint8_t pickUp = 0;
  uint8_t inactive = 0;
  uint8_t solid = 1;
  uint8_t solidForProjectiles = 1;
  uint8_t alwaysUpdatedFlag = 0;
  float baseAngle = 0.0f;
  float heightToFlyAbove = 9999.0f;
  Vec2 targetPivot;
  String sounds[kSoundCount];
  Vec2 pathOrigin;
  Vec2 velocity;
  float turnSpeed = 0.0f;
  Vec2 push;
  float mass = 0.0f;
  float friction[2] = {1000.0f, 1.0f};
  // The active force on neighbours: force / (1 + a1 d + a2 d^2) up to maxDist.
  struct ActForceData {
    float force = 0.0f;
    float attenuation[2] = {0.0f, 0.0f};
    float maxDist = 256.0f;
    float maxDistY = 0.0f;
    uint8_t direction = 0;
    uint8_t pushOutside = 0;
    int32_t flags = -1;
  } actForce;
  double creationTime = 0.0;
  double clock = 0.0;
  double clockStart = 0.0;
  int32_t controllerIndex = -1;
  int32_t party = -2;
  InputCtrl* controller = nullptr;
  ItemBase* itemRecord = nullptr;  // owned
  Inventory* inventory = nullptr;  // owned
  float size = 0.0f;
  float opacity = 0.0f;
  float alpha = 1.0f;
  float movementSize = 0.0f;
  float useSize = 0.0f;
  uint8_t redirectDamageToParent = 0;
  uint8_t canMoveThroughFlags = 0;
  float moveSpeed = 150.0f;
  float spdRot = 5.0f;
  float constantRotation = 0.0f;
  // The floor kind of a walkable element (bits 0 and 1), and whether movers may climb it.
  // Written through SetFloorKind, which keeps the grid's count of floor elements.
  int32_t floorKind = 0;
  uint8_t canClimb = 0;
  // --- values that only the element's record carries so far ---
  String onInventoryTransfer;
  int16_t floatingTextKind = 0;
  float floatingTextStart = 0.0f;
  float sortDistOff = 0.0f;
  float sideSpeed = 0.0f, backSpeed = 0.0f;
  uint8_t discoverFadeOut = 1;
  // The fog of war's discovery fade: its direction (1 in, -1 out, 0 none) and value (0..1).
  int16_t discoveryFadeDirection = 0;
  float discoveryFade = 1.0f;
  float sndRandInterval[2] = {0.0f, 0.0f};
  // The movement path: a spline over path time whose points are relative to pathOrigin while
  // localPathCoords is set. Its loop flag and loop end are "LoopPathEndTime", its
  // interpolation "PathInterpolation" minus 1. pathStartTime is the current path time,
  // pathMoveSpd the path seconds advanced per second (its sign the direction); while pathGoto
  // is set the element stops at pathGotoTime.
  BezierSpline<Vec2> movePath;
  float pathStartTime = 0.0f, pathMoveSpd = 1.0f;
  uint8_t rotateWithPath = 1, localPathCoords = 1, pathGoto = 0;
  float pathGotoTime = 0.0f;
  // Whether the movement follows the path (points and a speed).
  bool FollowsPath() const { return movePath.GetKeyCount() > 0 && pathMoveSpd != 0.0f; }
  // The path's point and direction of travel (not normalised) at path time t.
  Vec2 GetPathPoint(float t, Vec2* tangent) const;
  // The creator's and experience receiver's handles as the last Load read them.
  int32_t creatorHandle = -1, experienceHandle = -1;
  // The configuration keys the element was created with (see ConfigKeyList.h).
  ConfigKeyList configKeys;
  // The sort offset ("SortPos") of the world's draw lists.
  Vec3 sortPos;

  // The placement last received over the network: the position and angle to reach, the time
  // left to reach them and the velocity of the smoothing on the way.
  struct SyncPlacement {
    Vec2 target;
    float targetAngle = 0.0f;
    float remaining = 0.0f;
    Vec2 velocity;
    // Where the smoothing (or the receipt) last put the element: a place elsewhere was given
    // by the element's own game.
    Vec2 placedAt;
  } syncPlacement;
  // Moves a network node's element one frame towards its received placement: a jump when the
  // placement is far or due within the frame, a cubic path for players, a straight line else.
  void UpdateSyncMotion(float dt);

  // --- action hits and the auto action (WorldElemAutoAction.cpp) ---
  // A target hit under an attack's serial number while the action runs.
  struct HitRecord {
    SmartPtr<WorldElem> target;
    int32_t serial = 0;
  };
  std::vector<HitRecord> hitRecords;
  // True when the pair (target, serial) is recorded already; otherwise records it.
  bool CheckAndRecordHit(WorldElem* target, int32_t serial);
  // Fires the parts of the "AutoAction" entry whose points the world clock passes this frame
  // and counts the passes of a limited auto action down.
  void RunAutoAction(float dt);

 protected:
  void ResetWorldElem();

 public:
  // --- update and script hooks ---
  // The damage script "OnDamage:%s": the scripts see the blow's damage when it comes from an
  // enemy or from no one, and none from a friend.
  void RunOnDamageScript(DamageValues* damage, WorldElem* attacker);
  // Counts down to the next random sound ("sndRand", slot 8); below 0 a new interval is drawn.
  float randomSoundTimer = -1.0f;
  static constexpr int kSoundUse = 2, kSoundAmbient = 5, kSoundMoving = 6, kSoundRandom = 8;
};
