// The AI's keywords and its look-ups in the action table: the movement and target parsers,
// the shot speed, the preloading of the actions' sounds and effects, and the interception
// angle of a shot at a moving target.
#include <cmath>
#include <string>
#include <vector>

#include "RecordingSoundDevice.h"
#include "TestSupport.h"
#include "WorldFixture.h"
#include "core/Error.h"

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class AIKeywordsTest : public WorldFixture {
 protected:
  ActionEntry* AddAction(const char* name) {
    ActionEntry* action = world.actionEntries.Insert(name);
    action->name = name;
    return action;
  }
  void AddSound(const char* name) { world.AddSoundDefinition(name, Sound(name)); }
  static SoundData Sound(const char* name) {
    SoundData sound;
    sound.file = String("sounds/") + name + ".wav";
    sound.fileExists = 1;
    return sound;
  }
  // The names the device loaded, in order.
  std::vector<std::string> Preloaded() const {
    std::vector<std::string> names;
    for (const std::string& load : device.loads) names.push_back(load.substr(0, load.find('|')));
    return names;
  }
  RecordingSoundDevice device;
  InstallRecordingSoundDevice installed{device};
};

TEST_F(AIKeywordsTest, MovementKeywords) {
  const struct {
    const char* word;
    int code;
  } cases[] = {{"CHANGE_STRATEGY", 1}, {"flee", 2},           {"Wait", 3},          {"GO_ASIDE", 4},
               {"walk_around", 5},     {"BLOCK", 6},          {"bLoCk", 6},         {"GOTO", 7},
               {"AIM_AT", 8},          {"GO_LEFT_ENEMY", 9},  {"GO_RIGHT_ENEMY", 10}, {"GO_BACK_ENEMY", 11},
               {"GO_DIRECTION_ENEMY", 12}, {"DODGE_FRONT", 13}, {"DODGE_BACK", 14}, {"DODGE_LEFT", 15},
               {"DODGE_RIGHT", 16},    {"JUMP_FRONT", 17},    {"JUMP_BACK", 18},    {"JUMP_LEFT", 19},
               {"JUMP_RIGHT", 20},     {"DRAW_WEAPON", 21},   {"SHEATH_WEAPON", 22}, {"ACTION", 23},
               {"RUN", 23},            {"", 23},              {"GOTO ", 23}};
  for (const auto& c : cases) EXPECT_EQ(ParseMovementKeyword(c.word), c.code) << c.word;
  EXPECT_EQ(ParseMovementKeyword(nullptr), 23);
  // The strategy loader's entry kinds are the same words, with ACTION as 0.
  EXPECT_EQ(ParseStrategyKind("action"), kStratAction);
  EXPECT_EQ(ParseStrategyKind("walk_around"), ParseMovementKeyword("walk_around"));
}

TEST_F(AIKeywordsTest, TargetNames) {
  const struct {
    const char* word;
    int code;
  } cases[] = {{"LastEnemy", 1}, {"LASTTARGET", 2}, {"creator", 3}, {"Friends", 4}, {"HERO", 5},
               {"Target1", 101}, {"target16", 116}, {"TARGET9", 109}, {"Target17", -1}, {"Target0", -1},
               {"Target01", -1}, {"Target+1", -1}, {"Target 1", -1}, {"Target", -1}, {"Targets", -1},
               {"enemy", -1},    {"", -1}};
  for (const auto& c : cases) EXPECT_EQ(ParseTargetName(c.word), c.code) << c.word;
  EXPECT_EQ(ParseTargetName(nullptr), -1);
}

TEST_F(AIKeywordsTest, LookUpsAndShotSpeed) {
  ActionEntry* bolt = AddAction("Bolt");
  bolt->shots.Add();
  bolt->shots.Add();
  bolt->shots.GetAt(0)->spdMove = 640.0f;
  bolt->shots.GetAt(1)->spdMove = 100.0f;
  AddAction("Punch");
  EXPECT_EQ(world.GetActionEntry("bolt", false), bolt);
  EXPECT_EQ(world.GetActionEntry("Nope", false), nullptr);  // silent without report
  EXPECT_EQ(world.GetStrategyEntry(nullptr, false), nullptr);
  EXPECT_TRUE(Contains(ErrorOf([&] { world.GetStrategyEntry(nullptr, true); }), "Strategy entry '' not found"));
  EXPECT_FLOAT_EQ(world.GetActionShotSpeed("BOLT"), 640.0f);  // the first shot part
  EXPECT_EQ(world.GetActionShotSpeed("Punch"), 0.0f);
  EXPECT_TRUE(Contains(ErrorOf([&] { world.GetActionShotSpeed("Nope"); }), "Action entry 'Nope' not found"));
}

TEST_F(AIKeywordsTest, PreloadingLoadsTheSoundsAndEffectsInPartOrder) {
  for (const char* s : {"swish", "zap", "boom", "crack", "ring1", "ring2", "hum", "spell"}) AddSound(s);
  SoundData variants = Sound("thud");
  variants.additional.Add(String("extra"));
  variants.alternative.Add(String("other.wav"));
  world.AddSoundDefinition("thud", variants);
  AddSound("extra");
  VisualEffect* fly = world.effectSystem.AddEffect("fly");
  VisualEffect* splash = world.effectSystem.AddEffect("splash");
  VisualEffect* spark = world.effectSystem.AddEffect("spark");
  VisualEffect* emitted = world.effectSystem.AddEffect("emitted");
  // Preparing a definition creates its particle elements' textures.
  for (VisualEffect* v : {fly, splash, spark, emitted}) v->m_Particles.Add();
  auto prepared = [](VisualEffect* v) { return v->m_Particles.GetAt(0)->loadedTexture != nullptr; };
  EXPECT_FALSE(prepared(fly));

  ActionEntry* a = AddAction("Combo");
  // The lists are walked attacks, shots, effects, spells, whatever their order in the entry.
  ActionSpell& spell = *a->spells.GetSlot(a->spells.Add());
  spell.sndHit = "spell";
  ActionEffect& effect = *a->effects.GetSlot(a->effects.Add());
  effect.sndHit = "hum";
  effect.sounds[0] = "ring1";
  effect.sounds[1] = "ring2";
  effect.sounds[2] = "not counted";
  effect.soundCount = 2;
  effect.effect = "spark";
  EffectEmitterInfo emitter;
  emitter.effect = emitted;
  effect.emitters.Add(emitter);
  ActionShot& shot = *a->shots.GetSlot(a->shots.Add());
  shot.sndHit = "zap";
  shot.ProjectileEffect = "fly";
  shot.HitEffect = "splash";
  shot.HitEffectCreature = "splash";
  shot.sndCollide = "boom.ogg";
  DynActionAttack& attack = *a->attacks.GetSlot(a->attacks.Add());
  attack.attack.Reset(new ActionAttack());
  attack.attack->sndHit = "thud";

  world.PreloadActionResources(a);
  const std::vector<std::string> expected = {"thud", "extra", "other.wav", "zap", "boom.ogg",
                                             "hum",  "ring1", "ring2",     "spell"};
  EXPECT_EQ(Preloaded(), expected);
  EXPECT_TRUE(prepared(fly));
  EXPECT_TRUE(prepared(splash));
  EXPECT_TRUE(prepared(spark));
  EXPECT_TRUE(prepared(emitted));

  world.PreloadActionResources(a);  // loaded sounds load once
  EXPECT_EQ(Preloaded(), expected);
  world.PreloadActionResources(nullptr);

  // An effect the system does not know is its error.
  shot.TraceEffect = "nothing";
  EXPECT_TRUE(Contains(ErrorOf([&] { world.PreloadActionResources(a); }), "Effect 'nothing' not found"));
}

TEST_F(AIKeywordsTest, PreloadingFollowsTheStrategiesOfTheCreatures) {
  AddSound("bite");
  AddSound("claw");
  AddAction("Bite")->spells.Add();
  world.GetActionEntry("Bite", true)->spells.GetAt(0)->sndHit = "bite";
  AddAction("Claw")->spells.Add();
  world.GetActionEntry("Claw", true)->spells.GetAt(0)->sndHit = "claw";

  KI_Strategy* s = world.strategyEntries.Insert("Beast");
  KI_StratEntry entry;
  entry.kind = kStratAction;
  entry.id = "Claw";
  s->blocks[kEventDefault].Add(entry);
  entry.id = "Bite";
  s->blocks[kEventOnHardHit].Add(entry);
  entry.kind = kStratChangeStrategy;  // no action entry
  entry.id = "Other";
  s->blocks[kEventOnHit].Add(entry);
  entry.kind = kStratAction;
  entry.id.Free();  // nothing named
  s->blocks[kEventOnHit].Add(entry);

  CreatureObj* without = AddCreature(10, 10, 1);
  (void)without;
  world.PreloadCreatureActions();
  EXPECT_TRUE(Preloaded().empty());
  AddCreature(20, 20, 1)->currentStrategy = s;
  world.PreloadCreatureActions();
  EXPECT_EQ(Preloaded(), (std::vector<std::string>{"bite", "claw"}));  // the blocks in their order

  entry.id = "Missing";
  s->blocks[kEventDefault].Add(entry);
  EXPECT_TRUE(Contains(ErrorOf([&] { world.PreloadStrategyActions(*s); }), "Action entry 'Missing' not found"));
}

TEST_F(AIKeywordsTest, InterceptAngle) {
  float angle = 99.0f;
  // A target standing still: straight at it.
  ASSERT_TRUE(ComputeInterceptAngle(500.0f, angle, 0, 0, 300, 400, 0, 0));
  EXPECT_NEAR(angle, std::atan2(400.0f, 300.0f), 1e-5f);
  ASSERT_TRUE(ComputeInterceptAngle(500.0f, angle, 100, 100, 100, -200, 0, 0));
  EXPECT_NEAR(angle, -1.5707964f, 1e-5f);

  // A moving target: the shot and the target meet.
  const float v = 400.0f, sx = 50, sy = -20, tx = 400, ty = 150, wx = -60, wy = 120;
  ASSERT_TRUE(ComputeInterceptAngle(v, angle, sx, sy, tx, ty, wx, wy));
  const float dx = tx - sx, dy = ty - sy;
  // From the x component the meeting time; the y components must meet then too.
  const float t = dx / (v * std::cos(angle) - wx);
  EXPECT_GT(t, 0.0f);
  EXPECT_NEAR(sy + v * std::sin(angle) * t, ty + wy * t, 0.05f);
  (void)dy;

  // A target running away faster than the shot, and a shot without speed.
  EXPECT_FALSE(ComputeInterceptAngle(100.0f, angle, 0, 0, 200, 0, 300, 0));
  EXPECT_FALSE(ComputeInterceptAngle(0.0f, angle, 0, 0, 200, 0, 0, 0));
  // Crossing faster than the shot: no real solution.
  EXPECT_FALSE(ComputeInterceptAngle(100.0f, angle, 0, 0, 200, 0, 0, 500));
}

}  // namespace
