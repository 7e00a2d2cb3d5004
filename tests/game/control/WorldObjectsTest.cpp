// The world-object factory on the demo game's configuration: every entry of the demo levels
// is created and what it makes (elements, children, lights and the keys each keeps) is
// compared with a stored listing; a table of bad entries gives each its message; 3D object
// prototypes are built once and shared by their copies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "PlainLogTest.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/Utf8.h"
#include "game/control/GameCtrl.h"
#include "game/control/ProgramEntry.h"
#include "game/data/Item.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/ItemObj.h"
#include "world/objects/VSD_WallIntern.h"

namespace {

namespace fs = std::filesystem;

std::string DataPath(const std::string& relative) { return std::string(BRASK_DATA_DIR) + "/" + relative; }

// The copy keeps its relative path under the current folder, because the code under test opens its
// configuration by relative names such as cfg/3dobjs.cfg. Missing parent folders are made first:
// "cfg/boneweights/cultist.txt" needs cfg/boneweights before it can be written.
void CopyDemoFile(const std::string& relative) {
  fs::create_directories(fs::path(relative).parent_path());
  WriteWholeFile(relative, ReadWholeFile(DataPath(relative)));
}

// Four significant digits keep float noise out of the listing: 0.30000001 prints as 0.3. A change
// beyond the fourth digit therefore does not show up as a difference.
std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", v);
  return text;
}

// One line per element: what it is, where it stands, and then every key it keeps.
void Describe(std::string& out, WorldElemGridBase* grid, int depth) {
  // What is not a WorldElem adds no text at all, and its children are not visited either. The
  // caller has to pass a non-null pointer.
  auto* element = dynamic_cast<WorldElem*>(grid->AsElementBase());
  if (!element) return;
  const std::string indent(size_t(depth) * 2, ' ');
  // The element counts as registered only when it has both a world and a non-negative id, so one
  // that was built but never added shows up as "no". The name is a wide string and is converted,
  // since the listing is UTF-8.
  out += indent + "type " + std::to_string(element->GetType()) + " cfgID \"" + element->cfgID.CStr() + "\" name \"" +
         WideToUtf8(element->name.CStr()) + "\" pos " + Number(element->GetPos().x) + "," + Number(element->GetPos().y) +
         " z " + Number(element->GetLocalZ()) + " angle " + Number(element->GetLocalAngle()) + " size " +
         Number(element->size) + " registered " + (element->world && element->objectId >= 0 ? "yes" : "no") + "\n";
  // The cast is unchecked: it relies on the type number kElemLight being used for VSD_LightIntern
  // objects alone.
  if (element->GetType() == kElemLight) {
    auto* light = static_cast<VSD_LightIntern*>(element);
    out += indent + "  light col " + std::to_string(light->red) + "," + std::to_string(light->green) + "," +
           std::to_string(light->blue) + " int " + Number(light->intensity) + " update " +
           std::to_string(light->lightUpdate) + " flags " + std::to_string(light->lightFlags) + " maxDist " +
           Number(light->maxDist) + " curveKeys " + std::to_string(light->intensityCurve.GetKeyCount()) + "\n";
  }
  // A scene object may be without a model, which prints as an empty name, and a model may be
  // without a loaded scene, which leaves out the scene line. Both pointers have to be tested
  // before they are followed.
  if (const auto* object = dynamic_cast<const SceneObject*>(element)) {
    const SceneObject& data = *object;
    out += indent + "  model \"" + (data.model ? data.model->file.CStr() : "") + "\" scale " + Number(data.scale.x) +
           "," + Number(data.scale.y) + "," + Number(data.scale.z) + " mirror " + Number(data.mirror.x) +
           " emitters " + std::to_string(data.emitters.GetCount()) + "\n";
    if (data.model && data.model->scene) {
      RVM_3dScene& scene = *data.model->scene;
      int bones = 0;
      for (int i = 0; i < scene.GetMeshCount(); ++i) bones += scene.GetMeshAt(i)->GetBoneCount();
      out += indent + "  scene \"" + scene.GetObjectName().CStr() + "\" meshes " + std::to_string(scene.GetMeshCount()) +
             " bones " + std::to_string(bones) + " helpers " + std::to_string(scene.GetHelperCount()) + " lights " +
             std::to_string(scene.GetLightCount()) + (data.model->backScene ? " with back scene" : "") + "\n";
    }
  }
  if (auto* creature = dynamic_cast<CreatureObj*>(element)) {
    out += indent + "  creature entry " + std::to_string(creature->creatureEntry) + " index " +
           std::to_string(creature->objectIndex) + " level " +
           std::to_string(creature->level) + " health " + Number(creature->health) + "/" +
           Number(creature->maxHealth) + " speed " + Number(creature->moveSpeed) + "," +
           Number(creature->spdMoveBack) + "," + Number(creature->spdMoveCombat) + " strategy \"" +
           creature->strategyName.CStr() + "\" inventory " +
           (creature->GetInventory() ? std::to_string(creature->GetInventory()->slotCount) + " kind " +
                                           std::to_string(creature->GetInventory()->kind)
                                     : std::string("none")) +
           "\n";
    if (creature->typeData) {
      const CreatureModelData& type = *creature->typeData;
      std::string weights;
      // The comma goes before each weight but the first, so three weights print as "1,0.5,0" with
      // nothing trailing.
      for (size_t i = 0; i < type.boneWeights.weights.size(); ++i)
        weights += (i ? "," : "") + Number(type.boneWeights.weights[i]);
      int effects = 0;
      for (const auto& slot : type.effects.slots) effects += slot.GetCount();
      out += indent + "  bone weights " + weights + " effects " + std::to_string(effects) + "\n";
    }
  }
  // The keys are printed in the order the container yields them, so that order is part of the
  // stored expectation as well as the values.
  for (const auto& [key, value] : element->configKeys.keys)
    out += indent + "  " + key.CStr() + "=" + value.CStr() + "\n";
  // Children follow their parent, indented two more spaces for each level, and references that no
  // longer lead to an object are skipped. There is no limit on the depth: the recursion ends only
  // because children form a tree, never a ring.
  for (int i = 0; i < element->children.GetCount(); ++i)
    if (WorldElemGridBase* child = element->children.GetAt(i)->Get()) Describe(out, child, depth + 1);
}

// Gives each test its own set of demo files under the run folder, and two helpers: LoadLevelCfg
// points a controller at one object file and one wall file, and ErrorOf then turns the creation of
// one entry into its error text. The files are copied anew for each test because some tests
// overwrite cfg/3dobjs.cfg.
class WorldObjectsTest : public PlainLogTest {
 protected:
  void SetUp() override {
    PlainLogTest::SetUp();
    for (const char* file : kDemoFiles) CopyDemoFile(file);
    // The models and cycle files are generated into the build tree's data folder.
    CopyDemoFolders(BRASK_BUILD_DATA_DIR, {"graphics/models", "models"});
  }
  // Removing a file that is already gone is no error for fs::remove, so a test may delete or
  // replace the copies. The list includes cfg/anicycles.cfg, which is why the empty cycles are
  // written after the loop and not before it.
  void TearDown() override {
    for (const char* file : kDemoFiles) fs::remove(file);
    WriteEmptyAnimationCycles();
    PlainLogTest::TearDown();
  }
  // The demo files that the objects and creatures of the demo levels read.
  static constexpr const char* kDemoFiles[] = {"cfg/3dobjs.cfg",     "cfg/3dCreatures.cfg", "cfg/anicycles.cfg",
                                               "cfg/actions.cfg",    "cfg/strategy.cfg",    "cfg/functions.cfg",
                                               "cfg/boneweights/cultist.txt"};

  // Loads the level's object and wall configuration files.
  static void LoadLevelCfg(GameCtrl& ctrl, const std::string& objects, const std::string& walls) {
    // The grid, the seed and the tile size are set before the two load calls at the end, and the
    // file lists are cleared first so that exactly the two given files are read. The fixed seed
    // makes what the world draws at random the same in each run.
    WorldCtrl& world = ctrl.GetWorld();
    world.ResetElementGrid(8, 8);
    world.ActivateAllCells();
    world.SetRandomSeed(7);
    world.tileW = world.tileH = 100.0f;
    world.objectCfgFiles.Clear();
    world.objectCfgFiles.Add(objects.c_str());
    world.wallCfgFiles.Clear();
    world.wallCfgFiles.Add(walls.c_str());
    ctrl.LoadLevelObjectCfg();
    ctrl.LoadLevelWallCfg();
  }

  // The message of the error that creating entry `name` raises, "" when none.
  static std::string ErrorOf(GameCtrl& ctrl, const char* name) {
    // Only ErrorMsg is turned into text; any other exception leaves this function and fails the
    // test. The text is copied into the returned string while the exception still lives. An empty
    // result means that creation raised no ErrorMsg, not that an object was made, since the
    // returned pointer is not looked at.
    try {
      float pos[2] = {100, 100};
      ctrl.GetWorldObjectDef(name, nullptr, true, true, true, true, 0, pos, 0, nullptr, -1);
    } catch (const ErrorMsg& error) {
      return error.message;
    }
    return "";
  }
};

TEST_F(WorldObjectsTest, DemoLevelsCreateWhatTheirEntriesSay) {
  for (const char* level : {"village", "cellar"}) {
    GameCtrl ctrl;
    // Actions and strategies are loaded before any entry is created, as in the other tests that
    // make creatures from entries.
    ctrl.LoadActions();
    ctrl.LoadStrategies();
    // These two seeds and the world's own in LoadLevelCfg fix the random generators the test knows
    // of. Changing one of them, or the order in which entries are created, can change the listing
    // and then calls for a new expectation.
    ctrl.randomGenerator.Seed(99, 0);
    SeedRandom(5);
    const std::string folder = std::string("levels/") + level + "/";
    LoadLevelCfg(ctrl, DataPath(folder + "objects.cfg"), DataPath(folder + "walls.cfg"));
    ConfigFileReader& reader = ctrl.GetWorldObjectReader();
    std::string listing;
    for (int entry = 0; entry < reader.GetEntryCount(); ++entry) {
      // Each entry gets a place of its own that can be told from its number: entry 3 stands at x =
      // 100 + 50 * 3 = 250. The numbers reach the listing, so they belong to the expectation too.
      const float pos[2] = {100.0f + 50.0f * float(entry), 200.0f};
      // Starts as false for each entry, so that one start position cannot mark the entries after
      // it.
      bool isStartPos = false;
      WorldElemGridBase* made =
          ctrl.CreateWorldObject(entry, true, true, true, true, 0.5f, pos, 10.0f, nullptr, -1, &isStartPos);
      listing += std::string("#") + reader.GetEntryDesc(entry) + " kind " +
                 std::to_string(ctrl.GetWorldObjectEntryKind(entry)) + (isStartPos ? " startpos" : "") + "\n";
      // An entry that makes nothing still gets a line, so an object that stops being created shows
      // as a changed line and not just as a shorter listing.
      if (made) Describe(listing, made, 1);
      else listing += "  none\n";
    }
    const std::string expectedFile = std::string(BRASK_TEST_DATA) + "/world_objects_" + level + ".txt";
    // BRASK_UPDATE_EXPECTED=1 stores the listing as the new expectation.
    if (std::getenv("BRASK_UPDATE_EXPECTED")) WriteWholeFile(expectedFile, listing);
    // Read after the possible update above, so a run with the variable set compares the listing
    // with itself and passes whatever it holds; the changed file has to be checked by eye. Only
    // the presence of the variable counts, so BRASK_UPDATE_EXPECTED=0 updates as well.
    const std::string expected = ReadWholeFile(expectedFile);
    // On a mismatch the full listing is kept in the run folder, where it can be compared with the
    // stored file line by line.
    if (listing != expected) WriteWholeFile(std::string("world_objects_") + level + ".txt", listing);
    EXPECT_EQ(listing, expected) << "the listing is in " << TestRunFolder() << "/world_objects_" << level << ".txt";
  }
}

// A creature as made plays its type's cycles on both animation channels at once: the
// server's animation update of a hero that has not animated itself yet (a player who just
// joined) starts the hero's walk, without a warning.
TEST_F(WorldObjectsTest, AMadeCreaturePlaysItsTypesCyclesAtOnce) {
  GameCtrl ctrl;
  ctrl.LoadActions();
  ctrl.LoadStrategies();
  const std::string folder = "levels/village/";
  LoadLevelCfg(ctrl, DataPath(folder + "objects.cfg"), DataPath(folder + "walls.cfg"));
  for (const char* name : {"Hero", "Elder", "Trader"}) {
    const float pos[2] = {300, 300};
    auto* creature = dynamic_cast<CreatureObj*>(
        ctrl.GetWorldObjectDef(name, nullptr, true, true, true, true, 0, pos, 0, nullptr, -1));
    ASSERT_NE(creature, nullptr) << name;
    ASSERT_NE(creature->GetCycleSet(), nullptr) << name;
    // The pointers are compared, not the contents: both channels have to use the very set the
    // creature holds.
    for (AC_FadeProperties& channel : creature->fadeChannels) EXPECT_EQ(channel.GetCycleSet(), creature->GetCycleSet()) << name;
    // Asks for the walk at 1.5 times its speed on a channel nothing has animated before. The row
    // and the factor must hold right after the call, without an update in between.
    creature->fadeChannels[0].SetSpeedAndLength(AniCycleSet::kWalk, 1.5f, false, 0.0f, false, true, true);
    EXPECT_EQ(creature->fadeChannels[0].GetCurrentRow(), AniCycleSet::kWalk) << name;
    EXPECT_EQ(creature->fadeChannels[0].GetSpeedFactor(), 1.5f) << name;
  }
  // One look at the log after the loop covers all three creatures, since nothing resets it between
  // them.
  EXPECT_EQ(ReadWholeFile("logfile.txt").find("pNextCycle=NULL"), std::string::npos) << ReadWholeFile("logfile.txt");
}

TEST_F(WorldObjectsTest, BadEntriesGiveTheirMessages) {
  struct Case {
    const char* text;
    const char* create;
    const char* message;
  };
  // Line numbers in the messages count from 1: a missing key is reported at the entry's "#a" line
  // (1), a bad value at the line of its key (4 for the id). Item numbers count from 0, so the
  // child "B" is item 1. A move path is read in groups of time, x and y: seven numbers do not
  // divide by three, and in 2,0,0,1,5,5 the time 1 follows the time 2. The last row is a valid
  // entry and expects no message.
  const Case cases[] = {
      {"#a\ndesc=\"A\"\n", "A", "Item nr 0 without 'type' entry"},
      {"#a\ndesc=\"A\"\ntype=\"object\"\n", "A", "file:'bad_objects.cfg', line: 1: Object A without 'id' entry"},
      {"#a\ndesc=\"A\"\ntype=\"object\"\nid=\"Nothing\"\n", "A",
       "file:'bad_objects.cfg', line: 4: 3dObject 'Nothing' not found (worldobj: 'A')"},
      {"#a\ndesc=\"A\"\ntype=\"creature\"\n", "A", "file:'bad_objects.cfg', line: 1: Creature 0 without 'id' entry"},
      {"#a\ndesc=\"A\"\ntype=\"creature\"\nid=\"Ghoul\"\n", "A", "file:'bad_objects.cfg', line: 4: Creature 'Ghoul' not found"},
      {"#a\ndesc=\"A\"\ntype=\"effect\"\n", "A", "file:'bad_objects.cfg', line: 1: No 'id' entry in effect object 'A'"},
      {"#a\ndesc=\"A\"\ntype=\"light\"\n", "B", "World object 'B' not found"},
      {"#a\ndesc=\"A\"\ntype=\"light\"\nchild1=\"Ghost\"\n", "A", "WrldObject 'Ghost' does not exist"},
      {"#a\ndesc=\"A\"\ntype=\"startpos\"\nchild1=\"A\"\n", "A", "World object 'A' contains itself as a child"},
      {"#a\ndesc=\"A\"\ntype=\"startpos\"\nchild1=\"B\"\n#b\ndesc=\"B\"\ntype=\"startpos\"\nchild2=\"A\"\n", "A",
       "World object 'A' contains itself as a child"},
      {"#a\ndesc=\"A\"\ntype=\"startpos\"\nchild1=\"B\"\n#b\ndesc=\"B\"\n", "A", "Item nr 1 without 'type' entry"},
      {"#a\ndesc=\"A\"\ntype=\"light\"\nMovePath=0,1,2,3,4,5,6\n", "A", "Invalid move path (A)"},
      {"#a\ndesc=\"A\"\ntype=\"light\"\nMovePath=2,0,0,1,5,5\n", "A", "Invalid order in move path entry of A"},
      {"#a\ndesc=\"A\"\ntype=\"object\"\nid=\"Well\"\ninvSize=4\ninvType=\"Cupboard\"\n", "A",
       "Unknown inventory type for object: 'A'"},
      {"#a\ndesc=\"A\"\ntype=\"object\"\nid=\"Well\"\nwallChild1=\"No wall\"\n", "A", "Failed to add wall: 'No wall'"},
      {"#a\ndesc=\"A\"\ntype=\"object\"\nid=\"Well\"\nEmitEffect1=\"Sparks\"\n", "A",
       "Effect 'Sparks' not found (for emission)"},
      {"#a\ndesc=\"A\"\ntype=\"light\"\ncol=0.5,0.5,0.5\n", "A", ""},
  };
  // A new controller for each case keeps the entries and prototypes of one case out of the next,
  // while the two files are simply overwritten.
  for (const Case& c : cases) {
    GameCtrl ctrl;
    WriteWholeFile("bad_objects.cfg", c.text);
    WriteWholeFile("bad_walls.cfg", "#w\ndesc=\"Wall\"\n");
    // Loading happens outside ErrorOf, so it has to accept even these entries: their errors belong
    // to the creation of the object, and one raised here would escape and fail the test.
    LoadLevelCfg(ctrl, "bad_objects.cfg", "bad_walls.cfg");
    EXPECT_EQ(ErrorOf(ctrl, c.create), c.message) << c.text;
  }

  // Out-of-range entry numbers and unknown kinds create nothing.
  GameCtrl ctrl;
  WriteWholeFile("bad_objects.cfg", "#a\ndesc=\"A\"\ntype=\"tree\"\n");
  LoadLevelCfg(ctrl, "bad_objects.cfg", "bad_walls.cfg");
  // The two failures differ: an unknown type is logged and gives a null pointer, while a number
  // past the table raises an error. A caller has to be ready for both.
  EXPECT_EQ(ctrl.CreateWorldObject(0, true, true, true, true, 0, nullptr, 0, nullptr, -1), nullptr);
  EXPECT_NE(ReadWholeFile("logfile.txt").find("Item nr 0 has unknown type -1"), std::string::npos);
  // FAIL returns from the test and throws nothing, so the handler below cannot mistake it for the
  // expected error.
  try {
    ctrl.CreateWorldObject(5, true, true, true, true, 0, nullptr, 0, nullptr, -1);
    FAIL() << "no error";
  } catch (const ErrorMsg& error) {
    EXPECT_STREQ(error.message, "World object nr 5 does not exist");
  }
}

// A script key that names a script file which is not there is told when the object is made,
// with the file, the entry and the key; an existing file and an inline script are not.
TEST_F(WorldObjectsTest, AMissingScriptFileIsNamedWithItsEntry) {
  // Only levels/here is created, so the scripts under levels\gone are missing. The entries write
  // their paths with backslashes, and the check has to find the file made here with forward
  // slashes.
  fs::create_directories("levels/here");
  WriteWholeFile("levels/here/use.txt", "obj[1] = 1;\n");
  struct Case {
    const char* text;
    const char* warning;  // "" for none
  } const cases[] = {
      {"#a\ndesc=\"A\"\ntype=\"object\"\nid=\"Well\"\nonUse=\"levels\\gone\\use.txt\"\n",
       "Warning:GameCtrl: Script file 'levels\\gone\\use.txt' of world object 'A' (onUse) not found"},
      {"#a\ndesc=\"A\"\ntype=\"event\"\nsize=10\nonActivate=\"levels\\gone\\stairs.txt\"\n",
       "Warning:GameCtrl: Script file 'levels\\gone\\stairs.txt' of world object 'A' (onActivate) not found"},
      {"#a\ndesc=\"A\"\ntype=\"object\"\nid=\"Well\"\nonUse=\"levels\\here\\use.txt\"\n", ""},
      {"#a\ndesc=\"A\"\ntype=\"object\"\nid=\"Well\"\nonUse=\"obj[1] = 2;\"\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The log has to be emptied for each case: the warnings of the first two would otherwise be
    // found again in the last two, which expect none.
    ResetLog();
    GameCtrl ctrl;
    WriteWholeFile("script_objects.cfg", c.text);
    WriteWholeFile("bad_walls.cfg", "#w\ndesc=\"Wall\"\n");
    LoadLevelCfg(ctrl, "script_objects.cfg", "bad_walls.cfg");
    // A missing script is no reason to refuse the object: creation goes on without an error and
    // only the log tells of it.
    EXPECT_EQ(ErrorOf(ctrl, "A"), "");
    const std::string log = ReadWholeFile("logfile.txt");
    // The cases without a warning search for just the start of the message, so that a warning
    // about any file or key would fail them.
    if (*c.warning) EXPECT_NE(log.find(c.warning), std::string::npos) << log;
    else EXPECT_EQ(log.find("Script file"), std::string::npos) << log;
  }
}

TEST_F(WorldObjectsTest, LightAndCommonKeysOfAnEntry) {
  GameCtrl ctrl;
  // The first line stands before any "#" block and so belongs to the file as a whole; the lamp
  // repeats the key with 7 to show which of the two counts. The post leaves gaps in its numbered
  // keys on purpose: EmitEffect3 without a second, child6 without a fifth.
  WriteWholeFile("objects.cfg",
                 "PointLightSizeFactor=123\n"
                 "#lamp\ndesc=\"Lamp\"\ntype=\"light\"\ncol=1.2,0.5,0\nspan=90\nranged=0\nPointLightSizeFactor=7\n"
                 "worldID=\"lamp\"\nNetSync=1\nactive=0\n"
                 "#post\ndesc=\"Post\"\ntype=\"object\"\nid=\"Well\"\nshader=\"Stone\"\nEmitEffect1=\"trace:smoke\"\n"
                 "EmitEffect3=\"trace:late\"\nrndScale=1,0\nchild1=\"Lamp\"\nchildLightInt1=100\nchild6=\"Lamp\"\n");
  WriteWholeFile("walls.cfg", "");
  LoadLevelCfg(ctrl, "objects.cfg", "walls.cfg");
  auto* lamp = static_cast<VSD_LightIntern*>(ctrl.CreateWorldObject(0, true, true, true, true, 0, nullptr, 25.0f,
                                                                     nullptr, -1));
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(lamp->red, 255);  // 1.2 is held at 1, not wrapped
  // 0.5 * 255 is 127.5, and the fraction is cut off, not rounded up.
  EXPECT_EQ(lamp->green, 127);
  EXPECT_EQ(lamp->blue, 0);
  EXPECT_FLOAT_EQ(lamp->z, 25.0f);  // no "height": the options' height alone
  // The entry gives the span in degrees, the light keeps it in radians: 90 becomes half of pi.
  EXPECT_NEAR(lamp->span, 1.5707963f, 1e-6f);
  EXPECT_EQ(lamp->lightFlags, 1);
  EXPECT_FLOAT_EQ(lamp->pointLightSizeFactor, 123.0f);  // the file's first line
  // The stored values are not the written ones: NetSync=1 is kept as 2, and active=0 turns into
  // inactive = 1.
  EXPECT_EQ(lamp->netSync, 2);
  EXPECT_EQ(lamp->inactive, 1);
  // The entry is written as "Lamp" and "lamp", so finding it as "LAMP" shows that the search
  // ignores case.
  EXPECT_EQ(ctrl.GetWorld().FindLightByName("LAMP"), lamp);

  // A placed object's own text cannot change the shader; emitters and children by number.
  ConfigFileReader placement;
  const char text[] = "shader=\"Glass\"\n";
  // One less than the array's size, to leave the terminating zero out of the text. The blocks are
  // parsed before the reader is linked, so that its key is ready when the object is created.
  placement.LoadFromMemory(int(sizeof text - 1), text);
  placement.ParseBlocks();
  ctrl.GetWorldObjectReader().SetLinkedReader(&placement);
  float pos[2] = {300, 300};
  auto* post = dynamic_cast<ItemObj*>(
      ctrl.CreateWorldObject(1, true, true, true, true, 0, pos, 0, nullptr, -1)->AsElementBase());
  // The link points to a local reader, so it is taken back as soon as the object is made. Left in
  // place it would also take part in the lookups further down, and would dangle once the local is
  // gone.
  ctrl.GetWorldObjectReader().SetLinkedReader(nullptr);
  ASSERT_NE(post, nullptr);
  EXPECT_EQ(post->shaderName, "Stone");
  ASSERT_EQ(post->emitters.GetCount(), 1);  // the third is not read without a second
  // What follows "trace:" in the effect's name is kept as the texture of the trace.
  EXPECT_EQ(post->emitters.GetAt(0)->traceTexture, "smoke");
  EXPECT_FLOAT_EQ(post->emitters.GetAt(0)->perWay, 0.3f);
  EXPECT_FLOAT_EQ(ctrl.objectScaleFactor, 1.0f);
  // A gap does not stop the reading at the low numbers: in the table of bad entries a child2 is
  // followed although there is no child1.
  ASSERT_EQ(post->children.GetCount(), 1);  // child6 is not read after a missing child5
  auto* child = static_cast<VSD_LightIntern*>(post->children.GetAt(0)->Get());
  // The number at the end of childLightInt1 ties it to child1; the lamp's own entry says nothing
  // of an intensity.
  EXPECT_FLOAT_EQ(child->intensity, 100.0f);
  EXPECT_EQ(child->GetParent(), post);

  // The world object of an item.
  RVM_3dScene* scene = nullptr;
  String shader;
  // The result is the row of the 3D object that the entry's id names, "Well", not the row of the
  // entry "Post" itself; the scene comes back through the pointer.
  EXPECT_EQ(ctrl.FindWorldObjectForItem("Post", &scene, &shader), ctrl.GetObjectTable().FindEntry("Well"));
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->GetObjectName(), "graphics\\models\\well.rtx");
  // Row 0 is also a valid row of the object table, so the result alone does not tell a failure;
  // the log line checked next does.
  EXPECT_EQ(ctrl.FindWorldObjectForItem("Lamp", &scene, &shader), 0);
  EXPECT_NE(ReadWholeFile("logfile.txt").find("object Lamp has invalid type light"), std::string::npos);
}

TEST_F(WorldObjectsTest, PathBoxAndPreloadKeysOfAnEntry) {
  GameCtrl ctrl;
  WriteWholeFile("objects.cfg",
                 "#cart\ndesc=\"Cart\"\ntype=\"object\"\nid=\"Well\"\nMovePath=0,0,0,4,100,0,8,100,100\nLoopPathEndTime=10\n"
                 "PathInterpolation=1\nPathMoveSpd=2\nPathStartTime=3\nPathGotoTime=6\nRotateWithPath=0.4\n"
                 "#crate\ndesc=\"Crate\"\ntype=\"object\"\nid=\"Well\"\nbox=40,20\nboxX=5\nboxOpacity=0.5\n"
                 "#plain\ndesc=\"Plain\"\ntype=\"object\"\nid=\"Well\"\n");
  WriteWholeFile("walls.cfg", "");
  LoadLevelCfg(ctrl, "objects.cfg", "walls.cfg");
  WorldCtrl& world = ctrl.GetWorld();
  const float pos[2] = {300, 400};
  auto* cart =
      dynamic_cast<WorldElem*>(ctrl.CreateWorldObject(0, true, true, true, true, 0, pos, 0, nullptr, -1)->AsElementBase());
  ASSERT_NE(cart, nullptr);
  // Nine numbers make three keys of time, x and y; the last one is 8,100,100, hence the 100
  // expected for its y.
  ASSERT_EQ(cart->movePath.GetKeyCount(), 3);
  EXPECT_EQ(cart->movePath.GetKey(2).value.y, 100.0f);
  // The entry has no separate key for looping: giving LoopPathEndTime both switches it on and sets
  // its end.
  EXPECT_TRUE(cart->movePath.loop);
  EXPECT_EQ(cart->movePath.loopEnd, 10.0f);
  // Stored the other way round from how it is written: PathInterpolation=1 is kept as 0.
  EXPECT_EQ(cart->movePath.interpolation, 0);
  EXPECT_EQ(cart->pathMoveSpd, 2.0f);
  EXPECT_EQ(cart->pathStartTime, 3.0f);
  EXPECT_EQ(cart->pathGotoTime, 6.0f);
  // Set by the presence of PathGotoTime, as the entry has no key of its own for it.
  EXPECT_EQ(cart->pathGoto, 1);
  EXPECT_EQ(cart->rotateWithPath, 0);   // 0.4 rounds to 0
  EXPECT_EQ(cart->localPathCoords, 1);  // the default
  // The path's origin is the position handed to the creation, 300,400, and not the first key of
  // the path, which is 0,0.
  EXPECT_EQ(cart->pathOrigin.x, 300.0f);
  EXPECT_EQ(cart->pathOrigin.y, 400.0f);

  auto* crate = dynamic_cast<ItemObj*>(ctrl.CreateWorldObject(1, true, true, true, true, 0, pos, 0, nullptr, -1)
                                           ->AsElementBase());
  ASSERT_NE(crate, nullptr);
  EXPECT_TRUE(crate->HasWallBox());
  EXPECT_EQ(crate->solid, 0);
  // One wall for each side of the box, each with the opacity given by boxOpacity.
  ASSERT_EQ(crate->GetWallChildCount(), 4);
  EXPECT_EQ(crate->GetWallChild(0).wall->opacity, 0.5f);
  EXPECT_FLOAT_EQ(crate->GetWallChild(0).start.x, 25.0f);  // boxX 5 + half the width

  // Preloading makes the object and deletes it again, without its scripts.
  const int elements = world.elements.GetCount(), walls = world.walls.GetCount();
  world.PreloadObject("Plain");
  EXPECT_EQ(world.elements.GetCount(), elements);
  EXPECT_EQ(world.walls.GetCount(), walls);
  EXPECT_EQ(world.silentCreation, 0);
  EXPECT_THROW(world.PreloadObject("Nothing"), ErrorMsg);
  // The value has to return to 0 when the creation throws as well; otherwise every object made
  // afterwards would still be created silently.
  EXPECT_EQ(world.silentCreation, 0);
}

// A wall the world's element grid lists in the cell of its position.
bool FiledWhereItStands(WorldCtrl& world, VSD_WallIntern* wall) {
  // Checks the filing from both sides: the wall remembers the right cell, and that cell's list
  // holds this wall in the slot the wall remembers. Cells are 512 units wide, so x = 1020 lies in
  // column 1 and x = 1030 in column 2. The conversion to int cuts towards zero, so the helper is
  // meant for positions that are not negative.
  const Vec2 p = wall->GetPos();
  const int column = int(p.x / 512.0f), row = int(p.y / 512.0f);
  if (wall->GetCell() != std::make_pair(column, row)) return false;
  VSD_GridCell* cell = world.GetGridCell(column, row);
  return cell && wall->cellListIndex >= 0 && cell->walls.GetSlot(wall->cellListIndex) == wall;
}

TEST_F(WorldObjectsTest, ADroppedItemTakesItsWallBoxAlong) {
  GameCtrl ctrl;
  WriteWholeFile("objects.cfg",
                 "#crate\ndesc=\"Crate\"\ntype=\"object\"\nid=\"Well\"\nbox=40,20\nboxX=5\n"
                 "#mat\ndesc=\"Mat\"\ntype=\"object\"\nid=\"Well\"\nbox=40,20\nHeightToFlyAbove=0\n");
  WriteWholeFile("walls.cfg", "");
  LoadLevelCfg(ctrl, "objects.cfg", "walls.cfg");
  WorldCtrl& world = ctrl.GetWorld();
  // The dropper stands next to a cell border, so that the box lands in other cells than the
  // one it was made in.
  auto* hero = new CreatureObj();
  // The border between columns 1 and 2 is at 2 * 512 = 1024, four units ahead of the hero, and the
  // drop below goes ten units out.
  hero->x = 1020.0f, hero->y = 1000.0f;
  hero->size = 20.0f;
  hero->angle = 0.0f;
  world.AddObj(hero, 1, false);
  ctrl.SetMainCharacter(hero);

  struct Case {
    const char* object;
    // The height expected of each wall of the box: 9999 when the entry has no HeightToFlyAbove.
    // The mat's 0 is a value like any other and must not be taken for a missing key.
    float height;
  } cases[] = {{"Crate", 9999.0f}, {"Mat", 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    auto* item = new ItemBase();
    item->itemId = "Thing";
    item->objId = c.object;
    item->count = 1;
    const int id = ctrl.DropItem(item, nullptr, nullptr, 10.0f, 0.0f, 0.0f);
    // The item still belongs to the caller after the drop and is freed before the dropped object
    // is looked at, so nothing below may reach through it.
    DeleteItem(item);
    ASSERT_GE(id, 0);
    auto* dropped = dynamic_cast<ItemObj*>(world.GetObj(id));
    ASSERT_NE(dropped, nullptr);
    EXPECT_GT(dropped->GetPos().x, 1024.0f) << "the drop crosses into the next cell";
    ASSERT_EQ(dropped->GetWallChildCount(), 4);
    const Vec2 p = dropped->GetPos();
    // The child offsets are kept in the item's own frame, so they are turned by its angle and then
    // moved to its position. At a quarter turn the offset (25, 0) has a cosine of 0 and a sine of
    // 1 and lands at (p.x, p.y + 25). Position and angle are read from the dropped object, so the
    // check holds whichever way it came to lie.
    const float a = dropped->GetAngle(), cs = std::cos(a), sn = std::sin(a);
    for (int i = 0; i < 4; ++i) {
      const WallChildData& child = dropped->GetWallChild(i);
      VSD_WallIntern* wall = child.wall;
      ASSERT_NE(wall, nullptr);
      EXPECT_FLOAT_EQ(wall->height1, c.height);
      // Each wall stands at its place around the item and is filed in the grid there.
      EXPECT_NEAR(wall->start.x, p.x + child.start.x * cs - child.start.y * sn, 0.01f);
      EXPECT_NEAR(wall->start.y, p.y + child.start.x * sn + child.start.y * cs, 0.01f);
      EXPECT_NEAR(wall->end.x, p.x + child.end.x * cs - child.end.y * sn, 0.01f);
      EXPECT_NEAR(wall->end.y, p.y + child.end.x * sn + child.end.y * cs, 0.01f);
      EXPECT_TRUE(FiledWhereItStands(world, wall)) << "wall " << i;
    }
  }
}

TEST_F(WorldObjectsTest, PrototypesAreBuiltOnceAndOutliveNoCopy) {
  auto ctrl = std::make_unique<GameCtrl>();
  ConfigFileReader& table = ctrl->GetObjectTable();
  const int well = table.FindEntry("Well");
  ASSERT_GE(well, 0);
  // With false the call hands out the prototype the controller keeps, which must not be deleted
  // here; with true, further down, it makes a copy that belongs to the caller.
  ItemObj* prototype = ctrl->Read3dObjectEntry(well, false);
  const size_t loads = ctrl->GetLoadedSceneFiles().size();
  // Taken after the first request, so that the second one can be seen to raise it: the stamp moves
  // on each use, even when nothing is loaded.
  const uint32_t stamp = ctrl->GetObjectStamp(well);
  EXPECT_EQ(ctrl->Read3dObjectEntry(well, false), prototype);
  EXPECT_EQ(ctrl->GetLoadedSceneFiles().size(), loads);  // not loaded again
  EXPECT_GT(ctrl->GetObjectStamp(well), stamp);
  EXPECT_FLOAT_EQ(prototype->size, 60.0f);

  std::unique_ptr<ItemObj> copy(ctrl->Read3dObjectEntry(well, true));
  EXPECT_EQ(copy->model, prototype->model);  // shared, not copied

  // Defaults and mirror factors of 3D object entries.
  ItemObj* bucket = ctrl->Read3dObjectEntry(table.FindEntry("Torch holder"), false);
  ASSERT_TRUE(bucket->model->backScene);
  EXPECT_EQ(bucket->model->backFile, "graphics\\models\\torch_back.rtx");
  ItemObj* door = ctrl->Read3dObjectEntry(table.FindEntry("Cellar door"), false);
  EXPECT_FLOAT_EQ(door->mirror.x, -1.0f);

  // A changed file frees the prototypes; the copy keeps the model it shares.
  WriteWholeFile("cfg/3dobjs.cfg", "#w\ndesc=\"Well\"\nsFile=\"graphics\\models\\bucket.rtx\"\n");
  // The file's time is pushed five seconds ahead because two writes in quick succession can carry
  // the same time, and the reload would then not notice the change.
  std::filesystem::last_write_time("cfg/3dobjs.cfg",
                                   std::filesystem::last_write_time("cfg/3dobjs.cfg") + std::chrono::seconds(5));
  // From here on the earlier prototype pointers (prototype, bucket, door) are dead and only the
  // copy may be used. The row number in well is out of date too, as the new file has a single
  // entry, row 0.
  ctrl->Load3dObjects();
  EXPECT_EQ(copy->model->file, "graphics\\models\\well.rtx");
  EXPECT_EQ(ctrl->Read3dObjectEntry(0, false)->model->file, "graphics\\models\\bucket.rtx");

  // An entry without a model file.
  WriteWholeFile("cfg/3dobjs.cfg", "#w\ndesc=\"Empty\"\n");
  // Ten seconds this time: the file now in force was already dated five ahead, and another five
  // could give the very same time.
  std::filesystem::last_write_time("cfg/3dobjs.cfg",
                                   std::filesystem::last_write_time("cfg/3dobjs.cfg") + std::chrono::seconds(10));
  // The table loads without complaint; the missing sFile is an error only once the entry is read.
  ctrl->Load3dObjects();
  try {
    ctrl->Read3dObjectEntry(0, false);
    FAIL() << "no error";
  } catch (const ErrorMsg& error) {
    EXPECT_STREQ(error.message, "3dObj 'Empty' (nr 0) without 'sFile' entry");
  }
}

TEST_F(WorldObjectsTest, TheDebugCheckWarnsOfMissingModelsAndTheFlagsMarkWhatTheWorldShows) {
  const auto Log = [] { return ReadWholeFile("logfile.txt"); };
  auto ctrl = std::make_unique<GameCtrl>();
  WriteWholeFile("cfg/3dobjs.cfg",
                 "#w\ndesc=\"Well\"\nsFile=\"graphics\\models\\well.rtx\"\n"
                 "#g\ndesc=\"Ghost\"\nsFile=\"graphics\\models\\ghost.rtx\"\n");
  fs::last_write_time("cfg/3dobjs.cfg", fs::last_write_time("cfg/3dobjs.cfg") + std::chrono::seconds(5));
  // The mode is global, so it is put back for the tests after this one. EXPECT_NO_THROW swallows
  // an exception and records a failure, so the line that restores it is reached in either case.
  const int debugMode = g_DebugMode;
  g_DebugMode = 1;
  EXPECT_NO_THROW(ctrl->Load3dObjects());
  g_DebugMode = debugMode;
  EXPECT_NE(Log().find("Warning:GameCtrl: 3dObj 'Ghost' file 'graphics\\models\\ghost.rtx' does not exist"), std::string::npos)
      << Log();
  // The entry with the missing model stays in the table: the check warns but drops nothing, so row
  // numbers do not shift.
  EXPECT_EQ(ctrl->GetObjectTable().GetEntryCount(), 2);

  WorldCtrl& world = ctrl->GetWorld();
  world.ResetElementGrid(8, 8);
  auto addItem = [&](int index) {
    auto* item = new ItemObj();
    item->objectIndex = index;
    world.AddObj(item, 0, false);
  };
  auto addCreature = [&](int entry) {
    auto* creature = new CreatureObj();
    creature->creatureEntry = entry;
    world.AddObj(creature, 0, false);
  };
  // The table has rows 0 and 1. Row 1 is valid and gets marked, -1 stands for no model, and 7 lies
  // past the end and has to be reported without writing anything.
  addItem(1);
  addItem(-1);  // no model: silent
  addItem(7);
  addCreature(2);
  addCreature(-1);
  // Filled with 9, which is neither flag value, so that bytes written as 0 can be told from bytes
  // left alone. The calls take no length: the buffer must hold a byte for each table row, and the
  // third byte here is one more than the two rows need.
  uint8_t objects[3] = {9, 9, 9}, creatures[8];
  std::fill(std::begin(creatures), std::end(creatures), uint8_t(9));
  ctrl->GetLoaded3dFileFlags(objects);
  EXPECT_EQ(objects[0], 0);
  EXPECT_EQ(objects[1], 1);
  EXPECT_EQ(objects[2], 9);  // past the table: untouched
  EXPECT_NE(Log().find("Internal error: invalid m_3dFileID: 7"), std::string::npos);
  EXPECT_EQ(Log().find("invalid m_3dFileID: -1"), std::string::npos);
  const int count = ctrl->GetCreatureTable().GetEntryCount();
  ASSERT_GT(count, 2);
  // Has to come before the call, which would otherwise write past the eight bytes if the creature
  // table grew.
  ASSERT_LE(count, 8);
  ctrl->GetLoaded3dFileFlags2(creatures);
  // Rows no creature uses are set to 0, not skipped, so the caller need not clear the buffer.
  for (int i = 0; i < count; ++i) EXPECT_EQ(creatures[i], i == 2 ? 1 : 0) << i;
  // Unlike an item, a creature with entry -1 is reported. The line break in the searched text
  // matters: it tells this message, which carries no number, from the one for item 7.
  EXPECT_NE(Log().find("Internal error: invalid m_3dFileID\n"), std::string::npos) << Log();
}

}  // namespace

TEST_F(WorldObjectsTest, APlacedCreatureFindsItsNamedTargets) {
  GameCtrl ctrl;
  ctrl.LoadActions();
  ctrl.LoadStrategies();
  WriteWholeFile("objects.cfg",
                 "#post\ndesc=\"Post\"\ntype=\"object\"\nid=\"Well\"\nworldID=\"post\"\n"
                 "#rat\ndesc=\"Watcher\"\ntype=\"creature\"\nid=\"Rat\"\nAI_Target1=\"Post\"\nAI_Target16=\"gone\"\n");
  WriteWholeFile("walls.cfg", "");
  LoadLevelCfg(ctrl, "objects.cfg", "walls.cfg");
  float pos[2] = {300, 300};
  // The post has to exist before the creature is made, as the creature's target names are looked
  // up during its creation.
  WorldElemGridBase* post = ctrl.CreateWorldObject(0, true, true, true, true, 0, pos, 0, nullptr, -1);
  ASSERT_NE(post, nullptr);
  auto* rat = dynamic_cast<CreatureObj*>(ctrl.CreateWorldObject(1, true, true, true, true, 0, pos, 0, nullptr, -1));
  ASSERT_NE(rat, nullptr);
  // Made after the level's objects: the names are resolved at once and then cleared.
  EXPECT_EQ(rat->targets[0].Get(), dynamic_cast<WorldElem*>(post->AsElementBase()));
  // Needed beside the comparison above, which would also pass if both sides were null.
  EXPECT_NE(rat->targets[0].Get(), nullptr);
  // AI_Target numbers start at 1 and the array at 0, so AI_Target16 fills slot 15. An unknown name
  // leaves the slot empty with a warning and does not stop the creation; its name is cleared like
  // that of a target that was found.
  EXPECT_EQ(rat->targets[15].Get(), nullptr);
  EXPECT_TRUE(rat->targetNames[0].IsEmpty());
  EXPECT_TRUE(rat->targetNames[15].IsEmpty());
  EXPECT_NE(ReadWholeFile("logfile.txt").find("Could not find position element 'gone'"), std::string::npos);
  // The configured strategy is in force and remembered.
  ASSERT_NE(rat->currentStrategy, nullptr);
  // The world object's entry has no strategy key and is called "Watcher", so the name comes from
  // the creature type it refers to.
  EXPECT_STREQ(rat->strategy.CStr(), "Rat");
  EXPECT_STREQ(rat->strategyName.CStr(), "Rat");
}
