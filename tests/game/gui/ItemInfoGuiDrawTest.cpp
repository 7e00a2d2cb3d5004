// The item information panel drawn off screen with the demo's texts and the GUI's default
// frame and font, and a socketed item's picture with its socket overlay, compared with stored
// images.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../../engine/gui/GuiWidgetSupport.h"
#include "../rules/DemoTranscript.h"
#include "core/TextDatabase.h"
#include "game/control/GameConfig.h"
#include "game/control/Localisation.h"
#include "game/gui/InventoryGui.h"
#include "game/gui/ItemInfoGui.h"
#include "game/rules/Item_KX.h"

namespace {

// The software OpenGL driver keeps two small blocks of its first draw call unreachable, which
// the leak checker of the sanitizer build reports; the image is checked without it.
#if !defined(__SANITIZE_ADDRESS__)

class ItemInfoGuiDrawTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    InitializeTextDatabase();
    OpenDemoLocalisation();
  }
  void TearDown() override {
    CloseDemoLocalisation();
    ShutdownTextDatabase();
    WidgetTest::TearDown();
  }
};

TEST_F(ItemInfoGuiDrawTest, ACapWithItsAbilitiesAndPrice) {
  Item_KX cap;
  cap.name = "itm_cap";
  cap.equipmentSlot = 1;
  cap.value.value = 7.0f;
  cap.requiresLevel = 3;  // no hero: shown in red
  ItemAbility armour;
  armour.Set(15, 0, 2.0f);
  cap.AddAbility(armour, 0, false);
  ItemAbility speed;
  speed.Set(21, 0, 1.05f);
  cap.AddAbility(speed, 1, false);

  ItemInfoGui panel;
  gui->AddWindow(&panel);
  panel.SetItem(&cap, false, true, 1.0f);
  // Placed beyond the screen's right edge: the draw moves it back inside.
  panel.SetScreenPos(200, 20);
  panel.Show(1);
  Frame();
  EXPECT_EQ(panel.GetPos().x + panel.GetSize().x, kScreenW);
  EXPECT_EQ(panel.GetPos().y, 20);
  EXPECT_EQ(panel.GetSize().x, ItemInfoGui::kMinWidth);
  ExpectImage("item_info_cap", ReadBack(kScreenW, kScreenH), kScreenW, kScreenH);
  gui->GetRoot()->RemoveChild(&panel);
}

// A socketed item's picture in the item windows with the demo's socket overlay pictures: the
// overlay that the footprint and the socket count choose lies over the picture.
// A field that draws one item picture the way the inventory does, sockets shown.
class SocketedItemField : public RVM_GuiField {
 public:
  void Draw() override {
    RVM_GuiField::Draw();
    DrawItemIcon(item, false, showSockets, 255, 10, 10, 10 + 150, 10 + 100);
  }
  Item_KX* item = nullptr;
  bool showSockets = true;
};

class SocketOverlayDrawTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    g_Gfx = gfx.get();
    previous = std::filesystem::current_path();
    std::filesystem::current_path(BRASK_BUILD_DATA_DIR);
    LoadSocketUpgradeIcons();
  }
  void TearDown() override {
    std::filesystem::current_path(previous);
    LoadSocketUpgradeIcons();  // no pictures where the tests run: the overlays go again
    g_Gfx = nullptr;
    WidgetTest::TearDown();
  }
  std::filesystem::path previous;
};

TEST_F(SocketOverlayDrawTest, AThreeByTwoWeaponShowsOneSocketPerSocketCount) {
  // Every overlay the windows name is in the demo's data.
  for (const char* name :
       {"graphics/gui/ui_socket_helmet_upgrade1.png", "graphics/gui/ui_socket_helmet_upgrade2.png",
        "graphics/gui/ui_socket_armor_upgrade1.png", "graphics/gui/ui_socket_armor_upgrade2.png",
        "graphics/gui/ui_socket_armor_upgrade3.png", "graphics/gui/ui_socket_weapon_upgrade1.png",
        "graphics/gui/ui_socket_weapon_upgrade2.png"})
    EXPECT_TRUE(std::filesystem::exists(name)) << name;

  RVM_Texture picture;
  ASSERT_EQ(gfx->CreateTexture(&picture, 150, 100, 4, D3DFMT_A8R8G8B8, 1), 1);
  picture.ColorFill(0xFF304050u);
  Item_KX blade;
  blade.name = "itm_blade";
  blade.dimX = 3, blade.dimY = 2;
  blade.picture = &picture;
  SocketedItemField field;
  field.item = &blade;
  field.SetSize(kScreenW, kScreenH);
  gui->AddWindow(&field);
  field.Show(1);
  // The socket boxes of a 3 x 2 picture at (10, 10, 160, 110) run along its bottom edge from the
  // right: the first at x 110, the second at x 60; the ring of each 20 pixels from its centre.
  auto golden = [&](const std::vector<uint32_t>& pixels, int boxX) {
    const uint32_t p = pixels[size_t((110 - 25) * kScreenW + boxX + 25 + 18)];
    return ((p >> 16) & 0xFF) > 0xA0 && ((p >> 8) & 0xFF) > 0x80 && (p & 0xFF) < 0x60;
  };
  struct Case {
    const char* what;
    int sockets;
    bool showSockets;
    bool first, second;
  } const cases[] = {
      {"no socket", 0, true, false, false},
      {"one socket", 1, true, true, false},
      {"two sockets", 2, true, true, true},
      {"sockets not shown", 2, false, false, false},
  };
  std::vector<uint32_t> twoSockets;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    blade.abilities.Clear();
    if (c.sockets > 0) {
      ItemAbility sockets;
      sockets.Set(107, c.sockets, 0.0f);
      blade.AddAbility(sockets, 0, false);
    }
    ASSERT_EQ(blade.GetSocketCount(), c.sockets);
    field.showSockets = c.showSockets;
    Frame();
    const std::vector<uint32_t> pixels = ReadBack(kScreenW, kScreenH);
    EXPECT_EQ(golden(pixels, 110), c.first);
    EXPECT_EQ(golden(pixels, 60), c.second);
    if (c.sockets == 2 && c.showSockets) twoSockets = pixels;
  }
  ExpectImage("socket_overlay_weapon_two", twoSockets, kScreenW, kScreenH);
  gui->GetRoot()->RemoveChild(&field);
}

#endif

}  // namespace
