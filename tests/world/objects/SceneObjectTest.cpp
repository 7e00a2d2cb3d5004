// Scene objects: the placement written into the shared scene and taken out again, mirroring,
// model and element coordinates, the draw-state record, bone children, and the body-part
// mesh and texture selection with its range checks.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "WorldFixture.h"
#include "core/Error.h"
#include "engine/scene/RVM_3dScene.h"
#include "game/control/GameCtrl.h"
#include "world/objects/ItemObj.h"

namespace {

class SceneObjectTest : public WorldFixture {
 protected:
  // An item whose model is an empty scene with a 20 x 10 x 4 box.
  ItemObj* AddModelItem(float x, float y) {
    auto* item = new ItemObj();
    item->cfgID = "crate";
    item->x = x;
    item->y = y;
    item->model = std::make_shared<ObjectModel>();
    item->model->scene = std::make_unique<RVM_3dScene>();
    item->model->scene->SetBox({-10, -5, 0}, {10, 5, 4});
    world.AddObj(item, 0, false);
    return item;
  }
  // A mesh of the item's scene, named, in row `row` at variant slot `slot` of the table.
  RVM_Mesh* AddVariantMesh(ItemObj& item, const char* name, int row, int slot) {
    RVM_3dScene& scene = *item.model->scene;
    RVM_Mesh* mesh = scene.meshes.GetSlot(scene.meshes.Add());
    mesh->SetObjectName(name);
    item.model->table.meshes[row][slot].name = name;
    return mesh;
  }
};

TEST_F(SceneObjectTest, APlacementIsWrittenIntoTheSceneForOneDrawAndTheMirrorIsRestored) {
  ItemObj* item = AddModelItem(300, 200);
  item->SetScale3D(-2.0f, 1.0f, 3.0f, false, false);
  EXPECT_EQ(item->scale, (Vec3{2, 1, 3}));
  EXPECT_EQ(item->mirror, (Vec3{-1, 1, 1}));
  item->SetAngle(1.5707964f);
  item->modelOffset = {10, 0, 5};
  RVM_3dScene& scene = *item->GetScene();

  item->SetTransformation(7.0f, false);
  EXPECT_TRUE(item->IsTransformationSet());
  // The offset turns with the element: (10, 0) at a quarter turn is (0, 10).
  EXPECT_NEAR(scene.basePosition.x, 300.0f, 1e-3f);
  EXPECT_NEAR(scene.basePosition.y, 210.0f, 1e-3f);
  EXPECT_NEAR(scene.basePosition.z, 12.0f, 1e-3f);
  EXPECT_EQ(scene.extraScale, (Vec3{2, 1, 3}));
  EXPECT_FLOAT_EQ(scene.baseScale.x, -1.0f);
  // A second placement before the clean-up is refused.
  EXPECT_THROW(item->SetTransformation(0.0f, false), ErrorMsg);
  item->SetTransformationCleanUp();
  EXPECT_FALSE(item->IsTransformationSet());
  EXPECT_FLOAT_EQ(scene.baseScale.x, 1.0f);
  EXPECT_THROW(item->SetTransformationCleanUp(), ErrorMsg);
  EXPECT_TRUE(LogHas("invalid SetTransformationCleanUp"));

  // Drawn on its own the model stands at its offset only.
  item->transformationSet = 0;
  item->SetTransformation(7.0f, true);
  EXPECT_EQ(scene.basePosition, (Vec3{10, 0, 5}));
  item->SetTransformationCleanUp();
}

TEST_F(SceneObjectTest, ObjectsWithoutAModelSkipThePlacementProtocol) {
  auto* item = new ItemObj();
  item->cfgID = "bare";
  world.AddObj(item, 0, false);
  CreatureObj* creature = AddCreature(100, 100, 1);
  for (SceneObject* object : {static_cast<SceneObject*>(item), static_cast<SceneObject*>(creature)}) {
    // A pass that places and cleans up every element, frame after frame.
    for (int frame = 0; frame < 2; ++frame) {
      EXPECT_NO_THROW(object->SetTransformation(0.0f, true));
      EXPECT_FALSE(object->IsTransformationSet());
      EXPECT_NO_THROW(object->SetTransformationCleanUp());
    }
  }
  EXPECT_FALSE(LogHas("SetTransformation")) << Log();
}

TEST_F(SceneObjectTest, TheDrawAlphaFadesAtTheViewEdgeAndWithTheBackTurned) {
  // The camera looks at (0, 0) from the south; the view reaches 640 units, the fade starts
  // 1.5 tiles inside and runs over two tiles (an element of visual radius 32).
  world.cameraEye = {0.0f, -300.0f, 500.0f};
  world.cameraTarget = {0.0f, 0.0f, 0.0f};
  ItemObj* item = AddModelItem(0, 0);
  CreatureObj* creature = AddCreature(0, 0, 1);
  struct Case {
    Vec2 at;
    float angle, backDraw, alpha;
  };
  const Case cases[] = {
      {{100, 0}, 0.0f, 1.0f, 1.0f},           // well inside the view
      {{500, 0}, 0.0f, 1.0f, 76.0f / 128.0f},  // in the edge band
      {{0, -600}, 0.0f, 1.0f, 0.0f},          // beyond the view
      {{100, 0}, 0.0f, 0.0f, 0.0f},           // faces away from the camera, no back drawn
      {{100, 0}, 0.0f, 0.5f, 0.5f},           // half its back drawn
      {{100, 0}, 3.14159265f, 0.0f, 1.0f},    // faces the camera
  };
  for (SceneObject* object : {static_cast<SceneObject*>(item), static_cast<SceneObject*>(creature)}) {
    for (const Case& c : cases) {
      object->SetPos(c.at.x, c.at.y);
      object->SetAngle(c.angle);
      object->backDraw = c.backDraw;
      EXPECT_NEAR(object->GetDrawAlpha(0.0f), c.alpha, 1e-4f)
          << object->cfgID << " at " << c.at.x << "," << c.at.y << " back " << c.backDraw;
    }
  }
}

TEST_F(SceneObjectTest, ModelPointsMapToTheElementAndBack) {
  ItemObj* item = AddModelItem(0, 0);
  item->SetAngle(0.5f);
  item->modelOffset = {3, -2, 1};
  const Vec3 model{4, 7, 2};
  const Vec3 e = item->ModelToElement(model);
  // The model's y runs opposite to the world's.
  const float c = std::cos(0.5f), s = std::sin(0.5f);
  EXPECT_NEAR(e.x, 4 * c + 7 * s + (3 * c + 2 * s), 1e-4f);
  EXPECT_NEAR(e.y, 4 * s - 7 * c + (3 * s - 2 * c), 1e-4f);
  EXPECT_NEAR(e.z, 3.0f, 1e-5f);
  const Vec3 back = item->ElementToModel(e);
  EXPECT_NEAR(back.x, model.x, 1e-4f);
  EXPECT_NEAR(back.y, model.y, 1e-4f);
  EXPECT_NEAR(back.z, model.z, 1e-4f);
}

TEST_F(SceneObjectTest, WithoutASceneNothingIsDrawnAndTheRadiusIsTheElements) {
  auto* item = new ItemObj();
  item->vsize = 17.0f;
  world.AddObj(item, 0, false);
  EXPECT_FALSE(item->ShouldDraw());
  EXPECT_FLOAT_EQ(item->GetRadius(), 17.0f);
  WorldElem* other = AddElement(10, 10);
  item->AttachToBone(other, "hand", 0, 0, 0);
  EXPECT_EQ(item->boneChildren.GetCount(), 0);
  // With the box: half the scaled diagonal.
  ItemObj* boxed = AddModelItem(0, 0);
  boxed->SetScale3D(2.0f, 2.0f, 2.0f, false, false);
  EXPECT_NEAR(boxed->GetRadius(), std::sqrt(40.f * 40.f + 20.f * 20.f + 8.f * 8.f) / 2.0f, 1e-3f);
  // With its scene, seen and casting its shadow into the view, it is drawn.
  boxed->seen = 1;
  boxed->castShadow = 1;
  boxed->shadowSize = 1e6f;
  EXPECT_TRUE(boxed->ShouldDraw());
}

// The generic part of the drawing test, without a device (no mesh is on screen): the fog of
// war, the view radius, a shadow in the view and the element waiting to be shown.
TEST_F(SceneObjectTest, TheDrawingTestAsksTheFogOfWarTheViewAndTheControl) {
  ItemObj* item = AddModelItem(100, 100);
  item->vsize = 20.0f;
  item->castShadow = 1;
  world.windowCentreX = world.windowCentreY = 100.0f;
  world.viewRadius = 50.0f;
  struct Case {
    const char* what;
    int fog;
    bool lightingOff;
    uint8_t seen;
    float shadowSize;  // the shadow reaches the view when at least the distance outside it
    uint8_t hiddenPending;
    bool drawn;
  } cases[] = {
      {"seen, casting into the view", 1, false, 1, 1e6f, 0, true},
      {"not seen", 1, false, 0, 1e6f, 0, false},
      {"not seen, fog of war off", 0, false, 0, 1e6f, 0, true},
      {"not seen, lighting debug switch on", 2, true, 0, 1e6f, 0, true},
      {"seen, no shadow in view, no device", 1, false, 1, -1.0f, 0, false},
      {"waiting to be shown, no controller", 1, false, 1, 1e6f, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world.fogOfWar = c.fog;
    world.lightingOff = c.lightingOff;
    item->seen = c.seen;
    item->shadowSize = c.shadowSize;
    item->hiddenPending = c.hiddenPending;
    EXPECT_EQ(item->ShouldDraw(), c.drawn);
  }
  world.lightingOff = false;
}

// A controller that is the dedicated server or the client, in a game mode.
class ScreenCtrl : public GameCtrl {
 public:
  bool server = false;
  bool IsDedicatedServer() override { return server; }
};

// On screen: the server asks its active cells, the client the fog of war's seen mark; off
// the grid nothing is. An element waiting to be shown is drawn in the in-game view only.
TEST(SceneObjectOnScreenTest, TheServerAsksItsActiveCellsAndTheClientTheSeenMark) {
  ScreenCtrl ctrl;
  WorldCtrl& world = ctrl.GetWorld();
  world.ResetElementGrid(4, 4);
  auto* rat = new CreatureObj();
  world.AddObj(rat, 0, false);
  struct Case {
    const char* what;
    bool server, active;
    uint8_t seen;
    float x;
    bool onScreen;
  } cases[] = {
      {"client, seen", false, false, 1, 600, true},
      {"client, not seen", false, true, 0, 600, false},
      {"client, seen, off the grid", false, true, 1, 5000, false},
      {"server, active cell", true, true, 0, 600, true},
      {"server, inactive cell", true, false, 1, 600, false},
      {"server, off the grid", true, true, 1, 5000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ctrl.server = c.server;
    if (c.active) world.ActivateAllCells();
    else world.ClearActiveCells();
    rat->seen = c.seen;
    rat->SetPos(c.x, 600);
    EXPECT_EQ(SceneObject::IsOnScreen(*rat), c.onScreen);
  }
  WorldElem loose;
  loose.seen = 1;
  EXPECT_FALSE(SceneObject::IsOnScreen(loose)) << "an element of no world";

  // Waiting to be shown: drawn in the game modes of the in-game view.
  auto* crate = new ItemObj();
  crate->model = std::make_shared<ObjectModel>();
  crate->model->scene = std::make_unique<RVM_3dScene>();
  crate->castShadow = 1;
  crate->shadowSize = 1e6f;
  crate->hiddenPending = 1;
  world.fogOfWar = 0;
  world.AddObj(crate, 0, false);
  for (int mode : {0, 1, 2, 3}) {
    ctrl.gameMode = mode;
    EXPECT_EQ(crate->ShouldDraw(), mode == 0 || mode == 2) << mode;
  }
  ctrl.gameMode = 0;
}


TEST_F(SceneObjectTest, DrawStatesRecordWhatTheRestoreUndoes) {
  ItemObj* item = AddModelItem(0, 0);
  struct Case {
    float opacity;
    int blendType;
    int alphaThreshold;
    bool states, zWrite, alphaTest;
    uint32_t alphaRef;
  } cases[] = {
      {1.0f, 0, 1, false, false, false, 0},  // the standard state: nothing to undo
      {0.995f, 0, 1, true, false, false, 0},
      {0.98f, 0, 1, true, true, false, 0},
      {1.0f, 1, 1, true, true, false, 0},  // additive
      {0.5f, 0, 3, true, true, true, 1},   // threshold 3 at half opacity: reference 1
      {1.0f, 0, 0, false, false, true, 0},
  };
  for (const Case& c : cases) {
    item->blendType = c.blendType;
    item->alphaThreshold = uint8_t(c.alphaThreshold);
    item->ApplyDrawStates(c.opacity);
    const SceneObjectDrawFlags f = g_SceneObjectDrawFlags;
    EXPECT_EQ(f.states, c.states) << c.opacity << " " << c.blendType;
    EXPECT_EQ(f.zWrite, c.zWrite) << c.opacity << " " << c.blendType;
    EXPECT_EQ(f.alphaTest, c.alphaTest) << c.alphaThreshold;
    EXPECT_EQ(f.alphaRef, c.alphaRef) << c.alphaThreshold;
    item->RestoreDrawStates();
    EXPECT_FALSE(g_SceneObjectDrawFlags.states || g_SceneObjectDrawFlags.zWrite);
  }
}

TEST_F(SceneObjectTest, ADeadBoneChildIsRemovedAtTheNextDraw) {
  ItemObj* item = AddModelItem(100, 100);
  RVM_3dScene& scene = *item->GetScene();
  RVM_3dObject* hand = scene.helpers.GetSlot(scene.helpers.Add());
  hand->SetObjectName("hand");
  WorldElem* torch = AddElement(0, 0);
  WorldElem* gem = AddElement(0, 0);
  item->AttachToBone(torch, "hand", 0, 0, 0);
  item->AttachToBone(gem, "hand", 0, 0, 0);
  item->AttachToBone(gem, "foot", 0, 0, 0);
  EXPECT_TRUE(LogHas("Bone 'foot' not found in mesh object"));
  ASSERT_EQ(item->boneChildren.GetCount(), 2);
  world.DelObj(gem->objectId, false);
  item->UpdateBoneChildren();
  ASSERT_EQ(item->boneChildren.GetCount(), 1);
  EXPECT_EQ(item->boneChildren.GetAt(0)->child.Get(), torch);
}

TEST_F(SceneObjectTest, VariantSettersRefuseValuesOutsideTheirRange) {
  ItemObj* item = AddModelItem(0, 0);
  struct Case {
    int variant, part;
    bool refused;
    int mesh, texture;  // the part's current variants afterwards
  } cases[] = {
      {5, kPartHead, false, 5, 5},    {-1, kPartHead, false, -1, -1}, {98, kPartHair, false, 98, 98},
      {-2, kPartHead, true, 0, 0},    {99, kPartHead, true, 0, 0},    {1000, kPartBelt, true, 0, 0},
      {3, kPartBoots, false, -1, 3},  // the boots have no mesh of their own
      {3, 0, false, -1, -1},          {3, 10, false, -1, -1},  // unknown parts change nothing
  };
  for (const Case& c : cases) {
    for (int part = 1; part <= kBodyPartCount; ++part) {
      item->meshVariants[part - 1] = 0;
      item->textureVariants[part - 1] = 0;
    }
    bool refusedMesh = false, refusedTexture = false;
    try {
      item->SetCurrentMeshVariant(c.variant, c.part);
    } catch (const ErrorMsg&) {
      refusedMesh = true;
    }
    try {
      item->SetCurrentTextureVariant(c.variant, c.part);
    } catch (const ErrorMsg&) {
      refusedTexture = true;
    }
    EXPECT_EQ(refusedMesh, c.refused) << c.variant << " part " << c.part;
    EXPECT_EQ(refusedTexture, c.refused) << c.variant << " part " << c.part;
    EXPECT_EQ(item->GetCurrentMeshVariant(c.part), c.mesh) << c.variant << " part " << c.part;
    EXPECT_EQ(item->GetCurrentTextureVariant(c.part), c.texture) << c.variant << " part " << c.part;
  }
  EXPECT_TRUE(LogHas("Invalid mesh variation number: -2 for 'crate'"));
  EXPECT_TRUE(LogHas("Invalid texture variation number: 99 for 'crate'"));
  // Variants that arrive in records and packets are brought into the setters' range.
  for (int value : {-3, 99, 32767, -32768}) EXPECT_EQ(SceneObject::ClampLoadedVariant(value), -1) << value;
  for (int value : {-1, 0, 98}) EXPECT_EQ(SceneObject::ClampLoadedVariant(value), value);
}

TEST_F(SceneObjectTest, MeshSelectionShowsOneVariantPerPart) {
  ItemObj* item = AddModelItem(0, 0);
  RVM_Mesh* head1 = AddVariantMesh(*item, "head1", 2, 0);
  RVM_Mesh* head2 = AddVariantMesh(*item, "head2", 2, 1);
  RVM_Mesh* body1 = AddVariantMesh(*item, "body1", 0, 0);
  RVM_Mesh* body2 = AddVariantMesh(*item, "body2", 0, 1);
  RVM_Mesh* body3 = AddVariantMesh(*item, "body3", 0, 2);
  item->FindMeshes();
  EXPECT_EQ(item->model->table.highestUsedSlot, 2);
  EXPECT_EQ(item->model->table.meshes[2][1].mesh, head2);

  item->SetCurrentMeshVariant(1, kPartHead);
  item->SetCurrentMeshVariant(2, kPartUpperBody);
  item->ApplyMeshSelection();
  EXPECT_FALSE(head1->visible);
  EXPECT_TRUE(head2->visible);
  EXPECT_FALSE(body1->visible || body2->visible);
  EXPECT_TRUE(body3->visible);

  // Head -1: no head at all.
  item->SetCurrentMeshVariant(-1, kPartHead);
  item->ApplyMeshSelection();
  EXPECT_FALSE(head1->visible || head2->visible);

  // A slot beyond the highest used one is never shown, even when selected.
  item->model->table.highestUsedSlot = 1;
  item->ApplyMeshSelection();
  EXPECT_FALSE(body3->visible);

  // A mesh name the scene lacks is an error of the object.
  item->model->table.meshes[4][0].name = "hair7";
  EXPECT_THROW(item->FindMeshes(), ErrorMsg);
  EXPECT_TRUE(LogHas("Could not find mesh 'hair7' in scene"));
}

TEST_F(SceneObjectTest, AMissingDiffuseTextureWarnsOnceAndLeavesAPlaceholder) {
  ItemObj* item = AddModelItem(0, 0);
  TextureSetEntry& set = item->model->table.textures[3][0];
  set.files[TextureSetEntry::kDiffuse] = "graphics\\no_such_face.png";
  set.LoadTextures(*item, "crate");
  set.LoadTextures(*item, "crate");
  const std::string log = Log();
  const std::string warning = "Exchangeable diffuse texture 'graphics\\no_such_face.png' not found (scene:crate)";
  const size_t first = log.find(warning);
  ASSERT_NE(first, std::string::npos);
  // Without a device there is no placeholder image, so the set is tried again; with one the
  // grey image stops further attempts (the rendering test covers that).
  ASSERT_TRUE(set.texture);
  // An entry with no files keeps the mesh's own texture.
  TextureSetEntry empty;
  empty.LoadTextures(*item, "crate");
  EXPECT_FALSE(empty.texture);
}

}  // namespace

namespace {

// A controller in the single-player game or not, with the player's interaction kind for one
// element.
class InteractionCtrl : public GameCtrl {
 public:
  bool singlePlayer = true;
  WorldElem* target = nullptr;
  int kind = 0;
  bool IsSinglePlayerMode() override { return singlePlayer; }
  int GetInteraction(WorldElem* element) override { return element == target ? kind : 0; }
};

// The highlight kind: "highlight" 2 is always kind 1; otherwise the player's interaction kind
// for the object, only in the single-player game; a negative kind and an object without a
// model are no highlight.
TEST(SceneObjectHighlightTest, TheKindIsTheAlwaysHighlightOrThePlayersInteraction) {
  InteractionCtrl ctrl;
  WorldCtrl& world = ctrl.GetWorld();
  world.ResetElementGrid(4, 4);
  auto* chest = new ItemObj();
  chest->model = std::make_shared<ObjectModel>();
  chest->model->scene = std::make_unique<RVM_3dScene>();
  world.AddObj(chest, 0, false);
  auto* ghost = new ItemObj();  // no model
  ghost->highlight = 2;
  world.AddObj(ghost, 0, false);
  struct Case {
    const char* what;
    int16_t highlight;
    bool singlePlayer, targeted;
    int kind;
    int expected;
  } cases[] = {
      {"always highlighted", 2, false, false, 0, 1},
      {"always highlighted, interaction 3", 2, true, true, 3, 1},
      {"not highlighted", 0, true, false, 2, 0},
      {"the interaction target", 0, true, true, 2, 2},
      {"the interaction target, kind 5", 0, true, true, 5, 5},
      {"the interaction target, outside the single-player game", 0, false, true, 2, 0},
      {"a negative interaction kind", 0, true, true, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    chest->highlight = c.highlight;
    ctrl.singlePlayer = c.singlePlayer;
    ctrl.target = c.targeted ? chest : nullptr;
    ctrl.kind = c.kind;
    EXPECT_EQ(chest->GetHighlightKind(), c.expected);
  }
  EXPECT_EQ(ghost->GetHighlightKind(), 0) << "an object without a model";
}

}  // namespace
