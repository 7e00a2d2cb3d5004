// The world part read against the configuration of the running game: a light gets the spot
// values its record leaves out from its entry, and an element whose entry has gone comes back
// as an event that carries its place, names and scripts, with the rest of the file read on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "WorldSaveGameSupport.h"
#include "game/data/Inventory.h"
#include "game/data/Item.h"
#include "world/objects/EventObj.h"
#include "world/objects/ItemObj.h"

namespace {

constexpr float kDegrees = 0.017453292f;

// A spot light of the cellar whose entry sets both spot keys.
const char kSpotEntry[] =
    "\n#spot\n"
    "desc=\"Spot\"\n"
    "type=\"light\"\n"
    "col=1,1,1\n"
    "int=20000\n"
    "height=120\n"
    "span=30\n"
    "FallOff=20\n"
    "SpotSize=80\n";

class WorldSaveGameEntriesTest : public DemoLevelsTest {
 protected:
  void SetUp() override {
    DemoLevelsTest::SetUp();
    WriteWholeFile("levels/cellar/objects.cfg", ReadWholeFile("levels/cellar/objects.cfg") + kSpotEntry);
  }
};

VSD_LightIntern* AddSpot(DemoGame& game, float x, float y) {
  const int entry = game.ctrl->FindWorldObjectIndex("Spot");
  EXPECT_GE(entry, 0);
  WorldObjectCreateOptions options;
  options.hasPos = true;
  options.pos[0] = x;
  options.pos[1] = y;
  return dynamic_cast<VSD_LightIntern*>(game.ctrl->CreateWorldObjectFromConfig(entry, options));
}

TEST_F(WorldSaveGameEntriesTest, ALoadedLightTakesItsSpotValuesFromItsEntry) {
  DemoGame first("levels\\cellar\\cellar.cfg", 2026, true);
  WorldCtrl& from = first.World();
  VSD_LightIntern* spot = AddSpot(first, 200.0f, 200.0f);
  ASSERT_NE(spot, nullptr);
  EXPECT_FLOAT_EQ(spot->fallOff, 20.0f * kDegrees);
  EXPECT_FLOAT_EQ(spot->spotSize, 80.0f);
  const int spotId = spot->objectId;
  // A second spot whose entry is gone by the load, and a light made without an entry: both
  // come back with the construction defaults.
  VSD_LightIntern* renamed = AddSpot(first, 300.0f, 200.0f);
  ASSERT_NE(renamed, nullptr);
  renamed->cfgID = "VanishedSpot";
  const int renamedId = renamed->objectId;
  VSD_LightSource plain;
  plain.fallOff = 0.5f;
  plain.spotSize = 99.0f;
  const int plainId = from.AddLight(plain);
  ASSERT_GE(plainId, 0);
  const std::vector<uint8_t> bytes = SaveWorldPart(from);

  DemoGame second("levels\\cellar\\cellar.cfg", 7, true);
  EXPECT_EQ(LoadWorldPart(second, bytes), 0) << "the world part is read to its end";
  WorldCtrl& to = second.World();
  EXPECT_EQ(to.lights.GetCount(), from.lights.GetCount());

  struct Case {
    const char* what;
    int id;
    float fallOff, spotSize;
  };
  const Case cases[] = {
      {"the spot of the entry", spotId, 20.0f * kDegrees, 80.0f},
      {"a spot whose entry is gone", renamedId, 0.17453292f, 50.0f},
      {"a light without an entry", plainId, 0.17453292f, 50.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const VSD_LightIntern* a = from.lights.GetSlot(c.id);
    const VSD_LightIntern* b = to.lights.GetSlot(c.id);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(std::string(b->cfgID.CStr()), std::string(a->cfgID.CStr()));
    EXPECT_FLOAT_EQ(b->fallOff, c.fallOff);
    EXPECT_FLOAT_EQ(b->spotSize, c.spotSize);
    EXPECT_FLOAT_EQ(b->span, a->span);
    EXPECT_FLOAT_EQ(b->x, a->x);
  }
  // The cellar's own torches have no spot keys: they keep the defaults.
  for (int i = 0; i < to.lights.GetCount(); ++i) {
    const VSD_LightIntern* b = to.lights.GetAt(i);
    if (!b->cfgID.EqualsNoCase("Torch")) continue;
    EXPECT_FLOAT_EQ(b->fallOff, 0.17453292f);
    EXPECT_FLOAT_EQ(b->spotSize, 50.0f);
  }
}

// The first element of the world of that type with a configuration entry, not the hero.
WorldElem* FirstOfType(DemoGame& game, int type) {
  WorldCtrl& world = game.World();
  for (int i = 0; i < world.GetElementCount(); ++i) {
    WorldElem* e = world.GetElementByOrder(i);
    if (e->elementType == type && !e->cfgID.IsEmpty() && e != game.Hero() && !e->doNotSave &&
        game.ctrl->FindWorldObjectIndex(e->cfgID.CStr()) >= 0)
      return e;
  }
  return nullptr;
}

TEST_F(WorldSaveGameEntriesTest, AnElementWhoseEntryIsGoneComesBackAsAnEvent) {
  struct Case {
    const char* what;
    int type;
  };
  const Case cases[] = {
      {"a creature", kElemCreature},
      {"an item", kElemItem},
      {"an event", kElemEvent},
  };
  DemoGame first("levels\\cellar\\cellar.cfg", 2026, true);
  for (int i = 0; i < 10; ++i) first.Step(1.0f / 30.0f);
  WorldCtrl& from = first.World();

  struct Expected {
    const Case* c;
    int id;
    std::string name;
    float x, y;
    wString displayName;
    std::string onUse, onDamage, onInit, onUpdate, worldID;
    int32_t party;
    std::vector<std::string> carried;  // the inventory's items
    std::string record;                // the item record's id, empty without one
  };
  std::vector<Expected> expected;
  for (const Case& c : cases) {
    WorldElem* e = FirstOfType(first, c.type);
    if (!e) {
      ADD_FAILURE() << "the cellar holds no " << c.what << " made from an entry";
      continue;
    }
    const std::string name = std::string("Gone") + std::to_string(c.type);
    e->cfgID = name.c_str();
    // Scripts set on the element itself travel in its generic part.
    e->onUse = (name + "Use").c_str();
    e->onUpdate = (name + "Update").c_str();
    // What the element carries travels with it.
    if (!e->GetInventory()) e->CreateInventory(8);
    ItemBase* ruby = first.ctrl->CreateItemByName("itm_ruby", false);
    ASSERT_NE(ruby, nullptr);
    ASSERT_GE(e->GetInventory()->AddItem(ruby), 0);
    std::vector<std::string> carried;
    for (int k = 0; k < e->GetInventory()->GetCount(); ++k)
      carried.push_back(e->GetInventory()->GetItem(k)->itemId.CStr());
    expected.push_back({&c, e->objectId, name, e->x, e->y, e->name, e->onUse.CStr(), e->onDamage.CStr(),
                        e->onInit.CStr(), e->onUpdate.CStr(), e->worldID.CStr(), e->party, carried,
                        e->itemRecord ? e->itemRecord->itemId.CStr() : ""});
  }
  const int elementsBefore = from.GetElementCount();
  const std::vector<uint8_t> bytes = SaveWorldPart(from);

  DemoGame second("levels\\cellar\\cellar.cfg", 7, true);
  ResetLog();
  EXPECT_EQ(LoadWorldPart(second, bytes), 0) << "the records after the placeholders are read";
  WorldCtrl& to = second.World();
  const std::string log = ReadWholeFile("logfile.txt");
  for (const Expected& x : expected) {
    SCOPED_TRACE(x.c->what);
    EXPECT_NE(log.find("Object '" + x.name + "' not found during save game load"), std::string::npos) << log;
    WorldElem* b = to.GetObjSafe(x.id, "test", false);
    ASSERT_NE(b, nullptr) << "the placeholder stands at the element's id";
    EXPECT_EQ(b->elementType, kElemEvent);
    EXPECT_NE(dynamic_cast<EventObj*>(b), nullptr);
    EXPECT_EQ(std::string(b->cfgID.CStr()), x.name);
    EXPECT_FLOAT_EQ(b->x, x.x);
    EXPECT_FLOAT_EQ(b->y, x.y);
    EXPECT_TRUE(b->name == x.displayName);
    EXPECT_EQ(std::string(b->onUse.CStr()), x.onUse);
    EXPECT_EQ(std::string(b->onDamage.CStr()), x.onDamage);
    EXPECT_EQ(std::string(b->onInit.CStr()), x.onInit);
    EXPECT_EQ(std::string(b->onUpdate.CStr()), x.onUpdate);
    EXPECT_EQ(std::string(b->worldID.CStr()), x.worldID);
    EXPECT_EQ(b->party, x.party);
    ASSERT_NE(b->GetInventory(), nullptr);
    std::vector<std::string> carried;
    for (int k = 0; k < b->GetInventory()->GetCount(); ++k)
      carried.push_back(b->GetInventory()->GetItem(k)->itemId.CStr());
    EXPECT_EQ(carried, x.carried);
    EXPECT_EQ(b->GetInventory()->GetOwner(), b);
    EXPECT_EQ(b->itemRecord ? std::string(b->itemRecord->itemId.CStr()) : std::string(), x.record);
  }
  // The grid lists only elements of the world: the scratch elements that read the records
  // left it again.
  std::vector<const WorldElemGridBase*> registered;
  for (int i = 0; i < to.GetElementCount(); ++i) registered.push_back(to.GetElementByOrder(i));
  for (int cx = 0; cx < to.cellsAcross; ++cx)
    for (int cy = 0; cy < to.cellsDown; ++cy) {
      const VSD_GridCell* cell = to.GetGridCell(cx, cy);
      for (int k = 0; cell && k < cell->elements.GetCount(); ++k)
        EXPECT_NE(std::find(registered.begin(), registered.end(), cell->elements.GetAt(k)), registered.end())
            << "cell " << cx << "," << cy;
    }
  // Every other element is there as well, in its own class.
  int kept = 0;
  for (int i = 0; i < from.GetElementCount(); ++i) {
    WorldElem* a = from.GetElementByOrder(i);
    if (!a->ShouldSave(true, true)) continue;
    ++kept;
    WorldElem* b = to.GetObjSafe(a->objectId, "test", false);
    ASSERT_NE(b, nullptr) << a->cfgID.CStr();
    bool replaced = false;
    for (const Expected& x : expected) replaced = replaced || x.id == a->objectId;
    if (!replaced) {
      EXPECT_EQ(b->elementType, a->elementType) << a->cfgID.CStr();
    }
  }
  EXPECT_EQ(to.GetElementCount(), kept);
  EXPECT_EQ(from.GetElementCount(), elementsBefore);
  EXPECT_EQ(to.lights.GetCount(), from.lights.GetCount()) << "the lights after the elements are read";
}

}  // namespace
