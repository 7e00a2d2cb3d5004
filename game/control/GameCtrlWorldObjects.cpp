// The world-object factory: a world-object configuration entry becomes a live element (light,
// scene object, creature, start position, visibility area, event area) or spawns an effect;
// the common entry keys of every kind, the children, the move path and the trigger keys.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/NumericCast.h"
#include "core/Utf8.h"
#include "game/control/EntryKeys.h"
#include "game/control/GameCtrl.h"
#include "game/control/LightSpotKeys.h"
#include "game/data/Inventory.h"
#include "game/data/InventoryType.h"
#include "game/data/ShaderTable.h"
#include "world/control/ScriptFiles.h"
#include "world/objects/EventObj.h"
#include "world/view/VSD_LightSource.h"

namespace {

// The combine key of the placed items of a definition: its place in the table counted from 1.
int32_t ItemDefCombineKey(const GameCtrl& ctrl, const ItemBase* def) {
  // A linear search by address, so the result depends on the order of the item table. The
  // definition at index 0 gets key 1, the one at index 4 gets key 5.
  for (int i = 0; i < ctrl.GetItemDefCount(); ++i)
    if (ctrl.GetItemDefAt(i) == def) return int32_t(i + 1);
  // Counting from 1 leaves 0 free: a definition outside the table gets 0, the same value the
  // factory stores for an item that does not combine.
  return 0;
}


// Radians per degree. Entries write their angles in degrees while the create options carry
// radians, so an entry's 90 becomes about 1.5708 before the two are added or stored.
constexpr float kDegrees = 0.017453292f;
// Children nested deeper than this are refused (an entry naming itself is refused at once).
constexpr int kMaxChildDepth = 16;

// Null is taken as empty text, so the caller gets an empty wide string and needs no check of its
// own.
wString Widen(const char* text) {
  wString wide;
  Utf8ToWide(text ? text : "", wide);
  return wide;
}

// A script key of a world object that names a file which is not there would run nothing when
// the object is used, hit or entered: the load names the file, the entry and its key.
void WarnOfMissingScriptFile(GameCtrl& game, const String& script, const char* key, const String& entry) {
  // The warning has no effect on the load: callers store the script name in the element either way
  // and go on with the next key.
  if (IsMissingScriptFile(game.GetWorld(), script.CStr()))
    game.Warning("Script file '%s' of world object '%s' (%s) not found", script.CStr(), entry.CStr(), key);
}

// Puts the element at the options' place and under their parent.
void Place(WorldElem* element, const WorldObjectCreateOptions& options, bool addHeight) {
  // Without a position in the options, both the element's place and its path origin stay as they
  // were.
  if (options.hasPos) {
    element->SetPos(options.pos[0], options.pos[1]);
    // A path in local coordinates runs about the place the element was put.
    element->pathOrigin = {options.pos[0], options.pos[1]};
  }
  // Adds to the height the element already has, so a caller that wants the entry's "height"
  // included must run ReadWorldObjectEntry first. An entry height that came out as 20 and an
  // options height of 5 give 25.
  if (addHeight) element->SetZ(element->GetLocalZ() + options.height);
  if (options.parent) WorldElem::AttachChild(options.parent, element);
}

}  // namespace

// Turns the "type" text into a number whose hundreds choose the branch of the factory: 1xx light,
// 2xx object, 3xx creature, 400, 401 and 500 for the event objects, 6xx effect. An entry without a
// type is logged and gives -1, which lies outside every range the callers test.
int GameCtrl::GetWorldObjectEntryKind(int entry) {
  String type;
  if (worldObjectEntries.GetString("type", type, entry) != 0) {
    Error("Item nr %i without 'type' entry", entry);
    return -1;
  }
  return GetWorldObjectKind(type.CStr());
}

// Builds the 3D object and registers it if asked. With addToWorld false the caller owns the
// result; otherwise the world holds it under its object id.
ItemObj* GameCtrl::CreateSceneObjectFromConfig(int entry, int objectIndex, bool addToWorld) {
  ItemObj* object = Read3dObjectEntry(objectIndex, true);
  if (!object) return nullptr;
  object->world = &world;
  int netSync = 0;
  // Read ahead of the other keys so that the value is in place when AddObj registers the object.
  // ReadWorldObjectEntry reads the key again later and may then raise 1 to 2.
  worldObjectEntries.GetInt("NetSync", netSync, entry);
  object->netSync = uint8_t(netSync);
  if (addToWorld && world.AddObj(object, 1, true) < 0) return nullptr;
  return object;
}

// Multiplies in place, so it has to run once per object and after the keys that set the sizes.
// With a factor of 2 a size of 30 becomes 60, and a second call would make it 120.
void GameCtrl::ApplyObjectScaleFactor(SceneObject* object) {
  if (!object) return;
  const float f = objectScaleFactor;
  object->scale = object->scale * f;
  object->sortPos = object->sortPos * f;
  object->size *= f;
  object->vsize *= f;
  object->movementSize *= f;
}

// Shared by the factory and by RestoreLightSpotKeys, so both read these keys alike. The conversion
// to radians depends on the key being present: without that test a fallOff already in radians
// would be converted a second time.
void ReadLightSpotKeys(EntryKeys& keys, VSD_LightSource& light) {
  if (keys.Num("FallOff", light.fallOff)) light.fallOff *= kDegrees;
  keys.Num("SpotSize", light.spotSize);
}

// Finds the light's entry again through its cfgID and reads just the spot keys from it; the other
// values of the light stay as they are. A light without a name, or whose entry is gone, is left
// alone without a message.
void RestoreLightSpotKeys(GameCtrl& game, VSD_LightSource& light) {
  if (light.cfgID.IsEmpty()) return;
  const int entry = game.FindWorldObjectIndex(light.cfgID.CStr());
  if (entry < 0) return;
  ConfigFileReader& reader = game.GetWorldObjectReader();
  // An entry without a type is no light; its fault is not the savegame's.
  String type;
  if (reader.GetString("type", type, entry) != 0) return;
  const int kind = GetWorldObjectKind(type.CStr());
  // The name may by now belong to an entry of another kind, whose keys of the same name must not
  // reach a light.
  if (kind < 100 || kind > 199) return;
  EntryKeys keys(&reader, entry, nullptr);
  ReadLightSpotKeys(keys, light);
}

// Checks the entry, then builds the element in the branch of its kind. The order inside a branch
// matters: defaults and definitions first, the entry's keys over them, then scaling and placing. A
// registered element belongs to the world, an unregistered object, creature or event object to the
// caller. Null does not have to mean failure, because an effect returns it after a successful
// spawn too.
WorldElemGridBase* GameCtrl::CreateWorldObjectFromConfig(int entry, WorldObjectCreateOptions& options) {
  // Cleared before the checks, so an early return cannot leave the answer of a former call in
  // reused options.
  options.isStartPos = false;
  if (entry < 0 || entry >= worldObjectEntries.GetEntryCount()) {
    Error("World object nr %i does not exist", entry);
    return nullptr;
  }
  // An owner of -1 stands for none given. The replacement is written into the options themselves,
  // so the children, which start from a copy of them, get the same owner.
  if (options.owner == -1) options.owner = rememberedInputIndex;
  const int kind = GetWorldObjectEntryKind(entry);
  // An entry without a type arrives here as -1 and is refused as well, after its own error
  // message.
  if (kind < 100 || kind > 699) {
    Warning("Item nr %i has unknown type %i", entry, kind);
    return nullptr;
  }
  ConfigFileReader& reader = worldObjectEntries;
  String desc;
  // A missing "desc" is remembered, not refused, because only the object and effect branches
  // insist on it.
  const bool hasDesc = reader.GetString("desc", desc, entry) == 0;

  if (kind < 200) {  // light
    // The light is put together in a local object that AddLight takes into the world. Whatever has
    // to last after that call must go to the stored light, since this one ends with the branch.
    VSD_LightSource light;
    light.name = Widen(desc.CStr());
    light.angle = WrapAngle(options.angle);
    if (options.hasPos) light.SetPos(options.pos[0], options.pos[1]);
    ReadWorldObjectEntry(&light, entry, options);
    EntryKeys keys(&reader, entry, &light);
    const float lightScale = gameConstants.lightScale;
    float col[3];
    // The colour changes only when all three numbers are there; a shorter list leaves the light's
    // own colour.
    if (keys.Nums("col", col, 3) == 3) {
      light.red = EntryKeys::ColorByte(col[0], false);
      light.green = EntryKeys::ColorByte(col[1], false);
      light.blue = EntryKeys::ColorByte(col[2], false);
    }
    keys.Num("int", light.intensity);
    float height = 0;
    keys.Num("height", height);
    // Replaces the height that ReadWorldObjectEntry took from the same key with the item scale. A
    // light does not go through Place, so the options' height is added here: a height of 10, a
    // light scale of 2 and an options height of 5 give 25.
    light.z = height * lightScale + options.height;
    float size;
    // Both sizes follow the one key and use the light scale, which overrides the item-scaled size
    // read by ReadWorldObjectEntry.
    if (keys.Num("size", size)) light.size = light.sourceSize = size * lightScale;
    keys.Int("LightUpdate", light.lightUpdate);
    keys.Int("LightCalc", light.lightCalc);
    keys.Nums("LightDir", light.lightDir, 3);
    keys.Num("MaxDist", light.maxDist);
    if (keys.Num("span", light.span)) light.span *= kDegrees;
    ReadLightSpotKeys(keys, light);
    keys.Num("specular", light.specular);
    keys.Num("ambient", light.ambient);
    keys.Num("NoneRangedFallOff", light.noneRangedFallOff);
    // The first line of the whole file that has the key gives the value of every light.
    double fileWide;
    if (reader.GetDouble("PointLightSizeFactor", fileWide, -1) == 0) light.pointLightSizeFactor = float(fileWide);
    else light.pointLightSizeFactor = engineSettings.pointLightSizeFactor;
    float value;
    // These keys can only set flag bits. "directional" needs a value above 0 to set its bit, while
    // "ranged" sets its bit with a value of 0 or less; leaving either key out keeps the flags as
    // they are.
    if (keys.Num("directional", value) && value > 0) light.lightFlags |= 2;
    if (keys.Num("ranged", value) && value <= 0) light.lightFlags |= 1;
    keys.Int("ConstantIllum", light.constantIllum);
    keys.Num("Flickering", light.flickering);
    light.shadowSamples = 1;
    light.softShadows = 1;
    const int id = world.AddLight(light);
    if (id < 0) return nullptr;
    // From here on the work is done on the world's light. The intensity curve is read straight
    // into it and never passes through the local one.
    VSD_LightIntern* stored = world.GetLight(id);
    EntryKeys storedKeys(&reader, entry, stored);
    float loopTime;
    if (storedKeys.Num("intCurveLoopTime", loopTime)) {
      stored->intensityCurve.loop = true;
      stored->intensityCurve.loopEnd = loopTime;
    }
    if (ReadBezierSpline(&reader, "light:intCurve", stored->intensityCurve, "intCurve", entry))
      storedKeys.Keep("intCurve", -1, std::to_string(stored->intensityCurve.GetKeyCount()) + " keys");
    if (options.hasPos) stored->SetPos(options.pos[0], options.pos[1]);
    stored->SetAngle(options.angle);
    // The parent gets the stored light, as a link to the local one would dangle after the return.
    if (options.parent) WorldElem::AttachChild(options.parent, stored);
    return stored;
  }

  if (kind < 300) {  // object
    if (!hasDesc) {
      Error("%s: World object %i without 'desc' entry", reader.PlaceOf(entry).CStr(), entry);
      return nullptr;
    }
    String id;
    if (reader.GetString("id", id, entry) != 0) {
      Error("%s: Object %s without 'id' entry", reader.PlaceOf(entry).CStr(), desc.CStr());
      return nullptr;
    }
    // Description, id and table index are all checked before anything is created, so the error
    // returns above and below have nothing to release.
    const int objectIndex = objectTable.FindEntry(id.CStr());
    if (objectIndex < 0) {
      Error("%s: 3dObject '%s' not found (worldobj: '%s')", reader.PlaceOf(entry, "id").CStr(), id.CStr(),
            desc.CStr());
      return nullptr;
    }
    ItemObj* object = CreateSceneObjectFromConfig(entry, objectIndex, options.addToWorld);
    if (!object) return nullptr;
    // An unregistered object belongs to the caller once it is returned; until then here.
    std::unique_ptr<ItemObj> owned(options.addToWorld ? nullptr : object);
    // Links the object back to its entry by index.
    object->configEntry = entry;
    object->SetAngle(options.angle);
    EntryKeys keys(&reader, entry, object);
    keys.Keep("id", -1, std::string("\"") + id.CStr() + "\"");
    // Must come before ApplyObjectScaleFactor: it writes the sizes from the entry, and in the
    // other order it would put unscaled values over the scaled ones.
    ReadWorldObjectEntry(object, entry, options);
    object->cfgID = desc;
    object->OnInit();
    ReadObjectAppearance(object, entry);
    ApplyObjectScaleFactor(object);
    float value;
    keys.Num("EnvironmentObject", value);

    // The factors for the collision box on the ground: the item scale, times "scale", times the
    // first two numbers of "scale3d". An item scale of 10, a scale of 2 and a scale3d of 1.5, 1, 1
    // give 30 and 20, so a box of 4 by 3 becomes 120 wide and 60 deep.
    float boxScale[2] = {gameConstants.itemScale, gameConstants.itemScale};
    float scale;
    if (reader.GetFloat("scale", scale, entry) == 0) boxScale[0] *= scale, boxScale[1] *= scale;
    float s3[3];
    if (reader.GetFloatList("scale3d", s3, 3, entry) == 3) boxScale[0] *= s3[0], boxScale[1] *= s3[1];

    String item;
    // Without an item file (the engine's own controller) the key makes no item.
    if (options.readItem && keys.Str("item", item) && !item.IsEmpty() && itemEntries.IsLoaded()) {
      // The object's item: a copy of its definition, with the entry's own item keys over it.
      ItemBase* def = FindItemDefByName(item.CStr());
      // An unknown item name is reported, but the object is still made, just without this item.
      if (!def) Error("%s: item '%s' not found", reader.PlaceOf(entry, "item").CStr(), item.CStr());
      ItemBase* made = def ? NewItem() : nullptr;
      if (made) {
        // The definition is copied first and the entry's keys are read over the copy. The shared
        // definition stays unchanged, and an entry can differ from it in single values.
        def->CopyTo(*made);
        // The object owns its item record, so the former one is deleted before the pointer is
        // replaced.
        DeleteItem(object->itemRecord);
        object->itemRecord = made;
        ReadItemEntry(&reader, made, entry, false);
        // An item whose definition (or this entry) sets "combine" gets its definition's combine
        // key: the placed items of one definition that stand together are drawn as one.
        object->combineGroup = made->combine ? ItemDefCombineKey(*this, def) : 0;
        // The item's display name takes the place of the name that ReadWorldObjectEntry set from
        // "desc" or "name".
        object->name = GetItemDisplayName(made);
        if (!made->shader.IsEmpty() && ShaderTable::Instance().Exists()) object->SetShaderByName(made->shader, false);
      }
    }
    ReadItemEntry(*object, entry, options);

    WorldCtrl::WallBoxSettings wallBox;
    bool makeBox = false;
    if (options.createBoxAndWallChildren) {
      float box[2] = {0, 0};
      // A box needs both numbers, with at least one of them not 0. Otherwise no walls are made and
      // the object keeps its own solidity.
      if (keys.Nums("box", box, 2) == 2 && (box[0] != 0 || box[1] != 0)) {
        makeBox = true;
        // Taken over while the object still has its solidity, since that is cleared at the end of
        // this block. Blocking of act forces follows it too, unless "boxBlocksActForce" says
        // otherwise.
        wallBox.solid = object->solid != 0;
        wallBox.blocksActForce = wallBox.solid;
        bool flag;
        if (keys.Num("boxOpacity", value)) wallBox.opacity = value;
        if (keys.Num("EffBy", value)) wallBox.effBy = EntryKeys::Nearest(value);
        if (keys.Flag("boxCanSeeThrough", flag)) wallBox.canSeeThrough = flag;
        if (keys.Flag("boxCanReachThrough", flag)) wallBox.canReachThrough = flag;
        if (keys.Num("boxSemiPerm", value)) wallBox.semiPermeable = EntryKeys::Nearest(value);
        if (keys.Flag("boxBlocksActForce", flag)) wallBox.blocksActForce = flag;
        if (keys.Flag("boxBlocksVisibility", flag)) wallBox.blocksVisibility = flag;
        float offset = 0.0f;
        // The offsets use the same factors as the width and depth, so the box keeps its position
        // relative to the model at every scale.
        if (keys.Num("boxX", offset)) wallBox.centre.x = offset * boxScale[0];
        if (keys.Num("boxY", offset)) wallBox.centre.y = offset * boxScale[1];
        wallBox.width = box[0] * boxScale[0];
        wallBox.depth = box[1] * boxScale[1];
        wallBox.height = object->heightToFlyAbove;
        // The walls carry the item's solidity.
        object->solid = 0;
      }
    }
    Place(object, options, true);
    object->SetAngle(options.angle);
    // The walls are added once the object has its final place, height and angle, so AddWallBox
    // gets an object that no longer moves in this method.
    if (makeBox) world.AddWallBox(object, wallBox);
    if (options.createBoxAndWallChildren) CreateItemWallChildren(*object, entry);
    // Gives an unregistered object to the caller. For a registered one the pointer was empty from
    // the start and this does nothing.
    owned.release();
    return object;
  }

  if (kind < 400) {  // creature
    String id;
    if (reader.GetString("id", id, entry) != 0) {
      Error("%s: Creature %i without 'id' entry", reader.PlaceOf(entry).CStr(), entry);
      return nullptr;
    }
    // While restoring, the creature is read with owner -1, even though the options may have been
    // filled with the remembered input index above.
    CreatureObj* creature =
        ReadCreatureEntry(id.CStr(), entry, options.restoring ? -1 : options.owner, options.addToWorld);
    if (!creature) return nullptr;
    // An unregistered creature belongs to the caller once it is returned; until then here.
    std::unique_ptr<CreatureObj> owned(options.addToWorld ? nullptr : creature);
    creature->configEntry = entry;
    EntryKeys keys(&reader, entry, creature);
    keys.Keep("id", -1, std::string("\"") + id.CStr() + "\"");
    ReadObjectAppearance(creature, entry);
    creature->SetAngle(options.angle);
    // Called without adding the height, so the options' height plays no part for a creature; a
    // "height" key of the entry sets its Z afterwards.
    Place(creature, options, false);
    creature->SetFacing(options.angle);
    ReadCreatureAttackData(creature, &reader, entry, options.readAttackData, false, false);
    ReadWorldObjectEntry(creature, entry, options);
    // Read before the scaling below, which divides whatever value stands here, be it from the
    // entry or from the creature's definition.
    keys.Num("acWalkSpd", creature->walkCycleScale);
    creature->OnInit();
    ApplyObjectScaleFactor(creature);
    ReadCreatureDefence(&reader, entry, creature);
    // The keys are numbered from 1 and the slots from 0, so "AI_Target" number 1 fills
    // targetNames[0]. These are names only; ResolveTargets turns them into elements.
    for (int n = 1; n <= CreatureObj::kTargetCount; ++n) keys.Str("AI_Target", creature->targetNames[n - 1], n);
    // A creature made after the level's objects finds its targets at once; the level's own
    // creatures find theirs once all of them exist.
    if (objectsComplete) WorldElem::ResolveTargets(creature);
    float value;
    keys.Num("InheritAITargets", value);
    // A bigger creature walks with longer steps: its speeds and health grow with the root of
    // its scale, its walking animation slows by it.
    if (!options.restoring && std::fabs(objectScaleFactor - 1.0f) > 0.001f) {
      // With a scale factor of 4 the root is 2: speeds and health double and the walking animation
      // runs at half its scale. A factor within 0.001 of 1 skips the whole block.
      const float k = std::sqrt(objectScaleFactor);
      creature->walkCycleScale /= k;
      for (float* speed : {&creature->moveSpeed, &creature->spdMoveBack, &creature->spdMoveSide,
                           &creature->spdMoveCombat, &creature->spdMoveBackCombat, &creature->spdMoveSideCombat})
        *speed *= k;
      if (options.addToWorld) {
        // Rounds to the nearest whole number but not below 1. For a scale factor of 1.5, k is
        // about 1.2247 and a health of 15 becomes 18. For a k of 0.1, a health of 3 would round to
        // 0 and is held at 1, so shrinking cannot take the last point.
        auto scaled = [k](float v) { return std::max(1.0f, float(TruncateToInt(v * k + 0.5f))); };
        creature->SetMaxHealth(scaled(creature->GetMaxHealth(0)));
        // A creature with no health left stays at 0; the lower limit of 1 would otherwise bring it
        // back to life.
        if (creature->health > 0) creature->health = scaled(creature->health);
      }
    }
    for (const char* key : {"onKill", "onKill2", "onAction"}) {
      String script;
      keys.Str(key, script);
    }
    reader.GetString("onKill", creature->onKill, entry);
    reader.GetString("onKill2", creature->onKill2, entry);
    reader.GetString("onAction", creature->onAction, entry);
    WarnOfMissingScriptFile(*this, creature->onKill, "onKill", creature->cfgID);
    WarnOfMissingScriptFile(*this, creature->onKill2, "onKill2", creature->cfgID);
    WarnOfMissingScriptFile(*this, creature->onAction, "onAction", creature->cfgID);
    // A restored creature skips the "dead" key, so the entry cannot kill it again. For a new one
    // this comes after the script keys and the scaling, so Die works on the finished creature.
    if (!options.restoring) {
      int dead = 0;
      if (keys.Int("dead", dead) && dead != 0) creature->Die();
    }
    // Full energy and health stay full with the modifiers.
    auto full = [](float current, float base) { return std::fabs(current - base) <= 1e-6f * std::fabs(base); };
    // Compares with the base maximum and, if equal, lifts to the maximum with modifiers. A mana of
    // 50 with a base of 50 and a modified maximum of 60 becomes 60, while 30 of 50 stays 30. The
    // comparison is relative, because the values are floats.
    if (full(creature->mana, creature->GetMaxMana(0))) creature->mana = creature->GetMaxMana(1);
    if (full(creature->health, creature->GetMaxHealth(0))) creature->health = creature->GetMaxHealth(1);
    owned.release();
    return creature;
  }

  if (kind == 400 || kind == 401 || kind == 500) {  // start position, visibility area, event area
    // Reported through the options, as the returned element is an EventObj for all three kinds.
    if (kind == 400) options.isStartPos = true;
    // Owned here until it is registered or handed to the caller, so that an error in its
    // keys does not leave it behind.
    std::unique_ptr<EventObj> owned(NewEventObj());
    if (!owned) return nullptr;
    // The plain pointer stays usable after release() has passed the ownership on.
    EventObj* event = owned.get();
    event->configEntry = entry;
    event->world = &world;
    EntryKeys keys(&reader, entry, event);
    if (kind == 500) {
      // Done before AddObj so that the event is registered with its network mode already set; the
      // full set of keys follows after the registration.
      ReadEventNetSync(entry, &reader, event);
      if (options.addToWorld) {
        if (world.AddObj(owned.release(), 1, false) < 0) return nullptr;
      }
      event->SetAngle(options.angle);
      ReadWorldObjectEntry(event, entry, options);
      event->OnInit();
      event->eventKind = EventObj::kScriptTrigger;
      // Runs after ReadWorldObjectEntry because its warning about a missing script names the event
      // by its cfgID.
      ReadTriggerEntry(&reader, entry, event);
      Place(event, options, true);
      event->SetAngle(options.angle);
      // Only matters for an unregistered event, which goes to the caller; after a registration the
      // pointer is already empty.
      owned.release();
      return event;
    }
    event->SetAngle(options.angle);
    ReadWorldObjectEntry(event, entry, options);
    // Copied ahead of MakeMarker so that a start position can get its entry name back afterwards.
    const String entryName = event->cfgID;
    event->MakeMarker(kind == 400 ? EventObj::kStartPosition : EventObj::kVisibilityObject);
    if (kind == 401) {
      // The first sight point is the "pivot" pair, the others the indexed pairs found.
      float pivot[2] = {0.0f, 0.0f};
      // The first point counts even when the pair is missing, and is then 0, 0. An area therefore
      // has between one and four sight points.
      keys.Nums("pivot", pivot, 2);
      event->sightPoints[0] = {pivot[0], pivot[1]};
      event->sightPointCount = 1;
      for (int n = 1; n <= 3; ++n) {
        if (keys.Nums("pivot", pivot, 2, n) != 2) continue;
        // Points are stored without gaps: with pairs 1 and 3 present and 2 missing, they land in
        // slots 1 and 2 and the count is 3.
        event->sightPoints[event->sightPointCount++] = {pivot[0], pivot[1]};
      }
    }
    // A start position keeps its entry name: the level state file re-creates it from that
    // entry, and a restored level finds its entry points by it.
    if (kind == 400) event->cfgID = entryName;
    if (!options.addToWorld) return owned.release();
    if (world.AddObj(owned.release(), 1, false) < 0) return nullptr;
    Place(event, options, true);
    event->SetAngle(options.angle);
    return event;
  }
  // Numbers inside the accepted range but without a branch, such as 402 or 550, end here with no
  // element and no message.
  if (kind < 600) return nullptr;

  // effect
  if (!hasDesc) {
    Error("%s: World object %i without 'desc' entry", reader.PlaceOf(entry).CStr(), entry);
    return nullptr;
  }
  // These two are read here because no element exists to receive them. The height is used as
  // written, without the item or light scale.
  float height = 0, angle = 0;
  reader.GetFloat("height", height, entry);
  reader.GetFloat("angle", angle, entry);
  String id;
  if (reader.GetString("id", id, entry) != 0) {
    Error("%s: No 'id' entry in effect object '%s'", reader.PlaceOf(entry).CStr(), desc.CStr());
    return nullptr;
  }
  const float px = options.hasPos ? options.pos[0] : 0.0f, py = options.hasPos ? options.pos[1] : 0.0f;
  // The options' angle is in radians and the entry's in degrees, so only the latter is converted:
  // 1.0 and 90 give about 2.5708. Preloading is tried only for an effect that was really spawned.
  if (world.SpawnEffect(id.CStr(), px, py, options.height + height, options.angle + angle * kDegrees, options.parent,
                        0.0, true) &&
      engineSettings.preload)
    world.effectSystem.PreloadEffect(id);
  // An effect is no world element, so there is nothing to hand back. The child loop of
  // ReadWorldObjectEntry relies on this and passes over a null child.
  return nullptr;
}

// Packs plain arguments into the options. "full" decides several things at once: true creates
// children, effects and box walls, false leaves them out and marks the element as being restored,
// which also skips the creature scaling and the "dead" key. A null position means no position, and
// the angle is in radians.
WorldElemGridBase* GameCtrl::CreateWorldObject(int entry, bool addToWorld, bool readItem, bool readAttackData,
                                               bool full, float angle, const float* position, float height,
                                               WorldElem* parent, int owner, bool* isStartPos) {
  WorldObjectCreateOptions options;
  options.addToWorld = addToWorld;
  options.readItem = readItem;
  options.readAttackData = readAttackData;
  options.createChildren = options.createBoxAndWallChildren = options.createEffectChildren = full;
  options.restoring = !full;
  options.angle = angle;
  if (position) {
    options.hasPos = true;
    options.pos[0] = position[0];
    options.pos[1] = position[1];
  }
  options.height = height;
  options.parent = parent;
  options.owner = owner;
  WorldElemGridBase* element = CreateWorldObjectFromConfig(entry, options);
  if (isStartPos) *isStartPos = options.isStartPos;
  return element;
}

// The lookup by name in front of CreateWorldObject. Mind the argument order: here "full" stands
// before "readAttackData", there after it, and as both are bool a swap compiles without complaint.
WorldElemGridBase* GameCtrl::GetWorldObjectDef(const char* name, bool* isStartPos, bool addToWorld, bool readItem,
                                               bool full, bool readAttackData, float angle, const float* position,
                                               float height, WorldElem* parent, int owner) {
  const int entry = FindWorldObjectIndex(name);
  // An unknown name returns before isStartPos is written, so the caller's variable keeps its
  // value.
  if (entry < 0) {
    Error("World object '%s' not found", name);
    return nullptr;
  }
  return CreateWorldObject(entry, addToWorld, readItem, readAttackData, full, angle, position, height, parent,
                           owner, isStartPos);
}

// --- the common entry keys ------------------------------------------------------------------

void GameCtrl::ReadWorldObjectEntry(WorldElem* element, int entry, WorldObjectCreateOptions& options) {
  // Reads the keys shared by all kinds, then builds the children, then the scripts, inventory,
  // sounds and forces. An absent key mostly leaves the element's value, which is why definitions
  // are applied before this call. Some keys fall back to others read earlier, so their order
  // counts.
  if (!element) return;
  ConfigFileReader& reader = worldObjectEntries;
  EntryKeys keys(&reader, entry, element);
  const float itemScale = gameConstants.itemScale;
  String text;
  if (keys.Str("desc", text)) {
    element->cfgID = text;
    element->name = Widen(text.CStr());
  } else {
    element->cfgID.Free();
  }
  // Comes after "desc", which also sets the name, so that an explicit "name" wins.
  if (keys.Str("name", text)) element->name = Widen(text.CStr());
  if (keys.Str("EditName", text)) element->editName = text;
  if (keys.Str("InfoTxt", text)) element->infoTxt = text;
  keys.Str("worldID", element->worldID);
  bool flag;
  if (keys.Flag("DoNotSave", flag)) element->doNotSave = flag;
  float value;
  // Read before the movement, use and visual sizes, which fall back to it. With an item scale of
  // 10, a size of 3 gives 30; without "UseSize" the use size is 30 too, and with "UseSize" 5 it is
  // 50.
  if (keys.Num("size", value)) element->size = value * itemScale;
  if (keys.Num("MovementSize", value)) element->movementSize = value * itemScale;
  else if (!element->IsCreature()) element->movementSize = element->size;
  keys.Int("CanMoveThroughFlags", element->canMoveThroughFlags);
  element->useSize = keys.Num("UseSize", value) ? value * itemScale : element->size;
  keys.Num("OffsetEditorPos", value);
  element->vsize = keys.Num("vsize", value) ? value * itemScale : element->size;
  if (keys.Num("height", value)) element->SetZ(value * itemScale);
  keys.Int("AlwaysOnGround", element->alwaysOnGround);
  keys.Num("HeightToFlyAbove", element->heightToFlyAbove);
  keys.Num("StartOnGround", value);
  keys.Int("SortClass", element->sortClass);
  for (int n = 1; n <= 7; ++n)
    if (keys.Num("ScriptFloat", value, n) && n <= WorldElemBase::kScriptValueCount) element->scriptValues[n - 1] = value;
  keys.Str("ScriptString", element->scriptString);
  keys.Num("SortDistOff", value);
  if (keys.Flag("NoCollisions", flag)) element->noCollisions = flag;
  float v3[3];
  if (keys.Nums("SortPos", v3, 3) == 3 && dynamic_cast<SceneObject*>(element)) element->sortPos = {v3[0], v3[1], v3[2]};
  if (keys.Nums("Pos", v3, 3) == 3) element->modelOffset = Vec3{v3[0], v3[1], v3[2]};
  else if (!options.restoring) keys.Num("autoPos", value);
  keys.Num("BackDraw", element->backDraw);
  bool solid;
  if (keys.Flag("solid", solid)) element->solid = solid;
  // Follows "solid" unless it has a key of its own, so "solid" has to be settled first.
  element->solidForProjectiles = keys.Flag("SolidForProjectiles", flag) ? flag : element->solid;
  if (keys.Num("lifespan", value) && value > 0) element->SetLifeSpan(value);
  keys.Num("opacity", element->opacity);
  if (keys.Num("pickUp", value)) element->pickUp = value > 0;
  if (keys.Num("party", value)) element->SetParty(EntryKeys::Nearest(value));
  // The key says active, the field says inactive: 0 switches the element off, any other number on.
  if (keys.Num("active", value)) element->inactive = value == 0;
  int rndStart = 0;
  keys.Int("acRndStart", rndStart);
  if (keys.Num("acStart", value)) rndStart = 0;
  keys.Str("AutoAction", element->autoAction);
  keys.Int("AutoActionCount", element->autoActionCount);
  if (keys.Num("RotateWithPath", value)) element->rotateWithPath = EntryKeys::Nearest(value) != 0;
  if (keys.Num("LocalPathCoords", value)) element->localPathCoords = EntryKeys::Nearest(value) != 0;
  keys.Num("alpha", element->alpha);
  BezierSpline<Vec2>& path = element->movePath;
  if (keys.Num("LoopPathEndTime", value)) path.loop = true, path.loopEnd = value;
  // The file counts the interpolation kinds from 1 and the path from 0, so a 1 is stored as 0.
  if (keys.Num("PathInterpolation", value)) path.interpolation = int(value) - 1;
  keys.Num("PathMoveSpd", element->pathMoveSpd);
  keys.Num("PathStartTime", element->pathStartTime);
  if (keys.Num("PathGotoTime", element->pathGotoTime)) element->pathGoto = 1;
  ReadMovePath(element, &reader, path, entry, element->cfgID.CStr());

  // Children.
  if (options.createChildren || options.createEffectChildren) {
    // Up to number 4 a missing child is skipped; from 5 on the first missing one ends the list.
    // Children 1, 3 and 6 yield only 1 and 3, because the search stops at 5.
    for (int n = 1;; ++n) {
      String childName;
      if (reader.GetString("child", childName, entry, n) != 0) {
        if (n <= 4) continue;
        break;
      }
      if (childName.IsEmpty()) continue;
      keys.Keep("child", n, std::string("\"") + childName.CStr() + "\"");
      const int child = FindWorldObjectIndex(childName.CStr());
      if (child < 0) {
        Error("WrldObject '%s' does not exist", childName.CStr());
        continue;
      }
      const int kind = GetWorldObjectEntryKind(child);
      const bool isEffect = kind >= 600 && kind <= 699;
      // Effects and real elements have separate switches, so one can be created without the other.
      if (isEffect ? !options.createEffectChildren : !options.createChildren) continue;
      if (options.fromNetworkSync && !isEffect) {
        int mode = 0;
        reader.GetInt("NetSync", mode, entry);
        // The condition matches the rule at the end of this method: a mode of 1 together with a
        // worldID counts as mode 2.
        if (mode == 2 || (mode == 1 && !element->worldID.IsEmpty())) continue;
      }
      // An entry that names itself, directly or through others, would never end.
      for (int chained : childChain)
        if (chained == child || child == entry) {
          Error("World object '%s' contains itself as a child", childName.CStr());
          return;
        }
      // childChain holds the entries under construction above this one and is empty for the
      // outermost, so the loop above cannot catch an entry that names itself there. The depth
      // limit ends here as well.
      if (child == entry || int(childChain.size()) >= kMaxChildDepth) {
        Error("World object '%s' contains itself as a child", childName.CStr());
        return;
      }
      float pos[3] = {0, 0, 0};
      keys.Nums("childPos", pos, 3, n);
      for (float& c : pos) c *= itemScale;
      float childAngle = 0;
      keys.Num("childAngle", childAngle, n);
      // A copy, so that the child takes over the owner and the creation switches while its own
      // position and isStartPos do not flow back to the parent.
      WorldObjectCreateOptions childOptions = options;
      childOptions.readAttackData = true;
      childOptions.hasPos = true;
      childOptions.pos[0] = pos[0];
      childOptions.pos[1] = pos[1];
      childOptions.height = pos[2];
      childOptions.angle = childAngle * kDegrees;
      childOptions.parent = element;
      // The linked reader is taken off while the child's entry is read and put back on both ways
      // out, since the parent's remaining keys are read through the same reader.
      ConfigFileReader* linked = reader.GetLinkedReader();
      reader.SetLinkedReader(nullptr);
      childChain.push_back(entry);
      WorldElemGridBase* made = nullptr;
      try {
        made = CreateWorldObjectFromConfig(child, childOptions);
      } catch (...) {
        // childChain belongs to the controller and outlives this call. An entry left in it after
        // an exception would make later children of that entry look like a loop.
        childChain.pop_back();
        reader.SetLinkedReader(linked);
        throw;
      }
      childChain.pop_back();
      reader.SetLinkedReader(linked);
      auto* created = made ? made->AsElementBase() : nullptr;
      auto* childElement = dynamic_cast<WorldElem*>(created);
      if (!childElement) continue;
      if (childElement->IsSceneObjectType()) keys.Nums("childScale", v3, 3, n);
      if (element->IsSceneObjectType()) keys.Str("childAttachToBone", text, n);
      // The child's factor is multiplied by the parent's, so it builds up along nested children.
      childElement->backDraw *= element->backDraw;
      if (childElement->GetType() == kElemLight) {
        auto* light = static_cast<VSD_LightIntern*>(childElement);
        float col[3];
        if (keys.Nums("childLightCol", col, 3, n) == 3) {
          light->red = EntryKeys::ColorByte(col[0], false);
          light->green = EntryKeys::ColorByte(col[1], false);
          light->blue = EntryKeys::ColorByte(col[2], false);
        }
        // The radius is worked out again because the light was registered with the intensity of
        // its own entry.
        if (keys.Num("childLightInt", light->intensity, n)) VSD_LightSource::CalcRadius(world, light->objectId);
      }
    }
  }

  for (const char* key : {"onUse", "onCollision", "onDamage", "OnInventoryTransfer", "onInit", "onUpdate"})
    if (keys.Str(key, text)) {
      WarnOfMissingScriptFile(*this, text, key, element->cfgID);
      if (!std::strcmp(key, "onUse")) element->onUse = text;
      else if (!std::strcmp(key, "onCollision")) element->onCollision = text;
      else if (!std::strcmp(key, "onDamage")) element->onDamage = text;
      else if (!std::strcmp(key, "onInit")) element->onInit = text;
      else if (!std::strcmp(key, "onUpdate")) element->onUpdate = text;
    }
  keys.Str("DlgPic", element->dlgPic);
  float inv[2];
  // Two numbers are columns and rows, so 8 and 5 make 40 slots; one number is the slot count
  // itself and must be above 0. The product is formed as double, so large factors cannot overflow
  // an int before the conversion.
  const int invCount = keys.Nums("invSize", inv, 2);
  // Sizes from files stop at the int range.
  if (invCount == 2) element->CreateInventory(TruncateToInt(double(TruncateToInt(inv[0])) * TruncateToInt(inv[1])));
  else if (invCount == 1 && TruncateToInt(inv[0]) > 0) element->CreateInventory(TruncateToInt(inv[0]));
  if (element->GetInventory() && keys.Str("invType", text)) {
    const int type = ParseInventoryType(text.CStr());
    if (type == 0) Error("Unknown inventory type for object: '%s'", element->cfgID.CStr());
    // Set even for an unknown type, which is stored as 0 after the error. Without an inventory the
    // key is not read.
    element->GetInventory()->kind = type;
  }
  // The numbered item keys: a number that neither added an item nor was present ends the list.
  for (int n = 1; n <= 32; ++n) {
    // The flags tell a key that is present but added nothing from one that is absent, so an item
    // that could not be made does not cut off the numbers after it.
    bool found = false, foundNL = false;
    ItemBase* added = AddItemsToObject(element, "addItem", entry, n, &found);
    ItemBase* addedNL = AddItemsToObject(element, "addItemNL", entry, n, &foundNL);
    // Found items of the level statistics are counted; these are not.
    if (addedNL) addedNL->counted = false;
    if (!added && !addedNL && !found && !foundNL) break;
  }
  // All 16 numbers are tried and gaps are allowed, because the number is the riddle slot: number 3
  // goes to slot 2.
  for (int n = 1; n <= 16; ++n)
    if (ItemBase* added = AddItemsToObject(element, "addRiddleItem", entry, n, nullptr))
      added->riddleSlot = uint8_t(n - 1);
  if (keys.Num("addGold", value) && TruncateToInt(value) != 0) {
    // Gold needs an inventory with slots, so one is made if the keys above did not. The amount is
    // cut to a whole number, so 0.9 adds nothing.
    if (!element->GetInventory() || element->GetInventory()->GetSlotCount() == 0) element->CreateInventory(-1);
    if (itemEntries.IsLoaded()) element->AddGold(TruncateToInt(value));
  }
  keys.Int("uses", element->uses);
  if (element->IsCreature()) keys.Num("CanEquip", value);
  String sounds[3];
  keys.Str("sndAmbi", sounds[0]);
  keys.Str("sndUse", sounds[1]);
  keys.Str("sndRand", sounds[2]);
  float interval[2];
  keys.Nums("sndRandInterval", interval, 2);
  FindSound(sounds, 3);
  keys.Int("EffBy", element->effBy);
  keys.Nums("friction", element->friction, 2);
  if (keys.Num("ConstantRotation", value)) element->constantRotation = value;
  keys.Num("spdRot", element->spdRot);
  keys.Num("mass", element->mass);
  keys.Num("ActForce", element->actForce.force);
  const bool hasRange = keys.Num("ActForceMaxDist", element->actForce.maxDist);
  (void)hasRange;
  // The vertical reach equals maxDist unless it is given, which is why it is read second.
  if (!keys.Num("ActForceMaxDistY", element->actForce.maxDistY)) element->actForce.maxDistY = element->actForce.maxDist;
  keys.Int("ActForceFlags", element->actForce.flags);
  if (keys.Num("ActForceDirection", value)) element->actForce.direction = value != 0;
  if (keys.Num("ActForcePushOutside", value)) element->actForce.pushOutside = value != 0;
  keys.Nums("ActForceAttenuation", element->actForce.attenuation, 2);
  keys.Int("SpecialMark", element->specialMark);
  if (keys.Flag("RedirectDamageToParent", flag)) element->redirectDamageToParent = flag;
  float pivot[2];
  if (keys.Nums("TargetPivot", pivot, 2) == 2) element->targetPivot = Vec2{pivot[0], pivot[1]};
  int netSync;
  if (keys.Int("NetSync", netSync)) {
    element->netSync = uint8_t(netSync);
    // An element with a worldID moves from mode 1 to 2. The worldID was read near the top of this
    // method.
    if (element->netSync == 1 && !element->worldID.IsEmpty()) element->netSync = 2;
  }
}

void GameCtrl::ReadEventNetSync(int entry, ConfigFileReader* reader, WorldElem* event) {
  if (!reader || !event) return;
  EntryKeys keys(reader, entry, event);
  int netSync = 0;
  if (keys.Int("NetSync", netSync)) event->netSync = uint8_t(netSync);
}

void GameCtrl::ReadMovePath(WorldElem* element, ConfigFileReader* reader, BezierSpline<Vec2>& path, int entry,
                            const char* name) {
  if (!reader) return;
  // One buffer shared by all calls; the numbers are copied into the path before the method returns
  // and must not be expected to last beyond that.
  static float values[1024];
  const int count = reader->GetFloatList("MovePath", values, 1024, entry);
  if (count <= 0) return;
  // Each key is a time, an x and a y, so 6 numbers make 2 keys. A list of 7 is refused before the
  // path is touched.
  if (count % 3 != 0) {
    Error("Invalid move path (%s)", name ? name : "");
    return;
  }
  path.Resize(count / 3);
  for (int i = 0; i < count / 3; ++i) {
    auto& key = path.GetKey(i);
    key.time = values[i * 3];
    key.value = Vec2{values[i * 3 + 1], values[i * 3 + 2]};
    // Times may repeat but not run backwards.
    if (i > 0 && key.time < path.GetKey(i - 1).time) {
      Error("Invalid order in move path entry of %s", name ? name : "");
      return;
    }
  }
  // Needs all keys in place, since a tangent depends on the neighbours of its key.
  path.ComputeTangents(1.0f);
  if (element) {
    EntryKeys keys(reader, entry, element);
    keys.Keep("MovePath", -1, std::to_string(count / 3) + " keys");
  }
}

void GameCtrl::ReadTriggerEntry(ConfigFileReader* reader, int entry, WorldElem* element) {
  auto* event = dynamic_cast<EventObj*>(element);
  // An element that is no EventObj is passed over without a message.
  if (!reader || !event) return;
  EntryKeys keys(reader, entry, event);
  // Without the key an event can be activated once. The count is noted in configKeys even then, so
  // the default is on record like a written value.
  int count = 1;
  keys.Int("count", count);
  event->remainingActivations = count;
  event->configKeys.Set("count", String(std::to_string(count).c_str()));
  keys.Str("onActivate", event->onActivate);
  WarnOfMissingScriptFile(*this, event->onActivate, "onActivate", event->cfgID);
  keys.Str("EffByID", event->effByID);
  // The parties in order up to the first number that is absent.
  for (int n = 1; n <= 4; ++n) {
    int party = 0;
    if (!keys.Int("EffByParty", party, n)) break;
    event->effByParty[n - 1] = party;
  }
  keys.Num("ActivationTime", event->activationTime);
  float value;
  // A rounded boolean: any value that rounds to a number other than 0.
  if (keys.Num("ActivateOnExit", value)) event->activateOnExit = std::fabs(value) >= 0.5f ? 1 : 0;
  keys.Num("DamageEnter", event->damageEnter);
  keys.Num("DamageFallOff", event->damageFallOff);
  keys.Num("DamagePerTime", event->damagePerTime);
  ReadHitEffects(reader, entry, &event->damageValues);
}
