// The game's item: made by the game's controller, copied with its sockets, strategies and tier,
// and its record: the engine item's record, then the socket names, the strategy names looked
// up in the strategy table, and the tier from version 271 on.
#include "PlainLogTest.h"
#include "game/rules/Item_KX.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "RecordTestSupport.h"
#include "core/File.h"
#include "core/Log.h"
#include "game/data/KI_Strategy.h"
#include "game/rules/KorvexGameCtrl.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Saved(const ItemBase& item, int version = 275) {
  File file;
  file.CreateInMemory(0);
  file.WriteVersion(uint16_t(version));
  EXPECT_TRUE(item.Save(file, 0));
  return Bytes(file.GetBuffer(), file.GetBuffer() + file.GetCurrentSize());
}

// Loads the record; the error thrown, or "" when none. The file must be read to its end.
std::string Load(ItemBase& item, const Bytes& bytes, int version = -1) {
  File file;
  OpenRecordBytes(file, bytes);
  try {
    EXPECT_TRUE(item.Load(file, version, 0));
  } catch (const ErrorMsg& e) {
    return e.message;
  }
  EXPECT_EQ(file.GetPosition(), file.GetCurrentSize());
  return "";
}

// The game's part of the record as its layout has it.
Bytes GameTail(const Item_KX& item, bool withTier) {
  File file;
  file.CreateInMemory(0);
  file.Write(uint16_t(item.socketItems.GetCount()));
  for (int i = 0; i < item.socketItems.GetCount(); ++i) file.WriteString(*item.socketItems.GetAt(i));
  file.Write(uint16_t(item.weaponStrategies.GetCount()));
  for (int i = 0; i < item.weaponStrategies.GetCount(); ++i) file.WriteString(item.weaponStrategies.GetAt(i)->name);
  if (withTier) file.Write(item.tier);
  return Bytes(file.GetBuffer(), file.GetBuffer() + file.GetCurrentSize());
}

class Item_KXTest : public PlainLogTest {
 protected:
  void SetUp() override {
    PlainLogTest::SetUp();
    WriteEmptyAnimationCycles();
  }

  static KI_Strategy* AddStrategy(KorvexGameCtrl& ctrl, const char* name) {
    KI_Strategy* strategy = ctrl.GetWorld().strategyEntries.Insert(name);
    strategy->name = name;
    return strategy;
  }
  // A sword with two sockets filled, two strategies and a tier.
  static Item_KX Sword(KorvexGameCtrl& ctrl) {
    Item_KX item;
    item.itemId = "sword";
    item.might = 3.0f;
    item.socketItems.Add(String("ruby"));
    item.socketItems.Add(String("emerald"));
    item.weaponStrategies.Add(AddStrategy(ctrl, "Berserk"));
    item.weaponStrategies.Add(AddStrategy(ctrl, "Guard"));
    item.tier = 3;
    return item;
  }
};

TEST_F(Item_KXTest, TheGamesControllerMakesGameItemsThatCreateTheirOwnKind) {
  KorvexGameCtrl ctrl;
  ItemHolder held;
  ASSERT_NE(dynamic_cast<Item_KX*>(held.get()), nullptr);
  ItemBase* made = held->Create();
  EXPECT_NE(dynamic_cast<Item_KX*>(made), nullptr);
  DeleteItem(made);
}

TEST_F(Item_KXTest, ACopyTakesTheSocketsTheSameStrategiesAndTheTier) {
  KorvexGameCtrl ctrl;
  const Item_KX sword = Sword(ctrl);
  Item_KX copy;
  copy.socketItems.Add(String("old"));
  sword.CopyTo(copy);
  EXPECT_STREQ(copy.itemId.CStr(), "sword");
  ASSERT_EQ(copy.socketItems.GetCount(), 2);
  EXPECT_STREQ(copy.socketItems.GetAt(0)->CStr(), "ruby");
  EXPECT_NE(copy.socketItems.GetAt(0), sword.socketItems.GetAt(0)) << "new strings";
  ASSERT_EQ(copy.weaponStrategies.GetCount(), 2);
  EXPECT_EQ(copy.weaponStrategies.GetAt(1), sword.weaponStrategies.GetAt(1)) << "the same strategies";
  EXPECT_EQ(copy.tier, 3);

  // Into an engine item only the engine item's part goes.
  ItemBase plain;
  sword.CopyTo(plain);
  EXPECT_STREQ(plain.itemId.CStr(), "sword");
  EXPECT_EQ(plain.might, 3.0f);
}

TEST_F(Item_KXTest, TheRecordAddsSocketsStrategyNamesAndTier) {
  KorvexGameCtrl ctrl;
  const Item_KX sword = Sword(ctrl);
  const Bytes saved = Saved(sword);
  // The engine record, then the game's part.
  ItemBase engine;
  sword.CopyTo(engine);
  const Bytes base = Saved(engine);
  ASSERT_GT(saved.size(), base.size());
  EXPECT_TRUE(std::equal(base.begin(), base.end(), saved.begin()));
  EXPECT_EQ(Bytes(saved.begin() + long(base.size()), saved.end()), GameTail(sword, true));

  Item_KX loaded;
  loaded.socketItems.Add(String("old"));
  loaded.tier = 9;
  EXPECT_EQ(Load(loaded, saved), "");
  ASSERT_EQ(loaded.socketItems.GetCount(), 2);
  EXPECT_STREQ(loaded.socketItems.GetAt(1)->CStr(), "emerald");
  ASSERT_EQ(loaded.weaponStrategies.GetCount(), 2);
  EXPECT_EQ(loaded.weaponStrategies.GetAt(0), ctrl.GetWorld().GetStrategyEntry("berserk", false));
  EXPECT_EQ(loaded.tier, 3);
  EXPECT_EQ(Saved(loaded), saved);
}

TEST_F(Item_KXTest, AnUnknownStrategyIsSkippedWithAWarningPerName) {
  KorvexGameCtrl ctrl;
  Item_KX sword = Sword(ctrl);
  KI_Strategy retired;
  retired.name = "Retired";
  sword.weaponStrategies.Add(&retired);
  sword.weaponStrategies.Add(&retired);
  const Bytes saved = Saved(sword);
  Item_KX loaded;
  EXPECT_EQ(Load(loaded, saved), "");
  ASSERT_EQ(loaded.weaponStrategies.GetCount(), 2);
  EXPECT_STREQ(loaded.weaponStrategies.GetAt(1)->name.CStr(), "Guard");
  const std::string log = ReadLog();
  EXPECT_NE(log.find("Item load: strategy 'Retired' unknown"), std::string::npos) << log;
  EXPECT_EQ(CountOf(log, "Item load: strategy 'Berserk' unknown"), 0);
}

TEST_F(Item_KXTest, TheTierIsReadFromVersion271On) {
  KorvexGameCtrl ctrl;
  const Item_KX sword = Sword(ctrl);
  ItemBase engine;
  sword.CopyTo(engine);
  for (int version : {270, 271}) {
    // Records of 270 and 271 end their engine part before the combine flag of 272.
    Bytes record = Saved(engine, version);
    record.pop_back();
    const Bytes tail = GameTail(sword, version >= 271);
    record.insert(record.end(), tail.begin(), tail.end());
    Item_KX loaded;
    loaded.tier = 8;
    EXPECT_EQ(Load(loaded, record), "") << version;
    EXPECT_EQ(loaded.tier, version >= 271 ? 3 : 0) << version;
    EXPECT_EQ(loaded.socketItems.GetCount(), 2) << version;
  }
}

TEST_F(Item_KXTest, SocketAndStrategyCountsBeyondTheRecordAreRefused) {
  KorvexGameCtrl ctrl;
  // An engine item's record (with its version) and then the game's counts.
  const Bytes base = Saved(ItemBase());
  for (const char* which : {"socket", "strategy"}) {
    File file;
    file.CreateInMemory(0);
    file.Write(base.data(), int32_t(base.size()));
    if (std::string(which) == "strategy") file.Write(uint16_t(0));
    file.Write(uint16_t(60000));
    file.WriteString("x");
    Item_KX loaded;
    const std::string message =
        Load(loaded, Bytes(file.GetBuffer(), file.GetBuffer() + file.GetCurrentSize()));
    EXPECT_NE(message.find(std::string("invalid ") + which + " count 60000"), std::string::npos) << message;
    EXPECT_EQ(loaded.socketItems.GetCount(), 0);
  }
}

// With BRASK_WRITE_SEEDS naming a folder, the game item's records are written there: seeds of
// the item record fuzz target.
TEST_F(Item_KXTest, WritesSeedsWhenAsked) {
  const char* folder = std::getenv("BRASK_WRITE_SEEDS");
  if (!folder) GTEST_SKIP() << "BRASK_WRITE_SEEDS not set";
  std::filesystem::create_directories(folder);
  KorvexGameCtrl ctrl;
  const Item_KX sword = Sword(ctrl);
  WriteWholeFile(std::string(folder) + "/item_kx-v275", [&] {
    const Bytes bytes = Saved(sword);
    return std::string(bytes.begin(), bytes.end());
  }());
  // A 270 record: the engine part without the combine flag, the game's part without the tier.
  ItemBase engine;
  sword.CopyTo(engine);
  Bytes old = Saved(engine, 270);
  old.pop_back();
  const Bytes tail = GameTail(sword, false);
  old.insert(old.end(), tail.begin(), tail.end());
  WriteWholeFile(std::string(folder) + "/item_kx-v270", std::string(old.begin(), old.end()));
}

}  // namespace
