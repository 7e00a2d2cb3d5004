// The item information panel drawn off screen with the demo's texts and the GUI's default
// frame and font, compared with a stored image.
#include <gtest/gtest.h>

#include <string>

#include "../../engine/gui/GuiWidgetSupport.h"
#include "core/TextDatabase.h"
#include "game/control/GameConfig.h"
#include "game/control/Localisation.h"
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
    g_GameConfig.SetString("DatabaseFile", (std::string(BRASK_BUILD_DATA_DIR) + "/lang/en/localisation.db").c_str());
    OpenLocalisationDatabase();
  }
  void TearDown() override {
    CloseLocalisationDatabase();
    g_GameConfig.SetString("DatabaseFile", "lang\\LANG\\localisation.db");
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

#endif

}  // namespace
