// The demo village's loot: the game enters its game state in the village with the demo's
// items, treasure lists and item functions; the hero opens the chest and picks up what falls
// out of it, walks to the ruby in the grass and picks it up, and sets it into the rune sword from the
// chest. The hero's inventory is then listed item by item and must match the stored listing;
// the same seed draws the same treasure every run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "DemoGame.h"
#include "DemoLevelsTest.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "game/rules/Item_KX.h"
#include "world/creatures/CreatureObj.h"

namespace {

class VillageLootTest : public DemoLevelsTest {};

// One line per item: entry name, count, value, grid place, sockets and abilities.
std::string Listing(const char* title, Inventory* inventory) {
  std::string out = std::string(title) + "\n";
  if (!inventory) return out + "  (no inventory)\n";
  for (int i = 0; i < inventory->GetCount(); ++i) {
    const ItemBase* item = inventory->GetItem(i);
    if (!item) continue;
    char line[256];
    std::snprintf(line, sizeof line, "  %-16s x%-3d value %4d grid %7d might %.2f", item->itemId.CStr(), item->count,
                  item->GetValue(), item->gridPos, item->might);
    out += line;
    if (const auto* game = dynamic_cast<const Item_KX*>(item)) {
      for (int s = 0; s < game->socketItems.GetCount(); ++s) out += std::string(" socket ") + game->socketItems.GetAt(s)->CStr();
      if (game->tier) out += " tier " + std::to_string(game->tier);
    }
    for (int a = 0; a < item->GetAbilityCount(); ++a) {
      const ItemAbility* ability = item->GetAbility(a);
      if (!ability) continue;
      std::snprintf(line, sizeof line, " [%d/%d %.2f]", ability->key, ability->subKey, ability->value);
      out += line;
    }
    out += "\n";
  }
  return out;
}

WorldElem* ByWorldId(WorldCtrl& world, const char* id) {
  for (int i = 0; i < world.GetElementCount(); ++i)
    if (auto* e = dynamic_cast<WorldElem*>(world.GetElementByOrder(i)); e && e->worldID.EqualsNoCase(id)) return e;
  return nullptr;
}

std::string PlayLoot() {
  DemoGame game("levels\\village\\village.cfg", 2026, true);
  KorvexGameCtrl* ctrl = game.ctrl;
  KorvexGameStateManager* manager = game.manager;
  WorldCtrl& world = game.World();
  std::string trace;
  CreatureObj* hero = ctrl->GetMainCharacter();
  WorldElem* chest = ByWorldId(world, "chest");
  WorldElem* ruby = ByWorldId(world, "ruby");
  if (!hero || !chest || !ruby) {
    trace += std::string("missing:") + (hero ? "" : " hero") + (chest ? "" : " chest") + (ruby ? "" : " ruby") + "\n";
  } else {
    trace += Listing("chest before", chest->GetInventory());
    // The hero walks to the chest and opens it; what it holds falls out around it, and the
    // hero picks every thing up from the ground.
    hero->SetPos(chest->GetPos().x + 60.0f, chest->GetPos().y);
    ctrl->UseObject(chest, hero->objectId, 0);
    for (float t = 0; t < 1.0f; t += 0.05f) manager->Update(0.05f);
    trace += Listing("chest after", chest->GetInventory());
    trace += "picked up around the chest: " + std::to_string(PickUpAround(*ctrl, *hero, chest->GetPos(), 200.0f)) + "\n";
    for (float t = 0; t < 0.5f; t += 0.05f) manager->Update(0.05f);
    // The ruby in the grass.
    hero->SetPos(ruby->GetPos().x + 30.0f, ruby->GetPos().y);
    trace += std::string("pick up ruby: ") + (ctrl->PickUpItem(hero, ruby) ? "yes" : "no") + "\n";
    for (float t = 0; t < 0.5f; t += 0.05f) manager->Update(0.05f);
    trace += std::string("ruby on the ground: ") + (ByWorldId(world, "ruby") ? "yes" : "no") + "\n";
    // The ruby goes into the hand and from there into the rune sword's socket.
    Inventory* backpack = hero->GetInventory();
    const int rubyAt = backpack ? backpack->FindItemByName("itm_ruby") : -1;
    const int swordAt = backpack ? backpack->FindItemByName("itm_runesword") : -1;
    ItemBase* sword = swordAt >= 0 ? backpack->GetEntryObject(swordAt) : nullptr;
    if (rubyAt >= 0 && sword) {
      int position = 0;
      while (backpack->GetSlotIndexAt(position) != rubyAt) ++position;
      ctrl->RemoveInventoryItem(backpack, position, 0);
      ItemBase* inHand = ctrl->GetHandItem(false);
      trace += std::string("ruby set into the rune sword: ") + (ctrl->ApplyItemToSocket(sword, inHand) ? "yes" : "no") + "\n";
      ctrl->ClearItemDrag();
    } else {
      trace += "no ruby or rune sword in the backpack\n";
    }
    trace += Listing("hero", hero->GetInventory());
  }
  return trace;
}

TEST_F(VillageLootTest, TheHeroLootsTheChestPicksUpTheRubyAndSocketsIt) {
  const std::string trace = PlayLoot();
  const std::string expectedFile = std::string(BRASK_TEST_DATA) + "/village_loot.txt";
  // BRASK_UPDATE_EXPECTED=1 stores the listing as the new expectation.
  if (std::getenv("BRASK_UPDATE_EXPECTED")) WriteWholeFile(expectedFile, trace);
  EXPECT_EQ(trace, ReadWholeFile(expectedFile));
  EXPECT_NE(trace.find("ruby set into the rune sword: yes"), std::string::npos) << trace;
  EXPECT_NE(trace.find("ruby on the ground: no"), std::string::npos) << trace;
  const std::string log = ReadWholeFile("logfile.txt");
  EXPECT_NE(log.find("General Items loaded"), std::string::npos);
  EXPECT_EQ(log.find("Error"), std::string::npos) << log;
}

TEST_F(VillageLootTest, TheSameSeedDrawsTheSameTreasure) { EXPECT_EQ(PlayLoot(), PlayLoot()); }

}  // namespace
