// The game-data loaders of the game functions, the level configuration and the difficulty,
// the controller's answers built on them, and the reset of the game state.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/Log.h"
#include "core/NumericCast.h"
#include "game/control/GameCtrl.h"
#include "game/control/Localisation.h"
#include "game/data/DifficultySettings.h"
#include "platform/fs/PathResolver.h"
#include "script/ScriptReader.h"
#include "world/control/ScriptReaderGameEngine.h"

namespace {

const char kFunctionsFile[] = "cfg/functions.cfg";
const char kDifficultyFile[] = "cfg\\difficulty.cfg";
const char kGameSaveDataFile[] = "cfg\\gamesavedata.cfg";

// The input of a game function taken from a world element; false when the element has none.
bool ElementInput(GameCtrl& ctrl, const GameFunction& function, WorldElem* element, float& input) {
  auto* creature = dynamic_cast<CreatureObj*>(element);
  switch (function.attribute) {
    case GameFunction::kLevel:
      if (!creature) return false;
      input = float(creature->level);
      return true;
    case GameFunction::kExperience:
      if (!creature || element->GetType() != 4) return false;
      input = float(int(creature->experience));
      return true;
    case GameFunction::kMonsterLevel:
      input = float(ctrl.GetAreaLevel(0.5f));
      return true;
    default:
      return false;
  }
}

}  // namespace

// --- game functions ---------------------------------------------------------------------------

void GameCtrl::LoadFunctions() {
  if (functionsConfig.GetConstants() != &namedConstants) LinkToConstants(functionsConfig);
  if (!functionsConfig.HasChanged()) return;
  if (!platform::PathExists(kFunctionsFile)) return;
  OpenConfigFile(functionsConfig, kFunctionsFile);
  ReadGameFunctions(functionsConfig, gameFunctions, *this);
}

bool GameCtrl::ReadBezierSpline(ConfigFileReader* reader, const char* name, BezierSpline<float>& curve,
                                const char* key, int line, int index1, int index2) {
  return reader && ::ReadBezierSpline(*reader, name, curve, key, line, index1, index2, *this);
}

bool GameCtrl::FindGameFunction(const char* key, ConfigFileReader* reader, GameFunction& function, int line) {
  return reader && ::FindGameFunction(gameFunctions, key, *reader, function, line, *this);
}

bool GameCtrl::GetAttributeFunctionValue(const char* key, ConfigFileReader* reader,
                                         TransformableAttribute& attribute, int line) {
  return reader && ::GetAttributeFunctionValue(gameFunctions, key, *reader, attribute, line, *this);
}

void GameCtrl::GetAttributeFunction(const char* key, ConfigFileReader* reader, TransformableAttribute pair[2],
                                    int line) {
  if (reader) ::GetAttributeFunction(gameFunctions, key, *reader, pair, line, *this);
}

const GameFunction* GameCtrl::TransformByFunction(const char* name) const {
  return name && *name ? gameFunctions.Find(name) : nullptr;
}

float GameCtrl::ApplyCreatureAttributeFunction(const char* name, float value, WorldElem* element) {
  const GameFunction* function = TransformByFunction(name);
  float input = 0.0f;
  if (!function || !element || !ElementInput(*this, *function, element, input)) return value;
  return function->Apply(value, input);
}

float GameCtrl::ApplyItemAttributeFunction(const char* name, float value, const ItemBase* item) {
  const GameFunction* function = TransformByFunction(name);
  if (!function || !item) return value;
  float input;
  if (function->attribute == GameFunction::kMight)
    input = item->might;
  else if (function->attribute == GameFunction::kMonsterLevel)
    input = float(GetAreaLevel(0.5f));
  else
    return value;
  return function->Apply(value, input);
}

// Computed in double precision and limited to the int range, so that levels from a file
// cannot overflow.
int GameCtrl::GetAreaLevel(float fraction) {
  double span = double(world.monsterLevelMax) - double(world.monsterLevelMin);
  double level = double(world.monsterLevelMin) + std::round(double(float(span) * fraction));
  CreatureObj* hero = GetMainCharacter();
  if (hero && world.addHeroLevelToMonsterLevel) level += double(hero->level);
  return TruncateToInt(level);
}

// --- level configuration ----------------------------------------------------------------------

void GameCtrl::LoadLevelConfig(const char* levelFile) {
  if (levelConfig.GetConstants() != &namedConstants) LinkToConstants(levelConfig);
  levelConfig.SetIndexKey("desc");
  if (levelConfig.Open(levelFile ? levelFile : "") != 0) Error("%s", levelConfig.GetErrorText());
  int count = levelConfig.GetEntryCount();
  int entry = -1;
  if (count > 0) {
    entry = difficulty - 1;
    if (entry >= count) entry = count - 1;
    if (entry < 0) entry = 0;
  }
  levelConfigEntry = entry;
  ReadLevelConfig(&levelConfig, entry);
}

void GameCtrl::ReadLevelConfig(ConfigFileReader* reader, int entry) {
  if (!reader) return;
  WorldCtrl& level = world;
  if (reader->GetString("levelID", level.levelID, entry) != 0) level.levelID = reader->GetFileName();
  level.levelProgressID = 0;
  reader->GetInt("levelProgressID", level.levelProgressID, entry);
  level.monsterLevelMin = level.monsterLevelMax = 1;
  reader->GetInt2("MonsterLevel", level.monsterLevelMin, level.monsterLevelMax, entry);
  level.addHeroLevelToMonsterLevel = false;
  reader->GetBool("AddHeroLevelToMonsterLevel", level.addHeroLevelToMonsterLevel, entry);
  struct {
    const char* key;
    float* values;
  } scaling[] = {{"MonsterHealth", level.monsterHealth},
                 {"MonsterDamage", level.monsterDamage},
                 {"MonsterArmour", level.monsterArmour}};
  for (auto& s : scaling) {
    s.values[0] = 1.0f, s.values[1] = 0.0f;
    reader->GetFloat2(s.key, s.values[0], s.values[1], entry);
  }
  level.itemMight = 0.0f;
  reader->GetFloat("ItemMight", level.itemMight, entry);
  level.gold = 1.0f;
  reader->GetFloat("Gold", level.gold, entry);
  level.lightMap = 1;
  reader->GetInt("LightMap", level.lightMap, entry);
  level.fogOfWar = 1;
  reader->GetInt("FogOfWar", level.fogOfWar, entry);
  if (level.fogOfWar < 0 || level.fogOfWar > 3) Error("Invalid FogOfWar value in '%s'", reader->GetFileName());
  g_FogOfWarMode = level.fogOfWar == 2 ? 3 : 1;
  level.fadeOutWallsIfViewedFromBack = 1;
  reader->GetInt("FadeOutWallsIfViewedFromBack", level.fadeOutWallsIfViewedFromBack, entry);
  level.textureOverlap = 1;
  reader->GetInt("TextureOverlap", level.textureOverlap, entry);
  level.terrainCenterVertex = true;
  reader->GetBool("TerrainCenterVertex", level.terrainCenterVertex, entry);
  Vec3& ambient = level.ambientColor;
  ambient = Vec3{0.0f, 0.0f, 0.0f};
  reader->GetFloat3("AmbientCol", ambient.x, ambient.y, ambient.z, entry);
  Vec3& diffuse = level.diffuseColor;
  diffuse = Vec3{0.0f, 0.0f, 0.0f};
  Vec3 direction{1.0f, 1.0f, 1.0f};
  if (reader->GetFloat3("DiffuseCol", diffuse.x, diffuse.y, diffuse.z, entry) != 2)
    reader->GetFloat3("DiffuseDir", direction.x, direction.y, direction.z, entry);
  // A direction of length 0 has no unit length; it keeps the default direction.
  float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
  if (!(length > 0.0f) || !std::isfinite(length)) direction = Vec3{1.0f, 1.0f, 1.0f}, length = std::sqrt(3.0f);
  level.diffuseDirection = Vec3{direction.x / length, direction.y / length, direction.z / length};
  g_WallFadeOutAlgorithm = 0;
  reader->GetInt("WallFadeOutAlgorithm", g_WallFadeOutAlgorithm, entry);
  level.SetLevelLightColors();
}

// --- difficulty -------------------------------------------------------------------------------

void GameCtrl::SetDifficulty(int level, int onlyIfChanged, int updateName) {
  if (level < lowestDifficultyPlayed) lowestDifficultyPlayed = level;
  if (level > highestDifficultyPlayed) highestDifficultyPlayed = level;
  if (onlyIfChanged && level == difficulty && !difficultyConfig.HasChanged()) return;
  if (updateName) GetDifficultyName(level, difficultyName);
  difficulty = level;
  LinkToConstants(difficultyConfig);
  OpenConfigFile(difficultyConfig, kDifficultyFile);
  ReadDifficultySettings(&difficultyConfig, level - 1);
}

void GameCtrl::ReadDifficultySettings(ConfigFileReader* reader, int entry) {
  if (!reader) return;
  ReadDifficultyEntry(*reader, entry, gameFunctions, *this);
  String script;
  if (reader->GetString("runScript", script, entry) != 0 || script.IsEmpty()) return;
  // The first "LANG\" of the name is the language folder for file paths.
  std::string path = script.CStr();
  const size_t lang = path.find("LANG\\");
  if (lang != std::string::npos) path.replace(lang, 5, world.GetLangDir(1).CStr());
  script = path.c_str();
  ScriptReaderGameEngine scriptReader;
  world.InitScriptReader(scriptReader);
  scriptReader.SetThreaded(false);
  if (!scriptReader.LoadFile(script.CStr()) || scriptReader.GetText().empty()) return;
  // It runs as the running script, as a level script does: the errors of the game's
  // functions and variables name its file and line, and an error ends the script, not the game.
  world.RunScriptReader(scriptReader);
  if (scriptReader.GetSourceCompression() == 0) consoleUsed = true;
}

// --- unlocked videos --------------------------------------------------------------------------

void GameCtrl::BuildUnlockedVideoList(int count) {
  unlockedVideos.Clear();
  if (count < 1 || count > kStoryVideoCount) return;
  for (int k = 1; k <= count; ++k) {
    UnlockedVideoStruct* video = unlockedVideos.GetSlot(unlockedVideos.Add());
    video->file = GetStoryVideoFile(k);
    String element;
    element.Format("seq%d", k);
    video->title = GetGuiText("videos", element.CStr());
  }
}

namespace {

// Moves a file aside under the first free name of file + ".corrupt", ".corrupt1", ...; the
// new name, or empty when it could not be moved. An earlier copy is never overwritten.
std::string KeepFileAside(const char* file) {
  for (int n = 0; n < 1000; ++n) {
    std::string kept = std::string(file) + ".corrupt" + (n > 0 ? std::to_string(n) : std::string());
    if (platform::RenameFileNoReplace(file, kept)) return kept;
    if (!platform::PathExists(kept)) break;  // not taken, so the rename itself failed
  }
  return {};
}

// Opens cfg\gamesavedata.cfg. The game writes this file itself, so one whose text does not
// parse is no fault of the user's: it is warned about and kept aside, and the game goes on
// from the defaults. A file that cannot be read at all is only warned about. True when the
// file was read.
bool OpenGameSaveData(ConfigFileReader& data, ErrorClass& reporter) {
  if (data.Open(kGameSaveDataFile, false) != 0) {
    reporter.Warning("Can not load file '%s': %s", kGameSaveDataFile, data.GetErrorText());
    return false;
  }
  // The reader logs its error and returns, as for the other files that may be broken.
  data.SetThrowOnError(false);
  const bool parsed = data.BuildLineTable() == 0 && data.ParseBlocks() == 0 && data.BuildDescIndex() == 0;
  data.SetThrowOnError(true);
  if (parsed) return true;
  const std::string reason = data.GetErrorText();
  data.Clear();
  const std::string kept = KeepFileAside(kGameSaveDataFile);
  if (kept.empty())
    reporter.Warning("Corrupt file '%s' (%s) could not be kept aside; the defaults are used", kGameSaveDataFile,
                     reason.c_str());
  else
    reporter.Warning("Corrupt file '%s' (%s) kept as '%s'; the defaults are used", kGameSaveDataFile,
                     reason.c_str(), kept.c_str());
  return false;
}

}  // namespace

void GameCtrl::LoadGameSaveData() {
  if (!platform::PathExists(kGameSaveDataFile)) return;
  ConfigFileReader data;
  if (!OpenGameSaveData(data, *this)) return;
  int stored = 0;
  if (data.GetInt("UnlockedVideos", stored) != 0) return;
  if (stored >= 1 && stored <= kStoryVideoCount && stored > unlockedVideos.GetCount()) BuildUnlockedVideoList(stored);
}

void GameCtrl::UpdateGameSaveData(int video) {
  if (testChar > 0) return;
  if (video < 1 || video > kStoryVideoCount || unlockedVideos.GetCount() >= video) return;
  ConfigFileReader data;
  bool opened = platform::PathExists(kGameSaveDataFile) && OpenGameSaveData(data, *this);
  // A missing file, or a corrupt one now kept aside, starts again.
  if (!opened && !platform::PathExists(kGameSaveDataFile)) {
    if (std::FILE* file = platform::OpenFile(kGameSaveDataFile, "wb")) {
      std::fputs("UnlockedVideos=1", file);
      std::fclose(file);
    }
    opened = OpenGameSaveData(data, *this);
  }
  // The stored count only grows: a count raised by an earlier run stays.
  int count = video;
  if (opened) {
    int stored = 0;
    if (data.GetInt("UnlockedVideos", stored) == 0 && stored > video && stored <= kStoryVideoCount) {
      count = stored;
    } else {
      data.SetInt("UnlockedVideos", video);
      if (data.Save() != 0) Warning("Can not save file '%s'", kGameSaveDataFile);
    }
  }
  BuildUnlockedVideoList(count);
}

// --- game state -------------------------------------------------------------------------------

void GameCtrl::ResetGameState() {
  scriptVariablesGame.Reset();
  world.ResetTransientState();
  autoSaveRequest = false;
  lastAutoSaveTime = 0.0;
  lowestDifficultyPlayed = 99;
  gameClock = 0.0;
  musicFadeLevel = 1.0f;
  musicFadeSpeed = 0.0f;
  pendingGameMode = -1;
  interactiveSceneHeight = 1.0f;
  surfacesRecreated = false;
  ClearInventoryStorages();
  bloomShader.Free();
  gameMode = 0;
  countdownRemaining = countdownTotal = 0.0f;
}
