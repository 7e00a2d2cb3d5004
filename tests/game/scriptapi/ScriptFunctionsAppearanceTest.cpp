// The script functions that change how elements look, as scripts call them: opacity, sizes,
// colours and their packing, marks and shaders, the mesh animation of objects, the cycles and
// variants of creatures, and the light of walls, lights and the level; the refused calls.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ScriptFunctionsFixture.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/EventObj.h"
#include "world/objects/ItemObj.h"
#include "world/objects/VSD_WallIntern.h"
#include "world/view/VSD_LightSource.h"

namespace {

// Calls the look-changing functions as a script would and checks the field of the element, wall,
// light or world that should change. A row of the first test joins a call, a predicate on the
// result and the relay text expected, which is empty where no relay is expected. The other tests
// follow a value from setter to getter, watch an animation's time, and go through calls that must
// report a message. SetUp places a creature, an item and an event element, because many functions
// accept just some of these kinds.
class AppearanceTest : public ScriptFunctionsTest {
 protected:
  void SetUp() override {
    ScriptFunctionsTest::SetUp();
    rat = Add(new CreatureObj(), 300.0f, 100.0f);
    chest = Add(new ItemObj(), 600.0f, 600.0f);
    trap = Add(new EventObj(), 900.0f, 900.0f);
    AddWallAndLight();
  }
  // Compares each component within 1e-5, since decimals such as 0.1 have no exact binary form.
  static bool Near(const Vec3& v, float x, float y, float z) {
    return std::fabs(v.x - x) < 1e-5f && std::fabs(v.y - y) < 1e-5f && std::fabs(v.z - z) < 1e-5f;
  }

  CreatureObj* rat = nullptr;
  ItemObj* chest = nullptr;
  EventObj* trap = nullptr;
};

TEST_F(AppearanceTest, SettersChangeTheLookAndRelayByTheirRows) {
  const std::string r = Id(rat), c = Id(chest), t = Id(trap), w = std::to_string(wall), l = std::to_string(light);
  auto* child = Add(new ItemObj(), 600.0f, 600.0f);
  // The child is named in no call: it is there to show that SetObjectOpacity on chest also sets
  // the child's alpha.
  WorldElem::AttachChild(chest, child);
  std::filesystem::create_directories("cfg");
  ctrl->NameShaders("#a\ndesc=\"glass\"\nshader=\"glass.fx\"\n");
  // Several rows pick inputs that show how a value is stored. In SetColorAdd 1, 0.5 and 0 become
  // the bytes FF, 80 and 00 under a zero top byte, while SetGuiColor has FF on top. Highlight
  // 65538 is 65536 + 2 and leaves 2, height curve 258 is 256 + 2 and leaves 2, and die cycle 9
  // ends as 3. Mesh and texture slots count from 1, so slot 2 is entry 1. The row with the zero
  // light direction has to follow the one that sets (0, 0, 1).
  ExpectEffects({
      {"SetOpacity(" + c + ", 0.25)", [&] { return chest->opacity == 0.25f; }, ""},
      {"SetObjectOpacity(" + c + ", 0.5)", [&] { return chest->alpha == 0.5f && child->alpha == 0.5f; },
       "SetObjectOpacity/2/" + c + "/1/1"},
      {"SetSize(" + c + ", 40)", [&] { return chest->size == 40.0f; }, ""},
      {"SetVSize(" + c + ", 90)", [&] { return chest->vsize == 90.0f; }, ""},
      {"SetScale3D(" + c + ", 2, 3, 4)", [&] { return Near(chest->scale, 2, 3, 4); }, "SetScale3D/4/" + c + "/1/1"},
      {"SetRotAxisAngle(" + c + ", 1, 0, 0, 0.5, 7)",
       [&] { return Near(chest->rotationAxis, 1, 0, 0) && chest->rotationAngle == 0.5f; },
       "SetRotAxisAngle/6/" + c + "/1/1"},
      // Six colour values: the first two colours take the first triple, the third the last.
      {"SetColor(" + c + ", 0.1, 0.2, 0.3, 0.4, 0.5, 0.6)",
       [&] {
         return Near(chest->diffuseColor, 0.1f, 0.2f, 0.3f) && Near(chest->ambientColor, 0.1f, 0.2f, 0.3f) &&
                Near(chest->specularColor, 0.4f, 0.5f, 0.6f);
       },
       "SetColor/7/" + c + "/1/1"},
      {"SetColor(" + t + ", 1, 1, 1, 1, 1, 1)", [&] { return true; }, "SetColor/7/" + t + "/1/1"},
      {"SetColorAdd(" + c + ", 1, 0.5, 0)", [&] { return chest->addedColor == 0x00FF8000u; }, "SetColorAdd/4/" + c + "/1/1"},
      {"SetGuiColor(" + r + ", 0, 0, 1)", [&] { return rat->guiColor == 0xFF0000FFu; }, "SetGuiColor/4/" + r + "/1/1"},
      {"SetHighlight(" + c + ", 65538)", [&] { return chest->highlight == 2; }, "SetHighlight/2/" + c + "/1/1"},
      {"SetGlowType(" + c + ", 2, 'ignored')", [&] { return chest->glowType == 2; }, "SetGlowType/3/-1/1/1"},
      {"SetBlendType(" + c + ", 3)", [&] { return chest->blendType == 3; }, ""},
      {"SetFadeOutIfInView(" + c + ", 0.75)", [&] { return chest->fadeOutIfInView == 0.75f; },
       "SetFadeOutIfInView/2/" + c + "/1/1"},
      {"SetObjectShader(" + c + ", 'glass', 1)", [&] { return chest->overrideShaderName == "glass"; },
       "SetObjectShader/3/" + c + "/1/1"},
      // The mark the element already has changes nothing.
      {"SetSpecialMark(" + t + ", 0, 20)", [&] { return trap->specialMark == 0; }, ""},
      {"SetDieCycle(" + r + ", 9)", [&] { return rat->dieCycleIndex == 3; }, ""},
      {"SetAnicycleHeightCurve(" + r + ", 258)", [&] { return rat->heightCurve == 2; }, ""},
      {"SetAniCycleTime(" + r + ", 0.4, 5)", [&] { return rat->aniCycleTimes[1] == 0.4f; }, ""},
      {"SetAniCycleTime(" + r + ", 0.3)", [&] { return rat->aniCycleTimes[0] == 0.3f; }, ""},
      {"SetBoredCycle(" + r + ", 1, 7)",
       [&] {
         // Weapon type 1 covers entries 3 to 5. Entries 0 and 6 are looked at as well, to show
         // that the write stays inside that range.
         return rat->boredCycles[0] == 1 && rat->boredCycles[3] == 7 && rat->boredCycles[4] == 7 &&
                rat->boredCycles[5] == 7 && rat->boredCycles[6] == 1;
       },
       "SetBoredCycle/3/" + r + "/1/1"},
      {"SetBoredCycle(" + r + ", -1, 4)",
       [&] {
         // Weapon type -1 writes both types at once, entries 0 to 5, with the same cycle.
         for (int i = 0; i < 6; ++i)
           if (rat->boredCycles[i] != 4) return false;
         return true;
       },
       "SetBoredCycle/3/" + r + "/1/1"},
      {"SetBoredCycle(" + c + ", 0, 4)", [&] { return true; }, "SetBoredCycle/3/" + c + "/1/1"},
      {"SetCreatureMesh(" + r + ", 1, 5)", [&] { return rat->GetMeshVariant(1) == 5 && rat->meshVariants[0] == 5; }, ""},
      {"SetCreatureTexture(" + r + ", 2, 98)", [&] { return rat->GetMeshTexture(2) == 98 && rat->textureVariants[1] == 98; },
       ""},
      {"SetWallOpacity(" + w + ", 0.5)", [&] { return world->GetWallChecked(wall)->opacity == 0.5f; }, "SetWallOpacity/2/-1/1/1"},
      {"SetLightCol(" + l + ", 256, 511, 64)",
       [&] {
         // Each channel keeps its low byte: 256 becomes 0, 511 becomes 255, 64 stays. The
         // reference hides the member of the same name, so the id has to be read through this->.
         const VSD_LightIntern& light = *world->GetLight(this->light);
         return light.red == 0 && light.green == 255 && light.blue == 64;
       },
       ""},
      {"SetLevelAmbientCol(0.2, 0.3, 0.4)", [&] { return Near(world->ambientColor, 0.2f, 0.3f, 0.4f); }, ""},
      {"SetLevelDiffuseCol(1, 1, 1, 0, 0, 2)",
       [&] { return Near(world->diffuseColor, 1, 1, 1) && Near(world->diffuseDirection, 0, 0, 1); }, ""},
      // A zero direction cannot be made unit length: the old one stays.
      {"SetLevelDiffuseCol(0.5, 0.5, 0.5, 0, 0, 0)",
       [&] { return Near(world->diffuseColor, 0.5f, 0.5f, 0.5f) && Near(world->diffuseDirection, 0, 0, 1); }, ""},
  });
  // The name stored on the element is not enough; its shader must also be the one found under that
  // name. The lookup has to come before the table is destroyed.
  EXPECT_EQ(chest->shader, ctrl->FindShader("glass"));
  ShaderTable::Instance().Destroy();
}

// What "SetAniCycleTime" writes is what "GetAniCycleTime" reads, slot for slot (a slot beyond
// 1 is slot 1, below 0 slot 0).
TEST_F(AppearanceTest, TheCycleTimeASetterWritesIsTheOneTheGetterReads) {
  const std::string r = Id(rat);
  // The rows share one creature and write different values, so a value left by an earlier row
  // cannot pass for a new one. Slot 5 goes to slot 1 on writing, 9 goes to slot 1 on reading, -3
  // goes to slot 0 both ways, and a call without a slot writes slot 0.
  const struct {
    const char* set;
    const char* get;
    float expected;
  } cases[] = {
      {"2.5, 5", "1", 2.5f},
      {"0.75, -3", "-3", 0.75f},
      {"1.5", "0", 1.5f},
      {"4, 1", "9", 4.0f},
  };
  for (const auto& c : cases) {
    const ScriptArgument got =
        Run("SetAniCycleTime(" + r + ", " + c.set + "); return GetAniCycleTime(" + r + ", " + c.get + ");");
    EXPECT_EQ(got.type, kScriptFloat) << c.set;
    EXPECT_FLOAT_EQ(float(got.floatValue), c.expected) << c.set << " / " << c.get;
  }
}

TEST_F(AppearanceTest, AnObjectsMeshAnimationKeepsItsTimeAcrossLoopAndSpeedChanges) {
  const std::string c = Id(chest);
  Run("SetObjectAni(" + c + ", 10, 2);");
  EXPECT_NEAR(chest->GetAniTime(), 2.0f, 1e-4f);
  Run("SetAniTime(" + c + ", 6);");
  EXPECT_NEAR(chest->GetAniTime(), 6.0f, 1e-4f);
  EXPECT_EQ(Run("return IsAniLooped(" + c + ");").intValue, 0);
  // Looping and a speed of 3 are set while the time stands at 6; the check below must find 6
  // again, not a time that was restarted or rescaled.
  Run("SetLoopAni(" + c + ", 1); SetAniSpeed(" + c + ", 3);");
  EXPECT_EQ(Run("return IsAniLooped(" + c + ", 'ignored');").intValue, 1);
  EXPECT_NEAR(chest->GetAniTime(), 6.0f, 1e-4f);
  EXPECT_FLOAT_EQ(chest->animSpeed, 3.0f);
  // Compared as a whole list, so an extra, missing or reordered relay fails; IsAniLooped adds
  // none. The first two calls carry 0 as their first flag, the other two 1. The check must come
  // before the refused calls, which would lengthen the list.
  EXPECT_EQ(ctrl->relayed, (std::vector<std::string>{"SetObjectAni/3/" + c + "/0/1", "SetAniTime/2/" + c + "/0/1",
                                                     "SetLoopAni/2/" + c + "/1/1", "SetAniSpeed/2/" + c + "/1/1"}));
  // Other kinds are reported; the calls are still relayed.
  const std::vector<RefusedCall> others = {
      {"SetLoopAni(" + Id(rat) + ", 1);", "Can not SetLoopAnimation() on none-object"},
      {"SetAniTime(" + Id(trap) + ", 1);", "Can not SetLoopAnimation() on none-object"},
      {"IsAniLooped(" + Id(trap) + ");", "Can not IsAniLooped() on none-object"},
      {"PlayAniCycle(" + Id(chest) + ", 'walk');", "Cycles can only be set on creatures"},
      {"SetAniCycleTime(" + Id(chest) + ", 1);", "Can not SetAniCycleTime() of none-creature"},
      {"SetBoredCycle(" + Id(rat) + ", 2, 1);", "Invalid weapon type in function SetBoredCycle"},
      {"SetScale3D(" + Id(trap) + ", 1, 1, 1);", "SetScale3D() used on none scene object"},
      {"SetRotAxisAngle(" + Id(trap) + ", 1, 1, 1, 1);", "SetRotAxisAngle() used on none scene object"},
      {"SetGlowType(" + Id(rat) + ", 1);", "SetGlowType() used on none object"},
      {"SetGuiColor(" + Id(chest) + ", 1, 1, 1);", "is no creature"},
  };
  ExpectRefused(others);
  // The call with weapon type 2 must leave the cycles alone: entry 0 keeps its initial 1.
  EXPECT_EQ(rat->boredCycles[0], 1);
}

TEST_F(AppearanceTest, BadCallsAndIdsThatNameNothingAreReported) {
  const std::string r = Id(rat);
  // The rows cover arguments of the wrong number or type, a missing cycle file, ids that name no
  // element, wall or light, and variation numbers out of range. 99 is refused for a mesh, whereas
  // the first test has 98 accepted for a texture.
  const std::vector<RefusedCall> refused = {
      {"SetOpacity(1);", "Invalid arguments in function SetOpacity"},
      {"SetColor(1, 1, 1, 1);", "Invalid arguments in function SetColor"},
      {"SetObjectAni(1, 2);", "Invalid arguments in function SetObjectAni"},
      {"PlayAniCycle(" + r + ", 3);", "Invalid arguments in function PlayAniCycle"},
      // A cycle file that is not there is the script's error, naming the cycle.
      {"PlayAniCycle(" + r + ", 'graphics/no_such_cycle.ani');",
       "Animation cycle 'graphics/no_such_cycle.ani' can not be played in function PlayAniCycle: "},
      {"SetLevelDiffuseCol(1, 1, 1);", "Invalid arguments in function SetLevelDiffuseCol"},
      {"SetScale3D(999, 1, 1, 1);", "Invalid object: 999"},
      {"SetWallOpacity(999, 1);", "Invalid wall: 999"},
      {"SetLightCol(999, 1, 2, 3);", "Invalid light: 999"},
      {"SetCreatureMesh(" + r + ", 1, 99);", "Invalid mesh variation number: 99"},
      {"SetCreatureTexture(" + r + ", 1, -2);", "Invalid texture variation number: -2"},
  };
  ExpectRefused(refused);
  // The refused variation 99 must leave the initial 0 in slot 1.
  EXPECT_EQ(rat->GetMeshVariant(1), 0);
}

}  // namespace
