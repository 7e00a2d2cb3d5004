// Event objects: activation by counts and cooldowns, the contact filter (exits, names, parties,
// projectiles), activation by moves through the area, an activation that cannot loop into
// itself, and the event's record with its damaged forms.
#include <string>
#include <vector>

#include "WorldFixture.h"
#include "RecordTestSupport.h"
#include "core/File.h"
#include "world/objects/EventObj.h"

namespace {

class EventObjTest : public WorldFixture {
 protected:
  // A script trigger at (x, y) that counts its activations in obj[5].
  EventObj* AddTrigger(float px, float py, float radius = 40.0f) {
    auto* e = new EventObj();
    e->cfgID = "trap";
    e->size = radius;
    e->x = px;
    e->y = py;
    e->onActivate = "obj[5] = obj[5] + 1;";
    world.AddObj(e, 0, false);
    world.SetScriptObject(5, 0);
    return e;
  }
  int Activations() { return world.GetScriptObject(5); }
};

TEST_F(EventObjTest, CountAndCooldownLimitActivations) {
  EventObj* e = AddTrigger(100.0f, 100.0f);
  e->remainingActivations = 2;
  e->activationTime = 1.0f;
  // At 1.0 the gap equals the minimum and is refused; the count is used up at 1.5.
  const struct {
    double time;
    int runs;
  } steps[] = {{0.0, 1}, {0.5, 1}, {1.0, 1}, {1.5, 2}, {9.0, 2}};
  for (const auto& s : steps) {
    EXPECT_EQ(e->Activate(nullptr, -1, s.time), 1);
    EXPECT_EQ(Activations(), s.runs) << s.time;
  }
  EXPECT_EQ(e->remainingActivations, 0);
  // A negative count never runs out.
  EventObj* endless = AddTrigger(300.0f, 300.0f);
  for (int i = 0; i < 5; ++i) endless->Activate(nullptr, -1, double(i));
  EXPECT_EQ(Activations(), 5);
  EXPECT_EQ(endless->remainingActivations, -1);
}

TEST_F(EventObjTest, TheFilterTestsExitsKindsNamesAndParties) {
  EventObj* e = AddTrigger(100.0f, 100.0f);
  CreatureObj* player = AddCreature(500.0f, 500.0f, 1);
  player->playerCharacter = true;
  CreatureObj* monster = AddCreature(600.0f, 500.0f, 2, 16.0f, "Orc");
  WorldElem* box = AddElement(700.0f, 500.0f, 10.0f, "Crate");
  box->worldID = "TheCrate";
  auto* shot = new WorldElem(kElemProjectile);
  world.AddObj(shot, 0, false);

  struct Case {
    const char* what;
    int effBy;
    const char* effById;
    WorldElemBase* other;
    int entering;
    bool accepted;
  } cases[] = {
      {"player, players only", 1, "", player, 1, true},
      {"monster, players only", 1, "", monster, 1, false},
      {"monster, non-players", 2, "", monster, 1, true},
      {"leaving without ActivateOnExit", -1, "", player, 0, false},
      {"projectile without bit 4", 3, "", shot, 1, false},
      {"projectile with bit 4", 4, "", shot, 1, true},
      {"cfgID in another case", 8, "crate", box, 1, true},
      {"cfgID differs", 8, "barrel", box, 1, false},
      {"worldID in another case", 0x10, "thecrate", box, 1, true},
      {"creature failing its bits, by name", 9, "orc", monster, 1, true},
      {"everyone", -1, "", box, 1, true},
  };
  for (const Case& c : cases) {
    e->effBy = c.effBy;
    e->effByID = c.effById;
    EXPECT_EQ(e->AcceptsContactWith(c.other, c.entering), c.accepted) << c.what;
  }
  e->effBy = -1;
  e->activateOnExit = 1;
  EXPECT_TRUE(e->AcceptsContactWith(player, 0));

  // Parties: the creator's party counts for a shot.
  e->effByParty[0] = 3;
  CreatureObj* archer = AddCreature(800.0f, 500.0f, 3);
  EXPECT_FALSE(e->AcceptsContactWith(monster, 1));
  monster->party = 3;
  EXPECT_TRUE(e->AcceptsContactWith(monster, 1));
  EXPECT_FALSE(e->AcceptsContactWith(shot, 1));
  shot->SetCreator(archer);
  EXPECT_TRUE(e->AcceptsContactWith(shot, 1));
  e->effByParty[0] = -999;

  // Only a kind-1 event with activations left and outside its cooldown reacts.
  e->eventKind = EventObj::kStartPosition;
  EXPECT_FALSE(e->AcceptsContactWith(player, 1));
  e->eventKind = EventObj::kScriptTrigger;
  e->remainingActivations = 0;
  EXPECT_FALSE(e->AcceptsContactWith(player, 1));
  e->remainingActivations = -1;
  e->activationTime = 2.0f;
  e->lastActivationTime = float(world.GetGameTime());
  EXPECT_FALSE(e->AcceptsContactWith(player, 1));
  world.ownGameTime += 2.5;
  EXPECT_TRUE(e->AcceptsContactWith(player, 1));
}

TEST_F(EventObjTest, AMoveThroughTheAreaActivatesItOnEntryAndExit) {
  EventObj* e = AddTrigger(200.0f, 100.0f, 30.0f);
  e->effBy = -1;
  e->onActivate = "obj[5] = obj[5] + 1;";
  WorldElem* mover = AddElement(100.0f, 100.0f, 10.0f, "walker");
  mover->solid = 0;
  Vec2 out;
  // Entering stops nothing: the move goes on to its end.
  EXPECT_EQ(world.MoveStep(nullptr, mover, out, 0.1f, 1, 0, 100.0f, 100.0f, 200.0f, 100.0f, 0.0), 1);
  EXPECT_FLOAT_EQ(out.x, 200.0f);
  EXPECT_EQ(Activations(), 1);
  mover->SetPos(out.x, out.y);
  // Leaving without ActivateOnExit: nothing; the next step inside: nothing either.
  world.MoveStep(nullptr, mover, out, 0.1f, 1, 0, 200.0f, 100.0f, 300.0f, 100.0f, 0.0);
  EXPECT_EQ(Activations(), 1);

  // Through the whole area with ActivateOnExit: once on entry, once on exit.
  e->activateOnExit = 1;
  world.SetScriptObject(5, 0);
  mover->SetPos(100.0f, 100.0f);
  world.MoveStep(nullptr, mover, out, 0.1f, 1, 0, 100.0f, 100.0f, 300.0f, 100.0f, 0.0);
  EXPECT_FLOAT_EQ(out.x, 300.0f);
  EXPECT_EQ(Activations(), 2);
}

// A walk in frame-sized steps enters the area once, wherever a step happens to end: also
// when a step ends just inside the edge (less than the push that moves an entry's contact
// into the area), from where the next step starts inside.
TEST_F(EventObjTest, AWalkInStepsEntersTheAreaOnceWhereverItsStepsEnd) {
  // The edge lies at x = 160 (area radius 30 around 200, mover radius 10).
  const float firstStepEnds[] = {150.0f, 159.9f, 160.01f, 160.1f, 160.24f, 160.3f, 165.0f};
  for (float end : firstStepEnds) {
    SCOPED_TRACE(end);
    EventObj* e = AddTrigger(200.0f, 100.0f, 30.0f);
    e->effBy = -1;
    WorldElem* mover = AddElement(100.0f, 100.0f, 10.0f, "walker");
    mover->solid = 0;
    Vec2 out;
    EXPECT_EQ(world.MoveStep(nullptr, mover, out, 0.1f, 1, 0, 100.0f, 100.0f, end, 100.0f, 0.0), 1);
    EXPECT_FLOAT_EQ(out.x, end);
    EXPECT_EQ(Activations(), end > 160.0f ? 1 : 0);
    mover->SetPos(out.x, out.y);
    world.MoveStep(nullptr, mover, out, 0.1f, 1, 0, out.x, 100.0f, 180.0f, 100.0f, 0.0);
    EXPECT_FLOAT_EQ(out.x, 180.0f);
    EXPECT_EQ(Activations(), 1);
    world.DelObj(mover->objectId, true);
    world.DelObj(e->objectId, true);
  }
}

TEST_F(EventObjTest, AMoverThatPassesEverythingEndsItsMove) {
  // Many endless, cooldown-free areas in a row and a mover that collides with nothing.
  std::vector<EventObj*> areas;
  for (int i = 0; i < 12; ++i) {
    EventObj* e = AddTrigger(150.0f + 30.0f * float(i), 100.0f, 20.0f);
    e->effBy = -1;
    e->activateOnExit = 1;
    e->damageEnter = 5.0f;
    areas.push_back(e);
  }
  WorldElem* mover = AddElement(100.0f, 100.0f, 5.0f, "ghost");
  mover->noCollisions = 1;
  Vec2 out;
  world.MoveStep(nullptr, mover, out, 0.1f, 1, 0, 100.0f, 100.0f, 600.0f, 100.0f, 0.0);
  EXPECT_GT(Activations(), 0);
  EXPECT_LE(Activations(), 2 * int(areas.size()));
}

// A script host whose ActivateEvent activates the event of that id directly.
class ActivatingHost : public ScriptHost {
 public:
  explicit ActivatingHost(WorldCtrl& w) : world(w) {}
  ScriptArgument Call(const char* name, ScriptArgument* arguments, int count) override {
    ScriptArgument result;
    if (std::string(name) == "ActivateEvent" && count >= 1) {
      ++calls;
      if (auto* e = dynamic_cast<EventObj*>(world.GetObjSafe(int(arguments[0].GetFloat()), nullptr, false)))
        e->Activate(nullptr, -1, world.GetGameTime());
    }
    return result;
  }
  // The obj array stays the world's.
  ScriptArgument Read(const char* name, int index) override {
    ScriptArgument value;
    if (std::string(name) == "obj") value.SetInt(world.GetScriptObject(index));
    return value;
  }
  void Write(const char* name, int index, const ScriptArgument& value) override {
    if (std::string(name) == "obj") world.SetScriptObject(index, int32_t(value.GetFloat()));
  }
  WorldCtrl& world;
  int calls = 0;
};

TEST_F(EventObjTest, AnActivationThatActivatesItselfEnds) {
  ActivatingHost host(world);
  world.SetScriptHost(&host);
  EventObj* e = AddTrigger(100.0f, 100.0f);
  e->damageEnter = 10.0f;
  e->onActivate = "obj[5] = obj[5] + 1; ActivateEvent(obj[0]);";
  e->Activate(nullptr, -1, 0.0);
  EXPECT_EQ(Activations(), 1);
  EXPECT_EQ(host.calls, 1);
  EXPECT_TRUE(LogHas("activated again from its own activation")) << Log();
  // The event is free again afterwards.
  e->Activate(nullptr, -1, 1.0);
  EXPECT_EQ(Activations(), 2);
  world.SetScriptHost(nullptr);
}

// --- the record -------------------------------------------------------------------------------

std::vector<uint8_t> SaveEvent(EventObj& e, bool forNetwork) {
  File file;
  file.CreateInMemory(0);
  file.WriteVersion(kRecordVersion);
  e.Save(file, forNetwork);
  return std::vector<uint8_t>(file.GetBuffer(), file.GetBuffer() + file.GetCurrentSize());
}

void LoadEvent(EventObj& e, const std::vector<uint8_t>& bytes, bool forNetwork) {
  File file;
  OpenElementRecord(file, bytes, forNetwork);
  e.Load(file, forNetwork);
}

TEST_F(EventObjTest, TheRecordRoundTrips) {
  EventObj a;
  a.cfgID = "trap";
  a.eventKind = EventObj::kScriptTrigger;
  a.remainingActivations = 3;
  a.effBy = 8;
  a.effByID = "Rat";
  a.activateOnExit = 1;
  a.onActivate = "levels\\cellar\\trap.txt";
  a.damageEnter = 10.0f;
  a.damagePerTime = 2.0f;
  a.damageValues->SetValue(7.0f);
  a.damageValues->knockback = 4.0f;
  a.lastActivationTime = 12.5f;
  a.lastDamageTick = 3.0f;
  a.activationTime = 1.5f;
  a.damageFallOff = 0.25f;
  a.sightPointCount = 2;
  a.sightPoints[0] = {1.0f, 2.0f};
  a.sightPoints[1] = {3.0f, 4.0f};
  for (int i = 0; i < 4; ++i) a.effByParty[i] = i + 1;

  EventObj b;
  LoadEvent(b, SaveEvent(a, false), false);
  EXPECT_EQ(b.eventKind, 1);
  EXPECT_EQ(b.remainingActivations, 3);
  EXPECT_EQ(b.effBy, 8);
  EXPECT_EQ(std::string(b.effByID.CStr()), "Rat");
  EXPECT_EQ(b.activateOnExit, 1);
  EXPECT_EQ(std::string(b.onActivate.CStr()), "levels\\cellar\\trap.txt");
  EXPECT_EQ(b.damageEnter, 10.0f);
  EXPECT_EQ(b.damagePerTime, 2.0f);
  EXPECT_EQ(b.damageValues->GetValue(), 7.0f);
  EXPECT_EQ(b.damageValues->knockback, 4.0f);
  EXPECT_EQ(b.lastActivationTime, 12.5f);
  EXPECT_EQ(b.lastDamageTick, 3.0f);
  EXPECT_EQ(b.activationTime, 1.5f);
  EXPECT_EQ(b.damageFallOff, 0.25f);
  EXPECT_EQ(b.sightPointCount, 2);
  EXPECT_EQ(b.sightPoints[1].y, 4.0f);
  EXPECT_EQ(b.effByParty[3], 4);

  // The network form leaves out the damage and timing values.
  EventObj c;
  LoadEvent(c, SaveEvent(a, true), true);
  EXPECT_EQ(c.remainingActivations, 3);
  EXPECT_EQ(c.damageEnter, 0.0f);
  EXPECT_EQ(c.sightPointCount, 0);
  EXPECT_EQ(c.effByParty[2], 3);

  // A visibility object comes back with no activations and its countdown at 0.
  a.eventKind = EventObj::kVisibilityObject;
  EventObj d;
  LoadEvent(d, SaveEvent(a, false), false);
  EXPECT_EQ(d.remainingActivations, 0);
  EXPECT_EQ(d.lastActivationTime, 0.0f);
}

TEST_F(EventObjTest, ADamagedRecordIsAnErrorAndWritesNothingPastItsFields) {
  EventObj a;
  a.sightPointCount = 1;
  const std::vector<uint8_t> bytes = SaveEvent(a, false);
  // The sight point count is the 32-bit value before the last pair and the four parties.
  const size_t countAt = bytes.size() - 16 - 8 - 4;
  for (const int32_t bad : {5, 1000000, -1}) {
    std::vector<uint8_t> damaged = bytes;
    std::memcpy(damaged.data() + countAt, &bad, 4);
    EventObj b;
    EXPECT_THROW(LoadEvent(b, damaged, false), ErrorMsg) << bad;
    EXPECT_LE(b.sightPointCount, EventObj::kMaxSightPoints);
  }
  // A record cut short ends with the file's read error.
  std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 10);
  EventObj c;
  EXPECT_THROW(LoadEvent(c, cut, false), ErrorMsg);
}

}  // namespace
