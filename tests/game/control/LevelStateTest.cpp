// The level state files: a demo level written when it is left and read back into the level
// loaded again without its objects (plain and compressed), the file name, DoNotSave elements
// held back and restored by world ID, the save choices of the savegame types, corrupt files
// refused with the level left clean, and a failed write that leaves the old state.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "PlainLogTest.h"
#include "RecordTestSupport.h"
#include "TestSupport.h"
#include "core/File.h"
#include "core/Log.h"
#include "game/control/GameCtrl.h"
#include "world/objects/EventObj.h"
#include "world/objects/Projectile.h"

namespace {

// A file that can not be opened gives an empty vector and no error, so a caller has to check the
// size before it looks at single bytes. Binary mode keeps the bytes as they are on disk.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// Truncating matters: the corrupt cases are written over one another, and a shorter one must not
// keep the tail of the longer one before it.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class LevelCtrl : public GameCtrl {
 public:
  void OpenObjectEntries(const char* file) {
    worldObjectEntries.SetIndexKey("desc");
    ASSERT_EQ(worldObjectEntries.Open(file), 0);
  }
};

// The demo village, with its trader marked DoNotSave.
void CopyVillage() {
  CopyDemoLevels(BRASK_BUILD_DATA_DIR);
  std::string text = ReadWholeFile("levels/village/objects.cfg");
  // The newline belongs to the marker, so the inserted setting starts on a line of its own
  // directly below the world ID, inside the same entry.
  const std::string marker = "worldID=\"trader\"\n";
  const size_t at = text.find(marker);
  // Has to stop before the insert: npos plus the marker's 17 characters wraps round to 16, and the
  // setting would be put into the middle of the file's first lines.
  ASSERT_NE(at, std::string::npos);
  text.insert(at + marker.size(), "DoNotSave=1\n");
  WriteWholeFile("levels/village/objects.cfg", text);
}

const char* const kVillage = "levels\\village\\village.vsd";

// One line per element and light: id, name, type, position.
std::string ListWorld(WorldCtrl& world) {
  // Two listings are equal only if ids, names, positions and the order in the lists agree.
  // Parents, creators and variables are not listed, so the tests check those on their own.
  std::string text;
  char line[256];
  for (int i = 0; i < world.GetElementCount(); ++i) {
    const WorldElem* e = world.GetElementByOrder(i);
    std::snprintf(line, sizeof line, "element %d '%s' world '%s' at %g,%g onUse '%s'\n", e->objectId, e->cfgID.CStr(),
                  e->worldID.CStr(), double(e->x), double(e->y), e->onUse.CStr());
    text += line;
  }
  // Walks the list by position but prints the id, so a light that came back under another id shows
  // up as a difference.
  for (int i = 0; i < world.GetLightCount(); ++i) {
    const VSD_LightIntern* l = world.lights.GetAt(i);
    std::snprintf(line, sizeof line, "light %d '%s' at %g,%g\n", l->objectId, l->cfgID.CStr(), double(l->x),
                  double(l->y));
    text += line;
  }
  for (int i = 0; i < world.GetWallCount(); ++i) {
    const VSD_WallIntern* w = world.walls.GetAt(i);
    std::snprintf(line, sizeof line, "wall %d (%g,%g)-(%g,%g)\n", w->objectId, double(w->start.x), double(w->start.y),
                  double(w->end.x), double(w->end.y));
    text += line;
  }
  return text;
}

class LevelStateTest : public PlainLogTest {
 protected:
  void SetUp() override {
    PlainLogTest::SetUp();
    CopyVillage();
    // State files of an earlier test would otherwise be read in place of missing ones. Only
    // "current" is made again here; a test that saves into "quick" has to create that folder
    // itself.
    std::filesystem::remove_all("current");
    std::filesystem::remove_all("quick");
    std::filesystem::create_directories("current");
    // Made after the copy: the controller reads the 3D object files when it is made.
    ctrl = std::make_unique<LevelCtrl>();
    ctrl->OpenObjectEntries("levels\\village\\objects.cfg");
    // The state file takes its name from this, so it is set before a test saves.
    ctrl->currentLevelName = kVillage;
  }

  // The village as a fresh level, then changed: the well moved, the chest removed.
  void LoadAndChange() {
    // A load that fails gives a negative result. The second argument is false for a fresh level
    // with its objects and true for one that waits for its state.
    ASSERT_GE(ctrl->LoadVsdLevel(kVillage, false, nullptr, true), 0);
    WorldCtrl& world = ctrl->GetWorld();
    WorldElem* well = world.FindObjByName("well", nullptr);
    ASSERT_NE(well, nullptr);
    well->SetPos(1234.0f, 876.0f);
    WorldElem* chest = world.FindObjByName("chest", nullptr);
    ASSERT_NE(chest, nullptr);
    // Deletes by id, not by pointer. The removed chest later shows that the state, and not the
    // level's own configuration, decides which elements exist.
    world.DelObj(chest->objectId, false);
  }
  // The level loaded again without its objects, its kept DoNotSave elements made, and the
  // state file read over it.
  bool Restore(const std::string& path) {
    // The order counts. The load empties the world, AddVsdObjects then makes the DoNotSave
    // elements and holds them in keptDoNotSave, and the state reader claims them from there by
    // world ID. EXPECT is used because a function that returns bool can not hold an ASSERT.
    EXPECT_GE(ctrl->LoadVsdLevel(kVillage, true, nullptr, true), 0);
    ctrl->AddVsdObjects(true);
    File file;
    if (!file.Open(path.c_str())) return false;
    // The version stands at the start of the file and has to be consumed first; ReadLevelState
    // goes on from the position behind it.
    file.ReadVersion();
    // The result is stored so that the file is closed after a refused state too. The corrupt cases
    // write to the same path again right afterwards.
    const bool ok = ctrl->ReadLevelState(file);
    file.Close();
    return ok;
  }

  std::unique_ptr<LevelCtrl> ctrl;
};

TEST_F(LevelStateTest, TheFileIsNamedAfterTheLevelFile) {
  const struct {
    const char* level;
    const char* path;
  } cases[] = {
      {"levels\\village\\village.vsd", "current\\village.vsd.ld"},
      {"levels/cellar/cellar.vsd", "current\\cellar.vsd.ld"},
      {"plain.vsd", "current\\plain.vsd.ld"},
      {"levels\\", "current\\.ld"},
  };
  // Both kinds of slash end the folder part: "levels/cellar/cellar.vsd" keeps "cellar.vsd" and
  // gets ".ld" added. A name that ends in a slash leaves nothing but ".ld".
  for (const auto& c : cases) {
    ctrl->currentLevelName = c.level;
    EXPECT_STREQ(ctrl->GetLevelStatePath("current\\").CStr(), c.path);
  }
}

// Both passes use the same controller. LoadAndChange loads the level afresh each time, so the
// compressed pass does not build on what the plain one restored.
TEST_F(LevelStateTest, ALeftLevelComesBackAsItWasLeftPlainAndCompressed) {
  for (int compress : {0, 1}) {
    SCOPED_TRACE(compress);
    ctrl->compressSavegames = compress;
    LoadAndChange();
    ctrl->levelVariables.AddVariable("visits", 0, 1);
    // Taken after the changes and before the save, so it holds the moved well and lacks the chest.
    const std::string before = ListWorld(ctrl->GetWorld());
    ctrl->SaveLevel(-1);
    EXPECT_NE(ReadLog().find("Save level"), std::string::npos);
    const std::string path = "current/village.vsd.ld";
    const std::vector<uint8_t> bytes = ReadBytes(path);
    // Guards the two byte checks below, since a missing file would give an empty vector.
    ASSERT_GT(bytes.size(), 8u);
    if (compress) {
      EXPECT_FALSE(bytes[0] == 0x13 && bytes[1] == 0x01) << "the file is the compressed container";
    } else {
      // A plain file begins with its version, low byte first: 0x13, 0x01 is 0x0113. The compressed
      // container begins differently, which is how the two are told apart here.
      EXPECT_EQ(bytes[0], 0x13);
      EXPECT_EQ(bytes[1], 0x01);
    }
    // The state is first written under the temporary name, and nothing may remain there after a
    // save that worked.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    ASSERT_TRUE(Restore(path));
    WorldCtrl& world = ctrl->GetWorld();
    // An element still in the list would mean that the state held no marker for it, and it would
    // be missing from the world.
    EXPECT_EQ(ctrl->keptDoNotSave.GetCount(), 0) << "the marker claimed the kept trader";
    WorldElem* trader = world.FindObjByName("trader", nullptr);
    ASSERT_NE(trader, nullptr);
    EXPECT_EQ(trader->world, &world);
    EXPECT_EQ(world.FindObjByName("chest", nullptr), nullptr) << "the removed chest stays removed";
    WorldElem* well = world.FindObjByName("well", nullptr);
    ASSERT_NE(well, nullptr);
    EXPECT_EQ(well->x, 1234.0f);
    EXPECT_EQ(ListWorld(world), before);
    EXPECT_NE(ctrl->levelVariables.Find("visits"), nullptr);
    // Door walls hang on their door owners again, which come back as the items they were.
    int doors = 0;
    // Parents are not part of the listing, so the link from a door wall to its owner is checked
    // here.
    for (int i = 0; i < world.GetWallCount(); ++i) {
      const VSD_WallIntern* wall = world.walls.GetAt(i);
      if (wall->door == 0) continue;
      ++doors;
      ASSERT_NE(wall->GetParent(), nullptr);
      EXPECT_EQ(std::string(wall->GetParent()->cfgID.CStr()), "DoorDummy");
      EXPECT_EQ(wall->GetParent()->GetType(), kElemItem);
    }
    // Without the count the loop would also pass if no door wall had come back.
    EXPECT_EQ(doors, 2);
    // This is the message logged when an element's entry is missing and an event takes its place.
    EXPECT_EQ(ReadLog().find("Object 'DoorDummy' not found"), std::string::npos);
  }
}

TEST_F(LevelStateTest, KeptElementsAreRestoredByWorldIdInListOrderWithoutRegardToCase) {
  // Loaded without objects, so the list and the world hold nothing but what the test adds.
  ASSERT_GE(ctrl->LoadVsdLevel(kVillage, true, nullptr, true), 0);
  WorldCtrl& world = ctrl->GetWorld();
  auto* first = new WorldElem();
  first->worldID = "Guard";
  auto* second = new WorldElem();
  second->worldID = "guard";
  auto* nameless = new WorldElem();
  ctrl->keptDoNotSave.Add(first);
  ctrl->keptDoNotSave.Add(second);
  ctrl->keptDoNotSave.Add(nameless);
  // "Guard" and "guard" both match, so list order decides. Each call takes its element out of the
  // list, which is why the second call gets the second element and the third gets null and a log
  // line.
  EXPECT_EQ(ctrl->RestoreDoNotSaveObject("GUARD"), first);
  EXPECT_EQ(ctrl->RestoreDoNotSaveObject("guard"), second);
  EXPECT_EQ(ctrl->RestoreDoNotSaveObject("guard"), nullptr);
  EXPECT_NE(ReadLog().find("'DoNotSave=1'-object with worldID guard not found"), std::string::npos);
  EXPECT_EQ(ctrl->RestoreDoNotSaveObject(""), nameless);
  EXPECT_EQ(first->world, &world);
  // Restoring also puts the element into the world: it has its world pointer and an id there, and
  // the two guards do not share one.
  EXPECT_TRUE(world.IsObj(first->objectId));
  EXPECT_NE(first->objectId, second->objectId);
  EXPECT_EQ(ctrl->keptDoNotSave.GetCount(), 0);
}

TEST_F(LevelStateTest, ALeftLevelKeepsNoProjectilesAQuickSaveDoes) {
  ASSERT_GE(ctrl->LoadVsdLevel(kVillage, false, nullptr, true), 0);
  ActionEntry* bolt = ctrl->GetWorld().actionEntries.Insert("Bolt");
  bolt->name = "Bolt";
  // The projectile needs a shot record that leads back to its action, so the record gets its owner
  // and its place in the action's list before the projectile uses it.
  ActionShot* record = bolt->shots.GetSlot(bolt->shots.Add());
  record->owner = bolt;
  record->listIndex = 0;
  auto* shot = new Projectile;
  shot->shot = record;
  ctrl->GetWorld().AddObj(shot, 0, false);
  // Only the id is used from here on, because the loads inside Restore empty the world that holds
  // the projectile.
  const int shotId = shot->objectId;
  std::filesystem::create_directories("quick");
  // -1 writes the state of a level being left into "current", and 0 writes the one of a quick save
  // into "quick". Both come from the same world, so only the kind of save can make the difference.
  ctrl->SaveLevel(-1);
  ctrl->SaveLevel(0);
  ASSERT_TRUE(Restore("current/village.vsd.ld"));
  // The free id may have gone to another element, so an element at this id is accepted as long as
  // it is no projectile.
  EXPECT_FALSE(ctrl->GetWorld().IsObj(shotId) && ctrl->GetWorld().GetObj(shotId)->elementType == kElemProjectile);
  ASSERT_TRUE(Restore("quick/village.vsd.ld"));
  ASSERT_TRUE(ctrl->GetWorld().IsObj(shotId));
  EXPECT_EQ(ctrl->GetWorld().GetObj(shotId)->elementType, kElemProjectile);
}

TEST_F(LevelStateTest, TheGameSaveWritesTheLevelStateExceptForTheFirstSave) {
  ASSERT_GE(ctrl->LoadVsdLevel(kVillage, false, nullptr, true), 0);
  std::filesystem::create_directories("quick");
  ctrl->SaveGame(1, "village", -1, nullptr, 0, wString(), 0);
  // Differs from the last save only in the level name, so that name alone holds the state back.
  // The check for the missing file has to come before the save that writes it.
  ctrl->SaveGame(0, "FIRST_GAME_LEVEL", -1, nullptr, 0, wString(), 0);
  EXPECT_FALSE(std::filesystem::exists("quick/village.vsd.ld"));
  ctrl->SaveGame(0, "village", -1, nullptr, 0, wString(), 0);
  EXPECT_TRUE(std::filesystem::exists("quick/village.vsd.ld"));
}

TEST_F(LevelStateTest, CorruptFilesAreRefusedAndLeaveTheLevelClean) {
  // The cases change bytes at fixed offsets, which fit only the uncompressed layout.
  ctrl->compressSavegames = 0;
  LoadAndChange();
  ctrl->SaveLevel(-1);
  const std::string path = "current/village.vsd.ld";
  const std::vector<uint8_t> good = ReadBytes(path);
  // Gives a changed copy and leaves the good bytes alone. The version takes bytes 0 and 1, the
  // variable count 2 to 5, and the level size follows at 6. That holds only while no level
  // variable is saved; adding one before the save would move the level size.
  auto with = [&](size_t at, uint32_t value) { return Patched(good, at, value); };
  // The wrong version is 0x0114 in the low half of a 32-bit value. The upper half repeats bytes 2
  // and 3, so the variable count stays intact and the version is the only thing wrong.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"truncated in the variables", std::vector<uint8_t>(good.begin(), good.begin() + 4)},
      {"truncated in the world part", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 3))},
      {"truncated in the last record", std::vector<uint8_t>(good.begin(), good.end() - 3)},
      {"bytes after the end", [&] {
         // One byte too many is enough: the reader has to end exactly at the end of the file.
         std::vector<uint8_t> b = good;
         b.push_back(0);
         return b;
       }()},
      {"variable count too large", with(2, 0x7FFFFFFFu)},
      {"wrong version", with(0, 0x00000114u | (uint32_t(good[2]) << 16) | (uint32_t(good[3]) << 24))},
      {"level size", with(6, 0x00050005u)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(path, c.bytes);
    // The level was loaded and its DoNotSave elements made before the state was refused, so the
    // zero counts below also cover a state that was read in part.
    EXPECT_FALSE(Restore(path));
    WorldCtrl& world = ctrl->GetWorld();
    EXPECT_EQ(world.GetElementCount(), 0);
    EXPECT_EQ(world.GetLightCount(), 0);
    EXPECT_EQ(world.GetWallCount(), 0);
  }
  // The good file still restores after all of them.
  WriteBytes(path, good);
  // Shows that a refused state leaves nothing in the controller that blocks a later load.
  EXPECT_TRUE(Restore(path));
  EXPECT_GT(ctrl->GetWorld().GetElementCount(), 0);
}

TEST_F(LevelStateTest, AStateThatCanNotBeWrittenLeavesTheOldOne) {
  ASSERT_GE(ctrl->LoadVsdLevel(kVillage, false, nullptr, true), 0);
  ctrl->SaveLevel(-1);
  const std::vector<uint8_t> old = ReadBytes("current/village.vsd.ld");
  // A folder in the temporary file's place: the new state can not be created.
  std::filesystem::create_directories("current/village.vsd.ld.tmp/x");
  // Makes the world differ from the saved state. Otherwise equal bytes at the end would not tell
  // whether the old file was kept or a new one written.
  ctrl->GetWorld().DelObj(ctrl->GetWorld().GetElementByOrder(0)->objectId, false);
  ctrl->SaveLevel(-1);
  EXPECT_NE(ReadLog().find("Create() failed"), std::string::npos);
  EXPECT_EQ(ReadBytes("current/village.vsd.ld"), old);
  std::filesystem::remove_all("current/village.vsd.ld.tmp");
}

// A small level without a floor, as the fuzz target of the reader sets it up: its states are
// the seeds of that target, and they are read back over the emptied level.
TEST_F(LevelStateTest, ASmallLevelRoundTripsAndGivesTheReadersSeeds) {
  // The states are copied here when no other folder is named, so it has to exist.
  std::filesystem::create_directories("seeds");
  WorldCtrl& world = ctrl->GetWorld();
  for (int compress : {0, 1}) {
    SCOPED_TRACE(compress);
    // No level file is loaded in this test, so the grid that the elements are placed in has to be
    // set up by hand.
    world.ResetElementGrid(8, 8);
    ctrl->currentLevelName = "small.vsd";
    ctrl->compressSavegames = compress;
    ctrl->levelVariables.AddVariable("opened", 0, 1);
    // The order of the AddObj calls fixes the ids that are read back below: this element gets 0,
    // the held-back one 1 and the child 2.
    auto* a = new WorldElem();
    a->SetPos(300.0f, 400.0f);
    a->onUse = "say hello";
    world.AddObj(a, 0, false);
    auto* held = new WorldElem();
    // The state keeps only a marker for this element, with its world ID and its id. The element
    // itself has to be supplied by the level again.
    held->doNotSave = 1;
    held->worldID = "guard";
    world.AddObj(held, 0, false);
    const int heldId = held->objectId;
    auto* child = new WorldElem(kElemItem);
    world.AddObj(child, 0, false);
    // Parent and creator are two separate links to the same element, and each has to survive the
    // save.
    WorldElem::AttachChild(a, child);
    child->SetCreator(a);
    VSD_WallIntern wall;
    wall.SetSegment({10.5f, -10.5f}, {200.0f, 0.0f});
    world.AddWall(&wall);
    VSD_LightSource light;
    light.SetPos(50.0f, 60.0f);
    world.AddLight(light);
    world.AddEvent(WorldEvent(WorldEvent::kRunScript, "x", 1, 3.0));
    // A trigger with its sight points and an effect hanging on the first element.
    auto* trigger = new EventObj();
    trigger->SetPos(500.0f, 500.0f);
    trigger->remainingActivations = 2;
    trigger->onActivate = "obj[3] = 1;";
    // Only the second point is given values, so the check after the read shows that the points are
    // stored up to the count and not just the first one.
    trigger->sightPointCount = 2;
    trigger->sightPoints[1] = {5.0f, 6.0f};
    world.AddObj(trigger, 0, false);
    const int triggerId = trigger->objectId;
    // The effect system is not emptied between the passes, so the second pass finds the effect of
    // the first and must not add it twice.
    if (!world.effectSystem.FindEffect("glow"))
      world.effectSystem.AddEffect("glow")->m_Particles.Add();
    const int effectId =
        world.NewEffectObj(world.effectSystem.FindEffect("glow"), VisualEffectElement::kParticle, 0, 0.0f, 0.0f, 9.0f,
                           0.0f, a);
    world.GetEffect(effectId)->UpdateTransform();
    const std::string before = ListWorld(world);

    ctrl->SaveLevel(-1);
    const std::string path = "current/small.vsd.ld";
    // BRASK_WRITE_SEEDS=<folder> keeps them (fuzz/corpus/level_state).
    const char* seeds = std::getenv("BRASK_WRITE_SEEDS");
    // The passes give "small.ld" and "small-compressed.ld". Without the overwrite option copy_file
    // throws when a file from an earlier run is there.
    std::filesystem::copy_file(path,
                               std::string(seeds ? seeds : "seeds") + "/small" + (compress ? "-compressed" : "") + ".ld",
                               std::filesystem::copy_options::overwrite_existing);
    // Restore is not used here, so the world is emptied by hand before the state is read over it;
    // otherwise the old elements would be counted with the new ones.
    world.DeleteAllObjects();
    world.ClearLights();
    // Goes from the end so that a removed wall does not move the positions still to come. DelWall
    // takes an id, not a position.
    for (int i = world.walls.GetCount() - 1; i >= 0; --i) world.DelWall(world.walls.GetIdAt(i));
    world.ClearWorldEvents();
    ctrl->levelVariables.Clear();

    // The held-back guard is made again by the level, kept outside the world.
    auto* guard = new WorldElem();
    // Written in capitals to show that the marker's "guard" finds it without regard to case.
    guard->worldID = "GUARD";
    ctrl->keptDoNotSave.Add(guard);
    File file;
    ASSERT_TRUE(file.Open(path.c_str()));
    file.ReadVersion();
    ASSERT_TRUE(ctrl->ReadLevelState(file));
    file.Close();
    // Only the lengths can agree: the guard is now listed as 'GUARD' where the first listing had
    // 'guard', which is just as long.
    EXPECT_EQ(ListWorld(world).size(), before.size());
    EXPECT_EQ(guard->world, &world);
    EXPECT_EQ(guard->objectId, heldId) << "the kept guard takes the held-back element's id";
    WorldElem* a2 = world.GetObj(0);
    WorldElem* child2 = world.GetObj(2);
    EXPECT_STREQ(a2->onUse.CStr(), "say hello");
    // The links have to lead to the newly made element, not to the deleted one, so they are
    // compared with what the world now holds at id 0.
    EXPECT_EQ(child2->GetParent(), a2);
    EXPECT_EQ(child2->creator.Get(), a2);
    ASSERT_EQ(world.GetWallCount(), 1);
    // 10.5 can be held exactly in a float, so comparing for equality is sound.
    EXPECT_EQ(world.walls.GetAt(0)->start.x, 10.5f) << "a wall without configuration keeps its end points";
    EXPECT_EQ(world.worldEvents.GetCount(), 1);
    EXPECT_NE(ctrl->levelVariables.Find("opened"), nullptr);
    // The cast gives null if the id came back as another kind of element, and the test stops
    // before using it.
    auto* trigger2 = dynamic_cast<EventObj*>(world.GetObj(triggerId));
    ASSERT_NE(trigger2, nullptr);
    EXPECT_EQ(trigger2->remainingActivations, 2);
    EXPECT_EQ(trigger2->sightPoints[1].y, 6.0f);
    ASSERT_EQ(world.GetEffectCount(), 1);
    EXPECT_EQ(world.effectObjects.GetAt(0)->parent.Get(), a2) << "the effect hangs on its element again";
    // Empties the world for the compressed pass, which again expects its first element at id 0 and
    // a single wall, event and effect.
    world.DeleteAllObjects();
    world.ClearLights();
    for (int i = world.walls.GetCount() - 1; i >= 0; --i) world.DelWall(world.walls.GetIdAt(i));
    world.ClearWorldEvents();
    ctrl->levelVariables.Clear();
  }
}

}  // namespace
