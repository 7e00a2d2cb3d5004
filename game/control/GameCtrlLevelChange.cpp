// A new game and the change from one level to another: the level configuration file, the
// level file, the state of a level visited before, the main character's place and the
// level's scripts. The start positions and the global scripts belong here too.

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>
#include <cstring>

#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/Time.h"
#include "engine/gui/RVM_Gui.h"
#include "game/control/FinishProgramStruct.h"
#include "game/control/GameCtrl.h"
#include "world/creatures/InputCtrl.h"
#include "world/objects/EventObj.h"
#include "game/control/Localisation.h"
#include "game/control/ProgramEntry.h"
#include "platform/fs/PathResolver.h"

namespace {

// Three components from 0 to 1 as an opaque colour word (0xAARRGGBB), each x 255 + 0.5
// truncated and kept within a byte.
uint32_t OpaqueColor(float r, float g, float b) {
  auto byte = [](float v) {
    const float scaled = v * 255.0f + 0.5f;
    if (!(scaled > 0.0f)) return 0u;
    return scaled >= 255.0f ? 255u : uint32_t(scaled);
  };
  return 0xFF000000u | (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

// A coordinate for the log, rounded half away from zero.
int RoundedCoordinate(float v) { return int(std::lround(v)); }

}  // namespace

// --- the level's global view values ---------------------------------------------------------

float g_FogStart = 0.9f;
float g_WallFadeOutTime = 0.5f;
float g_ObjectFadeOutTime = 0.5f;
uint32_t g_WallMinimapColor = 0xff3732c8u;

// --- start positions ------------------------------------------------------------------------

bool GameCtrl::IsStartPosition(WorldElemGridBase* element) {
  auto* event = dynamic_cast<EventObj*>(element);
  return event && event->eventKind == EventObj::kStartPosition;
}

WorldElem* GameCtrl::FindStartPosition(int number, String worldId) {
  WorldElem* first = nullptr;
  int counter = 0;
  for (int i = 0; i < world.GetElementCount(); ++i) {
    WorldElem* element = world.GetElementByOrder(i);
    if (!IsStartPosition(element)) continue;
    if (!first) first = element;
    if (counter == number) return element;
    if (!worldId.IsEmpty() && !element->worldID.IsEmpty() &&
        worldId.EqualsNoCase(element->worldID))
      return element;
    ++counter;
  }
  if (!worldId.IsEmpty())
    Warning("Starting pos with worldID '%s' does not exist in level %s", worldId.CStr(), currentLevelName.CStr());
  if (!first) {
    Error("Starting pos nr. %i does not exist in level %s", number, currentLevelName.CStr());
    return nullptr;
  }
  return first;
}

// --- scripts of the level and of the game ---------------------------------------------------

void GameCtrl::CallLevelOnEnter(WorldElem* object) {
  if (onEnterScript.IsEmpty()) return;
  SaveObjScriptVariables();
  WorldElem* start = startPosition;
  scriptObjects[0] = start ? start->objectId : -1;
  ++onEnterRuns;
  world.CallScript(onEnterScript, object, 1, 0, "level.cfg:onEnter", 0, 255);
  RestoreObjScriptVariables();
}

void GameCtrl::LoadGlobalScripts() {
  const FileList& list = gameConstants.initScript;
  std::vector<String> names;
  for (int i = 0; i < list.GetCapacity(); ++i) {
    const char* name = list.GetName(i);
    if (!name) continue;
    String file = name;
    // The language folder of the scripts' texts.
    const char* lang = std::strstr(file.CStr(), "LANG\\");
    if (lang) {
      const int at = int(lang - file.CStr());
      String replaced;
      replaced.Format("%.*s%s\\%s", at, file.CStr(), GetLanguageFileDir().CStr(), lang + 5);
      file = replaced;
    }
    names.push_back(file);
  }
  std::vector<const char*> files;
  for (const String& name : names) {
    files.push_back(name.CStr());
    // A loose script file marks the game as changed by hand.
    if (platform::PathExists(name.CStr())) consoleUsed = true;
  }
  world.LoadGlobalScripts(files.data(), int(files.size()));
}

void GameCtrl::ReloadChangedFiles() {
  if (g_DebugMode == 0) return;
  if (soundReader.HasChanged()) LoadSounds();
}

// --- a new game -----------------------------------------------------------------------------

CreatureObj* GameCtrl::StartNewGame(const char* level) {
  WriteLog("Start new game");
  String start = level && *level ? String(level) : startLevel;
  if (start.IsEmpty()) Error("No start level.cfg specified");
  mainCharacter = nullptr;
  highestDifficultyPlayed = 0;
  ReloadChangedFiles();
  ClearWorld();
  ReloadChangedGameData();
  // A quit asked for while the game data loaded ends the load here.
  ThrowIfQuitRequested();
  LoadStories();
  ResetGameState();
  LoadGlobalScripts();
  // A new game begins without the level states of the game before.
  String working = startingMenuLevel ? String() : GetSaveGameDir(-1);
  if (working.GetLength() > 0) {
    String folder = working;
    folder.SetLength(folder.GetLength() - 1);
    DeleteDirectoryTree(folder.CStr());
    // A working folder that could not be cleared holds the game before: its level states are
    // not this game's.
    if (IsFolder(folder.CStr())) {
      Warning("Savegame folder can not be cleared: '%s'", folder.CStr());
      working.Free();
    }
  }
  ChangeLevel(start.CStr(), working, false, 0, String(), false, false);
  if (g_DebugMode != 0 || engineSettings.allowXMove) consoleUsed = true;
  return GetMainCharacter();
}

// --- the level change -----------------------------------------------------------------------

CreatureObj* GameCtrl::ChangeLevel(const char* level, String folder, bool restore, int startNumber, String startName,
                                   bool quiet, bool noLoadingMusic, bool) {
  const String levelPath = level ? level : "";
  const bool configChanged = levelConfig.HasChanged();
  const String baseName = ExtractFileName(levelPath.CStr());
  CloseGuis(1);
  if (restore) folder = GetSaveGameDir(-1);
  world.StopAllSounds();

  // Leaving a level: the main character goes into the level's state and then out of the world.
  CreatureObj* hero = GetMainCharacter();
  if (restore && hero) {
    for (int i = hero->children.GetCapacity() - 1; i >= 0; --i) {
      SmartPtr<WorldElemGridBase>* child = hero->children.GetSlot(i);
      if (child && child->Get()) WorldElem::DetachChild(hero, child->Get());
    }
    CreateSaveGameDir(-1);
    SaveGame(-1, levelPath.CStr(), startNumber, startName.CStr(), 0, wString(), 0);
    if (hero->objectId >= 0 && world.IsObj(hero->objectId)) world.RemoveObj(hero->objectId, true);
    hero->objectId = -1;
    hero->x = hero->y = 9e9f;
  }

  // The state of a level visited before.
  File state;
  levelVisited = false;
  const String statePath = folder + baseName + ".ld";
  // A state file that cannot be decoded is refused by the open, and the level starts afresh.
  if (!folder.IsEmpty() && OpenSaveFile(state, statePath)) {
    if (state.GetSize() >= 2 && state.ReadVersion()) {
      levelVisited = true;
    } else {
      Warning("Corrupt file: %s (no version): the level starts afresh", statePath.CStr());
      state.Close();
    }
    if (levelVisited && !restore) world.ClearMessages();
  }

  previousLevelName = currentLevelName;
  currentLevelName = levelPath;
  LoadLevelConfig(levelPath.CStr());
  const int entry = levelConfigEntry;
  ConfigFileReader& cfg = levelConfig;

  loadingScreenName.Free();
  cfg.GetString("loadingScreen", loadingScreenName, entry);
  ShowLoadingScreenImage(loadingScreenName);
  UpdateLoadingScreen(0.0f, GetGuiText("loadingscreen", "loadinglevel"));

  if (!quiet) {
    StopMusicChannel(-1);
    StopAmbientTrack();
    musicVolume = musicFightVolume = musicBossVolume = ambientSoundVolume = 1.0f;
    musicFadeTime = engineSettings.musicFadeTime;
    musicFightFadeTime = engineSettings.musicFightFadeTime;
    musicQuietTime = 0.0f;
    cfg.GetFloat("musicVolume", musicVolume, entry);
    cfg.GetFloat("musicFightVolume", musicFightVolume, entry);
    cfg.GetFloat("musicBossVolume", musicBossVolume, entry);
    cfg.GetFloat("AmbiSoundVolume", ambientSoundVolume, entry);
    cfg.GetFloat("musicFadeTime", musicFadeTime, entry);
    cfg.GetFloat("musicFightFadeTime", musicFightFadeTime, entry);
    cfg.GetFloat("musicQuietTime", musicQuietTime, entry);
    musicFile.Free();
    musicLoadingFile.Free();
    cfg.GetString("music", musicFile, entry);
    if (!noLoadingMusic) cfg.GetString("musicLoading", musicLoadingFile, entry);
    musicFightFile.Free();
    musicBossFile.Free();
    ambientSoundFile.Free();
    cfg.GetString("musicFight", musicFightFile, entry);
    cfg.GetString("musicBoss", musicBossFile, entry);
    cfg.GetString("AmbiSound", ambientSoundFile, entry);
    // The level's default track plays from its start, unless a loading music plays first (the
    // world's music choice then follows once the level runs).
    world.musicTrackPosition = 0.0;
    world.musicTrackStart = -1.0;
    world.musicRepeatCountdown = 0.0f;
    if (!musicFile.IsEmpty() && !musicLoadingFile.IsEmpty()) ChangeMusic(musicLoadingFile.CStr(), -1.0f, 0.0, 1.0f, true);
    else world.SelectMusic(0, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!ambientSoundFile.IsEmpty()) SetAmbientTrack(ambientSoundFile.CStr(), 0.0, ambientSoundVolume, true);
  }

  levelTreasureList.Free();
  cfg.GetString("TreasureList", levelTreasureList, entry);
  // The level's item lists; a level without a file has none.
  if (levelTreasureList.IsEmpty()) LoadItemList(nullptr);
  else LoadItemList(levelTreasureList.CStr());
  String vsdFile;
  if (cfg.GetString("vsdFile", vsdFile, entry) != 0 || vsdFile.IsEmpty())
    Error("No 'vsdFile' entry in '%s'", levelPath.CStr());
  if (vsdFile.GetLength() > 1023) vsdFile.SetLength(1023);
  mainCharLightEntry = defaultMainCharLight.IsEmpty() ? gameConstants.mcLight : defaultMainCharLight;
  cfg.GetString("mcLight", mainCharLightEntry, entry);
  String displayName;
  currentLevelDisplayName.Free();
  if (cfg.GetString("name", displayName, entry) == 0) {
    currentLevelDisplayName = wString(displayName.CStr());
    if (std::strncmp(displayName.CStr(), "DB:", 3) == 0) GetDBText(currentLevelDisplayName, "level", "content");
  }

  bool lightMap = false;
  int keptGeometry = LoadVsdLevel(vsdFile.CStr(), levelVisited, &lightMap, quiet);
  // The level's own hero-death script replaces whatever a script of the last level set; a
  // level entered again then takes the one its saved state kept.
  world.onHeroDie.Free();
  cfg.GetString("OnHeroDie", world.onHeroDie, entry);

  if (levelVisited) {
    AddVsdObjects(true);
    const bool read = ReadLevelState(state);
    if (read) CreateGroupObjects();
    state.Close();
    keptDoNotSave.Clear();
    if (!read) {
      // A state that cannot be read leaves the level as its files describe it.
      Warning("Level state file '%s' could not be read: the level starts afresh", statePath.CStr());
      levelVisited = false;
      keptGeometry = LoadVsdLevel(vsdFile.CStr(), false, &lightMap, quiet);
    }
  }
  UpdateLoadingScreen(80.0f, loadingScreenText);

  if (!quiet) {
    // The walls are drawn on the map unless the level says otherwise.
    drawWallsToMiniMap = true;
    cfg.GetBool("DrawWallsToMiniMap", drawWallsToMiniMap, entry);
    miniMapName.Free();
    cfg.GetString("MiniMap", miniMapName, entry);
    // The light map of the level kept with its geometry stays; only the shadow casters of its
    // static lights are gathered again.
    if (!lightMap || (keptGeometry == 1 && !configChanged)) {
      world.RebuildStaticCasterLists();
    } else {
      world.BakeStaticLights();
      WriteLog("Light map calculated");
    }
  }
  UpdateLoadingScreen(90.0f, loadingScreenText);

  // The main character's place.
  WorldElem* start = nullptr;
  const auto savedHero = [this]() -> CreatureObj* {
    for (int i = 0; i < world.GetElementCount(); ++i) {
      auto* creature = dynamic_cast<CreatureObj*>(world.GetElementByOrder(i));
      if (creature && creature->playerCharacter) return creature;
    }
    return nullptr;
  };
  hero = GetMainCharacter();
  if ((restore || loadingCharacter) && hero) {
    if (levelVisited) {
      for (int i = 0; i < world.GetElementCount(); ++i) {
        auto* copy = dynamic_cast<CreatureObj*>(world.GetElementByOrder(i));
        if (copy && copy != hero && copy->playerCharacter) {
          world.DelObj(copy->objectId, true);
          break;
        }
      }
    }
    start = FindStartPosition(startNumber, startName);
    // Registered first (still far away), then moved, so that the grid files it once.
    world.AddObj(hero, 0, false);
    if (start) {
      hero->SetPos(start->x, start->y);
      hero->SetAngle(start->GetAngle());
    }
    orbitYaw = orbitTargetYaw = hero->GetAngle() + 2.0944f;
    // A walk onto the stairs ends with the level: the point or element it went to belongs to
    // the level left (a visited level's state brings back the orders it was left with), and
    // the hero arrives standing.
    if (restore)
      for (int i = 0; i < inputCtrls.GetCount(); ++i) inputCtrls.GetAt(i)->DropPlayerOrders();
    WriteLog("Level %s loaded with hero at pos (%i,%i)", baseName.CStr(), RoundedCoordinate(hero->x),
             RoundedCoordinate(hero->y));
  } else if (CreatureObj* saved = levelVisited ? savedHero() : nullptr) {
    SetMainCharacter(saved);
    WriteLog("Savegame of level %s loaded with hero at pos (%i,%i)", baseName.CStr(), RoundedCoordinate(saved->x),
             RoundedCoordinate(saved->y));
  } else if (levelVisited && !loadingSavedGame) {
    Error("No main character in savegame!");
    return GetMainCharacter();
  } else if (GetNetworkFlag()) {
    // A fresh level, or a saved game continued in a level whose state keeps no hero (the
    // working folder keeps the hero in its character file only): the hero enters at the start.
    start = FindStartPosition(startNumber, String());
    MainCharacterProperty info;
    const String entryName = GetMainCharacterInfo(info).name;
    const float position[2] = {start ? start->x : 0.0f, start ? start->y : 0.0f};
    const float angle = start ? start->GetAngle() : 0.0f;
    WorldElemGridBase* made =
        GetWorldObjectDef(entryName.CStr(), nullptr, true, true, true, true, angle, position, 0.0f, nullptr, -1);
    auto* creature = dynamic_cast<CreatureObj*>(made);
    if (!creature) {
      Error("Main Character must be a creature");
      return GetMainCharacter();
    }
    SetMainCharacter(creature);
    creature->SetPos(position[0], position[1]);
    creature->SetAngle(angle);
    WriteLog("Level %s loaded with hero at pos (%i,%i)", baseName.CStr(), RoundedCoordinate(creature->x),
             RoundedCoordinate(creature->y));
  }
  startPosition = start;
  UpdateLoadingScreen(93.0f, loadingScreenText);

  if (!quiet) {
    envirNoTexComp = false;
    cfg.GetBool("EnvirNoTexComp", envirNoTexComp, entry);
    environmentScene.Free();
    cfg.GetString("envir", environmentScene, entry);
    minTimeBetweenRndSounds = 30.0f;
    cfg.GetFloat("MinTimeBetweenRndSounds", minTimeBetweenRndSounds, entry);
    randomSoundCount = 0;
    for (int i = 1; i <= kRandomSoundCount; ++i) {
      String name;
      if (cfg.GetString("rndSoundName", name, entry, i) != 0) break;
      float period = 100.0f;
      cfg.GetFloat("rndSoundPeriod", period, entry, i);
      if (!world.soundDefinitions.Find(name.CStr())) {
        Warning("Random sound '%s' not found", name.CStr());
        continue;
      }
      RandomSound& sound = randomSounds[randomSoundCount++];
      sound.name = name;
      sound.period = period;
      sound.nextTime = GetGameClock() + period;
    }
    mainCharAmbientLight = Vec3{0.0f, 0.0f, 0.0f};
    cfg.GetFloat3("mcAmbientLight", mainCharAmbientLight.x, mainCharAmbientLight.y, mainCharAmbientLight.z, entry);
    world.levelScriptInterval = 0.0f;
    world.levelScriptFile.Free();
    cfg.GetFloat("CallInterval", world.levelScriptInterval, entry);
    if (cfg.GetString("CallScript", world.levelScriptFile, entry) != 0) world.levelScriptInterval = 0.0f;
  }

  if (!levelVisited) {
    String onInit;
    if (cfg.GetString("onInit", onInit, entry) == 0 && !onInit.IsEmpty()) {
      SaveObjScriptVariables();
      scriptObjects[0] = start ? start->objectId : -1;
      ++onInitRuns;
      world.CallScript(onInit, nullptr, 1, 0, "level.cfg:onInit", 0, 255);
      RestoreObjScriptVariables();
    }
  }

  onEnterScript.Free();
  cfg.GetString("onEnter", onEnterScript, entry);
  g_WallFadeOutTime = engineSettings.wallFadeOutTime;
  cfg.GetFloat("WallFadeOutTime", g_WallFadeOutTime, entry);
  g_ObjectFadeOutTime = g_WallFadeOutTime;
  cfg.GetFloat("ObjectFadeOutTime", g_ObjectFadeOutTime, entry);
  float steepness = 60.0f;
  cfg.GetFloat("MaxTerrainSteepness", steepness, entry);
  world.maxSlopeTangent = std::tan(steepness * 3.14159265f / 180.0f);
  floorFog = 9999.0f;
  cfg.GetFloat("FloorFog", floorFog, entry);
  fogStart = 0.9f;
  cfg.GetFloat("FogStart", fogStart, entry);
  g_FogStart = fogStart;
  float r = 0.0f, g = 0.0f, b = 0.0f;
  fogColor = 0xFF000000u;
  if (cfg.GetFloat3("FogColor", r, g, b, entry) == 0) fogColor = OpaqueColor(r, g, b);
  terrainCenterHeight = 0;
  cfg.GetInt("TerrainCenterHeight", terrainCenterHeight, entry);
  postRenderEffect.Free();
  cfg.GetString("PostRenderEffect", postRenderEffect, entry);
  if (!postRenderEffect.IsEmpty()) world.EnablePostRenderEffect(postRenderEffect.CStr());
  float params[16];
  const int paramCount = cfg.GetFloatList("ShaderParams", params, 16, entry);
  shaderParams.Clear();
  for (int i = 0; i < paramCount; ++i) shaderParams.Add(params[i]);
  bloomShader.Free();
  cfg.GetString("BloomShader", bloomShader, entry);
  wallMinimapColor = 0xff3732c8u;
  if (cfg.GetFloat3("WallMinimapColor", r, g, b, entry) == 0) wallMinimapColor = OpaqueColor(r, g, b);
  g_WallMinimapColor = wallMinimapColor;
  // The level view's fog start and its map: the wall colour, the wall lines redrawn, and the
  // whole map uncovered in a level without fog of war.
  world.fogStart = fogStart;
  world.mapWallColor = wallMinimapColor;
  world.drawWallsToMiniMap = drawWallsToMiniMap ? 1 : 0;
  if (!quiet) world.LoadMapPicture(miniMapName.CStr());
  // A level back from its state has its explored tiles again but a fresh, empty map image:
  // the map is redrawn from them (with the level's picture, just loaded).
  if (!quiet && (drawWallsToMiniMap || levelVisited)) world.RedrawMap();
  if (world.fogOfWar == 0) world.UncoverMap();
  // The far view distance follows the floor grid in effect before this level's size;
  // the level view computes it and then rebuilds the grid when the size changes.
  int configured = 0;
  if (cfg.GetInt("floorSize", configured, entry) != 0 || configured <= 0) configured = -1;
  world.levelFloorSize = configured;
  world.SetFloorSize(configured);

  UpdateLoadingScreen(94.0f, loadingScreenText);
  if (!quiet) FreeUnusedData();
  UpdateLoadingScreen(98.0f, loadingScreenText);
  // The sounds and effects of the creatures' present actions load now, not in the middle of
  // play; without the world's graphics (the dedicated server) there is nothing to load.
  if (engineSettings.preload && world.graphicsInitialised && !IsDedicatedServer()) world.PreloadCreatureActions();
  UpdateLoadingScreen(100.0f, loadingScreenText);

  if (!quiet) {
    if (CreatureObj* main = GetMainCharacter()) {
      const float height = main->GetZ();
      cameraEye = Vec3{main->x, main->y, height + 300.0f};
      cameraLookAt = Vec3{main->x, main->y, height};
    }
    renderSkipCounter = 3;
    UpdateGameGuis();
    screenFadeLevel = 0.0f;
    screenFadeSpeed = 4.0f / 3.0f;
  }

  ReportToXfire();
  for (int i = 0; i < preloadNames.GetCount(); ++i) world.PreloadObject(preloadNames.GetAt(i)->CStr());
  if (!levelVisited) FinishFirstVisit();
  ApplyPendingSave();
  if (engineSettings.preload && world.graphicsInitialised && !IsDedicatedServer()) world.PreloadObjectSounds();
  // The development listing of every element's id, type, random tag and configuration name.
  if (engineSettings.logObjIDs) world.WriteObjIDs();
  return GetMainCharacter();
}

CreatureObj* GameCtrl::GotoLevel(const char* level, int startNumber, const char* startName) {
  CreatureObj* result =
      ChangeLevel(level, String(), true, startNumber, String(startName ? startName : ""), false, true, true);
  if (networkStateFlag) SetMainCharacter(result);
  return result;
}
