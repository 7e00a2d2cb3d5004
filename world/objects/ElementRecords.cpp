// The records of the grid base, the element base and the generic element: what savegames,
// level states and the object synchronisation write of an element and read back. A record is
// the concatenation of its class chain's parts, base first; fields that a file of an older
// version does not hold keep the values the element had before the load.

#include <cmath>
#include <cstring>
#include <utility>

#include "core/File.h"
#include "core/Random.h"
#include "engine/scene/RVM_3dScene.h"
#include "game/control/GameCtrl.h"
#include "game/data/DamageValues.h"
#include "game/data/Inventory.h"
#include "game/data/Item.h"
#include "world/control/WorldCtrl.h"
#include "world/objects/EffectObj.h"
#include "world/objects/ElementRecords.h"
#include "world/objects/EventObj.h"
#include "world/objects/ItemObj.h"
#include "world/objects/SceneObject.h"
#include "world/objects/VSD_WallIntern.h"
#include "world/objects/WorldElem.h"

// Packs a reference into 32 bits: the low 24 bits hold the object id and the top byte holds the
// element type. Type 2 with id 5 gives 0x02000005. A null element gives -1. Higher bits of the id
// are cut off, so ids have to stay below 2^24 to come back unchanged.
int32_t ElementHandleOf(const WorldElemGridBase* element) {
  if (!element) return -1;
  const uint32_t id = uint32_t(element->objectId) & 0xFFFFFFu;
  return int32_t(id | (uint32_t(uint8_t(element->elementType)) << 24));
}

// Writes the packed handle, four bytes for any element. A null reference skips the check and is
// written as -1, so the record keeps its length.
void SaveElemPtr(File& file, const WorldElemGridBase* element) {
  // The dedicated server checks that the reference names what world control holds under that
  // id: a stale reference would reach every client. Walls and effects are not checked; a
  // light is looked up in the light table, whose slots its id numbers.
  if (element && element->elementType != kElemNone && element->elementType != kElemWall &&
      element->elementType != kElemEffect) {
    GameCtrl* game = element->GetGameCtrl();
    if (game && game->IsDedicatedServer()) {
      WorldCtrl& world = game->GetWorld();
      const int32_t id = element->objectId;
      const WorldElemGridBase* held = nullptr;
      if (element->elementType == kElemLight) held = world.lights.GetSlot(id);
      else held = world.elements.GetSlot(id);
      if (held != element) game->Error("SaveElemPtr: Invalid pointer");
    }
  }
  file.Write(ElementHandleOf(element));
}

namespace {

// Moves past bytes of older records by reading them into a scratch buffer in blocks: 100 bytes are
// read as 64 and then 36. A count of zero or less reads nothing.
void Skip(File& file, int32_t count) {
  uint8_t scratch[64];
  while (count > 0) {
    const int32_t n = count > int32_t(sizeof scratch) ? int32_t(sizeof scratch) : count;
    file.Read(scratch, n);
    count -= n;
  }
}

}  // namespace

// --- grid base -----------------------------------------------------------------------------

void WorldElemGridBase::SaveGridFields(File& file, bool forNetwork, bool withPosition) {
  // Effects pass false here: they write their own m_Origin instead of x and y, and their load must
  // pass false as well.
  if (withPosition) {
    file.Write(x);
    file.Write(y);
  }
  file.Write(z);
  file.Write(backDraw);
  SaveElemPtr(file, parent.Get());
  // vsize and groundZ are left out of the network record. Nothing in the record marks this, so
  // writer and reader must be called with the same forNetwork value, or every later field is read
  // from the wrong place.
  if (!forNetwork) file.Write(vsize);
  file.Write(timeOfDeath);
  file.Write(fadeValue);
  file.Write(fadeSpeed);
  if (!forNetwork) file.Write(groundZ);
  file.Write(groundFlags);
}

// Reads the fields in the order of SaveGridFields. The two must be changed together, with a
// version test for any new field, because the record carries no field names or lengths.
void WorldElemGridBase::LoadGridFields(File& file, bool forNetwork, bool withPosition) {
  if (withPosition) {
    float px = 0.0f, py = 0.0f;
    file.Read(px);
    file.Read(py);
    // The position goes through the virtual SetPos instead of straight into x and y, so an element
    // class with its own placement code takes part.
    SetPos(px, py);
  }
  file.Read(z);
  file.Read(backDraw);
  // Only the packed handle is kept at this point. The pointer is cleared so that no parent from
  // before the load stays in place while the handle waits to be turned into a reference.
  file.Read(parentHandle);
  parent = nullptr;
  if (!forNetwork) file.Read(vsize);
  file.Read(timeOfDeath);
  file.Read(fadeValue);
  file.Read(fadeSpeed);
  if (!forNetwork) file.Read(groundZ);
  // This one version holds the flags as 32 bits. All four bytes must be taken from the file
  // although only the low byte is used, otherwise the next field would start three bytes too
  // early.
  if (file.GetVersion() == 267) {
    int32_t wide = 0;
    file.Read(wide);
    groundFlags = uint8_t(wide & 0xFF);
  } else {
    file.Read(groundFlags);
  }
}

void WorldElemGridBase::Save(File& file, bool forNetwork) { SaveGridFields(file, forNetwork, true); }
void WorldElemGridBase::Load(File& file, bool forNetwork) { LoadGridFields(file, forNetwork, true); }

// --- element base --------------------------------------------------------------------------

void WorldElemBase::Save(File& file, bool forNetwork) {
  // WorldElemBase::Load does not read this string. Whoever loads a savegame record must have taken
  // it from the file before calling Load.
  if (!forNetwork) file.WriteString(cfgID);
  SaveGridFields(file, forNetwork, true);
  file.Write(RoundFloatBits(angle));
  file.WriteString(worldID);
  file.Write(effBy);
  file.WriteString(onCollision);
  // The number of values is not written, so changing the size of scriptValues changes the record
  // and needs a version test in Load.
  for (float v : scriptValues) file.Write(v);
  file.WriteString(scriptString);
  file.Write(netSync);
}

// Reads what Save wrote after cfgID. The steps between angle and worldID depend on the version: 4
// bytes to drop below 192, 17 bytes and a string from 192 to 254, and nothing from 255 on.
void WorldElemBase::Load(File& file, bool forNetwork) {
  const uint16_t version = file.GetVersion();
  LoadGridFields(file, forNetwork, true);
  file.Read(angle);
  if (version < 192) {
    Skip(file, 4);
  } else if (version < 255) {
    // A former copy of the lighting values, kept elsewhere now.
    Skip(file, 1 + 12 + 4);
    // A string has no fixed length, so it has to be read as a string to get past it; Skip could
    // not do that.
    String dropped;
    file.ReadString(dropped);
  }
  file.ReadString(worldID);
  file.Read(effBy);
  file.ReadString(onCollision);
  for (float& v : scriptValues) file.Read(v);
  file.ReadString(scriptString);
  // Older files leave netSync at the value it had before the load.
  if (version >= 250) file.Read(netSync);
}

// --- generic element -----------------------------------------------------------------------

void WorldElem::Save(File& file, bool forNetwork) {
  // The base part must come first, as Load calls the base load before it reads its own first
  // field.
  WorldElemBase::Save(file, forNetwork);
  file.WriteString(name);
  file.Write(noCollisions);
  file.Write(redirectDamageToParent);
  file.Write(canMoveThroughFlags);
  // Each block under this test has a counterpart in Load at the same place. A field moved into or
  // out of such a block changes both the savegame and the network form.
  if (!forNetwork) {
    file.WriteString(dlgPic);
    file.WriteString(editName);
    file.WriteString(infoTxt);
  }
  file.Write(size);
  file.Write(movementSize);
  file.Write(useSize);
  WriteVec3(file, modelOffset);
  file.Write(RoundFloatBits(baseAngle));
  WriteVec3(file, sortPos);
  file.Write(sortClass);
  file.Write(sortDistOff);
  file.Write(opacity);
  file.Write(uses);
  file.WriteString(onUse);
  file.WriteString(onDamage);
  file.WriteString(onInit);
  file.WriteString(onInventoryTransfer);
  file.WriteString(onUpdate);
  if (!forNetwork) {
    file.Write(floatingTextKind);
    file.Write(floatingTextStart);
  }
  file.Write(solid);
  file.Write(solidForProjectiles);
  if (!forNetwork) {
    file.Write(reveal);
    file.Write(seen);
  }
  file.Write(specialMark);
  file.Write(hiddenPending);
  file.Write(creationTime);
  if (!forNetwork) file.Write(clock);
  // Narrowed to a float on purpose of the format: Load reads a float here from version 240 on, and
  // the member's own type for older files.
  file.Write(float(clockStart));
  file.Write(controllerIndex);
  file.Write(party);
  file.Write(inactive);
  file.Write(alwaysUpdatedFlag);
  file.Write(RoundFloatBits(moveSpeed));
  file.Write(RoundFloatBits(sideSpeed));
  file.Write(RoundFloatBits(backSpeed));
  file.Write(RoundFloatBits(spdRot));
  file.Write(RoundFloatBits(constantRotation));
  file.Write(RoundFloatBits(alpha));
  // The presence byte tells Load whether an inventory record follows. The item record below uses
  // the same scheme.
  file.Write(uint8_t(inventory ? 1 : 0));
  if (inventory && !inventory->Save(file, 0)) Error("Could not write the inventory");
  file.Write(uint8_t(itemRecord ? 1 : 0));
  if (itemRecord && !itemRecord->Save(file, 0)) Error("Could not write the item record");
  movePath.Write(file);
  file.Write(pathStartTime);
  file.Write(pathMoveSpd);
  WriteVec2(file, pathOrigin);
  file.Write(rotateWithPath);
  file.Write(localPathCoords);
  file.Write(pathGoto);
  file.Write(pathGotoTime);
  WriteVec2(file, push);
  file.Write(mass);
  file.Write(actForce.force);
  file.Write(actForce.attenuation[0]);
  file.Write(actForce.attenuation[1]);
  file.Write(actForce.maxDist);
  file.Write(actForce.direction);
  file.Write(actForce.pushOutside);
  file.Write(actForce.flags);
  file.Write(actForce.maxDistY);
  file.Write(discoverFadeOut);
  // The creator is written as a handle, and Load puts it into creatorHandle, not into the pointer.
  SaveElemPtr(file, creator.Get());
  file.Write(alwaysOnGround);
  file.WriteString(autoAction);
  file.Write(autoActionCount);
  file.Write(pickUp);
  file.Write(MyRnd);
  file.Write(sndRandInterval[0]);
  file.Write(sndRandInterval[1]);
  WriteVec2(file, targetPivot);
  if (!forNetwork) {
    SaveElemPtr(file, experienceReceiver.Get());
    file.Write(heightToFlyAbove);
  }
}

// Mirrors Save field by field, with a version test for whatever was added later. A file of version
// 240, for example, holds useSize (from 234) but not onUpdate (from 275), so useSize is read and
// onUpdate is left alone. A missing test would shift every field after it.
void WorldElem::Load(File& file, bool forNetwork) {
  WorldElemBase::Load(file, forNetwork);
  const uint16_t version = file.GetVersion();
  // Before version 219 the name was stored as a narrow string, so it is read as such and then
  // widened.
  if (version < 219) {
    String narrow;
    file.ReadString(narrow);
    name = wString(narrow.CStr());
  } else {
    file.ReadString(name);
  }
  file.Read(noCollisions);
  if (version >= 242) file.Read(redirectDamageToParent);
  if (version >= 234) file.Read(canMoveThroughFlags);
  if (!forNetwork) {
    file.ReadString(dlgPic);
    file.ReadString(editName);
    file.ReadString(infoTxt);
  }
  file.Read(size);
  file.Read(movementSize);
  if (version >= 234) file.Read(useSize);
  ReadVec3(file, modelOffset);
  file.Read(baseAngle);
  ReadVec3(file, sortPos);
  file.Read(sortClass);
  file.Read(sortDistOff);
  file.Read(opacity);
  file.Read(uses);
  file.ReadString(onUse);
  file.ReadString(onDamage);
  file.ReadString(onInit);
  if (version >= 179) file.ReadString(onInventoryTransfer);
  if (version >= 275) file.ReadString(onUpdate);
  if (!forNetwork) {
    file.Read(floatingTextKind);
    file.Read(floatingTextStart);
  }
  file.Read(solid);
  file.Read(solidForProjectiles);
  if (!forNetwork) {
    file.Read(reveal);
    file.Read(seen);
  }
  if (version >= 170) {
    file.Read(specialMark);
    file.Read(hiddenPending);
    // Versions 170 to 181 do hold this value, so it must be read to keep the place in the file,
    // but it is then dropped.
    if (version < 182) hiddenPending = 0;
  }
  file.Read(creationTime);
  if (!forNetwork) file.Read(clock);
  // The width in the file changed with version 240, so each branch must read exactly the type that
  // was written.
  if (version >= 240) {
    float start = 0.0f;
    file.Read(start);
    clockStart = start;
  } else {
    file.Read(clockStart);
  }
  // Creature values of older versions, now kept by the creature's own record.
  if (version < 269) Skip(file, 8);
  file.Read(controllerIndex);
  file.Read(party);
  // The party was just overwritten directly in the field, so the change of side has to be
  // announced by hand.
  NoteSideChange();
  file.Read(inactive);
  // Older files have one more byte between inactive and alwaysUpdatedFlag.
  if (version < 269) Skip(file, 1);
  file.Read(alwaysUpdatedFlag);
  file.Read(moveSpeed);
  file.Read(sideSpeed);
  file.Read(backSpeed);
  file.Read(spdRot);
  file.Read(constantRotation);
  file.Read(alpha);
  uint8_t hasInventory = 0, hasItem = 0;
  file.Read(hasInventory);
  if (hasInventory) {
    // An inventory the element already has is loaded in place. A new one gets its owner before its
    // contents are read.
    if (!inventory) {
      inventory = new Inventory();
      inventory->SetOwner(this);
    }
    if (!inventory->Load(file, 0)) Error("Invalid inventory in savegame");
  }
  file.Read(hasItem);
  if (hasItem) {
    if (!itemRecord) {
      // The controller makes the item record, so that its kind fits the game: the world's
      // controller first, then the global one. With neither, a plain ItemBase is used.
      GameCtrl* ctrl = world && world->gameCtrl ? world->gameCtrl : g_GameCtrl;
      itemRecord = ctrl ? ctrl->NewItem() : new ItemBase();
      if (!itemRecord) Error("Could not create the item record");
    }
    if (!itemRecord->Load(file, -1, 0)) Error("Invalid item record in savegame");
  }

  {
    // The path record: its point count is checked against the bytes left before the spline
    // reads its header and points (28 bytes each).
    int32_t count = 0;
    // The position is kept because the count is only looked at here. movePath.Read expects to
    // start at the count itself, so the file is set back to this place before the call.
    const int32_t start = file.GetPosition();
    file.Read(count);
    constexpr int64_t kHeaderRest = 13, kPointBytes = 28;
    // Three points need 3 * 28 + 13 = 97 bytes after the count. The product is formed in 64 bits,
    // since a damaged count such as 100000000 would give 2800000000, more than a signed 32-bit
    // value holds.
    if (count < 0 || int64_t(count) * kPointBytes + kHeaderRest > BytesLeft(file))
      Error("Invalid path point count: %i", count);
    file.Seek(start);
    if (!movePath.Read(file)) Error("Invalid path record");
  }
  file.Read(pathStartTime);
  file.Read(pathMoveSpd);
  ReadVec2(file, pathOrigin);
  file.Read(rotateWithPath);
  file.Read(localPathCoords);
  file.Read(pathGoto);
  file.Read(pathGotoTime);
  ReadVec2(file, push);
  file.Read(mass);
  // The order inside the force record changed with version 244: older files have maxDistY before
  // direction and two extra bytes before flags. The branches therefore cannot be merged.
  if (version >= 244) {
    file.Read(actForce.force);
    file.Read(actForce.attenuation[0]);
    file.Read(actForce.attenuation[1]);
    file.Read(actForce.maxDist);
    file.Read(actForce.direction);
    file.Read(actForce.pushOutside);
    file.Read(actForce.flags);
    // Versions 244 to 272 hold no maxDistY. It takes the value of maxDist then, instead of keeping
    // what the element had before.
    if (version >= 273) file.Read(actForce.maxDistY);
    else actForce.maxDistY = actForce.maxDist;
  } else {
    file.Read(actForce.force);
    file.Read(actForce.attenuation[0]);
    file.Read(actForce.attenuation[1]);
    file.Read(actForce.maxDist);
    file.Read(actForce.maxDistY);
    file.Read(actForce.direction);
    file.Read(actForce.pushOutside);
    Skip(file, 2);
    file.Read(actForce.flags);
  }
  file.Read(discoverFadeOut);
  // The creator may not be loaded yet, so only its handle is taken here.
  file.Read(creatorHandle);
  file.Read(alwaysOnGround);
  file.ReadString(autoAction);
  if (version >= 234) file.Read(autoActionCount);
  if (version >= 169) file.Read(pickUp);
  if (version >= 251) {
    file.Read(MyRnd);
  } else if (version >= 206) {
    float r = 0.0f;
    file.Read(r);
    // Versions 206 to 250 hold a fraction that is scaled by 2^31: 0.5 becomes 1073741824.
    const double scaled = double(r) * 2147483648.0;
    // The range is tested before the cast because converting a value outside the range of int32_t
    // is undefined. A fraction of 1.0 scales to just past the limit and gives 0, and a NaN fails
    // both comparisons and gives 0 too.
    MyRnd = scaled > -2147483648.0 && scaled < 2147483648.0 ? int32_t(scaled) : 0;
  }
  if (version >= 234) {
    file.Read(sndRandInterval[0]);
    file.Read(sndRandInterval[1]);
  }
  if (version >= 247) ReadVec2(file, targetPivot);
  if (!forNetwork) {
    // This is the handle of experienceReceiver; the pointer itself is not set here.
    if (version >= 237) file.Read(experienceHandle);
    if (version >= 267) file.Read(heightToFlyAbove);
  }
}

// --- lighting values -----------------------------------------------------------------------

void IlluminatedObject::Save(File& file) const {
  // Walls and scene objects both embed this block in their records, so a change here changes the
  // format of both.
  file.Write(mode);
  file.Write(flag);
  for (float v : vector) file.Write(v);
  file.Write(color);
  file.WriteString(filter);
}

// Has no version test of its own. The wall and scene object loads call it only from version 255
// on, the same version at which the element base stops skipping its former copy.
void IlluminatedObject::Load(File& file) {
  file.Read(mode);
  file.Read(flag);
  for (float& v : vector) file.Read(v);
  file.Read(color);
  file.ReadString(filter);
}

// --- walls ---------------------------------------------------------------------------------

void VSD_WallIntern::Save(File& file, bool forNetwork) {
  // A wall's parent is restored from the configuration of its owner, never from the record.
  SmartPtr<WorldElemBase> keptParent = parent.Get();
  // With the parent cleared, the grid part writes -1 as the parent handle.
  parent = nullptr;
  // The destructor puts the parent back on every way out of Save, also when a write throws. The
  // parent stays null until then, so nothing below may rely on it.
  struct RestoreParent {
    SmartPtr<WorldElemBase>& parent;
    WorldElemBase* kept;
    ~RestoreParent() { parent = kept; }
  } restore{parent, keptParent.Get()};
  WorldElemBase::Save(file, forNetwork);
  illumination.Save(file);
  WriteVec2(file, start);
  WriteVec2(file, end);
  file.Write(height1);
  file.Write(height2);
  file.Write(needKey);
  // door, semiperm and bridge are stored as 16 bits, so their values must fit that range to come
  // back unchanged.
  file.Write(int16_t(door));
  file.Write(mirrorX);
  file.WriteString(onUse);
  file.WriteString(sndUse);
  file.WriteString(onFailedUse);
  file.WriteString(onLeave);
  file.Write(opacity);
  file.Write(configId);
  file.Write(meshType);
  file.Write(fadeOutIfViewedFromBack);
  file.Write(twoSided);
  file.Write(lightSemiPermeable);
  if (!forNetwork) {
    file.Write(forwardCollisionsToParent);
    file.Write(hasBackMesh);
    // The linked wall is saved as a handle and only in savegames. The network form has no trace of
    // it.
    SaveElemPtr(file, linkedWall.Get());
  }
  file.Write(canSeeThrough);
  file.Write(visibilityObstruct);
  if (!forNetwork) file.Write(gridAligned);
  file.Write(obstructFadeOut);
  file.Write(lightingType);
  file.Write(lightingVSize3DFactor);
  file.Write(lightFalloffApprox);
  file.Write(int16_t(semiperm));
  file.Write(int16_t(bridge));
  file.Write(hasMesh);
  file.Write(canReachThrough);
  file.WriteString(effByID);
  for (int32_t v : effByParty) file.Write(v);
  file.Write(alphaThreshold);
  if (!forNetwork) file.Write(scaleU);
  file.Write(blocksActForce);
  for (float v : boundBoxAdd) file.Write(v);
}

// Reads the record in the order of Save, with the version tests for later fields. The range test
// on the end points is written as a negation, so that a NaN coordinate, for which both comparisons
// are false, is reported as an error too.
void VSD_WallIntern::Load(File& file, bool forNetwork) {
  WorldElemBase::Load(file, forNetwork);
  const uint16_t version = file.GetVersion();
  if (version >= 255) illumination.Load(file);
  ReadVec2(file, start);
  ReadVec2(file, end);
  // Walls lie within the 16-bit coordinates of the level file.
  for (const float v : {start.x, start.y, end.x, end.y})
    if (!(v >= -32768.0f && v <= 32767.0f)) Error("Invalid wall position in savegame: %g", double(v));
  file.Read(height1);
  file.Read(height2);
  file.Read(needKey);
  // One 16-bit variable serves three fields in turn, so the number of bytes taken from the file
  // does not depend on how the members are declared.
  int16_t word = 0;
  file.Read(word);
  door = word;
  file.Read(mirrorX);
  file.ReadString(onUse);
  file.ReadString(sndUse);
  file.ReadString(onFailedUse);
  file.ReadString(onLeave);
  file.Read(opacity);
  file.Read(configId);
  file.Read(meshType);
  file.Read(fadeOutIfViewedFromBack);
  file.Read(twoSided);
  file.Read(lightSemiPermeable);
  if (!forNetwork) {
    file.Read(forwardCollisionsToParent);
    file.Read(hasBackMesh);
    if (version >= 263) {
      // Only the handle is read. linkedWall is cleared so that it does not point to a wall from
      // before the load.
      file.Read(linkedWallHandle);
      linkedWall = nullptr;
    }
  }
  file.Read(canSeeThrough);
  file.Read(visibilityObstruct);
  if (!forNetwork) file.Read(gridAligned);
  file.Read(obstructFadeOut);
  file.Read(lightingType);
  file.Read(lightingVSize3DFactor);
  file.Read(lightFalloffApprox);
  // Files before version 250 hold this flag here in both forms. A savegame of that age thus has it
  // twice, and this later value wins.
  if (version < 250) file.Read(forwardCollisionsToParent);
  file.Read(word);
  semiperm = word;
  file.Read(word);
  bridge = word;
  file.Read(hasMesh);
  file.Read(canReachThrough);
  if (version >= 177) file.ReadString(effByID);
  if (version >= 179)
    for (int32_t& v : effByParty) file.Read(v);
  if (version >= 202) file.Read(alphaThreshold);
  // Two conditions apply: the field is absent from every network record and from savegames before
  // version 233.
  if (!forNetwork && version >= 233) file.Read(scaleU);
  if (version >= 235) file.Read(blocksActForce);
  if (version >= 259)
    for (float& v : boundBoxAdd) file.Read(v);
}

// --- events --------------------------------------------------------------------------------

void EventObj::Save(File& file, bool forNetwork) {
  // The event's own fields follow the complete generic element record. The savegame block in the
  // middle is left out for the network, while the party list at the end is written in both forms.
  WorldElem::Save(file, forNetwork);
  file.Write(eventKind);
  file.Write(remainingActivations);
  file.Write(effBy);
  file.WriteString(effByID);
  file.Write(activateOnExit);
  file.WriteString(onActivate);
  if (!forNetwork) {
    file.Write(damageEnter);
    file.Write(damagePerTime);
    // An event without damage values writes empty ones, so that the record keeps its form.
    if (damageValues) {
      damageValues->Save(file);
    } else {
      DamageValues_Default none;
      none.Save(file);
    }
    file.Write(lastActivationTime);
    file.Write(lastDamageTick);
    file.Write(activationTime);
    file.Write(damageFallOff);
    // The count goes ahead of the points, because only the points in use are written.
    file.Write(sightPointCount);
    for (int i = 0; i < sightPointCount; ++i) WriteVec2(file, sightPoints[i]);
  }
  for (int32_t party : effByParty) file.Write(party);
}

void EventObj::Load(File& file, bool forNetwork) {
  WorldElem::Load(file, forNetwork);
  file.Read(eventKind);
  file.Read(remainingActivations);
  file.Read(effBy);
  file.ReadString(effByID);
  file.Read(activateOnExit);
  file.ReadString(onActivate);
  if (!forNetwork) {
    file.Read(damageEnter);
    file.Read(damagePerTime);
    // Save writes a damage record for every event in a savegame, so an object to read it into must
    // exist, even for an event that had none.
    if (!damageValues) damageValues = new DamageValues_Default;
    if (!damageValues->Load(file)) Error("Invalid damage values in savegame");
    file.Read(lastActivationTime);
    file.Read(lastDamageTick);
    file.Read(activationTime);
    file.Read(damageFallOff);
    int32_t count = 0;
    file.Read(count);
    // The sight points have room for four pairs; a larger count is a damaged record.
    if (count < 0 || count > kMaxSightPoints) Error("Invalid sight point count in savegame: %i", count);
    // The count is taken over only after the test above, since it is the bound for indexing
    // sightPoints here and in Save.
    sightPointCount = count;
    for (int i = 0; i < count; ++i) ReadVec2(file, sightPoints[i]);
  }
  for (int32_t& party : effByParty) file.Read(party);
  // For this kind the two values from the file are thrown away, so such an event starts with both
  // at zero after every load.
  if (eventKind == kVisibilityObject) {
    remainingActivations = 0;
    lastActivationTime = 0.0f;
  }
}

// --- effects -------------------------------------------------------------------------------

void EffectObj::Save(File& file, bool forNetwork) {
  // The definition and element pointers cannot be stored. Kind, effect name and list index take
  // their place, and Load finds both again from these three.
  file.Write(m_Kind);
  file.WriteString(m_Effect ? m_Effect->m_Name : String());
  file.Write(m_ListIndex);
  file.Write(int16_t(m_Value));
  // The position is left out here because m_Origin is written below. On load, x and y are set by
  // UpdateTransform.
  SaveGridFields(file, forNetwork, false);
  file.Write(angle);
  file.Write(m_Time);
  WriteVec3(file, m_Origin);
  for (float v : {m_Orientation.x, m_Orientation.y, m_Orientation.z, m_Orientation.w}) file.Write(v);
  file.Write(m_CountIndex);
  file.Write(m_TraceBlock);
}

// Reads the identity of the effect first, then its running state, and only then looks up the
// definition. All fields are thus taken from the file whether or not the effect is still known,
// and the next record starts at the right place.
void EffectObj::Load(File& file, bool forNetwork) {
  const uint16_t version = file.GetVersion();
  int32_t kind = 0, listIndex = -1;
  String name;
  file.Read(kind);
  file.ReadString(name);
  file.Read(listIndex);
  // Files before version 216 have no such value and leave m_Value at -1.
  int16_t value = -1;
  if (version >= 216) file.Read(value);
  m_Value = value;
  if (version < 231) Skip(file, 8);
  LoadGridFields(file, forNetwork, false);
  if (version >= 230) file.Read(angle);
  file.Read(m_Time);
  ReadVec3(file, m_Origin);
  for (float* v : {&m_Orientation.x, &m_Orientation.y, &m_Orientation.z, &m_Orientation.w}) file.Read(*v);
  file.Read(m_CountIndex);
  file.Read(m_TraceBlock);
  // The definition and its element by name, kind and index; a missing one leaves the effect
  // without a definition (the world's update then ends it). The dedicated server shows no
  // effects: it looks nothing up and reports nothing, but draws the same random values.
  const bool server = world && world->gameCtrl && world->gameCtrl->IsDedicatedServer();
  // Outside a world the global effect system is asked. It can be missing as well, and the effect
  // then stays without a definition.
  VisualEffectSystem* system = world ? &world->effectSystem : g_EffectSystem;
  m_Effect = system && !server ? system->FindEffect(name.CStr()) : nullptr;
  m_Kind = kind;
  m_ListIndex = listIndex;
  m_Element = nullptr;
  if (server) {
  } else if (!m_Effect) {
    if (world) world->Warning("Effect unknown: %s", name.CStr());
  } else if (kind == VisualEffectElement::kMesh || kind == VisualEffectElement::kSpecial ||
             kind == VisualEffectElement::kParticle) {
    m_Element = m_Effect->GetElement(kind, listIndex);
    if (!m_Element) {
      if (!world) {
      } else if (kind == VisualEffectElement::kParticle) {
        world->Warning("Invalid particle effect listID: %i", listIndex);
      } else {
        world->Warning("Invalid mesh effect listID: %i", listIndex);
      }
    }
  } else {
    if (world) world->Warning("Invalid effect type");
  }
  // After a load the two pointers are either both set or both null, so later code may test one of
  // them. With both null, Advance returns false.
  if (!m_Element) m_Effect = nullptr;
  // Multiplying by 2^-32 maps the 32-bit number to the range from 0 to 1: 2147483648 becomes 0.5.
  // The values are not in the record, so a restored effect gets new ones.
  for (float& r : m_Random) r = float(double(RandomUInt32()) * (1.0 / 4294967296.0));
  m_Active = 1;
  changed = 1;
  m_Dirty = 1;
  // Without a definition the placement is skipped and m_Dirty stays set.
  if (m_Effect) UpdateTransform();
}

// --- scene objects -------------------------------------------------------------------------

namespace {

// Whether a bone child belongs in the record: attached without an id, alive, on a bone, and
// an element that the world part restores (neither an effect nor an untyped element).
bool IsSavedBoneChild(const BoneChildInfo& info) {
  const WorldElemGridBase* child = info.child.Get();
  // A time of death below zero means that no end is set. A child that is already due to vanish is
  // left out, as it would be gone soon after the load.
  return info.attachmentId == 0 && child && child->timeOfDeath < 0.0 && info.bone &&
         child->elementType != kElemEffect && child->elementType != kElemNone;
}

}  // namespace

// Writes the scene fields that follow the generic element's record. Lists are written as a count
// and then their entries, each in two passes over the list, since the count has to stand before
// the entries it covers.
void SceneObject::SaveScenePart(File& file, bool forNetwork) {
  IlluminatedObject::Save(file);
  WriteVec3(file, scale);
  WriteVec3(file, mirror);
  WriteVec3(file, rotationAxis);
  file.Write(rotationAngle);
  WriteVec3(file, diffuseColor);
  WriteVec3(file, specularColor);
  WriteVec3(file, ambientColor);
  WriteVec3(file, emissiveColor);
  file.Write(addedColor);
  file.Write(shadowColor);
  file.Write(visible);
  file.Write(lightFalloffApprox);
  file.Write(floorMode);
  file.Write(environmentObject);
  file.Write(billboard);
  file.Write(fadeOutIfInView);
  file.Write(lightingSizeFactor);
  file.Write(animSpeed);
  file.Write(highlight);
  file.Write(blendType);
  // The 16-bit value after the highlight has no use in this engine; its place is kept.
  file.Write(int16_t(0));
  file.Write(noTransparency);
  file.Write(alphaThreshold);
  file.Write(canClimb);
  file.Write(fadeOutWithParent);
  file.Write(transformWithParent);
  for (int16_t v : storedMeshVariants) file.Write(v);
  for (int16_t v : storedTextureVariants) file.Write(v);
  file.WriteString(overrideShaderName);
  // Only emitters that report IsSaved count: with three emitters of which one is not saved, 2 is
  // written, followed by two records. Both passes must use the same test, or Load would read too
  // many or too few.
  int16_t emitterCount = 0;
  for (int i = 0; i < emitters.GetCount(); ++i)
    if (emitters.GetAt(i)->IsSaved()) ++emitterCount;
  file.Write(emitterCount);
  for (int i = 0; i < emitters.GetCount(); ++i)
    if (emitters.GetAt(i)->IsSaved()) emitters.GetAt(i)->Save(file);
  // A direction of zero length stands for none and costs one byte instead of thirteen.
  const bool hasShadowDir = shadowDir.x != 0.0f || shadowDir.y != 0.0f || shadowDir.z != 0.0f;
  file.Write(uint8_t(hasShadowDir ? 1 : 0));
  if (hasShadowDir) WriteVec3(file, shadowDir);
  if (!forNetwork) {
    // Purging comes before the first pass, so the list is the same when the children are counted
    // and when they are written.
    PurgeBoneChildren();
    int16_t childCount = 0;
    for (int i = 0; i < boneChildren.GetCount(); ++i)
      if (IsSavedBoneChild(*boneChildren.GetAt(i))) ++childCount;
    file.Write(childCount);
    for (int i = 0; i < boneChildren.GetCount(); ++i) {
      const BoneChildInfo& info = *boneChildren.GetAt(i);
      if (!IsSavedBoneChild(info)) continue;
      // The child goes out as a handle and the bone by its name, because neither pointer means
      // anything in a file.
      SaveElemPtr(file, info.child.Get());
      file.WriteString(info.boneName);
      WriteVec3(file, info.offset);
    }
    file.Write(clickSize);
  }
}

void SceneObject::LoadScenePart(File& file, bool forNetwork) {
  const uint16_t version = file.GetVersion();
  // Older files have no lighting values at this place. The element base has skipped its old copy
  // by then, so the object keeps the values it had.
  if (version >= 255) IlluminatedObject::Load(file);
  ReadVec3(file, scale);
  ReadVec3(file, mirror);
  ReadVec3(file, rotationAxis);
  file.Read(rotationAngle);
  ReadVec3(file, diffuseColor);
  ReadVec3(file, specularColor);
  ReadVec3(file, ambientColor);
  ReadVec3(file, emissiveColor);
  file.Read(addedColor);
  file.Read(shadowColor);
  file.Read(visible);
  file.Read(lightFalloffApprox);
  file.Read(floorMode);
  file.Read(environmentObject);
  file.Read(billboard);
  file.Read(fadeOutIfInView);
  file.Read(lightingSizeFactor);
  file.Read(animSpeed);
  file.Read(highlight);
  file.Read(blendType);
  // Takes the two bytes of the placeholder that Save writes after blendType.
  int16_t unused = 0;
  file.Read(unused);
  file.Read(noTransparency);
  file.Read(alphaThreshold);
  file.Read(canClimb);
  file.Read(fadeOutWithParent);
  if (version >= 234) file.Read(transformWithParent);
  // Variants outside the setters' range would index past the variant tables.
  for (int16_t& v : storedMeshVariants) {
    file.Read(v);
    v = ClampLoadedVariant(v);
  }
  for (int16_t& v : storedTextureVariants) {
    file.Read(v);
    v = ClampLoadedVariant(v);
  }
  String shaderOverride;
  if (version >= 196) file.ReadString(shaderOverride);
  // Called for files before version 196 too. They hold no name, so the string is passed as it was
  // constructed.
  SetShaderByName(shaderOverride, true);
  if (version >= 209) {
    int16_t count = 0;
    file.Read(count);
    // The count is compared with the bytes left before anything is deleted or added, so a damaged
    // count is reported before it can drive the loop below.
    if (count < 0 || int64_t(count) * EffectEmitterInfo::kMinRecordBytes > BytesLeft(file))
      Error("Invalid emitter count in savegame: %i", int(count));
    // The record holds every emitter of the kind it writes: those the object got from its
    // configuration when it was made are replaced, not doubled; trails stay.
    for (int i = emitters.GetCount() - 1; i >= 0; --i) {
      // GetSlot and Delete take a slot id, not a list position, so the position is translated
      // first. Walking from the end means that a deletion does not disturb the positions still to
      // be visited.
      const int slot = emitters.GetIdAt(i);
      if (emitters.GetSlot(slot)->IsSaved()) emitters.Delete(slot);
    }
    for (int i = 0; i < count; ++i) {
      EffectEmitterInfo emitter;
      if (!emitter.Load(file)) Error("Invalid emitter record in savegame");
      // The mesh pointer is found again by the object's name. Without a scene or a name the
      // emitter is added with the pointer it was loaded with.
      if (RVM_3dScene* scene = GetScene(); scene && !emitter.objectName.IsEmpty())
        emitter.meshObject = scene->FindMesh(emitter.objectName.CStr(), 0);
      emitters.Add(emitter);
    }
  }
  if (version >= 234) {
    // When the byte is zero, a direction the object had before the load is cleared, since the
    // record says that there is none.
    uint8_t hasShadowDir = 0;
    file.Read(hasShadowDir);
    if (hasShadowDir) ReadVec3(file, shadowDir);
    else shadowDir = Vec3();
  }
  if (!forNetwork) {
    if (version >= 260) {
      int16_t count = 0;
      file.Read(count);
      // A handle, an empty bone name and an offset: 20 bytes at the least.
      constexpr int64_t kMinChildBytes = 4 + 4 + 12;
      // Five children need at least 100 bytes. As the real names are longer, this only rejects
      // counts that cannot be right.
      if (count < 0 || int64_t(count) * kMinChildBytes > BytesLeft(file))
        Error("Invalid bone child count in savegame: %i", int(count));
      for (int i = 0; i < count; ++i) {
        BoneChildInfo& info = *boneChildren.GetSlot(boneChildren.Add());
        // The handle waits beside the entry until the world part restores the references.
        file.Read(info.value);
        file.ReadString(info.boneName);
        ReadVec3(file, info.offset);
        // Until the references are restored the entry has neither child nor bone, and
        // IsSavedBoneChild would not accept it. The attachment id is 0 because only such entries
        // are written.
        info.child = nullptr;
        info.bone = nullptr;
        info.attachmentId = 0;
      }
    }
    if (version >= 262) file.Read(clickSize);
  }
}

// --- items ---------------------------------------------------------------------------------

void ItemObj::Save(File& file, bool forNetwork) {
  // The record is split in two, so that the part after the generic element can also be written by
  // itself.
  WorldElem::Save(file, forNetwork);
  SaveItemPart(file, forNetwork);
}

void ItemObj::SaveItemPart(File& file, bool forNetwork) {
  SaveScenePart(file, forNetwork);
  // The current animation time is left out of the network form, while the direction and frame
  // range are in both.
  if (!forNetwork) file.Write(aniTime);
  file.Write(direction);
  file.Write(toggleOnUse);
  file.Write(startFrame);
  file.Write(endFrame);
  file.Write(loop);
  file.Write(doorMode);
  file.Write(neededKey);
  file.Write(hasWallBox);
  file.Write(simulateCreature);
  file.WriteString(onFailedUse);
  file.Write(glowType);
  file.Write(glowColor);
  if (!forNetwork) {
    file.Write(combineGroup);
    // Walls that no longer exist are passed over in the count and again in the loop, so the count
    // always matches the entries.
    int16_t count = 0;
    for (const WallChildData& c : wallChildren)
      if (c.wall.Get()) ++count;
    file.Write(count);
    for (const WallChildData& c : wallChildren) {
      if (!c.wall.Get()) continue;
      // The plain object id is enough here, because the type is known to be a wall. Load must not
      // treat the value as a packed handle.
      file.Write(int32_t(c.wall->objectId));
      WriteVec2(file, c.start);
      WriteVec2(file, c.end);
    }
  }
  SaveElemPtr(file, linkedWall.Get());
}

// Reads the generic element, the scene part and then the item's own fields, the order in which
// Save and SaveItemPart write them.
void ItemObj::Load(File& file, bool forNetwork) {
  WorldElem::Load(file, forNetwork);
  LoadScenePart(file, forNetwork);
  const uint16_t version = file.GetVersion();
  if (!forNetwork) file.Read(aniTime);
  file.Read(direction);
  file.Read(toggleOnUse);
  file.Read(startFrame);
  file.Read(endFrame);
  // A range stored backwards, such as 20 to 5, becomes 5 to 20, and the negative speed keeps the
  // direction. This replaces the animSpeed that LoadScenePart has just read, so it has to come
  // after that call.
  if (startFrame > endFrame) {
    std::swap(startFrame, endFrame);
    animSpeed = -1.0f;
  }
  if (version >= 173) file.Read(loop);
  file.Read(doorMode);
  file.Read(neededKey);
  file.Read(hasWallBox);
  if (version >= 163) file.Read(simulateCreature);
  file.ReadString(onFailedUse);
  if (version >= 165) file.Read(glowType);
  file.Read(glowColor);
  if (!forNetwork) {
    // Set to 0 first, so that files before version 261 do not keep a group from before the load.
    combineGroup = 0;
    if (version >= 261) file.Read(combineGroup);
    int16_t count = 0;
    file.Read(count);
    constexpr int64_t kWallChildBytes = 4 + 16;
    // Each entry takes 20 bytes, an id and two points, so a count of 5 needs 100 bytes. The test
    // must come before the list is sized by the count.
    if (count < 0 || int64_t(count) * kWallChildBytes > BytesLeft(file))
      Error("Invalid wall child count in savegame: %i", int(count));
    // The walls are restored by their slots once every wall of the world part is back.
    wallChildren.assign(size_t(count), WallChildData());
    for (WallChildData& c : wallChildren) {
      // Only the id is stored here; the wall pointer of the fresh entry is not set by this loop.
      file.Read(c.value);
      ReadVec2(file, c.start);
      ReadVec2(file, c.end);
    }
  }
  // This is the handle that Save wrote for linkedWall. The pointer stays null until the handle has
  // been turned into a wall.
  file.Read(savedId);
  linkedWall = nullptr;
}
