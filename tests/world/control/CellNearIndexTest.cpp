// The finer index of crowded grid cells: its answers hold every element of the cell near the
// point asked, in the order of the cell's list, however the crowd moved, grew or changed since;
// and moves and enemy searches in a crowd meet what they would meet walking the cell whole.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "WorldFixture.h"
#include "core/Geometry.h"

namespace {

class CellNearIndexTest : public WorldFixture {
 public:
  // The crowd's steps below reach these through the fixture.
  using WorldFixture::AddCreature;
  using WorldFixture::world;

  // Puts mover back at start and moves it by (dx, dy) in 0.1 s: the move's result.
  int MoveFrom(WorldElem* mover, Vec2 start, int slideMode, bool free, float dx, float dy) {
    mover->SetPos(start.x, start.y);
    return world.MoveBy(mover, 0.1f, slideMode, nullptr, nullptr, free, dx, dy);
  }

  // The slots of the cell's list whose element lies within radius plus its size of the point.
  std::vector<int32_t> NearByWalk(int cx, int cy, Vec2 centre, float radius) {
    std::vector<int32_t> slots;
    auto& list = world.GetGridCell(cx, cy)->elements;
    for (int slot = 0; slot < list.GetCapacity(); ++slot) {
      WorldElemGridBase* entry = list.GetSlot(slot);
      WorldElem* element = entry ? entry->AsWorldElem() : nullptr;
      if (!element) continue;
      if (Length(element->GetPos() - centre) <= radius + element->size) slots.push_back(slot);
    }
    return slots;
  }

  // Asks the index about points all over the cell and beyond it: every near slot is answered,
  // ascending, each once.
  void ExpectAnswersHoldTheNearOnes(int cx, int cy, const char* when) {
    SCOPED_TRACE(when);
    std::vector<int32_t> answer;
    int answered = 0;
    for (float px = -200.0f; px <= 700.0f; px += 37.0f)
      for (float py = -200.0f; py <= 700.0f; py += 41.0f)
        for (float radius : {0.0f, 12.0f, 60.0f, 200.0f}) {
          const Vec2 centre{float(cx * 512) + px, float(cy * 512) + py};
          // A wide reach is left to the walk of the whole cell.
          if (!world.NearElementSlots(cx, cy, centre, radius, answer)) continue;
          ++answered;
          ASSERT_TRUE(std::is_sorted(answer.begin(), answer.end()));
          ASSERT_EQ(std::adjacent_find(answer.begin(), answer.end()), answer.end());
          for (int32_t slot : NearByWalk(cx, cy, centre, radius))
            ASSERT_TRUE(std::binary_search(answer.begin(), answer.end(), slot))
                << "slot " << slot << " missing near (" << centre.x << ", " << centre.y << ") radius " << radius;
        }
    EXPECT_GT(answered, 300);
  }

  std::vector<CreatureObj*> AddCrowd(int cx, int cy, int count) {
    std::vector<CreatureObj*> crowd;
    for (int i = 0; i < count; ++i)
      crowd.push_back(AddCreature(float(cx * 512) + 20.0f + float((i * 37) % 470),
                                  float(cy * 512) + 20.0f + float((i * 53) % 470), 1, 8.0f + float(i % 5)));
    return crowd;
  }
};

TEST_F(CellNearIndexTest, AnswersHoldEveryNearElementWhateverTheCrowdDidSince) {
  std::vector<CreatureObj*> crowd = AddCrowd(2, 3, 90);
  ExpectAnswersHoldTheNearOnes(2, 3, "as placed");

  // Steps of every kind a crowd takes, each followed by the full comparison: small steps that
  // add up beyond the index's drift, a jump across the cell, a death removed from the world, a
  // newcomer, a growth by script, a step beyond the cell's edge that stays filed in it.
  struct Step {
    const char* name;
    void (*apply)(CellNearIndexTest&, std::vector<CreatureObj*>&);
  };
  const Step steps[] = {
      {"small steps, once",
       [](CellNearIndexTest&, std::vector<CreatureObj*>& c) {
         for (CreatureObj* e : c) e->SetPos(e->x + 3.0f, e->y - 2.0f);
       }},
      {"small steps, ten times",
       [](CellNearIndexTest&, std::vector<CreatureObj*>& c) {
         for (int n = 0; n < 10; ++n)
           for (CreatureObj* e : c) e->SetPos(e->x - 3.0f, e->y + 2.5f);
       }},
      {"a jump across the cell",
       [](CellNearIndexTest&, std::vector<CreatureObj*>& c) { c[7]->SetPos(1024.0f + 480.0f, 1536.0f + 490.0f); }},
      {"one removed",
       [](CellNearIndexTest& t, std::vector<CreatureObj*>& c) {
         t.world.DelObj(c[11]->objectId, true);
         c.erase(c.begin() + 11);
       }},
      {"one added",
       [](CellNearIndexTest& t, std::vector<CreatureObj*>& c) { c.push_back(t.AddCreature(1300.0f, 1700.0f, 3)); }},
      {"one grown",
       [](CellNearIndexTest& t, std::vector<CreatureObj*>& c) {
         c[3]->size = 150.0f;
         t.world.NoteElementResized(c[3]);
       }},
      {"one beyond the edge, filed in the cell",
       [](CellNearIndexTest&, std::vector<CreatureObj*>& c) { c[5]->SetPos(1024.0f + 511.0f, 1536.0f + 2.0f); }},
  };
  for (const Step& step : steps) {
    step.apply(*this, crowd);
    ExpectAnswersHoldTheNearOnes(2, 3, step.name);
  }
}

TEST_F(CellNearIndexTest, CellsOfFewElementsAndQueriesBeyondACellAreWalkedWhole) {
  AddCrowd(1, 1, CellNearIndex::kMinimumElements - 1);
  std::vector<int32_t> answer;
  EXPECT_FALSE(world.NearElementSlots(1, 1, {700.0f, 700.0f}, 20.0f, answer));
  AddCreature(700.0f, 700.0f, 3);
  EXPECT_TRUE(world.NearElementSlots(1, 1, {700.0f, 700.0f}, 20.0f, answer));
  EXPECT_FALSE(world.NearElementSlots(1, 1, {700.0f, 700.0f}, 600.0f, answer));
  EXPECT_FALSE(world.NearElementSlots(1, 1, {std::nanf(""), 700.0f}, 20.0f, answer));
  EXPECT_FALSE(world.NearElementSlots(9, 1, {700.0f, 700.0f}, 20.0f, answer));
}

// A mover in a crowd is stopped by the creature that steps into its way, by a jump or step by
// step, and an enemy that came up through the crowd is the one found.
TEST_F(CellNearIndexTest, MovesAndEnemySearchesInACrowdMeetWhatIsNearNow) {
  // Cell (0, 0) holds a crowd of friends in two blocks, with a free lane at y 300 between them.
  std::vector<CreatureObj*> crowd;
  for (int i = 0; i < 80; ++i)
    crowd.push_back(AddCreature(20.0f + float(i % 10) * 50.0f,
                                i < 40 ? 20.0f + float(i / 10) * 50.0f : 380.0f + float((i - 40) / 10) * 30.0f, 1,
                                8.0f));
  WorldElem* mover = AddElement(100.0f, 300.0f, 10.0f);
  // A free move is carried out: every try starts from the same place.
  auto tryMove = [&] { return MoveFrom(mover, {100.0f, 300.0f}, 1, true, 150.0f, 0.0f); };
  EXPECT_EQ(tryMove(), 1);

  crowd[0]->SetPos(200.0f, 300.0f);
  EXPECT_EQ(tryMove(), 0);
  EXPECT_EQ(world.GetMoveCollider(), crowd[0]);
  crowd[0]->SetPos(20.0f, 20.0f);
  EXPECT_EQ(tryMove(), 1);

  CreatureObj* walker = crowd[33];  // at (170, 170)
  while (walker->y < 300.0f) walker->SetPos(walker->x, walker->y + 10.0f);
  EXPECT_EQ(tryMove(), 0);
  EXPECT_EQ(world.GetMoveCollider(), walker);

  // An element that comes from another cell is filed into the crowd's.
  walker->SetPos(170.0f, 170.0f);
  WorldElem* rock = AddElement(300.0f, 700.0f, 10.0f);
  rock->SetPos(220.0f, 300.0f);
  EXPECT_EQ(tryMove(), 0);
  EXPECT_EQ(world.GetMoveCollider(), rock);

  CreatureObj* hunter = AddCreature(45.0f, 345.0f, 1);
  CreatureObj* enemy = AddCreature(480.0f, 700.0f, 2);
  EXPECT_EQ(hunter->GetNearestEnemy(100.0f, 100.0f, true), -1);
  for (float x = 480.0f; x > 110.0f; x -= 10.0f) enemy->SetPos(x, 320.0f);
  EXPECT_EQ(hunter->GetNearestEnemy(100.0f, 100.0f, true), enemy->objectId);
}

// A move and its slides ask the crowd's cell once: a slide still meets an element that lies
// beyond the first step's reach but in the slide's way, and one filed into the cell since.
TEST_F(CellNearIndexTest, ASlideMeetsWhatLiesInItsWayBeyondTheFirstStepsReach) {
  for (int i = 0; i < 40; ++i) AddCreature(300.0f + float(i % 8) * 25.0f, 20.0f + float(i / 8) * 25.0f, 1, 8.0f);
  WorldElem* mover = AddElement(100.0f, 300.0f, 10.0f);
  WorldElem* post = AddElement(100.0f, 330.0f, 8.0f);
  // North, against the post: the full length slides along it to the east (slide mode 0).
  auto tryMove = [&] { return MoveFrom(mover, {100.0f, 300.0f}, 0, false, 6.0f, 60.0f); };
  EXPECT_EQ(tryMove(), 0);
  EXPECT_EQ(world.GetMoveCollider(), post);
  const Vec2 slid = mover->GetPos();
  ASSERT_GT(slid.x, 140.0f);
  // A stone where the slide ends, farther from the first step's middle than its reach.
  const Vec2 firstMiddle{103.0f, 330.0f};
  const float firstReach = Length(Vec2{6.0f, 60.0f}) / 2.0f + 1.0f;
  WorldElem* stone = AddElement(slid.x + 4.0f, slid.y, 8.0f);
  ASSERT_GT(Length(stone->GetPos() - firstMiddle), 8.0f + 10.0f + firstReach);
  EXPECT_EQ(tryMove(), 0);
  EXPECT_EQ(world.GetMoveCollider(), stone);
  EXPECT_LT(mover->GetPos().x, slid.x - 10.0f);
}

// The slides walk only the cells in which the move's first sweep found walls or candidates:
// an element alone in the next cell, in the slide's way, is one of them.
TEST_F(CellNearIndexTest, ASlideMeetsAnElementAloneInTheNextCell) {
  WorldElem* mover = AddElement(480.0f, 300.0f, 10.0f);
  WorldElem* post = AddElement(480.0f, 330.0f, 8.0f);
  auto tryMove = [&] { return MoveFrom(mover, {480.0f, 300.0f}, 0, false, 6.0f, 60.0f); };
  EXPECT_EQ(tryMove(), 0);
  EXPECT_EQ(world.GetMoveCollider(), post);
  const Vec2 slid = mover->GetPos();
  ASSERT_GT(slid.x, 520.0f);
  WorldElem* stone = AddElement(slid.x + 4.0f, slid.y, 8.0f);
  ASSERT_EQ(stone->cellX, 1);
  mover->SetPos(480.0f, 300.0f);
  ASSERT_EQ(world.GetGridCell(1, 0)->elements.GetCount(), 1);
  EXPECT_EQ(tryMove(), 0);
  EXPECT_EQ(world.GetMoveCollider(), stone);
  EXPECT_LT(mover->GetPos().x, slid.x - 10.0f);
}

// A move passes over a neighbouring crowded cell whose index saw nothing near it, but only
// while that holds: an element of the crowd that came up since by steps too small to make
// the index again (it drifted) or by a jump (the index is made again) is met.
TEST_F(CellNearIndexTest, AMoveMeetsWhatCameNearFromACrowdedCellItPassedOver) {
  struct Case {
    const char* what;
    float step;
  };
  const Case cases[] = {{"a step within the drift", 15.0f}, {"a jump", 20.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world.ResetElementGrid(8, 8);
    world.ActivateAllCells();
    // Cell (0, 0) holds a crowd up to x 490; the mover stands and stays in cell (1, 0).
    std::vector<CreatureObj*> crowd;
    for (int i = 0; i < 30; ++i)
      crowd.push_back(AddCreature(20.0f + float(i % 6) * 92.0f, 20.0f + float(i / 6) * 92.0f, 1, 8.0f));
    CreatureObj* edge = crowd[23];  // at (480, 296)
    edge->SetPos(490.0f, 300.0f);
    WorldElem* mover = AddElement(560.0f, 300.0f, 10.0f);
    // West by 40: the crowd's edge stays 30 away from where the move ends, the move is free.
    auto tryMove = [&] { return MoveFrom(mover, {560.0f, 300.0f}, 1, true, -40.0f, 0.0f); };
    EXPECT_EQ(tryMove(), 1);
    EXPECT_EQ(mover->GetPos(), (Vec2{520.0f, 300.0f}));
    edge->SetPos(490.0f + c.step, 300.0f);
    EXPECT_EQ(tryMove(), 0);
    EXPECT_EQ(world.GetMoveCollider(), edge);
  }
}

}  // namespace

namespace {

// An element with a contact script that changes another element (the test's own hook stands
// in for what the script does).
class SwitchingPost : public WorldElem {
 public:
  std::function<void()> onContact;
  void OnCollision(WorldElemBase*, int) override {
    if (onContact) onContact();
  }
};

// A post of size 10 at (x, y) added to the world, with the collision script given (none for "").
SwitchingPost* AddPost(WorldCtrl& world, float x, float y, const char* onCollision = "") {
  auto* post = new SwitchingPost();
  post->cfgID = "post";
  post->size = post->movementSize = 10.0f;
  post->x = x;
  post->y = y;
  if (*onCollision) post->onCollision = onCollision;
  world.AddObj(post, 0, false);
  return post;
}

// A move blocked at once by the elements it overlaps slides twice from where it stands; the
// slides take what the first sweep judged of each element (whether it takes part, its radius,
// whether it blocks) only while no contact script or blast ran since. A contact script of the
// first sweep that makes the first blocker stop blocking leaves the slides to the other one.
TEST_F(CellNearIndexTest, TheSlidesOfAJammedMoveSeeWhatTheFirstSweepsContactScriptsChanged) {
  struct Case {
    const char* what;
    std::function<void(WorldElem*)> change;
  };
  const Case cases[] = {
      {"made not solid", [](WorldElem* e) { e->solid = 0; }},
      {"made inactive", [](WorldElem* e) { e->inactive = 1; }},
      {"moved out of the way", [](WorldElem* e) { e->SetPos(e->x + 40.0f, e->y); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world.ResetElementGrid(8, 8);
    world.ActivateAllCells();
    WorldElem* mover = AddElement(100.0f, 100.0f, 10.0f);
    // Both overlap the mover; the first in the cell's list stops the first sweep.
    WorldElem* first = AddElement(115.0f, 100.0f, 8.0f);
    WorldElem* second = AddElement(85.0f, 100.0f, 8.0f);
    // Within the contact skin ahead of the mover: touched at once by every sweep northwards.
    SwitchingPost* post = AddPost(world, 100.0f, 120.2f, "obj[5] = obj[5] + 1;");
    post->onContact = [&] { c.change(first); };
    EXPECT_EQ(world.MoveBy(mover, 0.1f, 0, nullptr, nullptr, false, 0.0f, 3.0f), 0);
    EXPECT_EQ(world.GetMoveCollider(), second);
    EXPECT_EQ(mover->GetPos(), (Vec2{100.0f, 100.0f}));
    // Without the script the first one stops the slides too.
    post->onContact = nullptr;
    first->solid = 1;
    first->inactive = 0;
    first->SetPos(115.0f, 100.0f);
    EXPECT_EQ(world.MoveBy(mover, 0.1f, 0, nullptr, nullptr, false, 0.0f, 3.0f), 0);
    EXPECT_EQ(world.GetMoveCollider(), first);
  }
}

}  // namespace

namespace {

// The second slide of a move held where it stands goes from the same point with the same
// vector as the first: it finds what the first found while no contact script or blast ran
// since. A contact script of the first slide (its vector touches the post, the move's first
// sweep does not) that makes the blocker stop blocking leaves the second slide to the other.
TEST_F(CellNearIndexTest, TheSecondSlideSeesWhatTheFirstSlidesContactScriptsChanged) {
  for (const bool script : {true, false}) {
    SCOPED_TRACE(script ? "with the script" : "without the script");
    world.ResetElementGrid(8, 8);
    world.ActivateAllCells();
    WorldElem* mover = AddElement(100.0f, 100.0f, 10.0f);
    WorldElem* first = AddElement(100.0f, 115.0f, 8.0f);
    WorldElem* second = AddElement(100.0f, 85.0f, 8.0f);
    // South-east, within the contact skin: the move east-north-east leaves it, the slides
    // east approach it.
    const Vec2 towards = Vec2{1.0f, -3.5f} / Length(Vec2{1.0f, -3.5f});
    SwitchingPost* post =
        AddPost(world, 100.0f + towards.x * 20.2f, 100.0f + towards.y * 20.2f, "obj[5] = obj[5] + 1;");
    int touched = 0;
    post->onContact = [&] {
      ++touched;
      if (script) first->solid = 0;
    };
    EXPECT_EQ(world.MoveBy(mover, 0.1f, 0, nullptr, nullptr, false, 3.0f, 1.0f), 0);
    EXPECT_EQ(world.GetMoveCollider(), script ? second : first);
    EXPECT_EQ(mover->GetPos(), (Vec2{100.0f, 100.0f}));
    // Touched by both slides, not by the move's first sweep.
    EXPECT_EQ(touched, 2);
  }
}

}  // namespace

namespace {

// A sweep records at most 16 contacts, in the order found: of twenty posts touched at once,
// the first sixteen of the cell's list are told.
TEST_F(CellNearIndexTest, ASweepTellsTheFirstSixteenContactsItFound) {
  WorldElem* mover = AddElement(100.0f, 100.0f, 10.0f);
  std::vector<int> told;
  for (int i = 0; i < 20; ++i) {
    SwitchingPost* post = AddPost(world, 100.0f, 120.2f);
    post->onContact = [&told, i] { told.push_back(i); };
  }
  EXPECT_EQ(world.MoveBy(mover, 0.1f, 0, nullptr, nullptr, false, 0.0f, 3.0f), 0);
  std::vector<int> first16;
  for (int i = 0; i < 16; ++i) first16.push_back(i);
  EXPECT_EQ(told, first16);
}

}  // namespace

namespace {

// A contact script may end an element that the sweep met after it: that contact is not told,
// whether the contacts before the script's ran nothing or not.
TEST_F(CellNearIndexTest, AContactScriptThatEndsALaterContactLeavesItUntold) {
  for (const int scripted : {0, 1}) {
    SCOPED_TRACE(scripted);
    world.ResetElementGrid(8, 8);
    world.ActivateAllCells();
    WorldElem* mover = AddElement(100.0f, 100.0f, 10.0f);
    // Four posts touched at once, told in the order of the cell's list.
    std::vector<int> told;
    std::vector<SwitchingPost*> posts;
    for (int i = 0; i < 4; ++i) {
      SwitchingPost* post = AddPost(world, 100.0f, 120.2f);
      post->onContact = [&told, i] { told.push_back(i); };
      posts.push_back(post);
    }
    const int ended = posts[2]->objectId;
    posts[size_t(scripted)]->onCollision = "obj[5] = obj[5] + 1;";
    posts[size_t(scripted)]->onContact = [&, scripted] {
      told.push_back(scripted);
      world.DelObj(ended, true);
    };
    EXPECT_EQ(world.MoveBy(mover, 0.1f, 0, nullptr, nullptr, false, 0.0f, 3.0f), 0);
    EXPECT_EQ(told, (std::vector<int>{0, 1, 3}));
  }
}

}  // namespace

namespace {

// A contact script may move another element in the middle of a move: that move meets the
// element whose move is under way (which the first move's gathered crowd leaves out).
TEST_F(CellNearIndexTest, AMoveAContactScriptStartsMeetsTheElementWhoseMoveIsUnderWay) {
  WorldElem* mover = AddElement(100.0f, 100.0f, 10.0f);
  WorldElem* pushed = AddElement(125.0f, 100.0f, 8.0f);
  SwitchingPost* post = AddPost(world, 100.0f, 120.2f, "obj[5] = obj[5] + 1;");
  int moves = 0;
  post->onContact = [&] {
    if (moves++ == 0) world.MoveBy(pushed, 0.1f, 1, nullptr, nullptr, false, -10.0f, 0.0f);
  };
  world.MoveBy(mover, 0.1f, 0, nullptr, nullptr, false, 0.0f, 40.0f);
  EXPECT_GT(moves, 0);
  // Stopped at the mover's edge (10 + 8 and the contact skin from its centre).
  EXPECT_GT(pushed->x, 117.9f);
  EXPECT_LT(pushed->x, 125.0f);
}

}  // namespace

namespace {

// A line traced through a crowded cell meets what a walk of the whole cell meets: the same
// answer, first element hit and hit point, for lines over the whole cell, as placed and after
// the crowd moved by small steps (the index's drift), jumped, grew and took in a newcomer.
TEST_F(CellNearIndexTest, LinesThroughACrowdMeetWhatAWalkOfTheWholeCellMeets) {
  std::vector<WorldElem*> crowd;
  for (int i = 0; i < 60; ++i) {
    WorldElem* e = AddElement(1024.0f + 20.0f + float((i * 37) % 470), 512.0f + 20.0f + float((i * 53) % 470),
                              6.0f + float(i % 4));
    e->solid = 1;
    crowd.push_back(e);
  }
  // The first element of the cell hit along a -> b, the walk of the whole cell in list order.
  auto byWalk = [&](Vec2 a, Vec2 b, WorldElemBase*& hit) {
    float best = 1.0f;
    hit = nullptr;
    auto& list = world.GetGridCell(2, 1)->elements;
    for (int k = 0; k < list.GetCount(); ++k) {
      WorldElem* e = list.GetAt(k)->AsWorldElem();
      if (!e || !e->solid || Length(a - e->GetPos()) <= e->size) continue;
      float u = 0.0f;
      if (SegmentCircleFirstHit(a, b, e->GetPos(), e->size, u) && u < best) {
        best = u;
        hit = e;
      }
    }
    return best;
  };
  auto expectSameAsWalk = [&](const char* when) {
    SCOPED_TRACE(when);
    int hits = 0;
    for (float ax = 1000.0f; ax <= 1560.0f; ax += 61.0f)
      for (float angle = 0.0f; angle < 6.28f; angle += 0.7f)
        for (float length : {5.0f, 40.0f, 150.0f}) {
          const Vec2 a{ax, 512.0f + 260.0f + (ax - 1000.0f) * 0.3f};
          const Vec2 b = a + Vec2{std::cos(angle), std::sin(angle)} * length;
          WorldElemBase* expected = nullptr;
          const float best = byWalk(a, b, expected);
          float point[2] = {0.0f, 0.0f};
          const int free = world.TraceLine(nullptr, point, WorldCtrl::kTraceElements | WorldCtrl::kTraceNonCreatures, 0,
                                           nullptr, -1, -9e9f, a.x, a.y, b.x, b.y);
          ASSERT_EQ(free, best >= 1.0f ? 1 : 0) << "from (" << a.x << ", " << a.y << ") angle " << angle;
          ASSERT_EQ(world.GetTraceHit(), expected);
          ASSERT_EQ(point[0], a.x + (b.x - a.x) * best);
          ASSERT_EQ(point[1], a.y + (b.y - a.y) * best);
          // Without a hit point the trace stops at the first element hit: the answer holds.
          ASSERT_EQ(world.TraceLine(nullptr, nullptr, WorldCtrl::kTraceElements | WorldCtrl::kTraceNonCreatures, 0,
                                    nullptr, -1, -9e9f, a.x, a.y, b.x, b.y),
                    free);
          hits += free ? 0 : 1;
        }
    EXPECT_GT(hits, 20);
  };
  expectSameAsWalk("as placed");
  for (int n = 0; n < 6; ++n)
    for (WorldElem* e : crowd) e->SetPos(e->x + 3.0f, e->y - 3.0f);
  expectSameAsWalk("after small steps");
  crowd[9]->SetPos(1024.0f + 300.0f, 512.0f + 262.0f);
  expectSameAsWalk("after a jump into the lines");
  crowd[4]->size = 90.0f;
  world.NoteElementResized(crowd[4]);
  expectSameAsWalk("after one grew");
  AddElement(1024.0f + 100.0f, 512.0f + 290.0f, 12.0f)->solid = 1;
  expectSameAsWalk("after a newcomer");
}

}  // namespace

namespace {

// A full circle of a sector query in a crowded cell collects every element whose hit radius
// comes within the reach of the origin, as placed and after the crowd moved: the dead among
// them too, whose hit radius is twice their size.
TEST_F(CellNearIndexTest, ASectorInACrowdCollectsEveryElementInReachTheDeadToo) {
  std::vector<CreatureObj*> crowd = AddCrowd(1, 1, 70);
  for (size_t i = 0; i < crowd.size(); i += 3) crowd[i]->dead = 1;
  auto expectEveryOneInReach = [&](const char* when) {
    SCOPED_TRACE(when);
    int collected = 0;
    for (float px = 480.0f; px <= 1080.0f; px += 47.0f)
      for (float py = 480.0f; py <= 1080.0f; py += 53.0f)
        for (float reach : {6.0f, 30.0f, 90.0f}) {
          const Vec2 o{px, py};
          const int count = world.RankInSector(3.14159265f, false, 0.0f, 0, nullptr, px, py, reach, 0.0f);
          std::vector<const WorldElemBase*> found;
          for (int n = 0; n < count; ++n) found.push_back(world.GetCollected(n).element);
          std::sort(found.begin(), found.end());
          std::vector<const WorldElemBase*> expected;
          for (CreatureObj* c : crowd)
            if (!(Length(c->GetPos() - o) - c->GetRadiusForHits() > reach)) expected.push_back(c);
          std::sort(expected.begin(), expected.end());
          ASSERT_EQ(found, expected) << "at (" << px << ", " << py << ") reach " << reach;
          collected += count;
        }
    EXPECT_GT(collected, 100);
  };
  expectEveryOneInReach("as placed");
  for (int n = 0; n < 5; ++n)
    for (CreatureObj* c : crowd) c->SetPos(c->x + 3.0f, c->y + 2.0f);
  expectEveryOneInReach("after small steps");
  crowd[1]->SetPos(512.0f + 250.0f, 512.0f + 250.0f);
  expectEveryOneInReach("after a jump");
}

}  // namespace
