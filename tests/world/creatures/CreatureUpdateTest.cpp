// The creature's per-frame update: influences run out, the bored sound of an idle creature,
// the pending movement of a dead creature, the AI action's time limit; and the game
// creature's weapon fade-in and shield recharge timer.
#include <memory>
#include <vector>

#include "WorldFixture.h"
#include "engine/scene/RVM_3dScene.h"
#include "game/data/ActionEntry.h"
#include "game/data/Item.h"
#include "world/creatures/CreatureObj_KX.h"

namespace {

// A looping one-second cycle (frames 0 to 10 at 10 per second) of one still helper.
std::shared_ptr<RVM_AniCycle> StillCycle() {
  auto cycle = std::make_shared<RVM_AniCycle>();
  cycle->AllocEntries(1, 0);
  RVM_3dObject& object = cycle->helperEntries[0];
  object.SetObjectName("Bip01 Pelvis");
  // Both keys hold the same pose, so playing the cycle moves nothing visible; a test can tell that
  // it runs only by the channel's time.
  for (float frame : {0.0f, 10.0f}) {
    RVM_PosKey pos;
    pos.time = frame;
    object.AddPosKey(pos);
    RVM_RotKey rot;
    rot.time = frame;
    rot.data.axis = {0, 0, 1};
    object.AddRotKey(rot, 0);
  }
  object.CheckKeyCounts();
  cycle->start = 0;
  cycle->end = 10;
  cycle->speed = 10;
  cycle->SetDoLoop(1);
  cycle->Animate(0);
  return cycle;
}

class CreatureUpdateTest : public WorldFixture {
 protected:
  // Runs the world for the frames; the times at which a sound event (type 12) was queued.
  std::vector<double> RunAndListSounds(int frames, float dt) {
    // Events are cleared before each frame, so a sound is counted once, in the frame that queued
    // it. The time noted is the world's after that frame, which makes the times accurate to one
    // dt.
    std::vector<double> times;
    for (int i = 0; i < frames; ++i) {
      world.ClearWorldEvents();
      Advance(dt);
      for (int k = 0; k < world.worldEvents.GetCount(); ++k)
        if (world.worldEvents.GetAt(k)->type == 12) times.push_back(world.ownGameTime);
    }
    return times;
  }
  // The size and position are set before AddObj, so the world receives a complete creature. The
  // caller keeps a plain pointer and does not delete it.
  CreatureObj_KX* AddGameCreature(float px, float py) {
    auto* c = new CreatureObj_KX();
    c->cfgID = "hero";
    c->size = c->movementSize = 16.0f;
    c->x = px;
    c->y = py;
    world.AddObj(c, 0, false);
    return c;
  }
};

TEST_F(CreatureUpdateTest, AWeaponFadesInAfterAShortHiddenMomentAndVanishesAtOnce) {
  CreatureObj_KX* hero = AddGameCreature(100.0f, 100.0f);
  // One frame with an empty weapon slot settles the fade at its resting value of -0.3, where the
  // fade starts once an item is added.
  Advance(0.02f);
  EXPECT_FLOAT_EQ(hero->weaponFadeIn, -0.3f);
  ASSERT_GE(hero->equipmentSlots[0].AddItem(new ItemBase()), 0);
  // Frames of 0.02 s: still hidden (below 0) until 0.06 s, opaque from 0.26 s.
  const struct {
    // Frames run since the previous step, not since the start. The fade gains 0.1 per frame (5 a
    // second): -0.2 after 1 frame, 0 after 3, 0.5 after 8, 1 after 13, and it stays at 1 through
    // frame 20.
    int frames;
    float fade;
  } steps[] = {{1, -0.2f}, {2, 0.0f}, {5, 0.5f}, {5, 1.0f}, {7, 1.0f}};
  for (const auto& s : steps) {
    for (int i = 0; i < s.frames; ++i) Advance(0.02f);
    EXPECT_NEAR(hero->weaponFadeIn, s.fade, 1e-5f);
  }
  // There is no fade out: a single frame with the slot empty takes the value from 1 straight back
  // to -0.3.
  hero->equipmentSlots[0].Clear(true);
  Advance(0.02f);
  EXPECT_FLOAT_EQ(hero->weaponFadeIn, -0.3f);
}

TEST_F(CreatureUpdateTest, AFrozenCreatureStandsStillButAFrozenDyingOneStillPlaysItsDeath) {
  // The three creatures share this one type and its cycle, while the time compared below belongs
  // to each creature's own fade channel.
  auto type = std::make_shared<CreatureModelData>();
  type->cycleSet = std::make_unique<AniCycleSet>();
  AniCycleSet& set = *type->cycleSet;
  set.cycles[0].keys = StillCycle();
  set.cycles[0].fileName = "idle.x";
  set.cycles[0].prepared = true;
  set.intTime[0] = 0.0f;
  const struct {
    bool frozen;
    int movementCode;
    // Whether the animation time must move during one update. Movement code 2 is the dying
    // creature, the one case here that advances although frozen.
    bool advances;
  } cases[] = {{false, 0, true}, {true, 0, false}, {true, 2, true}};
  for (const auto& c : cases) {
    CreatureObj* orc = AddCreature(100.0f, 100.0f, 2);
    orc->typeData = type;
    ASSERT_TRUE(orc->SetAniCycle(0, 0, false, true));
    orc->actionState.movementCode = c.movementCode;
    if (c.frozen) {
      CreatureInfluenceRequest freeze;
      freeze.kind = kInfluenceFreeze;
      freeze.data = CreatureInfluenceData(1.0f, 100.0f, nullptr, 0);
      ASSERT_NE(orc->AddInfluence(freeze), nullptr);
      // A step of zero time evaluates the new influence before the measured update and uses up
      // none of its 100 seconds.
      orc->UpdateInfluences(0.0f);
    }
    const float before = orc->fadeChannels[0].GetTime();
    orc->Update(0.1f);
    EXPECT_EQ(orc->fadeChannels[0].GetTime() != before, c.advances) << c.frozen << c.movementCode;
    // Each case removes its creature, as the next one is placed at the same spot.
    world.DelObj(orc->objectId, false);
  }
}

TEST_F(CreatureUpdateTest, TheShieldRechargeTimerRunsAliveAndDead) {
  CreatureObj_KX* hero = AddGameCreature(100.0f, 100.0f);
  hero->shieldRechargeTimer = 0.0f;
  // Update is called directly, so the timer gains just these steps: ten of 0.1 give 1.0, and the
  // 0.5 after death brings it to 1.5.
  for (int i = 0; i < 10; ++i) hero->Update(0.1f);
  EXPECT_NEAR(hero->shieldRechargeTimer, 1.0f, 1e-5f);
  hero->dead = 1;
  hero->Update(0.5f);
  EXPECT_NEAR(hero->shieldRechargeTimer, 1.5f, 1e-5f);
}

TEST_F(CreatureUpdateTest, TheBoredSoundPlaysOnlyForAnIdleCreatureAtItsIntervals) {
  CreatureObj* idle = AddCreature(100.0f, 100.0f, 2);
  idle->creatureSounds[CreatureValues::kSndBored] = "yawn";
  idle->sndBoredTime[0] = 2.0f;
  idle->sndBoredTime[1] = 4.0f;
  idle->boredSoundTimer = 1.0f;
  const std::vector<double> times = RunAndListSounds(2000, 0.02f);
  // The run lasts 40 seconds. With the first sound at about 1 second and gaps of at most 4.02, at
  // least ten must fit.
  ASSERT_GE(times.size(), 10u);
  EXPECT_NEAR(times[0], 1.02, 0.03);
  for (size_t i = 1; i < times.size(); ++i) {
    EXPECT_GE(times[i] - times[i - 1], 2.0 - 1e-6);
    // A sound can start only on a frame, so a gap may exceed the 4 second maximum by one frame of
    // 0.02.
    EXPECT_LE(times[i] - times[i - 1], 4.02 + 1e-6);
  }

  // Busy, moving, frozen or dead creatures keep quiet.
  const struct {
    // Each row breaks one condition of being idle and leaves the others at their idle values,
    // which are -1 for the action and 0 for the movement.
    int actionCode, movementCode;
    bool frozen, dead;
  } cases[] = {{6, 0, false, false}, {-1, 3, false, false}, {-1, 0, true, false}, {-1, 0, false, true}};
  for (const auto& c : cases) {
    world.DelObj(idle->objectId, false);
    idle = AddCreature(100.0f, 100.0f, 2);
    idle->creatureSounds[CreatureValues::kSndBored] = "yawn";
    idle->boredSoundTimer = 0.5f;
    idle->actionState.actionCode = c.actionCode;
    idle->actionState.movementCode = c.movementCode;
    idle->dead = c.dead ? 1 : 0;
    // Frozen through the influence, as the update itself recomputes the flag.
    if (c.frozen) {
      CreatureInfluenceRequest freeze;
      freeze.kind = kInfluenceFreeze;
      freeze.data = CreatureInfluenceData(1.0f, 100.0f, nullptr, 0);
      idle->AddInfluence(freeze);
    }
    // These updates cover 2 seconds, four times what is left on the timer. It must still read 0.5
    // afterwards, so the countdown itself stands still, not just the sound.
    for (int i = 0; i < 100; ++i) idle->Update(0.02f);
    EXPECT_FLOAT_EQ(idle->boredSoundTimer, 0.5f) << c.actionCode << c.movementCode << c.frozen << c.dead;
  }
}

TEST_F(CreatureUpdateTest, InfluencesRunOutInTheUpdate) {
  CreatureObj* orc = AddCreature(100.0f, 100.0f, 2);
  CreatureInfluenceRequest stun;
  stun.kind = kInfluenceStun;
  stun.data = CreatureInfluenceData(1.0f, 0.5f, nullptr, 0);
  ASSERT_NE(orc->AddInfluence(stun), nullptr);
  // The stun lasts 0.5 seconds and is checked at 0.4 and 0.6. At exactly 0.5, rounding in the
  // summed steps could decide the result.
  for (int i = 0; i < 4; ++i) orc->Update(0.1f);
  EXPECT_TRUE(orc->IsInfluenced(kInfluenceStun, nullptr, false));
  for (int i = 0; i < 2; ++i) orc->Update(0.1f);
  EXPECT_FALSE(orc->IsInfluenced(kInfluenceStun, nullptr, false));
}

TEST_F(CreatureUpdateTest, ADeadCreatureWithoutControllerAppliesItsPendingMovement) {
  CreatureObj* body = AddCreature(100.0f, 100.0f, 2);
  CreatureObj* living = AddCreature(300.0f, 300.0f, 2);
  for (CreatureObj* c : {body, living}) {
    // The push is a whole distance, not a speed: one update of 0.05 seconds moves the dead body
    // the full 12, from 100 to 112. Both pending values are then zeroed, so the next update does
    // not apply them again.
    c->pushVector[0] = 12.0f;
    c->pendingTurn = 0.5f;
  }
  body->dead = 1;
  body->Update(0.05f);
  living->Update(0.05f);
  EXPECT_NEAR(body->GetPos().x, 112.0f, 1e-3f);
  EXPECT_NEAR(body->GetAngle(), 0.5f, 1e-5f);
  EXPECT_EQ(body->pushVector[0], 0.0f);
  EXPECT_EQ(body->pendingTurn, 0.0f);
  // The living one applies it in its tick instead.
  EXPECT_EQ(living->GetPos().x, 300.0f);
  EXPECT_EQ(living->pushVector[0], 12.0f);
}

TEST_F(CreatureUpdateTest, AnAIActionWithATimeLimitFinishesWhenItRunsOut) {
  CreatureObj* orc = AddCreature(100.0f, 100.0f, 2);
  const int limited = orc->aiActions.Add();
  // Updates of 0.1 leave 0.15, then 0.05, and the third takes the countdown below zero, which
  // removes the action from the list.
  orc->aiActions.GetSlot(limited)->countdown = 0.25f;
  orc->Update(0.1f);
  orc->Update(0.1f);
  EXPECT_EQ(orc->aiActions.GetCount(), 1);
  orc->Update(0.1f);
  EXPECT_EQ(orc->aiActions.GetCount(), 0);
  // An action without a limit stays.
  orc->aiActions.Add();
  for (int i = 0; i < 10; ++i) orc->Update(0.1f);
  EXPECT_EQ(orc->aiActions.GetCount(), 1);
}

}  // namespace

// The bone blend moves towards the running action entry's "BoneBlendVal" by at most 2 a
// second, and back to 0 once no entry runs.
TEST_F(CreatureUpdateTest, TheBoneBlendFollowsTheRunningActionEntry) {
  CreatureObj_KX* hero = AddGameCreature(100.0f, 100.0f);
  // The creature holds only a pointer to this local entry, so the pointer must be reset before the
  // test returns.
  ActionEntry entry;
  entry.BoneBlendVal = 0.5f;
  hero->actionState.actionCode = 6;
  hero->actionState.actionEntry = &entry;
  hero->Update(0.1f);
  EXPECT_NEAR(hero->boneBlend, 0.2f, 1e-6f);
  hero->Update(0.1f);
  EXPECT_NEAR(hero->boneBlend, 0.4f, 1e-6f);
  // A full step would reach 0.6, but the blend stops at the target of 0.5.
  hero->Update(0.1f);
  EXPECT_NEAR(hero->boneBlend, 0.5f, 1e-6f);
  hero->actionState.actionCode = -1;
  hero->actionState.actionEntry = nullptr;
  // With no entry the target is 0, and 0.2 seconds allow a change of 0.4, so 0.5 falls to 0.1 and
  // not yet to 0.
  hero->Update(0.2f);
  EXPECT_NEAR(hero->boneBlend, 0.1f, 1e-6f);
}
