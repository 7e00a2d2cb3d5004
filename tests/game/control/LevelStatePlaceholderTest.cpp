// A level state whose elements name configuration entries the game no longer has: each kind
// an element may have comes back as an event at its id with its place and scripts, and the
// records after it are read. The state is also a seed of the level state reader's fuzz
// target (BRASK_WRITE_SEEDS=<folder> keeps it, fuzz/corpus/level_state).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "core/File.h"
#include "core/Log.h"
#include "game/control/GameCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/EventObj.h"
#include "world/objects/ItemObj.h"

namespace {

TEST(LevelStatePlaceholderTest, ElementsWithoutTheirEntryComeBackAsEvents) {
  ResetLog();
  g_LogTimeSuffix = false;
  std::filesystem::remove_all("current");
  std::filesystem::create_directories("current");
  auto ctrl = std::make_unique<GameCtrl>();
  ctrl->currentLevelName = "small.vsd";
  WorldCtrl& world = ctrl->GetWorld();
  world.ResetElementGrid(8, 8);

  struct Case {
    const char* name;
    WorldElem* element;
  };
  const Case cases[] = {
      {"GoneRat", new CreatureObj()},
      {"GoneCrate", new ItemObj()},
      {"GoneTrigger", new EventObj()},
  };
  int ids[3];
  for (int i = 0; i < 3; ++i) {
    WorldElem* e = cases[i].element;
    e->cfgID = cases[i].name;
    e->SetPos(100.0f + 50.0f * float(i), 200.0f);
    e->onUse = (std::string(cases[i].name) + " used").c_str();
    world.AddObj(e, 0, false);
    ids[i] = e->objectId;
  }
  // A light after the elements shows that the reader went on past them.
  VSD_LightSource light;
  light.SetPos(30.0f, 40.0f);
  light.red = 77;
  const int lightId = world.AddLight(light);
  ctrl->SaveLevel(-1);
  const std::string path = "current/small.vsd.ld";
  ASSERT_TRUE(std::filesystem::exists(path));
  if (const char* seeds = std::getenv("BRASK_WRITE_SEEDS"))
    std::filesystem::copy_file(path, std::string(seeds) + "/placeholders.ld",
                               std::filesystem::copy_options::overwrite_existing);

  world.DeleteAllObjects();
  world.ClearLights();
  world.ClearWorldEvents();
  ctrl->levelVariables.Clear();
  ResetLog();
  File file;
  ASSERT_TRUE(file.Open(path.c_str()));
  file.ReadVersion();
  ASSERT_TRUE(ctrl->ReadLevelState(file)) << ReadWholeFile("logfile.txt");
  file.Close();

  const std::string log = ReadWholeFile("logfile.txt");
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_NE(log.find(std::string("Object '") + cases[i].name + "' not found during save game load"),
              std::string::npos)
        << log;
    WorldElem* back = world.GetObj(ids[i]);
    ASSERT_NE(back, nullptr);
    EXPECT_NE(dynamic_cast<EventObj*>(back), nullptr);
    EXPECT_EQ(back->elementType, kElemEvent);
    EXPECT_STREQ(back->cfgID.CStr(), cases[i].name);
    EXPECT_FLOAT_EQ(back->x, 100.0f + 50.0f * float(i));
    EXPECT_FLOAT_EQ(back->y, 200.0f);
    EXPECT_EQ(std::string(back->onUse.CStr()), std::string(cases[i].name) + " used");
  }
  EXPECT_EQ(world.GetElementCount(), 3);
  ASSERT_NE(world.GetLight(lightId), nullptr);
  EXPECT_EQ(world.GetLight(lightId)->red, 77);
  g_LogTimeSuffix = true;
}

}  // namespace
