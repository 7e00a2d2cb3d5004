// The world drawn as the client draws it: the demo village with its elements through the
// game's level render into the off-screen back buffer, compared with a stored image, the same
// picture after a device reset, and the draw lists of chosen cameras against stored listings
// (which entries, in which pass and in which order). Hand-made draw-list entries check the
// sort and merge rules that the village does not show.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "../../engine/gfx/GfxTestSupport.h"
#include "DemoGame.h"
#include "TestSupport.h"
#include "engine/gfx/RVM_Font.h"
#include "engine/gfx/RVM_ShaderEffect.h"
#include "game/control/GameCtrl.h"
#include "game/data/ShaderTable.h"
#include "world/control/WorldCtrl.h"
#include "engine/scene/RVM_3dScene.h"
#include "game/data/Inventory.h"
#include "world/objects/ItemObj.h"
#include "world/objects/SceneObject.h"

namespace {

template <class... Values>
std::string Format(const char* format, Values... values) {
  char line[256];
  std::snprintf(line, sizeof line, format, values...);
  return line;
}

constexpr int kShotWidth = 320, kShotHeight = 240;
// The picture is drawn with filtering, blending and lighting: more room than a plain quad.
constexpr int kShotTolerance = 6;
constexpr uint32_t kSeed = 2026;

// What the merged draw list of the last frame holds, one line per entry: pass, draw group,
// kind, name and whether it is translucent, in the order in which the passes draw them.
std::string Listing(WorldCtrl& world) {
  std::string out;
  for (int n = 0; n < world.mergedDrawList.GetCount(); ++n) {
    const DrawListData& e = *world.mergedDrawList.GetAt(n);
    const char* pass = e.drawGroup <= WorldCtrl::kPassAHigh ? "A" : "B";
    std::string what;
    if (e.kind == 1) {
      const VSD_WallIntern* wall = world.GetWallChecked(e.wallId);
      what = Format("wall %d", wall ? int(wall->configId) : -1);
    } else if (e.isEffect) {
      what = "effect";
    } else if (auto* element = dynamic_cast<WorldElem*>(e.object)) {
      what = Format("%s %s", element->GetType() == kElemCreature ? "creature" : "item", element->cfgID.CStr());
    }
    out += Format("%s %d %s%s\n", pass, int(e.drawGroup), what.c_str(), e.translucent ? " translucent" : "");
  }
  return out;
}

void ExpectListing(const std::string& name, const std::string& got) {
  const std::string file = std::string(BRASK_TEST_DATA) + "/" + name + ".txt";
  if (std::getenv("BRASK_UPDATE_EXPECTED")) WriteWholeFile(file, got);
  EXPECT_EQ(got, ReadWholeFile(file)) << name;
}

class WorldRenderTest : public GlobalGfxImageTest {
 protected:
  void SetUp() override {
    GlobalGfxImageTest::SetUp();
    // The program's built-in font, which the labels and the message log print with.
    ASSERT_EQ(gfx->CreateBuiltinFont(&font, 0xFF96DCFFu, 0xFF006473u), 1);
    g_DefaultFont = &font;
    CopyDemoFolders(BRASK_BUILD_DATA_DIR, {"cfg", "graphics", "lang", "levels", "models", "shaders"});
    resX = kShotWidth;
    resY = kShotHeight;
    // The program's order: shaders and the world's graphics, then the level.
    try {
      auto* ctrl = static_cast<KorvexGameCtrl*>(CreateKorvexGameCtrl());
      BeforeGraphics(*ctrl);
      ctrl->LoadShaders();
      ctrl->GetWorld().InitGraphics();
      game = std::make_unique<DemoGame>(LevelFile(), kSeed, true, ctrl);
    } catch (const ErrorMsg& error) {
      FAIL() << error.message;
    } catch (const RVM_Error& error) {
      FAIL() << error.text;
    }
    // The level fades in; a second of game settles the camera and the fade.
    for (int i = 0; i < 25; ++i) game->Step(0.04f);
  }
  void TearDown() override {
    game.reset();
    // The shader table outlives the game; its effects belong to this test's device.
    ShaderTable::Instance().Destroy();
    g_DefaultFont = nullptr;
    resX = resY = -1;
    GlobalGfxImageTest::TearDown();
  }
  virtual const char* LevelFile() const { return "levels\\village\\village.cfg"; }
  // The settings the program would have read before its graphics set-up.
  virtual void BeforeGraphics(KorvexGameCtrl& ctrl) { (void)ctrl; }
  WorldCtrl& World() { return game->World(); }
  // One frame as the client draws it, read back.
  std::vector<uint32_t> Shot() {
    gfx->Clear(0xFF000000u);
    gfx->ClearZBuffer();
    game->ctrl->RefreshWorldView();
    gfx->BeginScene();
    game->ctrl->RenderLevel();
    gfx->EndScene();
    return ReadBack(kShotWidth, kShotHeight);
  }
  // Places the camera as the controller does and draws one frame.
  std::vector<uint32_t> LookFrom(Vec3 eye, Vec3 target) {
    World().UpdateCamera(eye, target, Vec3{0, 0, 1});
    return Shot();
  }
  // The well with its bucket on the paved square, the elder and the trader beside it, a house
  // and the pond behind.
  // The element lights settle in the first frame of a new view: the second is the picture.
  std::vector<uint32_t> WellShot() {
    LookFrom(kWellEye, kWellTarget);
    return LookFrom(kWellEye, kWellTarget);
  }
  // After a device reset and the controller's new surfaces, shot() takes the same picture as
  // before it, the stored image.
  template <class Shot>
  void ExpectTheSamePictureAfterAReset(Shot shot, const char* image) {
    const std::vector<uint32_t> before = shot();
    ASSERT_EQ(gfx->ResetDevice(-1), 1);
    game->ctrl->RecreateSurfaces();
    const std::vector<uint32_t> after = shot();
    int different = 0;
    for (size_t i = 0; i < before.size(); ++i) different += before[i] != after[i];
    EXPECT_EQ(different, 0);
    ExpectImage(image, after, kShotWidth, kShotHeight, kShotTolerance);
  }
  // A camera whose draw list is stored as name: the game's own (own) or one from eye to target.
  struct CameraCase {
    const char* name;
    bool own;
    Vec3 eye, target;
  };
  void ExpectDrawLists(std::initializer_list<CameraCase> cases) {
    for (const CameraCase& c : cases) {
      if (c.own)
        Shot();
      else
        LookFrom(c.eye, c.target);
      ExpectListing(c.name, Listing(World()));
    }
  }
  static constexpr Vec3 kWellEye{1200.0f, 350.0f, 500.0f}, kWellTarget{1200.0f, 800.0f, 0.0f};
  // The chest by the house, seen from the east.
  static constexpr Vec3 kChestEye{750.0f, 1250.0f, 450.0f}, kChestTarget{300.0f, 1350.0f, 0.0f};

  std::unique_ptr<DemoGame> game;
  RVM_Font font;
};

TEST_F(WorldRenderTest, TheVillageIsDrawnWithItsElements) {
  const std::vector<uint32_t> first = WellShot();
  WorldCtrl& world = World();
  EXPECT_GT(world.frameCounts.elements, 0);
  EXPECT_GT(world.frameCounts.walls, 0);
  ExpectImage("world_village", first, kShotWidth, kShotHeight, kShotTolerance);
  EXPECT_EQ(Log().find("Error"), std::string::npos) << Log();
}

TEST_F(WorldRenderTest, AfterADeviceResetTheSamePictureIsDrawn) {
  ExpectTheSamePictureAfterAReset([&] { return WellShot(); }, "world_village");
}

// The draw lists of the game's own camera and of two chosen ones: every listed element has a
// place, walls and elements of group 0 in pass B, the opaque before the translucent.
TEST_F(WorldRenderTest, TheDrawListsOfChosenCamerasAreAsStored) {
  ExpectDrawLists({
      {"village_draw_list_game_camera", true, {}, {}},
      {"village_draw_list_well_from_south", false, kWellEye, kWellTarget},
      {"village_draw_list_chest_from_east", false, kChestEye, kChestTarget},
  });
}

// The draw group decides the pass: -100 is drawn before the floor, -99 after it, and the
// groups come in their order.
TEST_F(WorldRenderTest, TheDrawGroupChoosesThePass) {
  struct Case {
    const char* cfgID;
    int16_t group;
  };
  const Case cases[] = {{"Well", -100}, {"Well bucket", -99}, {"Chest", -32768}};
  for (const Case& c : cases)
    for (int i = 0; i < World().GetElementCount(); ++i)
      if (WorldElem* e = World().GetElementByOrder(i); e->cfgID.EqualsNoCase(c.cfgID)) e->sortClass = c.group;
  WellShot();
  const std::string listing = Listing(World());
  EXPECT_EQ(listing.find("A -32768 item Chest\nA -100 item Well\nB -99 item Well bucket\n"), 0u) << listing;
}

// Environment objects are drawn by their own walk, never by the element collection: values 1
// and 2 at once before everything else, 3 through the element list, each once.
TEST_F(WorldRenderTest, EnvironmentObjectsAreDrawnOnceByTheirValue) {
  SceneObject* well = nullptr;
  for (int i = 0; i < World().GetElementCount(); ++i)
    if (WorldElem* e = World().GetElementByOrder(i); e->cfgID.EqualsNoCase("Well")) well = dynamic_cast<SceneObject*>(e);
  ASSERT_NE(well, nullptr);
  World().AddAlwaysUpdated(well);
  struct Case {
    uint8_t value;
    size_t listed;
  };
  const Case cases[] = {{1, 0}, {2, 0}, {3, 1}};
  for (const Case& c : cases) {
    well->environmentObject = c.value;
    WellShot();
    const std::string listing = Listing(World());
    size_t count = 0;
    for (size_t at = listing.find("item Well\n"); at != std::string::npos; at = listing.find("item Well\n", at + 1))
      ++count;
    EXPECT_EQ(count, c.listed) << int(c.value) << "\n" << listing;
  }
}

// With the fog of war an element the player has not seen is not drawn, unless the lighting
// debug switch is on; one that waits to be shown is drawn only in the in-game view.
TEST_F(WorldRenderTest, TheFogOfWarLeavesOutWhatThePlayerHasNotSeen) {
  WorldElem* well = nullptr;
  for (int i = 0; i < World().GetElementCount(); ++i)
    if (WorldElem* e = World().GetElementByOrder(i); e->cfgID.EqualsNoCase("Well")) well = e;
  ASSERT_NE(well, nullptr);
  // The village has no fog of war; with it on, the visibility step would mark the well seen
  // again.
  const int fog = World().fogOfWar;
  World().fogOfWar = 1;
  World().visibilitySuspended = true;
  struct Case {
    const char* what;
    uint8_t seen;
    bool lightingOff;
    uint8_t hiddenPending;
    int gameMode;
    bool listed;
  } cases[] = {
      {"seen", 1, false, 0, 0, true},
      {"not seen", 0, false, 0, 0, false},
      {"not seen, lighting debug switch on", 0, true, 0, 0, true},
      {"waiting to be shown, in-game view", 1, false, 1, 0, true},
      {"waiting to be shown, scripted scene", 1, false, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    well->seen = c.seen;
    well->hiddenPending = c.hiddenPending;
    World().lightingOff = c.lightingOff;
    game->ctrl->gameMode = c.gameMode;
    WellShot();
    const std::string listing = Listing(World());
    EXPECT_EQ(listing.find("item Well\n") != std::string::npos, c.listed) << listing;
  }
  game->ctrl->gameMode = 0;
  World().lightingOff = false;
  World().visibilitySuspended = false;
  World().fogOfWar = fog;
}

// The screen fade darkens the whole view; with the element switch off the floor is drawn but
// no element, wall or effect.
TEST_F(WorldRenderTest, TheScreenFadeAndTheElementSwitchChangeThePicture) {
  const std::vector<uint32_t> normal = WellShot();
  auto brightness = [](const std::vector<uint32_t>& pixels) {
    double sum = 0;
    for (uint32_t p : pixels) sum += double((p >> 16) & 0xFF) + double((p >> 8) & 0xFF) + double(p & 0xFF);
    return sum;
  };
  struct Case {
    float fade;
    double lowest, highest;  // the brightness against the normal picture's
  };
  const Case cases[] = {{0.0f, 0.0, 0.0}, {0.5f, 0.4, 0.6}, {1.0f, 0.999, 1.001}};
  for (const Case& c : cases) {
    World().viewFade = c.fade;
    const double ratio = brightness(WellShot()) / brightness(normal);
    EXPECT_GE(ratio, c.lowest) << c.fade;
    EXPECT_LE(ratio, c.highest) << c.fade;
  }
  World().viewFade = 1.0f;
  World().elementsOff = true;
  const std::vector<uint32_t> bare = WellShot();
  EXPECT_EQ(World().frameCounts.elements + World().frameCounts.walls + World().frameCounts.effects, 0);
  EXPECT_GT(brightness(bare), 0.5 * brightness(normal));
  EXPECT_NE(bare, normal);
}

// The development render switches, each alone at the well: no lights (everything fully
// bright), no floor, no walls, the debug display (light markers and element circles) and the
// level drawn as wire frame. Each picture differs from the normal one and is as stored.
TEST_F(WorldRenderTest, EachRenderSwitchDrawsWhatItNames) {
  const std::vector<uint32_t> normal = WellShot();
  struct Case {
    const char* image;
    bool WorldCtrl::*worldSwitch;
    bool wireFrame;
  } const cases[] = {
      {"world_switch_unlit", &WorldCtrl::lightingOff, false},
      {"world_switch_no_floor", &WorldCtrl::floorOff, false},
      {"world_switch_no_walls", &WorldCtrl::wallsOff, false},
      {"world_switch_debug_display", &WorldCtrl::debugDisplay, false},
      {"world_switch_wire_frame", nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    if (c.worldSwitch) World().*c.worldSwitch = true;
    game->ctrl->wireFrame = c.wireFrame;
    const std::vector<uint32_t> shot = WellShot();
    if (c.worldSwitch) World().*c.worldSwitch = false;
    game->ctrl->wireFrame = false;
    EXPECT_NE(shot, normal);
    ExpectImage(c.image, shot, kShotWidth, kShotHeight, kShotTolerance);
  }
  // Every switch off again: the normal picture.
  ExpectImage("world_village", WellShot(), kShotWidth, kShotHeight, kShotTolerance);
}

// The debug display marks an element's collision circle and facing, except for an item whose
// wall box carries its solidity: its walls are its outline.
TEST_F(WorldRenderTest, TheDebugDisplayDrawsNoCircleForAnItemWithAWallBox) {
  ItemObj* well = nullptr;
  for (int i = 0; i < World().GetElementCount(); ++i)
    if (WorldElem* e = World().GetElementByOrder(i); e->cfgID.EqualsNoCase("Well")) well = dynamic_cast<ItemObj*>(e);
  ASSERT_NE(well, nullptr);
  ASSERT_GT(well->size, 0.0f);
  World().debugDisplay = true;
  const std::vector<uint32_t> circled = WellShot();
  well->hasWallBox = 1;
  const std::vector<uint32_t> walled = WellShot();
  well->hasWallBox = 0;
  World().debugDisplay = false;
  auto white = [](const std::vector<uint32_t>& pixels) {
    return std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return (p & 0xFFFFFFu) == 0xFFFFFFu; });
  };
  EXPECT_LT(white(walled), white(circled));
}

// The effects' roll follows the camera's heading change, weighted by how far the up vector
// leans from upright: an upright camera adds nothing, a top-down one its whole turn.
TEST_F(WorldRenderTest, TheEffectRollFollowsTheCameraHeading) {
  struct Case {
    Vec3 firstUp, secondUp;
    float roll;
  };
  const float quarter = 1.5707964f;
  const Case cases[] = {
      {{0, 0, 1}, {0, 0, 1}, 0.0f},
      {{1, 0, 0}, {0, 1, 0}, quarter},
      {{0, 1, 0}, {1, 0, 0}, -quarter},
  };
  for (const Case& c : cases) {
    World().UpdateCamera(kWellEye, kWellTarget, c.firstUp);
    Shot();
    const float before = World().effectRollAngle;
    World().UpdateCamera(kWellEye, kWellTarget, c.secondUp);
    Shot();
    EXPECT_NEAR(World().effectRollAngle - before, c.roll, 1e-4f) << c.secondUp.x << " " << c.secondUp.y;
  }
}

// The full-screen passes after the scene are put in the order of their sets; without
// post-render shaders none is drawn.
TEST_F(WorldRenderTest, ThePostRenderPassesAreSortedAndSkippedWithoutShaders) {
  ShaderParamSet late, early, alsoEarly;
  late.rank = 5;
  early.rank = 1;
  alsoEarly.rank = 1;
  World().postRenderEffects = {{1, &late, "late"}, {1, &early, "early"}, {2, &alsoEarly, "alsoEarly"}};
  game->ctrl->noPRShader = true;
  Shot();
  std::vector<ShaderParamSet*> order;
  for (const VSD_Viewer::PostRenderEffect& e : World().postRenderEffects) order.push_back(e.shader);
  // Equal ranks keep the order they were enabled in.
  EXPECT_EQ(order, (std::vector<ShaderParamSet*>{&early, &alsoEarly, &late}));
  World().postRenderEffects.clear();
}

// A level's post-render effect is a shader of the game's shader configuration, enabled by name:
// while it is enabled the frame goes through its full-screen pass (here a red veil), and it is
// drawn no more once every reference to it has been dropped.
class PostRenderTest : public WorldRenderTest {
 protected:
  void BeforeGraphics(KorvexGameCtrl& ctrl) override {
    (void)ctrl;
    WriteWholeFile("cfg/shaders.cfg", ReadWholeFile("cfg/shaders.cfg") +
                                          "\n#pr_veil\ndesc=\"pr_veil\"\nshader=\"shaders\\veil.fx\"\n");
    WriteWholeFile("shaders/veil.fx",
                   "float4x4 WorldViewProj : WORLDVIEWPROJECTION;\n"
                   "GLSLVertex VeilVS {\n  void main() {\n    gl_Position = WorldViewProj * inPosition;\n"
                   "    vTexCoord = inTexCoord;\n  }\n}\n"
                   "GLSLPixel VeilPS {\n  void main() {\n    outColour = vec4(1.0, 0.0, 0.0, 0.5);\n  }\n}\n"
                   "technique Veil {\n  pass P0 { VertexShader = VeilVS; PixelShader = VeilPS; AlphaBlendEnable = true;"
                   " SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha; ZWriteEnable = false; }\n}\n");
  }
};

TEST_F(PostRenderTest, AnEnabledPostRenderEffectPassesOverTheFrameUntilItIsDisabled) {
  const std::vector<uint32_t> plain = WellShot();
  WorldCtrl& world = World();
  ShaderParamSet* veil = game->ctrl->FindShader("pr_veil");
  ASSERT_NE(veil, nullptr);
  ASSERT_FALSE(veil->invalid);
  world.EnablePostRenderEffect("no such shader");
  EXPECT_TRUE(world.postRenderEffects.empty());
  world.EnablePostRenderEffect("pr_veil");
  world.EnablePostRenderEffect("pr_veil");
  ASSERT_EQ(world.postRenderEffects.size(), 1u);
  EXPECT_EQ(world.postRenderEffects[0].count, 2);
  EXPECT_EQ(world.postRenderEffects[0].shader, veil);
  // The picture turns towards red: red gains on blue, on the mean over its pixels.
  auto redness = [](const std::vector<uint32_t>& shot) {
    double sum = 0.0;
    for (uint32_t p : shot) sum += double((p >> 16) & 0xFF) - double(p & 0xFF);
    return sum / double(shot.size());
  };
  auto redder = [&](const std::vector<uint32_t>& shot) { return redness(shot) > redness(plain) + 40.0; };
  EXPECT_TRUE(redder(WellShot()));
  world.DisablePostRenderEffect("pr_veil");
  EXPECT_TRUE(redder(WellShot()));  // enabled twice: still enabled once
  world.DisablePostRenderEffect("pr_veil");
  EXPECT_TRUE(world.postRenderEffects.empty());
  ExpectImage("world_village", WellShot(), kShotWidth, kShotHeight, kShotTolerance);
}

// The image of the first received item stands in the bottom-right corner, fading out over its
// last half second; the engine's frame draws it after the windows, and only in the game's view.
TEST_F(WorldRenderTest, TheReceivedItemsImageIsDrawnInTheCornerAndFades) {
  RVM_Texture image;
  gfx->CreateTexture(&image, 16, 8, 4, D3DFMT_A8R8G8B8, 1);
  image.ColorFill(0xFFFFFFFFu);
  WorldCtrl& world = World();
  auto cornerShot = [&] {
    gfx->Clear(0xFF000000u);
    gfx->BeginScene();
    gfx->SetBlendMode(9);
    world.DrawCornerImage();
    gfx->EndScene();
    return ReadBack(kShotWidth, kShotHeight);
  };
  auto at = [&](const std::vector<uint32_t>& pixels, int x, int y) { return pixels[size_t(y * kShotWidth + x)]; };
  // The image's place: 398 pixels left of the right edge and 2 above the bottom; a screen 514
  // wide puts it at x 100 .. 115 of the picture, y 230 .. 237.
  resX = 514;
  const int x = 108, y = 234;
  EXPECT_EQ(at(cornerShot(), x, y) & 0xFFFFFFu, 0u);  // no notice, no image
  ItemReceivedData* notice = world.receivedItems.GetSlot(world.receivedItems.Add());
  notice->image = &image;
  notice->remaining = 3.0f;
  const uint32_t full = at(cornerShot(), x, y) & 0xFFu;
  EXPECT_GT(full, 0xF0u);
  EXPECT_EQ(at(cornerShot(), x, kShotHeight - 1) & 0xFFu, 0u);  // below the image
  notice->remaining = 0.25f;  // half alpha
  const uint32_t half = at(cornerShot(), x, y) & 0xFFu;
  EXPECT_NEAR(double(half), 128.0, 8.0);
  game->ctrl->gameMode = 3;
  EXPECT_EQ(at(cornerShot(), x, y) & 0xFFu, 0u);  // not in the game's view
  game->ctrl->gameMode = 0;
  world.receivedItems.Clear();
  resX = kShotWidth;
}

// Over an object of the main pass: its info text 12 pixels above its centre and, under the
// "ShowEditName" option, its editor name 6 above; over a chest that simulates a creature and
// holds something, the pulsing golden loot glint. Neither shows without its cause, and the
// glow pass of the highlight never draws them.
TEST_F(WorldRenderTest, LabelsAndTheLootGlintAreDrawnOverTheObject) {
  ItemObj* chest = nullptr;
  for (int i = 0; i < World().GetElementCount(); ++i)
    if (WorldElem* e = World().GetElementByOrder(i); e->cfgID.EqualsNoCase("Chest")) chest = dynamic_cast<ItemObj*>(e);
  ASSERT_NE(chest, nullptr);
  // The chest seen from the east; the lights settle in the first frame of the view.
  auto ChestShot = [&] {
    LookFrom(kChestEye, kChestTarget);
    return LookFrom(kChestEye, kChestTarget);
  };
  const std::vector<uint32_t> plain = ChestShot();
  auto changed = [&](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int count = 0;
    for (size_t i = 0; i < a.size(); ++i) count += (a[i] & 0xFFFFFFu) != (b[i] & 0xFFFFFFu);
    return count;
  };
  // Text in the label colour of the built-in font, light blue fading to dark teal.
  auto labelPixels = [](const std::vector<uint32_t>& pixels) {
    int count = 0;
    for (uint32_t p : pixels) {
      const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
      count += b > 150 && g > 120 && r < 140;
    }
    return count;
  };
  EXPECT_EQ(changed(plain, ChestShot()), 0) << "the same frame again";

  chest->infoTxt = "Chest of the elder";
  const std::vector<uint32_t> info = ChestShot();
  EXPECT_GT(changed(plain, info), 40);
  EXPECT_GT(labelPixels(info), labelPixels(plain) + 20);
  ExpectImage("world_label_info", info, kShotWidth, kShotHeight, kShotTolerance);
  // The chest drawn on its own in the camera's view: the labels belong to the main pass only,
  // never to the glow pass (bit 0), the pass of bit 1 or the pass without overrides (bit 2).
  for (int flags : {0, 1, 2, 4}) {
    SCOPED_TRACE(flags);
    gfx->Clear(0xFF000000u);
    gfx->ClearZBuffer();
    gfx->BeginScene();
    chest->Draw(chest->GetGroundZ(), flags, true);
    gfx->EndScene();
    const int text = labelPixels(ReadBack(kShotWidth, kShotHeight));
    if (flags == 0)
      EXPECT_GT(text, 20);
    else
      EXPECT_EQ(text, 0);
  }
  chest->infoTxt = "";

  chest->editName = "chest_01";
  EXPECT_EQ(changed(plain, ChestShot()), 0) << "an editor name without the option";
  game->ctrl->engineSettings.showEditName = true;
  const std::vector<uint32_t> edit = ChestShot();
  EXPECT_GT(changed(plain, edit), 20);
  game->ctrl->engineSettings.showEditName = false;
  chest->editName = "";

  // A chest that simulates a creature is drawn on the translucent path: the picture to
  // compare with is its own without loot.
  chest->simulateCreature = 1;
  if (!chest->GetInventory()) chest->CreateInventory(4);
  chest->GetInventory()->Clear(true);
  const std::vector<uint32_t> empty = ChestShot();
  auto* ring = new ItemBase();
  ring->itemId = "Ring";
  chest->GetInventory()->AddItem(ring);
  g_LootGlintDrawn = false;
  const std::vector<uint32_t> glint = ChestShot();
  EXPECT_TRUE(g_LootGlintDrawn);
  EXPECT_GT(changed(empty, glint), 40) << "an empty chest has no glint";
  ExpectImage("world_loot_glint", glint, kShotWidth, kShotHeight, kShotTolerance);

  // An item's own glow sprite takes the place of the loot glint: its colour with its alpha,
  // over the item's glow point, pulsing between three quarters and all of it.
  chest->glowType = 1;
  chest->glowSize = 60.0f;
  chest->glowColor = 0xFF40A0FFu;
  chest->glowPos = Vec3{0.0f, 0.0f, 20.0f};
  const std::vector<uint32_t> glow = ChestShot();
  EXPECT_GT(changed(glint, glow), 40);
  ExpectImage("world_item_glow", glow, kShotWidth, kShotHeight, kShotTolerance);
  chest->glowType = 0;
  chest->simulateCreature = 0;
}

// The message log at the bottom right while the game is shown: the newest of its lines
// uppermost, 14 pixels apart; a line in its last 0.4 s is not printed and lets the lines
// above it slide down.
// An object's added colour ("ColAdd") and the highlight colour of the player's target are
// added to the object's own pixels: they brighten the chest in red and green, leave every
// other pixel of the frame as it was, and are gone again in the next frame without them.
TEST_F(WorldRenderTest, TheAddedColourBrightensTheObjectsOwnPixels) {
  ItemObj* chest = nullptr;
  for (int i = 0; i < World().GetElementCount(); ++i)
    if (WorldElem* e = World().GetElementByOrder(i); e->cfgID.EqualsNoCase("Chest")) chest = dynamic_cast<ItemObj*>(e);
  ASSERT_NE(chest, nullptr);
  // Close to the chest, from the east.
  const Vec3 eye{480.0f, 1310.0f, 180.0f};
  auto ChestShot = [&] {
    LookFrom(eye, kChestTarget);
    return LookFrom(eye, kChestTarget);
  };
  const std::vector<uint32_t> plain = ChestShot();
  struct Change {
    int brighter = 0, darker = 0, bluer = 0;
  };
  auto compare = [&](const std::vector<uint32_t>& got) {
    Change c;
    for (size_t i = 0; i < got.size(); ++i) {
      const auto channel = [](uint32_t p, int shift) { return int((p >> shift) & 0xFF); };
      const int dr = channel(got[i], 16) - channel(plain[i], 16), dg = channel(got[i], 8) - channel(plain[i], 8),
                db = channel(got[i], 0) - channel(plain[i], 0);
      c.brighter += dr >= 0x20 && dg >= 0x10;
      c.darker += dr < 0 || dg < 0;
      c.bluer += db > 2;
    }
    return c;
  };

  // ColAdd=0.4,0.25,0: red 102, green 64 on every pixel of the chest.
  chest->addedColor = 0x00664000u;
  const std::vector<uint32_t> added = ChestShot();
  const Change tinted = compare(added);
  EXPECT_GT(tinted.brighter, 1500);
  EXPECT_EQ(tinted.darker, 0);
  EXPECT_EQ(tinted.bluer, 0);
  ExpectImage("world_chest_added_colour", added, kShotWidth, kShotHeight, kShotTolerance);
  chest->addedColor = 0xff000000u;
  EXPECT_EQ(compare(ChestShot()).brighter, 0) << "the colour stays with the frame that asked for it";

  // "highlight" 2: the highlight colour (0.5, 0.4, 0 in the demo's constants) is added, and the
  // highlight outline lies over the chest (its pulse held at game time 0).
  gfx->gameTimeFunction = [] { return 0.0; };
  chest->highlight = 2;
  const std::vector<uint32_t> highlighted = ChestShot();
  gfx->gameTimeFunction = nullptr;
  EXPECT_GT(compare(highlighted).brighter, tinted.brighter / 2);
  ExpectImage("world_chest_highlighted", highlighted, kShotWidth, kShotHeight, kShotTolerance);
  chest->highlight = 0;
  EXPECT_EQ(compare(ChestShot()).brighter, 0);
  EXPECT_EQ(Log().find("Error"), std::string::npos) << Log();
}

TEST_F(WorldRenderTest, TheMessageLogShowsItsNewestLineUppermost) {
  WorldCtrl& world = World();
  world.logMessages.Clear();
  auto logShot = [&] {
    gfx->Clear(0xFF000000u);
    gfx->BeginScene();
    world.DrawMessageOverlay();
    gfx->EndScene();
    return ReadBack(kShotWidth, kShotHeight);
  };
  // The rows of the picture that hold text.
  auto rows = [](const std::vector<uint32_t>& pixels) {
    std::vector<int> lit(kShotHeight, 0);
    for (int y = 0; y < kShotHeight; ++y)
      for (int x = 0; x < kShotWidth; ++x) lit[size_t(y)] += (pixels[size_t(y * kShotWidth + x)] & 0xFFFFFFu) != 0;
    return lit;
  };
  auto litBetween = [](const std::vector<int>& lit, int from, int to) {
    int count = 0;
    for (int y = from; y < to; ++y) count += lit[size_t(y)];
    return count;
  };
  // A screen 514 wide puts the log's text at x 133 of the picture.
  resX = 514;
  EXPECT_EQ(litBetween(rows(logShot()), 0, kShotHeight), 0) << "an empty log";
  for (const char* text : {"The chest is locked", "Found 12 gold", "The rat dies"})
    world.logMessages.GetSlot(world.logMessages.Add())->text = wString(text), world.logMessages.GetAt(world.logMessages.GetCount() - 1)->remaining = 5.0f;
  const std::vector<uint32_t> three = logShot();
  const std::vector<int> lit = rows(three);
  // Lines at y 216 (the oldest), 202 and 188 (the newest), each under 14 pixels high.
  EXPECT_GT(litBetween(lit, 216, 230), 20);
  EXPECT_GT(litBetween(lit, 202, 216), 20);
  EXPECT_GT(litBetween(lit, 188, 202), 20);
  EXPECT_GT(litBetween(lit, 188, 191), 0) << "the newest line's top";
  EXPECT_EQ(litBetween(lit, 0, 188), 0);
  ExpectImage("world_message_log", three, kShotWidth, kShotHeight, kShotTolerance);
  // The oldest line in its last 0.3 s: not printed, and it takes 10.5 pixels instead of 14,
  // so the two above it stand at 205 and 191.
  world.logMessages.GetAt(0)->remaining = 0.3f;
  const std::vector<int> sliding = rows(logShot());
  EXPECT_EQ(litBetween(sliding, 0, 191), 0);
  EXPECT_GT(litBetween(sliding, 191, 194), 0);
  EXPECT_GT(litBetween(sliding, 205, 219), 20);
  EXPECT_EQ(litBetween(sliding, 219, kShotHeight), 0);
  // Outside the game's view (a menu over it) no log is drawn.
  game->ctrl->gameMode = 3;
  EXPECT_EQ(litBetween(rows(logShot()), 0, kShotHeight), 0);
  game->ctrl->gameMode = 0;
  world.showLogMessages = 0;
  EXPECT_EQ(litBetween(rows(logShot()), 0, kShotHeight), 0) << "the log switched off";
  world.showLogMessages = 1;
  world.logMessages.Clear();
  resX = kShotWidth;
}

// With the controller's info-area picture the log stands on its background: the picture's
// top-left corner at the log area's left edge and 3 pixels below the newest line's top, rising
// with the lines, and the lines clipped to its columns.
TEST_F(WorldRenderTest, TheMessageLogStandsOnItsBackground) {
  WorldCtrl& world = World();
  RVM_Texture& background = game->ctrl->GetInfoAreaBackground();
  ASSERT_EQ(gfx->LoadTexture(&background, "graphics/gui_2/windows/hud_infoarea_bg_315_163.tga"), 1);
  ASSERT_EQ(int(background.GetImageWidth()), 315);
  world.logMessages.Clear();
  auto logShot = [&] {
    gfx->Clear(0xFF000000u);
    gfx->BeginScene();
    world.DrawMessageOverlay();
    gfx->EndScene();
    return ReadBack(kShotWidth, kShotHeight);
  };
  auto lit = [](const std::vector<uint32_t>& pixels, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) count += (pixels[size_t(y * kShotWidth + x)] & 0xFFFFFFu) != 0;
    return count;
  };
  // A screen 514 wide puts the log area's left edge at x 122 of the picture.
  resX = 514;
  EXPECT_EQ(lit(logShot(), 0, 0, kShotWidth, kShotHeight), 0) << "no lines, no background";
  for (const char* text : {"The chest is locked", "The rat dies"}) {
    world.logMessages.GetSlot(world.logMessages.Add())->text = wString(text);
    world.logMessages.GetAt(world.logMessages.GetCount() - 1)->remaining = 5.0f;
  }
  const std::vector<uint32_t> two = logShot();
  // Two lines: the background's top at 233 - 28 = 205, the newest line's text from 202, which
  // the clip keeps whole.
  const int top = kShotHeight - 1 - 6 - 28;
  EXPECT_EQ(lit(two, 0, 0, kShotWidth, top - 3), 0) << "nothing above the newest line";
  EXPECT_GT(lit(two, 122, top - 3, kShotWidth, top), 0) << "the newest line's first rows";
  EXPECT_EQ(lit(two, 0, top, 122, kShotHeight), 0) << "nothing left of the log area";
  EXPECT_EQ(lit(two, 122, top + 10, 124, kShotHeight), 2 * (kShotHeight - top - 10)) << "the background's rim";
  EXPECT_GT(lit(two, 140, top + 4, kShotWidth, kShotHeight), (kShotWidth - 140) * 20) << "its dark body";
  ExpectImage("world_message_log_background", two, kShotWidth, kShotHeight, kShotTolerance);
  world.logMessages.Clear();
  background.Release();
  resX = kShotWidth;
}

// The world's own scene is a backdrop around the eye: a barrel placed ahead of the eye in it
// covers the same part of the picture from two places that look the same way.
TEST_F(WorldRenderTest, TheBackdropSceneIsDrawnAroundTheEye) {
  const Vec3 shift{-400.0f, 300.0f, 0.0f};
  const std::vector<uint32_t> plainHere = WellShot();
  LookFrom(kWellEye + shift, kWellTarget + shift);
  const std::vector<uint32_t> plainThere = LookFrom(kWellEye + shift, kWellTarget + shift);

  RVM_3dScene& backdrop = World().scene;
  ASSERT_EQ(RVM_Gfx::LoadScene(gfx.get(), "graphics/models/barrel.rtx", backdrop, 0), 1);
  // The floor is drawn over the backdrop: the barrel stands above the floor's far edge, 250
  // units from the eye and 20 degrees down (the model in metres, scaled by 30).
  backdrop.Translate(0.0f, 7.83f, -2.85f);
  backdrop.extraScale = {30.0f, 30.0f, 30.0f};
  const std::vector<uint32_t> here = WellShot();
  const Vec3 placed = backdrop.GetWorldPosition();
  EXPECT_LT(Length(placed - kWellEye), 1e-3f);
  ExpectImage("world_village_backdrop", here, kShotWidth, kShotHeight, kShotTolerance);
  LookFrom(kWellEye + shift, kWellTarget + shift);
  const std::vector<uint32_t> there = LookFrom(kWellEye + shift, kWellTarget + shift);
  // Where neither plain picture shows anything, the barrel covers the same pixels from both.
  int covered = 0, mismatched = 0;
  for (size_t i = 0; i < here.size(); ++i) {
    if ((plainHere[i] & 0xFFFFFFu) != 0 || (plainThere[i] & 0xFFFFFFu) != 0) continue;
    const bool a = (here[i] & 0xFFFFFFu) != 0, b = (there[i] & 0xFFFFFFu) != 0;
    covered += a;
    mismatched += a != b;
  }
  EXPECT_GT(covered, 100);
  EXPECT_LT(mismatched, covered / 20) << covered;
  backdrop.Clear();
}

// The floor texture window follows what the camera follows (the hero or the look-at point),
// only while the world shows its objects in the in-game view with the interface on.
TEST_F(WorldRenderTest, TheFloorTextureWindowFollowsTheCameraWhileTheGameIsShown) {
  CreatureObj* hero = game->ctrl->GetMainCharacter();
  ASSERT_NE(hero, nullptr);
  // A point between the tile centres tells the two centres apart by their offsets.
  hero->x += 0.3f * World().tileW;
  enum Centre { kNone, kLookAt, kHero };
  struct Case {
    const char* what;
    int32_t follow;
    uint8_t onHero;
    bool objectsVisible, interface;
    int gameMode;
    Centre centre;
  } cases[] = {
      {"following the look-at point", 1, 0, true, true, 0, kLookAt},
      {"following the hero", 1, 1, true, true, 0, kHero},
      {"following the hero, in a window over the world", 1, 1, true, true, 2, kHero},
      {"not following", 0, 1, true, true, 0, kNone},
      {"objects hidden", 1, 1, false, true, 0, kNone},
      {"interface off", 1, 1, true, false, 0, kNone},
      {"a scripted scene", 1, 1, true, true, 1, kNone},
  };
  auto offset = [&](float x) { return x / World().tileW - std::round(x / World().tileW); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World().cameraFollow = c.follow;
    World().cameraOnHero = c.onHero;
    World().objectsVisible = c.objectsVisible;
    g_GuiSwitch = c.interface;
    game->ctrl->gameMode = c.gameMode;
    World().lightTextureCentreOffset[0] = 9.0f;
    WellShot();
    const float expected = c.centre == kNone ? 9.0f : offset(c.centre == kHero ? hero->x : World().cameraTarget.x);
    EXPECT_NEAR(World().lightTextureCentreOffset[0], expected, 1e-4f);
  }
  EXPECT_GT(std::fabs(offset(hero->x) - offset(World().cameraTarget.x)), 0.1f);
  g_GuiSwitch = true;
  game->ctrl->gameMode = 0;
  World().objectsVisible = true;
  World().cameraFollow = 0;
}

// With the debug display, the free camera's look-at point is marked by a line of its own
// colour; without the free camera there is none.
TEST_F(WorldRenderTest, TheFreeCamerasLookAtPointIsMarked) {
  World().debugDisplay = true;
  auto marked = [](const std::vector<uint32_t>& pixels) {
    int count = 0;
    for (uint32_t p : pixels) {
      const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
      count += r > 150 && g < 60 && b > 200;
    }
    return count;
  };
  for (bool freeCamera : {false, true}) {
    SCOPED_TRACE(freeCamera);
    game->ctrl->debugFreeCamera = freeCamera;
    const int count = marked(WellShot());
    if (freeCamera)
      EXPECT_GT(count, 10);
    else
      EXPECT_EQ(count, 0);
  }
  game->ctrl->debugFreeCamera = false;
  World().debugDisplay = false;
}

// Each drawn frame renews the sounds: a tied sound whose instance no longer plays is dropped
// and a loop no frame asked for fades out; a frozen game leaves both alone.
TEST_F(WorldRenderTest, EachFrameRenewsTheTiedAndLoopingSounds) {
  WorldElem* hero = game->ctrl->GetMainCharacter();
  ASSERT_NE(hero, nullptr);
  SoundData fire;
  fire.fileExists = 1;
  World().AddSoundDefinition("render_fire", fire);
  SoundData* stored = World().soundDefinitions.Find("render_fire");
  ASSERT_NE(stored, nullptr);
  for (bool frozen : {true, false}) {
    SCOPED_TRACE(frozen);
    SoundIDData tied;
    tied.resource = "render_step";
    tied.id = 5;  // the test's silent device plays nothing
    tied.element = hero;
    World().objectSounds.Add(tied);
    SoundData::LoopChannel& loop = stored->loopChannels[0];
    loop.resource = "render_fire";
    loop.started = true;
    loop.id = 3;
    loop.fade = 1.0f;
    game->ctrl->pauseByte = frozen ? 1 : 0;
    Shot();
    EXPECT_EQ(World().objectSounds.GetCount(), frozen ? 1 : 0);
    EXPECT_NEAR(loop.fade, frozen ? 1.0f : 1.0f - 2.0f * World().frameTime, 1e-5f);
    while (World().objectSounds.GetCount() > 0) World().objectSounds.Delete(World().objectSounds.GetIdAt(0));
  }
  game->ctrl->pauseByte = 0;
}

// Sort and merge rules on hand-made entries: the group splits the passes at -100 / -99,
// opaque entries come before translucent ones of their group, opaque ones by batch key and
// front to back, translucent ones and effects back to front, the element before an effect of
// equal depth.
TEST_F(WorldRenderTest, TheMergedListFollowsTheSortRules) {
  WorldCtrl& world = World();
  struct Entry {
    const char* name;
    int16_t group;
    bool translucent, effect;
    float depth;
    int32_t batch;
  };
  const Entry entries[] = {
      {"late opaque far", 0, false, false, 900.0f, 1},  {"late opaque near", 0, false, false, 100.0f, 1},
      {"late opaque batch 0", 0, false, false, 950.0f, 0}, {"late glass near", 0, true, false, 200.0f, 0},
      {"late glass far", 0, true, false, 800.0f, 0},     {"late effect", 0, true, true, 500.0f, 0},
      {"late effect tie", 0, true, true, 200.0f, 0},     {"sky", -100, false, false, 5000.0f, 0},
      {"after floor", -99, false, false, 10.0f, 0},      {"sky effect", -32768, true, true, 1.0f, 0},
  };
  world.elementDrawList.Clear();
  world.effectDrawList.Clear();
  std::map<const DrawListData*, std::string> names;
  for (const Entry& e : entries) {
    DrawListData d;
    d.drawGroup = e.group;
    d.translucent = e.translucent;
    d.isEffect = e.effect;
    d.depthKey = d.sortDepth = e.depth;
    d.groupKey = e.batch;
    const DrawListData* stored = e.effect ? world.effectDrawList.GetSlot(world.effectDrawList.Add(d))
                                          : world.elementDrawList.GetSlot(world.elementDrawList.Add(d));
    names[stored] = e.name;
  }
  world.MergeDrawLists();
  std::string order;
  for (int n = 0; n < world.mergedDrawList.GetCount(); ++n) order += names[world.mergedDrawList.GetAt(n)] + "; ";
  EXPECT_EQ(order,
            "sky effect; sky; after floor; late opaque batch 0; late opaque near; late opaque far; late glass far; "
            "late effect; late glass near; late effect tie; ");
}

// The demo cellar with shadows drawn by the shadow pass: the hero is put into the east room;
// the standing creatures find him at their next enemy search (every three seconds while out of
// view) and five seconds in the rat bites, the cultist and the boss cast at him.
class CellarRenderTest : public WorldRenderTest {
 protected:
  const char* LevelFile() const override { return "levels\\cellar\\cellar.cfg"; }
  void BeforeGraphics(KorvexGameCtrl& ctrl) override {
    ctrl.engineSettings.castShadows = 2;
    ctrl.engineSettings.shadowDetails = 10;
  }
  void SetUp() override {
    WorldRenderTest::SetUp();
    if (HasFatalFailure()) return;
    CreatureObj* hero = game->Hero();
    ASSERT_NE(hero, nullptr);
    hero->SetPos(620.0f, 480.0f);
    for (int i = 0; i < 125; ++i) game->Step(0.04f);
    // The cellar is under fog of war: what the hero sees from where he was put is uncovered,
    // as after a script moved him.
    World().RecalcVisibility();
  }
  // The fight through the game's own camera behind the hero; the second frame settles the
  // element lights.
  std::vector<uint32_t> FightShot() {
    Shot();
    return Shot();
  }
  static constexpr Vec3 kFightEye{700.0f, 60.0f, 560.0f}, kFightTarget{700.0f, 480.0f, 0.0f};
};

TEST_F(CellarRenderTest, TheFightIsDrawnWithItsShadows) {
  ASSERT_NE(World().shadowTexture, nullptr);
  const std::vector<uint32_t> lit = FightShot();
  EXPECT_GT(World().frameCounts.elements, 3);
  ExpectImage("world_cellar_fight", lit, kShotWidth, kShotHeight, kShotTolerance);
  // The shadows darken the floor under the fighters.
  for (int i = 0; i < World().GetElementCount(); ++i)
    if (auto* c = dynamic_cast<CreatureObj*>(World().GetElementByOrder(i))) c->castShadow = 0;
  const std::vector<uint32_t> unshadowed = FightShot();
  int darker = 0;
  for (size_t i = 0; i < lit.size(); ++i) darker += (lit[i] & 0xFFFFFF) < (unshadowed[i] & 0xFFFFFF);
  EXPECT_GT(darker, 100);
  EXPECT_EQ(Log().find("Error"), std::string::npos) << Log();
}

// The shadows are blurred ("BlurShadows" 2, the default): drawn into the shadow blur's
// source and projected from its destination, they darken more of the floor than the sharp
// shadows of the same frame.
TEST_F(CellarRenderTest, TheShadowsAreBlurredBeforeTheyAreProjected) {
  ASSERT_TRUE(World().shadowBlur.IsInitialised());
  EXPECT_EQ(World().shadowTexture, World().shadowBlur.GetSource());
  const std::vector<uint32_t> blurred = FightShot();
  game->ctrl->engineSettings.blurShadows = 0;
  const std::vector<uint32_t> sharp = FightShot();
  game->ctrl->engineSettings.blurShadows = 2;
  for (int i = 0; i < World().GetElementCount(); ++i)
    if (auto* c = dynamic_cast<CreatureObj*>(World().GetElementByOrder(i))) c->castShadow = 0;
  const std::vector<uint32_t> none = FightShot();
  auto luma = [](uint32_t p) { return int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF); };
  int blurredPixels = 0, sharpPixels = 0;
  for (size_t i = 0; i < none.size(); ++i) {
    blurredPixels += luma(none[i]) - luma(blurred[i]) > 2;
    sharpPixels += luma(none[i]) - luma(sharp[i]) > 2;
  }
  EXPECT_GT(sharpPixels, 100);
  EXPECT_GT(blurredPixels, sharpPixels + 20);
  EXPECT_EQ(Log().find("Error"), std::string::npos) << Log();
}

// The cellar lies under the fog of war: the hero reveals it, so the floor where he stands is
// uncovered and the walls he sees are drawn.
TEST_F(CellarRenderTest, TheHeroUncoversTheFloorAndWallsAroundHim) {
  CreatureObj* hero = game->Hero();
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(hero->reveal, 1);
  const Vec2 p = hero->GetPos();
  EXPECT_GT(World().GetFloorVertex(int(p.x / World().tileW), int(p.y / World().tileH)).visibility, 0.9f);
  FightShot();
  EXPECT_GT(World().frameCounts.walls, 0);
}

// The hero's model takes the pose of his cycles, not its own whole timeline: standing on for
// seconds past the end of that timeline (where the model lies down) he still stands.
TEST_F(CellarRenderTest, TheHeroStandsInThePoseOfHisCycles) {
  CreatureObj* hero = game->Hero();
  ASSERT_NE(hero, nullptr);
  FightShot();
  ASSERT_TRUE(hero->pose.HasEntries());
  const float standing = hero->headPoint.z - hero->GetZ();
  ASSERT_GT(standing, 0.0f);
  for (int i = 0; i < 100; ++i) game->Step(0.04f);
  hero->SetPos(620.0f, 480.0f);
  FightShot();
  EXPECT_GT(hero->headPoint.z - hero->GetZ(), 0.9f * standing);
}

// A hero who dies falls and stays lying where he fell, as the cellar's creatures do: his cycle
// set has a fall of its own, which plays on and holds on his first channel. Without one he went
// on standing upright after "Player died".
TEST_F(CellarRenderTest, TheHeroWhoDiesFallsAndStaysDown) {
  CreatureObj* hero = game->Hero();
  ASSERT_NE(hero, nullptr);
  const AniCycleSet* set = hero->GetCycleSet();
  ASSERT_NE(set, nullptr);
  ASSERT_TRUE(set->cycles[AniCycleSet::kDie].keys) << "the hero's set has no fall";
  EXPECT_STRNE(set->cycles[AniCycleSet::kDie].fileName.CStr(), set->cycles[0].fileName.CStr());
  EXPECT_FALSE(set->cycles[AniCycleSet::kDie].loop);
  const Vec2 at = hero->GetPos();
  hero->Kill(nullptr, -1);
  for (int i = 0; i < 100; ++i) game->Step(0.04f);
  ASSERT_TRUE(hero->IsDead());
  EXPECT_LT(Length(hero->GetPos() - at), 1.0f);
  FightShot();
  EXPECT_EQ(hero->fadeChannels[0].GetCurrentRow(), AniCycleSet::kDie);
}

// The rat, the cultist and the boss have cycle sets of their own: idle, walk, attack, hit and
// die each move every bone of the creature's own model, so none of them falls back to its
// model's whole time line.
TEST_F(CellarRenderTest, TheCreaturesCyclesMoveTheirOwnModels) {
  FightShot();
  int checked = 0;
  for (int i = 0; i < World().GetElementCount(); ++i) {
    auto* c = dynamic_cast<CreatureObj*>(World().GetElementByOrder(i));
    if (!c || c == game->Hero() || !c->GetScene()) continue;
    const AniCycleSet* set = c->GetCycleSet();
    ASSERT_NE(set, nullptr) << c->cfgID.CStr();
    ++checked;
    for (int row : {0, AniCycleSet::kWalk, AniCycleSet::AttackId(1, 0), AniCycleSet::kHit, AniCycleSet::kDie}) {
      SCOPED_TRACE(std::string(c->cfgID.CStr()) + " row " + std::to_string(row));
      ASSERT_TRUE(set->cycles[row].keys);
      RVM_AniCycle cycle;
      RVM_AniCycle::CopyFrom(*set->cycles[row].keys, cycle, 1);
      ASSERT_GT(cycle.helperEntryCount, 0);
      RVM_AniCycle::CheckSceneCompatible(*c->GetScene(), cycle, 0);
      ASSERT_FALSE(cycle.helperMap.empty());
      for (const auto& entry : cycle.helperMap) EXPECT_GE(entry.entry, 0);
    }
    // The hit and die rows are cycles of their own, not the idle cycle standing in.
    EXPECT_STRNE(set->cycles[AniCycleSet::kHit].fileName.CStr(), set->cycles[0].fileName.CStr());
    EXPECT_STRNE(set->cycles[AniCycleSet::kDie].fileName.CStr(), set->cycles[0].fileName.CStr());
  }
  EXPECT_GE(checked, 3);
}

// The hero takes the floor's colours in front of and behind him as two lights along his
// facing: turned towards the camera or away from it, the side it sees is lit by one of them
// (through the skinning of his model and the device's lighting). The pixels that are his are
// those that change when he is left out (a shadow-only element is not drawn).
TEST_F(CellarRenderTest, TheHeroIsLitFromTheFrontAndFromBehind) {
  CreatureObj* hero = game->Hero();
  ASSERT_NE(hero, nullptr);
  hero->castShadow = 2;
  const std::vector<uint32_t> without = FightShot();
  hero->castShadow = 1;
  const Vec2 p = hero->GetPos();
  const Vec3 eye = World().cameraEye;
  // Facing f = (-sin a, cos a) towards the camera, then away from it.
  const float towards = std::atan2(-(eye.x - p.x), eye.y - p.y);
  for (float angle : {towards, towards + 3.14159265f}) {
    SCOPED_TRACE(angle);
    hero->SetAngle(angle);
    const std::vector<uint32_t> shot = FightShot();
    int pixels = 0;
    double brightness = 0;
    for (size_t i = 0; i < shot.size(); ++i) {
      if ((shot[i] & 0xFFFFFF) == (without[i] & 0xFFFFFF)) continue;
      ++pixels;
      brightness += ((shot[i] >> 16) & 0xFF) + ((shot[i] >> 8) & 0xFF) + (shot[i] & 0xFF);
    }
    ASSERT_GT(pixels, 100);
    // About 30 of 255 in the dim cellar; seen from the side he is about 2.
    EXPECT_GT(brightness / pixels / 3, 15.0);
  }
}

TEST_F(CellarRenderTest, AfterADeviceResetTheSameFightIsDrawn) {
  ExpectTheSamePictureAfterAReset([&] { return FightShot(); }, "world_cellar_fight");
}

TEST_F(CellarRenderTest, TheDrawListsOfChosenCamerasAreAsStored) {
  ExpectDrawLists({
      {"cellar_draw_list_game_camera", true, {}, {}},
      {"cellar_draw_list_fight_from_south", false, kFightEye, kFightTarget},
      {"cellar_draw_list_first_room", false, {250.0f, -100.0f, 600.0f}, {250.0f, 300.0f, 0.0f}},
  });
}

// A medium hit on the rat spawns its hit sparks, which the next frame draws among the fight's
// elements in the effect pass.
TEST_F(CellarRenderTest, TheRatsHitSparksAreDrawnAfterAMediumHit) {
  CreatureObj* rat = nullptr;
  for (int i = 0; i < World().GetElementCount() && !rat; ++i)
    if (auto* c = dynamic_cast<CreatureObj*>(World().GetElementByOrder(i)); c && std::string(c->cfgID.CStr()) == "Rat")
      rat = c;
  ASSERT_NE(rat, nullptr);
  LookFrom(kFightEye, kFightTarget);
  const std::string before = Listing(World());
  rat->lastHitEffectTime = -100.0f;
  rat->SpawnBloodEffect(0.5f);
  game->Step(0.04f);
  LookFrom(kFightEye, kFightTarget);
  const std::string after = Listing(World());
  auto effects = [](const std::string& listing) {
    size_t n = 0;
    for (size_t at = listing.find(" effect"); at != std::string::npos; at = listing.find(" effect", at + 1)) ++n;
    return n;
  };
  EXPECT_GT(effects(after), effects(before)) << after;
  ExpectListing("cellar_draw_list_rat_hit", after);
}

// The cellar is narrower than the view window, so a view along it has its centre beyond the
// far wall, more cells away than the level is wide: the hero's hit sparks at the near edge of
// the view are still drawn, all ten of them, and brighten the picture around him.
TEST_F(CellarRenderTest, TheHerosHitSparksAreDrawnAtTheNearEdgeOfAViewAlongTheCellar) {
  CreatureObj* hero = game->Hero();
  hero->SetPos(330.0f, 650.0f);
  game->Step(0.04f);
  const Vec3 eye{80.0f, 650.0f, 250.0f}, target{480.0f, 650.0f, -150.0f};
  LookFrom(eye, target);
  const std::vector<uint32_t> before = LookFrom(eye, target);
  const int heroCell = VSD_Viewer::GridCellOf(hero->GetPos().x);
  ASSERT_GT(VSD_Viewer::GridCellOf(World().GetViewCentre().x) - heroCell, 3);
  hero->lastHitEffectTime = -100.0f;
  hero->SpawnBloodEffect(0.5f);
  game->Step(0.04f);
  const std::vector<uint32_t> after = LookFrom(eye, target);
  int sparks = 0;
  for (int n = 0; n < World().effectDrawList.GetCount(); ++n)
    if (auto* effect = dynamic_cast<EffectObj*>(World().effectDrawList.GetAt(n)->object);
        effect && effect->m_Effect && effect->m_Effect->m_Name == "HitSparks" &&
        Length(effect->GetPos() - hero->GetPos()) < 100.0f)
      ++sparks;
  EXPECT_EQ(sparks, 10);
  auto luma = [](uint32_t p) { return int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF); };
  int brighter = 0;
  for (size_t i = 0; i < after.size(); ++i) brighter += luma(after[i]) > luma(before[i]) + 60;
  EXPECT_GT(brighter, 5);
}

// Every drawn creature leaves the top of its model where it stands, and the point follows it
// when it is moved.
TEST_F(CellarRenderTest, EachDrawnCreatureKnowsTheTopOfItsModel) {
  FightShot();
  std::map<CreatureObj*, Vec3> before;
  for (int i = 0; i < World().GetElementCount(); ++i) {
    auto* c = dynamic_cast<CreatureObj*>(World().GetElementByOrder(i));
    if (!c || !c->GetScene()) continue;
    const Vec2 p = c->GetPos();
    EXPECT_LT(std::hypot(c->headPoint.x - p.x, c->headPoint.y - p.y), 2.0f * c->size + 32.0f) << c->cfgID.CStr();
    before[c] = c->headPoint;
    c->SetPos(p.x + 40.0f, p.y);
  }
  EXPECT_GE(before.size(), 4u);
  FightShot();
  for (const auto& [c, point] : before) {
    EXPECT_NEAR(c->headPoint.x - point.x, 40.0f, 1.0f) << c->cfgID.CStr();
    EXPECT_NEAR(c->headPoint.y, point.y, 1.0f) << c->cfgID.CStr();
  }
}

// A static object's silhouette baked along the shadow direction: the middle covered, the border
// left clear; a zero direction bakes from straight above; a destination larger than the
// shadow target is filled in its top-left part only, and its source rectangle says so.
TEST_F(CellarRenderTest, AnObjectSilhouetteIsBakedIntoItsShadowTexture) {
  RVM_3dScene* scene = nullptr;
  for (int i = 0; i < World().GetElementCount() && !scene; ++i)
    if (auto* item = dynamic_cast<ItemObj*>(World().GetElementByOrder(i)); item && item->GetScene())
      scene = item->GetScene();
  ASSERT_NE(scene, nullptr);
  Vec3 centre;
  const float extent = scene->GetExtent(centre) * 2.0f + 8.0f;
  struct Case {
    int size;
    Vec3 dir;
    int filled;  // the side of the baked square
  };
  const Case cases[] = {{64, {0, 0, 0}, 64}, {64, {0, 0, 1}, 64}, {512, {0, 0, 0}, 256}};
  std::vector<uint32_t> fromAbove;
  for (const Case& c : cases) {
    RVM_Texture baked;
    ASSERT_EQ(gfx->CreateTexture(&baked, c.size, c.size, 4, D3DFMT_R5G6B5, 1), 1);
    baked.ColorFill(0xFF00FF00u);
    World().RenderObjectToTexture(&baked, scene, 0, c.dir.x, c.dir.y, c.dir.z, extent, extent);
    D3DLOCKED_RECT locked = {};
    ASSERT_EQ(baked.LockRect(locked, 0), 1);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < c.filled; ++y)
      for (int x = 0; x < c.filled; ++x) pixels.push_back(baked.GetPixel(x, y) & 0xFFFFFF);
    const uint32_t outside = baked.GetPixel(c.size - 1, c.size - 1) & 0xFFFFFF;
    baked.UnlockRect();
    const int n = c.filled;
    int covered = 0;
    for (uint32_t p : pixels) covered += p != 0;
    EXPECT_GT(covered, 0) << c.size;
    EXPECT_EQ(pixels[0], 0u) << c.size;
    EXPECT_EQ(pixels[size_t(n / 2 * n + n / 2)] != 0, true) << c.size;
    EXPECT_EQ(outside, c.size > n ? 0x00FF00u : 0u) << c.size;
    int x0, y0, x1, y1;
    baked.GetSourceRect(x0, y0, x1, y1);
    EXPECT_EQ(std::vector<int>({x0, y0, x1, y1}), std::vector<int>({0, 0, n, n})) << c.size;
    if (c.size == 64 && fromAbove.empty()) {
      fromAbove = pixels;
    } else if (c.size == 64) {
      EXPECT_EQ(pixels, fromAbove);
    }
  }
}

}  // namespace

namespace {

// The highlight of the village's well drawn over a frame: through the highlight shader, through
// the highlight glow, or not at all for a kind that is switched off.
class HighlightRenderTest : public WorldRenderTest {
 protected:
  RVM_3dScene* WellScene() {
    for (int i = 0; i < World().elements.GetCount(); ++i) {
      auto* object = dynamic_cast<SceneObject*>(World().elements.GetAt(i));
      if (object && object->GetScene() && object->cfgID == "Well") return object->GetScene();
    }
    return nullptr;
  }
  std::vector<uint32_t> HighlightShot(int kind) {
    LookFrom(kWellEye, kWellTarget);
    gfx->Clear(0xFF000000u);
    gfx->ClearZBuffer();
    game->ctrl->RefreshWorldView();
    gfx->BeginScene();
    game->ctrl->RenderLevel();
    drawCalls = gfx->GetDrawCallCount();
    World().DrawObjectHighlight(kind, WellScene());
    drawCalls = gfx->GetDrawCallCount() - drawCalls;
    gfx->EndScene();
    return ReadBack(kShotWidth, kShotHeight);
  }
  int drawCalls = 0;
};

TEST_F(HighlightRenderTest, TheWellGlowsThroughTheShaderOrTheGlowOrNotAtAll) {
  ASSERT_NE(WellScene(), nullptr);
  EngineSettings& settings = game->ctrl->engineSettings;
  // The shader's pulse at a fixed time (the graphics clock otherwise).
  gfx->gameTimeFunction = [] { return 0.0; };
  // The shader path: the silhouette and one pass of the highlight shader.
  ExpectImage("world_highlight_shader", HighlightShot(1), kShotWidth, kShotHeight, kShotTolerance);
  EXPECT_GT(drawCalls, 1);
  // The world's graphics set-up made the glow before any highlight asked for it.
  EXPECT_TRUE(World().glow.IsInitialised());
  // Without the shader path the glow blurs the silhouette in its own target.
  settings.useHighlightShader = 0;
  ExpectImage("world_highlight_glow", HighlightShot(1), kShotWidth, kShotHeight, kShotTolerance);
  EXPECT_GT(drawCalls, 1);
  EXPECT_TRUE(World().glow.IsInitialised());
  EXPECT_EQ(World().glow.GetWidth(), 128);
  // Kind 2 switched off by "UseHighlightShader1" draws nothing, through either path.
  settings.useHighlightShaderKind[1] = false;
  for (int shader : {0, 1}) {
    settings.useHighlightShader = shader;
    HighlightShot(2);
    EXPECT_EQ(drawCalls, 0) << shader;
  }
  gfx->gameTimeFunction = nullptr;
  EXPECT_EQ(Log().find("Error"), std::string::npos) << Log();
}

// With the fixed-function shader drawing the meshes, the silhouettes are drawn with its flat
// techniques and its normal one is selected again afterwards.
class MeshShaderHighlightTest : public HighlightRenderTest {
 protected:
  void BeforeGraphics(KorvexGameCtrl& ctrl) override { ctrl.engineSettings.useFixedFunctionShader = 1; }
};

TEST_F(MeshShaderHighlightTest, TheSilhouettesUseTheSharedShadersFlatTechniques) {
  ShaderParamSet* shared = game->ctrl->GetFixedFunctionShader();
  ASSERT_NE(shared, nullptr);
  ASSERT_NE(shared->effect, nullptr);
  RVM_ShaderEffect& effect = *shared->effect;
  ASSERT_EQ(World().GetMeshShaderTechniqueCount(), 3);
  // A technique the shader lacks is only recorded.
  World().SelectMeshShaderTechnique(1);
  World().SelectMeshShaderTechnique(-1);
  EXPECT_EQ(shared->technique, -1);
  EXPECT_EQ(effect.GetTechnique(), 1);
  World().SelectMeshShaderTechnique(3);
  EXPECT_EQ(shared->technique, 3);
  EXPECT_EQ(effect.GetTechnique(), 1);
  // The shader path, then the glow path: each leaves the normal technique selected.
  for (int shader : {1, 0}) {
    game->ctrl->engineSettings.useHighlightShader = shader;
    World().SelectMeshShaderTechnique(1);
    HighlightShot(1);
    EXPECT_GT(drawCalls, 1) << shader;
    EXPECT_EQ(shared->technique, shader ? 0 : 1) << shader;
    EXPECT_EQ(effect.GetTechnique(), shader ? 0 : 1) << shader;
  }
  EXPECT_EQ(Log().find("Error"), std::string::npos) << Log();
}

}  // namespace

namespace {

// The demo's effects in the village square, spawned at fixed points and drawn by the world's
// passes at fixed game times from the test's seed: the torch flame's point sprites with its
// glow, the fire burst and the hit sparks.
class EffectRenderTest : public WorldRenderTest {
 protected:
  void Spawn() {
    ASSERT_TRUE(World().SpawnEffect("TorchFlame", 1110.0f, 640.0f, 20.0f, 0.0f, nullptr, 0.0, true));
    ASSERT_TRUE(World().SpawnEffect("FireBurst", 1200.0f, 600.0f, 90.0f, 0.0f, nullptr, 0.0, true));
    ASSERT_TRUE(World().SpawnEffect("HitSparks", 1290.0f, 640.0f, 80.0f, 0.0f, nullptr, 0.0, true));
  }
};

TEST_F(EffectRenderTest, TheTorchTheBurstAndTheSparksAreDrawnByTheWorldsPasses) {
  const std::vector<uint32_t> before = WellShot();
  Spawn();
  if (HasFatalFailure()) return;
  // 0.12 s in: the burst spreads, the sparks fly, the flame burns.
  for (int i = 0; i < 3; ++i) game->Step(0.04f);
  const std::vector<uint32_t> shown = WellShot();
  EXPECT_GT(World().frameCounts.effects, 20);
  EXPECT_GT(World().frameCounts.effectDrawCalls, 1);
  int brighter = 0;
  for (size_t i = 0; i < shown.size(); ++i)
    brighter += ((shown[i] >> 16) & 0xFF) > ((before[i] >> 16) & 0xFF) + 40;
  EXPECT_GT(brighter, 200);
  ExpectImage("world_effects_012", shown, kShotWidth, kShotHeight, kShotTolerance);
  // 0.6 s in: the sparks are gone, the burst fades, the flame still burns.
  for (int i = 0; i < 12; ++i) game->Step(0.04f);
  ExpectImage("world_effects_060", WellShot(), kShotWidth, kShotHeight, kShotTolerance);
  // The flame's special element drew its 24 point sprites.
  EXPECT_EQ(World().effectSystem.m_PointParticles.GetLastCount(), 24);
  EXPECT_EQ(Log().find("Error"), std::string::npos) << Log();
}

// A sword's trail handed to the world's trail set is drawn after the world's passes and fades
// as the world's update ages it.
TEST_F(EffectRenderTest, TheWorldsTrailSetIsDrawnAndAgesWithTheWorld) {
  const std::vector<uint32_t> before = WellShot();
  TraceEffectParams params;
  params.blendMode = 3;
  // A blade swept across the square in front of the well: 13 points 0.05 s apart, each
  // living 0.6 s, from 40 to 120 units above the ground; the newest point is added last.
  for (int i = 0; i <= 12; ++i) {
    const float x = 1080.0f + 20.0f * float(i), remaining = 0.6f - 0.05f * float(12 - i);
    World().effectSystem.AddTracePoint("SwordTrail", 7, 0, Vec3{x, 640.0f, 40.0f}, 0.6f, remaining, &params);
    World().effectSystem.AddTracePoint("SwordTrail", 7, 1, Vec3{x, 640.0f, 120.0f}, 0.6f, remaining, &params);
  }
  const std::vector<uint32_t> swept = WellShot();
  int changed = 0;
  for (size_t i = 0; i < swept.size(); ++i) changed += (swept[i] & 0xFFFFFF) != (before[i] & 0xFFFFFF);
  EXPECT_GT(changed, 500);
  ExpectImage("world_trail", swept, kShotWidth, kShotHeight, kShotTolerance);
  // A second later the world's update has aged the trail away.
  for (int i = 0; i < 25; ++i) game->Step(0.04f);
  EXPECT_EQ(World().effectSystem.GetTraces().GetBlockCount(), 0);
  EXPECT_EQ(Log().find("Error"), std::string::npos) << Log();
}

}  // namespace
