// World events (queue, deferred queue, due times, kills, level changes, restarts, damaged
// payloads) and the message lists.
#include <cstring>

#include "WorldFixture.h"

namespace {

class EventsTest : public WorldFixture {
 protected:
  // A creature whose kill scripts log through obj and may revive it.
  CreatureObj* Victim() {
    CreatureObj* c = AddCreature(100.0f, 100.0f, 3);
    c->health = 10.0f;
    return c;
  }
  void QueueKill(WorldElem* victim, WorldElem* killer) {
    const ObjIdentifier v = WorldCtrl::MakeObjIdentifier(victim), k = WorldCtrl::MakeObjIdentifier(killer);
    const int32_t data[4] = {v.id, v.MyRnd, k.id, k.MyRnd};
    world.AddEvent(WorldEvent(WorldEvent::kKill, data, 16));
  }
};

TEST_F(EventsTest, KillsRunTheirScriptsOnceAndDieUnlessRevived) {
  CreatureObj* victim = Victim();
  CreatureObj* killer = AddCreature(200.0f, 100.0f, 1);
  victim->onKill = "obj[5] = obj[1];";
  QueueKill(victim, killer);
  EXPECT_EQ(world.ProcessWorldEventQueue(), 0);
  EXPECT_EQ(world.GetScriptObject(5), killer->objectId);
  EXPECT_TRUE(victim->IsDead());
  EXPECT_TRUE(victim->IsInactive());
  EXPECT_EQ(world.worldEvents.GetCount(), 0);

  // A kill script that gives health back leaves the victim alive.
  CreatureObj* revived = Victim();
  revived->onKill = "obj[6] = 1;";
  revived->onKill2 = "obj[7] = 1;";
  QueueKill(revived, nullptr);
  world.ProcessWorldEventQueue();
  EXPECT_EQ(world.GetScriptObject(6), 1);
  EXPECT_EQ(world.GetScriptObject(7), 1);
  EXPECT_TRUE(revived->IsDead());
  CreatureObj* lucky = Victim();
  lucky->onKill = "obj[8] = 1;";
  QueueKill(lucky, nullptr);
  lucky->actionState.forcedMax1 = 150;  // waits while the action state holds it
  world.ProcessWorldEventQueue();
  EXPECT_EQ(world.worldEvents.GetCount(), 1);
  lucky->actionState.forcedMax1 = 0;
  lucky->immortal = 1;
  world.ProcessWorldEventQueue();
  EXPECT_FALSE(lucky->IsDead());
  EXPECT_EQ(world.GetScriptObject(8), -1);

  // A victim deleted before the walk: dropped without a script.
  CreatureObj* gone = Victim();
  gone->onKill = "obj[9] = 1;";
  QueueKill(gone, nullptr);
  world.DelObj(gone->objectId, false);
  world.ProcessWorldEventQueue();
  EXPECT_EQ(world.GetScriptObject(9), -1);
  EXPECT_EQ(world.worldEvents.GetCount(), 0);

  // A kill event naming an element that is no creature is reported, not fatal.
  WorldElem* box = AddElement(10.0f, 10.0f);
  QueueKill(box, nullptr);
  world.ProcessWorldEventQueue();
  EXPECT_TRUE(LogHas("Internal error: none-creature in kill event")) << Log();
}

TEST_F(EventsTest, EventsAddedDuringTheWalkWaitForTheNextFrame) {
  CreatureObj* victim = Victim();
  // The kill script queues another script call while the queue is walked.
  victim->onKill = "obj[3] = 1;";
  QueueKill(victim, nullptr);
  world.RunInlineScript("obj[4] = obj[4] + 1;", nullptr, 0.0f, 0, "later", 255);
  world.ownGameTime = 1.0;
  world.RunInlineScript("obj[2] = 5;", nullptr, 4.0f, 0, "due", 255);  // due at 5.0
  // Queued from inside the walk:
  world.worldEvents.Fix();
  world.RunInlineScript("obj[10] = 1;", nullptr, 0.0f, 0, "inner", 255);
  world.worldEvents.Unfix();
  EXPECT_EQ(world.deferredWorldEvents.GetCount(), 1);
  world.ProcessWorldEventQueue();
  EXPECT_EQ(world.GetScriptObject(4), 0);  // -1 + 1
  EXPECT_EQ(world.GetScriptObject(10), -1);
  EXPECT_EQ(world.deferredWorldEvents.GetCount(), 0);
  world.ProcessWorldEventQueue();
  EXPECT_EQ(world.GetScriptObject(10), 1);
  EXPECT_EQ(world.GetScriptObject(2), -1);
  world.ownGameTime = 5.0;
  world.ProcessWorldEventQueue();
  EXPECT_EQ(world.GetScriptObject(2), 5);
}

TEST_F(EventsTest, ResultCodesAndDamagedPayloads) {
  struct Case {
    int16_t type;
    uint8_t byte;
    int result;
  } cases[] = {{WorldEvent::kRestart, 1, 3}, {WorldEvent::kRestart, 2, 5}, {WorldEvent::kRestart, 7, 2},
               {WorldEvent::kLevelReset, 1, 4}, {WorldEvent::kLevelReset, 0, 6}};
  for (const Case& c : cases) {
    world.AddEvent(WorldEvent(c.type, &c.byte, 1));
    EXPECT_EQ(world.ProcessWorldEventQueue(), c.result) << c.type << "/" << int(c.byte);
  }
  // A level change: the file, entry and value are taken.
  char change[196] = {};
  std::strcpy(change, "levels\\cellar.vsd");
  std::strcpy(change + 128, "stairs");
  const int32_t value = 3;
  std::memcpy(change + 192, &value, 4);
  world.AddEvent(WorldEvent(WorldEvent::kLevelChange, change, 196));
  EXPECT_EQ(world.ProcessWorldEventQueue(), 1);
  EXPECT_STREQ(world.levelChangeFile, "levels\\cellar.vsd");
  EXPECT_TRUE(world.levelChangeEntry == "stairs");
  EXPECT_EQ(world.levelChangeValue, 3);
  // Payloads of the wrong size, unterminated texts: no over-read, dropped with a warning.
  char text[68];
  std::memset(text, 'A', sizeof text);
  world.AddEvent(WorldEvent(WorldEvent::kText, text, 68));
  world.AddEvent(WorldEvent(WorldEvent::kKill, text, 3));
  world.AddEvent(WorldEvent(WorldEvent::kRunScript, text, 68));
  world.AddEvent(WorldEvent(WorldEvent::kLevelChange, nullptr, 0));
  EXPECT_EQ(world.ProcessWorldEventQueue(), 0);
  EXPECT_EQ(world.worldEvents.GetCount(), 0);
  ASSERT_EQ(world.textMessages.GetCount(), 1);
  EXPECT_EQ(world.textMessages.GetAt(0)->shown.GetLength(), 63);
  EXPECT_TRUE(LogHas("World event 2 with invalid data size 3 dropped")) << Log();
  // A text with a percent sign is shown unchanged.
  char percent[68] = "100% done";
  const float seconds = 2.0f;
  std::memcpy(percent + 64, &seconds, 4);
  world.AddEvent(WorldEvent(WorldEvent::kText, percent, 68));
  world.ProcessWorldEventQueue();
  EXPECT_TRUE(world.textMessages.GetAt(1)->shown == u"100% done");
}

TEST_F(EventsTest, LogAndTextMessagesAge) {
  world.AddLogMessage(u"picked up", 3.0f, false);
  world.AddLogMessage(u"picked up", 3.0f, true);
  EXPECT_EQ(world.logMessages.GetCount(), 1);
  for (int i = 0; i < 5; ++i) Advance(1.0f);
  EXPECT_EQ(world.logMessages.GetCount(), 1);
  Advance(1.01f);
  EXPECT_EQ(world.logMessages.GetCount(), 0);

  world.AddTextMessage(2.0f, u"Door");
  world.AddTextMessage(4.0f, u"DOOR");  // a repeat extends
  ASSERT_EQ(world.textMessages.GetCount(), 1);
  EXPECT_FLOAT_EQ(world.textMessages.GetAt(0)->seconds, 4.0f);
  world.AddTextMessage(1.0f, u"door");
  EXPECT_FLOAT_EQ(world.textMessages.GetAt(0)->seconds, 4.0f);
  world.AddTextMessage(2.0f, u"Second");
  world.AddTextMessage(2.0f, u"Third");
  // One after another: only the oldest counts down.
  for (int i = 0; i < 39; ++i) world.UpdateTextMessages(0.1f);
  EXPECT_EQ(world.textMessages.GetCount(), 3);
  for (int i = 0; i < 2; ++i) world.UpdateTextMessages(0.1f);
  EXPECT_EQ(world.textMessages.GetCount(), 2);
  for (int i = 0; i < 21; ++i) world.UpdateTextMessages(0.1f);
  ASSERT_EQ(world.textMessages.GetCount(), 1);
  EXPECT_TRUE(world.textMessages.GetAt(0)->shown == u"Third");
  world.ShowMessage(1.0f, u"%s has %i", u"Anna", 3);
  bool shown = false;
  for (int i = 0; i < world.textMessages.GetCount(); ++i) shown |= world.textMessages.GetAt(i)->shown == u"Anna has 3";
  EXPECT_TRUE(shown);
}

}  // namespace
