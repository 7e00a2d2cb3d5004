// What the demo's hero does in play finds its data: the sound of a picked-up item, his dodge
// cycles to every side, the strategy of a right click without a weapon in his hand, and the
// chat lines that tell of a player who joins or leaves a network game.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DemoGame.h"
#include "DemoTranscript.h"
#include "PlainLogTest.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "game/data/KI_Strategy.h"
#include "game/data/WorldObjectCreateOptions.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/objects/ItemObj.h"

namespace {

class DemoPlayWarningsTest : public PlainLogTest {
 protected:
  void SetUp() override {
    PlainLogTest::SetUp();
    CopyDemoLevels(BRASK_BUILD_DATA_DIR);
    CopyDemoItems(BRASK_BUILD_DATA_DIR);
    std::filesystem::copy_file(std::string(BRASK_BUILD_DATA_DIR) + "/cfg/sounds.cfg", "cfg/sounds.cfg",
                               std::filesystem::copy_options::overwrite_existing);
  }
};

TEST_F(DemoPlayWarningsTest, TheHerosPickUpDodgeAndBareHandedAttackFindTheirData) {
  DemoGame game("levels\\village\\village.cfg", 2026, true);
  auto* hero = dynamic_cast<CreatureObj_KX*>(game.Hero());
  ASSERT_NE(hero, nullptr);

  // The sound that a pick-up queues is a definition of the demo's sounds.
  game.ctrl->LoadSounds();
  EXPECT_NE(game.World().soundDefinitions.Find("ItemPickedUp"), nullptr);

  // The dodges to the left, the right, forwards and backwards each have a cycle.
  for (int type = 149; type <= 152; ++type) {
    SCOPED_TRACE(type);
    EXPECT_TRUE(hero->SetAniCycle(type, 0, false, true));
  }
  const std::string log = ReadWholeFile("logfile.txt");
  EXPECT_EQ(log.find("Invalid dodge cycle set"), std::string::npos) << log;

  // Without a weapon (the hero lays his starting sword aside) the click's attack takes the
  // hero's own strategy.
  if (hero->GetEquipment(0)) hero->UnEquip(0);
  ASSERT_EQ(hero->GetEquipment(0), nullptr);
  KI_Strategy* bare = hero->ChooseWeaponStrategy();
  ASSERT_NE(bare, nullptr) << "no strategy for an attack without a weapon";
  EXPECT_GT(bare->blocks[kEventDefault].GetCount(), 0);
}

// Two of the village's barrel stacks set down side by side share their item's combine key:
// the group pass draws them as one combined object, and the stacks keep existing without a
// scene.
TEST_F(DemoPlayWarningsTest, TheVillagesBarrelStacksAreDrawnAsOneObject) {
  DemoGame game("levels\\village\\village.cfg", 2026, true);
  WorldCtrl& world = game.World();
  const int entry = game.ctrl->FindWorldObjectIndex("Barrel stack");
  ASSERT_GE(entry, 0);
  ItemObj* stacks[2] = {};
  for (int i = 0; i < 2; ++i) {
    WorldObjectCreateOptions options;
    options.hasPos = true;
    options.pos[0] = 2290.0f + 50.0f * float(i);
    options.pos[1] = 1480.0f + 50.0f * float(i);
    stacks[i] = dynamic_cast<ItemObj*>(game.ctrl->CreateWorldObjectFromConfig(entry, options));
    ASSERT_NE(stacks[i], nullptr);
    EXPECT_NE(stacks[i]->combineGroup, 0);
  }
  game.ctrl->CreateGroupObjects();
  ItemObj* combined = nullptr;
  for (int i = 0; i < world.GetElementCount(); ++i)
    if (auto* item = dynamic_cast<ItemObj*>(world.GetElementByOrder(i)); item && item->merged) combined = item;
  for (ItemObj* stack : stacks) EXPECT_EQ(stack->GetScene(), nullptr);
  ASSERT_NE(combined, nullptr);
  EXPECT_NE(combined->GetScene(), nullptr);
  EXPECT_STREQ(combined->cfgID.CStr(), "__combined__Barrel stack");
  // Nothing of the barrels is missing from the data.
  const std::string log = ReadWholeFile("logfile.txt");
  EXPECT_EQ(log.find("arrel"), std::string::npos) << log;
}

// The sounds that the game windows and the hand play (a refusal, a drop, a trade's money, a
// learned skill ...) are definitions of the demo's sounds: a player's first trade or drag
// logged a warning for each.
TEST_F(DemoPlayWarningsTest, TheWindowsAndTheHandPlayDefinedSounds) {
  DemoGame game("levels\\village\\village.cfg", 2026, true);
  game.ctrl->LoadSounds();
  for (const char* name : {"GuiError", "CanNotPickUp", "NoMana", "gui_take_objects_inventory", "gui_use_object",
                           "gui_scrap_object", "ItemAppliedToSocket", "gui_trading_money", "gui_spend_advancepoint",
                           "gui_spend_chooseskill", "ItemDrop1"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(game.World().soundDefinitions.Find(name), nullptr);
  }
}

// In a network game the others are told in the chat when a player joins or leaves: the demo's
// database has both lines.
TEST_F(DemoPlayWarningsTest, AJoiningAndALeavingPlayerAreTold) {
  OpenDemoLocalisation();
  DemoGame game("levels\\village\\village.cfg", 2026, true);
  CreatureObj* hero = game.Hero();
  ASSERT_NE(hero, nullptr);
  hero->SetName(u"Ann");
  game.ctrl->chatMessages.clear();
  game.ctrl->OnPlayerJoined(hero);
  game.ctrl->OnPlayerLeft(hero);
  CloseDemoLocalisation();
  ASSERT_EQ(game.ctrl->chatMessages.size(), 2u);
  EXPECT_EQ(std::u16string(game.ctrl->chatMessages[0].text.CStr()), u"|c5F9Ann has joined the game.");
  EXPECT_EQ(std::u16string(game.ctrl->chatMessages[1].text.CStr()), u"|c5F9Ann has left the game.");
}

}  // namespace
