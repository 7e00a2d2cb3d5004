// The controller's members of the view, camera, loading screen and development windows: their
// defaults, their release with the controller, the world clearing, mob scripts and the device
// states that the game's start sets.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "OffscreenDevice.h"
#include "PlainLogTest.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "engine/gfx/RVM_Gfx.h"
#include "game/control/GameCtrl.h"

namespace {

// Opens the members that the controller's own operations use.
class MemberCtrl : public GameCtrl {
 public:
  using GameCtrl::auxTexture;
  using GameCtrl::bumpMapping;
  using GameCtrl::cameraPathAnchor;
  using GameCtrl::cameraPathPosition;
  using GameCtrl::cameraPathYaw;
  using GameCtrl::cameraSmoothing;
  using GameCtrl::combinedSceneData;
  using GameCtrl::consoleUsed;
  using GameCtrl::controllerFlags;
  using GameCtrl::coordinateArrays;
  using GameCtrl::floatTable;
  using GameCtrl::loadingPicture;
  using GameCtrl::loadingProgressBar;
  using GameCtrl::loadingText;
  using GameCtrl::orbitDistance;
  using GameCtrl::orbitPitch;
  using GameCtrl::orbitTargetDistance;
  using GameCtrl::orbitTargetPitch;
  using GameCtrl::orbitYaw;
  using GameCtrl::preloadNames;
  using GameCtrl::subTitleGui;
};

class GameCtrlMembersTest : public PlainLogTest {
 protected:
  void TearDown() override {
    PlainLogTest::TearDown();
    g_NoTextures = 0;
    g_NoBumpMapping = false;
  }
};

TEST_F(GameCtrlMembersTest, ConstructionDefaults) {
  resX = resY = -1;
  MemberCtrl ctrl;
  // Without a graphics object the screen size stays unread.
  EXPECT_EQ(resX, -1);
  EXPECT_EQ(resY, -1);
  EXPECT_FLOAT_EQ(ctrl.cameraSmoothing, 0.2f);
  EXPECT_FLOAT_EQ(ctrl.orbitTargetDistance, 400.0f);
  EXPECT_FLOAT_EQ(ctrl.orbitDistance, 400.0f);
  EXPECT_FLOAT_EQ(ctrl.orbitTargetPitch, 0.5236f);
  EXPECT_FLOAT_EQ(ctrl.orbitPitch, 0.5236f);
  EXPECT_EQ(ctrl.orbitYaw, 0.0f);
  EXPECT_EQ(ctrl.GetCameraPathMode(), 0);
  EXPECT_EQ(ctrl.cameraPathPosition.GetKeyCount(), 0);
  EXPECT_EQ(ctrl.GetScreenFadeSpeed(), 0.0f);
  EXPECT_EQ(ctrl.GetScreenFadeLevel(), 1.0f);
  EXPECT_EQ(ctrl.controllerFlags, 0);
  EXPECT_FALSE(ctrl.UsesWindowsMouseCursor());
  EXPECT_FALSE(ctrl.consoleUsed);
  EXPECT_EQ(ctrl.GetStartPosition(), nullptr);
  EXPECT_TRUE(ctrl.floatTable.IsEmpty());
  EXPECT_TRUE(ctrl.preloadNames.IsEmpty());
  EXPECT_TRUE(ctrl.combinedSceneData.IsEmpty());
  for (auto& array : ctrl.coordinateArrays) EXPECT_TRUE(array.IsEmpty());
  for (int i = 0; i < GameCtrl::kFileListCount; ++i) EXPECT_EQ(ctrl.GetFileList(i).GetCount(), 0);
  for (int i = 0; i < GameCtrl::kTextViewerCount; ++i) EXPECT_EQ(ctrl.GetTextViewer(i).GetLineCount(), 0);
  EXPECT_FALSE(ctrl.loadingPicture.HasData());
  EXPECT_FALSE(ctrl.auxTexture.HasData());
  EXPECT_EQ(ctrl.loadingProgressBar.GetProgress(), 0.0f);
  EXPECT_TRUE(ctrl.loadingText.GetText().IsEmpty());

  // The cursor switch is the flags' second byte; the first stays as it was.
  ctrl.SetWindowsMouseCursor(true);
  EXPECT_TRUE(ctrl.UsesWindowsMouseCursor());
  ctrl.SetWindowsMouseCursor(false);
  EXPECT_FALSE(ctrl.UsesWindowsMouseCursor());

  // A merged-scene record starts with its fixed drawing parameters.
  CombinedSceneData& data = *ctrl.combinedSceneData.GetSlot(ctrl.combinedSceneData.Add());
  EXPECT_EQ(data.drawFlags[3], -2);
  EXPECT_EQ(data.drawFlags[12], 1);
  EXPECT_FLOAT_EQ(data.drawFactors[2], 0.5f);
  EXPECT_EQ(data.combineKey, 0);
  ctrl.ClearCombinedSceneData();
  EXPECT_TRUE(ctrl.combinedSceneData.IsEmpty());
}

// Every engine object of the controller (textures, text viewers, the loading bar and text)
// goes with it; element references let go of their elements whichever dies first.
TEST_F(GameCtrlMembersTest, DestructionReleasesTheEngineObjectsAndReferences) {
  int32_t before = RVM_GetLiveObjectCount();
  auto* ctrl = new MemberCtrl();
  EXPECT_GT(RVM_GetLiveObjectCount(), before);
  ctrl->preloadNames.Add(String("barrel"));
  ctrl->floatTable.Add(2.5f);
  ctrl->combinedSceneData.Add();
  ctrl->GetStartVideos().Add("videos\\intro.bik");
  ctrl->GetTextViewer(GameCtrl::kViewerDebugInfo).AddPrintfLine("fps %i", 60);

  auto* early = new WorldElem(6);
  ctrl->SetStartPosition(early);
  delete early;
  EXPECT_EQ(ctrl->GetStartPosition(), nullptr);

  auto* survivor = new WorldElem(6);
  ctrl->SetStartPosition(survivor);
  ctrl->cameraPathAnchor = survivor;
  delete ctrl;
  EXPECT_EQ(RVM_GetLiveObjectCount(), before);
  EXPECT_EQ(g_GameCtrl, nullptr);
  delete survivor;  // no reference is left to zero
}

TEST_F(GameCtrlMembersTest, TextViewerLines) {
  MemberCtrl ctrl;
  RVM_GuiTextViewerScl& viewer = ctrl.GetTextViewer(GameCtrl::kViewerVariables);
  EXPECT_EQ(viewer.AddPrintfLine("%s = %i", "count", 3), 0);
  EXPECT_EQ(viewer.AddPrintfLine("%s", std::string(9000, 'x').c_str()), 1);
  EXPECT_TRUE(viewer.GetLine(0) == u"count = 3");
  EXPECT_EQ(viewer.GetLine(1).GetLength(), RVM_GuiTextViewerScl::kMaxLineLength);
  EXPECT_TRUE(viewer.NeedsLayout());
  viewer.ClearText();
  EXPECT_EQ(viewer.GetLineCount(), 0);
}

TEST_F(GameCtrlMembersTest, ClearWorldEmptiesTheLevelVariablesAndTheCameraPath) {
  MemberCtrl ctrl;
  ctrl.levelVariables.SetCaseSensitive(false);
  ctrl.levelVariables.AddVariable("doorOpen", kScriptInt, 1);
  ctrl.scriptVariablesGame.gameVariables.AddVariable("questDone", kScriptInt, 1);
  ctrl.SetCameraPathMode(1);
  ctrl.cameraPathPosition.Resize(2);
  ctrl.cameraPathYaw.Resize(2);
  WorldElem anchor(6);
  ctrl.cameraPathAnchor = &anchor;
  ctrl.subTitleGui.Show(true);
  // The world owns its registered elements; the level load deletes them after the clearing.
  ctrl.GetWorld().ResetElementGrid(2, 2);
  ctrl.GetWorld().ActivateAllCells();
  ctrl.GetWorld().AddObj(new WorldElem(6), 0, false);

  ctrl.ClearWorld();
  EXPECT_EQ(ctrl.levelVariables.GetCount(), 0);
  EXPECT_EQ(ctrl.levelVariables.Find("doorOpen"), nullptr);
  EXPECT_TRUE(ctrl.levelVariables.IsCaseSensitive());
  // The game variables live on across levels.
  EXPECT_NE(ctrl.scriptVariablesGame.gameVariables.Find("questDone"), nullptr);
  // The path is emptied but its mode kept.
  EXPECT_EQ(ctrl.GetCameraPathMode(), 1);
  EXPECT_EQ(ctrl.cameraPathPosition.GetKeyCount(), 0);
  EXPECT_EQ(ctrl.cameraPathYaw.GetKeyCount(), 0);
  EXPECT_EQ(ctrl.cameraPathAnchor.Get(), nullptr);
  EXPECT_FALSE(ctrl.subTitleGui.IsVisible());
  // The world keeps its work buffers: its queries still answer after the clearing.
  EXPECT_EQ(ctrl.GetWorld().GetAllObjectsWithinRadius({0.0f, 0.0f}, 100000.0f, nullptr, false), 1);
  ctrl.GetWorld().DeleteAllObjects();
  EXPECT_EQ(ctrl.GetWorld().elements.GetCount(), 0);
}

TEST_F(GameCtrlMembersTest, RunMobScriptRunsInTheWorldAndCopiesItsResult) {
  MemberCtrl ctrl;
  ctrl.scriptObjects[0] = 12;
  // Without a caller the mob script's object stays as it was; apostrophes are quotes.
  EXPECT_EQ(ctrl.RunMobScript("return obj;").intValue, 12);
  ScriptArgument result = ctrl.RunMobScript("return 'flee';");
  EXPECT_EQ(result.type, kScriptString);
  EXPECT_TRUE(result.text == "flee");
  // A copy: the world's next result does not change it.
  ctrl.GetWorld().scriptReturnValue.text = "attack";
  EXPECT_TRUE(result.text == "flee");
  // The inline reader is gone once it finished.
  EXPECT_EQ(ctrl.GetWorld().GetScriptCount(), 0);
}

TEST_F(GameCtrlMembersTest, WithoutADeviceThereIsNoBumpMapping) {
  MemberCtrl ctrl;
  ctrl.InitView();
  EXPECT_FALSE(ctrl.IsBumpMappingOn());
  EXPECT_EQ(ctrl.GetTextureStageCount(), 0);
  std::string log = ReadLog();
  EXPECT_LT(log.find("Shaders loaded\n"), log.find("No bump map support\n"));
  EXPECT_NE(log.find("No bump map support\n"), std::string::npos);
}

// The game's start sets the device states; the view takes bump mapping and the texture
// stages from the device, and NoTextures switches bump mapping off for the program.
class GameCtrlDeviceTest : public GameCtrlMembersTest {
 protected:
  void SetUp() override {
    GameCtrlMembersTest::SetUp();
    device = std::make_unique<OffscreenDevice>(320, 240, false);
    ASSERT_NE(device->window, nullptr);
    // The loading screen's texts use the built-in font, as in the program.
    g_DefaultFont = &font;
    g_Gfx->CreateBuiltinFont(g_DefaultFont, 0xFFFFFFFFu, 0xFFFFFFFFu);
    // The world's graphics read the effect definitions (none here) and make the effect
    // system's particle shader.
    WriteWholeFile("cfg/effects.cfg", "");
    std::filesystem::create_directories("shaders");
    WriteWholeFile("shaders/EffectParticle.fx",
                   "float4x4 B : BillboardMatrix;\nbool U : UseParticlePos;\ntechnique T { pass P { } }\n");
    // The view needs its floor and wall shaders.
    std::filesystem::create_directories("cfg");
    WriteWholeFile("cfg/shaders.cfg",
                   "#f\ndesc=\"Floor\"\nshader=\"floor.fx\"\n#w\ndesc=\"walls\"\nshader=\"walls.fx\"\n");
    WriteWholeFile("floor.fx", "float4 a : GlobalAmbient;\ntechnique T { }\n");
    WriteWholeFile("walls.fx",
                   "float4 a : WallLightScaleFactor; float4 b : WallLightColorArray; float4 c : WallLightDirectionArray;\n"
                   "float4 d : WallSegmentScale; float e : WallSegmentCount; float4 f : WallAmbientCol;\n"
                   "float g : WallMirrorX;\ntechnique T { }\n");
  }
  void TearDown() override {
    g_DefaultFont = nullptr;
    font.Clear();
    device.reset();
    GameCtrlMembersTest::TearDown();
  }
  static uint32_t StageState(int stage, D3DTEXTURESTAGESTATETYPE type) {
    uint32_t value = 0;
    g_Gfx->GetDevice()->GetTextureStageState(uint32_t(stage), type, &value);
    return value;
  }

  std::unique_ptr<OffscreenDevice> device;
  RVM_Font font;
};

// Notes the blending state at the time the settings are read.
class SettingsCtrl : public MemberCtrl {
 public:
  uint32_t blendingAtSettings = 99;
  void LoadSettings() override {
    blendingAtSettings = g_Gfx->GetRenderState(D3DRS_ALPHABLENDENABLE);
    MemberCtrl::LoadSettings();
  }
};

TEST_F(GameCtrlDeviceTest, GameInitSetsTheDeviceStatesBeforeTheSettings) {
  g_Gfx->SetRenderState(D3DRS_LASTPIXEL, 1);
  g_Gfx->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
  WriteWholeFile("cfg/settings.cfg", "");  // the game constants, which the settings step reads
  SettingsCtrl ctrl;
  EXPECT_EQ(resX, g_Gfx->GetScreenWidth());
  EXPECT_EQ(resY, g_Gfx->GetScreenHeight());
  ctrl.GameInit(false);
  EXPECT_EQ(ctrl.blendingAtSettings, 1u);
  EXPECT_EQ(g_Gfx->GetRenderState(D3DRS_LASTPIXEL), 0u);
  EXPECT_EQ(g_Gfx->GetRenderState(D3DRS_ALPHABLENDENABLE), 1u);
  EXPECT_EQ(g_Gfx->GetRenderState(D3DRS_SRCBLEND), uint32_t(D3DBLEND_SRCALPHA));
  EXPECT_EQ(g_Gfx->GetRenderState(D3DRS_DESTBLEND), uint32_t(D3DBLEND_INVSRCALPHA));
  EXPECT_EQ(StageState(0, D3DTSS_COLOROP), uint32_t(D3DTOP_MODULATE));
  EXPECT_EQ(StageState(0, D3DTSS_ALPHAARG1), uint32_t(D3DTA_TEXTURE));
  EXPECT_EQ(StageState(1, D3DTSS_COLOROP), uint32_t(D3DTOP_DISABLE));
}

TEST_F(GameCtrlDeviceTest, InitViewTakesBumpMappingAndStagesFromTheDevice) {
  D3DCAPS9 caps = {};
  g_Gfx->GetCaps(caps);
  {
    MemberCtrl ctrl;
    ctrl.InitView();
    EXPECT_TRUE(ctrl.IsBumpMappingOn());
    EXPECT_EQ(ctrl.GetTextureStageCount(), int(caps.MaxSimultaneousTextures < 4 ? caps.MaxSimultaneousTextures : 4));
    EXPECT_EQ(ReadLog().find("No bump map support"), std::string::npos);
  }
  // NoTextures goes to the graphics object and switches bump mapping off for good.
  g_NoTextures = 1;
  {
    MemberCtrl ctrl;
    ctrl.InitView();
    EXPECT_EQ(g_Gfx->noTextures, 1);
    EXPECT_TRUE(g_NoBumpMapping);
    EXPECT_FALSE(ctrl.IsBumpMappingOn());
  }
  g_NoTextures = 0;
  MemberCtrl next;
  next.InitView();
  EXPECT_FALSE(next.IsBumpMappingOn());
  EXPECT_EQ(g_Gfx->noTextures, 0);
}

}  // namespace
