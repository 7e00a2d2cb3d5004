// The player's control end to end: a recorded input (data/player_input.txt) is played into the
// demo game in the cellar with a fixed seed, through the same devices a player uses: the SDL
// events of the mouse buttons and the keys reach the engine's mouse and keyboard devices, the
// cursor stands where the GUI root is told, and every frame runs the game's step, its render
// and the GUI's input pass (which delivers the clicks on the game view). The cursor is aimed at
// world points and creatures through the graphics object's projection, so the recording holds
// no pixels that depend on the camera. The hero walks to a clicked point, attacks a clicked
// creature with the skill of its active slot, learns a skill with its advance points and uses
// it from a hotkey; the transcript of the run (input, the controller's commands, the hovered
// element, the hero's AI action, positions, health, mana, skill points, learned flags and the
// log) must match data/player_input_expected.txt (BRASK_UPDATE_EXPECTED=1 stores it anew).
//
// The recording, one line each, in time order ('#' starts a comment):
//   <time> mouse px <x> <y> [down <key>...]     the cursor at screen pixels
//   <time> mouse ground <x> <y> [down <key>...]  the cursor over a ground point of the world
//   <time> mouse on <creature> [<height>] [down <key>...]
//                                                the cursor over a creature (its cfgID), the
//                                                height above its feet (10 unless given),
//                                                followed while it moves
//   A mouse line is the whole input state from its time on: the keys and mouse buttons after
//   "down" are held, every other one is up. Keys are the game's key names ("Mouse0" ... "Mouse7"
//   for the mouse buttons, "A", "Space", "LControl" ...); "@Name" is the first binding of the
//   action Name of the game's controls (cfg/controls.cfg).
//   <time> learn <skill>             the skill tree button: when the skill may be advanced, it is
//                                    learned with its advance points
//   <time> hotkey <1-5> <skill>      the skill onto a skill hotkey place
//   <time> slot <1-3> <skill>        the skill into the HUD's slot (1 active, 2 offensive, 3 defensive)
//   <time> expect near <x> <y> <r>   the hero stands within r of (x, y)
//   <time> expect hurt <creature>    the creature has lost health since the start
//   <time> expect learned <skill>    the skill is learned
//   <time> expect used <skill>       the controller has attacked with the skill's strategy as a skill use
//   <time> expect aim <creature> <r> the controller's attack point lies within r of the creature
//   <time> end                       the run ends
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DemoGame.h"
#include "DemoTranscript.h"
#include "GameDevices.h"
#include "PlainLogTest.h"
#include "SdlTestEvents.h"
#include "TestSupport.h"
#include "core/KeyNames.h"
#include "core/Log.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_Input.h"
#include "engine/gui/RVM_InputKeyboard.h"
#include "engine/gui/RVM_InputMouse.h"
#include "game/control/EngineLinks.h"
#include "game/control/GameConfig.h"
#include "game/control/GameCtrl.h"
#include "game/control/Localisation.h"
#include "game/data/KI_Strategy.h"
#include "game/data/KeyBindings.h"
#include "game/rules/SkillTreeEntry.h"
#include "platform/d3d9/D3D9.h"
#include "platform/dinput/ScanCodes.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/KorvexInputCtrl.h"

namespace {

constexpr float kStep = 0.05f;
constexpr int kScreenWidth = 800, kScreenHeight = 600;
constexpr uint32_t kSeed = 2026;
constexpr float kStatusEvery = 0.5f;     // seconds between two status lines
constexpr float kCreatureAimHeight = 10.0f;  // the cursor points at a creature this high above its feet
constexpr double kLastTime = 600.0;          // no recording runs longer
constexpr int kSkillPointsToSpend = 1;       // what a level-up gives
constexpr Vec2 kHeroStart{620.0f, 480.0f};    // in the east room, behind the shut door

// --- the recording ------------------------------------------------------------------------

struct InputLine {
  enum Kind { kMouse, kLearn, kHotkey, kSlot, kExpect, kEnd };
  enum Aim { kPixels, kGround, kOn };
  int number = 0;  // the line in the file
  std::string text;
  double time = 0.0;
  Kind kind = kMouse;
  Aim aim = kPixels;
  float x = 0.0f, y = 0.0f, radius = 0.0f;
  float height = kCreatureAimHeight;  // of the cursor above a creature's feet
  std::string name;  // creature or skill
  std::string what;  // the kind of an expectation
  int index = 0;
  std::vector<std::string> held;  // key names as written
};

struct Recording {
  std::vector<InputLine> lines;
  std::string error;  // the first bad line; empty when the whole recording is good
};

bool ReadNumber(std::istringstream& in, float& out) {
  std::string word;
  if (!(in >> word)) return false;
  char* end = nullptr;
  const double value = std::strtod(word.c_str(), &end);
  if (end == word.c_str() || *end != '\0' || !std::isfinite(value)) return false;
  out = float(value);
  return true;
}

bool ReadIndex(std::istringstream& in, int low, int high, int& out) {
  float value = 0.0f;
  if (!ReadNumber(in, value) || value != std::floor(value) || value < float(low) || value > float(high)) return false;
  out = int(value);
  return true;
}

// Whether a key name of the recording names a key or a mouse button (an "@Name" action is
// looked up when the game runs).
bool IsKnownKey(const std::string& name) {
  if (name.size() > 1 && name[0] == '@') return true;
  const KeyNameEntry* key = FindKeyByName(name.c_str());
  return key && (key->device == 1 || key->device == 2);
}

// Parses the recording; a bad line stops it with a message naming the line.
Recording ParseRecording(const std::string& text) {
  if (!FindKeyByName("A")) InitializeKeyNames();
  Recording out;
  std::istringstream file(text);
  std::string raw;
  int number = 0;
  double lastTime = 0.0;
  bool ended = false;
  auto fail = [&](const std::string& why) {
    out.error = Format("line %d: %s: \"%s\"", number, why.c_str(), raw.c_str());
    out.lines.clear();
    return out;
  };
  while (std::getline(file, raw)) {
    ++number;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    std::string content = raw.substr(0, raw.find('#'));
    std::istringstream in(content);
    float time = 0.0f;
    std::string first;
    if (!(in >> first)) continue;  // blank or comment
    in.seekg(0);
    if (ended) return fail("a line after the end");
    InputLine line;
    line.number = number;
    line.text = content.substr(0, content.find_last_not_of(" \t") + 1);
    if (!ReadNumber(in, time) || time < 0.0f || time > kLastTime) return fail("the time must be a number of seconds from 0 to 600");
    if (time < lastTime) return fail("the times must not run backwards");
    lastTime = line.time = time;
    std::string command;
    if (!(in >> command)) return fail("a time without a command");
    if (command == "mouse") {
      line.kind = InputLine::kMouse;
      std::string aim;
      in >> aim;
      if (aim == "px") {
        line.aim = InputLine::kPixels;
        if (!ReadNumber(in, line.x) || !ReadNumber(in, line.y)) return fail("\"mouse px\" needs two pixel numbers");
        if (line.x < 0.0f || line.y < 0.0f || line.x >= float(kScreenWidth) || line.y >= float(kScreenHeight))
          return fail("the pixel lies off the screen");
      } else if (aim == "ground") {
        line.aim = InputLine::kGround;
        if (!ReadNumber(in, line.x) || !ReadNumber(in, line.y)) return fail("\"mouse ground\" needs two world numbers");
      } else if (aim == "on") {
        line.aim = InputLine::kOn;
        if (!(in >> line.name)) return fail("\"mouse on\" needs a creature");
        // An optional height: a number after the creature.
        const std::streampos after = in.tellg();
        std::string word;
        if (in >> word && word != "down") {
          char* end = nullptr;
          const double value = std::strtod(word.c_str(), &end);
          if (end == word.c_str() || *end != '\0' || !std::isfinite(value) || value < 0.0)
            return fail("the height over a creature must be a number of 0 or more");
          line.height = float(value);
        } else {
          in.clear();
          in.seekg(after);
        }
      } else {
        return fail("the mouse needs \"px\", \"ground\" or \"on\"");
      }
      std::string word;
      if (in >> word) {
        if (word != "down") return fail("after the mouse only \"down\" and keys may follow");
        while (in >> word) {
          if (!IsKnownKey(word)) return fail("no such key: " + word);
          line.held.push_back(word);
        }
        if (line.held.empty()) return fail("\"down\" without a key");
      }
    } else if (command == "learn") {
      line.kind = InputLine::kLearn;
      if (!(in >> line.name)) return fail("\"learn\" needs a skill");
    } else if (command == "hotkey" || command == "slot") {
      line.kind = command == "hotkey" ? InputLine::kHotkey : InputLine::kSlot;
      const int high = command == "hotkey" ? KorvexGameCtrl::kSkillHotkeyCount : 3;
      if (!ReadIndex(in, 1, high, line.index)) return fail(Format("the %s place must be 1 to %d", command.c_str(), high));
      if (!(in >> line.name)) return fail("\"" + command + "\" needs a skill");
    } else if (command == "expect") {
      line.kind = InputLine::kExpect;
      in >> line.what;
      if (line.what == "near") {
        if (!ReadNumber(in, line.x) || !ReadNumber(in, line.y) || !ReadNumber(in, line.radius) || line.radius <= 0.0f)
          return fail("\"expect near\" needs x, y and a radius above 0");
      } else if (line.what == "hurt" || line.what == "learned" || line.what == "used") {
        if (!(in >> line.name)) return fail("\"expect " + line.what + "\" needs a name");
      } else if (line.what == "aim") {
        if (!(in >> line.name) || !ReadNumber(in, line.radius) || line.radius <= 0.0f)
          return fail("\"expect aim\" needs a creature and a radius above 0");
      } else {
        return fail("an expectation must be \"near\", \"hurt\", \"learned\", \"used\" or \"aim\"");
      }
    } else if (command == "end") {
      line.kind = InputLine::kEnd;
      ended = true;
    } else {
      return fail("unknown command " + command);
    }
    std::string rest;
    if (line.kind != InputLine::kMouse && (in >> rest)) return fail("unexpected words after the command");
    out.lines.push_back(line);
  }
  if (!ended) {
    raw = "";
    ++number;
    return fail("the recording has no \"end\"");
  }
  return out;
}

// --- the devices --------------------------------------------------------------------------

// The SDL scancode of a DirectInput key code; SDL_SCANCODE_UNKNOWN when none gives it.
SDL_Scancode ScancodeOfDik(int code) { return code <= 0 ? SDL_SCANCODE_UNKNOWN : SdlScancodeOfDik(code); }

// The game's devices in a window of the recording's screen size.
class Devices : public GameDevices {
 public:
  Devices() : GameDevices("BraskPlayerInputTest", kScreenWidth, kScreenHeight) {}
};

// --- the player ---------------------------------------------------------------------------

std::string StrategyName(const KI_Strategy* strategy) { return strategy ? strategy->name.CStr() : "-"; }

bool Alive(CreatureObj* c) { return c && !c->IsDead() && c->health > 0.0f; }

// What one creature showed in the last frame, to tell the changes.
struct Watched {
  CreatureObj* creature = nullptr;
  float startHealth = 0.0f;
  float health = 0.0f;
  bool dead = false;
};

// The controller's commands as the transcript shows them; with points, where the commands
// go (the points follow the cursor while a button is held, so they are shown only when a
// command changes).
std::string Commands(KorvexInputCtrl* input, bool points) {
  if (!input) return "no player controller";
  const WorldElem* target = input->attackElement.Get();
  const WorldElem* goal = input->moveElement.Get();
  const std::string move = points ? Format(" (%.0f, %.0f)", input->movePoint[0], input->movePoint[1]) : "";
  const std::string aim = points ? Format(" (%.0f, %.0f)", input->attackPoint[0], input->attackPoint[1]) : "";
  return Format("move %d%s %s attack %d %s%s strategy %s%s", input->moveCommand, move.c_str(), goal ? goal->cfgID.CStr() : "-",
                input->attackCommand, target ? target->cfgID.CStr() : "-", aim.c_str(),
                StrategyName(input->attackStrategy).c_str(), input->skillAttack ? " by skill" : "");
}

class Player {
 public:
  Player(DemoGame& game, Devices& devices, const Recording& recording)
      : game(game), devices(devices), recording(recording) {}

  // Plays the recording; the transcript goes into out as far as it got.
  void Play(std::string& out);

  std::vector<std::string> failedExpectations;

 private:
  KorvexInputCtrl* Input() { return dynamic_cast<KorvexInputCtrl*>(game.ctrl->GetInputCtrl(0)); }
  SkillTreeEntry* Skill(const InputLine& line) {
    SkillTreeEntry* entry = game.ctrl->FindSkillByName(line.name.c_str());
    if (!entry) game.ctrl->Error("Recorded input line %i: no such skill: %s", line.number, line.name.c_str());
    return entry;
  }
  CreatureObj* Creature(const InputLine& line) {
    CreatureObj* c = game.FindCreature(line.name.c_str());
    if (!c) game.ctrl->Error("Recorded input line %i: no such creature: %s", line.number, line.name.c_str());
    return c;
  }
  // The device key (1 keyboard, 2 mouse) of a key name; an action without a binding is an error.
  std::pair<int, int> Key(const InputLine& line, const std::string& name) {
    if (name[0] == '@') {
      VirtualKey key;
      if (!InputCtrl::GetActionKey(name.c_str() + 1, key) || key.firstDevice == 0) {
        game.ctrl->Error("Recorded input line %i: the key action %s has no binding", line.number, name.c_str() + 1);
        return {0, 0};
      }
      return {key.firstDevice, key.firstCode};
    }
    const KeyNameEntry* key = FindKeyByName(name.c_str());
    return {key->device, key->code};
  }
  void Apply(const InputLine& line, double time, std::string& out);
  void Expect(const InputLine& line, double time, std::string& out);
  bool AimCursor();
  void PushInput();
  void TraceFrame(double time, std::string& out);

  DemoGame& game;
  Devices& devices;
  const Recording& recording;
  const InputLine* state = nullptr;      // the mouse line that holds now
  std::set<std::pair<int, int>> wanted;  // the keys and buttons the state holds down
  std::set<std::pair<int, int>> pushed;  // what the devices were told is down
  std::vector<Watched> watched;
  std::map<std::string, uint8_t> learned;  // the skill tree's learned flags
  std::set<const SkillTreeEntry*> usedSkills;
  std::string lastCommands;
  std::string lastHover = "nothing";
  std::string lastAI = "none";
  int lastSkillPoints = 0;
  LogWatch log;
};

bool Player::AimCursor() {
  if (!state) return true;
  float px = state->x, py = state->y;
  if (state->aim != InputLine::kPixels) {
    Vec3 point;
    if (state->aim == InputLine::kGround) {
      // The ground as the game's movement orders read it: the plane at the hero's height in
      // the world.
      point = {state->x, state->y, game.Hero()->GetGroundZ() + game.Hero()->GetZ()};
    } else {
      CreatureObj* c = Creature(*state);
      const Vec2 p = c->GetPos();
      point = {p.x, p.y, c->GetGroundZ() + c->GetZ() + state->height};
    }
    const Vec2 screen = g_Gfx->ProjectToScreen(point);
    px = std::round(screen.x), py = std::round(screen.y);
  }
  const bool onScreen = px >= 0.0f && py >= 0.0f && px < float(kScreenWidth) && py < float(kScreenHeight);
  g_Gui->SetMouseWindowPos(int(std::fmin(std::fmax(px, 0.0f), float(kScreenWidth - 1))),
                           int(std::fmin(std::fmax(py, 0.0f), float(kScreenHeight - 1))));
  return onScreen;
}

// Tells the devices what went down and up since the last frame, then lets them read it.
void Player::PushInput() {
  for (auto it = pushed.begin(); it != pushed.end();) {
    if (wanted.count(*it)) {
      ++it;
      continue;
    }
    if (it->first == 1) PushKey(devices.window, ScancodeOfDik(it->second), false);
    else PushButton(devices.window, SdlButtonOf(it->second), false);
    it = pushed.erase(it);
  }
  for (const auto& key : wanted) {
    if (pushed.count(key)) continue;
    if (key.first == 1) PushKey(devices.window, ScancodeOfDik(key.second), true);
    else PushButton(devices.window, SdlButtonOf(key.second), true);
    pushed.insert(key);
  }
  UpdateInputDevices(g_Keyboard);
}

void Player::Apply(const InputLine& line, double time, std::string& out) {
  CreatureObj* hero = game.Hero();
  auto* kx = dynamic_cast<CreatureObj_KX*>(hero);
  switch (line.kind) {
    case InputLine::kMouse: {
      state = &line;
      wanted.clear();
      for (const std::string& name : line.held) {
        const std::pair<int, int> key = Key(line, name);
        const bool known = key.first == 1 ? ScancodeOfDik(key.second) != SDL_SCANCODE_UNKNOWN : SdlButtonOf(key.second) != 0;
        if (!known) game.ctrl->Error("Recorded input line %i: the key %s cannot be sent", line.number, name.c_str());
        wanted.insert(key);
      }
      const bool onScreen = AimCursor();
      const RVM_Point p = g_Gui->GetMousePos();
      // The game's own reading of the cursor: the ground point under it.
      Vec2 ground;
      const std::string under = game.ctrl->GetMouseTerrainPos(ground, 0.0f) ? Format("ground %.0f %.0f", ground.x, ground.y) : "no ground";
      out += Stamp(time) + Format("input: %s -> cursor %d %d over %s%s\n", line.text.c_str(), p.x, p.y, under.c_str(),
                                  onScreen ? "" : " (off screen)");
      break;
    }
    case InputLine::kLearn: {
      SkillTreeEntry* entry = Skill(line);
      const int points = kx ? kx->skillPoints : 0;
      const int wasLearned = entry->learned;
      const bool can = CanAdvanceSkill(entry, hero);
      if (can) game.ctrl->LearnSkill(entry->name.CStr(), true, true);
      out += Stamp(time) + Format("learn %s (cost %d): %s, skill points %d -> %d, learned %d -> %d\n", line.name.c_str(),
                                  entry->AdvanceCost, can ? "advanced" : "may not advance", points,
                                  kx ? kx->skillPoints : 0, wasLearned, int(entry->learned));
      break;
    }
    case InputLine::kHotkey: {
      SkillTreeEntry* entry = Skill(line);
      game.ctrl->AssignSkillDirectSlot(line.index - 1, entry);
      out += Stamp(time) + Format("hotkey %d holds %s\n", line.index,
                                  game.ctrl->GetSkillHotkey(line.index - 1) ? game.ctrl->GetSkillHotkey(line.index - 1)->name.CStr() : "-");
      break;
    }
    case InputLine::kSlot: {
      SkillTreeEntry* entry = Skill(line);
      game.ctrl->SetSkillSlot(line.index, entry);
      KorvexInputCtrl* input = Input();
      SkillTreeEntry* slots[] = {input ? input->activeSkill : nullptr, input ? input->offensiveSkill : nullptr,
                                 input ? input->defensiveSkill : nullptr};
      SkillTreeEntry* now = slots[line.index - 1];
      out += Stamp(time) + Format("slot %d holds %s\n", line.index, now ? now->name.CStr() : "-");
      break;
    }
    case InputLine::kExpect:
      Expect(line, time, out);
      break;
    case InputLine::kEnd:
      break;
  }
}

void Player::Expect(const InputLine& line, double time, std::string& out) {
  std::string result;
  bool met = false;
  if (line.what == "near") {
    const Vec2 p = game.Hero()->GetPos();
    const float d = std::hypot(p.x - line.x, p.y - line.y);
    met = d <= line.radius;
    result = Format("hero at %.0f %.0f, %.0f away", p.x, p.y, d);
  } else if (line.what == "hurt") {
    CreatureObj* c = Creature(line);
    float start = c->health;
    for (const Watched& w : watched)
      if (w.creature == c) start = w.startHealth;
    met = c->health < start;
    result = Format("health %.1f of %.1f at the start", c->health, start);
  } else if (line.what == "aim") {
    const Vec2 p = Creature(line)->GetPos();
    KorvexInputCtrl* input = Input();
    const Vec2 aim = input ? Vec2{input->attackPoint[0], input->attackPoint[1]} : Vec2{};
    const float d = std::hypot(aim.x - p.x, aim.y - p.y);
    met = input && input->attackCommand == 4 && d <= line.radius;
    result = Format("attack %d at %.0f %.0f, %.0f away", input ? input->attackCommand : -1, aim.x, aim.y, d);
  } else if (line.what == "learned") {
    const SkillTreeEntry* entry = Skill(line);
    met = entry->learned != 0;
    result = met ? "learned" : "not learned";
  } else {
    const SkillTreeEntry* entry = Skill(line);
    met = usedSkills.count(entry) != 0;
    result = met ? "used" : "not used";
  }
  const std::string what = line.what == "near" ? Format("near %.0f %.0f", line.x, line.y)
                           : line.what == "aim" ? Format("aim %s %.0f", line.name.c_str(), line.radius)
                                                : line.what + " " + line.name;
  out += Stamp(time) + Format("expect %s: %s (%s)\n", what.c_str(), met ? "met" : "NOT MET", result.c_str());
  if (!met) failedExpectations.push_back(Format("line %d \"%s\": %s", line.number, line.text.c_str(), result.c_str()));
}

void Player::TraceFrame(double time, std::string& out) {
  KorvexInputCtrl* input = Input();
  const std::string commands = Commands(input, false);
  if (commands != lastCommands) out += Stamp(time) + "commands: " + Commands(input, true) + "\n";
  lastCommands = commands;
  // The hero's AI action, through which an attack's entry approaches and strikes.
  std::string ai = "none";
  if (CreatureObj* hero = game.Hero(); hero && hero->aiActions.GetCount() > 0) {
    const KI_ActionData& a = *hero->aiActions.GetAt(hero->aiActions.GetCount() - 1);
    ai = Format("%d %s", a.code, a.name.IsEmpty() ? "-" : a.name.CStr());
  }
  if (ai != lastAI) out += Stamp(time) + "hero AI action: " + ai + "\n";
  lastAI = ai;
  const WorldElem* hovered = game.ctrl->GetHoveredElement();
  const std::string hover = hovered ? hovered->cfgID.CStr() : "nothing";
  if (hover != lastHover) out += Stamp(time) + "the cursor is over " + hover + "\n";
  lastHover = hover;
  if (input && input->skillAttack && input->attackStrategy) {
    SearchTree<SkillTreeEntry>& tree = game.ctrl->GetSkillTree();
    tree.ResetIterator();
    while (SkillTreeEntry* entry = tree.GetNext())
      if (entry->strategy == input->attackStrategy) usedSkills.insert(entry);
  }
  for (const std::string& line : log.Take(game.World())) out += Stamp(time) + "log: " + line + "\n";
  for (Watched& w : watched) {
    CreatureObj& c = *w.creature;
    if (c.health < w.health - 0.05f) out += Stamp(time) + Format("%s loses %.1f, health %.1f\n", c.cfgID.CStr(), w.health - c.health, c.health);
    w.health = c.health;
    if (c.IsDead() && !w.dead) out += Stamp(time) + c.cfgID.CStr() + " dies\n";
    w.dead = c.IsDead();
  }
  if (auto* kx = dynamic_cast<CreatureObj_KX*>(game.Hero()); kx && kx->skillPoints != lastSkillPoints) {
    out += Stamp(time) + Format("skill points %d -> %d\n", lastSkillPoints, kx->skillPoints);
    lastSkillPoints = kx->skillPoints;
  }
  SearchTree<SkillTreeEntry>& tree = game.ctrl->GetSkillTree();
  tree.ResetIterator();
  while (SkillTreeEntry* entry = tree.GetNext()) {
    auto [it, added] = learned.emplace(entry->name.CStr(), entry->learned);
    if (!added && it->second != entry->learned)
      out += Stamp(time) + Format("skill %s learned %d -> %d\n", entry->name.CStr(), int(it->second), int(entry->learned));
    it->second = entry->learned;
  }
}

void Player::Play(std::string& out) {
  CreatureObj* hero = game.Hero();
  out = Format("the recorded input in the cellar, seed %u\n", kSeed);
  if (!hero) {
    out += "no hero\n";
    return;
  }
  auto* kx = dynamic_cast<CreatureObj_KX*>(hero);
  lastSkillPoints = kx ? kx->skillPoints : 0;
  out += Format("hero %s, skill points %d, attribute points %d\n", kx ? "is the game's creature" : "is the engine's creature",
                lastSkillPoints, kx ? kx->attributePoints : 0);
  // The hero takes the sword, keeps the skill point of a level-up to spend, and steps into the
  // east room, where the creatures are; the recording starts there.
  out += "hero gets " + Give(*game.ctrl, *hero, "itm_sword", 0, 1);
  if (kx) {
    kx->AddAdvancePoints(0, kSkillPointsToSpend);
    kx->RecalculateAttributes(false);
    out += Format(" and %d skill point", kSkillPointsToSpend);
    lastSkillPoints = kx->skillPoints;
  }
  out += "\n";
  hero->SetPos(kHeroStart.x, kHeroStart.y);
  WorldCtrl& world = game.World();
  for (int i = 0; i < world.GetElementCount(); ++i)
    if (auto* c = dynamic_cast<CreatureObj*>(world.GetElementByOrder(i))) watched.push_back({c, c->health, c->health, c->IsDead()});
  for (Watched& w : watched) out += Status(*w.creature);
  SearchTree<SkillTreeEntry>& tree = game.ctrl->GetSkillTree();
  tree.ResetIterator();
  std::vector<std::string> skills;
  while (SkillTreeEntry* entry = tree.GetNext()) {
    learned[entry->name.CStr()] = entry->learned;
    skills.push_back(Format("%s%s", entry->name.CStr(), entry->learned ? " (learned)" : ""));
  }
  out += Format("skill tree: %zu entries", skills.size());
  for (const std::string& s : skills) out += " " + s;
  out += "\n";
  lastCommands = Commands(Input(), false);
  out += "commands: " + Commands(Input(), true) + "\n";

  size_t next = 0;
  double lastStatus = 0.0;
  for (int step = 0;; ++step) {
    const double time = step * double(kStep);
    bool ended = false;
    while (next < recording.lines.size() && recording.lines[next].time <= time + 1e-6) {
      const InputLine& line = recording.lines[next++];
      if (line.kind == InputLine::kEnd) ended = true;
      Apply(line, time, out);
    }
    if (ended || next >= recording.lines.size()) break;
    AimCursor();
    PushInput();
    game.Step(kStep);
    // The render's GUI pass takes the input: a press that no window takes is a click on the
    // world.
    game.manager->Render();
    TraceFrame(time + kStep, out);
    if (time + kStep - lastStatus >= kStatusEvery - 1e-6) {
      lastStatus = time + kStep;
      for (Watched& w : watched)
        if (w.creature == hero || Alive(w.creature)) out += Stamp(lastStatus) + Status(*w.creature);
    }
  }
  out += "after the run\n";
  for (Watched& w : watched) out += Status(*w.creature);
  out += Format("skill points %d\n", kx ? kx->skillPoints : 0);
  // Let go of every key, so that the next run starts from nothing held.
  wanted.clear();
  PushInput();
}

std::string ReadRecording(const char* name) { return ReadWholeFile(std::string(BRASK_TEST_DATA) + "/" + name); }

class PlayerInputTest : public PlainLogTest {
 protected:
  void SetUp() override {
    PlainLogTest::SetUp();
    // The whole demo, as the game with its graphics device loads it: fonts, shaders and GUI
    // textures, the key bindings, the skills and the class files besides the levels and items.
    CopyDemoFolders(BRASK_BUILD_DATA_DIR, {"cfg", "graphics", "lang", "levels", "models", "shaders"});
    OpenDemoLocalisation();
  }
  void TearDown() override {
    CloseDemoLocalisation();
    PlainLogTest::TearDown();
  }
};

// Plays the recording in the demo cellar, as the game starts it, with the seed: the transcript
// goes into out (an error that stopped the run is its last line), the expectations not met are
// returned.
std::vector<std::string> PlayInCellar(Devices& devices, const Recording& recording, std::string& out) {
  DemoGame::startsAsProgram = true;
  DemoGame game("levels\\cellar\\cellar.cfg", kSeed, true);
  DemoGame::startsAsProgram = false;
  Player player(game, devices, recording);
  const std::string error = ErrorOf([&] { player.Play(out); });
  if (!error.empty()) out += "error: " + error + "\n";
  return player.failedExpectations;
}

// The whole recorded run against the stored transcript; every part of the issue shows in it.
TEST_F(PlayerInputTest, TheRecordedInputPlaysAsTheTranscriptSays) {
  const Recording recording = ParseRecording(ReadRecording("player_input.txt"));
  ASSERT_EQ(recording.error, "");
  Devices devices;
  ASSERT_EQ(devices.error, "");
  std::string transcript;
  const std::vector<std::string> failed = PlayInCellar(devices, recording, transcript);
  const std::string expectedFile = std::string(BRASK_TEST_DATA) + "/player_input_expected.txt";
  if (std::getenv("BRASK_UPDATE_EXPECTED")) WriteWholeFile(expectedFile, transcript);
  const std::string expected = ReadWholeFile(expectedFile);
  if (transcript != expected) {
    // The first line that differs, with the whole transcript for the rest.
    std::istringstream got(transcript), want(expected);
    std::string a, b;
    int line = 1;
    while (true) {
      const bool moreGot = bool(std::getline(got, a)), moreWant = bool(std::getline(want, b));
      if (!moreGot && !moreWant) break;
      if (!moreGot || !moreWant || a != b) {
        ADD_FAILURE() << "the transcript differs from line " << line << ":\n  expected: " << (moreWant ? b : "(end)")
                      << "\n  got:      " << (moreGot ? a : "(end)") << "\nthe whole transcript:\n" << transcript;
        break;
      }
      ++line;
    }
  }
  for (const std::string& f : failed) ADD_FAILURE() << "expectation not met: " << f;
  const std::string log = ReadWholeFile("logfile.txt");
  EXPECT_EQ(log.find("Error"), std::string::npos) << log;
}

// The skill used with the force-attack key held and the cursor on a creature's upper body:
// the click aims at where the creature stands, and while the skill button stays down the aim
// keeps to it (the ray through the creature's head meets the plane at the hero's aim height
// far past it, where the aim went before), so the hero faces the creature and his Fire Bolt
// strikes it.
TEST_F(PlayerInputTest, AForcedSkillOnACreaturesUpperBodyAimsAtTheCreature) {
  const Recording recording = ParseRecording(
      "0.50 mouse ground 720 380\n"
      "0.60 mouse ground 720 380 down Mouse0\n"
      "0.70 mouse ground 720 380\n"
      "2.00 learn FireBolt\n"
      "2.00 slot 1 FireBolt\n"
      "3.00 mouse on Cultist 150\n"
      "3.10 mouse on Cultist 150 down @AttackSwitch Mouse2\n"
      "3.50 expect aim Cultist 1\n"
      "3.90 expect aim Cultist 1\n"
      "4.00 mouse on Cultist 150\n"
      "5.50 expect hurt Cultist\n"
      "5.50 end\n");
  ASSERT_EQ(recording.error, "");
  Devices devices;
  ASSERT_EQ(devices.error, "");
  std::string transcript;
  const std::vector<std::string> failed = PlayInCellar(devices, recording, transcript);
  EXPECT_EQ(transcript.find("error: "), std::string::npos) << transcript;
  for (const std::string& f : failed) ADD_FAILURE() << "expectation not met: " << f << "\nthe whole transcript:\n" << transcript;
}

// The demo as its program starts it, with its own cfg\game.cfg (the click scheme among its
// settings): the left mouse button, clicked on the rat again and again as a player does, walks
// the hero with the sword up to it and strikes, until the rat dies. The demo's click scheme
// had the weapon on the right button, and the left click only walked the hero to the rat.
TEST_F(PlayerInputTest, LeftClicksOnTheRatKillItWithTheSword) {
  ASSERT_EQ(LoadConfigFile(g_GameConfig, "cfg\\game.cfg"), "");
  std::string clicks;
  for (int i = 0; i < 10; ++i) {
    const double at = 0.5 + 1.5 * i;
    clicks += Format("%.2f mouse on Rat\n%.2f mouse on Rat down Mouse0\n", at, at + 0.1);
  }
  const Recording recording = ParseRecording(clicks + "15.50 mouse on Rat\n15.50 expect hurt Rat\n15.50 end\n");
  ASSERT_EQ(recording.error, "");
  Devices devices;
  ASSERT_EQ(devices.error, "");
  std::string transcript;
  const std::vector<std::string> failed = PlayInCellar(devices, recording, transcript);
  g_GameConfig.Clear();
  EXPECT_EQ(transcript.find("error: "), std::string::npos) << transcript;
  for (const std::string& f : failed) ADD_FAILURE() << "expectation not met: " << f << "\nthe whole transcript:\n" << transcript;
  EXPECT_NE(transcript.find(" Rat dies"), std::string::npos) << transcript;
}

// A bad line of a recording is named with its number and text; nothing of it is played.
TEST_F(PlayerInputTest, ABadRecordingLineIsNamed) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"0 mouse px 10 10\n", "line 2: the recording has no \"end\": \"\""},
      {"x mouse px 1 1\n1 end\n", "line 1: the time must be a number of seconds from 0 to 600: \"x mouse px 1 1\""},
      {"-1 end\n", "line 1: the time must be a number of seconds from 0 to 600: \"-1 end\""},
      {"700 end\n", "line 1: the time must be a number of seconds from 0 to 600: \"700 end\""},
      {"2 learn A\n1 end\n", "line 2: the times must not run backwards: \"1 end\""},
      {"1\n", "line 1: a time without a command: \"1\""},
      {"1 jump\n", "line 1: unknown command jump: \"1 jump\""},
      {"1 mouse px 5\n", "line 1: \"mouse px\" needs two pixel numbers: \"1 mouse px 5\""},
      {"1 mouse px 5 9999\n", "line 1: the pixel lies off the screen: \"1 mouse px 5 9999\""},
      {"1 mouse ground 5 y\n", "line 1: \"mouse ground\" needs two world numbers: \"1 mouse ground 5 y\""},
      {"1 mouse on\n", "line 1: \"mouse on\" needs a creature: \"1 mouse on\""},
      {"1 mouse over 1 2\n", "line 1: the mouse needs \"px\", \"ground\" or \"on\": \"1 mouse over 1 2\""},
      {"1 mouse px 1 2 up A\n", "line 1: after the mouse only \"down\" and keys may follow: \"1 mouse px 1 2 up A\""},
      {"1 mouse px 1 2 down\n", "line 1: \"down\" without a key: \"1 mouse px 1 2 down\""},
      {"1 mouse px 1 2 down NoSuchKey\n", "line 1: no such key: NoSuchKey: \"1 mouse px 1 2 down NoSuchKey\""},
      {"1 learn\n", "line 1: \"learn\" needs a skill: \"1 learn\""},
      {"1 learn A B\n", "line 1: unexpected words after the command: \"1 learn A B\""},
      {"1 hotkey 6 A\n", "line 1: the hotkey place must be 1 to 5: \"1 hotkey 6 A\""},
      {"1 hotkey 1.5 A\n", "line 1: the hotkey place must be 1 to 5: \"1 hotkey 1.5 A\""},
      {"1 slot 0 A\n", "line 1: the slot place must be 1 to 3: \"1 slot 0 A\""},
      {"1 slot 2\n", "line 1: \"slot\" needs a skill: \"1 slot 2\""},
      {"1 expect near 1 2\n", "line 1: \"expect near\" needs x, y and a radius above 0: \"1 expect near 1 2\""},
      {"1 expect near 1 2 0\n", "line 1: \"expect near\" needs x, y and a radius above 0: \"1 expect near 1 2 0\""},
      {"1 expect hurt\n", "line 1: \"expect hurt\" needs a name: \"1 expect hurt\""},
      {"1 expect rich\n",
       "line 1: an expectation must be \"near\", \"hurt\", \"learned\", \"used\" or \"aim\": \"1 expect rich\""},
      {"1 mouse on Rat high\n", "line 1: the height over a creature must be a number of 0 or more: \"1 mouse on Rat high\""},
      {"1 mouse on Rat -5\n", "line 1: the height over a creature must be a number of 0 or more: \"1 mouse on Rat -5\""},
      {"1 expect aim Rat\n", "line 1: \"expect aim\" needs a creature and a radius above 0: \"1 expect aim Rat\""},
      {"1 end\n2 learn A\n", "line 2: a line after the end: \"2 learn A\""},
  };
  for (const Case& c : cases) {
    const Recording r = ParseRecording(c.text);
    EXPECT_EQ(r.error, c.error) << c.text;
    EXPECT_TRUE(r.lines.empty()) << c.text;
  }
}

// A good recording: comments and blank lines are skipped, the keys are the game's key names
// or actions, and a mouse line is the whole input state.
TEST_F(PlayerInputTest, ARecordingReadsIntoTimedLines) {
  const Recording r = ParseRecording(
      "# a comment\n"
      "\n"
      "0.5 mouse ground 600 480.5 down Mouse0   # click\n"
      "0.5 mouse on Rat down Mouse1 LControl @SkillDirect1\r\n"
      "1 mouse px 0 599\n"
      "2 learn FireBolt\n"
      "2 hotkey 5 FireBolt\n"
      "2 slot 3 Guard\n"
      "3 expect near 1 -2 30\n"
      "3 expect used FireBolt\n"
      "4 end\n");
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.lines.size(), 9u);
  const InputLine& click = r.lines[0];
  EXPECT_EQ(click.number, 3);
  EXPECT_EQ(click.text, "0.5 mouse ground 600 480.5 down Mouse0");
  EXPECT_EQ(click.aim, InputLine::kGround);
  EXPECT_FLOAT_EQ(click.x, 600.0f);
  EXPECT_FLOAT_EQ(click.y, 480.5f);
  EXPECT_EQ(click.held, std::vector<std::string>{"Mouse0"});
  const InputLine& on = r.lines[1];
  EXPECT_EQ(on.aim, InputLine::kOn);
  EXPECT_EQ(on.name, "Rat");
  EXPECT_EQ(on.held, (std::vector<std::string>{"Mouse1", "LControl", "@SkillDirect1"}));
  EXPECT_EQ(r.lines[2].aim, InputLine::kPixels);
  EXPECT_TRUE(r.lines[2].held.empty());
  EXPECT_EQ(r.lines[3].kind, InputLine::kLearn);
  EXPECT_EQ(r.lines[4].kind, InputLine::kHotkey);
  EXPECT_EQ(r.lines[4].index, 5);
  EXPECT_EQ(r.lines[5].kind, InputLine::kSlot);
  EXPECT_EQ(r.lines[5].name, "Guard");
  EXPECT_EQ(r.lines[6].what, "near");
  EXPECT_FLOAT_EQ(r.lines[6].y, -2.0f);
  EXPECT_FLOAT_EQ(r.lines[6].radius, 30.0f);
  EXPECT_EQ(r.lines[7].what, "used");
  EXPECT_EQ(r.lines[8].kind, InputLine::kEnd);
  EXPECT_DOUBLE_EQ(r.lines[8].time, 4.0);
}

// The cursor over a creature stands at a height above its feet that the line may give, and
// the aim expectation names a creature and a radius.
TEST_F(PlayerInputTest, AMouseLineOnACreatureMayGiveItsHeight) {
  const Recording r = ParseRecording(
      "0.5 mouse on Rat\n"
      "0.5 mouse on Cultist 150 down Mouse2 @AttackSwitch\n"
      "0.5 mouse on Boss 0\n"
      "1 expect aim Cultist 2.5\n"
      "2 end\n");
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.lines.size(), 5u);
  EXPECT_FLOAT_EQ(r.lines[0].height, kCreatureAimHeight);
  EXPECT_TRUE(r.lines[0].held.empty());
  EXPECT_EQ(r.lines[1].name, "Cultist");
  EXPECT_FLOAT_EQ(r.lines[1].height, 150.0f);
  EXPECT_EQ(r.lines[1].held, (std::vector<std::string>{"Mouse2", "@AttackSwitch"}));
  EXPECT_FLOAT_EQ(r.lines[2].height, 0.0f);
  EXPECT_EQ(r.lines[3].what, "aim");
  EXPECT_EQ(r.lines[3].name, "Cultist");
  EXPECT_FLOAT_EQ(r.lines[3].radius, 2.5f);
}

// The keys of a recording reach the devices as the game reads them: a key name gives the
// DirectInput key whose SDL scancode is pushed, a mouse button the SDL button.
TEST_F(PlayerInputTest, TheKeysOfARecordingHaveDeviceCodes) {
  EXPECT_EQ(platform::DikFromSdlScancode(ScancodeOfDik(platform::DIK_A)), platform::DIK_A);
  EXPECT_EQ(platform::DikFromSdlScancode(ScancodeOfDik(platform::DIK_1)), platform::DIK_1);
  EXPECT_EQ(platform::DikFromSdlScancode(ScancodeOfDik(platform::DIK_RMENU)), platform::DIK_RMENU);
  EXPECT_EQ(ScancodeOfDik(0), SDL_SCANCODE_UNKNOWN);
  EXPECT_EQ(SdlButtonOf(0), SDL_BUTTON_LEFT);
  EXPECT_EQ(SdlButtonOf(1), SDL_BUTTON_RIGHT);
  EXPECT_EQ(SdlButtonOf(7), 0);
}

}  // namespace
