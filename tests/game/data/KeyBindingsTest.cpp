// The key bindings of cfg\keys.cfg and the debug scripts of cfg/debugScripts.cfg.
#include <filesystem>

#include "AssetsTestSupport.h"
#include "core/KeyNames.h"
#include "game/control/GameCtrl.h"

namespace {

class KeyBindingsTest : public AssetsTest {
 protected:
  void SetUp() override {
    AssetsTest::SetUp();
    InitializeKeyNames();
  }
  void TearDown() override {
    ShutdownKeyNames();
    AssetsTest::TearDown();
  }
};

TEST_F(KeyBindingsTest, ReadsNamesDescriptionsAndSkipsMalformedLines) {
  Write("cfg/keys.cfg",
        "; a comment line \"Ignored\" = \"A\"\n"
        "\"Inventory\" = \"I\"\n"
        "\"Attack\" = \"LControl Mouse1\"   ; two keys\n"
        "\"Dangling\"\n"                  // no "=": dropped, the next string is a new name
        "\"Map\" = \"Tab\"\n"
        "\"Inventory\" = \"B\"\n"         // the first binding of a name stays
        "\"Unknown\" = \"NoSuchKey\"\n"
        "\"Commented\" ; = \"X\"\n"
        "stray words = \"Y\"\n"
        "\"Last\" = \"F1\"");
  GameCtrl ctrl;
  ctrl.LoadKeys();

  const VirtualKey* inventory = ctrl.FindVirtualKey("inventory");  // names compare without case
  ASSERT_NE(inventory, nullptr);
  EXPECT_EQ(inventory->firstDevice, 1);
  EXPECT_EQ(inventory->firstCode, 23);  // I
  EXPECT_EQ(inventory->secondDevice, 0);
  EXPECT_EQ(inventory->spare, -1);

  const VirtualKey* attack = ctrl.FindVirtualKey("Attack");
  ASSERT_NE(attack, nullptr);
  EXPECT_EQ(attack->firstDevice, 1);
  EXPECT_EQ(attack->firstCode, 29);  // LControl
  EXPECT_EQ(attack->secondDevice, FindKeyByName("Mouse1")->device);
  EXPECT_EQ(attack->secondCode, FindKeyByName("Mouse1")->code);

  EXPECT_EQ(ctrl.FindVirtualKey("Dangling"), nullptr);
  ASSERT_NE(ctrl.FindVirtualKey("Map"), nullptr);
  EXPECT_EQ(ctrl.FindVirtualKey("Map")->firstCode, 15);
  ASSERT_NE(ctrl.FindVirtualKey("Unknown"), nullptr);
  EXPECT_EQ(ctrl.FindVirtualKey("Unknown")->firstDevice, 0);
  EXPECT_EQ(ctrl.FindVirtualKey("Unknown")->firstCode, 0);
  EXPECT_EQ(ctrl.FindVirtualKey("Commented"), nullptr);
  EXPECT_EQ(ctrl.FindVirtualKey("Ignored"), nullptr);
  ASSERT_NE(ctrl.FindVirtualKey("Last"), nullptr);
  EXPECT_EQ(ctrl.FindVirtualKey("Last")->firstCode, 59);

  // A reload starts from an empty table; without the file there are no bindings.
  std::filesystem::remove("cfg/keys.cfg");
  ctrl.LoadKeys();
  EXPECT_EQ(ctrl.FindVirtualKey("Inventory"), nullptr);
}

TEST_F(KeyBindingsTest, ANameTheTableCannotHoldIsAnErrorAtItsFileAndLine) {
  Write("cfg/keys.cfg", "; bindings\n\"Inventory\" = \"I\"\n\n\"\x82nventory\" = \"C\"\n");
  GameCtrl ctrl;
  EXPECT_EQ(ErrorOf([&] { ctrl.LoadKeys(); }),
            "cfg\\keys.cfg: Character in name string out of range: -126 at line 4");
  EXPECT_TRUE(Logged("Error:TextDataFileReader: cfg\\keys.cfg: Character in name string out of range: -126 at line 4"));
  EXPECT_FALSE(Logged("Error:SearchTree: Character in name string out of range: -126"));
}

TEST_F(KeyBindingsTest, ParseKeyBindingReportsUnknownNames) {
  VirtualKey key;
  EXPECT_TRUE(ParseKeyBinding(key, "A"));
  EXPECT_EQ(key.firstCode, 30);
  VirtualKey both;
  EXPECT_FALSE(ParseKeyBinding(both, "A Nothing"));
  EXPECT_EQ(both.firstCode, 30);  // the first key stays bound
  EXPECT_EQ(both.secondDevice, 0);
  VirtualKey exact;
  EXPECT_FALSE(ParseKeyBinding(exact, "a"));  // key names compare exactly
}

TEST_F(KeyBindingsTest, DebugScriptsAreReadWhenChangedAndClearedOnReload) {
  GameCtrl ctrl;
  ctrl.LoadDebugScripts();  // no file: nothing
  EXPECT_TRUE(ctrl.GetDebugScript(1).IsEmpty());

  Write("cfg/debugScripts.cfg", "script1=\"first\"\nscript2=\"second\"\nscript9=\"@ninth\"\n");
  ctrl.LoadDebugScripts();
  EXPECT_STREQ(ctrl.GetDebugScript(1).CStr(), "first");
  EXPECT_STREQ(ctrl.GetDebugScript(2).CStr(), "second");
  EXPECT_STREQ(ctrl.GetDebugScript(9).CStr(), "@ninth");
  EXPECT_TRUE(ctrl.GetDebugScript(0).IsEmpty());
  EXPECT_TRUE(ctrl.GetDebugScript(10).IsEmpty());

  // A changed file empties all nine first: a removed script no longer runs.
  Write("cfg/debugScripts.cfg", "; only the third\nscript3=\"third\"\n");
  std::filesystem::last_write_time("cfg/debugScripts.cfg",
                                   std::filesystem::last_write_time("cfg/debugScripts.cfg") + std::chrono::seconds(5));
  ctrl.LoadDebugScripts();
  EXPECT_TRUE(ctrl.GetDebugScript(1).IsEmpty());
  EXPECT_TRUE(ctrl.GetDebugScript(9).IsEmpty());
  EXPECT_STREQ(ctrl.GetDebugScript(3).CStr(), "third");

  // A file that can no longer be opened counts as unchanged.
  std::filesystem::remove("cfg/debugScripts.cfg");
  ctrl.LoadDebugScripts();
  EXPECT_STREQ(ctrl.GetDebugScript(3).CStr(), "third");
}

}  // namespace
