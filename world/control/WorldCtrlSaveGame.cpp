// The world part of savegames and level state files: the level's light, fog and visibility,
// the pending world events, the walls, the elements and the lights with their ids, and the
// restoration of the references between them once everything is read.
//
// A world part from disk is untrusted: every count is bounded by the list it fills and the
// bytes left, every id by the list it indexes (and read once), before anything is created.
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "core/Log.h"
#include "core/Time.h"
#include "engine/scene/RVM_3dScene.h"
#include "game/control/FinishProgramStruct.h"
#include "game/control/GameCtrl.h"
#include "game/control/LightSpotKeys.h"
#include "game/data/Inventory.h"
#include "game/data/WorldObjectCreateOptions.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/ElementRecords.h"
#include "world/objects/EventObj.h"
#include "world/objects/ItemObj.h"
#include "world/objects/Projectile.h"
#include "world/objects/SceneObject.h"

namespace {

constexpr uint16_t kRecordMarker = 0x1234;
// The element kind of a DoNotSave element that the reloaded level holds itself.
constexpr uint16_t kHeldBackKind = 0x1000;

// A coordinate rounded half away from zero and held in the 16-bit range.
int16_t RoundToInt16(float v) {
  const double r = std::round(double(v));
  if (!(r > -32768.0)) return -32768;
  if (r > 32767.0) return 32767;
  return int16_t(r);
}

}  // namespace

// --- services --------------------------------------------------------------------------------

WorldElemGridBase* WorldCtrl::NewObjectFromSavegameFile(int kind, int index) {
  WorldElem* element = nullptr;
  switch (index) {
    case 0: {
      const int id = NewLight(VSD_LightSource());
      return id >= 0 ? GetLight(id) : nullptr;
    }
    case 2:
      element = gameCtrl ? static_cast<WorldElem*>(gameCtrl->NewCreatureObj()) : new CreatureObj();
      break;
    case 3:
      element = new Projectile();
      break;
    case 4:
      element = new ItemObj();
      break;
    case 5: {
      const int slot = NewWallSlot();
      VSD_WallIntern* wall = GetWallChecked(slot);
      wall->world = this;
      wall->objectId = slot;
      wall->elementType = kElemWall;
      return wall;
    }
    case 6:
      element = gameCtrl ? static_cast<WorldElem*>(gameCtrl->NewEventObj()) : new EventObj();
      if (!element) return nullptr;
      break;
    case 7:
      return NewEffect();
    case kElemGeneric - 2:
      element = new WorldElem(kind);
      break;
    default:
      Error("Invalid object type in NewObjectFromSavegameFile: %i", kind);
      return nullptr;
  }
  AddObj(element, 0, false);
  return element;
}

WorldElem* WorldCtrl::NewElementFromSavegameFile(int kind) {
  switch (kind) {
    case kElemCreature:
    case kElemProjectile:
    case kElemItem:
    case kElemEvent:
    case kElemGeneric:
      return dynamic_cast<WorldElem*>(NewObjectFromSavegameFile(kind, kind - 2));
    default:
      Error("Invalid object type in NewObjectFromSavegameFile: %i", kind);
      return nullptr;
  }
}

namespace {

// Reads the record of an element whose configuration entry is gone, of kind 4 (creature), 5
// (projectile) or 6 (item), into a scratch element of that kind; its placeholder takes over
// the generic part and the carried items, and the scratch element is dropped.
void ReadScratchRecord(WorldCtrl& world, File& file, int kind, WorldElem& placeholder) {
  std::unique_ptr<WorldElem> scratch;
  switch (kind) {
    case kElemCreature:
      scratch.reset(world.gameCtrl ? static_cast<WorldElem*>(world.gameCtrl->NewCreatureObj()) : new CreatureObj());
      break;
    case kElemProjectile:
      scratch.reset(new Projectile());
      break;
    case kElemItem:
      scratch.reset(new ItemObj());
      break;
    default:
      world.Error("Invalid object type in savegame: %i", kind);
      return;
  }
  // The record's readers look up the world's tables (strategies, actions); the scratch
  // element sees the world but is never registered in it. Its position files it in a grid
  // cell, which it leaves, with the world, before it is freed.
  struct Leave {
    WorldCtrl& world;
    WorldElem* element;
    ~Leave() {
      world.RemoveFromGridCell(element);
      element->world = nullptr;
    }
  } leave{world, scratch.get()};
  scratch->world = &world;
  scratch->objectId = -1;
  scratch->Load(file, false);
  placeholder.AssignKeepingType(*scratch);
  // The items the element carried stay with its placeholder: only their container's setup
  // is part of the generic copy.
  if (Inventory* carried = scratch->GetInventory(); carried && placeholder.GetInventory())
    placeholder.GetInventory()->CopyFrom(*carried);
}

}  // namespace

void WorldCtrl::AddAlwaysUpdated(WorldElem* element) {
  if (!element) return;
  element->inactive = 1;
  element->alwaysUpdatedFlag = 1;
  *alwaysUpdated.GetSlot(alwaysUpdated.Add()) = element;
}

void WorldCtrl::RemoveReenterEvents() {
  for (int i = worldEvents.GetCount() - 1; i >= 0; --i) {
    const int slot = worldEvents.GetIdAt(i);
    if (worldEvents.GetSlot(slot)->type == WorldEvent::kResumeScript) worldEvents.Delete(slot);
  }
}

void WorldCtrl::WriteObjIDs() {
  const bool server = gameCtrl && gameCtrl->IsDedicatedServer();
  File file;
  if (!file.Create(server ? "objIDs_server.txt" : "objIDs.txt")) return;
  for (int i = 0; i < elements.GetCount(); ++i) {
    const WorldElem* e = elements.GetAt(i);
    char line[512];
    const int n = std::snprintf(line, sizeof line, "%i - type:%i, MyRnd: %X, cfgID:%s\r\n", e->objectId,
                                int(e->elementType), unsigned(e->MyRnd), e->cfgID.CStr());
    if (n > 0) file.Write(line, n < int(sizeof line) ? n : int(sizeof line) - 1);
  }
  file.Close();
}

// --- writing ---------------------------------------------------------------------------------

void WorldCtrl::SaveLevelToSaveGame(File& file, bool saveGame, bool second) {
  file.Write(uint16_t(W));
  file.Write(uint16_t(H));
  WriteVec3(file, ambientColor);
  WriteVec3(file, diffuseColor);
  WriteVec3(file, diffuseDirection);
  file.WriteString(onHeroDie);
  file.WriteString(forcedMusic);
  // The level's post-render effects, each by name with the number of times it is enabled.
  file.Write(uint32_t(postRenderEffects.size()));
  for (const PostRenderEffect& effect : postRenderEffects) {
    file.WriteString(effect.name);
    file.Write(effect.count);
  }
  file.Write(gameCtrl ? gameCtrl->countdownTotal : 0.0f);
  file.Write(gameCtrl ? gameCtrl->countdownRemaining : 0.0f);
  file.WriteString(gameCtrl ? gameCtrl->countdownKey : String());

  // The per-vertex and per-tile maps, each of exactly the level's size.
  const size_t vertexCount = size_t(W + 1) * size_t(H + 1), tileCount = size_t(W) * size_t(H);
  std::vector<uint8_t> bytes(vertexCount, 0);
  for (size_t i = 0; i < vertexCount && i < floorVertices.size(); ++i)
    bytes[i] = uint8_t(std::fmin(std::fmax(floorVertices[i].visibility, 0.0f), 1.0f) * 255.0f);
  if (W > 0 && H > 0) file.Write(bytes.data(), int32_t(vertexCount));
  bytes.assign(tileCount, 0);
  for (size_t i = 0; i < tileCount && i < exploredFlags.size(); ++i) bytes[i] = exploredFlags[i];
  if (tileCount) file.Write(bytes.data(), int32_t(tileCount));
  bytes.assign(tileCount, 0);
  for (size_t i = 0; i < tileCount && i < fogTexels.size(); ++i) bytes[i] = fogTexels[i];
  if (tileCount) file.Write(bytes.data(), int32_t(tileCount));

  file.Write(uint32_t(worldEvents.GetCount()));
  for (int i = 0; i < worldEvents.GetCount(); ++i) {
    const WorldEvent& event = *worldEvents.GetAt(i);
    file.Write(uint16_t(event.type));
    file.Write(event.dueTime);
    file.Write(uint32_t(event.dataSize));
    if (event.dataSize > 0) file.Write(event.data, event.dataSize);
  }

  // Walls: count, slots, records.
  file.Write(uint32_t(walls.GetCount()));
  for (int i = 0; i < walls.GetCount(); ++i) file.Write(int32_t(walls.GetIdAt(i)));
  for (int i = 0; i < walls.GetCount(); ++i) {
    VSD_WallIntern& wall = *walls.GetAt(i);
    file.Write(kRecordMarker);
    file.Write(wall.start.x);
    file.Write(wall.start.y);
    file.Write(wall.end.x);
    file.Write(wall.end.y);
    wall.Save(file, false);
  }

  WorldElem* hero = gameCtrl ? gameCtrl->GetMainCharacter() : nullptr;
  file.Write(int32_t(hero && hero->world == this ? hero->objectId : -1));

  // Elements: the ones the save predicate keeps, in list order.
  std::vector<WorldElem*> kept;
  for (int i = 0; i < elements.GetCount(); ++i) {
    WorldElem* e = elements.GetAt(i);
    if (e->ShouldSave(saveGame, second)) kept.push_back(e);
  }
  file.Write(uint32_t(kept.size()));
  for (WorldElem* e : kept) file.Write(e->objectId);
  for (WorldElem* e : kept) {
    file.Write(kRecordMarker);
    if (e->doNotSave) {
      if (!e->worldID.IsEmpty()) {
        file.Write(kHeldBackKind);
        file.WriteString(e->worldID);
        continue;
      }
      const Vec2 p = e->GetPos();
      Warning("'DoNotSave=1'-object without worldID (%s at targetPos %i/%i)", e->cfgID.CStr(), int(std::lround(p.x)),
              int(std::lround(p.y)));
    }
    file.Write(uint16_t(e->elementType));
    e->Save(file, false);
    // The reader makes an item of every element of the item kind: a plain element of that
    // kind is followed by the item parts of a fresh item, so that its record reads whole.
    if (e->elementType == kElemItem && !dynamic_cast<ItemObj*>(e)) {
      ItemObj defaults;
      defaults.SaveItemPart(file, false);
    }
  }

  file.Write(uint32_t(lights.GetCount()));
  for (int i = 0; i < lights.GetCount(); ++i) file.Write(int32_t(lights.GetIdAt(i)));
  for (int i = 0; i < lights.GetCount(); ++i) {
    file.Write(kRecordMarker);
    file.Write(uint16_t(kElemLight));
    SaveLightSource(*lights.GetAt(i), file);
  }

  // Effects: those the save predicate keeps (no identifier table).
  std::vector<EffectObj*> keptEffects;
  for (int i = 0; i < effectObjects.GetCount(); ++i) {
    EffectObj* effect = effectObjects.GetAt(i);
    if (effect->m_Effect && effect->IsShown(saveGame, second)) keptEffects.push_back(effect);
  }
  file.Write(uint32_t(keptEffects.size()));
  for (EffectObj* effect : keptEffects) {
    file.Write(kRecordMarker);
    file.Write(uint16_t(kElemEffect));
    effect->Save(file, false);
  }
}

// --- reading ---------------------------------------------------------------------------------

void WorldCtrl::LoadLevelFromSaveGame(File& file, bool keepWalls, bool wallFlag) {
  const String fileName = file.GetName();
  WriteLog("LoadLevelFromSaveGame: %s", fileName.CStr());
  if (elements.GetCount() > 0 || lights.GetCount() > 0) Error("Level not cleaned!");
  const uint16_t version = file.GetVersion();
  if (version > kRecordVersion) Error("Unknown savegame version %i (%s)", int(version), fileName.CStr());
  // Older world parts are laid out otherwise before the main character's field already.
  if (version < kOldestWorldPartVersion) Error("Internal error: can not load obsolete save game");
  ResetScripts();

  uint16_t width = 0, height = 0;
  file.Read(width);
  file.Read(height);
  if (width != uint16_t(W) || height != uint16_t(H)) Error("Level data does not match vsd (%s)", fileName.CStr());
  ReadVec3(file, ambientColor);
  ReadVec3(file, diffuseColor);
  ReadVec3(file, diffuseDirection);
  SetLevelLightColors();
  file.ReadString(onHeroDie);
  file.ReadString(forcedMusic);

  // The saved post-render effects replace those the level load enabled, each with the number
  // of times it was enabled (once in the oldest form, which holds one name).
  postRenderEffects.clear();
  if (version == kOldestWorldPartVersion) {
    String name;
    file.ReadString(name);
    EnablePostRenderEffect(name.CStr());
  } else {
    uint32_t count = 0;
    file.Read(count);
    // Each entry takes at least its string length and its count.
    if (int64_t(count) * 8 > BytesLeft(file)) Error("Invalid savegame");
    for (uint32_t i = 0; i < count; ++i) {
      ThrowIfQuitRequested();
      String name;
      int32_t references = 0;
      file.ReadString(name);
      file.Read(references);
      EnablePostRenderEffect(name.CStr(), references);
    }
  }

  float total = 0.0f, remaining = 0.0f;
  String countdownScript;
  file.Read(total);
  file.Read(remaining);
  file.ReadString(countdownScript);
  if (gameCtrl) {
    gameCtrl->countdownTotal = total;
    gameCtrl->countdownRemaining = remaining;
    gameCtrl->countdownKey = countdownScript;
  }

  const size_t vertexCount = size_t(W + 1) * size_t(H + 1), tileCount = size_t(W) * size_t(H);
  std::vector<uint8_t> bytes(vertexCount);
  if (W > 0 && H > 0) {
    file.Read(bytes.data(), int32_t(vertexCount));
    for (size_t i = 0; i < vertexCount && i < floorVertices.size(); ++i)
      floorVertices[i].visibility = float(bytes[i]) / 255.0f;
  }
  if (tileCount) {
    bytes.resize(tileCount);
    file.Read(bytes.data(), int32_t(tileCount));
    exploredFlags.assign(bytes.begin(), bytes.end());
    file.Read(bytes.data(), int32_t(tileCount));
    fogTexels.assign(bytes.begin(), bytes.end());
  }

  // World events.
  worldEvents.Clear();
  deferredWorldEvents.Clear();
  {
    uint32_t count = 0;
    file.Read(count);
    constexpr int64_t kEventHeader = 2 + 8 + 4;
    if (int64_t(count) * kEventHeader > BytesLeft(file)) Error("Invalid savegame");
    for (uint32_t i = 0; i < count; ++i) {
      uint16_t type = 0;
      double due = 0.0;
      uint32_t size = 0;
      file.Read(type);
      file.Read(due);
      file.Read(size);
      if (int64_t(size) > BytesLeft(file)) Error("Invalid savegame");
      WorldEvent event;
      event.type = int16_t(type);
      event.dueTime = due;
      event.SetData(nullptr, int32_t(size));
      if (size > 0) file.Read(event.data, int32_t(size));
      worldEvents.Add(event);
    }
  }
  RemoveReenterEvents();

  // Reads an id table of count entries, each a distinct slot below limit.
  auto readIds = [&](uint32_t count, int limit, std::vector<int32_t>& ids) {
    if (count > uint32_t(limit) || int64_t(count) * 4 > BytesLeft(file)) Error("Invalid savegame");
    ids.assign(count, -1);
    std::vector<uint8_t> used(size_t(limit), 0);
    for (int32_t& id : ids) {
      file.Read(id);
      if (id < 0 || id >= limit || used[size_t(id)]) Error("Invalid savegame (invalid id %i)", id);
      used[size_t(id)] = 1;
    }
  };
  auto readMarker = [&]() -> uint16_t {
    uint16_t marker = 0;
    if (BytesLeft(file) < 2) Error("Error reading from savegame");
    file.Read(marker);
    return marker;
  };

  // Walls.
  {
    uint32_t count = 0;
    file.Read(count);
    std::vector<int32_t> ids;
    readIds(count, kObjectCapacity, ids);
    String lastName;
    for (uint32_t i = 0; i < count; ++i) {
      if (readMarker() != kRecordMarker) Error("Invalid savegame (wrong id), last wall cfgID:%s", lastName.CStr());
      float coordinates[4];
      for (float& c : coordinates) file.Read(c);
      String name;
      file.ReadString(name);
      const int configIndex = FindWallCfg(name);
      int id;
      if (configIndex >= 0) {
        const int16_t ends[4] = {RoundToInt16(coordinates[0]), RoundToInt16(coordinates[1]),
                                 RoundToInt16(coordinates[2]), RoundToInt16(coordinates[3])};
        id = CreateWallBetween(configIndex, ends);
        VSD_WallIntern* wall = id >= 0 ? walls.GetSlot(id) : nullptr;
        if (!wall) Error("Invalid savegame (wall %s not created)", name.CStr());
        wall->Load(file, false);
        wall->cfgID = name;
      } else {
        // A wall without a configuration entry carries everything in its record.
        VSD_WallIntern temporary;
        temporary.Load(file, false);
        temporary.cfgID = name;
        temporary.SetPos(*this);
        id = VSD_Viewer::AddWall(temporary, 0, 0);
        VSD_WallIntern* wall = id >= 0 ? walls.GetSlot(id) : nullptr;
        if (!wall) Error("Invalid savegame (wall %s not created)", name.CStr());
        wall->world = this;
        wall->objectId = id;
        wall->elementType = kElemWall;
        wall->WorldElemGridBase::UpdateGridCell();
      }
      if (id != ids[i]) MoveWallToID(id, ids[i]);
      lastName = name;
    }
  }

  int32_t heroId = -1;
  file.Read(heroId);

  // Elements.
  {
    uint32_t count = 0;
    file.Read(count);
    std::vector<int32_t> ids;
    readIds(count, kObjectCapacity, ids);
    int lastKind = -1;
    String lastName;
    double lastProgress = -1.0;
    for (uint32_t i = 0; i < count; ++i) {
      // The level state decides how many elements are made: the program's quit request ends it.
      ThrowIfQuitRequested();
      if (readMarker() != kRecordMarker)
        Error("Invalid savegame (wrong id), last obj type:%i, cfgID:%s", lastKind, lastName.CStr());
      int kind;
      if (version < 240) {
        int32_t wide = 0;
        file.Read(wide);
        kind = uint16_t(wide & 0xFFFF);
      } else {
        uint16_t narrow = 0;
        file.Read(narrow);
        kind = narrow;
      }
      WorldElem* element = nullptr;
      if (kind == kHeldBackKind) {
        String worldId;
        file.ReadString(worldId);
        lastName = String("OBJ_DONOTSAVE") + worldId;
        lastKind = kind;
        WorldElemGridBase* restored = nullptr;
        if (gameCtrl) restored = gameCtrl->RestoreDoNotSaveObject(worldId.CStr());
        else Warning("'DoNotSave=1'-object with worldID %s not found", worldId.CStr());
        element = dynamic_cast<WorldElem*>(restored);
        if (!element) continue;
      } else {
        String name;
        file.ReadString(name);
        lastName = name;
        lastKind = kind;
        const int entry = gameCtrl && !name.IsEmpty() ? gameCtrl->FindWorldObjectIndex(name.CStr()) : -1;
        if (ids[i] == heroId && gameCtrl && !name.IsEmpty()) {
          gameCtrl->SetMainCharacter(nullptr);
          if (entry < 0) gameCtrl->Error("World object '%s' not found", name.CStr());
          WorldObjectCreateOptions options;
          options.readItem = options.createChildren = options.createBoxAndWallChildren = true;
          options.readAttackData = options.restoring = false;
          options.createEffectChildren = true;
          options.fromNetworkSync = false;
          options.owner = gameCtrl->mainInputIndex;
          BeginSilentCreation();
          WorldElemGridBase* made = gameCtrl->CreateWorldObjectFromConfig(entry, options);
          EndSilentCreation();
          auto* creature = dynamic_cast<CreatureObj*>(made);
          if (!creature) Error("Main character must be a creature");
          creature->playerCharacter = true;
          creature->Load(file, false);
          // The main-character reference stays empty: the level change finds the loaded
          // player character and makes it the main character. Set here, the level change
          // would take it for the hero it brings along and register it a second time.
          element = creature;
        } else if (name.IsEmpty() || !gameCtrl) {
          element = NewElementFromSavegameFile(kind);
          element->Load(file, false);
          if (!name.IsEmpty()) element->cfgID = name;
        } else if (entry >= 0) {
          WorldObjectCreateOptions options;
          // Registered, restored (no start-state keys); no children, box or wall children,
          // which the world part brings back itself.
          options.readItem = options.createChildren = options.createBoxAndWallChildren = false;
          options.readAttackData = options.restoring = true;
          options.createEffectChildren = options.fromNetworkSync = false;
          options.owner = -1;
          BeginSilentCreation();
          WorldElemGridBase* made = gameCtrl->CreateWorldObjectFromConfig(entry, options);
          EndSilentCreation();
          if (!made || made->elementType == kElemWall || made->elementType == kElemEffect ||
              made->elementType == kElemNone)
            Error("Load Effect: todo");
          element = dynamic_cast<WorldElem*>(made);
          if (!element || made->elementType != kind) Error("Invalid obj type from cfgID");
          element->Load(file, false);
          if (element->controller) element->ReleaseFromController();
        } else if (kind == kElemItem && name.EqualsNoCase(kDoorOwnerName)) {
          // The owner the controller makes for a door wall has no configuration entry: it is
          // restored as the plain item it is, and its wall finds it again below.
          element = NewElementFromSavegameFile(kElemItem);
          element->Load(file, false);
          element->cfgID = name;
        } else {
          ReportError(String("Object '") + name + "' not found during save game load");
          if (kind != kElemEvent && kind != kElemCreature && kind != kElemProjectile && kind != kElemItem)
            Error("Invalid object type in savegame: %i", kind);
          // The element comes back as a placeholder event that carries its generic part: an
          // event's record is read by the placeholder itself; any other kind's record by a
          // scratch element of that kind, whose generic part the placeholder then takes
          // over. The placeholder keeps the creation time and tag its registration gave it.
          element = NewElementFromSavegameFile(kElemEvent);
          const double created = element->creationTime;
          const int32_t tag = element->MyRnd;
          if (kind == kElemEvent) element->Load(file, false);
          else ReadScratchRecord(*this, file, kind, *element);
          element->elementType = kElemEvent;
          element->creationTime = created;
          element->MyRnd = tag;
          element->cfgID = name;
        }
      }
      MoveObjToID(true, element->objectId, ids[i]);
      if (element->alwaysUpdatedFlag && element->elementType == kElemItem) AddAlwaysUpdated(element);
      if (count > 0 && i % 20 == 5 && gameCtrl) {
        const double now = GetTimeSinceStart();
        if (now - lastProgress > 0.2) {
          lastProgress = now;
          gameCtrl->UpdateLoadingScreen(float(25 + int64_t(35) * i / count), gameCtrl->loadingScreenText);
        }
      }
    }
  }

  // Lights.
  {
    uint32_t count = 0;
    file.Read(count);
    std::vector<int32_t> ids;
    readIds(count, kMaxLights, ids);
    for (uint32_t i = 0; i < count; ++i) {
      if (readMarker() != kRecordMarker) Error("Invalid savegame (wrong id)");
      uint16_t kind = 0;
      file.Read(kind);
      if (kind != kElemLight) Error("Invalid light type in savegame: %i", int(kind));
      String name;
      file.ReadString(name);
      VSD_LightSource light;
      LoadLightSource(file, light);
      // Kept so that scripts still find the light by its configuration name.
      light.cfgID = name;
      // The record leaves out the spot's fall-off and size; the light's entry gives them.
      if (gameCtrl) RestoreLightSpotKeys(*gameCtrl, light);
      const int32_t parentHandle = light.parentHandle;
      const int id = AddLight(light);
      if (id < 0) Error("Invalid savegame (light not added)");
      if (id != ids[i]) {
        if (!lights.MoveToPos(id, ids[i], true)) Error("Invalid savegame (light %i)", ids[i]);
        GetLight(ids[i])->objectId = ids[i];
      } else {
        GetLight(id)->objectId = id;
      }
      GetLight(ids[i])->parentHandle = parentHandle;
    }
  }

  // Effects.
  {
    uint32_t count = 0;
    file.Read(count);
    // Each record holds at least its marker, kind, name and fields; a count beyond the bytes
    // left is a damaged file.
    if (int64_t(count) * 8 > BytesLeft(file)) Error("Invalid savegame (effect count %u)", count);
    for (uint32_t i = 0; i < count; ++i) {
      if (readMarker() != kRecordMarker) Error("Invalid savegame (wrong id)");
      uint16_t kind = 0;
      file.Read(kind);
      if (kind != kElemEffect) Error("Invalid object type for effect: %i", int(kind));
      const int id = NewEffectObj(nullptr, 0, -1, 0.0f, 0.0f, 0.0f, 0.0f, nullptr);
      EffectObj* effect = GetEffect(id);
      effect->Load(file, false);
      // An effect whose definition is gone is not kept.
      if (!effect->m_Effect) DelEffect(id);
    }
  }

  // References, now that every element, wall and light sits at its id.
  for (int i = 0; i < elements.GetCount(); ++i) {
    WorldElem* e = elements.GetAt(i);
    e->experienceReceiver = dynamic_cast<WorldElem*>(GetObjSafeByHandle(e->experienceHandle));
    e->creator = dynamic_cast<WorldElem*>(GetObjSafeByHandle(e->creatorHandle));
    if (auto* parentElement = dynamic_cast<WorldElem*>(GetObjSafeByHandle(e->parentHandle)))
      if (parentElement != e) WorldElem::AttachChild(parentElement, e);
    // A creature's targets, summoned creatures, AI queue, action and influence sources.
    if (auto* creature = dynamic_cast<CreatureObj*>(e)) creature->ResolveLoadedHandles(*this);
  }
  for (int i = 0; i < walls.GetCount(); ++i) {
    VSD_WallIntern* wall = walls.GetAt(i);
    wall->linkedWall = dynamic_cast<VSD_WallIntern*>(GetObjSafeByHandle(wall->linkedWallHandle));
  }
  // Items: their walls by slot, their linked wall by handle; scene objects: their bone
  // children by handle and bone name. An entry whose element is gone is dropped.
  for (int i = 0; i < elements.GetCount(); ++i) {
    WorldElem* e = elements.GetAt(i);
    if (auto* item = dynamic_cast<ItemObj*>(e)) {
      std::vector<WallChildData> kept;
      for (WallChildData& c : item->wallChildren) {
        VSD_WallIntern* wall = nullptr;
        if (c.value >= 0 && c.value <= 0xFFFFFF)
          wall = dynamic_cast<VSD_WallIntern*>(GetObjSafeByHandle(int32_t(uint32_t(c.value) | (uint32_t(kElemWall) << 24))));
        if (!wall) continue;
        c.wall = wall;
        wall->parent = item;
        kept.push_back(c);
      }
      item->wallChildren = std::move(kept);
      item->linkedWall = dynamic_cast<VSD_WallIntern*>(GetObjSafeByHandle(item->savedId));
      item->UpdateWallChildren();
    }
    if (auto* scene = dynamic_cast<SceneObject*>(e)) {
      for (int k = 0; k < scene->boneChildren.GetCount(); ++k) {
        BoneChildInfo& info = *scene->boneChildren.GetAt(k);
        if (info.child.Get() || info.value == 0) continue;
        WorldElemGridBase* child = GetObjSafeByHandle(info.value);
        info.value = 0;
        if (!child || child == e) continue;
        info.child = child;
        if (RVM_3dScene* s = scene->GetScene()) info.bone = s->GetObjectByName(info.boneName.CStr(), 1);
      }
      scene->PurgeBoneChildren();
    }
  }
  for (int i = 0; i < lights.GetCount(); ++i) {
    VSD_LightIntern* light = lights.GetAt(i);
    if (auto* parentElement = dynamic_cast<WorldElem*>(GetObjSafeByHandle(light->parentHandle)))
      WorldElem::AttachChild(parentElement, light);
  }
  // A door wall hangs on its owner again: the door owner standing on the wall's centre.
  for (int i = 0; i < walls.GetCount(); ++i) {
    VSD_WallIntern* wall = walls.GetAt(i);
    if (wall->door == 0 || wall->GetParent()) continue;
    for (int k = 0; k < elements.GetCount(); ++k) {
      WorldElem* owner = elements.GetAt(k);
      if (owner->elementType != kElemItem || !owner->cfgID.EqualsNoCase(kDoorOwnerName)) continue;
      if (Length(owner->GetPos() - wall->centre) > 0.5f) continue;
      wall->parent = owner;
      break;
    }
  }
  for (int i = 0; i < effectObjects.GetCount(); ++i) {
    EffectObj* effect = effectObjects.GetAt(i);
    if (auto* parentElement = dynamic_cast<WorldElem*>(GetObjSafeByHandle(effect->parentHandle))) {
      WorldElem::AttachChild(parentElement, effect);
      effect->UpdateTransform();
    }
  }
  if (gameCtrl) gameCtrl->UpdateLoadingScreen(77.0f, gameCtrl->loadingScreenText);

  if (!keepWalls) {
    CalculateWalls();
    WriteLog("Walls calculated");
    CreateWalls(wallFlag);
    WriteLog("Walls created");
  }
}
