// The element script hooks: the use counter and its silent form, an object's key request and
// use toggle, what the damage script sees of friendly and hostile blows, the collision
// script's parties, the blast knock-down blow of a flying creature and the shot's start
// script.
#include <string>
#include <vector>

#include "WorldFixture.h"
#include "game/control/GameCtrl.h"
#include "game/data/DamageValues.h"
#include "world/objects/ItemObj.h"
#include "world/objects/Projectile.h"

namespace {

// A controller that records the damage offered to scripts and the key requests.
class HookCtrl : public GameCtrl {
 public:
  // Every call adds one entry, an offer or a clear, so the size of the list tells how many calls a
  // blow caused and the entry tells which kind. The blow in the damage test is worth 7, so its
  // offer cannot be mistaken for a clear.
  void SetTrackedValues(const DamageValues& values) override { tracked.push_back(values.GetValue()); }
  void ClearTrackedValues() override { tracked.push_back(-1.0f); }
  // A missing user is noted as -1, and the key number is stored as it came. The answer is false,
  // the result the key test expects from the refused use.
  bool UseObjectByKind(WorldElem* user, int key, WorldElemBase* used) override {
    keyRequests.push_back({user ? user->objectId : -1, key});
    (void)used;
    return false;
  }
  std::vector<float> tracked;  // -1 for a clear
  struct KeyRequest {
    int user, key;
  };
  std::vector<KeyRequest> keyRequests;
};

// Scripts cannot call the test framework, so they report through the world's script array: slot 5
// counts runs, slots 6 and 7 keep copies of the parameters found in slots 1 and 2.
class ElementHooksTest : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    ClearObj();
  }
  // The script array lives in the controller while there is one.
  void Attach(GameCtrl& game) {
    // The controller must be in place before the clearing, or the zeros would go to the array used
    // until then. It is a local of the test while the world belongs to the fixture, so the tests
    // end by setting the pointer back to null.
    world.gameCtrl = &game;
    ClearObj();
  }
  void ClearObj() {
    for (int i = 1; i < 8; ++i) world.SetScriptObject(i, 0);
  }
  int Obj(int i) const { return world.GetScriptObject(i); }
  // Tests compare this with a count taken earlier, so events already queued do not matter.
  int QueuedEvents() const { return world.worldEvents.GetCount(); }
};

TEST_F(ElementHooksTest, UsesCountDownAndAUsedUpElementStillAnswersTrue) {
  WorldElem* lever = AddElement(100.0f, 100.0f, 10.0f, "lever");
  lever->onUse = "obj[5] = obj[5] + 1; obj[6] = obj[1];";
  lever->sounds[WorldElem::kSoundUse] = "click";
  lever->uses = 1;
  const int before = QueuedEvents();
  // The arguments are the silent flag, the user's id and the key check. The id 42 reaches the
  // script in slot 1, which copies it to slot 6.
  EXPECT_TRUE(lever->Use(0, 42, 0));
  EXPECT_EQ(Obj(5), 1);
  EXPECT_EQ(Obj(6), 42);
  EXPECT_EQ(lever->uses, 0);
  EXPECT_EQ(QueuedEvents(), before + 1);  // the use sound
  EXPECT_TRUE(lever->Use(0, 43, 0));
  EXPECT_EQ(Obj(5), 1);
  EXPECT_EQ(QueuedEvents(), before + 1);

  // A silent use counts down without script or sound; an unlimited count stays.
  lever->uses = 2;
  EXPECT_TRUE(lever->Use(1, 42, 0));
  EXPECT_EQ(lever->uses, 1);
  EXPECT_EQ(Obj(5), 1);
  EXPECT_EQ(QueuedEvents(), before + 1);
  // A negative count means unlimited: it is not lowered, and script and count slot move on from 1
  // to 2.
  lever->uses = -1;
  EXPECT_TRUE(lever->Use(0, 42, 0));
  EXPECT_EQ(lever->uses, -1);
  EXPECT_EQ(Obj(5), 2);
}

TEST_F(ElementHooksTest, AnObjectNeedingAKeyBecomesTheControllersKeyRequest) {
  HookCtrl game;
  Attach(game);
  CreatureObj* hero = AddCreature(200.0f, 200.0f, 1);
  auto* chest = new ItemObj();
  chest->cfgID = "chest";
  chest->onUse = "obj[5] = obj[5] + 1;";
  chest->neededKey = 3;
  world.AddObj(chest, 0, false);
  // With the key check: the request, nothing used, false.
  EXPECT_FALSE(chest->Use(0, hero->objectId, 1));
  // This must stop the test on failure, as the next lines read entry 0.
  ASSERT_EQ(game.keyRequests.size(), 1u);
  EXPECT_EQ(game.keyRequests[0].user, hero->objectId);
  EXPECT_EQ(game.keyRequests[0].key, 3);
  EXPECT_EQ(Obj(5), 0);
  // A user that has gone asks for nothing and uses nothing.
  EXPECT_FALSE(chest->Use(0, 4000, 1));
  EXPECT_EQ(game.keyRequests.size(), 1u);
  EXPECT_EQ(Obj(5), 0);
  // Without a user or without the check the object is used as any element.
  EXPECT_TRUE(chest->Use(0, -1, 1));
  EXPECT_TRUE(chest->Use(0, hero->objectId, 0));
  EXPECT_EQ(game.keyRequests.size(), 1u);
  // The two uses above ran the script once each, so the count goes from 0 to 2.
  EXPECT_EQ(Obj(5), 2);
  world.gameCtrl = nullptr;
}

TEST_F(ElementHooksTest, AToggleObjectReversesOnlyOnAnAudibleUse) {
  // Direction 1 is expected only for a toggling object that is neither silent nor simulating a
  // creature and still has uses. The other rows each break one of these conditions.
  const struct {
    bool silent, simulateCreature, toggles;
    int uses;
    int direction;
  } cases[] = {
      {false, false, true, -1, 1},
      {true, false, true, -1, 0},
      {false, true, true, -1, 0},
      {false, false, false, -1, 0},
      {false, false, true, 0, 0},  // used up: nothing
  };
  for (const auto& c : cases) {
    auto* door = new ItemObj();
    door->cfgID = "gate";
    door->toggleOnUse = c.toggles ? 1 : 0;
    door->simulateCreature = c.simulateCreature ? 1 : 0;
    door->uses = int16_t(c.uses);
    world.AddObj(door, 0, false);
    EXPECT_TRUE(door->Use(c.silent ? 1 : 0, -1, 0));
    EXPECT_EQ(door->GetDirection(), c.direction) << c.silent << c.simulateCreature << c.toggles << c.uses;
    // A second use turns it back.
    if (c.direction == 1) {
      door->Use(0, -1, 0);
      EXPECT_EQ(door->GetDirection(), 0);
    }
  }
}

TEST_F(ElementHooksTest, TheDamageScriptSeesTheBlowOfAnEnemyOrOfNoOneButNotOfAFriend) {
  HookCtrl game;
  Attach(game);
  WorldElem* barrel = AddElement(100.0f, 100.0f, 10.0f, "barrel");
  // The barrel shares party 2 with the friendly creature, while the enemy is of party 1.
  barrel->party = 2;
  barrel->onDamage = "obj[5] = obj[5] + 1; obj[6] = obj[1];";
  CreatureObj* enemy = AddCreature(150.0f, 100.0f, 1);
  CreatureObj* friendly = AddCreature(150.0f, 150.0f, 2);
  DamageValues_Default blow;
  blow.value = 7.0f;
  const struct {
    WorldElem* attacker;
    float offered;
  } cases[] = {{nullptr, 7.0f}, {enemy, 7.0f}, {friendly, -1.0f}};
  int runs = 0;
  for (const auto& c : cases) {
    game.tracked.clear();
    barrel->RunOnDamageScript(&blow, c.attacker);
    ++runs;
    ASSERT_EQ(game.tracked.size(), 1u);
    EXPECT_EQ(game.tracked[0], c.offered);
    // The script runs for a friend's blow too, so the count reaches 3 over the cases; only the
    // damage value is withheld, by a clear in place of the offer.
    EXPECT_EQ(Obj(5), runs);
    EXPECT_EQ(Obj(6), c.attacker ? c.attacker->objectId : -1);
  }
  // Without a damage script nothing is offered or run.
  barrel->onDamage.Free();
  game.tracked.clear();
  barrel->RunOnDamageScript(&blow, enemy);
  // Empty means that not even a clear was sent.
  EXPECT_TRUE(game.tracked.empty());
  EXPECT_EQ(Obj(5), runs);
  world.gameCtrl = nullptr;
}

TEST_F(ElementHooksTest, TheCollisionScriptNamesTheOtherElementAndTheSide) {
  WorldElem* plate = AddElement(100.0f, 100.0f, 10.0f, "plate");
  plate->onCollision = "obj[5] = obj[5] + 1; obj[6] = obj[1]; obj[7] = obj[2];";
  CreatureObj* orc = AddCreature(120.0f, 100.0f, 2);
  const int wallId = AddWall({0.0f, 0.0f}, {0.0f, 200.0f});
  // The side is handed on unchanged, -1 included. A wall gives the id -1 just as a missing partner
  // does, though the pointer is not null.
  const struct {
    WorldElemBase* other;
    int side;
    int id;
  } cases[] = {{orc, 1, orc->objectId}, {nullptr, -1, -1}, {world.GetWallChecked(wallId), 1, -1}};
  int runs = 0;
  for (const auto& c : cases) {
    plate->OnCollision(c.other, c.side);
    EXPECT_EQ(Obj(5), ++runs);
    EXPECT_EQ(Obj(6), c.id);
    EXPECT_EQ(Obj(7), c.side);
  }
}

TEST_F(ElementHooksTest, ABlastKnockDownFlyerKnocksDownOnlyStandingCreatures) {
  CreatureObj* flyer = AddCreature(100.0f, 100.0f, 1);
  CreatureObj* standing = AddCreature(130.0f, 100.0f, 2);
  CreatureObj* lying = AddCreature(100.0f, 130.0f, 2);
  // Both have the same mass, so the lying creature's zero push cannot come from a difference in
  // weight.
  standing->mass = lying->mass = 2.0f;
  CreatureInfluenceRequest blast;
  blast.kind = kInfluenceBlastKnockDown;
  blast.data = CreatureInfluenceData(5.0f, 2.0f, nullptr, 0);
  ASSERT_NE(flyer->AddInfluence(blast), nullptr);
  // Lying already (set directly: these creatures have no knock-down cycle to play).
  CreatureInfluence& down = *lying->influences.GetSlot(lying->influences.Add());
  down.kind = kInfluenceKnockDown;
  down.data = CreatureInfluenceData(1.0f, 2.0f, nullptr, 0);

  flyer->OnCollision(standing, 0);
  // Pushed away from the flyer by 400 over its mass.
  EXPECT_FLOAT_EQ(standing->push.x, 200.0f);
  // The target stands 30 to the right at the same height, so the direction is (1, 0) and the push
  // is (400 / 2, 0).
  EXPECT_FLOAT_EQ(standing->push.y, 0.0f);
  flyer->OnCollision(lying, 0);
  EXPECT_EQ(lying->push.x, 0.0f);
  EXPECT_EQ(lying->push.y, 0.0f);
  // Without the blast the touch is harmless.
  CreatureObj* walker = AddCreature(300.0f, 300.0f, 1);
  CreatureObj* other = AddCreature(330.0f, 300.0f, 2);
  other->mass = 2.0f;
  walker->OnCollision(other, 0);
  EXPECT_EQ(other->push.x, 0.0f);
}

TEST_F(ElementHooksTest, TheBlastBlowIsCreditedToTheCasterUnlessAMonsterCarriesAPlayer) {
  CreatureObj* hero = AddCreature(500.0f, 500.0f, 1);
  hero->playerCharacter = true;
  CreatureObj* mage = AddCreature(600.0f, 500.0f, 2);
  CreatureObj* summoner = AddCreature(700.0f, 500.0f, 2);
  CreatureObj* imp = AddCreature(800.0f, 500.0f, 2);
  imp->creator = summoner;
  // The flyer is made anew for each case, so the table can only name it by a tag, which is turned
  // into an id further down.
  enum Who { kNone, kFlyer, kHero, kMage, kSummoner };
  const struct {
    // A player as the source gets the credit whoever flies. Otherwise a player who flies gets it,
    // even if a mage caused the blast. With neither, it goes to the source, or to the creator of a
    // summoned one, and without a source to no one.
    bool flyerIsPlayer;
    CreatureObj* source;
    Who credited;
  } cases[] = {
      {false, nullptr, kNone}, {true, nullptr, kFlyer}, {false, mage, kMage},   {false, imp, kSummoner},
      {true, mage, kFlyer},    {true, hero, kHero},     {false, hero, kHero},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Each case has its own row, 100 apart, from y 100 to y 700, to keep the pairs apart.
    CreatureObj* flyer = AddCreature(100.0f, 100.0f + 100.0f * float(n), 2);
    flyer->playerCharacter = c.flyerIsPlayer;
    // The counter goes up only after its use here, so the victim lands in the flyer's row, 30 to
    // its right.
    CreatureObj* victim = AddCreature(130.0f, 100.0f + 100.0f * float(n++), 3);
    victim->onDamage = "obj[6] = obj[1];";
    CreatureInfluenceRequest blast;
    blast.kind = kInfluenceBlastKnockDown;
    blast.data = CreatureInfluenceData(5.0f, 2.0f, c.source, 0);
    ASSERT_NE(flyer->AddInfluence(blast), nullptr);
    // The marker differs from -1, which is a valid result for no one. Without it, a script that
    // did not run could pass on the value left by the case before.
    world.SetScriptObject(6, -99);
    flyer->OnCollision(victim, 0);
    const int expected = c.credited == kNone       ? -1
                         : c.credited == kFlyer    ? flyer->objectId
                         : c.credited == kHero     ? hero->objectId
                         : c.credited == kMage     ? mage->objectId
                                                   : summoner->objectId;
    // The counter has already moved on, so a failure prints the case number starting from 1.
    EXPECT_EQ(Obj(6), expected) << n;
  }
}

TEST_F(ElementHooksTest, TheShotsStartScriptDoesNotRunForRestoredShots) {
  auto* shot = new Projectile();
  shot->onInit = "obj[5] = obj[5] + 1;";
  world.AddObj(shot, 0, false);
  world.BeginSilentCreation();
  EXPECT_FALSE(shot->OnInit());
  // Still 0, so neither adding the shot to the world nor the start during silent creation ran the
  // script.
  EXPECT_EQ(Obj(5), 0);
  world.EndSilentCreation();
  EXPECT_TRUE(shot->OnInit());
  EXPECT_EQ(Obj(5), 1);
  shot->onInit.Free();
  // The result tells whether a script ran: with the text freed it is false even outside silent
  // creation.
  EXPECT_FALSE(shot->OnInit());
}

}  // namespace
