/*
 * Holds the shared behaviour of elements in the world: their defaults, copying, ground height,
 * draw opacity, hits, sounds, timed rotation and life span, and the tree of attached children. An
 * element owns its inventory and item record through raw pointers, so resetting, copying and
 * destroying have to keep to one order: free first, then reset, then clone. Angles and life spans
 * are kept against the game time instead of being counted down. Parent and child links are held on
 * both sides and are changed together by the attach and detach functions. Many methods ask the
 * world or its game control and fall back to a plain result when there is none.
 */
#include "world/objects/WorldElem.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "engine/gfx/RVM_Gfx.h"
#include "game/control/GameCtrl.h"
#include "game/control/Localisation.h"
#include "game/data/ActionAttack.h"
#include "game/data/DamageValues.h"
#include "game/data/Inventory.h"
#include "game/data/Item.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"
#include "world/objects/CopyFields.h"
#include "world/objects/ItemObj.h"
#include "world/objects/SceneObject.h"

// The order of the tests decides. -1 is hostile to everyone, itself and -2 included; -2 is then at
// peace with the rest. Equal parties are friends, and so are -3 and a positive party. What is left
// is hostile, for example 1 against 2, or -3 against 0. Swapping a and b gives the same answer.
bool CombatTeamsHostile(int32_t a, int32_t b) {
  if (a == -1 || b == -1) return true;
  if (a == -2 || b == -2) return false;
  if (a == b) return false;
  if ((a == -3 && b > 0) || (a > 0 && b == -3)) return false;
  return true;
}

WorldElem::WorldElem() {
  SetClassName("WorldElem");
  ResetWorldElem();
}

// The delegated constructor sets the generic type, so the given type has to be stored after it.
WorldElem::WorldElem(int type) : WorldElem() { elementType = int16_t(type); }

WorldElem::~WorldElem() {
  // The element is the owner of both objects. The world is told last, while the members of this
  // class still exist.
  delete inventory;
  inventory = nullptr;
  delete itemRecord;
  itemRecord = nullptr;
  if (world) world->ForgetElement(this);
}

// Sets the defaults without touching the inventory or the item record. A caller that reuses a
// living element must free those first, as ResetForReuse does.
void WorldElem::ResetWorldElem() {
  elementType = kElemGeneric;
  creator = nullptr;
  experienceReceiver = nullptr;
  name = "*nonmame*";
  onUse.Free();
  onDamage.Free();
  onInit.Free();
  onUpdate.Free();
  dlgPic.Free();
  autoAction.Free();
  autoActionCount = -1;
  editName.Free();
  infoTxt.Free();
  uses = -1;
  sortClass = 0;
  configEntry = -1;
  modelOffset = {};
  reveal = seen = moving = visibleState = 0;
  specialMark = 0;
  hiddenPending = 0;
  noCollisions = 0;
  alwaysOnGround = 0;
  pickUp = 0;
  inactive = 0;
  solid = 1;
  solidForProjectiles = 1;
  alwaysUpdatedFlag = 0;
  baseAngle = 0.0f;
  heightToFlyAbove = 9999.0f;
  targetPivot = {};
  for (String& s : sounds) s.Free();
  push = {};
  mass = 0.0f;
  friction[0] = 1000.0f;
  friction[1] = 1.0f;
  actForce = ActForceData();
  clock = 0.0;
  clockStart = 0.0;
  controllerIndex = -1;
  party = -2;
  // Follows the change of party directly, as it does in the assignment operator.
  NoteSideChange();
  controller = nullptr;
  size = 0.0f;
  opacity = 0.0f;
  alpha = 1.0f;
  movementSize = 0.0f;
  useSize = 0.0f;
  redirectDamageToParent = 0;
  canMoveThroughFlags = 0;
  moveSpeed = 150.0f;
  spdRot = 5.0f;
  constantRotation = 0.0f;
  // Goes through the setter so that an element already filed in a grid cell also leaves that
  // cell's list of floor elements.
  SetFloorKind(0);
  canClimb = 0;
  onInventoryTransfer.Free();
  floatingTextKind = 0;
  floatingTextStart = 0.0f;
  sortDistOff = 0.0f;
  sideSpeed = backSpeed = 0.0f;
  discoverFadeOut = 1;
  discoveryFadeDirection = 0;
  discoveryFade = 1.0f;
  sndRandInterval[0] = sndRandInterval[1] = 0.0f;
  randomSoundTimer = -1.0f;
  movePath.Clear();
  movePath.interpolation = 1;
  movePath.loop = false;
  movePath.loopEnd = 0.0f;
  pathStartTime = pathGotoTime = 0.0f;
  pathMoveSpd = 1.0f;
  rotateWithPath = localPathCoords = 1;
  pathGoto = 0;
  pathOrigin = {};
  creatorHandle = experienceHandle = -1;
}

void WorldElem::ResetForReuse() {
  delete inventory;
  inventory = nullptr;
  delete itemRecord;
  itemRecord = nullptr;
  ResetWorldElem();
}

void WorldElem::Error(const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  // vsnprintf cuts a longer message at 1023 characters and still ends it with a zero.
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  // The finished text is passed as an argument and not as the format, so a percent sign in it is
  // not read a second time.
  ErrorClass::Error("%s: %s", cfgID.CStr(), message);
}

float WorldElem::GetGroundZ() {
  // A carried element leaves its ground to the base class and does not use the cache below.
  if (parent.Get()) return WorldElemGridBase::GetGroundZ();
  if (changed) {
    // Mode 0 lets UpdateGround find the ground, mode 2 fixes it at 0, and other values take the
    // bare floor height. The last two also clear the ground flags. The result holds until changed
    // is set again.
    if (alwaysOnGround == 0) {
      const Vec2 p = GetPos();
      UpdateGround(p.x, p.y);
    } else if (alwaysOnGround == 2) {
      groundZ = 0.0f;
      groundFlags = 0;
    } else {
      const Vec2 p = GetPos();
      groundZ = world ? world->FloorHeightAt(p.x, p.y) : 0.0f;
      groundFlags = 0;
    }
    changed = 0;
  }
  return groundZ;
}

bool WorldElem::CanStepOnto(float px, float py) {
  // For a carried element the parent decides, so its own alwaysOnGround is not looked at.
  if (WorldElemBase* p = parent.Get()) return p->CanStepOnto(px, py);
  if (alwaysOnGround) return false;
  return WorldElemGridBase::CanStepOnto(px, py);
}

void WorldElem::SetAlpha(float value, bool withChildren) {
  // Kept apart from the fade values: GetDrawAlpha multiplies it in, while GetOpacity leaves it
  // out.
  alpha = value;
  if (!withChildren) return;
  for (int i = 0; i < children.GetCount(); ++i)
    if (WorldElemGridBase* child = children.GetAt(i)->Get()) child->SetAlpha(value, true);
}

void WorldElem::UpdateFade(float dt) {
  // Neither a resting fade nor a step of no time can change the value, so the base update is
  // skipped.
  if (fadeSpeed == 0.0f || dt == 0.0f) return;
  WorldElemGridBase::UpdateFade(dt);
}

float WorldElem::GetOpacity() const {
  // Both fades multiply: a half faded element that is half discovered has an opacity of 0.25. The
  // clamp catches fade values that overshoot 0 or 1.
  const float v = fadeValue * discoveryFade;
  return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

float WorldElem::GetDrawAlpha(float groundHeight) {
  // Opacity, alpha, the fade at the view's edge and the back-draw factor are multiplied. Without a
  // world the last two are left out.
  float a = GetOpacity() * alpha;
  if (!world) return a;
  const Vec2 p = GetPos();
  const Vec3 look = world->GetCameraEye() + world->GetCameraViewVector();
  a *= world->GetViewEdgeFade(p, vsize, Vec2{look.x, look.y});
  if (backDraw < 1.0f) {
    const float facing = GetRootAngle();
    const float w =
        world->GetBackDrawFactor(Vec3{p.x, p.y, GetZ() + groundHeight}, Vec3{std::cos(facing), std::sin(facing), 0.0f});
    // Blends from backDraw at w = 0 to the full alpha at w = 1: with backDraw 0.2, a w of 0.5
    // gives 1 - 0.5 * 0.8 = 0.6. A backDraw of 1 would change nothing, hence the test above.
    a *= 1.0f - (1.0f - w) * (1.0f - backDraw);
  }
  return a;
}

bool WorldElem::SetUseState(int state, bool jump) {
  auto* item = dynamic_cast<ItemObj*>(this);
  // The sound below belongs to a change that took place, so an element that is no item, or an item
  // that refuses the state, returns before it.
  if (!item || !item->SetAniDirection(state, jump)) return false;
  if (!sounds[2].IsEmpty() && world) {
    const Vec2 p = GetPos();
    world->QueueSoundEvent(sounds[2], -1, this, p.x, p.y, true);
  }
  return true;
}

bool WorldElem::IsHostileTo(WorldElemBase* other, bool askBack) {
  WorldElem* o = other ? other->AsWorldElem() : nullptr;
  // What is not a WorldElem has no party to compare and counts as hostile.
  if (!o) return true;
  const int32_t p = o->GetParty(), q = GetParty();
  // Tested before q, so two elements of party -4 are not hostile to one another, while -4 is
  // hostile to other parties.
  if (p == -4) return false;
  if (q == -4) return true;
  // The other side may judge differently, and its hostility is enough. Passing false keeps the two
  // from asking each other without end.
  if (askBack && o->IsHostileTo(this, false)) return true;
  return CombatTeamsHostile(p, q);
}

bool WorldElem::IsTargetable() {
  GameCtrl* ctrl = world ? world->gameCtrl : nullptr;
  // Without a game control nothing is targetable.
  return ctrl ? ctrl->IsObjectTargetable(this) : false;
}

void WorldElem::SetScriptTemp(int index, float value) {
  WorldElemBase::SetScriptTemp(index, value);
  // The item record carries the element's script values wherever the item goes: into an
  // inventory and, with the element's synchronisation, to the other players.
  if (itemRecord && index >= 0 && index < kScriptValueCount) itemRecord->extraValues[index] = value;
}

// Builds the damage of one attack, or the plain values when attack is null. The caller takes
// ownership of the returned pointer, which can be null.
DamageValues* WorldElem::CreateDamage(const ActionAttack* attack) {
  std::unique_ptr<DamageValues> values;
  CreateDamageValues(values);
  if (!values || !attack) return values.release();
  if (GameCtrl* ctrl = GetGameCtrl()) ctrl->FillAttackDamageValues(values.get(), attack, this);
  // Scaling comes after the game control has filled in the values, so that the attack's factors
  // act on the filled values.
  ScaleByAttack(*values, *attack);
  return values.release();
}

void WorldElem::ScaleByAttack(DamageValues& values, const ActionAttack& attack) {
  // The pair is a factor and an addition: a value of 10 with the pair 1.5 and 2 becomes 17, and
  // the pair 1 and 0 leaves it unchanged.
  auto scale = [](float& value, const float pair[2]) { value = pair[0] * value + pair[1]; };
  scale(values.knockback, attack.knockback);
  scale(values.knockdown, attack.knockdown);
  scale(values.stun, attack.stun);
  scale(values.stunTime, attack.stunTime);
  scale(values.freeze, attack.freeze);
  scale(values.slow, attack.slow);
}

void WorldElem::CreateDamageValues(std::unique_ptr<DamageValues>& holder) {
  // Frees the old values before the new ones are made; the second reset alone would hold both for
  // a moment.
  holder.reset();
  // The game control chooses the concrete type; without one the default type stands in.
  holder.reset(g_GameCtrl ? g_GameCtrl->NewDamageValues() : new DamageValues_Default);
}

void WorldElem::CreateActionAttack(std::unique_ptr<ActionAttack>& holder) {
  holder.reset();
  holder.reset(g_GameCtrl ? g_GameCtrl->NewActionAttack() : new ActionAttack);
}

void WorldElem::ReceiveHit(DamageValues* damage, WorldElem* attacker, const Vec2* position, const Vec2* direction,
                           const ActionEntryBase* attackInfo, int recipientId) {
  if (attacker && damage) attacker->OnHitDealt(this, damage);
  // With redirection on, the parent takes the push, the script and the sound in place of this
  // element. If the parent is missing or no WorldElem, the hit is handled here after all.
  if (redirectDamageToParent) {
    if (WorldElem* p = dynamic_cast<WorldElem*>(parent.Get())) {
      p->ReceiveHit(damage, attacker, position, direction, attackInfo, recipientId);
      return;
    }
  }
  // The knock-back push along the hit's direction; a player character is moved only where it
  // is controlled.
  if (damage && direction && damage->knockback != 0.0f && world) {
    Vec2 d = *direction;
    const float length = Length(d);
    GameCtrl* control = world->gameCtrl;
    // A direction of zero length cannot be normalised and gives no push. Otherwise the direction
    // is brought to length 1, so (3, 4) with a knockback of 10 moves the element by (6, 8).
    if (length > 0.0f && (!IsPlayer() || (control && control->IsLocalControl()))) {
      d = d / length;
      // The push may meet a contact script that ends the element.
      const SmartGuard self(this);
      world->MoveBy(this, 0.0f, 1, nullptr, nullptr, false, d.x * damage->knockback, d.y * damage->knockback);
      // The members must not be touched once the element is gone, so the damage script and the hit
      // sound are dropped too.
      if (!self) return;
    }
  }
  RunOnDamageScript(damage, attacker);
  PlayHitSound(attackInfo ? attackInfo->sndHit.CStr() : nullptr);
}

void WorldElem::AddExperience(float amount, int value) {
  // A plain element keeps no experience itself: it passes the amount on, and without a receiver
  // the amount is lost.
  if (WorldElem* receiver = experienceReceiver.Get()) receiver->AddExperience(amount, value);
}

int WorldElem::GetLevel() {
  GameCtrl* ctrl = world ? world->gameCtrl : nullptr;
  return ctrl ? ctrl->GetAreaLevel(0.5f) : 0;
}

void WorldElem::AddPush(float px, float py) {
  // Massless elements cannot be pushed, which is the state after a reset. For the others the push
  // is divided by the mass: 10 on a mass of 2 adds 5.
  if (mass <= 0.0f) return;
  push.x += px / mass;
  push.y += py / mass;
}

bool WorldElem::OnInit() {
  // While silentCreation is above zero the world creates elements without their init scripts. The
  // return value tells whether a script was started.
  if (!world || world->silentCreation > 0 || onInit.IsEmpty()) return false;
  String label;
  label.Format("OnInit:%s", cfgID.CStr());
  world->RunInlineScript(onInit, this, 0.0f, 1, label, 255);
  return true;
}

bool WorldElem::IsPointInReach(float px, float py, float extra) {
  const Vec2 p = GetPos();
  return std::hypot(px - p.x, py - p.y) <= GetRadiusForHits() + extra;
}

wString WorldElem::GetDisplayName() const {
  if (name.IsEmpty()) return name;
  // The lookup works on a copy, so a failed one still returns the untouched name.
  wString translated = name;
  if (GetDBText(translated, "Names", "content")) return translated;
  return name;
}

WorldElem* WorldElem::GetOwnerCreature() {
  WorldElem* e = this;
  // Climbs from creator to creator until it meets a creature or an element without a creator; the
  // result need not be a creature. The limit of 1000 steps ends the climb if the links form a
  // circle.
  for (int guard = 0; guard < 1000 && e->elementType != kElemCreature && e->creator; ++guard) e = e->creator.Get();
  return e;
}

Vec2 WorldElem::GetDirection() const {
  const float a = GetAngle();
  return {std::cos(a), std::sin(a)};
}

void WorldElem::SetConstantRotation(float speed) {
  const double t = GetGameTime();
  // Chooses a new base angle so that base + speed * time stays the same at this moment and the
  // element does not jump. With base 1, speed 0.5 and time 10 the angle is 6; for a new speed of
  // 0.2 the base becomes 1 + 0.3 * 10 = 4, and 4 + 0.2 * 10 is 6 again. The old speed is needed
  // here, so it is replaced afterwards.
  SetFacing(float(double(baseAngle) + double(constantRotation - speed) * t));
  constantRotation = speed;
}

void WorldElem::SetLifeSpan(double seconds) {
  for (int i = 0; i < children.GetCount(); ++i) {
    WorldElemGridBase* child = children.GetAt(i)->Get();
    // Attached walls and effects keep their own life time.
    if (!child || child->elementType == kElemWall || child->elementType == kElemEffect) continue;
    // WorldElem children pass the span on to their own children through the same method; simpler
    // ones just get a death time.
    if (WorldElem* e = dynamic_cast<WorldElem*>(child)) e->SetLifeSpan(seconds);
    else child->SetDeathTime(seconds);
  }
  // Stored as a point in game time: 5 seconds set at time 100 gives 105, from which GetLifeSpan
  // works out the rest.
  timeOfDeath = GetGameTime() + seconds;
}

double WorldElem::GetLifeSpan() const {
  // -1 means that no end is set, while 0 means that the end has been reached.
  if (timeOfDeath <= 0.0) return -1.0;
  const double rest = timeOfDeath - GetGameTime();
  return rest > 0.0 ? rest : 0.0;
}

Vec3 WorldElem::GetPos3D() {
  const Vec2 p = GetPos();
  return {p.x, p.y, GetZ() + GetGroundZ()};
}

Vec2 WorldElem::GetPathPoint(float t, Vec2* tangent) const {
  Vec2 p = movePath.Evaluate(t);
  if (localPathCoords) p = p + pathOrigin;
  // The path's offset is constant and so does not enter the derivative. Callers that do not need
  // the tangent pass null.
  if (tangent) *tangent = movePath.EvaluateDerivative(t);
  return p;
}

float WorldElem::GetSyncAngle() {
  GameCtrl* game = world ? world->gameCtrl : nullptr;
  if (!game || !game->IsMultiplayer()) return GetAngle();
  // While a synchronised placement is still being approached, the angle it is heading for counts,
  // not the one reached so far.
  float a = syncPlacement.remaining > 0.0f ? syncPlacement.targetAngle : angle;
  WorldElemBase* p = parent.Get();
  if (p && p->elementType != kElemNone && p->elementType != kElemWall && p->elementType != kElemEffect)
    if (auto* carrier = dynamic_cast<WorldElem*>(p)) a += carrier->GetSyncAngle();
  return WrapAngle(a);
}

void WorldElem::ShowText(const wString& text, int kind) {
  floatingText = text;
  floatingTextKind = int16_t(kind);
  floatingTextStart = float(GetGameTime());
}

void WorldElem::CopySetupFrom(const WorldElem& t) {
  // The old pointers are dropped without being freed. The caller must have released them before,
  // as AssignKeepingType does through ResetForReuse.
  itemRecord = nullptr;
  inventory = nullptr;
  if (t.itemRecord) {
    GameCtrl* ctrl = world && world->gameCtrl ? world->gameCtrl : g_GameCtrl;
    itemRecord = ctrl ? ctrl->NewItem() : new ItemBase();
    if (itemRecord) t.itemRecord->CopyTo(*itemRecord);
  }
  if (t.inventory) {
    int width = 0, height = 0;
    t.inventory->GetGridSize(width, height);
    // A grid of 4 by 3 gives 12 slots; an inventory without a grid takes the template's slot
    // count. Size and kind are taken over here, the items in the slots are not.
    CreateInventory(width || height ? width * height : t.inventory->GetSlotCount());
    if (width || height) inventory->SetGridSize(width, height);
    // Replaces the kind that CreateInventory chose from this element's own type and party.
    inventory->kind = t.inventory->kind;
  }
}

// Leaves out the inventory and the item record: with their raw pointers copied, two elements would
// delete the same object. AssignKeepingType makes separate ones through CopySetupFrom.
WorldElem& WorldElem::operator=(const WorldElem& o) {
  using Self = WorldElem;
  if (&o == this) return *this;
  CopyElementBase(o);
  CopyFields(*this, o, &Self::creator, &Self::experienceReceiver, &Self::name, &Self::onUse, &Self::onDamage,
             &Self::onInit, &Self::onUpdate, &Self::dlgPic, &Self::autoAction, &Self::autoActionCount, &Self::editName,
             &Self::infoTxt, &Self::uses, &Self::sortClass, &Self::configEntry, &Self::MyRnd, &Self::modelOffset,
             &Self::reveal, &Self::seen, &Self::moving, &Self::visibleState, &Self::specialMark, &Self::hiddenPending,
             &Self::noCollisions, &Self::alwaysOnGround, &Self::pickUp, &Self::inactive, &Self::solid,
             &Self::solidForProjectiles, &Self::alwaysUpdatedFlag, &Self::baseAngle, &Self::heightToFlyAbove,
             &Self::targetPivot);
  for (int i = 0; i < kSoundCount; ++i) sounds[i] = o.sounds[i];
  CopyFields(*this, o, &Self::pathOrigin, &Self::velocity, &Self::turnSpeed, &Self::push, &Self::mass);
  friction[0] = o.friction[0];
  friction[1] = o.friction[1];
  CopyFields(*this, o, &Self::actForce, &Self::creationTime, &Self::clock, &Self::clockStart, &Self::party);
  NoteSideChange();
  CopyFields(*this, o, &Self::size, &Self::opacity, &Self::alpha, &Self::movementSize, &Self::useSize,
             &Self::redirectDamageToParent, &Self::canMoveThroughFlags, &Self::moveSpeed, &Self::spdRot,
             &Self::constantRotation);
  // Set through the setter and not in the field lists, because the list of floor elements in the
  // grid cell has to follow the change.
  SetFloorKind(o.floorKind);
  CopyFields(*this, o, &Self::canClimb, &Self::floatingText, &Self::onInventoryTransfer, &Self::floatingTextKind,
             &Self::floatingTextStart, &Self::sortDistOff, &Self::sideSpeed, &Self::backSpeed, &Self::discoverFadeOut,
             &Self::discoveryFadeDirection, &Self::discoveryFade);
  sndRandInterval[0] = o.sndRandInterval[0];
  sndRandInterval[1] = o.sndRandInterval[1];
  CopyFields(*this, o, &Self::movePath, &Self::pathStartTime, &Self::pathMoveSpd, &Self::rotateWithPath,
             &Self::localPathCoords, &Self::pathGoto, &Self::pathGotoTime, &Self::creatorHandle,
             &Self::experienceHandle, &Self::configKeys, &Self::sortPos, &Self::syncPlacement, &Self::hitRecords,
             &Self::randomSoundTimer);
  // The position may have moved the element into another cell of its world's grid.
  if (world) UpdateGridCell();
  return *this;
}

void WorldElem::AssignKeepingType(const WorldElem& other) {
  if (&other == this) return;
  // Type and class name are put aside first, since the reset makes the type generic. They are
  // written back at the end, after the steps that may change them.
  const int16_t type = elementType;
  const String className = GetClassName();
  // Frees the old inventory and item record, so that CopySetupFrom below can overwrite the
  // pointers without a leak.
  ResetForReuse();
  *this = other;
  CopySetupFrom(other);
  elementType = type;
  SetClassName(className.CStr());
}

bool WorldElem::IsMeshOnScreen() {
  if (!g_Gfx) return false;
  const Vec2 p = GetPos();
  // Tests a sphere of radius vsize around the element's position above its ground.
  return g_Gfx->IsSphereVisible(p.x, p.y, GetZ() + GetGroundZ(), vsize) != 0;
}

bool WorldElem::ShouldDraw() {
  if (world && !world->lightingOff && world->fogOfWar != 0 && !SceneObject::IsOnScreen(*this)) return false;
  // An element in shadow range skips both view tests, so it is drawn even when it stands outside
  // the view itself.
  if (!IsInShadowRange()) {
    const Vec2 p = GetPos();
    if (world && world->GetDistanceOutsideView(p.x, p.y) > vsize) return false;
    if (!IsMeshOnScreen()) return false;
  }
  // An element with this flag, such as the marker made by SetSpecialMark, is drawn only under
  // local control.
  if (hiddenPending) {
    GameCtrl* game = GetGameCtrl();
    return game && game->IsLocalControl();
  }
  return true;
}

Vec3 WorldElem::GetPosAndZ() const {
  const Vec2 p = GetPos();
  // The height here is the element's own z without the ground, unlike in GetPos3D.
  return {p.x, p.y, GetZ()};
}

Vec2 WorldElem::GetTargetPoint() const {
  const Vec2 p = GetPos();
  const double a = GetAngle();
  // Without a pivot (most elements) the turned offset is a pair of zeros, which leave a
  // coordinate other than zero as it is: the point is the position, without the sine and
  // cosine. (A zero coordinate or an angle that is no number takes the sum as written.)
  if (targetPivot.x == 0.0f && targetPivot.y == 0.0f && p.x != 0.0f && p.y != 0.0f && std::isfinite(a) &&
      std::isfinite(p.x) && std::isfinite(p.y))
    return p;
  // Turns the pivot by the element's angle and adds it to the position: a pivot of (10, 0) at a
  // quarter turn lies 10 units along y.
  const double c = std::cos(a), s = std::sin(a);
  return {float(p.x + targetPivot.x * c - targetPivot.y * s), float(p.y + targetPivot.y * c + targetPivot.x * s)};
}

void WorldElem::PlaySound(int index, int value) {
  // A wrong index is reported as an error, whereas an empty sound entry below is normal and stays
  // silent.
  if (index < 0 || index >= kSoundCount) {
    Error("Invalid sound index: %i!", index);
    return;
  }
  if (sounds[index].IsEmpty() || !world) return;
  const Vec2 p = GetPos();
  world->QueueSoundEvent(sounds[index], value, this, p.x, p.y, true);
}

float WorldElem::GetStopTime(float speed) const {
  if (mass <= 0.0f) return 0.0f;
  const float f1 = friction[0], f2 = friction[1];
  // Without the speed-dependent part the braking is constant and the time is a plain quotient; the
  // formula below would divide by zero.
  if (f2 == 0.0f) return f1 > 0.0f ? speed / (f1 * mass) : 0.0f;
  // The time until speed / mass falls to 0 when it drops at the rate f1 + f2 * (speed / mass).
  // With friction 1000 and 1, a mass of 1 and a speed of 1000 this is -ln(1000 / 2000), about
  // 0.69.
  return std::log(f1 / (f2 * speed / mass + f1)) * (-1.0f / f2);
}

void WorldElem::CreateInventory(int size) {
  // Replaces an inventory the element already has, and the old one's contents go with it.
  delete inventory;
  inventory = new Inventory();
  inventory->slotCount = size;
  inventory->owner = this;
  // Creatures of the player's party take quest items regardless of room.
  if (IsCreature()) inventory->kind = GetParty() == 1 ? Inventory::kKindCharacter : 2;
}

void WorldElem::ReleaseFromController() {
  // The entry at the element's index is freed when it names the element.
  if (InputCtrl* c = controller) {
    SmartPtr<WorldElem>* entry = c->elements.GetSlot(controllerIndex);
    // The slot is compared with this element first, since a stale index could otherwise remove
    // another element's entry.
    if (entry && entry->Get() == this) c->RemoveElementAt(controllerIndex);
  }
  // The element's own link is cleared even when the controller's list did not name it.
  controller = nullptr;
  controllerIndex = -1;
}

// --- attachment -------------------------------------------------------------------------------

int WorldElem::PurgeChildren(WorldElemBase* element) {
  if (!element) return 0;
  // Runs backwards so that deleting an entry does not shift those still to be visited. Entries go
  // empty when their element is gone; the return value counts the ones that remain.
  for (int i = element->children.GetCount() - 1; i >= 0; --i) {
    const int slot = element->children.GetIdAt(i);
    if (!element->children.GetSlot(slot)->Get()) element->children.Delete(slot);
  }
  return element->children.GetCount();
}

void WorldElem::AttachChild(WorldElem* parentElement, WorldElemGridBase* child) {
  if (!parentElement || !child) return;
  if (child == static_cast<WorldElemGridBase*>(parentElement)) {
    parentElement->Error("Object can not attach itself");
    return;
  }
  // Attaching the parent's own tree under it would make a parent cycle.
  if (WorldElemGridBase::SharesRoot(parentElement, child)) {
    parentElement->Error("Object can not attach its own parent");
    return;
  }
  PurgeChildren(parentElement);
  // The root of the child's tree is attached, not the child itself, so something already carried
  // brings its carrier along.
  WorldElemGridBase* root = child->GetRootParent(true);
  const int slot = parentElement->children.Add();
  // Both directions of the link are set together: the parent's list names the root, and the root
  // names the parent.
  parentElement->children.GetSlot(slot)->Set(root);
  root->parent = parentElement;
  // Follows the linking, so that the update already sees the new parent.
  child->UpdateChildren();
}

void WorldElem::DetachChild(WorldElem* parentElement, WorldElemGridBase* child) {
  if (!parentElement || !child) return;
  // Searches the direct children; an element further down the tree is not found and leads to the
  // warning.
  int found = -1;
  for (int i = 0; i < parentElement->children.GetCount(); ++i) {
    const int slot = parentElement->children.GetIdAt(i);
    if (parentElement->children.GetSlot(slot)->Get() == child) {
      found = slot;
      break;
    }
  }
  if (found < 0) {
    parentElement->Warning("Object for detachment not found!");
    return;
  }
  // Position, height and angle are read while the parent still counts in them. Once the link is
  // cut they are set again as the child's own, so that it stays where it was.
  const Vec2 worldPos = child->GetPos();
  const float worldZ = child->GetZ();
  const float worldAngle = child->GetAngle();
  // The child starts out with the ground its parent stood on.
  child->groundFlags = parentElement->groundFlags;
  child->groundZ = parentElement->groundZ;
  child->SetPos(parentElement->x, parentElement->y);
  child->SetZ(parentElement->z);
  child->parent = nullptr;
  parentElement->children.Delete(found);
  child->SetPos(worldPos.x, worldPos.y);
  child->SetZ(worldZ);
  // The child keeps its world angle.
  child->SetAngle(worldAngle);
  child->UpdateChildren();
}

void WorldElem::DetachFromParent(WorldElem* element) {
  if (!element) return;
  if (WorldElem* p = dynamic_cast<WorldElem*>(element->parent.Get())) DetachChild(p, element);
  // Cleared here as well, for a parent that is no WorldElem or whose list did not contain the
  // element.
  element->parent = nullptr;
}

int32_t WorldElem::SetSpecialMark(int16_t mark, float height) {
  // Returns 0 when nothing changes and 1 once the mark has been replaced, even if no marker object
  // comes of it.
  if (mark == specialMark) return 0;
  specialMark = mark;
  // Must run before the new marker is made: it fades the children whose hiddenPending is set, and
  // the new marker gets that flag below.
  StartChildFades();
  GameCtrl* ctrl = world ? world->gameCtrl : nullptr;
  // Marks 1 to 8 have an object name, stored from index 0, so mark 3 reads entry 2. Other values
  // just remove the old marker.
  if (mark < 1 || mark > 8 || !ctrl) return 1;
  const String& name = ctrl->gameConstants.specialMark[mark - 1];
  if (name.IsEmpty()) return 1;
  const Vec2 p = GetPos();
  const float position[2] = {p.x, p.y};
  WorldElemGridBase* made = ctrl->GetWorldObjectDef(name.CStr(), nullptr, true, false, true, false, 0.0f, position,
                                                     height, this, -1);
  if (auto* marker = dynamic_cast<WorldElem*>(made)) {
    marker->SetAngle(0.0f);
    // A marker on a hidden scene object starts hidden as well.
    if (auto* shown = dynamic_cast<SceneObject*>(marker))
      if (auto* own = dynamic_cast<SceneObject*>(this)) shown->visible = own->visible;
    // Lets the next StartChildFades recognise this child as a marker.
    marker->hiddenPending = 1;
  }
  return 1;
}

void WorldElem::StartChildFades() {
  if (!world) return;
  for (int i = 0; i < children.GetCount(); ++i) {
    WorldElem* child = dynamic_cast<WorldElem*>(children.GetAt(i)->Get());
    if (!child || !child->hiddenPending) continue;
    // Cleared before the fade starts, so a second change of mark does not start it again for the
    // same child.
    child->hiddenPending = 0;
    world->SetObjFade(child, 0.3f, true);
  }
}

void WorldElem::SetFloorKind(int32_t kind) {
  // Read before the assignment, because the filing below is needed only when the answer changes,
  // not when one floor kind replaces another.
  const bool was = IsFloorElement();
  floorKind = kind;
  // Filed in a cell, the element enters or leaves that cell's list of floor elements.
  if (was != IsFloorElement() && world && cellListIndex >= 0) world->UpdateFloorFiling(this);
}
