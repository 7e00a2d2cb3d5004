// The level configuration: the keys of a level's entry with their defaults, the entry chosen
// for the current difficulty, and the level change that reads it.
#include <cmath>
#include <string>

#include "BalanceTestSupport.h"
#include "game/data/GameFunction.h"

namespace {

// Writes level files, loads them with LoadLevelConfig() and checks what arrives in the
// controller's WorldCtrl and in two global settings, the fog mode and the wall fade-out algorithm.
// The difficulty is set before the load, because it selects the entry whose keys are read. Loading
// also derives values from the keys, such as the unit light direction and the light's colour
// bytes.
class LevelConfigTest : public BalanceTest {};

TEST_F(LevelConfigTest, MissingKeysGiveTheDefaults) {
  BalanceCtrl ctrl;
  WorldCtrl& level = ctrl.GetWorld();
  // Values of an earlier level must not survive.
  level.monsterLevelMax = 9;
  level.gold = 4.0f;
  level.terrainCenterVertex = false;
  // This setting is global and outlives a controller, so the load has to reset it as well as the
  // fields of the level.
  g_WallFadeOutAlgorithm = 2;
  WriteWholeFile("levels/plain/plain.cfg", "; nothing but a comment\n");
  ctrl.LoadLevelConfig("levels/plain/plain.cfg");
  // -1 means that the file has no "#" entries. Its keys, if it has any, are then read from the
  // file as a whole.
  EXPECT_EQ(ctrl.GetLevelConfigEntry(), -1);
  // Without a levelID key the path of the file serves as the id.
  EXPECT_EQ(level.levelID, "levels/plain/plain.cfg");
  EXPECT_EQ(level.levelProgressID, 0);
  EXPECT_EQ(level.monsterLevelMin, 1);
  EXPECT_EQ(level.monsterLevelMax, 1);
  EXPECT_FALSE(level.addHeroLevelToMonsterLevel);
  // Each scaling is a pair whose default is 1 and 0. All three are checked in the same way because
  // each has its own key.
  for (const float* scaling : {level.monsterHealth, level.monsterDamage, level.monsterArmour}) {
    EXPECT_FLOAT_EQ(scaling[0], 1.0f);
    EXPECT_FLOAT_EQ(scaling[1], 0.0f);
  }
  EXPECT_FLOAT_EQ(level.itemMight, 0.0f);
  EXPECT_FLOAT_EQ(level.gold, 1.0f);
  EXPECT_EQ(level.lightMap, 1);
  EXPECT_EQ(level.fogOfWar, 1);
  EXPECT_EQ(g_FogOfWarMode, 1);
  EXPECT_EQ(level.fadeOutWallsIfViewedFromBack, 1);
  EXPECT_EQ(level.textureOverlap, 1);
  EXPECT_TRUE(level.terrainCenterVertex);
  EXPECT_FLOAT_EQ(level.ambientColor.x + level.ambientColor.y + level.ambientColor.z, 0.0f);
  EXPECT_FLOAT_EQ(level.diffuseColor.x + level.diffuseColor.y + level.diffuseColor.z, 0.0f);
  // The default direction is (1, 1, 1) brought to unit length, so each part is 1 / sqrt(3), about
  // 0.577.
  const float third = 1.0f / std::sqrt(3.0f);
  EXPECT_FLOAT_EQ(level.diffuseDirection.x, third);
  EXPECT_FLOAT_EQ(level.diffuseDirection.z, third);
  EXPECT_EQ(g_WallFadeOutAlgorithm, 0);
  EXPECT_FALSE(level.levelLightOn);
}

TEST_F(LevelConfigTest, KeysAreRead) {
  BalanceCtrl ctrl;
  WorldCtrl& level = ctrl.GetWorld();
  WriteWholeFile("levels/full/full.cfg",
                 "levelID=\"full\"\nlevelProgressID=7\nMonsterLevel=3,6\nAddHeroLevelToMonsterLevel=1\n"
                 "MonsterHealth=1.5,2\nMonsterDamage=2.5,3\nMonsterArmour=0.5,1\nItemMight=12\nGold=0.5\n"
                 "LightMap=0\nFogOfWar=2\nFadeOutWallsIfViewedFromBack=0\nTextureOverlap=0\nTerrainCenterVertex=0\n"
                 "AmbientCol=0.1,0.2,0.3\nDiffuseCol=0.5,1.5,-1\nDiffuseDir=0,0,-2\nWallFadeOutAlgorithm=2\n");
  ctrl.LoadLevelConfig("levels/full/full.cfg");
  EXPECT_EQ(level.levelID, "full");
  EXPECT_EQ(level.levelProgressID, 7);
  EXPECT_EQ(level.monsterLevelMin, 3);
  EXPECT_EQ(level.monsterLevelMax, 6);
  EXPECT_TRUE(level.addHeroLevelToMonsterLevel);
  EXPECT_FLOAT_EQ(level.monsterHealth[0], 1.5f);
  EXPECT_FLOAT_EQ(level.monsterHealth[1], 2.0f);
  EXPECT_FLOAT_EQ(level.monsterDamage[1], 3.0f);
  EXPECT_FLOAT_EQ(level.monsterArmour[0], 0.5f);
  EXPECT_FLOAT_EQ(level.itemMight, 12.0f);
  EXPECT_FLOAT_EQ(level.gold, 0.5f);
  EXPECT_EQ(level.lightMap, 0);
  EXPECT_EQ(level.fogOfWar, 2);
  // The global mode is not a plain copy of the key: 2 gives mode 3, while the default 1 in the
  // test above gives mode 1.
  EXPECT_EQ(g_FogOfWarMode, 3);
  EXPECT_EQ(level.fadeOutWallsIfViewedFromBack, 0);
  EXPECT_EQ(level.textureOverlap, 0);
  EXPECT_FALSE(level.terrainCenterVertex);
  EXPECT_FLOAT_EQ(level.ambientColor.y, 0.2f);
  // The colour keeps its value above 1; only the bytes made from it are clamped.
  EXPECT_FLOAT_EQ(level.diffuseColor.y, 1.5f);
  EXPECT_FLOAT_EQ(level.diffuseDirection.x, 0.0f);
  // (0, 0, -2) is divided by its length 2. The sign stays.
  EXPECT_FLOAT_EQ(level.diffuseDirection.z, -1.0f);
  EXPECT_EQ(g_WallFadeOutAlgorithm, 2);
  // The level light from the colours: diffuse bytes clamped to 0..1 and rounded.
  EXPECT_TRUE(level.levelLightOn);
  // 0.5 * 255 = 127.5 is rounded up to 128, 1.5 is clamped to 1 and gives 255, and -1 is clamped
  // to 0.
  EXPECT_EQ(level.diffuseBytes[0], 128);
  EXPECT_EQ(level.diffuseBytes[1], 255);
  EXPECT_EQ(level.diffuseBytes[2], 0);
}

TEST_F(LevelConfigTest, DiffuseDirectionNeedsTheDiffuseColourAndUnitLength) {
  const float third = 1.0f / std::sqrt(3.0f);
  // A given direction counts only together with DiffuseCol. (3, 0, 4) has length 5 and becomes
  // (0.6, 0, 0.8); a zero vector has no length to divide by and leaves the default.
  const struct {
    const char* text;
    float x, z;
  } cases[] = {
      {"DiffuseDir=0,0,5\n", third, third},                 // without DiffuseCol
      {"DiffuseCol=1,1,1\n", third, third},                 // without DiffuseDir
      {"DiffuseCol=1,1,1\nDiffuseDir=3,0,4\n", 0.6f, 0.8f},  // normalised
      {"DiffuseCol=1,1,1\nDiffuseDir=0,0,0\n", third, third},  // no direction: the default
  };
  for (const auto& c : cases) {
    BalanceCtrl ctrl;
    WriteWholeFile("levels/light/light.cfg", c.text);
    ctrl.LoadLevelConfig("levels/light/light.cfg");
    EXPECT_FLOAT_EQ(ctrl.GetWorld().diffuseDirection.x, c.x) << c.text;
    EXPECT_FLOAT_EQ(ctrl.GetWorld().diffuseDirection.z, c.z) << c.text;
  }
}

TEST_F(LevelConfigTest, FogOfWarOutsideZeroToThreeIsAnError) {
  const struct {
    const char* value;
    bool valid;
  } cases[] = {{"0", true}, {"3", true}, {"4", false}, {"-1", false}};
  for (const auto& c : cases) {
    BalanceCtrl ctrl;
    WriteWholeFile("levels/fog/fog.cfg", std::string("FogOfWar=") + c.value + "\n");
    std::string error = ErrorOf([&] { ctrl.LoadLevelConfig("levels/fog/fog.cfg"); });
    // ErrorOf() gives an empty string when nothing was raised, so one comparison covers the valid
    // and the invalid values. Both ends, 0 and 3, are valid.
    EXPECT_EQ(error, c.valid ? "" : "Invalid FogOfWar value in 'levels/fog/fog.cfg'") << c.value;
  }
  EXPECT_TRUE(Logged("Error:GameCtrl: Invalid FogOfWar value in 'levels/fog/fog.cfg'")) << Log();
}

TEST_F(LevelConfigTest, EntryOfTheCurrentDifficulty) {
  WriteWholeFile("levels/three/three.cfg",
                 "#a\ndesc=\"easy\"\nItemMight=1\n#b\ndesc=\"normal\"\nItemMight=2\n#c\ndesc=\"hard\"\nItemMight=3\n");
  WriteWholeFile("levels/one/one.cfg", "#a\ndesc=\"all\"\nItemMight=9\n");
  WriteWholeFile("levels/none/none.cfg", "ItemMight=4\n");
  // Difficulty counts from 1 and entries from 0, so difficulty 2 reads entry 1. The result is
  // limited to the entries present: with three entries, 7 reads entry 2 and 0 reads entry 0, and a
  // single entry serves every difficulty listed here. A file without entries gives -1 and still
  // has its keys read.
  const struct {
    const char* file;
    int difficulty;
    int entry;
    float might;
  } cases[] = {{"levels/three/three.cfg", 1, 0, 1.0f}, {"levels/three/three.cfg", 2, 1, 2.0f},
               {"levels/three/three.cfg", 3, 2, 3.0f}, {"levels/three/three.cfg", 7, 2, 3.0f},
               {"levels/three/three.cfg", 0, 0, 1.0f}, {"levels/one/one.cfg", 3, 0, 9.0f},
               {"levels/none/none.cfg", 2, -1, 4.0f}};
  for (const auto& c : cases) {
    BalanceCtrl ctrl;
    ctrl.difficulty = c.difficulty;
    ctrl.LoadLevelConfig(c.file);
    EXPECT_EQ(ctrl.GetLevelConfigEntry(), c.entry) << c.file << " " << c.difficulty;
    EXPECT_FLOAT_EQ(ctrl.GetWorld().itemMight, c.might) << c.file << " " << c.difficulty;
  }
}

TEST_F(LevelConfigTest, MissingLevelFileIsAnError) {
  BalanceCtrl ctrl;
  std::string error = ErrorOf([&] { ctrl.LoadLevelConfig("levels/gone/gone.cfg"); });
  // rfind with position 0 matches only at the start, so the message may go on after the file name.
  EXPECT_EQ(error.rfind("Can not open file levels/gone/gone.cfg", 0), 0u) << error;
}

TEST_F(LevelConfigTest, LevelChangeReadsTheDemoLevel) {
  UseDemoFile("levels/demo/demo.cfg");
  BalanceCtrl ctrl;
  CreatureObj hero;
  hero.level = 3;
  ctrl.SetMainCharacter(&hero);
  ctrl.difficulty = 3;
  ctrl.LoadLevelConfig("levels/demo/demo.cfg");
  EXPECT_EQ(ctrl.GetLevelConfigEntry(), 2);
  const WorldCtrl& level = ctrl.GetWorld();
  EXPECT_EQ(level.levelID, "demo");
  EXPECT_EQ(level.monsterLevelMin, 4);
  EXPECT_EQ(level.monsterLevelMax, 8);
  // The level lies above the maximum of 8: the middle of 4 to 8 is 6, and the hero's level 3 is
  // added.
  EXPECT_EQ(ctrl.GetAreaLevel(0.5f), 9);
  EXPECT_EQ(level.fogOfWar, 2);
  EXPECT_TRUE(level.levelLightOn);

  ctrl.difficulty = 1;
  // The second load goes into the same world, so the values of the hard entry must be replaced by
  // those of entry 0.
  ctrl.LoadLevelConfig("levels/demo/demo.cfg");
  EXPECT_EQ(ctrl.GetLevelConfigEntry(), 0);
  EXPECT_EQ(ctrl.GetAreaLevel(0.5f), 2);
  EXPECT_FLOAT_EQ(level.gold, 1.2f);
  // The hero is declared after the controller and destroyed first, so the controller must let go
  // of it here.
  ctrl.SetMainCharacter(nullptr);
}

}  // namespace
