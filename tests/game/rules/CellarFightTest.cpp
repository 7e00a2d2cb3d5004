// The demo cellar's fight from the first blow to the boss's death: the game enters its game
// state in the cellar with a fixed seed; the hero, with the sword, the leather armour, the cap
// and two healing draughts, steps into the east room and fights the rat, the cultist and the
// boss as a player would: it walks up to the nearest creature and swings at it (every third
// blow a cleave), casts its fire bolt at one out of reach, and drinks a draught when hurt. The
// transcript of the fight (blows, damage and health, draughts, deaths, experience, log lines,
// the boss's death script, and every 5 s where each creature is and what it does) must match
// the stored one; the same seed plays the same fight every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DemoGame.h"
#include "DemoLevelsTest.h"
#include "DemoTranscript.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "game/control/GameConfig.h"
#include "game/control/Localisation.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/objects/ItemObj.h"
#include "world/creatures/KorvexInputCtrl.h"

namespace {

constexpr float kStep = 0.05f;
constexpr float kMaxSeconds = 90.0f;
constexpr float kSwingReach = 60.0f;
constexpr float kBoltReach = 450.0f;
constexpr float kBoltPause = 3.0f;   // seconds between two fire bolts
constexpr float kDrinkWhenMissing = 25.0f;  // the health missing (and not flowing in) when the hero drinks
constexpr float kDrinkPause = 2.5f;  // a draught takes 2 s to flow in
constexpr int kBossVariable = 7;     // the iTmp the boss's death script sets
constexpr int kStatusEvery = 100;    // steps between two status lines (5 s)

class CellarFightTest : public DemoLevelsTest {
 protected:
  void SetUp() override {
    DemoLevelsTest::SetUp();
    // The combat log's labels come from the demo's text database.
    OpenDemoLocalisation();
  }
  void TearDown() override {
    CloseDemoLocalisation();
    DemoLevelsTest::TearDown();
  }
};

int CountItems(Inventory* inventory, const char* itemId) {
  int count = 0;
  for (int i = 0; inventory && i < inventory->GetCount(); ++i)
    if (const ItemBase* item = inventory->GetItem(i); item && item->itemId.EqualsNoCase(itemId)) count += item->count;
  return count;
}

// The combat attributes of the game's creature, or what the engine's creature knows.
std::string Attributes(CreatureObj& c) {
  std::string out = Format("health %.1f/%.1f mana %.1f level %d experience %.0f", c.health, c.GetMaxHealth(1), c.mana,
                           c.GetLevel(), c.GetExperience());
  if (auto* kx = dynamic_cast<CreatureObj_KX*>(&c)) {
    const CreatureAttributes& a = kx->effectiveAttributes;
    out += Format(" damage %.2f %.2f armour %.2f defence %.2f %.2f protection %.2f %.2f", a.damPhys[0], a.damPhys[1],
                  a.armour, a.defPhys[0], a.defPhys[1], a.protection.defPhysRel[0], a.protection.defPhysRel[1]);
  }
  return out;
}

// What one creature showed in the last frame, to tell the changes.
struct Watched {
  CreatureObj* creature = nullptr;
  std::string name;
  float health = 0.0f;
  float healed = 0.0f;  // health regained in the frames since the last loss
  double healedSince = 0.0;
  bool dead = false;
  float experience = 0.0f;
  int level = 0;
};

// The player's share of the fight: the next blow, spell or draught, or a step closer.
struct Player {
  double lastBolt = -100.0;
  double lastDrink = -100.0;
  int blows = 0;

  std::string Act(double time, CreatureObj& hero, CreatureObj* target) {
    std::string out;
    if (auto* kx = dynamic_cast<CreatureObj_KX*>(&hero);
        kx && hero.GetMaxHealth(1) - hero.health - hero.healthRefillLeft >= kDrinkWhenMissing && time - lastDrink >= kDrinkPause &&
        CountItems(hero.GetInventory(), "itm_potion") > 0) {
      lastDrink = time;
      const int before = CountItems(hero.GetInventory(), "itm_potion");
      const float health = hero.health;
      kx->UseHealthPotion();
      out += Stamp(time) + Format("Hero drinks a draught at health %.1f: draughts %d -> %d\n", health, before,
                                  CountItems(hero.GetInventory(), "itm_potion"));
    }
    if (!target || hero.GetActionCode() == 6) return out;
    const Vec2 from = hero.GetPos(), to = target->GetPos();
    const float dx = to.x - from.x, dy = to.y - from.y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    hero.SetAngle(std::atan2(dy, dx));
    const char* action = nullptr;
    if (distance <= kSwingReach) {
      action = ++blows % 3 == 0 ? "HeroCleave" : "HeroSwing";
    } else if (distance <= kBoltReach && time - lastBolt >= kBoltPause && hero.HasManaForAction("HeroFireBolt")) {
      action = "HeroFireBolt";
      lastBolt = time;
    }
    if (action) {
      const float mana = hero.mana;
      const int started = hero.DoAction(6, action, target, 1, 1.0f);
      return out + Stamp(time) + Format("Hero %s at %s (distance %.0f, mana %.1f): %s\n", action, target->cfgID.CStr(),
                                        distance, mana, started == 1 ? "started" : "refused");
    }
    // A step towards the target, stopping at swinging reach.
    const float step = std::fmin(hero.moveSpeed * kStep, distance - 0.7f * kSwingReach);
    if (step > 0.0f) hero.SetPos(from.x + dx / distance * step, from.y + dy / distance * step);
    return out;
  }
};

bool Alive(CreatureObj* c) { return c && !c->IsDead() && c->health > 0.0f; }

// Plays the fight with the seed, writing its transcript into out (as far as it got when an
// error stops it). gameCreature tells whether the hero is the game's own creature.
void PlayFightOrThrow(uint32_t seed, bool* gameCreature, std::string& out) {
  DemoGame game("levels\\cellar\\cellar.cfg", seed, true);
  WorldCtrl& world = game.World();
  CreatureObj* hero = game.Hero();
  out = Format("the cellar fight, seed %u\n", seed);
  if (!hero) {
    out += "no hero\n";
    return;
  }
  if (gameCreature) *gameCreature = dynamic_cast<CreatureObj_KX*>(hero) != nullptr;

  // The weapon into slot 0, the cap (head) into 1, the armour (body) into 2, the draughts into
  // the backpack; one after the other, so that they always land in the same order.
  out += "hero gets " + Give(*game.ctrl, *hero, "itm_sword", 0, 1);
  out += ", " + Give(*game.ctrl, *hero, "itm_leather", 2, 1);
  out += ", " + Give(*game.ctrl, *hero, "itm_cap", 1, 1);
  out += ", " + Give(*game.ctrl, *hero, "itm_potion", -1, 2) + "\n";
  if (auto* kx = dynamic_cast<CreatureObj_KX*>(hero)) kx->RecalculateAttributes(false);

  std::vector<Watched> watched;
  for (const char* name : {"Hero", "Rat", "Cultist", "Boss"}) {
    Watched w;
    w.creature = game.FindCreature(name);
    w.name = name;
    if (!w.creature) {
      out += std::string(name) + " missing\n";
      continue;
    }
    w.health = w.creature->health;
    w.dead = w.creature->IsDead();
    w.experience = w.creature->GetExperience();
    w.level = w.creature->GetLevel();
    out += Format("%-8s ", name) + Attributes(*w.creature) + "\n";
    watched.push_back(w);
  }
  auto* door = dynamic_cast<ItemObj*>(world.FindObjByName("Cellar door", nullptr));
  int doorDirection = door ? door->GetDirection() : -1;
  out += Format("cellar door %s\n", door ? (doorDirection == 0 ? "open" : "shut") : "missing");
  int32_t& bossVariable = game.ctrl->GetScriptVariables().iTmp[kBossVariable];
  int32_t lastBossVariable = bossVariable;

  // Into the east room, as the creatures' own trace does.
  hero->SetPos(620.0f, 480.0f);
  out += "hero steps into the east room\n";

  Player player;
  LogWatch log;
  double endAt = -1.0;
  for (int step = 0;; ++step) {
    const double time = step * kStep;
    if (time > kMaxSeconds) {
      out += Stamp(time) + "time is up\n";
      break;
    }
    if (endAt >= 0.0 && time >= endAt) break;
    if (step % kStatusEvery == 0)
      for (Watched& w : watched) out += Stamp(time) + Status(*w.creature);
    // The nearest creature still standing.
    CreatureObj* target = nullptr;
    float nearest = 1e30f;
    for (Watched& w : watched) {
      if (w.creature == hero || !Alive(w.creature)) continue;
      const Vec2 a = hero->GetPos(), b = w.creature->GetPos();
      const float d = (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
      if (d < nearest) nearest = d, target = w.creature;
    }
    if (Alive(hero)) out += player.Act(time, *hero, target);
    game.Step(kStep);
    const double after = time + kStep;

    for (const std::string& line : log.Take(world)) out += Stamp(after) + "log: " + line + "\n";
    for (Watched& w : watched) {
      CreatureObj& c = *w.creature;
      const float loss = w.health - c.health;
      if (loss > 0.0f) {
        if (w.healed > 0.0f)
          out += Stamp(after) + Format("%s regained %.1f since %.2f\n", w.name.c_str(), w.healed, w.healedSince);
        w.healed = 0.0f;
        out += Stamp(after) + Format("%s loses %.1f, health %.1f\n", w.name.c_str(), loss, c.health);
      } else if (loss < 0.0f) {
        if (w.healed == 0.0f) w.healedSince = after;
        w.healed -= loss;
      } else if (w.healed > 0.0f) {
        out += Stamp(after) + Format("%s regained %.1f since %.2f, health %.1f\n", w.name.c_str(), w.healed,
                                     w.healedSince, c.health);
        w.healed = 0.0f;
      }
      w.health = c.health;
      if (c.IsDead() && !w.dead) out += Stamp(after) + w.name + " dies\n";
      w.dead = c.IsDead();
      if (c.GetExperience() != w.experience)
        out += Stamp(after) + Format("%s experience %.0f -> %.0f\n", w.name.c_str(), w.experience, c.GetExperience());
      w.experience = c.GetExperience();
      if (c.GetLevel() != w.level) out += Stamp(after) + Format("%s level %d -> %d\n", w.name.c_str(), w.level, c.GetLevel());
      w.level = c.GetLevel();
    }
    if (door && door->GetDirection() != doorDirection) {
      doorDirection = door->GetDirection();
      out += Stamp(after) + Format("cellar door turns %s\n", doorDirection == 0 ? "open" : "shut");
    }
    if (bossVariable != lastBossVariable) {
      out += Stamp(after) + Format("iTmp[%d] %d -> %d\n", kBossVariable, lastBossVariable, bossVariable);
      lastBossVariable = bossVariable;
    }
    if (endAt < 0.0) {
      bool anyStanding = false;
      for (Watched& w : watched) anyStanding = anyStanding || (w.creature != hero && Alive(w.creature));
      // Two seconds more for the death scripts and the log.
      if (!anyStanding || !Alive(hero)) endAt = after + 2.0;
    }
  }

  out += "after the fight\n";
  for (Watched& w : watched) out += Format("%-8s %s ", w.name.c_str(), w.dead ? "dead " : "alive") + Attributes(*w.creature) + "\n";
  out += Format("draughts left %d\n", CountItems(hero->GetInventory(), "itm_potion"));
}

// The transcript, ended by the message of an error that stopped the fight.
std::string PlayFight(uint32_t seed, bool* gameCreature = nullptr) {
  std::string out;
  const std::string error = ErrorOf([&] { PlayFightOrThrow(seed, gameCreature, out); });
  return error.empty() ? out : out + "error: " + error + "\n";
}

// The whole fight against the stored transcript; with the game's creature in play the
// transcript shows every part of the fight.
TEST_F(CellarFightTest, TheHeroFightsTheCellarsCreaturesAsTheTranscriptSays) {
  bool gameCreature = false;
  const std::string transcript = PlayFight(2026, &gameCreature);
  const std::string expectedFile = std::string(BRASK_TEST_DATA) + "/cellar_fight.txt";
  // BRASK_UPDATE_EXPECTED=1 stores the transcript as the new expectation.
  if (std::getenv("BRASK_UPDATE_EXPECTED")) WriteWholeFile(expectedFile, transcript);
  EXPECT_EQ(transcript, ReadWholeFile(expectedFile));
  const std::string log = ReadWholeFile("logfile.txt");
  EXPECT_EQ(log.find("Error"), std::string::npos) << log;

  // The game's own creature fights: every part of the fight shows in the transcript.
  if (!gameCreature) return;
  for (const char* part : {"Rat loses", "Hero loses", "Hero HeroSwing at", "Hero HeroCleave at", "Hero HeroFireBolt at",
                           "Hero drinks a draught", "Rat dies", "Cultist dies", "Boss dies", "Hero experience",
                           "log: The High Cultist falls. The cellar door swings open.", "cellar door turns open",
                           "iTmp[7] 0 -> 1", "Hero     alive"})
    EXPECT_NE(transcript.find(part), std::string::npos) << part;
}

// The first fight of the process and a later one.
TEST_F(CellarFightTest, TheSameSeedPlaysTheSameFight) { EXPECT_EQ(PlayFight(7), PlayFight(7)); }

// The boss's death script, through the engine's kill: the log tells of it, the cellar door
// turns open and iTmp[7] remembers it; the hero gains the boss's kill experience.
TEST_F(CellarFightTest, TheBossDeathScriptOpensTheCellarDoor) {
  DemoGame game("levels\\cellar\\cellar.cfg", 2026, true);
  WorldCtrl& world = game.World();
  CreatureObj* boss = game.FindCreature("Boss");
  CreatureObj* hero = game.Hero();
  auto* door = dynamic_cast<ItemObj*>(world.FindObjByName("Cellar door", nullptr));
  ASSERT_NE(boss, nullptr);
  ASSERT_NE(hero, nullptr);
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->GetDirection(), 1);
  EXPECT_FLOAT_EQ(boss->expKill.value, 200.0f);
  LogWatch log;
  log.Take(world);
  boss->Kill(hero, hero->objectId);
  game.Step(kStep);
  EXPECT_TRUE(boss->IsDead());
  EXPECT_EQ(game.ctrl->GetScriptVariables().iTmp[kBossVariable], 1);
  EXPECT_EQ(door->GetDirection(), 0);
  const std::vector<std::string> lines = log.Take(world);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "The High Cultist falls. The cellar door swings open."), lines.end());
  EXPECT_GT(hero->GetExperience(), 0.0f);
  const std::string logFile = ReadWholeFile("logfile.txt");
  EXPECT_EQ(logFile.find("Error"), std::string::npos) << logFile;
}

}  // namespace

namespace {

// Each of the hero's attacks and spells names an attack cycle of the hero's animation set, which
// plays it: the fire bolt of the skill tree is cast without "Invalid attack cycle set" (the
// hero's set had the swing's cycle only).
TEST_F(CellarFightTest, EveryActionOfTheHeroPlaysOneOfItsAttackCycles) {
  DemoGame game("levels\\cellar\\cellar.cfg", 2026, true);
  CreatureObj* hero = game.Hero();
  CreatureObj* boss = game.FindCreature("Boss");
  ASSERT_NE(hero, nullptr);
  ASSERT_NE(boss, nullptr);
  for (const char* action : {"HeroPunch", "HeroSwing", "HeroCleave", "HeroPowerStrike", "HeroFireBolt"}) {
    SCOPED_TRACE(action);
    ResetLog();
    hero->SetPos(boss->GetPos().x - 200.0f, boss->GetPos().y);
    hero->mana = 100.0f;
    // A blow of the High Cultist may hold the hero for a moment: the action starts after it.
    int started = 0;
    for (int i = 0; i < 40 && (started = hero->DoAction(6, action, boss, 1, 1.0f)) != 1; ++i) game.Step(0.05f);
    EXPECT_EQ(started, 1);
    for (int i = 0; i < 60; ++i) game.Step(0.05f);
    const std::string log = ReadWholeFile("logfile.txt");
    EXPECT_EQ(log.find("Invalid attack cycle set"), std::string::npos) << log;
  }
}

}  // namespace

namespace {

// The fire bolt leaves from before the casting hero and flies along his facing, so it hits the
// creature he faces, near or far, small or large: the rat, the cultist and the High Cultist,
// each held where it stands, from close by (the High Cultist's rim within the bolt's muzzle),
// from the middle of the room and from across it. The bolt left 40 units beside the hero and
// flew past every creature narrower than that.
TEST_F(CellarFightTest, AFireBoltHitsTheCreatureTheHeroFaces) {
  struct Case {
    const char* creature;
    float distance;
  };
  const Case cases[] = {{"Rat", 80.0f},     {"Rat", 200.0f},     {"Rat", 450.0f},  {"Cultist", 80.0f},
                        {"Cultist", 300.0f}, {"Boss", 70.0f},     {"Boss", 300.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Format("%s at %.0f", c.creature, c.distance));
    DemoGame game("levels\\cellar\\cellar.cfg", 2026, true);
    CreatureObj* hero = game.Hero();
    CreatureObj* target = game.FindCreature(c.creature);
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(target, nullptr);
    // The other creatures wait in the east room's far corners; the hero stands in the west room
    // facing south along it, the target before him.
    for (const char* other : {"Rat", "Cultist", "Boss"})
      if (CreatureObj* o = game.FindCreature(other); o && o != target)
        o->SetPos(1050.0f, std::string(other) == "Boss" ? 150.0f : 850.0f);
    const Vec2 from{300.0f, 200.0f}, at{300.0f, 200.0f + c.distance};
    hero->SetPos(from.x, from.y);
    hero->SetAngle(std::atan2(at.y - from.y, at.x - from.x));
    target->SetPos(at.x, at.y);
    hero->mana = 100.0f;
    const float health = target->health;
    ASSERT_EQ(hero->DoAction(6, "HeroFireBolt", target, 1, 1.0f), 1);
    for (int i = 0; i < 40 && target->health >= health; ++i) {
      game.Step(kStep);
      target->SetPos(at.x, at.y);
    }
    EXPECT_LT(target->health, health);
  }
}

}  // namespace

namespace {

// A click attack on a creature walks the hero up to it and his blow lands: his bare fist and
// Power Strike, on the High Cultist (scaled up, the largest body), the cultist and the rat, each
// met in the middle of the east room with the others in its far corners. The walk ended where
// the attack's start distance was reached, and that lay beyond what the blow reached (the fist
// reached 3 units past the hero's body, its attack started 30 away; the creatures' entries gave
// them a smaller size than their bodies), so the blow swung at the air.
TEST_F(CellarFightTest, TheHeroWhoWalksInToAttackACreatureHitsIt) {
  for (const char* strategy : {"HeroFists", "SkillPowerStrike"})
    for (const char* name : {"Boss", "Cultist", "Rat"}) {
      SCOPED_TRACE(Format("%s on the %s", strategy, name));
      DemoGame game("levels\\cellar\\cellar.cfg", 2026, true);
      CreatureObj* hero = game.Hero();
      CreatureObj* target = game.FindCreature(name);
      KorvexInputCtrl* input = game.ctrl->GetPlayerInputCtrl();
      KI_Strategy* attack = game.World().GetStrategyEntry(strategy, false);
      ASSERT_NE(hero, nullptr);
      ASSERT_NE(target, nullptr);
      ASSERT_NE(input, nullptr);
      ASSERT_NE(attack, nullptr);
      for (const char* other : {"Rat", "Cultist", "Boss"})
        if (CreatureObj* o = game.FindCreature(other); o && o != target)
          o->SetPos(1050.0f, std::string(other) == "Boss" ? 150.0f : 850.0f);
      hero->SetPos(600.0f, 400.0f);
      target->SetPos(800.0f, 400.0f);
      hero->mana = 100.0f;
      const float health = target->health;
      input->AttackElement(target, attack, attack != game.World().GetStrategyEntry("HeroFists", false));
      for (int i = 0; i < 60 && target->health >= health; ++i) game.Step(kStep);
      EXPECT_LT(target->health, health);
    }
}

// The force-attack click on a creature is a weapon attack at the point where it stands: the
// hero walks up to it and his blow lands, with his fist and with the sword, on each of the
// cellar's creatures held in the middle of the east room. The approach measured the way to the
// creature's centre, which his body never reaches, and he pushed at it without striking.
TEST_F(CellarFightTest, AWeaponAttackAtTheCreaturesPointHitsIt) {
  for (const char* weapon : {"", "itm_sword"})
    for (const char* name : {"Boss", "Cultist", "Rat"}) {
      SCOPED_TRACE(Format("%s on the %s", *weapon ? weapon : "the fist", name));
      DemoGame game("levels\\cellar\\cellar.cfg", 2026, true);
      auto* hero = dynamic_cast<CreatureObj_KX*>(game.Hero());
      CreatureObj* target = game.FindCreature(name);
      KorvexInputCtrl* input = game.ctrl->GetPlayerInputCtrl();
      ASSERT_NE(hero, nullptr);
      ASSERT_NE(target, nullptr);
      ASSERT_NE(input, nullptr);
      if (*weapon) Give(*game.ctrl, *hero, weapon, 0, 1);
      hero->RecalculateAttributes(false);
      KI_Strategy* attack = hero->ChooseWeaponStrategy();
      ASSERT_NE(attack, nullptr);
      for (const char* other : {"Rat", "Cultist", "Boss"})
        if (CreatureObj* o = game.FindCreature(other); o && o != target)
          o->SetPos(1050.0f, std::string(other) == "Boss" ? 150.0f : 850.0f);
      hero->SetPos(600.0f, 400.0f);
      const Vec2 at{800.0f, 400.0f};
      target->SetPos(at.x, at.y);
      const float health = target->health;
      input->AttackPoint(attack, false, at.x, at.y);
      for (int i = 0; i < 60 && target->health >= health; ++i) {
        game.Step(kStep);
        target->SetPos(at.x, at.y);
      }
      EXPECT_LT(target->health, health);
    }
}

}  // namespace
