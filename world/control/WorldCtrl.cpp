// World control: construction and clean-up, the world's random generator, the element grid
// filing and the element registry (ids, identifiers, handles, searches and fades).
#include "world/control/WorldCtrl.h"

#include <cmath>
#include <cstring>

#include "core/Log.h"
#include "core/Time.h"
#include "game/control/GameCtrl.h"
#include "game/data/Inventory.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"
#include "world/objects/EventObj.h"
#include "world/objects/ItemObj.h"

namespace {

// The first of the walls or lights whose configuration id is name (case not counted); with no
// name, the first that has none.
template <class List>
auto FirstWithConfigId(List& list, const char* name) -> decltype(list.GetAt(0)) {
  // GetAt takes a position among the filled entries, not an id, so the first match is the first in
  // list order. The returned pointer still belongs to the list.
  for (int i = 0; i < list.GetCount(); ++i) {
    auto* entry = list.GetAt(i);
    if (!name || !*name) {
      if (entry->cfgID.IsEmpty()) return entry;
    } else if (entry->cfgID.EqualsNoCase(name)) {
      return entry;
    }
  }
  return nullptr;
}

}  // namespace

// The two scratch arrays made here belong to the world and live until Free. The scene's callbacks
// capture this object, which also owns the scene, so they need a world that stays at one address.
WorldCtrl::WorldCtrl() {
  SetClassName("WorldCtrl");
  for (int32_t& v : ownScriptObjects) v = -1;
  // One shared buffer for id lists: GetObjIdsOfParty fills it from the front and stops at
  // kIdScratchSize.
  idScratch = new int32_t[kIdScratchSize];
  collected = new HitListRecord[kCollectCapacity];
  scriptThreads.ReserveThreads();
  // The scene's script reaches the game as every world script does, and its "LogMessage"
  // lines go to the game's log.
  interactiveScene = std::make_unique<RVM_InteractiveScene_KX>();
  interactiveScene->SetHostCallbacks(
      [this](ScriptArgument& result, const char* name, int index) -> ScriptArgument& {
        return OnScriptRead(result, name, index);
      },
      [this](ScriptArgument& result, const char* name, ScriptArgument* arguments, int count) -> ScriptArgument& {
        return OnScriptCall(result, name, arguments, count);
      },
      [this](const char* name, int index, const ScriptArgument& value) { return OnScriptWrite(name, index, value); });
  interactiveScene->SetLogToHost();
}

// Free may already have run by the time the world is destroyed. The second pass finds null array
// pointers, and the freed flag keeps it from unloading the sounds and writing the log line again.
WorldCtrl::~WorldCtrl() {
  Free();
  scripts.Clear();
}

// Elements go before the walls and lights, so whatever an element's release or destructor still
// looks up there exists. Each array pointer is nulled after its delete, which lets the function
// run twice.
void WorldCtrl::Free() {
  if (!freed) UnloadAllSounds();
  DeleteAllObjects();
  visibilityRecords.clear();
  visibilityTargets.clear();
  ClearLights();
  walls.Clear();
  receivedItems.Clear();
  delete[] globalScripts;
  globalScripts = nullptr;
  globalScriptCount = 0;
  delete[] collected;
  collected = nullptr;
  collectedCount = 0;
  delete[] idScratch;
  idScratch = nullptr;
  // The script readers hang in the blocks of the strategies, so they are freed while
  // strategyEntries still lists them; after the Clear below there would be no way to reach them by
  // name.
  FreeStrategyScripts();
  strategyEntries.Clear();
  actionEntries.Clear();
  ClearWorldEvents();
  if (!freed) WriteLog("WorldCtrl freed");
  freed = true;
}

// Empties the registry and the grid together. The grid keeps its size and cells, and the near
// index is rebuilt unmade, because its records hold raw pointers to the elements deleted here.
void WorldCtrl::DeleteAllObjects() {
  alwaysUpdated.Clear();
  // Effects first: they may hang on the elements deleted below.
  effectObjects.Clear();
  spawnedEffects.clear();
  // The loop removes slots while it walks by position, so the list stays fixed for its length and
  // the count is read once beforehand. Positions that have become empty give null and are skipped.
  elements.Fix();
  const int n = elements.GetCount();
  for (int i = 0; i < n; ++i) {
    WorldElem* element = elements.GetAt(i);
    if (!element) continue;
    if (element->controller) element->ReleaseFromController();
    const int slot = element->objectId;
    // The slot is emptied only if it still holds this very element; an id that no longer matches
    // must not throw another element out of the registry.
    if (elements.GetSlot(slot) == element) elements.Remove(slot);
    RemoveFromGridCell(element);
    // Cleared before the delete, so the destructor runs on an element that has already left
    // registry, grid and world.
    element->world = nullptr;
    delete element;
  }
  elements.Unfix();
  elements.Clear();
  for (VSD_GridCell& cell : gridCells) cell.elements.Clear();
  nearIndex.Reset(int(gridCells.size()));
  ++gridChanges;
}

void WorldCtrl::ResetLevelState() {
  visibilityRecords.clear();
  visibilityTargets.clear();
  viewFade = 1.0f;
  viewFadeSpeed = 0.0f;
  musicSituation = 4;
  spawnCounter = 0;
  captionTime = captionDuration = -1.0f;
  captionText.Free();
  // The iterator keeps its place between calls; without this reset the loop below could start
  // midway and leave some sounds with their old play time. The value -999 is the one a new
  // SoundData starts with.
  soundDefinitions.ResetIterator();
  char name[256];
  while (SoundData* sound = soundDefinitions.GetNext(name)) sound->lastPlayTime = -999.0;
  objectSounds.Clear();
}

void WorldCtrl::ClearMessages() {
  textMessages.Clear();
  receivedItems.Clear();
  logMessages.Clear();
}

void WorldCtrl::ResetTransientState() {
  ++gameStateResetCount;
  ClearMessages();
  ClearWorldEvents();
  sceneScript = -1;
  silentCreation = 0;
  // The next music choice plays whatever the situation.
  musicSituation = 3;
  musicState = 4;
  StopAllSounds();
}

// Without game control, as in a world that runs on its own, the world's own clock counts.
double WorldCtrl::GetGameTime() const { return gameCtrl ? gameCtrl->GetGameClock() : ownGameTime; }

double WorldCtrl::GetWorldTime() {
  // Reads the global game control, not the member that GetGameTime uses. The result is wrapped
  // into 0 up to 40000: fmod keeps the sign of its input, so 40012.5 gives 12.5, while -5 stays -5
  // and is lifted to 39995.
  GameCtrl* ctrl = g_GameCtrl;
  if (!ctrl) return 0.0;
  double t = ctrl->gameMode == 3 ? GetTimeSinceStart() : ctrl->GetGameClock();
  t = std::fmod(t, 40000.0);
  return t < 0.0 ? t + 40000.0 : t;
}

// --- random numbers ---------------------------------------------------------------------------

void WorldCtrl::SetRandomSeed(int32_t seed) {
  // Seed and draw count are set together, so the count tells how many draws were made since this
  // seed. Code that draws from the generator directly has to raise the count itself, as AddLight
  // does.
  randomSeed = seed;
  randomDrawCount = 0;
  random.Seed(uint32_t(seed), 0);
}

int32_t WorldCtrl::NextRandom() {
  ++randomDrawCount;
  // The mask drops the sign bit, so results run from 0 to 2147483647. A tag drawn here for an
  // element can therefore never equal the -1 of an empty ObjIdentifier.
  return int32_t(random.NextUInt32() & 0x7FFFFFFFu);
}

float WorldCtrl::NextRandomFloat() {
  ++randomDrawCount;
  return random.NextFloat01();
}

// --- the element grid -------------------------------------------------------------------------

void WorldCtrl::ResetElementGrid(int across, int down) {
  // The elements must go while the old dimensions still hold: RemoveFromGridCell finds their cells
  // through cellsAcross and cellsDown. Negative sizes count as 0 and give a grid without cells.
  DeleteAllObjects();
  cellsAcross = across > 0 ? across : 0;
  cellsDown = down > 0 ? down : 0;
  gridCells.clear();
  gridCells.resize(size_t(cellsAcross) * size_t(cellsDown));
  cellActiveFlags.assign(gridCells.size(), 0);
  nearIndex.Reset(int(gridCells.size()));
  ++gridChanges;
}

// False means that the caller has to walk the cell's whole list itself, not that nothing is near.
// On true, the slots index the cell's elements list; they are not object ids.
bool WorldCtrl::NearElementSlots(int cx, int cy, Vec2 centre, float radius, std::vector<int32_t>& slots) {
  if (!IsCellInGrid(cx, cy)) return false;
  // The index needs one entry per grid cell. If the grid has got another size since, all entries
  // start unmade and are built when asked. In a grid 10 cells across, cell (3, 2) has index 23
  // and, at 512 units a cell, origin (1536, 1024).
  if (nearIndex.CellCount() != gridCells.size()) nearIndex.Reset(int(gridCells.size()));
  const Vec2 origin{float(cx * kGridCellSize), float(cy * kGridCellSize)};
  return nearIndex.Query(cx + cy * cellsAcross, *GetGridCell(cx, cy), origin, centre, radius, slots);
}

// Moves an element to a cell by unfiling it from the old one first, so it is listed in one cell at
// most. The old cell is found through cellX and cellY, which is why they are overwritten only
// after the removal.
void WorldCtrl::FileInGridCell(WorldElemGridBase* element, int column, int row) {
  ++gridChanges;
  // A creature filed anew may be an enemy that the enemy search's index does not know yet.
  if (element->cellListIndex < 0 && element->elementType == kElemCreature) WorldElem::NoteSideChange();
  RemoveFromGridCell(element);
  element->cellX = column;
  element->cellY = row;
  VSD_GridCell* cell = IsCellInGrid(column, row) ? GetGridCell(column, row) : nullptr;
  if (!cell) {
    // Outside the grid the element keeps the column and row it was given but has no list slot; a
    // negative cellListIndex is what marks it as unfiled everywhere else.
    element->cellListIndex = -1;
    element->cellIndex = -1;
    return;
  }
  DynaPtrList<WorldElemGridBase*, 64, 1>* general = &cell->elements;
  int index;
  // The near index covers just the general elements list. Lights, walls and effects have lists of
  // their own, so filing them leaves the index valid and spares making it again.
  if (element->elementType != kElemLight && element->elementType != kElemWall && element->elementType != kElemEffect)
    nearIndex.Invalidate(column + row * cellsAcross);
  switch (element->elementType) {
    case kElemLight:
      index = cell->lights.Add(element);
      break;
    case kElemWall:
      index = cell->walls.Add(element);
      break;
    case kElemEffect:
      index = cell->effects.Add(element);
      break;
    default:
      index = general->Add(element);
      break;
  }
  // The slot is the element's way back into its list: RemoveFromGridCell and the near index both
  // use it to find the entry without a search.
  element->cellListIndex = index;
  element->cellIndex = column + row * cellsAcross;
  // Has to follow the two assignments above, since the floor filing reads cellListIndex to tell
  // whether the element is filed at all.
  UpdateFloorFiling(element);
}

// Floors are listed twice, in the cell's elements and again in its floors list. This brings the
// second listing in line with what IsFloorElement says now, so it can be called again whenever
// that answer may have changed.
void WorldCtrl::UpdateFloorFiling(WorldElemGridBase* element) {
  if (!element) return;
  VSD_GridCell* cell = IsCellInGrid(element->cellX, element->cellY) ? GetGridCell(element->cellX, element->cellY) : nullptr;
  const bool filed = element->cellListIndex >= 0 && element->elementType != kElemLight &&
                     element->elementType != kElemWall && element->elementType != kElemEffect;
  const bool floor = cell && filed && element->IsFloorElement();
  // An element already listed as a floor returns here if it still is one, which prevents a second
  // entry. Otherwise its entry is taken out, provided the slot still holds this element.
  if (element->floorListIndex >= 0) {
    if (floor) return;
    if (cell && cell->floors.GetSlot(element->floorListIndex) == element) cell->floors.Remove(element->floorListIndex);
    element->floorListIndex = -1;
  }
  if (floor) element->floorListIndex = cell->floors.Add(element);
}

// Harmless to call on an element that is not filed: the negative list index ends it at once. The
// element itself is neither deleted nor taken from the registry, and cellX and cellY keep their
// last values.
void WorldCtrl::RemoveFromGridCell(WorldElemGridBase* element) {
  if (!element || element->cellListIndex < 0) return;
  ++gridChanges;
  VSD_GridCell* cell = IsCellInGrid(element->cellX, element->cellY) ? GetGridCell(element->cellX, element->cellY) : nullptr;
  // Copied first because the field is set to -1 before the list entry is removed below.
  const int index = element->cellListIndex;
  if (cell && element->floorListIndex >= 0 && cell->floors.GetSlot(element->floorListIndex) == element)
    cell->floors.Remove(element->floorListIndex);
  element->floorListIndex = -1;
  element->cellListIndex = -1;
  element->cellIndex = -1;
  if (!cell) return;
  if (element->elementType != kElemLight && element->elementType != kElemWall && element->elementType != kElemEffect)
    nearIndex.Invalidate(element->cellX + element->cellY * cellsAcross);
  // Removes the entry only when the slot holds this element, so a stale index cannot unfile a
  // neighbour that has since taken the slot.
  auto take = [&](auto& list) {
    if (list.GetSlot(index) != element) return false;
    list.Remove(index);
    return true;
  };
  switch (element->elementType) {
    case kElemLight:
      take(cell->lights);
      break;
    case kElemWall:
      take(cell->walls);
      break;
    case kElemEffect:
      take(cell->effects);
      break;
    default:
      take(cell->elements);
      break;
  }
}

// Drops the world's own references to an element without deleting it: its grid filing, its
// registry slot and its entry among the always updated ones. Its controller and its world pointer
// are left as they are.
void WorldCtrl::ForgetElement(WorldElem* element) {
  if (!element) return;
  RemoveFromGridCell(element);
  if (elements.GetSlot(element->objectId) == element) elements.Remove(element->objectId);
  for (int i = 0; i < alwaysUpdated.GetCount(); ++i) {
    const int slot = alwaysUpdated.GetIdAt(i);
    if (alwaysUpdated.GetSlot(slot)->Get() == element) {
      alwaysUpdated.Delete(slot);
      break;
    }
  }
}

void WorldCtrl::ClearActiveCells() {
  std::fill(cellActiveFlags.begin(), cellActiveFlags.end(), uint8_t(0));
  activeAreaCentres.clear();
}

void WorldCtrl::ActivateAllCells() {
  std::fill(cellActiveFlags.begin(), cellActiveFlags.end(), uint8_t(1));
  activeAreaCentres.clear();
}

// Replaces the active area by one circle of cells. Further circles, for more than one centre, are
// added with AddActiveArea, which leaves earlier ones active.
void WorldCtrl::SetActiveArea(float px, float py) {
  ClearActiveCells();
  AddActiveArea(px, py);
}

void WorldCtrl::AddActiveArea(float px, float py) {
  // The radius in cells, rounded to the nearest whole: a tileW of 64 and an activeAreaConstant of
  // 2 give 64 * 2 / 32 = 4. Cells count by their distance in the grid, so an offset of (2, 3) at
  // 3.6 is active and (3, 3) at 4.24 is not.
  const int r = int(std::lround(double(tileW) * double(activeAreaConstant) * 0.03125));
  const float fx = px / 512.0f, fy = py / 512.0f;
  // A point that is no number is dropped before it is recorded as a centre. The clamp below keeps
  // huge values within the range of int, where the conversion would otherwise be undefined.
  if (!std::isfinite(fx) || !std::isfinite(fy)) return;
  activeAreaCentres.push_back({px, py});
  const int cx = int(std::fmax(std::fmin(fx, 1e6f), -1e6f)), cy = int(std::fmax(std::fmin(fy, 1e6f), -1e6f));
  for (int i = std::max(0, cx - r); i <= std::min(cellsAcross - 1, cx + r); ++i)
    for (int j = std::max(0, cy - r); j <= std::min(cellsDown - 1, cy + r); ++j)
      if (std::sqrt(double((i - cx) * (i - cx) + (j - cy) * (j - cy))) <= double(r))
        cellActiveFlags[size_t(i) + size_t(j) * size_t(cellsAcross)] = 1;
}

// Half the visible width in whole cells, rounded up, plus a margin of two. With a tileW of 64 and
// 30 visible tiles that is 960 units, so (960 + 511) / 512 = 2, and 4 with the margin; the wide
// radius below gives 5.
int WorldCtrl::GetActiveRadius2() const { return (int(tileW) * visibleTiles / 2 + 511) / 512 + 2; }
int WorldCtrl::GetActiveRadius3() const { return (int(tileW) * visibleTiles / 2 + 511) / 512 + 3; }

// Tests a square window around the view centre, corners included, unlike the circle that
// AddActiveArea marks. It does not look at the active flags.
bool WorldCtrl::IsCellNearView(int column, int row, bool wide) const {
  if (!IsCellInGrid(column, row)) return false;
  const int r = wide ? GetActiveRadius3() : GetActiveRadius2();
  const Vec2 centre = GetViewCentre();
  const int cx = VSD_Viewer::GridCellOf(centre.x), cy = VSD_Viewer::GridCellOf(centre.y);
  return std::abs(column - cx) <= r && std::abs(row - cy) <= r;
}

bool WorldCtrl::IsInActiveCell(const WorldElemGridBase* element) const {
  return element && IsCellActive(element->cellX, element->cellY);
}

// --- registration -----------------------------------------------------------------------------

int WorldCtrl::AddObj(WorldElem* element, int clockMode, bool runInit) {
  // Registers an element in steps that build on each other: id and tag, clock, filing in the grid,
  // then OnInit, which thus finds an element with a valid id, world and cell. The game hears of it
  // last.
  if (!element) {
    Error("Null pointer added !");
    return -1;
  }
  element->creationTime = GetGameTime();
  const int id = elements.Add(element);
  element->objectId = id;
  element->MyRnd = NextRandom();
  // Mode 0 starts the clock at the element's own clockStart, mode 1 at a random point from 0 to
  // 100 (a draw of 0.25 gives 25), which keeps equal elements out of step. Any other mode leaves
  // the clock alone.
  if (clockMode == 0) {
    element->clock = element->clockStart;
  } else if (clockMode == 1) {
    element->clock = element->clockStart = double(NextRandomFloat()) * 100.0;
  }
  // The grid fields are marked unfiled before UpdateGridCell, or leftover values could pass for an
  // earlier filing and have the element removed from a cell it was never in.
  element->cellIndex = element->cellX = element->cellY = -1;
  element->cellListIndex = -1;
  element->world = this;
  element->UpdateGridCell();
  if (runInit) element->OnInit();
  if (gameCtrl) gameCtrl->OnObjectAdded(id);
  return id;
}

// A result of -1 means the element was not registered and not deleted either, so it stays with the
// caller.
int WorldCtrl::AddObjIfInActiveArea(WorldElem* element) {
  if (!element) return -1;
  const Vec2 p = element->GetPos();
  const float cx = std::trunc(p.x / 512.0f), cy = std::trunc(p.y / 512.0f);
  // The range is checked on floats, before the conversion to int, and in negated form, so that a
  // coordinate that is no number fails it as well.
  if (!(cx >= 0.0f && cy >= 0.0f && cx < float(cellsAcross) && cy < float(cellsDown))) return -1;
  if (!IsCellActive(int(cx), int(cy))) return -1;
  return AddObj(element, 0, true);
}

// The game is told first, while the id still leads to a complete element. The element then leaves
// grid, controller and registry before it is deleted, so none of them keeps a pointer to it.
void WorldCtrl::DelObj(int id, bool deleteChildren) {
  WorldElem* element = elements.GetSlot(id);
  if (!element) {
    Warning("Invalid object id in DelObj: %i", id);
    return;
  }
  if (gameCtrl) gameCtrl->OnObjectDeleted(id, deleteChildren);
  if (deleteChildren) element->DeleteChildren(false);
  RemoveFromGridCell(element);
  if (element->controller) element->ReleaseFromController();
  // Looked up again because the calls above may have changed the registry; another element's slot
  // must not be emptied.
  if (elements.GetSlot(id) == element) elements.Remove(id);
  element->world = nullptr;
  delete element;
}

// Takes the element out of grid and registry but does not delete it, so ownership passes to the
// caller. With keepController its controller stays attached. The element keeps its old objectId,
// which may soon name another one.
void WorldCtrl::RemoveObj(int id, bool keepController) {
  WorldElem* element = elements.GetSlot(id);
  if (!element) {
    Warning("Invalid object id in RemoveObj: %i", id);
    return;
  }
  RemoveFromGridCell(element);
  if (!keepController && element->controller) element->ReleaseFromController();
  elements.Remove(id);
}

void WorldCtrl::OnWallAdded(int id) {
  if (gameCtrl) gameCtrl->OnWallAdded(id);
}

void WorldCtrl::OnLevelFileRead() {
  if (!gameCtrl) return;
  gameCtrl->LoadLevelObjectCfg();
  gameCtrl->LoadLevelWallCfg();
}

void WorldCtrl::ReportLoadProgress(int percent) {
  // Hands back the text already on the loading screen, so only the percentage changes.
  if (gameCtrl) gameCtrl->UpdateLoadingScreen(float(percent), gameCtrl->loadingScreenText);
}

void WorldCtrl::DelWall(int id) {
  VSD_WallIntern* wall = walls.GetSlot(id);
  if (!wall) {
    Warning("Invalid wall id in DelWall: %i", id);
    return;
  }
  // The game is told while the id still leads to the wall; Delete on the last line ends that.
  if (gameCtrl) gameCtrl->OnWallDeleted(id);
  // A wall an item carries leaves the item's wall children.
  if (auto* item = dynamic_cast<ItemObj*>(wall->GetParent())) item->RemoveWallChild(wall);
  RemoveFromGridCell(wall);
  wall->world = nullptr;
  walls.Delete(id);
}

// Returns the id of a light that is filed in the grid, or -1 with nothing left behind.
int WorldCtrl::AddLight(const VSD_LightSource& source) {
  const int id = NewLight(source);
  if (id < 0) {
    Warning("Light buffer full");
    return -1;
  }
  VSD_LightIntern* light = GetLight(id);
  light->world = this;
  // Counted by hand because the next line draws from the generator directly. The 32-bit draw is
  // scaled to a clock from 0 up to 100: 2147483648 gives 50.
  ++randomDrawCount;
  light->clock = light->clockStart = double(random.NextUInt32()) / 4294967296.0 * 100.0;
  light->creationTime = GetGameTime();
  light->UpdateIntensity();
  light->cellIndex = light->cellX = light->cellY = -1;
  light->cellListIndex = -1;
  // The qualified name calls the base version of the filing, passing over any override.
  light->WorldElemGridBase::UpdateGridCell();
  // A light that found no cell is taken out again, so callers never receive the id of an unfiled
  // light.
  if (light->cellListIndex < 0) {
    Warning("Light grid buffer full!");
    DelLight(id);
    return -1;
  }
  return id;
}

VSD_LightIntern* WorldCtrl::FindLightByName(const char* name) { return FirstWithConfigId(lights, name); }


bool WorldCtrl::NearestSearchWindow(float px, float py, int& x0, int& y0, int& x1, int& y1) const {
  if (!std::isfinite(px) || !std::isfinite(py)) return false;
  // Adding 256 picks the cell whose origin lies nearest: x = 700 gives 1, x = 800 gives 2. The
  // radius includes the 300 units within which NearestCandidate accepts anything: with a tileW of
  // 64 and 30 visible tiles, (960 + 511 + 300) / 512 = 3 cells.
  const int cx = int((px + 256.0f) / 512.0f), cy = int((py + 256.0f) / 512.0f);
  const int r = (int(tileW) * visibleTiles / 2 + 511 + 300) / 512;
  CellWindow(cx, cy, r, x0, y0, x1, y1);
  return true;
}

namespace {

// Keeps the nearest of the candidates offered, within 300 units of the point.
template <class T>
struct NearestCandidate {
  Vec2 point;
  T* best = nullptr;
  // Starts at the limit instead of at infinity, so one comparison checks both range and rank. It
  // is strict: a candidate exactly 300 away is refused, and of two equally near the first offered
  // stays.
  float bestDistance = 300.0f;
  void Offer(T* candidate) {
    const Vec2 p = candidate->GetPos();
    const float d = std::hypot(p.x - point.x, p.y - point.y);
    if (d < bestDistance) {
      bestDistance = d;
      best = candidate;
    }
  }
};

}  // namespace

VSD_LightIntern* WorldCtrl::FindNearestLight(float px, float py) {
  int x0, y0, x1, y1;
  if (!NearestSearchWindow(px, py, x0, y0, x1, y1)) return nullptr;
  NearestCandidate<VSD_LightIntern> nearest{{px, py}};
  ForEachCell(x0, y0, x1, y1, [&](VSD_GridCell& cell) {
    for (int k = 0; k < cell.lights.GetCount(); ++k) {
      auto* light = dynamic_cast<VSD_LightIntern*>(cell.lights.GetAt(k));
      if (!light || light->elementType == kElemWall || light->elementType == kElemEffect ||
          light->elementType == kElemNone)
        continue;
      // The light that follows the hero is never the one meant.
      if (std::strcmp(light->cfgID.CStr(), "__MainCharLight__") == 0) continue;
      nearest.Offer(light);
    }
  });
  return nearest.best;
}

WorldElem* WorldCtrl::AddEventObjAt(Vec2 point) {
  EventObj* event = gameCtrl ? gameCtrl->NewEventObj() : new EventObj();
  if (!event) return nullptr;
  // Placed before AddObj, which files the element in the grid by its position and runs its OnInit.
  event->SetPos(point.x, point.y);
  AddObj(event, 1, true);
  return event;
}

void WorldCtrl::PreloadObject(const char* name) {
  if (!gameCtrl || !name) return;
  BeginSilentCreation();
  // Ends the silent creation on each way out of the function, the early returns below included.
  struct Guard {
    WorldCtrl& world;
    ~Guard() { world.EndSilentCreation(); }
  } guard{*this};
  // The object is made only to load and cache what its definition needs; a wall or effect is
  // made into its list and stays in the world.
  WorldElemGridBase* made =
      gameCtrl->GetWorldObjectDef(name, nullptr, false, true, true, true, 0.0f, nullptr, 0.0f, nullptr, -1);
  if (!made) return;
  const int kind = made->elementType;
  if (kind == kElemLight || kind == kElemWall || kind == kElemEffect || kind == kElemNone) return;
  if (auto* element = dynamic_cast<WorldElem*>(made)) DeleteElement(element);
}

// Frees the readers but keeps the strategies and their blocks in the list.
void WorldCtrl::FreeStrategyScripts() {
  strategyEntries.ResetIterator();
  char name[256];
  while (KI_Strategy* strategy = strategyEntries.GetNext(name))
    for (KI_StratBlock& block : strategy->blocks) block.FreeScriptReaders();
}

// Gives an item four mesh-less walls around a rectangle. One wall is filled in as a pattern and
// added once per side with new end points; sizes and centre are in the item's own frame.
void WorldCtrl::AddWallBox(ItemObj* item, const WallBoxSettings& box) {
  if (!item) return;
  VSD_WallIntern wall;
  wall.meshType = 2;  // a wall without mesh
  wall.hasMesh = 0;
  wall.opacity = box.opacity;
  wall.solid = box.solid ? 1 : 0;
  wall.canSeeThrough = box.canSeeThrough ? 1 : 0;
  wall.canReachThrough = box.canReachThrough ? 1 : 0;
  wall.semiperm = box.semiPermeable;
  wall.blocksActForce = box.blocksActForce ? 1 : 0;
  wall.visibilityObstruct = box.blocksVisibility ? 1 : 0;
  // A negative effBy leaves the wall's default in place.
  if (box.effBy >= 0) wall.effBy = box.effBy;
  wall.netSync = 0;
  const float x1 = box.centre.x + box.width / 2.0f, x0 = box.centre.x - box.width / 2.0f;
  const float y0 = box.centre.y - box.depth / 2.0f, y1 = box.centre.y + box.depth / 2.0f;
  // The four sides in turn; a box of negative area runs the other way round.
  const Vec2 sides[4][2] = {{{x1, y0}, {x0, y0}}, {{x1, y1}, {x1, y0}}, {{x0, y1}, {x1, y1}}, {{x0, y0}, {x0, y1}}};
  // The sides form one closed run around the box. A negative width or depth mirrors it and would
  // turn that run round, so the ends are swapped. If both are negative, the mirrorings cancel out:
  // -100 * -40 is positive and nothing is swapped.
  const bool reversed = box.width * box.depth < 0.0f;
  const Vec2 p = item->GetPos();
  const float a = item->GetAngle(), c = std::cos(a), n = std::sin(a);
  // Turns a point by the item's angle and moves it to the item's position. At a quarter turn, (10,
  // 0) lands 10 units along y from the item.
  auto place = [&](Vec2 v) { return Vec2{p.x + v.x * c - v.y * n, p.y + v.x * n + v.y * c}; };
  for (const auto& side : sides) {
    const Vec2 from = reversed ? side[1] : side[0], to = reversed ? side[0] : side[1];
    wall.SetSegment(place(from), place(to));
    const int id = VSD_Viewer::AddWall(wall, 0, 0);
    VSD_WallIntern* added = id >= 0 ? walls.GetSlot(id) : nullptr;
    if (!added) continue;
    added->height1 = added->height2 = box.height;
    // The child gets the unturned end points, relative to the item, while SetSegment above got
    // world positions. Swapping the two would apply the item's position and angle twice or not at
    // all.
    item->AddWallChild(added, from.x, from.y, to.x, to.y);
  }
  item->hasWallBox = 1;
}

// --- lookups ----------------------------------------------------------------------------------

WorldElem* WorldCtrl::GetObj(int id) {
  // The lookups differ in how they report a missing element: this one logs an error, GetObjSafe
  // warns if asked to, GetScriptObj raises a script error. All of them return null then, so
  // callers still have to check.
  WorldElem* element = elements.GetSlot(id);
  if (!element) Error("Invalid object: %i", id);
  return element;
}

bool WorldCtrl::IsServerBuild() const {
  return VSD_Viewer::IsServerBuild() || (gameCtrl && gameCtrl->IsDedicatedServer());
}

WorldElem* WorldCtrl::GetObjSafe(int id, const char* name, bool warn) {
  WorldElem* element = elements.GetSlot(id);
  if (!element && warn) {
    if (name) Warning("GetObjSafe: invalid object: %i (%s)", id, name);
    else Warning("GetObjSafe: invalid object: %i", id);
  }
  return element;
}

// Resolves the 32-bit form by its high byte: 0x07000005 is wall 5, 0x02000005 light 5. Any other
// type byte is looked up among the elements by the low 24 bits.
WorldElemBase* WorldCtrl::GetObjSafeByHandle(int32_t handle) {
  if (handle == 0 || handle == -1) return nullptr;
  int type, id;
  SplitElementHandle(handle, type, id);
  if (type == kElemWall) return walls.GetSlot(id);
  if (type == kElemLight) return GetLight(id);
  WorldElem* element = elements.GetSlot(id);
  if (!element) Warning("GetObjSafe: invalid object: %i", id);
  return element;
}

WorldElem* WorldCtrl::GetScriptObj(int id, bool report) {
  WorldElem* element = elements.GetSlot(id);
  if (!element && report) ScriptError("Invalid object: %i", id);
  return element;
}

VSD_LightIntern* WorldCtrl::GetScriptLight(int id) {
  VSD_LightIntern* light = lights.GetSlot(id);
  if (!light) ScriptError("Invalid light: %i", id);
  return light;
}

VSD_WallIntern* WorldCtrl::GetScriptWall(int id) {
  VSD_WallIntern* wall = walls.GetSlot(id);
  if (!wall) ScriptError("Invalid wall: %i", id);
  return wall;
}

WorldElem* WorldCtrl::GetObjByIdentifier(const ObjIdentifier& identifier) {
  if (identifier.id == -1) return nullptr;
  if (identifier.id < -1) {
    Warning("Invalid ObjIdentifier: %i", identifier.id);
    return nullptr;
  }
  WorldElem* element = elements.GetSlot(identifier.id);
  // The tag tells a reused id from the element once meant: an identifier of id 12 and tag 77 gives
  // null if slot 12 now holds an element tagged 90.
  if (!element || element->MyRnd != identifier.MyRnd) return nullptr;
  return element;
}

WorldElemBase* WorldCtrl::GetObjByTypedIdentifier(const TypedObjIdentifier& identifier) {
  if (identifier.id == -1) return nullptr;
  if (identifier.id < -1) {
    if (identifier.type >= 0) Warning("Invalid ObjIdentifier: %i/%i", identifier.type, identifier.id);
    return nullptr;
  }
  // Walls and lights are found by id alone, without comparing tags. Effects and bare entries
  // cannot be named this way, and everything else has to match in its tag too.
  switch (identifier.type) {
    case kElemWall:
      return walls.GetSlot(identifier.id);
    case kElemLight:
      return GetLight(identifier.id);
    case kElemEffect:
    case kElemNone:
      return nullptr;
    default: {
      WorldElem* element = elements.GetSlot(identifier.id);
      if (!element || element->MyRnd != identifier.MyRnd) return nullptr;
      return element;
    }
  }
}

ObjIdentifier WorldCtrl::MakeObjIdentifier(const WorldElemGridBase* element) {
  ObjIdentifier result;
  if (!element) return result;
  result.id = element->objectId;
  // The kind's own accessor: no type search for every unit that names an element.
  const WorldElem* e = const_cast<WorldElemGridBase*>(element)->AsWorldElem();
  const int16_t type = element->elementType;
  // Kinds without a tag get 0 here, not the -1 that a null element leaves in the result.
  result.MyRnd = (type == kElemWall || type == kElemEffect || type == kElemNone || !e) ? 0 : e->MyRnd;
  return result;
}

TypedObjIdentifier WorldCtrl::MakeTypedObjIdentifier(const WorldElemGridBase* element) {
  TypedObjIdentifier result;
  if (!element) return result;
  const ObjIdentifier plain = MakeObjIdentifier(element);
  result.id = plain.id;
  result.MyRnd = plain.MyRnd;
  result.type = element->elementType;
  return result;
}

bool WorldCtrl::MoveObjToID(bool report, int from, int to) {
  if (from < 0 || to < 0) {
    Error("Invalid parameter: MoveObjToID(%i,%i)", from, to);
    return false;
  }
  // Ids name slots of the object list and fit the 24 bits of element handles: an id from a
  // savegame or a peer beyond the list's capacity is refused before the list grows for it.
  if (to >= kObjectCapacity) {
    Error("Invalid parameter: MoveObjToID(%i,%i)", from, to);
    return false;
  }
  if (from == to) return true;
  // Fetched before the move, as the old slot no longer leads to it afterwards. The element's own
  // objectId is changed only once the move has succeeded, which keeps id and slot in agreement.
  WorldElem* element = elements.GetSlot(from);
  if (!elements.MoveToPos(from, to, report)) return false;
  if (element) element->objectId = to;
  return true;
}

int WorldCtrl::MoveObjToFreeID(int id) {
  GetObj(id);
  const int slot = elements.FindFreeSlot();
  MoveObjToID(true, id, slot);
  return slot;
}

bool WorldCtrl::MoveWallToID(int from, int to) {
  if (from < 0 || to < 0 || to >= kObjectCapacity) {
    Error("Invalid parameter: MoveWallToID(%i,%i)", from, to);
    return false;
  }
  VSD_WallIntern* wall = walls.GetSlot(from);
  if (!walls.MoveToPos(from, to, true)) return false;
  if (wall) wall->objectId = to;
  return true;
}

bool WorldCtrl::MoveLightToID(int from, int to) {
  // Ids stay within the light list's 8,192 slots, which the light handles can carry.
  if (from < 0 || to < 0 || to >= 8192) {
    Error("Invalid parameter: MoveLightToID(%i,%i)", from, to);
    return false;
  }
  VSD_LightIntern* light = lights.GetSlot(from);
  if (!lights.MoveToPos(from, to, true)) return false;
  // The light is looked up afresh in its new slot; the earlier pointer serves only to tell that
  // there was a light to move.
  if (light) lights.GetSlot(to)->objectId = to;
  return true;
}

int WorldCtrl::MoveWallToFreeID(int id) {
  const int slot = walls.FindFreeSlot();
  MoveWallToID(id, slot);
  return slot;
}

WorldElem* WorldCtrl::FindObjByWorldID(const char* worldId) {
  if (!worldId) return nullptr;
  // "Hero" in any case is reserved for the main character and is never searched for among the
  // world ids.
  if (String(worldId).EqualsNoCase("Hero")) return gameCtrl ? gameCtrl->GetMainCharacter() : nullptr;
  for (int slot = 0; slot < elements.GetCapacity(); ++slot) {
    WorldElem* element = elements.GetSlot(slot);
    if (element && element->worldID.EqualsNoCase(worldId)) return element;
  }
  return nullptr;
}

WorldElem* WorldCtrl::FindObjByName(const char* name, int* next) {
  if (!name) return nullptr;
  if (String(name).EqualsNoCase("Hero")) return gameCtrl ? gameCtrl->GetMainCharacter() : nullptr;
  // The caller can step through all elements of a name: after a hit in slot 4, *next is 5 and the
  // next call goes on from there. Without a hit *next stays as it was, and the "Hero" branch above
  // does not move it.
  const int start = next ? *next : 0;
  for (int slot = start < 0 ? 0 : start; slot < elements.GetCapacity(); ++slot) {
    WorldElem* element = elements.GetSlot(slot);
    if (element && element->cfgID.EqualsNoCase(name)) {
      if (next) *next = slot + 1;
      return element;
    }
  }
  return nullptr;
}

int WorldCtrl::FindObjByDisplayName(const char* pattern, int n, bool exact) {
  int matches = 0;
  for (int i = 0; i < elements.GetCount(); ++i) {
    WorldElem* element = elements.GetAt(i);
    const String displayName(element->GetDisplayName().CStr());
    bool match;
    if (!pattern) {
      match = displayName.IsEmpty();
    } else if (exact) {
      match = displayName.EqualsNoCase(pattern);
    } else {
      // Here the pattern has to begin with the display name, not the other way round: "Wolf
      // attack" finds an element shown as "Wolf". An empty display name has length 0 and so
      // matches every pattern.
      const int len = displayName.GetLength();
      match = int(std::strlen(pattern)) >= len && strncasecmp(pattern, displayName.CStr(), size_t(len)) == 0;
    }
    // The counter rises only on matches and n counts from 0, so n = 1 returns the second match.
    if (match && matches++ == n) return element->objectId;
  }
  return -1;
}

VSD_WallIntern* WorldCtrl::FindWallByName(const char* name) { return FirstWithConfigId(walls, name); }

VSD_WallIntern* WorldCtrl::FindWallByWorldID(const char* worldId) {
  if (!worldId) return nullptr;
  for (int i = 0; i < walls.GetCount(); ++i)
    if (walls.GetAt(i)->worldID.EqualsNoCase(worldId)) return walls.GetAt(i);
  return nullptr;
}

VSD_LightIntern* WorldCtrl::FindLightByWorldID(const char* worldId) {
  if (!worldId) return nullptr;
  for (int i = 0; i < lights.GetCount(); ++i)
    if (lights.GetAt(i)->worldID.EqualsNoCase(worldId)) return lights.GetAt(i);
  return nullptr;
}

// The ids are left in the shared idScratch and the number of them is returned. The next call
// overwrites them, and elements beyond kIdScratchSize are left out.
int WorldCtrl::GetObjIdsOfParty(int party) {
  int count = 0;
  for (int i = 0; i < elements.GetCount() && count < kIdScratchSize; ++i) {
    WorldElem* element = elements.GetAt(i);
    if (element->GetParty() == party) idScratch[count++] = element->objectId;
  }
  return count;
}

int WorldCtrl::CountCreatures(int party, bool livingOnly) {
  // A negative party stands for creatures of every party. To count those whose party itself is
  // negative, CountCreaturesOfParty has to be called with that value.
  return CountCreaturesOfParty(party >= 0 ? std::optional<int>(party) : std::nullopt, livingOnly);
}

int WorldCtrl::CountCreaturesOfParty(std::optional<int> party, bool livingOnly) {
  int count = 0;
  for (int i = 0; i < elements.GetCount(); ++i) {
    WorldElem* element = elements.GetAt(i);
    if (!element->IsCreature()) continue;
    if (livingOnly && element->IsDead()) continue;
    if (party && element->GetParty() != *party) continue;
    ++count;
  }
  return count;
}

WorldElem* WorldCtrl::FindNearestCreatureOrItem(float px, float py) {
  int x0, y0, x1, y1;
  if (!NearestSearchWindow(px, py, x0, y0, x1, y1)) return nullptr;
  NearestCandidate<WorldElem> nearest{{px, py}};
  ForEachElementInCells(x0, y0, x1, y1, [&](WorldElem* element) {
    // Creatures of players are passed over, so a search from a player's position does not return
    // the player.
    const bool creature = element->IsCreature() && !element->IsPlayerCreature();
    if (!creature && element->elementType != kElemItem) return;
    nearest.Offer(element);
  });
  return nearest.best;
}

namespace {

bool IsEffectOrBare(const WorldElemGridBase& element) {
  return element.elementType == kElemEffect || element.elementType == kElemNone;
}

// Calls visit(child) for the children that fade with the element: an element's children that
// are neither effects nor bare grid entries.
template <class Visit>
void ForEachFadingChild(WorldElemGridBase& element, Visit visit) {
  if (IsEffectOrBare(element)) return;
  WorldElemBase* whole = element.AsElementBase();
  if (!whole) return;
  for (int i = 0; i < whole->children.GetCount(); ++i) {
    // The entry holds a reference that can be empty, so the child is checked before use.
    WorldElemGridBase* child = whole->children.GetAt(i)->Get();
    if (child && !IsEffectOrBare(*child)) visit(*child);
  }
}

}  // namespace

// Fades the element and, by calling itself, all levels of its fading children. Nothing is deleted
// here; thenDelete only sets the time of death, so a fade of 2 seconds begun at 100 gives 102.
void WorldCtrl::SetObjFade(WorldElemGridBase* element, float seconds, bool thenDelete) {
  if (!element) return;
  element->StartFadeOut(seconds);
  if (thenDelete) element->timeOfDeath = GetGameTime() + seconds;
  ForEachFadingChild(*element, [&](WorldElemGridBase& child) { SetObjFade(&child, seconds, thenDelete); });
}

// Reaches the element and its direct children only, whereas SetObjFade goes down through all
// levels.
void WorldCtrl::FadeInObj(WorldElemGridBase* element, float seconds, bool fromTransparent) {
  if (!element) return;
  element->StartFadeIn(seconds);
  // Set after StartFadeIn, so the fade begins at zero whatever value that call left.
  if (fromTransparent) element->fadeValue = 0.0f;
  ForEachFadingChild(*element, [&](WorldElemGridBase& child) {
    child.StartFadeIn(seconds);
    if (fromTransparent) child.fadeValue = 0.0f;
  });
}
