// The level file in the world: the level load of the controller, the elements of the level
// file's object placements and the objects of its walls.

#include <cmath>
#include <cstring>
#include <vector>

#include "core/Log.h"
#include "core/Time.h"
#include "game/control/FinishProgramStruct.h"
#include "game/control/GameCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/view/VSD_Viewer.h"

namespace {
// When the loading screen last showed the objects' progress (program clock).
double g_LastObjectProgress = -1.0;
}  // namespace

int GameCtrl::LoadVsdLevel(const char* level, bool restore, bool* lightMap, bool quiet) {
  const char* name = level ? level : "";
  CloseGuis(1);
  ClearWorld();
  if (!quiet) UpdateLoadingScreen(2.0f, loadingScreenText);
  world.DeleteAllObjects();
  // The lights are elements of the level too: a new level (or its state file) brings its own.
  world.ClearLights();
  world.StopAllSounds();
  world.objectCfgReader = &worldObjectEntries;
  const int keepGeometry = world.LoadLevel(name, restore ? 0 : 1, skipFloor);
  if (keepGeometry < 0) Error("Can not load level '%s'", name);
  if (lightMap) *lightMap = world.lightMap != 0;
  if (!quiet) UpdateLoadingScreen(20.0f, loadingScreenText);
  WriteLog("VSD file '%s' loaded", name);
  vsdFileName = name;
  if (!restore) {
    AddVsdObjects(false);
    WriteLog("Vsd objects added");
  }
  levelLoaded = true;
  freshLevel = true;
  return keepGeometry;
}

void GameCtrl::AddVsdObjects(bool synchronise) {
  objectsComplete = false;
  keptDoNotSave.Clear();
  levelStartTime = GetGameClock();
  const int count = world.GetObjectCount();
  const bool wholeFloor = world.activeX1 == 0 && world.activeY1 == 0 && world.activeX2 == world.W - 1 &&
                          world.activeY2 == world.H - 1;
  // Placements this far outside the loading section wait for a later load of it.
  const float left = float(world.activeX1 - 1) * world.tileW, top = float(world.activeY1 - 1) * world.tileH;
  const float right = float(world.activeX2 + 2) * world.tileW, bottom = float(world.activeY2 + 2) * world.tileH;
  ConfigFileReader& entries = worldObjectEntries;
  for (int i = 0; i < count; ++i) {
    // The level's data decides how long this takes: the program's quit request ends it.
    ThrowIfQuitRequested();
    const VSD_ObjectRecord& placement = world.GetObjectRecord(i);
    if (i % 10 == 5 && count > 0) {
      const double now = GetTimeSinceStart();
      if (now - g_LastObjectProgress > 0.2) {
        g_LastObjectProgress = now;
        UpdateLoadingScreen(float(20 + 60 * i / count), loadingScreenText);
      }
    }
    const int entry = placement.index;
    if (entry < 0) continue;
    // The placement's own text overrides the keys of its entry while it is created.
    const LinkedConfigLines own(entries, placement.cfgText, "*memory*");

    const float px = float(placement.x), py = float(placement.y);
    if (!wholeFloor && (px < left || py < top || px > right || py > bottom)) {
      String worldId, type;
      const bool hasWorldId = entries.GetString("worldID", worldId, entry) == 0 && !worldId.IsEmpty();
      if (entries.GetString("type", type, entry) != 0) Error("Item nr %i without 'type' entry", i);
      if (!hasWorldId && GetWorldObjectKind(type.CStr()) != 400) continue;
    }
    const float angle = float(placement.angle) * 0.0001f;
    WorldObjectCreateOptions options;
    options.hasPos = true;
    options.pos[0] = px;
    options.pos[1] = py;
    options.angle = angle;
    if (!synchronise) {
      WorldElemGridBase* made = CreateWorldObjectFromConfig(entry, options);
      if (made) made->SetAngle(angle);
      continue;
    }
    int doNotSave = 0;
    String worldId;
    entries.GetInt("DoNotSave", doNotSave, entry);
    if (!doNotSave || entries.GetString("worldID", worldId, entry) != 0 || worldId.IsEmpty()) continue;
    if (world.FindObjByName(worldId.CStr(), nullptr)) continue;
    options.addToWorld = false;
    WorldElemGridBase* made = CreateWorldObjectFromConfig(entry, options);
    if (made && made->elementType != kElemWall && made->elementType != kElemEffect && made->elementType != kElemNone)
      keptDoNotSave.Add(made);
  }
  if (!synchronise) {
    WriteLog("VSD objects loaded (%i)", count);
    CreateWallObjects();
    WriteLog("Wall object added loaded");
  } else {
    WriteLog("VSD objects synchronized (%i)", count);
  }
  CompleteLevelObjects();
  // A level entered again is combined once its state is read.
  if (!synchronise) CreateGroupObjects();
}

void GameCtrl::CompleteLevelObjects() {
  // The creatures' named AI targets are elements of the level: resolved once all exist.
  for (int i = 0; i < world.GetElementCount(); ++i)
    if (auto* creature = dynamic_cast<CreatureObj*>(world.GetElementByOrder(i))) WorldElem::ResolveTargets(creature);
  objectsComplete = true;
}

void GameCtrl::CreateWallObjects() {
  std::vector<int> effectWalls;
  for (int i = 0; i < world.walls.GetCount(); ++i) {
    VSD_WallIntern& wall = *world.walls.GetAt(i);
    WorldElemGridBase* object = nullptr;
    if (!wall.objID.IsEmpty()) {
      const int entry = FindWorldObjectIndex(wall.objID.CStr());
      if (entry < 0) Error("World object '%s' not found", wall.objID.CStr());
      WorldObjectCreateOptions options;
      object = CreateWorldObjectFromConfig(entry, options);
      wall.objID.Free();
    } else if (wall.door != 0) {
      auto* dummy = new ItemObj();
      dummy->cfgID = WorldCtrl::kDoorOwnerName;
      dummy->SetName(wString(u"DoorDummy"));
      world.AddObj(dummy, 0, false);
      object = dummy;
    }
    if (object) {
      // The object stands on the wall, faces along it and takes over its use script; the
      // wall belongs to it.
      if (auto* element = dynamic_cast<WorldElem*>(object)) {
        if (wall.door == 0 && !wall.onUse.IsEmpty() && std::strcmp(element->onUse.CStr(), wall.onUse.CStr()) != 0)
          element->onUse = wall.onUse;
      }
      object->SetPos(wall.centre.x, wall.centre.y);
      object->SetAngle(std::atan2(wall.direction.y, wall.direction.x));
      auto* item = dynamic_cast<ItemObj*>(object);
      if (item && wall.door != 0) SetUpDoorItem(*item, wall);
      else if (item) item->AddWallChild(&wall, -wall.halfLength, 0.0f, wall.halfLength, 0.0f);
      else wall.parent = object->AsElementBase();
    }
    if (wall.meshType == 4) effectWalls.push_back(wall.objectId);
  }
  for (int id : effectWalls) world.DelWall(id);
}
