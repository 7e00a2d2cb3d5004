// The shader configuration: entries, parameters and techniques, the fixed shader roles and
// their checks, reloads and the lookup by name.
#include <SDL.h>

#include <climits>
#include <memory>

#include "DeviceAssetsTest.h"
#include "core/ConfigFileReader.h"
#include "engine/effects/VisualEffectSystem.h"
#include "engine/gfx/RVM_Gfx.h"
#include "game/control/GameConfig.h"
#include "game/control/GameCtrl.h"
#include "game/data/ShaderTable.h"

namespace {

// An effect that fits the floor role. It declares fParam1 and vParam2 but no fParam3, so an entry
// can also name a parameter the effect lacks. With two techniques, index 1 is valid here.
const char kFloor[] =
    "float4 Ambient : GlobalAmbient;\nfloat Scale : HeightMapScale;\nfloat F1 : fParam1;\nfloat4 V2 : vParam2;\n"
    "technique A { pass P { } }\ntechnique B { pass P { } }\n";
// Carries all the semantics the wall role asks for; an entry named "walls" that uses the plain
// effect instead is refused.
const char kWalls[] =
    "float4 a : WallLightScaleFactor;\nfloat4 b[8] : WallLightColorArray;\nfloat4 c[8] : WallLightDirectionArray;\n"
    "float4 d : WallSegmentScale;\nfloat e : WallSegmentCount;\nfloat4 f : WallAmbientCol;\nfloat g : WallMirrorX;\n"
    "technique W { pass P { } }\n";
// Has no floor or wall semantic, so it loads as an ordinary shader but fails in every fixed role
// that demands semantics. Its single technique makes index 1 out of range.
const char kPlain[] = "float Glow : GlowSize;\ntechnique T { pass P { } }\n";
const char kParticles[] =
    "float4x4 B : BillboardMatrix;\nbool U : UseParticlePos;\ntechnique T { pass P { } }\n";
const char kBroken[] = "float x : fParam1;\ntechnique T { pass P { }\n";  // unbalanced

// Gives an entry of exactly three lines plus extra, which the line numbers in the expected
// messages rely on. Entries are joined directly, so extra has to end with a newline or the next
// "#" would not start a line.
std::string Entry(const char* desc, const char* shader, const char* extra = "") {
  return std::string("#") + desc + "\ndesc=\"" + desc + "\"\nshader=\"" + shader + "\"\n" + extra;
}

// Defines all four highlight roles, so that a load does not add warnings about missing highlight
// shaders.
std::string Highlights() {
  std::string text;
  for (const char* name : {"Highlight1", "Highlight2", "Highlight3", "Highlight4"}) text += Entry(name, "fx\\plain.fx");
  return text;
}

// The shader table belongs to the process and outlives a GameCtrl, so the fixture destroys it on
// both sides of each test. A table left over would be kept by the next plain LoadShaders, and the
// file written by the test would not be read.
class ShaderConfigTest : public DeviceAssetsTest {
 protected:
  void SetUp() override {
    DeviceAssetsTest::SetUp();
    // A fatal assertion in the base SetUp leaves only that function, so the failure has to be
    // tested here before going on.
    if (HasFatalFailure()) return;
    Write("fx/floor.fx", kFloor);
    Write("fx/walls.fx", kWalls);
    Write("fx/plain.fx", kPlain);
    Write("fx/broken.fx", kBroken);
    ShaderTable::Instance().Destroy();
  }
  void TearDown() override {
    // The table goes first, then the global shader pointers are cleared, so that no later test
    // finds a pointer to an entry of the destroyed table.
    ShaderTable::Instance().Destroy();
    SetFixedFunctionShader(nullptr);
    g_StandardMapShader = nullptr;
    DeviceAssetsTest::TearDown();
  }
  // The assertion returns only from this helper; a failing load marks the test as failed but does
  // not stop the caller.
  static void Settings(const char* text) { ASSERT_EQ(g_GameConfig.LoadFromMemory(int(strlen(text)), text), 0); }
  // Writes the file with a later time, so that the reader takes it as changed.
  void Shaders(const std::string& text) { WriteNewer("cfg/shaders.cfg", text); }
};

TEST_F(ShaderConfigTest, ReadsEntriesParametersAndTechniques) {
  // One file covers the outcomes together: a floor with valid and unknown parameters, walls that
  // override two defaults, a technique of -1, a technique past the end, and an effect that fails
  // validation.
  Shaders(Entry("Floor", "fx\\floor.fx", "fParam1=0.5\nvParam2=1,2,3\nfParam3=9\ntechnique=1\nrank=4\n") +
          Entry("walls", "fx\\walls.fx", "transparent=0\nRestoreStates=0\n") +
          Entry("minus", "fx\\plain.fx", "technique=-1\n") + Entry("toofar", "fx\\plain.fx", "technique=1\n") +
          Entry("bad", "fx\\broken.fx", "fParam1=3\n") + Highlights());
  GameCtrl ctrl;
  ctrl.LoadShaders();

  ShaderParamSet* floor = ctrl.FindShader("floor");  // names compare without case
  ASSERT_NE(floor, nullptr);
  // The file counts parameters from one and the arrays from zero: fParam1 lands in fParams[0], and
  // the third number of vParam2=1,2,3 in vParams[1][2]. The Set arrays tell whether the effect has
  // a matching parameter.
  EXPECT_EQ(floor->fParams[0], 0.5f);
  EXPECT_EQ(floor->fParamSet[0], 1);
  EXPECT_EQ(floor->vParams[1][2], 3.0f);
  EXPECT_EQ(floor->vParamSet[1], 1);
  EXPECT_EQ(floor->fParams[2], 9.0f);  // stored, but the effect has no fParam3
  EXPECT_EQ(floor->fParamSet[2], 0);
  EXPECT_EQ(floor->technique, 1);
  EXPECT_EQ(floor->effect->GetTechnique(), 1);
  EXPECT_EQ(floor->rank, 4);
  EXPECT_EQ(floor->transparent, 1);  // the default
  EXPECT_EQ(floor->restoreStates, 3);
  EXPECT_TRUE(floor->effect->restoreStates);
  EXPECT_FALSE(floor->effect->setsWorldMatrix);
  EXPECT_EQ(ctrl.GetWorld().floorShader, floor);
  // A handle of 0 means that the semantic was not found, so a non-zero value shows that the role
  // was bound to the effect.
  EXPECT_NE(ctrl.GetWorld().floorShaderHandles[0], 0);

  ShaderParamSet* walls = ctrl.FindShader("walls");
  EXPECT_EQ(walls->transparent, 0);
  EXPECT_EQ(walls->restoreStates, 0);
  EXPECT_EQ(ctrl.GetWorld().wallShader, walls);
  // The load has already passed the world's light scale to the effect; reading it back through the
  // handle proves that the handle belongs to the right parameter.
  EXPECT_EQ(walls->effect->GetValue(ctrl.GetWorld().wallShaderHandles[0])[0], ctrl.GetWorld().wallLightScale[0]);

  // A technique of -1 is accepted silently. Index 1 in an effect with one technique also ends as
  // -1, but with a warning.
  EXPECT_EQ(ctrl.FindShader("minus")->technique, -1);
  EXPECT_FALSE(Logged("Warning:GameCtrl: Can not set technique -1 in shader 'minus'"));
  EXPECT_EQ(ctrl.FindShader("toofar")->technique, -1);
  EXPECT_TRUE(Logged("Warning:GameCtrl: Can not set technique 1 in shader 'toofar'"));

  ShaderParamSet* bad = ctrl.FindShader("bad");
  EXPECT_EQ(bad->invalid, 1);
  EXPECT_EQ(bad->fParams[0], 0.0f);  // an invalid entry keeps its defaults
  EXPECT_TRUE(Logged("Warning:GameCtrl: Validation of shader 'bad' failed"));

  ASSERT_NE(ctrl.GetHighlightShader(3), nullptr);
  EXPECT_EQ(ctrl.FindShader("nothing"), nullptr);
  EXPECT_TRUE(Logged("Warning:GameCtrl: Shader 'nothing' not found!"));
  // With a second argument a failed lookup is an error instead of a null result, and that argument
  // is added to the message in brackets.
  EXPECT_EQ(ErrorOf([&] { ctrl.FindShader("nothing", "barrel"); }), "Shader 'nothing' not found! (barrel)");
}

TEST_F(ShaderConfigTest, RequiredRolesAreChecked) {
  struct Case {
    std::string shaders;
    const char* settings;
    const char* error;
  };
  const std::string floor = Entry("Floor", "fx\\floor.fx");
  const std::string walls = Entry("walls", "fx\\walls.fx");
  // An empty error means that the load must succeed. The walls are required unless WallShader=0
  // turns them off, while the fixed function shader is required only when its setting turns it on.
  // The floor is required in every case.
  const Case cases[] = {
      {walls + Highlights(), "", "No floor shader specified"},
      {Entry("Floor", "fx\\plain.fx") + walls, "",
       "file:'fx\\plain.fx': Missing parameter semantics 'GlobalAmbient' in floor shader"},
      {floor, "", "Wall shader enabled, but no shader specified"},
      {floor, "WallShader=0\n", ""},
      {floor + Entry("walls", "fx\\plain.fx"), "", "Some wall shader semantic(s) missing"},
      {floor + walls, "UseFixedFunctionShader=1\n", "Fixed function shader emulation enabled, but no shader specified"},
      {floor + walls + Entry("FFPipeline", "fx\\plain.fx"), "UseFixedFunctionShader=1\n",
       "Fixed function shader must contain matrix array with semantic WORLDMATRIXARRAY"},
      {floor + Entry("noshader", "") + walls, "", "file:'cfg\\shaders.cfg', line: 4: Shader 'noshader' without 'shader' entry"},
      // A file the reader cannot parse: the reader's reason.
      {floor + "block {\n", "", "Unfinished block in file 'cfg\\shaders.cfg'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // Without this the table of the previous case would stay in use, and the new text would never
    // reach the checks.
    ShaderTable::Instance().Destroy();
    g_GameConfig.Clear();
    Settings(c.settings);
    std::string text = c.shaders;
    if (text.find("shader=\"\"") != std::string::npos) text.replace(text.find("shader=\"\""), 9, "");
    Shaders(text);
    GameCtrl ctrl;
    // The settings must be read before the shaders, because they decide which roles LoadShaders
    // requires.
    ctrl.ReadEngineSettings(g_GameConfig, ctrl.QueryDeviceCapabilities());
    EXPECT_EQ(ErrorOf([&] { ctrl.LoadShaders(); }), c.error);
  }
}

// A wall shader that exists but fails validation is treated more mildly than a missing one: the
// load goes on and the wall setting is cleared, where a missing entry would be an error.
TEST_F(ShaderConfigTest, InvalidWallShaderSwitchesWallsOffAndFixedFunctionShaderBinds) {
  Write("fx/ffp.fx", "float4x4 Bones[20] : WORLDMATRIXARRAY;\nfloat4 Omni[4] : WallOmniLightIntFactor;\n"
                     "technique T { pass P { } }\n");
  Settings("UseFixedFunctionShader=1\n");
  Shaders(Entry("Floor", "fx\\floor.fx") + Entry("walls", "fx\\broken.fx") + Entry("FFPipeline", "fx\\ffp.fx"));
  GameCtrl ctrl;
  ctrl.ReadEngineSettings(g_GameConfig, ctrl.QueryDeviceCapabilities());
  ctrl.LoadShaders();
  EXPECT_EQ(ctrl.GetWorld().wallShader, nullptr);
  EXPECT_EQ(ctrl.engineSettings.wallShader, 0);
  EXPECT_EQ(ctrl.GetFixedFunctionShader(), ctrl.FindShader("FFPipeline"));
  EXPECT_EQ(g_FixedFunctionShader, ctrl.GetFixedFunctionShader());
  // The counts are taken from the array sizes declared in the effect, 20 matrices and 4 light
  // factors. The direction light semantic is not declared, so its handle stays 0.
  EXPECT_EQ(g_WorldMatrixArrayCount, 20);
  EXPECT_EQ(ctrl.GetWorld().wallOmniLightIntFactorCount, 4);
  EXPECT_EQ(ctrl.GetWorld().wallDirectionLightIntFactorHandle, 0);
  // Without Highlight1 two warnings, without the others one each.
  EXPECT_TRUE(Logged("Warning:GameCtrl: Shader 'Highlight1' not found!"));
  EXPECT_TRUE(Logged("Warning:GameCtrl: No highlight shader specified"));
  EXPECT_TRUE(Logged("Warning:GameCtrl: Shader 'Highlight3' not found!"));
}

TEST_F(ShaderConfigTest, ReloadReadsInPlaceAndRefusesAChangedEntryCount) {
  Shaders(Entry("Floor", "fx\\floor.fx", "fParam1=1\n") + Entry("walls", "fx\\walls.fx") + Highlights());
  // Held by pointer so that the controller can be destroyed in the middle of the test while the
  // table lives on.
  auto ctrl = std::make_unique<GameCtrl>();
  ctrl->LoadShaders();
  ShaderParamSet* floor = ctrl->FindShader("Floor");
  const int count = ShaderTable::Instance().GetCount();

  // The particle shader too: the world's effect system whose shader is gone has it again
  // after the reload.
  Write("shaders/EffectParticle.fx", kParticles);
  EffectParticleSystem& particles = ctrl->GetWorld().effectSystem.m_ParticleSystem;
  particles.Create(gfx, 0);
  // Releasing the effect by hand makes the reload visible: it can only be valid again if
  // LoadShaders(true) has created it anew.
  particles.GetEffect().Release();
  Shaders(Entry("Floor", "fx\\floor.fx", "fParam1=2\n") + Entry("walls", "fx\\walls.fx") + Highlights());
  ctrl->LoadShaders(true);
  EXPECT_EQ(ctrl->FindShader("Floor"), floor);  // the same entry, read again
  EXPECT_EQ(floor->fParams[0], 2.0f);
  EXPECT_TRUE(particles.GetEffect().IsValid());

  // The changed value 3 comes along with the extra entry, so a reload that read anything before
  // refusing would show in fParams[0].
  Shaders(Entry("Floor", "fx\\floor.fx", "fParam1=3\n") + Entry("walls", "fx\\walls.fx") + Highlights() +
          Entry("extra", "fx\\plain.fx"));
  ctrl->LoadShaders(true);
  EXPECT_EQ(floor->fParams[0], 2.0f);
  EXPECT_EQ(ShaderTable::Instance().GetCount(), count);
  ASSERT_EQ(ctrl->GetWorld().textMessages.GetCount(), 1);
  EXPECT_EQ(ctrl->GetWorld().textMessages.GetAt(0)->shown,
            wString(u"Number of shader.cfg entries has changed, can not reload shaders"));
  EXPECT_EQ(ctrl->GetWorld().textMessages.GetAt(0)->seconds, 5.0f);

  // A new controller keeps the process's table and binds its entries again.
  ctrl.reset();
  GameCtrl second;
  // The file now says fParam1=3, but a load without the reload flag finds the table and reads
  // nothing, so the value stays 2.
  second.LoadShaders();
  EXPECT_EQ(second.FindShader("Floor"), floor);
  EXPECT_EQ(floor->fParams[0], 2.0f);
  EXPECT_EQ(second.GetWorld().floorShader, floor);
}

// An entry read on its own needs no device.
class ShaderEntryTest : public AssetsTest {};

TEST_F(ShaderEntryTest, RestoreStatesStopsAtTheIntRange) {
  Write("fx/plain.fx", kPlain);
  // Without the key the default 3 stays. Fractions are cut off, 2.7 giving 2, and values beyond
  // the int range stop at its ends, since converting them directly would be undefined in C++.
  const struct {
    const char* value;
    int restoreStates;
  } cases[] = {{nullptr, 3}, {"0", 0}, {"2.7", 2}, {"1e12", INT_MAX}, {"-1e12", INT_MIN}};
  for (const auto& c : cases) {
    std::string text = Entry("plain", "fx\\plain.fx", "");
    if (c.value) text += std::string("RestoreStates=") + c.value + "\n";
    ConfigFileReader reader;
    reader.SetIndexKey("desc");
    ASSERT_EQ(reader.LoadFromMemory(int(text.size()), text.data()), 0);
    ErrorClass reporter;
    ShaderParamSet entry;
    ReadShaderEntry(reader, 0, entry, reporter);
    EXPECT_FALSE(entry.invalid) << text;
    EXPECT_EQ(entry.restoreStates, c.restoreStates) << text;
  }
}

// Without a device the load returns early without an error, and the table is not even created.
TEST_F(ShaderConfigTest, NothingLoadsWithoutADevice) {
  Shaders(Entry("Floor", "fx\\floor.fx"));
  g_Gfx = nullptr;
  GameCtrl ctrl;
  ctrl.LoadShaders();
  EXPECT_FALSE(ShaderTable::Instance().Exists());
}

}  // namespace
