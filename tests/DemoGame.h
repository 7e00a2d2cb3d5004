#pragma once
// The demo game as the end-to-end tests play it: the game's controller and state manager on
// one demo level, entered in the game state with a fixed seed. The demo data must have been
// copied into the test's folder (CopyDemoLevels, and CopyDemoItems for a game with items).
// Header only: the test binaries that include it link the game's rules.

#include <cstdint>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/FileSystem.h"
#include "core/Random.h"
#include "game/control/ProgramEntry.h"
#include "game/rules/KorvexGameCtrl.h"
#include "game/rules/KorvexGameStateManager.h"
#include "world/creatures/CreatureObj.h"

// Makes levelFile the level a new game starts in, as a settings file naming it does.
inline void SetStartLevel(KorvexGameCtrl& ctrl, const char* levelFile) {
  WriteWholeFile("start_level.cfg", std::string("level=\"") + levelFile + "\"\n");
  ctrl.LoadSettingsFile("start_level.cfg");
}

// Reads the hero's skill tree, the skill file the character class "Hero" names.
inline void LoadHeroSkills(KorvexGameCtrl* ctrl) {
  WriteWholeFile("hero_class.cfg", "MainChar1=\"Hero\"\nMainCharSkillsCfg1=\"cfg\\skills_hero.cfg\"\n");
  ctrl->LoadSettingsFile("hero_class.cfg");
  ctrl->LoadSkills();
}

// The program's game controller and state manager, made by its factories over the demo levels
// (copied into the test's folder here) and destroyed as the run does, with the actions and
// strategies loaded (the levels' creatures find their strategies) and levelFile the start
// level, as the view set-up leaves them; the manager has entered no state yet.
struct DemoGameObjects {
  explicit DemoGameObjects(const char* levelFile) {
    CopyDemoLevels(BRASK_BUILD_DATA_DIR);
    ctrl = static_cast<KorvexGameCtrl*>(CreateKorvexGameCtrl());
    manager = static_cast<KorvexGameStateManager*>(CreateKorvexGameStateManager());
    ctrl->SetStateManager(manager);
    ctrl->LoadActions();
    ctrl->LoadStrategies();
    SetStartLevel(*ctrl, levelFile);
  }
  ~DemoGameObjects() {
    delete manager;
    delete ctrl;
  }
  DemoGameObjects(const DemoGameObjects&) = delete;
  DemoGameObjects& operator=(const DemoGameObjects&) = delete;

  KorvexGameCtrl* ctrl;
  KorvexGameStateManager* manager;
};

class DemoGame {
 public:
  // Loads the actions and strategies (and with items the treasure lists and the items), sets
  // the start level, seeds the controller's, the world's and the process-wide random numbers
  // and enters the game state (100) as a new game. Every game so plays the same, whatever ran
  // before it.
  // A test may hand in its own game controller (taken over); null makes the game's.
  DemoGame(const char* levelFile, uint32_t seed, bool withItems = false, KorvexGameCtrl* controller = nullptr)
      : ctrl(controller ? controller : MakeController()),
        manager(static_cast<KorvexGameStateManager*>(CreateKorvexGameStateManager())) {
    ctrl->SetStateManager(manager);
    ctrl->LoadActions();
    ctrl->LoadStrategies();
    if (withItems) {
      ctrl->LoadTreasureLists();
      ctrl->LoadItems();
    }
    // As the program starts: its settings, then its view, before the level's elements exist.
    if (startsAsProgram) {
      // The program reads its language folder from game.cfg before the view: the key names
      // of the controls are read from it.
      g_LanguageDir = "en\\";
      ctrl->LoadSettings();
      ctrl->InitView();
    }
    SetStartLevel(*ctrl, levelFile);
    ctrl->randomGenerator.Seed(seed, 0);
    ctrl->GetWorld().SetRandomSeed(seed);
    // The creature reader draws the idle cycles' speeds from the process-wide generator.
    SeedRandom(seed);
    // A new game: the state entry continues the newest save it finds (the cellar's checkpoint
    // that an earlier game of the process wrote on entering it), so the saves it chooses from,
    // the numbered saves 1 and 2 and the working folder, go first.
    for (const int type : {1, 2, -1}) {
      String folder = ctrl->GetSaveGameDir(type);
      if (folder.IsEmpty()) continue;
      folder.SetLength(folder.GetLength() - 1);
      DeleteDirectoryTree(folder.CStr());
    }
    manager->SetState(100);
  }
  ~DemoGame() {
    delete manager;
    delete ctrl;
  }
  DemoGame(const DemoGame&) = delete;
  DemoGame& operator=(const DemoGame&) = delete;

  // Set by a test that plays the game as the program starts it: the settings (cfg/settings.cfg:
  // the camera, the controls, the character classes) and the view (the key bindings, sounds,
  // the game's windows, the world's click hook). It needs the graphics device, the GUI root and
  // the whole demo data in the test's folder; the start level still comes from levelFile.
  static inline bool startsAsProgram = false;

  // The game's controller; the server build has no default one (its tests hand in theirs).
  static KorvexGameCtrl* MakeController() {
#if BRASK_DEDICATED_SERVER
    return nullptr;
#else
    return static_cast<KorvexGameCtrl*>(CreateKorvexGameCtrl());
#endif
  }

  WorldCtrl& World() { return ctrl->GetWorld(); }
  CreatureObj* Hero() { return ctrl->GetMainCharacter(); }
  // The first creature of the world whose configuration name is cfgID; null when none.
  CreatureObj* FindCreature(const char* cfgID) {
    WorldCtrl& world = World();
    for (int i = 0; i < world.GetElementCount(); ++i)
      if (auto* c = dynamic_cast<CreatureObj*>(world.GetElementByOrder(i)); c && c->cfgID.EqualsNoCase(cfgID))
        return c;
    return nullptr;
  }
  // The first element of the world whose configuration name is cfgID; null when none.
  WorldElem* FindElement(const char* cfgID) {
    WorldCtrl& world = World();
    for (int i = 0; i < world.GetElementCount(); ++i)
      if (auto* e = dynamic_cast<WorldElem*>(world.GetElementByOrder(i)); e && e->cfgID.EqualsNoCase(cfgID)) return e;
    return nullptr;
  }
  // One game step.
  void Step(float dt) { manager->Update(dt); }

  KorvexGameCtrl* const ctrl;
  KorvexGameStateManager* const manager;
};

// What the hero takes from a container that drops its things when opened (the village's chest),
// as the player's clicks on them would: every item lying within radius of centre is picked up,
// the hero set down beside it. Answers how many were taken.
inline int PickUpAround(GameCtrl& ctrl, CreatureObj& hero, Vec2 centre, float radius) {
  WorldCtrl& world = ctrl.GetWorld();
  std::vector<WorldElem*> lying;
  for (int i = 0; i < world.GetElementCount(); ++i)
    if (auto* e = dynamic_cast<WorldElem*>(world.GetElementByOrder(i));
        e && CreatureObj::IsPickUpItem(e) && Length(e->GetPos() - centre) <= radius)
      lying.push_back(e);
  int taken = 0;
  for (WorldElem* e : lying) {
    hero.SetPos(e->GetPos().x + 30.0f, e->GetPos().y);
    if (ctrl.PickUpItem(&hero, e)) ++taken;
  }
  return taken;
}
