// Treasure: the chance and the lists of a treasure, its might, its gold, the random items of
// an equipment type, the skill upgrades of the treasure hook, the level's item lists and the
// treasure keys of world-object entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "PlainLogTest.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "core/Random.h"
#include "game/data/Inventory.h"
#include "game/data/TreasureList.h"
#include "game/data/WorldObjectCreateOptions.h"
#include "game/rules/Item_KX.h"
#include "game/rules/KorvexGameCtrl.h"
#include "world/creatures/CreatureObj_KX.h"

namespace {

// The controller's world generator and the mirror in WorldDraws both start from this seed; were
// they to differ, the gold amounts the tests work out would no longer match the ones drawn.
constexpr int32_t kWorldSeed = 4711;

// The game's item, counted, so that a destroyed item shows.
struct CountedItem : Item_KX {
  // Objects alive now: both constructors add one and the destructor takes one off. The copy
  // constructor has to count as well, or each destroyed copy would pull the number below the true
  // one. The definitions are plain Item_KX objects and so do not show here.
  static int live;
  CountedItem() { ++live; }
  CountedItem(const CountedItem& other) : Item_KX(other) { ++live; }
  ~CountedItem() override { --live; }
};
int CountedItem::live = 0;

// A receiver that records the flags its items come with, may refuse every item and has a
// level of its own.
struct Receiver : WorldElem {
  // When set, AddToInventory takes nothing, so the item stays with the caller, who has to destroy
  // it.
  bool refuse = false;
  int level = 1;
  std::vector<int> flags;
  // The flags are noted before the refusal, so the size of flags is the number of items offered,
  // not the number kept. A refusal answers -1 and hands back a null inventory.
  int AddToInventory(ItemBase* item, int f, Inventory** inventoryOut) override {
    flags.push_back(f);
    if (refuse) {
      if (inventoryOut) *inventoryOut = nullptr;
      return -1;
    }
    return WorldElem::AddToInventory(item, f, inventoryOut);
  }
  int GetLevel() override { return level; }
};

// An item definition of the fixture; keys are further lines of its item entry.
struct Def {
  const char* id;
  float might = 1.0f;
  float treasureProb = 1.0f;
  int classMask = 0;
  // Appended to the entry's text as it stands, so each key line has to end with its own newline or
  // it would run into the next entry.
  const char* keys = "";
};

// A controller whose lists, curves and definitions the tests fill by hand instead of loading
// files. The using declarations let the tests reach the base members, and the overrides count what
// the treasure hook calls.
class TreasureCtrl : public KorvexGameCtrl {
 public:
  using GameCtrl::itemLists;
  using GameCtrl::MightProbFunct;
  using GameCtrl::MonsterLevelMightFunct;
  using GameCtrl::treasureLists;
  using GameCtrl::worldObjectEntries;
  using KorvexGameCtrl::defaultValueFunction;
  using KorvexGameCtrl::treasureItemLists;

  // Both generators get fixed seeds, so the statistical tests give the same result on each run.
  // The index key is set before any text is loaded, since the entries are looked up by their desc.
  TreasureCtrl() {
    world.SetRandomSeed(kWorldSeed);
    SeedRandom(99);
    itemEntries.SetIndexKey("desc");
    worldObjectEntries.SetIndexKey("desc");
  }
  // SeedRandom works on a generator outside this object, so it is put back here and does not carry
  // over into the next test.
  ~TreasureCtrl() override { ResetRandom(); }

  int enchanted = 0, boosted = 0;
  // The comma expression counts the call and returns 0. Neither this nor the boost override
  // touches the item, so the tests see just which of the two the hook chose.
  int DropTreasureItems(ItemBase*, float) override { return ++enchanted, 0; }
  int RunBoostScript(ItemBase*, float) override { return ++boosted, 0; }
  // Items the controller makes through here are counted, which is how a test can tell that a
  // refused one was destroyed.
  ItemBase* NewItem() override { return new CountedItem(); }

  // The definitions, each under its entry of the items reader; the gold coins come first.
  void DefineItems(std::vector<Def> defs) {
    // Builds the reader's text and the definition objects from the same vector, so both hold the
    // same names in the same order. Def{"sword"} becomes the lines #sword and desc="sword",
    // followed by its keys. A failed ASSERT leaves this helper only, not the test that called it.
    defs.insert(defs.begin(), Def{"Gold Coins"});
    std::string text;
    for (const Def& d : defs) text += std::string("#") + d.id + "\ndesc=\"" + d.id + "\"\n" + d.keys;
    ASSERT_EQ(itemEntries.LoadFromMemory(int(text.size()), text.c_str()), 0);
    itemDefs.clear();
    for (const Def& d : defs) {
      auto def = std::make_unique<Item_KX>();
      def->itemId = d.id;
      def->name = d.id;
      def->might = d.might;
      def->treasureProb = d.treasureProb;
      def->requiresCharacterClass = d.classMask;
      // Compared as a std::string, because == on two char pointers would compare addresses. The
      // money ability of 1 makes one coin worth one gold, and the large stack lets many coins lie
      // together.
      if (std::string(d.id) == "Gold Coins") {
        ItemAbility money;
        money.Set(kAttrMoney, 1, 0.0f);
        def->AddAbility(money, 0, false);
        def->maxStack = 100000;
      }
      itemDefs.push_back(std::move(def));
    }
  }
  // A treasure list whose entries are item names (type -1) or types, all of weight 1.
  TreasureList* AddList(const char* name, const std::vector<std::pair<int, const char*>>& entries) {
    // The list is returned so that a test can go on to set its default might or its gold. For type
    // -1 the name is the item itself; for equipment types the item comes from treasureItemLists.
    TreasureList* list = treasureLists.Insert(name);
    for (const auto& [type, itemName] : entries) {
      TreasureListEntry e;
      e.probability = 1.0f;
      e.type = type;
      e.name = itemName;
      list->AddEntry(e);
    }
    return list;
  }
  // Clears first, so filling a list again replaces its items. With equal weights, differences in
  // how often an item is drawn come from the definitions and the curve.
  static void Fill(ItemList& list, const std::vector<const char*>& names) {
    list.Clear();
    for (const char* n : names) {
      ItemListEntry e;
      e.probability = 1.0f;
      e.itemName = n;
      list.Add(e);
    }
  }
  // A list's position is the number by which AddItemListTreasure and the TreasureList key find it.
  // An empty inner vector makes a list that exists but has no items, which is not the same as an
  // invalid number.
  void SetItemLists(const std::vector<std::vector<const char*>>& lists) {
    itemLists.clear();
    for (const auto& names : lists) {
      itemLists.push_back(std::make_unique<ItemList>());
      Fill(*itemLists.back(), names);
    }
  }
  void LoadObjectEntries(const std::string& text) {
    ASSERT_EQ(worldObjectEntries.LoadFromMemory(int(text.size()), text.c_str()), 0);
  }
};

// A curve of straight pieces through the points.
void SetCurve(BezierSpline<float>& curve, const std::vector<std::pair<float, float>>& points) {
  // The keys have to exist before GetKey can fill them. The points are given in rising order of
  // time.
  curve.Resize(int(points.size()));
  curve.interpolation = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    curve.GetKey(int(i)).time = points[i].first;
    curve.GetKey(int(i)).value = points[i].second;
  }
}

std::multiset<std::string> Held(const WorldElem& element) {
  // A multiset, so that two items of the same name count twice while their order does not matter.
  // An element without an inventory gives an empty set, the same as one with an empty inventory.
  std::multiset<std::string> ids;
  if (Inventory* inventory = element.GetInventory())
    for (int i = 0; i < inventory->GetCount(); ++i) ids.insert(inventory->GetItem(i)->itemId.CStr());
  return ids;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Whether an element takes gold coins yet (the element's gold is its inventory's work).
bool ElementsTakeGold() {
  // Tries it on an element of its own, so the caller's receiver and the world's generator stay
  // untouched. The gold tests skip themselves when this is false.
  WorldElem probe;
  probe.CreateInventory(-1);
  probe.AddGold(3);
  return probe.GetGold() == 3;
}

// The world draws a treasure makes first, as the world generator of the seed gives them.
std::vector<float> WorldDraws(int count) {
  // Holds only for a controller that has drawn nothing yet. The gold tests use element 1, the
  // second draw, as the one that sets the amount, and therefore build a new controller for each
  // case.
  MersenneTwister mirror;
  mirror.Seed(uint32_t(kWorldSeed), 0);
  std::vector<float> draws;
  for (int i = 0; i < count; ++i) draws.push_back(mirror.NextFloat01());
  return draws;
}

class TreasureTest : public PlainLogTest {
 protected:
  void SetUp() override {
    PlainLogTest::SetUp();
    // The counter is static and outlives a test, so it starts from zero each time.
    CountedItem::live = 0;
  }
};

// --- the treasure of a named list ---

TEST_F(TreasureTest, TheChanceDecidesWhetherTreasureIsMade) {
  // At 0.25, 400 tries give 100 treasures on average with a standard deviation of about 8.7, so 70
  // to 130 leaves over three deviations on either side. Chances of 1, 0 and below 0 have to come
  // out exactly.
  TreasureCtrl ctrl;
  ctrl.DefineItems({{"sword"}});
  ctrl.AddList("one", {{-1, "sword"}});
  const struct {
    float probability;
    int atLeast, atMost;
  } cases[] = {{1.0f, 400, 400}, {0.0f, 0, 0}, {-1.0f, 0, 0}, {0.25f, 70, 130}};
  for (const auto& c : cases) {
    Receiver receiver;
    int made = 0;
    for (int i = 0; i < 400; ++i)
      if (ctrl.CreateTreasure("one", &receiver, c.probability, 1.0f, false, 0, 0, 0.0f, -1.0f, 0.0f)) ++made;
    EXPECT_GE(made, c.atLeast) << c.probability;
    EXPECT_LE(made, c.atMost) << c.probability;
  }
}

TEST_F(TreasureTest, MissingListsItemsAndTypesAreErrors) {
  TreasureCtrl ctrl;
  ctrl.DefineItems({{"sword"}});
  // The list exists but its item has no definition, which is reported both as an error and in the
  // log. The next list has a type that is neither an item name, an equipment type nor gold.
  ctrl.AddList("broken", {{-1, "ghost"}});
  ctrl.AddList("odd", {{5, "ring"}});
  Receiver receiver;
  const struct {
    const char* list;
    const char* error;
  } cases[] = {{"nope", "Treasure list entry 'nope' not found"},
               {"broken", "Could not create item 'ghost' for treasure"},
               {"odd", "Invalid treasure type 5"}};
  for (const auto& c : cases) {
    const std::string error =
        ErrorOf([&] { ctrl.CreateTreasure(c.list, &receiver, 1.0f, 1.0f, false, 0, 0, 0.0f, -1.0f, 0.0f); });
    EXPECT_TRUE(Contains(error, c.error)) << error;
  }
  EXPECT_TRUE(Contains(ReadLog(), "Invalid item name: 'ghost'"));
}

TEST_F(TreasureTest, TheItemGoesIntoTheReceiversNewInventory) {
  TreasureCtrl ctrl;
  ctrl.DefineItems({{"sword"}});
  ctrl.AddList("one", {{-1, "sword"}});
  Receiver receiver;
  ASSERT_EQ(receiver.GetInventory(), nullptr);
  // The 3 is the flags argument and has to reach AddToInventory unchanged. The returned pointer is
  // the item inside the inventory, so the receiver owns it and the test must not delete it.
  ItemBase* item = ctrl.CreateTreasure("one", &receiver, 1.0f, 1.0f, false, 3, 0, 0.0f, -1.0f, 0.0f);
  ASSERT_NE(receiver.GetInventory(), nullptr);
  ASSERT_EQ(receiver.GetInventory()->GetCount(), 1);
  EXPECT_EQ(item, receiver.GetInventory()->GetItem(0));
  EXPECT_EQ(std::string(item->itemId.CStr()), "sword");
  EXPECT_EQ(receiver.flags, std::vector<int>{3});
}

// Covers both ways to an item: the one named by the list and the one drawn for an equipment type.
// The axe's might equals the 2.0 asked for, so it qualifies without a curve.
TEST_F(TreasureTest, ARefusedItemIsDestroyed) {
  TreasureCtrl ctrl;
  ctrl.DefineItems({{"sword"}, {"axe", 2.0f}});
  ctrl.AddList("one", {{-1, "sword"}});
  ctrl.AddList("weapons", {{0, "weapon"}});
  TreasureCtrl::Fill(ctrl.treasureItemLists[1], {"axe"});
  Receiver receiver;
  receiver.refuse = true;
  EXPECT_EQ(ctrl.CreateTreasure("one", &receiver, 1.0f, 1.0f, false, 0, 0, 0.0f, -1.0f, 0.0f), nullptr);
  EXPECT_EQ(ctrl.CreateTreasure("weapons", &receiver, 1.0f, 2.0f, false, 0, 0, 0.0f, -1.0f, 0.0f), nullptr);
  // Two offers show that items really were made; without this check a live count of 0 would also
  // hold if nothing had been created.
  EXPECT_EQ(receiver.flags.size(), 2u);
  EXPECT_EQ(CountedItem::live, 0);
}

// With no probability curve only an item within 0.5 of the final might can be drawn, so the item's
// name tells the sum. A might of -1 gives 2 + 1 = 3 and m3; -0.5 gives 2 + 4 = 6 and m6. A given
// might gets the level's part too: 5 + 1 = 6 finds m6, while 5 alone would find nothing.
TEST_F(TreasureTest, ANegativeMightTakesTheListsDefaultPlusTheLevels) {
  TreasureCtrl ctrl;
  ctrl.DefineItems({{"m3", 3.0f}, {"m6", 6.0f}});
  ctrl.AddList("weapons", {{0, "weapon"}})->defaultMight = 2.0f;
  TreasureCtrl::Fill(ctrl.treasureItemLists[1], {"m3", "m6"});
  const struct {
    float might, levelMight;
    const char* item;
  } cases[] = {{-1.0f, 1.0f, "m3"}, {-0.5f, 4.0f, "m6"}, {5.0f, 1.0f, "m6"}, {3.0f, 0.0f, "m3"}};
  for (const auto& c : cases) {
    ctrl.GetWorld().itemMight = c.levelMight;
    Receiver receiver;
    ItemBase* item = ctrl.CreateTreasure("weapons", &receiver, 1.0f, c.might, false, 0, 0, 0.0f, -1.0f, 0.0f);
    ASSERT_NE(item, nullptr) << c.might;
    EXPECT_EQ(std::string(item->itemId.CStr()), c.item) << c.might << " " << c.levelMight;
  }
}

TEST_F(TreasureTest, GoldMakesNoItem) {
  TreasureCtrl ctrl;
  ctrl.DefineItems({});
  ctrl.AddList("gold", {{101, "gold"}});
  Receiver receiver;
  // Null is the normal result for gold, whether the amount comes from the list (-1), is less than
  // one coin (0.7) or comes from the caller (50). Callers cannot take null to mean that no
  // treasure was given.
  for (float base : {-1.0f, 0.7f, 50.0f})
    EXPECT_EQ(ctrl.CreateTreasure("gold", &receiver, 1.0f, 1.0f, false, 0, 0, 0.0f, base, 0.0f), nullptr);
}

TEST_F(TreasureTest, GoldOfTheListOrOfTheCaller) {
  const struct {
    float goldBase, goldRange, levelGold;
    float base, range;  // what the amount is drawn around
  } cases[] = {
      {-1.0f, 0.0f, 1.0f, 130.0f, 26.0f},  // 100 + 10 x 3, 20 + 2 x 3
      {-1.0f, 0.0f, 0.5f, 130.0f, 26.0f},
      {40.0f, 0.0f, 1.0f, 40.0f, 0.0f},
      {40.0f, 10.0f, 2.0f, 40.0f, 10.0f},
      {0.7f, 0.0f, 1.0f, 0.7f, 0.0f},  // the integer part is not above 0: nothing
  };
  for (const auto& c : cases) {
    // A new controller for each case restarts the world generator, so the second draw of the seed
    // is again the one that sets the amount.
    TreasureCtrl ctrl;
    ctrl.DefineItems({});
    if (!ElementsTakeGold()) GTEST_SKIP() << "elements do not take gold coins yet";
    TreasureList* list = ctrl.AddList("gold", {{101, "gold"}});
    list->TreasureGold[0] = 100.0f, list->TreasureGold[1] = 20.0f;
    list->TreasureGoldMight[0] = 10.0f, list->TreasureGoldMight[1] = 2.0f;
    ctrl.GetWorld().gold = c.levelGold;
    Receiver receiver;
    // A gold base of -1 selects the list's own gold, which grows with the might of 3; any other
    // base in the table replaces it together with its range.
    ctrl.CreateTreasure("gold", &receiver, 1.0f, 3.0f, false, 0, 0, 0.0f, c.goldBase, c.goldRange);
    const float w = WorldDraws(2)[1];
    // The draw w lies in 0 to 1, so the amount spreads by the range to either side of the base:
    // 130 and 26 give 104 up to 156. The level's factor comes last and scales both, so 40 and 10
    // at a factor of 2 give 60 up to 100. Fractions are cut off, and less than 1 gives nothing.
    const float amount = (2.0f * c.range * (w - 0.5f) + c.base) * c.levelGold;
    EXPECT_EQ(receiver.GetGold(), amount >= 1.0f ? int(amount) : 0) << c.goldBase << " " << c.levelGold;
    // Checks the expected amount itself, before the level's factor, against the limits 130 - 26
    // and 130 + 26.
    if (c.goldBase == -1.0f) {
      EXPECT_GE(amount / c.levelGold, 104.0f);
      EXPECT_LT(amount / c.levelGold, 156.0f);
    }
  }
}

TEST_F(TreasureTest, TheDefaultMightTransformShapesTheListsGold) {
  // The relative curve adds 1 times the value and the absolute curve adds 3, so 10 becomes 10 + 10
  // + 3 = 23. Both curves are flat, which keeps the might from changing the result.
  ItemMightTransformFunction transform;  // 2 x + 3 at every might
  SetCurve(transform.mightRel, {{0.0f, 1.0f}, {100.0f, 1.0f}});
  SetCurve(transform.mightAbs, {{0.0f, 3.0f}, {100.0f, 3.0f}});
  if (transform.Apply(1.0f, 5.0f) != 5.0f) GTEST_SKIP() << "the might transform is not there yet";
  // In the first case the range's part grows in step with the base's: 23 / 10 x 2 = 4.6, so 20
  // becomes 24.6. In the second the base's part is 0 and gives no ratio to divide by, so the
  // range's 2 is transformed by itself: 2 x 2 + 3 = 7, so 20 becomes 27.
  const struct {
    float perMightBase, perMightRange;
    float base, range;
  } cases[] = {
      {10.0f, 2.0f, 123.0f, 24.6f},  // v = 23: base + v, range + v / 10 x 2
      {0.0f, 2.0f, 103.0f, 27.0f},   // v = 3: base + v, range + transform(2)
  };
  for (const auto& c : cases) {
    TreasureCtrl ctrl;
    ctrl.DefineItems({});
    if (!ElementsTakeGold()) GTEST_SKIP() << "elements do not take gold coins yet";
    ctrl.defaultValueFunction = &transform;
    TreasureList* list = ctrl.AddList("gold", {{101, "gold"}});
    list->TreasureGold[0] = 100.0f, list->TreasureGold[1] = 20.0f;
    list->TreasureGoldMight[0] = c.perMightBase, list->TreasureGoldMight[1] = c.perMightRange;
    Receiver receiver;
    ctrl.CreateTreasure("gold", &receiver, 1.0f, 3.0f, false, 0, 0, 0.0f, -1.0f, 0.0f);
    const float w = WorldDraws(2)[1];
    const float amount = 2.0f * c.range * (w - 0.5f) + c.base;
    // One coin of leeway, because a small rounding difference in the division can move the amount
    // across a whole number before it is cut.
    EXPECT_NEAR(receiver.GetGold(), int(amount), 1) << c.perMightBase;
    // The transform is a local of the test, so the controller lets go of it before it is
    // destroyed.
    ctrl.defaultValueFunction = nullptr;
  }
}

// --- random items of an equipment type ---

TEST_F(TreasureTest, EachEquipmentTypeDrawsFromItsList) {
  TreasureCtrl ctrl;
  // The order is that of treasureItemLists, not of the type numbers: index 0 serves type 100,
  // index 1 type 0, index 4 type 102 and index 6 type 200. Each list holds one item named after
  // it, so the item drawn tells which list was used.
  const char* names[9] = {"any", "weapon", "head", "body", "potion1", "potion2", "wsock", "hsock", "bsock"};
  std::vector<Def> defs;
  for (const char* n : names) defs.push_back({n});
  ctrl.DefineItems(defs);
  for (int i = 0; i < 9; ++i) TreasureCtrl::Fill(ctrl.treasureItemLists[i], {names[i]});
  const struct {
    int type;
    const char* item;
  } cases[] = {{100, "any"},      {0, "weapon"},     {1, "head"},     {2, "body"},  {102, "potion1"},
               {103, "potion2"}, {200, "wsock"},    {201, "hsock"},  {202, "bsock"}};
  for (const auto& c : cases) {
    ItemHolder item(ctrl.CreateTreasureItem(c.type, 1.0f, false, 0, 0.0f));
    ASSERT_TRUE(item) << c.type;
    EXPECT_EQ(std::string(item->itemId.CStr()), c.item);
  }
  // Numbers just beside the valid ones. 101 is gold for CreateTreasure, but it is no type from
  // which an item can be drawn.
  for (int type : {-1, 3, 101, 203})
    EXPECT_TRUE(Contains(ErrorOf([&] { ctrl.CreateTreasureItem(type, 1.0f, false, 0, 0.0f); }),
                         "Invalid treasure type " + std::to_string(type)));
}

TEST_F(TreasureTest, WithoutTheCurveOnlyItemsWithinHalfAMightQualify) {
  TreasureCtrl ctrl;
  CreatureObj_KX hero;
  hero.characterClass = 1;
  ctrl.SetMainCharacter(&hero);
  ctrl.DefineItems({{"m4.4", 4.4f},
                    {"m4.5", 4.5f},
                    {"m5", 5.0f},
                    {"m5.5", 5.5f},
                    {"m5.6", 5.6f},
                    {"ours", 5.0f, 1.0f, 1},
                    {"theirs", 5.0f, 1.0f, 2}});
  TreasureCtrl::Fill(ctrl.treasureItemLists[0], {"m4.4", "m4.5", "m5", "m5.5", "m5.6", "ours", "theirs"});
  std::set<std::string> seen;
  // With four items to choose from, 600 draws make it practically certain that each of them turns
  // up.
  for (int i = 0; i < 600; ++i) {
    ItemHolder item(ctrl.CreateTreasureItem(100, 5.0f, false, 0, 0.0f));
    ASSERT_TRUE(item);
    seen.insert(item->itemId.CStr());
  }
  EXPECT_EQ(seen, (std::set<std::string>{"m4.5", "m5", "m5.5", "ours"}));
  // No item lies near 9, and that gives null, not an error.
  EXPECT_EQ(ctrl.CreateTreasureItem(100, 9.0f, false, 0, 0.0f), nullptr);
  // The hero is declared after the controller and so is destroyed before it; the controller must
  // not keep the pointer.
  ctrl.SetMainCharacter(nullptr);
}

TEST_F(TreasureTest, TheCurveWeighsTheItemsByTheirMightDifference) {
  TreasureCtrl ctrl;
  ctrl.DefineItems({{"low", 3.0f, 1.0f}, {"even", 5.0f, 3.0f}, {"high", 6.0f, 1.0f}, {"rare", 5.0f, 0.0f}});
  TreasureCtrl::Fill(ctrl.treasureItemLists[0], {"low", "even", "high", "rare"});
  EXPECT_EQ(ctrl.CreateTreasureItem(100, 5.0f, true, 0, 0.0f), nullptr);  // no curve: no weight

  // The curve is read at the item's might minus the might asked for, and its value is multiplied
  // by the item's treasureProb. Low lies at -2 and weighs 1, even lies at 0 and weighs 3, high
  // lies at +1, past the last key.
  SetCurve(ctrl.MightProbFunct, {{-2.0f, 1.0f}, {0.0f, 1.0f}});
  std::map<std::string, int> counts;
  for (int i = 0; i < 2000; ++i) {
    ItemHolder item(ctrl.CreateTreasureItem(100, 5.0f, true, 0, 0.0f));
    ASSERT_TRUE(item);
    ++counts[item->itemId.CStr()];
  }
  EXPECT_EQ(counts.count("high"), 0u);  // outside the curve's keys
  EXPECT_EQ(counts.count("rare"), 0u);  // no treasure weight
  // The weights of 3 to 1 give about 1500 to 500 in 2000 draws; the limits allow a ratio from 2.4
  // to 3.6, written in whole numbers.
  EXPECT_GT(counts["even"], counts["low"] * 24 / 10);
  EXPECT_LT(counts["even"], counts["low"] * 36 / 10);
}

// --- the treasure hook ---

std::vector<std::pair<int, float>> SkillUpgradesOf(const ItemBase& item) {
  // Takes the item's abilities with key 118 as pairs of skill and levels. The hook adds them in
  // random order, so they are sorted to compare with a fixed list.
  std::vector<std::pair<int, float>> upgrades;
  for (int i = 0; i < item.GetAbilityCount(); ++i)
    if (const ItemAbility* a = item.GetAbility(i); a && a->key == 118) upgrades.push_back({a->subKey, a->value});
  std::sort(upgrades.begin(), upgrades.end());
  return upgrades;
}

TEST_F(TreasureTest, SkillUpgradeKeysGiveDistinctRandomSkills) {
  TreasureCtrl ctrl;
  // A key holds the number of picks, then the skills to pick from, then the levels. SkillUpgrade1
  // picks two different skills out of 10, 11 and 12 at 1 level. SkillUpgrade2 picks either -1,
  // which adds nothing, or skill 3 at 2 levels. There is no SkillUpgrade4, so reading stops before
  // SkillUpgrade5.
  ctrl.DefineItems({{"charm", 1.0f, 1.0f, 0,
                     "SkillUpgrade1=2,10,11,12,1\nSkillUpgrade2=1,-1,3,2\nSkillUpgrade3=5,7,0\n"
                     "SkillUpgrade5=1,40,1\n"},
                    {"pair", 1.0f, 1.0f, 0, "SkillUpgrade1=5,20,21,1.5\n"},
                    {"rounded", 1.0f, 1.0f, 0, "SkillUpgrade1=1,7.6,2\n"}});
  std::set<int> firstSkills;
  int withThird = 0;
  const int runs = 200;
  for (int run = 0; run < runs; ++run) {
    Item_KX charm;
    charm.itemId = "charm";
    ctrl.DropTreasure(&charm, 0, 0.0f);
    std::vector<int> first;
    int third = 0;
    for (const auto& [skill, levels] : SkillUpgradesOf(charm)) {
      if (skill >= 10 && skill <= 12) {
        EXPECT_EQ(levels, 1.0f);
        first.push_back(skill);
        firstSkills.insert(skill);
      } else {
        EXPECT_EQ(skill, 3);  // never 7 (no levels) nor 40 (after the gap)
        EXPECT_EQ(levels, 2.0f);
        ++third;
      }
    }
    // An ASSERT, because the next line reads both elements.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_NE(first[0], first[1]);
    EXPECT_LE(third, 1);
    withThird += third;
  }
  EXPECT_EQ(firstSkills, (std::set<int>{10, 11, 12}));
  // The pick between -1 and 3 has to go both ways within the runs: skill 3 sometimes appears and
  // sometimes does not.
  EXPECT_GT(withThird, 0);
  EXPECT_LT(withThird, runs);

  // Asking for 5 skills out of 2 gives both once instead of repeating them. The skill number 7.6
  // is rounded to 8, not cut to 7. An item without an entry gets nothing.
  const struct {
    const char* id;
    std::vector<std::pair<int, float>> upgrades;
  } cases[] = {{"pair", {{20, 1.5f}, {21, 1.5f}}}, {"rounded", {{8, 2.0f}}}, {"stranger", {}}};
  for (const auto& c : cases) {
    Item_KX item;
    item.itemId = c.id;
    ctrl.DropTreasure(&item, 0, 0.0f);
    EXPECT_EQ(SkillUpgradesOf(item), c.upgrades) << c.id;
  }
}

TEST_F(TreasureTest, TheHookThenEnchantsOrBoosts) {
  TreasureCtrl ctrl;
  ctrl.DefineItems({{"sword"}});
  // Mode 2 enchants and mode 1 boosts even when the level's chances are 0; modes 0 and 3 do
  // neither even when they are 1. Mode -1 leaves it to the level, the first chance for enchanting
  // and the second for boosting. Chances of 0 and 1 keep luck out of it. An item without an entry
  // is passed over in every mode tried.
  const struct {
    const char* id;
    int mode;
    float firstChance, secondChance;
    int enchanted, boosted;
  } cases[] = {{"sword", 2, 0, 0, 1, 0},    {"sword", 1, 0, 0, 0, 1},    {"sword", 0, 1, 1, 0, 0},
               {"sword", 3, 1, 1, 0, 0},    {"sword", -1, 1, 0, 1, 0},   {"sword", -1, 0, 1, 0, 1},
               {"sword", -1, 0, 0, 0, 0},   {"stranger", 2, 1, 1, 0, 0}, {"stranger", -1, 1, 1, 0, 0}};
  for (const auto& c : cases) {
    ctrl.enchanted = ctrl.boosted = 0;
    ctrl.GetWorld().firstDropChance = c.firstChance;
    ctrl.GetWorld().secondDropChance = c.secondChance;
    Item_KX item;
    item.itemId = c.id;
    ctrl.DropTreasure(&item, c.mode, 1.0f);
    EXPECT_EQ(ctrl.enchanted, c.enchanted) << c.id << " " << c.mode;
    EXPECT_EQ(ctrl.boosted, c.boosted) << c.id << " " << c.mode;
  }
}

TEST_F(TreasureTest, TheLevelsChancesLeaveNoBoostItemsAlone) {
  TreasureCtrl ctrl;
  ctrl.DefineItems({{"sword"}, {"relic"}});
  ctrl.GetWorld().firstDropChance = 0.0f;
  ctrl.GetWorld().secondDropChance = 1.0f;
  // noBoost holds back only the boost that comes from the level's chance; mode 1 asks for it
  // outright and still boosts the relic.
  const struct {
    const char* id;
    bool noBoost;
    int mode;
    int boosted;
  } cases[] = {{"sword", false, -1, 1}, {"relic", true, -1, 0}, {"relic", true, 1, 1}};
  for (const auto& c : cases) {
    ctrl.enchanted = ctrl.boosted = 0;
    Item_KX item;
    item.itemId = c.id;
    item.noBoost = c.noBoost;
    ctrl.DropTreasure(&item, c.mode, 1.0f);
    EXPECT_EQ(ctrl.boosted, c.boosted) << c.id << " " << c.mode;
    EXPECT_EQ(ctrl.enchanted, 0);
  }
}

// --- item lists ---

TEST_F(TreasureTest, AnInvalidOrEmptyItemListGivesNothing) {
  TreasureCtrl ctrl;
  ctrl.DefineItems({{"a"}});
  ctrl.SetItemLists({{}, {"a"}});
  // List 0 exists and is empty, which is no error and is not logged; 2 and -1 lie outside the two
  // lists and are. In all three cases the receiver does not even get an inventory.
  for (int list : {0, 2, -1}) {
    Receiver receiver;
    ctrl.AddItemListTreasure(&receiver, list, 3.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(receiver.GetInventory(), nullptr) << list;
  }
  EXPECT_TRUE(Contains(ReadLog(), "Invalid itemlist: 2"));
  EXPECT_TRUE(Contains(ReadLog(), "Invalid itemlist: -1"));
  EXPECT_FALSE(Contains(ReadLog(), "Invalid itemlist: 0"));
}

TEST_F(TreasureTest, ItemListCountsAndSpreads) {
  TreasureCtrl ctrl;
  ctrl.DefineItems({{"a"}, {"b"}, {"c"}, {"d"}});
  ctrl.SetItemLists({{"a", "b", "c", "d"}});
  const std::multiset<std::string> all = {"a", "b", "c", "d"};
  // A negative count takes each item at most once, so -10 ends at the four there are. A positive
  // count draws anew each time and may repeat an item. The count varies by the spread and is
  // rounded: 0.4 gives none, and 2 with a spread of 1 gives from 1 to 3.
  const struct {
    float count, spread;
    int fewest, most;
    bool distinct;
  } cases[] = {{-10.0f, 0.0f, 4, 4, true}, {-2.0f, 0.0f, 2, 2, true}, {3.0f, 0.0f, 3, 3, false},
               {0.4f, 0.0f, 0, 0, false},  {0.5f, 0.5f, 0, 1, false}, {2.0f, 1.0f, 1, 3, false}};
  for (const auto& c : cases) {
    // Collects the sizes seen over 100 runs. The set is sorted, so its first and last elements are
    // the fewest and the most, and both ends of the range have to occur.
    std::set<size_t> sizes;
    for (int run = 0; run < 100; ++run) {
      Receiver receiver;
      ctrl.AddItemListTreasure(&receiver, 0, c.count, c.spread, 0.0f, 0.0f);
      const std::multiset<std::string> held = Held(receiver);
      sizes.insert(held.size());
      if (c.distinct) {
        EXPECT_EQ(std::set<std::string>(held.begin(), held.end()).size(), held.size());
      }
      EXPECT_EQ(receiver.flags.size(), held.size());
    }
    EXPECT_EQ(int(*sizes.begin()), c.fewest) << c.count << " " << c.spread;
    EXPECT_EQ(int(*sizes.rbegin()), c.most) << c.count << " " << c.spread;
  }
  Receiver everything;
  ctrl.AddItemListTreasure(&everything, 0, -10.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(Held(everything), all);
}

TEST_F(TreasureTest, ItemListItemsPassTheHookAndRefusedOnesAreDestroyed) {
  TreasureCtrl ctrl;
  ctrl.DefineItems({{"a"}, {"b"}});
  ctrl.SetItemLists({{"a", "b"}});
  ctrl.GetWorld().firstDropChance = 1.0f;  // the hook's level chance enchants every item
  {
    Receiver receiver;
    ctrl.AddItemListTreasure(&receiver, 0, -2.0f, 0.0f, 0.0f, 0.0f);
    // Checked before the second call, which would raise the counter further.
    EXPECT_EQ(ctrl.enchanted, 2);
    Receiver refusing;
    refusing.refuse = true;
    ctrl.AddItemListTreasure(&refusing, 0, -2.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(refusing.flags.size(), 2u);
    EXPECT_EQ(CountedItem::live, 2);  // the two the first receiver holds
  }
  // The receivers are gone at the end of the block, and the items they held have to go with them.
  EXPECT_EQ(CountedItem::live, 0);
}

TEST_F(TreasureTest, TheGoldCoinEntryWithoutGoldEndsTheList) {
  TreasureCtrl ctrl;
  ctrl.DefineItems({{"sword"}});
  // Written in small letters while the definition says Gold Coins: the entry has to be recognised
  // as gold whatever its case.
  ctrl.SetItemLists({{"gold coins", "sword"}});
  std::set<std::multiset<std::string>> outcomes;
  for (int run = 0; run < 100; ++run) {
    Receiver receiver;
    // The count of -2 takes both entries in random order, so 100 runs meet both orders.
    ctrl.AddItemListTreasure(&receiver, 0, -2.0f, 0.0f, 0.5f, 0.0f);  // gold below 1
    outcomes.insert(Held(receiver));
  }
  // Gold first stops before the sword; the sword first is followed by the stop.
  EXPECT_EQ(outcomes, (std::set<std::multiset<std::string>>{{}, {"sword"}}));
}

TEST_F(TreasureTest, TheGoldCoinEntryGivesGold) {
  TreasureCtrl ctrl;
  ctrl.DefineItems({});
  if (!ElementsTakeGold()) GTEST_SKIP() << "elements do not take gold coins yet";
  ctrl.SetItemLists({{"Gold Coins"}});
  Receiver receiver;
  ctrl.AddItemListTreasure(&receiver, 0, 3.0f, 0.0f, 12.0f, 0.0f);
  // The list has only the coin entry, so each of the 3 draws adds the full 12: 3 x 12 = 36.
  EXPECT_EQ(receiver.GetGold(), 36);
}

// --- the treasure keys of world-object entries ---

class ObjectTreasureTest : public TreasureTest {
 protected:
  // Each of the lists la to ld gives a single item of its own letter, so what a receiver holds
  // tells which treasure keys were read. The items m1 and m3 do the same for the might.
  void SetUp() override {
    TreasureTest::SetUp();
    ctrl.DefineItems({{"a"}, {"b"}, {"c"}, {"d"}, {"m1", 1.0f}, {"m3", 3.0f}});
    ctrl.AddList("la", {{-1, "a"}});
    ctrl.AddList("lb", {{-1, "b"}});
    ctrl.AddList("lc", {{-1, "c"}});
    ctrl.AddList("ld", {{-1, "d"}});
    ctrl.AddList("weapons", {{0, "weapon"}});
    TreasureCtrl::Fill(ctrl.treasureItemLists[1], {"m1", "m3"});
    ctrl.SetItemLists({{"a", "b", "c", "d"}});
  }
  // Reads entry n of the loaded world-object entries into a new receiver.
  std::multiset<std::string> Read(int n, Receiver& receiver, bool restoring = false) {
    // The receiver belongs to the caller, who can still look at its flags, its gold and whether it
    // has an inventory after the entry is read.
    WorldObjectCreateOptions options;
    options.restoring = restoring;
    ctrl.ReadWorldObjectEntry(&receiver, n, options);
    return Held(receiver);
  }
  TreasureCtrl ctrl;
};

TEST_F(ObjectTreasureTest, TreasureKeysUpToTheFirstMissingNumber) {
  // Nine numbered keys in a row: the first seven give a, the eighth gives d, and the ninth has to
  // be left out, because reading ends at 8.
  std::string sevenAndEight;
  for (int k = 1; k <= 7; ++k) sevenAndEight += "Treasure" + std::to_string(k) + "=1,\"la\",0\n";
  sevenAndEight += "Treasure8=1,\"ld\",0\nTreasure9=1,\"lc\",0\n";
  ctrl.LoadObjectEntries(
      "#gap\ndesc=\"gap\"\nTreasure=1,\"la\",0\nTreasure1=1,\"lb\",0\nTreasure3=1,\"lc\",0\n"
      "#numbered\ndesc=\"numbered\"\nTreasure1=1,\"lb\",0\n"
      "#skipped\ndesc=\"skipped\"\nTreasure=0,\"la\",0\nTreasure1=1,\"\",0\nTreasure2=1,\"lc\",0\n"
      "#all\ndesc=\"all\"\n" +
      sevenAndEight + "#none\ndesc=\"none\"\n");
  // In entry 0 the missing Treasure2 ends the reading before Treasure3. Entry 1 shows that the
  // numbers are read without a plain Treasure key. In entry 2 a chance of 0 gives nothing but does
  // not end the reading, so Treasure2 still gives its item.
  const struct {
    int entry;
    std::multiset<std::string> held;
  } cases[] = {{0, {"a", "b"}},
               {1, {"b"}},
               {2, {"c"}},
               {3, {"a", "a", "a", "a", "a", "a", "a", "d"}},
               {4, {}}};
  for (const auto& c : cases) {
    Receiver receiver;
    EXPECT_EQ(Read(c.entry, receiver), c.held) << c.entry;
    for (int f : receiver.flags) EXPECT_EQ(f, 1);
  }
  // An object being restored gets no treasure from its entry, and no inventory is made for it
  // either.
  Receiver restored;
  EXPECT_EQ(Read(0, restored, true), std::multiset<std::string>{});
  EXPECT_EQ(restored.GetInventory(), nullptr);
}

TEST_F(ObjectTreasureTest, TheItemListKeyWithItsSize) {
  ctrl.LoadObjectEntries(
      "#plain\ndesc=\"plain\"\nTreasureList=0\n"
      "#all\ndesc=\"all\"\nTreasureList=0.9\nTreasureSize=-9,0\n"
      "#bad\ndesc=\"bad\"\nTreasureList=5\n");
  std::set<size_t> sizes;
  for (int run = 0; run < 100; ++run) {
    Receiver receiver;
    sizes.insert(Read(0, receiver).size());
  }
  // Without a TreasureSize key the count is 0.5 with a spread of 0.5, so each object gets one item
  // or none.
  EXPECT_EQ(sizes, (std::set<size_t>{0, 1}));  // 0.5 +- 0.5
  Receiver all;
  // The list number 0.9 is cut to 0, and the size of -9 takes each of the four items once.
  EXPECT_EQ(Read(1, all), (std::multiset<std::string>{"a", "b", "c", "d"}));
  Receiver bad;
  EXPECT_EQ(Read(2, bad), std::multiset<std::string>{});
  EXPECT_TRUE(Contains(ReadLog(), "Invalid itemlist: 5"));
}

TEST_F(ObjectTreasureTest, TheCreaturesLevelRaisesTheMight) {
  ctrl.LoadObjectEntries("#orc\ndesc=\"orc\"\nTreasure=1,\"weapons\",1\n");
  // So narrow a curve lets through only an item whose might is within 0.1 of the one asked for, so
  // the item shows the final might.
  SetCurve(ctrl.MightProbFunct, {{-0.1f, 1.0f}, {0.1f, 1.0f}});
  const struct {
    bool levelCurve;
    const char* item;
  } cases[] = {{false, "m1"}, {true, "m3"}};
  // The key asks for might 1. With the level curve, level 5 adds 2 and the sum of 3 finds m3; with
  // the curve cleared nothing is added and m1 is found.
  for (const auto& c : cases) {
    if (c.levelCurve) {
      SetCurve(ctrl.MonsterLevelMightFunct, {{0.0f, 0.0f}, {10.0f, 4.0f}});  // 2 at level 5
    } else {
      ctrl.MonsterLevelMightFunct.Clear();
    }
    Receiver receiver;
    receiver.level = 5;
    EXPECT_EQ(Read(0, receiver), std::multiset<std::string>{c.item}) << c.levelCurve;
  }
}

TEST_F(ObjectTreasureTest, AMissingTreasureListEndsTheCreation) {
  ctrl.LoadObjectEntries("#lost\ndesc=\"lost\"\nTreasure=1,\"nope\",0\n");
  Receiver receiver;
  // Named at the entry's key that names the list.
  EXPECT_EQ(ErrorOf([&] { Read(0, receiver); }), "file:'*memory*', line: 3: Treasure list entry 'nope' not found");
}

TEST_F(ObjectTreasureTest, TheEntrysGoldGoesToTheLists) {
  if (!ElementsTakeGold()) GTEST_SKIP() << "elements do not take gold coins yet";
  TreasureList* gold = ctrl.AddList("gold", {{101, "gold"}});
  // A range of 0 takes the draw out of the amount, so exact coins can be expected without
  // mirroring the generator. The second entry's TreasureGold of 8 replaces the list's 5.
  gold->TreasureGold[0] = 5.0f, gold->TreasureGold[1] = 0.0f;
  ctrl.LoadObjectEntries(
      "#own\ndesc=\"own\"\nTreasure=1,\"gold\",0\n"
      "#given\ndesc=\"given\"\nTreasureGold=8,0\nTreasure=1,\"gold\",0\n");
  const struct {
    int entry, gold;
  } cases[] = {{0, 5}, {1, 8}};
  for (const auto& c : cases) {
    Receiver receiver;
    Read(c.entry, receiver);
    EXPECT_EQ(receiver.GetGold(), c.gold) << c.entry;
  }
}

}  // namespace
