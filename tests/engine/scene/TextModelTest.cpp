// The text model importer: the token rules, the block parser and its settings, node
// transforms and key tracks, lights, cameras and helper objects, and its messages.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "SceneTestSupport.h"
#include "TestSupport.h"
#include "core/Error.h"
#include "engine/scene/RTXLoader.h"
#include "engine/scene/RVM_3dScene.h"
#include "engine/scene/RVM_AniCycle.h"

namespace {

// Writes the text as a model file and loads it into the scene with a loader of its own.
void LoadText(RTXLoader& loader, RVM_3dScene& scene, const std::string& text, const char* name = "tm/model.rtx") {
  // The file is written again on each call, by default under one name. That name shows up in the
  // expected messages and as the name of a loaded scene.
  WriteWholeFile(name, text);
  loader.LoadScene(scene, name, 0);
}

// The message does not belong to a loader. A test that must know it came from its own load calls
// ResetErrorState first.
std::string LastMessage() { return GetLastError().message; }

// The message of the error a load throws, or "" when it does not throw.
std::string LoadError(const std::string& text) {
  // A new loader and scene for each call keep a load that stopped halfway from affecting the next
  // one.
  RTXLoader loader;
  RVM_3dScene scene;
  try {
    LoadText(loader, scene, text);
  } catch (const ErrorMsg& error) {
    return error.message;
  }
  // An empty result contains none of the expected texts, so a load that wrongly succeeds fails the
  // caller's search.
  return "";
}

// One row of the parser table: the name labels a failure, the text is loaded as a whole file, and
// check looks at the loader and the scene after the load.
struct ParseCase {
  const char* name;
  const char* text;
  std::function<void(RTXLoader&, RVM_3dScene&)> check;
};

}  // namespace

TEST(TextModelParser, TableOfInputs) {
  // A version is held as major * 256 + minor, so header 211 becomes 2 * 256 + 11 = 523 and a file
  // without a header counts as 1 * 256 + 0 = 256.
  const ParseCase cases[] = {
      {"no header is version 1.00", "*SCENE { }", [](RTXLoader& l, RVM_3dScene&) { EXPECT_EQ(l.GetVersion(), 256); }},
      {"header 211 is version 2.11", "*3DSMAX_RTXEXPORT 211",
       [](RTXLoader& l, RVM_3dScene&) { EXPECT_EQ(l.GetVersion(), 523); }},
      {"header 200 is version 2.00", "*3DSMAX_RTXEXPORT 200",
       [](RTXLoader& l, RVM_3dScene&) { EXPECT_EQ(l.GetVersion(), 512); }},
      {"keywords ignore case", "*sCeNe { *scene_firstframe 7 }",
       [](RTXLoader& l, RVM_3dScene&) { EXPECT_EQ(l.GetSceneInfo().firstFrame, 7); }},
      {"an unknown block is skipped whole", "*FOO { *SCENE { *SCENE_FIRSTFRAME 7 } }",
       [](RTXLoader& l, RVM_3dScene&) { EXPECT_EQ(l.GetSceneInfo().firstFrame, 0); }},
      {"a quoted brace closes the block early",
       "*GEOMOBJECT { *FOO \"}\" *NODE_NAME \"late\" }",
       [](RTXLoader&, RVM_3dScene& s) {
         // Quotes do not hide a brace from the block reader. The quoted one ends the object, so
         // the name that follows is outside it and the helper keeps the name it started with.
         ASSERT_EQ(s.GetHelperCount(), 1);
         EXPECT_STREQ(s.GetHelperAt(0)->objectName.CStr(), "*undefined*");
       }},
      {"a star before a brace takes it as its word",
       "*SCENE { *SCENE_FIRSTFRAME 5 *{ } *SCENE_LASTFRAME 50 }",
       [](RTXLoader& l, RVM_3dScene&) {
         // The word "{" opens no block, so the next closing brace ends the scene block. The last
         // frame of 50 then lies outside it and the default of 100 stays.
         EXPECT_EQ(l.GetSceneInfo().firstFrame, 5);
         EXPECT_EQ(l.GetSceneInfo().lastFrame, 100);
       }},
      {"groups read their contents and what follows",
       "*GROUP { *HELPEROBJECT { *NODE_NAME \"a\" } } *HELPEROBJECT { *NODE_NAME \"b\" }",
       [](RTXLoader&, RVM_3dScene& s) {
         // A group adds no object of its own. Its closing brace must end only the group, or "b"
         // would be lost.
         ASSERT_EQ(s.GetHelperCount(), 2);
         EXPECT_STREQ(s.GetHelperAt(0)->objectName.CStr(), "a");
         EXPECT_STREQ(s.GetHelperAt(1)->objectName.CStr(), "b");
       }},
      {"frame settings give the tick length and duration",
       "*SCENE { *SCENE_FIRSTFRAME 10 *SCENE_LASTFRAME 70 *SCENE_FRAMESPEED 30 *SCENE_TICKSPERFRAME 160 }",
       [](RTXLoader& l, RVM_3dScene&) {
         // A second has 30 frames of 160 ticks, which makes 4800 ticks. The duration is (70 - 10)
         // / 30 = 2 seconds.
         EXPECT_FLOAT_EQ(l.GetSecondsPerTick(), 1.0f / 4800);
         EXPECT_FLOAT_EQ(l.GetDuration(), 2.0f);
         EXPECT_FLOAT_EQ(l.GetSceneInfo().frameSpeed, 30);
       }},
      {"frames the whole int range apart give their duration without wrapping",
       "*SCENE { *SCENE_FIRSTFRAME -2147483648 *SCENE_LASTFRAME 2147483647 *SCENE_FRAMESPEED 30 }",
       [](RTXLoader& l, RVM_3dScene&) { EXPECT_FLOAT_EQ(l.GetDuration(), 4294967295.0f / 30); }},
      {"no scene block keeps the defaults", "",
       [](RTXLoader& l, RVM_3dScene& s) {
         // The defaults are frames 0 to 100 at 30 frames a second with 160 ticks each. Other tests
         // with no scene block rely on the resulting 4800 ticks a second.
         EXPECT_FLOAT_EQ(l.GetSecondsPerTick(), 1.0f / 4800);
         EXPECT_FLOAT_EQ(l.GetDuration(), 100.0f / 30);
         EXPECT_EQ(s.GetMeshCount() + s.GetHelperCount() + s.GetCameraCount() + s.GetLightCount(), 0);
       }},
      {"colours become bytes", "*SCENE { *SCENE_BACKGROUND_STATIC 0.5 0.5 0.5 *SCENE_AMBIENT_STATIC 1, 0, 2 }",
       [](RTXLoader&, RVM_3dScene& s) {
         // 0.5 * 255 is 127.5 and the fraction is cut off, giving 7F. Alpha is always FF in these
         // two colours.
         EXPECT_EQ(s.backgroundColour, 0xFF7F7F7Fu);
         // Commas between numbers are skipped like blanks, and the component of 2 is held at FF
         // instead of running over into its neighbour.
         EXPECT_EQ(s.ambientColour, 0xFFFF00FFu);
       }},
      {"an environment map without a device loads no image and the scene reads on",
       "*SCENE { *SCENE_ENVMAP { *MAP_CLASS \"Bitmap\" *BITMAP \"sky.png\" } *SCENE_LASTFRAME 50 }",
       [](RTXLoader& l, RVM_3dScene& s) {
         // The map block must still be read to its end, or the last frame after it would not
         // arrive.
         EXPECT_EQ(s.environmentTexture, nullptr);
         EXPECT_EQ(l.GetSceneInfo().lastFrame, 50);
       }},
      {"sound and script names", "*SCENE { *SCENE_SOUNDFILE \"a b.wav\" *SCENE_SCRIPTFILE \"s.txt\" }",
       [](RTXLoader& l, RVM_3dScene&) {
         // Quoted text keeps its blanks. Without quotes a name is refused, as the warnings test
         // shows.
         EXPECT_STREQ(l.GetSceneInfo().soundFile.CStr(), "a b.wav");
         EXPECT_STREQ(l.GetSceneInfo().scriptFile.CStr(), "s.txt");
       }},
      {"integers take no exponent", "*SCENE { *SCENE_FIRSTFRAME 1e2 *SCENE_LASTFRAME -3.9 }",
       [](RTXLoader& l, RVM_3dScene&) {
         // Reading stops at the "e", so 1e2 gives 1 and not 100. A fraction is cut towards zero:
         // -3.9 becomes -3.
         EXPECT_EQ(l.GetSceneInfo().firstFrame, 1);
         EXPECT_EQ(l.GetSceneInfo().lastFrame, -3);
       }},
      {"a real written as a name is 0", "*SCENE { *SCENE_TICKSPERFRAME 160 *SCENE_FRAMESPEED abc }",
       [](RTXLoader& l, RVM_3dScene&) {
         // A frame speed of 0 cannot time anything: the defaults stay.
         EXPECT_FLOAT_EQ(l.GetSceneInfo().frameSpeed, 30);
         // Bad frame settings are recorded as a message and do not throw, so the rest of the file
         // still loads.
         EXPECT_NE(LastMessage().find("Invalid frame settings"), std::string::npos);
       }},
      {"a geometry object without mesh is a helper", "*GEOMOBJECT { *NODE_NAME \"h\" }",
       [](RTXLoader&, RVM_3dScene& s) {
         EXPECT_EQ(s.GetMeshCount(), 0);
         ASSERT_EQ(s.GetHelperCount(), 1);
         EXPECT_EQ(s.GetHelperAt(0)->kind, RVM_OBJ_HELPER);
         EXPECT_STREQ(s.GetHelperAt(0)->objectName.CStr(), "h");
       }},
      {"a mesh of 0 faces is a helper too", "*GEOMOBJECT { *NODE_NAME \"h\" *MESH { *MESH_NUMFACES 0 } }",
       [](RTXLoader&, RVM_3dScene& s) {
         // An empty mesh block must not leave a mesh without geometry in the scene.
         EXPECT_EQ(s.GetMeshCount(), 0);
         EXPECT_EQ(s.GetHelperCount(), 1);
       }},
      {"fog sets its switch, colour and the background",
       "*ATMOSPHERIC { *STDFOG { *FOG_COLOR 1 0 0 *FOG_NEAR 5 } }",
       [](RTXLoader&, RVM_3dScene& s) {
         // The fog block alone turns fog on, and its colour 1 0 0 also replaces the background.
         EXPECT_EQ(s.settings.fogSwitch, 1);
         EXPECT_EQ(s.settings.fog.colour, 0xFFFF0000u);
         EXPECT_EQ(s.backgroundColour, 0xFFFF0000u);
         // The text gives neither a mode nor a density, so these two are values filled in on
         // import.
         EXPECT_EQ(s.settings.fog.mode, 1);
         EXPECT_FLOAT_EQ(s.settings.fog.density, 0.008f);
         EXPECT_EQ(s.settings.ambientSwitch, 1);
       }},
      {"node keywords of a geometry object",
       "*GEOMOBJECT { *NODE_NAME \"n\" *NODE_PARENT \"p\" *NODE_VISIBILITY 3 *NODE_INHERIT_VISIBILITY 2 }"
       "*HELPEROBJECT { *NODE_NAME \"p\" *NODE_VISIBILITY -1 }",
       [](RTXLoader&, RVM_3dScene& s) {
         ASSERT_EQ(s.GetHelperCount(), 2);
         RVM_3dObject* n = s.GetHelperAt(0);
         EXPECT_STREQ(n->parentName.CStr(), "p");
         // The parent is defined after its child in the text, so names can be resolved only once
         // all objects are read.
         EXPECT_EQ(n->parent, s.GetHelperAt(1));
         // Visibility is held to the range 0 to 1: 3 becomes 1, and -1 on the parent becomes 0.
         // The inherit switch of 2 is likewise stored as 1.
         EXPECT_FLOAT_EQ(n->visibility, 1);
         EXPECT_EQ(n->inheritVisibility, 1);
         EXPECT_FLOAT_EQ(s.GetHelperAt(1)->visibility, 0);
       }},
      {"bones and targets", "*BONEOBJECT { *NODE_NAME \"b\" } *TARGETOBJECT { *NODE_NAME \"t\" }",
       [](RTXLoader&, RVM_3dScene& s) {
         ASSERT_EQ(s.GetHelperCount(), 2);
         // Both blocks give helper objects, and only the kind tells a bone from a plain target.
         EXPECT_EQ(s.GetHelperAt(0)->kind, RVM_OBJ_BONE);
         EXPECT_EQ(s.GetHelperAt(1)->kind, RVM_OBJ_HELPER);
       }},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The error state outlives a load, so without this a check on the last message could see that
    // of an earlier case.
    ResetErrorState();
    RTXLoader loader;
    RVM_3dScene scene;
    LoadText(loader, scene, c.text);
    c.check(loader, scene);
  }
}

TEST(TextModelParser, ErrorsAndWarnings) {
  struct Case {
    const char* text;
    const char* message;
  };
  // One star and 200 letters, well over the limit of 127. The string needs a name because the
  // table below keeps only a pointer into it.
  const std::string longWord = "*" + std::string(200, 'A');
  // These texts make the load throw. The warnings further down only leave a message behind, and
  // the scene is kept.
  const Case errors[] = {
      {"*SCENE *SCENE_FIRSTFRAME 1", "tm/model.rtx: '{' not found"},
      {longWord.c_str(), "tm/model.rtx: String too long (>127)"},
  };
  for (const Case& c : errors) {
    SCOPED_TRACE(c.message);
    EXPECT_NE(LoadError(c.text).find(c.message), std::string::npos) << LoadError(c.text);
  }

  RTXLoader loader;
  RVM_3dScene scene;
  try {
    // Called directly, since LoadText would create the file it is meant to miss.
    loader.LoadScene(scene, "tm/missing.rtx", 0);
    ADD_FAILURE() << "a missing file loaded";
  } catch (const ErrorMsg& error) {
    // The name appears twice: once as the prefix put before each message of the loader, and once
    // in the text about opening the file.
    EXPECT_STREQ(error.message, "tm/missing.rtx: Can not open file tm/missing.rtx");
    EXPECT_STREQ(error.className, "RTXLoader");
  }

  // The first text has a sound file name without quotes. The second is 31 characters long, so the
  // reported position is the end of the text.
  const Case warnings[] = {
      {"*SCENE { *SCENE_SOUNDFILE x.wav }", "tm/model.rtx: No text string found"},
      {"*HELPEROBJECT { *NODE_NAME \"a\" ", "tm/model.rtx: Encountered unexpected end of file at pos 31"},
  };
  for (const Case& c : warnings) {
    SCOPED_TRACE(c.message);
    ResetErrorState();
    // The scene is new but the loader is shared, and it has already failed on the missing file.
    // Each load must therefore start from a clean loader state.
    RVM_3dScene s;
    LoadText(loader, s, c.text);
    EXPECT_EQ(LastMessage(), c.message);
  }
  // A file cut off inside a block keeps what was read.
  RVM_3dScene cut;
  // The text ends before the third coordinate, which then reads as 0. Both open blocks are closed
  // as if their braces were there.
  LoadText(loader, cut, "*HELPEROBJECT { *NODE_NAME \"a\" *NODE_TM { *TM_POS 1 2");
  ASSERT_EQ(cut.GetHelperCount(), 1);
  EXPECT_VEC3_NEAR(cut.GetHelperAt(0)->basePosition, 1, 2, 0, 0);

  // An empty file gives an empty scene and no message.
  ResetErrorState();
  RVM_3dScene empty;
  LoadText(loader, empty, "");
  EXPECT_EQ(GetWarningCount(), 0);
  // A loaded scene takes the path of its file as its object name, even when nothing was in the
  // file.
  EXPECT_STREQ(empty.GetObjectName().CStr(), "tm/model.rtx");
}

namespace {
// One node with position, scale and rotation tracks, at 30 * 160 = 4800 ticks a second. The
// rotation key at tick 200 stands after the one at 300 on purpose. The animation cycle test also
// uses this text for its range of 0 to 60.
const char* kAnimated =
    "*3DSMAX_RTXEXPORT 211\n"
    "*SCENE { *SCENE_FIRSTFRAME 0 *SCENE_LASTFRAME 60 *SCENE_FRAMESPEED 30 *SCENE_TICKSPERFRAME 160 }\n"
    "*HELPEROBJECT {\n"
    "  *NODE_NAME \"node\"\n"
    "  *TM_ANIMATION {\n"
    "    *CONTROL_POS_TRACK { *CONTROL_POS_SAMPLE 0 0 0 0 *CONTROL_POS_SAMPLE 4800 2, 4, 6 }\n"
    "    *CONTROL_SCALE_TRACK { *CONTROL_SCALE_SAMPLE 0 -2 1 1 }\n"
    "    *CONTROL_ROT_LINEAR { *CONTROL_ROT_KEY 0 0 0 1 4.0 *CONTROL_ROT_KEY 300 0 0 1 3.5"
    "      *CONTROL_ROT_KEY 200 0 0 1 0.1 *CONTROL_ROT_KEY 600 0 0 1 7.0 }\n"
    "  }\n"
    "}\n";
}  // namespace

TEST(TextModelKeys, TimesAxesAndSplits) {
  RTXLoader loader;
  RVM_3dScene scene;
  ResetErrorState();
  LoadText(loader, scene, kAnimated);
  // The message names the file twice, as the general prefix and in its own wording. The load goes
  // on after the dropped key.
  EXPECT_STREQ(LastMessage().c_str(), "tm/model.rtx: Skipped wrong order rotation key in file: tm/model.rtx");
  ASSERT_EQ(scene.GetHelperCount(), 1);
  RVM_3dObject& node = *scene.GetHelperAt(0);
  ASSERT_EQ(node.posKeyCount, 2);
  // Key times are stored in seconds from the first frame, so tick 4800 becomes 1.
  EXPECT_FLOAT_EQ(node.firstPosKey->next->time, 1.0f);
  EXPECT_VEC3_NEAR(node.firstPosKey->next->data.value, 2, 4, 6, 0);
  ASSERT_EQ(node.scaleKeyCount, 1);
  // The sign of a scale key is dropped: -2 in the file is stored as 2.
  EXPECT_VEC3_NEAR(node.firstScaleKey->data.value, 2, 1, 1, 0);
  // The first key is wrapped and never split; 3.5 (a sample) wraps to one key; the key at
  // tick 200 comes too late and is dropped; 7.0 is split into three.
  ASSERT_EQ(node.rotKeyCount, 5);
  RVM_RotKey* key = node.firstRotKey;
  EXPECT_NEAR(key->data.angle, 4.0f - 6.283184f, 1e-6);
  // The file's axis 0 0 1 is stored pointing the other way, while the angle keeps the sign it has
  // after wrapping.
  EXPECT_VEC3_NEAR(key->data.axis, 0, 0, -1, 0);
  key = key->next;
  EXPECT_NEAR(key->data.angle, 3.5f - 6.283184f, 1e-6);
  EXPECT_FLOAT_EQ(key->time, 300.0f / 4800);
  // The turn of 7.0 spans ticks 300 to 600, so its three equal parts of about 2.33, each under
  // half a turn, end at ticks 400, 500 and 600. Each key's angle is the turn since the key before
  // it.
  for (int i = 1; i <= 3; ++i) {
    key = key->next;
    EXPECT_NEAR(key->data.angle, 7.0f / 3, 1e-6);
    EXPECT_NEAR(key->time, (300.0f + 100.0f * float(i)) / 4800, 1e-6);
  }
  // Half a second is midway between the two position keys, and (2, 4, 6) halves to (1, 2, 3).
  node.Animate(0.5, 1, 1);
  EXPECT_VEC3_NEAR(node.GetCurrentPosition(), 1, 2, 3, 1e-5f);
}

TEST(TextModelKeys, TcbSplitsAndFirstFrame) {
  RTXLoader loader;
  RVM_3dScene scene;
  LoadText(loader, scene,
           "*SCENE { *SCENE_FIRSTFRAME 10 *SCENE_LASTFRAME 20 }"
           "*HELPEROBJECT { *TM_ANIMATION { *CONTROL_ROT_TCB {"
           " *CONTROL_TCB_ROT_KEY 1600 1 0 0 0.5 25 0 0 0 0"
           " *CONTROL_TCB_ROT_KEY 1900 1 0 0 3.5 20 1 2 3 4 } } }");
  RVM_3dObject& node = *scene.GetHelperAt(0);
  // The second key's turn of 3.5 is more than half a turn, so it is split into two of 1.75. With
  // the first key that makes three.
  ASSERT_EQ(node.rotKeyCount, 3);
  RVM_RotKey* first = node.firstRotKey;
  RVM_RotKey* middle = first->next;
  RVM_RotKey* last = middle->next;
  // The first frame of 10 starts at tick 10 * 160 = 1600, and that is taken off each key time.
  // Tick 1900 is then 300 ticks in, and the inserted key sits halfway, at 150.
  EXPECT_FLOAT_EQ(first->time, 0);
  EXPECT_NEAR(middle->time, 150.0f / 4800, 1e-6);
  EXPECT_NEAR(last->time, 300.0f / 4800, 1e-6);
  EXPECT_FLOAT_EQ(middle->data.angle, 1.75f);
  // Only the last part of a split key carries the tension and ease values of the file. The
  // inserted key gets 0, though its neighbours have 25 and 20.
  EXPECT_FLOAT_EQ(middle->data.tension, 0);
  EXPECT_EQ(middle->kind, 2);
  EXPECT_FLOAT_EQ(last->data.tension, 20);
  EXPECT_FLOAT_EQ(last->data.easeOut, 4);
  // An end key's control rotation lies between its neighbour and itself.
  EXPECT_FLOAT_EQ(last->data.outControl.w, last->data.value.w);
}

TEST(TextModelKeys, BezierStepsAndFloatTracks) {
  RTXLoader loader;
  RVM_3dScene scene;
  // A key's flags hold a type for the way out of it from bit 10 and one for the way into it from
  // bit 7. Type 2 in either place makes a step.
  const int step = 2 << 10;
  const int inStep = 2 << 7;
  LoadText(loader, scene,
           "*HELPEROBJECT { *TM_ANIMATION {"
           " *CONTROL_POS_BEZIER {"
           "  *CONTROL_BEZIER_POS_KEY 0 0 0 0 0 0 0 1 1 1 0"
           "  *CONTROL_BEZIER_POS_KEY 160 1 0 0 1 1 1 1 1 1 " +
               std::to_string(inStep) +
               "  *CONTROL_BEZIER_POS_KEY 320 2 0 0 1 1 1 1 1 1 " + std::to_string(step) +
               " }"
               " *CONTROL_FLOAT_BEZIER {"
               "  *CONTROL_BEZIER_FLOAT_KEY 0 0 0 0 0"
               "  *CONTROL_BEZIER_FLOAT_KEY 160 0 0 0 " +
               std::to_string(step) +
               "  *CONTROL_BEZIER_FLOAT_KEY 320 1 0 0 0 } } }");
  RVM_3dObject& node = *scene.GetHelperAt(0);
  ASSERT_EQ(node.posKeyCount, 3);
  // This key's own flags are 0. It holds its value (kind 255) because the next key asks for a step
  // on its way in, so an interval can be made a step from either end.
  EXPECT_EQ(node.firstPosKey->kind, 255);
  EXPECT_EQ(node.firstPosKey->next->kind, 1);
  EXPECT_EQ(node.firstPosKey->next->next->kind, 255);
  // The Bezier key after the hold key has its tangents scaled by its intervals in ticks.
  EXPECT_FLOAT_EQ(node.firstPosKey->next->data.inTangent.x, 160);
  // The file gives tangents per tick: 1 times the interval of 160 ticks is 160.
  EXPECT_FLOAT_EQ(node.firstPosKey->next->data.outTangent.x, 160);
  const BezierSpline<float>& track = node.visibilityTrack;
  // The float track has three keys in the file. Its step is made by an extra key with the held
  // value 0 at the time of the next key, so keys 2 and 3 share tick 320 with the values 0 and 1.
  ASSERT_EQ(track.GetKeyCount(), 4);
  EXPECT_FLOAT_EQ(track.GetKey(2).time, 320.0f / 4800);
  EXPECT_FLOAT_EQ(track.GetKey(2).value, 0);
  // Tick 300 is just before the jump. Without the extra key the value would already be rising
  // towards 1.
  EXPECT_FLOAT_EQ(track.Evaluate(300.0f / 4800), 0);
  EXPECT_FLOAT_EQ(track.GetKey(3).value, 1);

  // Inverted tracks store 1 - value and negated tangents.
  const std::string block = "*CONTROL_BEZIER_FLOAT_KEY 0 0.75 1 2 0 }";
  // The text starts inside the track's block, where the reader expects to be, so it has a closing
  // brace but no opening one.
  loader.SetText(std::vector<char>(block.begin(), block.end()));
  BezierSpline<float> inverted;
  EXPECT_EQ(loader.ReadFloatTrack(inverted, 1), 0);
  ASSERT_EQ(inverted.GetKeyCount(), 1);
  // The value 0.75 is stored as 1 - 0.75, and the tangent of 1 as -1. The opacity tracks of
  // materials use the same turning round.
  EXPECT_FLOAT_EQ(inverted.GetKey(0).value, 0.25f);
  EXPECT_FLOAT_EQ(inverted.GetKey(0).inTangent, -1);
}

TEST(TextModelTransforms, MirroredNodeAndPivot) {
  RTXLoader loader;
  RVM_3dScene scene;
  LoadText(loader, scene,
           "*HELPEROBJECT { *NODE_TM { *TM_ROW0 -1 0 0 *TM_ROW1 0 1 0 *TM_ROW2 0 0 1 *TM_ROW3 5 6 7"
           " *TM_POS 5 6 7 *TM_ROTAXIS 0 0 1 *TM_ROTANGLE 0 *TM_SCALE 1 1 1 }"
           " *PIVOT_TM { *TM_ROW3 1 2 3 } }"
           "*HELPEROBJECT { *NODE_TM { *TM_ROW0 0 0 0 *TM_ROW1 0 1 0 *TM_ROW2 0 0 1 *TM_SCALE 1 1 1 } }");
  RVM_3dObject& node = *scene.GetHelperAt(0);
  // The file's scale says 1 1 1, but the rows have a determinant of -1. The mirroring is kept as a
  // factor of -1 on x.
  EXPECT_VEC3_NEAR(node.extraScale, -1, 1, 1, 0);
  EXPECT_FLOAT_EQ(node.baseMatrix.m41, 5);
  // The file's rows have three numbers each, so the fourth column has to be filled in to make a
  // full matrix.
  EXPECT_FLOAT_EQ(node.baseMatrix.m44, 1);
  EXPECT_VEC3_NEAR(node.basePosition, 5, 6, 7, 0);
  // As with rotation keys, the axis is stored pointing the other way.
  EXPECT_VEC3_NEAR(node.rotationAxis, 0, 0, -1, 0);
  // The pivot goes into a matrix of its own and leaves the node's position at (5, 6, 7).
  EXPECT_FLOAT_EQ(node.offsetMatrix.m43, 3);
  // This comes from the second helper, whose first row is all zero. With no sign to take from the
  // determinant, its extra scale stays at 1.
  EXPECT_EQ(LastMessage(), "tm/model.rtx: Determinant in TM is zero.");
  EXPECT_VEC3_NEAR(scene.GetHelperAt(1)->extraScale, 1, 1, 1, 0);
}

TEST(TextModelObjects, LightsAndCameras) {
  RTXLoader loader;
  RVM_3dScene scene;
  ResetErrorState();
  LoadText(loader, scene,
           "*CAMERAOBJECT { *NODE_NAME \"cam\" *TARGET_NODE \"tgt\" *CAMERA_SETTINGS { *CAMERA_FOV 1.2 } }"
           "*CAMERAOBJECT { *NODE_NAME \"plain\" }"
           "*LIGHTOBJECT { *NODE_NAME \"l1\" *LIGHT_TYPE targetspot *LIGHT_USELIGHT 0 *LIGHT_SETTINGS {"
           " *LIGHT_COLOR 1 0.5 0 *LIGHT_INTENS 2 *LIGHT_HOTSPOT 45 *LIGHT_USEATTN 1 *LIGHT_ATTNEND 100"
           " *LIGHT_TDIST 50 } }"
           "*LIGHTOBJECT { *LIGHT_TYPE Omni *LIGHT_SETTINGS { *LIGHT_INTENS 2 *LIGHT_COLOR 1 1 1"
           " *LIGHT_ATTNEND 100 *LIGHT_TDIST 0 } }"
           "*LIGHTOBJECT { *LIGHT_TYPE Directional *LIGHT_SETTINGS { *LIGHT_USEATTN 1 *LIGHT_ATTNEND 0 } }"
           "*LIGHTOBJECT { *LIGHT_TYPE Sky }");
  EXPECT_EQ(LastMessage(), "tm/model.rtx: Unknown light type 'Sky' changed to omni");
  ASSERT_EQ(scene.GetCameraCount(), 2);
  // The first camera read becomes the active one.
  EXPECT_EQ(scene.activeCamera, 0);
  EXPECT_FLOAT_EQ(scene.GetCameraAt(0)->fieldOfView, 1.2f);
  EXPECT_STREQ(scene.GetCameraAt(0)->targetName.CStr(), "tgt");
  // A camera without a settings block still gets a field of view.
  EXPECT_FLOAT_EQ(scene.GetCameraAt(1)->fieldOfView, 0.785f);
  EXPECT_EQ(scene.GetCameraAt(0)->kind, RVM_OBJ_CAMERA);
  ASSERT_EQ(scene.GetLightCount(), 4);
  const RVM_Light& spot = *scene.GetLightAt(0);
  EXPECT_EQ(spot.kind, RVM_OBJ_LIGHT);
  EXPECT_EQ(spot.light.Type, D3DLIGHT_SPOT);
  EXPECT_EQ(spot.enabled, 0);
  EXPECT_EQ(spot.typeUnset, 0);
  // Diffuse is colour times intensity: 1 * 2 and 0.5 * 2. The third component is 0 and stays 0 in
  // the specular colour too.
  EXPECT_FLOAT_EQ(spot.light.Diffuse.r, 2);
  EXPECT_FLOAT_EQ(spot.light.Diffuse.g, 1);
  EXPECT_FLOAT_EQ(spot.light.Specular.b, 0);
  EXPECT_FLOAT_EQ(spot.light.Ambient.a, 0);
  // The hot spot is given in degrees and stored in radians: 45 becomes a quarter of pi.
  EXPECT_NEAR(spot.light.Theta, 0.785398f, 1e-6);
  // The range comes from the target distance of 50, not from the attenuation end of 100.
  EXPECT_FLOAT_EQ(spot.light.Range, 50);
  EXPECT_FLOAT_EQ(spot.light.Attenuation0, 1);
  // The attenuation needs both its switch and an end. The omni light below has the same end of 100
  // but no switch, and gets 0.
  EXPECT_NEAR(spot.light.Attenuation2, 0.000185714f, 1e-9);
  const RVM_Light& omni = *scene.GetLightAt(1);
  EXPECT_EQ(omni.light.Type, D3DLIGHT_POINT);
  // Order matters in the light settings. Here the intensity stands before the colour and the
  // diffuse stays 0, while the spot light, with its colour first, gets the product.
  EXPECT_FLOAT_EQ(omni.light.Diffuse.r, 0);
  // A target distance of 0 gives no usable range, so the light reaches about as far as the square
  // root of the largest float.
  EXPECT_FLOAT_EQ(omni.light.Range, 1.84466e19f);
  EXPECT_FLOAT_EQ(omni.light.Attenuation2, 0);
  EXPECT_FLOAT_EQ(omni.light.Falloff, 1);
  EXPECT_EQ(scene.GetLightAt(2)->light.Type, D3DLIGHT_DIRECTIONAL);
  // An attenuation end of 0 is ignored rather than dividing by zero.
  EXPECT_FLOAT_EQ(scene.GetLightAt(2)->light.Attenuation2, 0);
  EXPECT_FLOAT_EQ(scene.GetLightAt(2)->light.Range, 1.84466e19f);
  EXPECT_EQ(scene.GetLightAt(3)->light.Type, D3DLIGHT_POINT);
}

TEST(TextModelCycles, FileRangeWhenFramesAreNegative) {
  WriteWholeFile("tm/cycle.rtx", kAnimated);
  RTXLoader loader;
  RVM_AniCycle cycle;
  // Negative frames mean the range of the file itself, which is why the last frame checked next is
  // the 60 of the text.
  EXPECT_EQ(loader.LoadAniCycle(cycle, "tm/cycle.rtx", -1, -1), 1);
  EXPECT_FLOAT_EQ(loader.GetSceneInfo().lastFrame, 60);
  cycle.Animate(0.5);
}

namespace {
// A mesh block of the given vertices ("x y z" each) and faces ("a b c smoothing").
std::string MeshText(const char* name, const std::vector<std::string>& vertices, const std::vector<std::string>& faces,
                     const std::string& extra = "") {
  std::string text = "*GEOMOBJECT { *NODE_NAME \"" + std::string(name) + "\" *MESH {";
  // The counts go ahead of the lists, because the parser checks vertices and face corners against
  // the numbers it has already read.
  text += " *MESH_NUMVERTEX " + std::to_string(vertices.size()) + " *MESH_NUMFACES " + std::to_string(faces.size());
  text += " *MESH_VERTEX_LIST {";
  for (std::size_t i = 0; i < vertices.size(); ++i) text += " *MESH_VERTEX " + std::to_string(i) + " " + vertices[i];
  text += " } *MESH_FACE_LIST {";
  for (std::size_t i = 0; i < faces.size(); ++i) {
    int a = 0, b = 0, c = 0;
    // Room for 63 characters and the end mark, matching the width in the scan below. The scan
    // stops at a blank, so groups are written as "1,2" without one, and "*" is passed on as it is.
    char groups[64] = {};
    std::sscanf(faces[i].c_str(), "%d %d %d %63s", &a, &b, &c, groups);
    text += " *MESH_FACE " + std::to_string(i) + ": A: " + std::to_string(a) + " B: " + std::to_string(b) +
            " C: " + std::to_string(c) + " *MESH_SMOOTHING " + groups + " *MESH_MTLID 0";
  }
  // The extra text lands inside the mesh block, after the face list, which is where the bone
  // weights belong.
  text += " } " + extra + " } }";
  return text;
}

// The corners of a unit square at z = 0, in order round its edge, so that 0 1 2 and 0 2 3 both
// face +z.
const std::vector<std::string> kQuad = {"0 0 0", "1 0 0", "1 1 0", "0 1 0"};
}  // namespace

TEST(TextModelMeshes, SharingSplittingAndDroppedFaces) {
  RTXLoader loader;
  RVM_3dScene scene;
  LoadText(loader, scene, MeshText("quad", kQuad, {"0 1 2 1", "0 2 3 1", "0 0 1 1"}));
  ASSERT_EQ(scene.GetMeshCount(), 1);
  RVM_Mesh& quad = *scene.GetMeshAt(0);
  EXPECT_TRUE(quad.HasDeviceMesh());
  // Both good faces are in group 1, so they share corners 0 and 2: six corners give four vertices.
  EXPECT_EQ(quad.vertexCount, 4);
  // The degenerate third face is not in the mesh.
  EXPECT_EQ(quad.faceCount, 2);
  // An ordinary mesh is imported ready for segment tests. A skinned one gets 0 instead.
  EXPECT_EQ(quad.clipMode, 3);
  EXPECT_VEC3_NEAR(quad.boxMax, 1, 1, 0, 0);
  quad.LockBuffers(D3DLOCK_READONLY);
  for (int v = 0; v < quad.vertexCount; ++v) EXPECT_VEC3_NEAR(*quad.Normal(v), 0, 0, 1, 1e-6f);
  quad.UnlockBuffers();

  // Faces with the groups {1}, {1,2}, {2} around one vertex: the first two share it.
  RVM_3dScene fan;
  LoadText(loader, fan, MeshText("fan", {"0 0 0", "1 0 0", "0 1 0", "-1 0 0.5", "0 -1 0.5"},
                                 {"0 1 2 1", "0 2 3 1,2", "0 3 4 2"}));
  // Vertex 0 splits in two ({1} and {2}), the others are one each: 6 in all.
  EXPECT_EQ(fan.GetMeshAt(0)->vertexCount, 6);

  // Without a smoothing group each corner is a vertex of its own.
  RVM_3dScene flat;
  // A star stands for no group. The two faces are flat and share an edge, but still keep 2 * 3 = 6
  // separate vertices.
  LoadText(loader, flat, MeshText("flat", kQuad, {"0 1 2 *", "0 2 3 *"}));
  EXPECT_EQ(flat.GetMeshAt(0)->vertexCount, 6);
}

TEST(TextModelMeshes, NamesBoundsAndErrors) {
  RTXLoader loader;
  RVM_3dScene scene;
  ResetErrorState();
  LoadText(loader, scene,
           MeshText("Box", kQuad, {"0 1 2 1"}) + MeshText("Box", kQuad, {"0 1 2 1"}) +
               MeshText("bOUNDS", {"-2 -2 -2", "2 2 2", "2 -2 2"}, {"0 1 2 1"}) +
               "*GEOMOBJECT { *NODE_NAME \"copy\" *CLONE \"Box\" }");
  // Four objects give three meshes: the one named "bOUNDS", whose name is matched in any case, is
  // not kept as a mesh but gives the scene its box.
  ASSERT_EQ(scene.GetMeshCount(), 3);
  EXPECT_STREQ(scene.GetMeshAt(0)->objectName.CStr(), "Box");
  // Searching backwards from position 0 is a test for the start of the name. What follows "Box __"
  // is left open.
  EXPECT_EQ(std::string(scene.GetMeshAt(1)->objectName.CStr()).rfind("Box __", 0), 0u);
  // This is the clone. It has no mesh block of its own and gets its device mesh through the name
  // "Box".
  EXPECT_TRUE(scene.GetMeshAt(2)->HasDeviceMesh());
  // The bounds object also switches the scene's own segment test on. Its corners run from -2 to 2
  // on each axis, and they become the box.
  EXPECT_EQ(scene.clipMode, 3);
  EXPECT_VEC3_NEAR(scene.boxMin, -2, -2, -2, 0);
  EXPECT_VEC3_NEAR(scene.boxMax, 2, 2, 2, 0);

  struct Case {
    std::string text;
    const char* message;
  };
  // The last case reads a good face 0 1 2 against three vertices and only then lowers the count to
  // 1. Corner 1 is the first that no longer fits, so corners must be checked again after a count
  // changes.
  const Case cases[] = {
      {"*GEOMOBJECT { *MESH { *MESH_NUMVERTEX 2 *MESH_VERTEX_LIST { *MESH_VERTEX 1 0 0 0 } } }",
       "Wrong vertex list order!"},
      {"*GEOMOBJECT { *MESH { *MESH_NUMVERTEX 1 *MESH_VERTEX_LIST { *MESH_VERTEX 0 0 0 0 *MESH_VERTEX 1 0 0 0 } } }",
       "Too many vertices"},
      {"*GEOMOBJECT { *MESH { *MESH_NUMVERTEX 1 *MESH_NUMFACES 1 *MESH_FACE_LIST { *MESH_FACE 0: A: 0 B: 7 C: 0 } } }",
       "Invalid vertex index 7 in face 0"},
      {"*GEOMOBJECT { *MESH { *MESH_NUMVERTEX 1 *MESH_NUMFACES 1 *MESH_FACE_LIST { *MESH_FACE 0: A: 0 C: 0 } } }",
       "'B' not found"},
      {"*GEOMOBJECT { *MESH { *MESH_NUMVERTEX 2000000000 } }", "Invalid number of vertices: 2000000000"},
      {"*GEOMOBJECT { *MESH { *MESH_NUMFACES -4 } }", "Invalid number of faces: -4"},
      {"*GEOMOBJECT { *MESH { *MESH_NUMVERTEX 3 *MESH_NUMFACES 1 *MESH_VERTEX_LIST { *MESH_VERTEX 0 0 0 0 "
       "*MESH_VERTEX 1 1 0 0 *MESH_VERTEX 2 0 1 0 } *MESH_FACE_LIST { *MESH_FACE 0: A: 0 B: 1 C: 2 } "
       "*MESH_NUMVERTEX 1 } }",
       "Invalid vertex index 1 in face 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string message = LoadError(c.text);
    // Only part of the message is compared, as it begins with the name of the file. The full text
    // is printed when the search fails.
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
}

TEST(TextModelMeshes, BoneWeights) {
  // Vertex 0 hangs on all three bones with 0.05, 0.3 and 0.3, and the other two vertices on "a"
  // alone. Index 9 is beyond the three vertices, and the load must survive it.
  const std::string weights =
      "*MESH_WEIGHTS { *MESH_INIT_TM { *TM_ROW0 1 0 0 *TM_ROW1 0 1 0 *TM_ROW2 0 0 1 *TM_ROW3 0 0 0 }"
      " *BONE_WEIGHT { *BONE_NAME \"a\" *BONE_INIT_TM { *TM_ROW3 0 0 0 } *INDEX_WEIGHT 0 0.05 *INDEX_WEIGHT 1 1"
      "   *INDEX_WEIGHT 2 1 *INDEX_WEIGHT 9 1 }"
      " *BONE_WEIGHT { *BONE_NAME \"b\" *BONE_INIT_TM { *TM_ROW3 0 0 0 } *INDEX_WEIGHT 0 0.3 }"
      " *BONE_WEIGHT { *BONE_NAME \"c\" *BONE_INIT_TM { *TM_ROW3 0 0 0 } *INDEX_WEIGHT 0 0.3 } }";
  RTXLoader loader;
  RVM_3dScene scene;
  ResetErrorState();
  // The bone objects follow the mesh that names them, so bones too can be linked only after
  // everything is read.
  LoadText(loader, scene,
           "*3DSMAX_RTXEXPORT 211 " + MeshText("skin", {"0 0 0", "1 0 0", "0 1 0"}, {"0 1 2 1"}, weights) +
               "*BONEOBJECT { *NODE_NAME \"a\" } *BONEOBJECT { *NODE_NAME \"b\" } *BONEOBJECT { *NODE_NAME \"c\" }");
  // A skinned mesh moves out of its rest box, so the importer asks for a bounds object. Leaving it
  // out is only a warning.
  EXPECT_EQ(LastMessage(), "tm/model.rtx: Skinned meshes without 'Bounds' object");
  RVM_Mesh& mesh = *scene.GetMeshAt(0);
  // The mesh itself and the three bones.
  ASSERT_EQ(mesh.GetBoneCount(), 4);
  EXPECT_EQ(mesh.boneSlots, 2);
  EXPECT_EQ(mesh.clipMode, 0);
  mesh.LockBuffers(D3DLOCK_READONLY);
  // Vertex 0 keeps only the two weights of 0.3, normalised.
  bool found = false;
  for (int v = 0; v < mesh.vertexCount; ++v) {
    // Vertices are found by position, because the finished mesh need not keep the order of the
    // file. Vertex 0 is the only one with both x and y at 0.
    if (mesh.Position(v)->x != 0 || mesh.Position(v)->y != 0) continue;
    found = true;
    // 0.3 / (0.3 + 0.3) is 0.5. Only the first weight is checked: with two bones to a vertex the
    // second is what remains to 1.
    EXPECT_FLOAT_EQ(mesh.Weights(v)[0], 0.5f);
    // Bone 0 is the mesh itself, so "a", "b" and "c" are 1, 2 and 3.
    EXPECT_EQ(mesh.BoneNumbers(v)[0], 2);
    EXPECT_EQ(mesh.BoneNumbers(v)[1], 3);
  }
  mesh.UnlockBuffers();
  // Without this the test would pass even if the loop never met vertex 0.
  EXPECT_TRUE(found);
}

namespace {
// The same triangle twice, wound both ways, with the material ids 5 and -1. These lie outside the
// submaterials on purpose, to test how ids are wrapped.
const char* kTriangleMesh =
    " *MESH { *MESH_NUMVERTEX 3 *MESH_NUMFACES 2"
    " *MESH_VERTEX_LIST { *MESH_VERTEX 0 0 0 0 *MESH_VERTEX 1 1 0 0 *MESH_VERTEX 2 0 1 0 }"
    " *MESH_FACE_LIST { *MESH_FACE 0: A: 0 B: 1 C: 2 *MESH_SMOOTHING 1 *MESH_MTLID 5"
    "   *MESH_FACE 1: A: 0 B: 2 C: 1 *MESH_SMOOTHING 2 *MESH_MTLID -1 }"
    " *MESH_NUMTVERTEX 3 *MESH_TVERTLIST { *MESH_TVERT 0 0 0 0 *MESH_TVERT 1 1 0.25 0 *MESH_TVERT 2 0 1 0 }"
    " *MESH_NUMTVFACES 2 *MESH_TFACELIST { *MESH_TFACE 0 0 1 2 *MESH_TFACE 1 0 2 1 } }";
}  // namespace

TEST(TextModelMaterials, MaterialsMapsAndSubmaterials) {
  RTXLoader loader;
  RVM_3dScene scene;
  LoadText(loader, scene,
           std::string("*MATERIAL_LIST { *MATERIAL_COUNT 2"
                       " *MATERIAL 0 { *MATERIAL_NAME \"Rock shader='rock.fx' fParam2='1.5' vParam1='1,2'\""
                       "  *MATERIAL_TRANSPARENCY_TYPE Additive *MATERIAL_DIFFUSE 0.2 0.3 0.4"
                       "  *MATERIAL_SPECULAR 1 1 1 *MATERIAL_SHINESTRENGTH 0.5 *MATERIAL_SHINE 0.2"
                       "  *MAP_DIFFUSE { *MAP_CLASS \"Bitmap\" *BITMAP \"rock.tga\" *MAP_CHANNEL 1 } }"
                       " *MATERIAL 1 { *NUMSUBMTLS 3"
                       "  *SUBMATERIAL 0 { *MATERIAL_NAME \"a\" *MATERIAL_TRANSPARENCY 0.3"
                       "    *MATERIAL_TRANSPARENCY_TYPE Additive }"
                       "  *SUBMATERIAL 1 { *MATERIAL_NAME \"b\" }"
                       "  *SUBMATERIAL 2 { *MATERIAL_NAME \"c\" *MATERIAL_DIFFUSE 0 1 0 } } }"
                       "*GEOMOBJECT { *NODE_NAME \"rock\" *MATERIAL_REF 0") +
               kTriangleMesh + " }" + "*GEOMOBJECT { *NODE_NAME \"multi\" *MATERIAL_REF 1" + kTriangleMesh + " }" +
               "*GEOMOBJECT { *NODE_NAME \"plain\" *WIREFRAME_COLOR 0.5 0.25 1" + kTriangleMesh + " }");
  ASSERT_EQ(scene.GetMeshCount(), 3);
  RVM_Mesh* rock = scene.FindMesh("rock", 0);
  RVM_Mesh* multi = scene.FindMesh("multi", 0);
  RVM_Mesh* plain = scene.FindMesh("plain", 0);
  ASSERT_TRUE(rock && multi && plain);

  // The material name doubles as a parameter list. Parameters count from 1 in the text and from 0
  // in the arrays, so fParam2 fills entry 1 and leaves entry 0 marked as absent.
  const RVM_Material& stone = *rock->MaterialAt(0);
  EXPECT_STREQ(stone.effectFileName.CStr(), "rock.fx");
  EXPECT_EQ(stone.scalarPresent[0], 0);
  EXPECT_EQ(stone.scalarPresent[1], 1);
  EXPECT_FLOAT_EQ(stone.scalarParameters[1], 1.5f);
  // vParam1 gives just two numbers. They are stored, but the vector is not marked as present.
  EXPECT_FLOAT_EQ(stone.vectorParameters[0][1], 2);
  EXPECT_EQ(stone.vectorPresent[0], 0);
  EXPECT_EQ(stone.blendMode, 0);
  // The diffuse map carries the colour.
  EXPECT_FLOAT_EQ(stone.diffuse.r, 1);
  // The specular colour of 1 is multiplied by the shine strength of 0.5, and the shine of 0.2
  // becomes a power of 20, a factor of 100.
  EXPECT_FLOAT_EQ(stone.specular.g, 0.5f);
  EXPECT_FLOAT_EQ(stone.power, 20);
  EXPECT_EQ(stone.transparent, 1);
  EXPECT_EQ(rock->mappingChannelCount, 1);
  rock->LockBuffers(D3DLOCK_READONLY);
  bool found = false;
  for (int v = 0; v < rock->vertexCount; ++v)
    if (rock->Position(v)->x == 1) {
      found = true;
      EXPECT_FLOAT_EQ(rock->TexCoords(v)[0], 1);
      // The v coordinate is turned over on import: 0.25 in the file becomes 1 - 0.25.
      EXPECT_FLOAT_EQ(rock->TexCoords(v)[1], 0.75f);
    }
  rock->UnlockBuffers();
  EXPECT_TRUE(found);

  // Ids 5 and -1 with three submaterials both name submaterial 2: one attribute.
  EXPECT_EQ(multi->materialCount, 1);
  // 5 mod 3 is 2, and -1 counts back from the end to 2 as well, so green comes from submaterial
  // "c".
  EXPECT_FLOAT_EQ(multi->MaterialAt(0)->diffuse.g, 1);
  EXPECT_EQ(multi->mappingChannelCount, 1);

  // A mesh without a material reference gets one made from its wireframe colour, for diffuse and
  // ambient alike.
  EXPECT_FLOAT_EQ(plain->MaterialAt(0)->diffuse.r, 0.5f);
  EXPECT_FLOAT_EQ(plain->MaterialAt(0)->ambient.b, 1);
  // With no material the texture coordinates are dropped, though the same mesh text keeps a
  // channel under "multi", whose material has no map either.
  EXPECT_EQ(plain->mappingChannelCount, 0);

  // Only the one bitmap is listed, together with the mesh that uses it.
  ASSERT_EQ(loader.GetTextureNames().size(), 1u);
  EXPECT_STREQ(loader.GetTextureNames()[0].bitmap.CStr(), "rock.tga");
  EXPECT_STREQ(loader.GetTextureNames()[0].meshName.CStr(), "rock");
  EXPECT_EQ(loader.GetTextureNames()[0].set, 0);

  // Materials and submaterials must be numbered from 0 without gaps, so a list that begins at 1 is
  // refused.
  EXPECT_NE(LoadError("*MATERIAL_LIST { *MATERIAL 1 { } }").find("Material in wrong order!"), std::string::npos);
  EXPECT_NE(LoadError("*MATERIAL_LIST { *MATERIAL 0 { *SUBMATERIAL 1 { } } }").find("Submaterial in wrong order!"),
            std::string::npos);
}

TEST(TextModelMaterials, MapTransforms) {
  struct Case {
    const char* text;
    float t11, t22, t31, t32, uTiling, uOffset;
  };
  // Tiling is done about the middle of the texture: the shift is (1 - 2) / 2 = -0.5 for u and (1 -
  // 3) / 2 = -1 for v. Mirroring doubles the u tiling to 2 and sets the offset to -0.25, which
  // adds 0.25 * 2 and brings the shift back to 0.
  const Case cases[] = {
      {"*UVW_U_TILING 2 *UVW_V_TILING 3 }", 2, 3, -0.5f, -1, 2, 0},
      {"*UVW_TILE_U \"Mirror\" }", 2, 1, -0.5f + 0.25f * 2 + 0.0f, 0, 2, -0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RTXLoader loader;
    const std::string text = c.text;
    loader.SetText(std::vector<char>(text.begin(), text.end()));
    RTX_MapInfo map;
    EXPECT_EQ(loader.ReadMap(map), 0);
    EXPECT_FLOAT_EQ(map.uTiling, c.uTiling);
    EXPECT_FLOAT_EQ(map.uOffset, c.uOffset);
    EXPECT_FLOAT_EQ(map.uvTransform.m11, c.t11);
    EXPECT_FLOAT_EQ(map.uvTransform.m22, c.t22);
    EXPECT_FLOAT_EQ(map.uvTransform.m31, c.t31);
    EXPECT_FLOAT_EQ(map.uvTransform.m32, c.t32);
  }
}

TEST(TextModelKeys, EulerRotations) {
  RTXLoader loader;
  RVM_3dScene scene;
  ResetErrorState();
  LoadText(loader, scene,
           "*HELPEROBJECT { *NODE_NAME \"three\" *TM_ANIMATION { *CONTROL_ROT_EULER {"
           " *CONTROL_FLOAT_BEZIER { *CONTROL_BEZIER_FLOAT_KEY 0 0 0 0 0 *CONTROL_BEZIER_FLOAT_KEY 160 1 0 0 0 }"
           " *CONTROL_FLOAT_BEZIER { *CONTROL_BEZIER_FLOAT_KEY 80 0.5 0 0 0 }"
           " *CONTROL_FLOAT_BEZIER { }"
           " *CONTROL_FLOAT_BEZIER { *CONTROL_BEZIER_FLOAT_KEY 0 9 0 0 0 } } } }"
           "*HELPEROBJECT { *NODE_NAME \"two\" *TM_ANIMATION { *CONTROL_ROT_EULER {"
           " *CONTROL_FLOAT_BEZIER { *CONTROL_BEZIER_FLOAT_KEY 0 1 0 0 0 }"
           " *CONTROL_FLOAT_BEZIER { *CONTROL_BEZIER_FLOAT_KEY 0 1 0 0 0 } } } }");
  // The second node has one track too few but adds no message, so the one about the first node is
  // still the last.
  EXPECT_EQ(LastMessage(), "tm/model.rtx: More than three axis tracks in Euler rotation");
  RVM_3dObject& three = *scene.GetHelperAt(0);
  // A key is made at each time used by any of the axis tracks: ticks 0 and 160 from X and 80 from
  // Y. The fourth track, with its value of 9, takes no part.
  ASSERT_EQ(three.rotKeyCount, 3);
  const RVM_RotKey* k0 = three.firstRotKey;
  const RVM_RotKey* k1 = k0->next;
  const RVM_RotKey* k2 = k1->next;
  EXPECT_FLOAT_EQ(k1->time, 80.0f / 4800);
  EXPECT_FLOAT_EQ(k2->time, 160.0f / 4800);
  // At tick 80 X is halfway along its flat-tangent curve, Y is 0.5 and Z the static 0.
  RVM_Quaternion qx{std::sin(0.25f), 0, 0, std::cos(0.25f)};
  // The single Y key holds 0.5 at all times. A quaternion takes half the angle, hence 0.25.
  RVM_Quaternion qy{0, std::sin(0.25f), 0, std::cos(0.25f)};
  ExpectSameRotation(k1->data.value, QuatMultiply(qx, qy));
  // At tick 160 X has reached 1, so its half angle is 0.5, while Y has not changed.
  ExpectSameRotation(k2->data.value, QuatMultiply(RVM_Quaternion{std::sin(0.5f), 0, 0, std::cos(0.5f)}, qy));
  EXPECT_EQ(k0->kind, 0);
  EXPECT_FLOAT_EQ(k0->data.tension, 1.5873016f);
  // Two axis tracks make no keys.
  EXPECT_EQ(scene.GetHelperAt(1)->rotKeyCount, 0);
  // Played at the exact time of the middle key, the node must give that key's rotation back.
  three.Animate(80.0 / 4800, 1, 1);
  ExpectSameRotation(three.GetCurrentRotation(), k1->data.value, 1e-4f);
}

TEST(TextModelMaterials, ColourOpacityAndUvKeyTracks) {
  // 4800 ticks are one second; tangents are per tick in the file.
  RTXLoader loader;
  RVM_3dScene scene;
  ResetErrorState();
  LoadText(loader, scene,
           std::string("*SCENE { *SCENE_FIRSTFRAME 0 *SCENE_FRAMESPEED 30 *SCENE_TICKSPERFRAME 160 }"
                       "*MATERIAL_LIST { *MATERIAL 0 { *MATERIAL_NAME \"lamp\" *MATERIAL_ANIMATION {"
                       "  *MATERIAL_ATTRIBUTE \"diffuse\" *CONTROL_COLOR_BEZIER {"
                       "   *CONTROL_BEZIER_POINT3_KEY 0 0 0 0  0 0 0  0.001 0.002 0.003"
                       "   *CONTROL_BEZIER_POINT3_KEY 4800 1 0.5 0.25  0.001 0 0  0 0 0 }"
                       "  *MATERIAL_ATTRIBUTE \"SelfIllumColor\" *CONTROL_COLOR_LINEAR {"
                       "   *CONTROL_POINT3_KEY 0 0 0 0 *CONTROL_POINT3_KEY 2400 1 1 1 }"
                       "  *MATERIAL_ATTRIBUTE \"Opacity\" *CONTROL_FLOAT_BEZIER {"
                       "   *CONTROL_BEZIER_FLOAT_KEY 0 1 0 0 0 *CONTROL_BEZIER_FLOAT_KEY 4800 0.25 0 0 0 }"
                       "  *MATERIAL_ATTRIBUTE \"Glow\" *CONTROL_COLOR_BEZIER { *CONTROL_BEZIER_POINT3_KEY 0 9 9 9 0 0 0 0 0 0 } }"
                       " *MAP_DIFFUSE { *MAP_CLASS \"Bitmap\" *BITMAP \"lamp.tga\" *UVW_TILE_U \"Mirror\" *UVW_TILE_V \"Tile\""
                       "  *MAP_ANIMATION { *MAP_ATTRIBUTE \"TileU\" *CONTROL_FLOAT_BEZIER {"
                       "    *CONTROL_BEZIER_FLOAT_KEY 0 1 0.5 0.25 0 *CONTROL_BEZIER_FLOAT_KEY 4800 3 0 0 0 }"
                       "   *MAP_ATTRIBUTE \"OffsetU\" *CONTROL_FLOAT_BEZIER { *CONTROL_BEZIER_FLOAT_KEY 0 0.5 0 0 0 }"
                       "   *MAP_ATTRIBUTE \"tileu\" *CONTROL_FLOAT_BEZIER { *CONTROL_BEZIER_FLOAT_KEY 2400 7 0 0 0 } } } } }"
                       "*GEOMOBJECT { *NODE_NAME \"lamp\" *MATERIAL_REF 0") +
               kTriangleMesh + " }");
  ASSERT_EQ(scene.GetMeshCount(), 1);
  RVM_Mesh& lamp = *scene.GetMeshAt(0);
  const RVM_Material& m = *lamp.MaterialAt(0);

  // Colour keys: times in seconds, tangents scaled by the key intervals in ticks.
  ASSERT_EQ(m.diffuseTrack.GetKeyCount(), 2);
  // The track stores colours and tangents as they are after scaling, so the file's small tangents
  // per tick look large here: 0.001 * 4800 is 4.8 and 0.003 * 4800 is 14.4.
  const RVM_ColorKey& first = m.diffuseTrack.keys[0];
  const RVM_ColorKey& second = m.diffuseTrack.keys[1];
  EXPECT_FLOAT_EQ(first.time, 0);
  EXPECT_FLOAT_EQ(second.time, 1);
  EXPECT_FLOAT_EQ(first.outTangent.r, 4.8f);
  EXPECT_FLOAT_EQ(first.outTangent.b, 14.4f);
  EXPECT_FLOAT_EQ(first.inTangent.r, 0);
  EXPECT_FLOAT_EQ(second.inTangent.r, 4.8f);
  EXPECT_FLOAT_EQ(second.value.g, 0.5f);
  // The file has three numbers to a colour, and alpha is filled in as 1.
  EXPECT_FLOAT_EQ(second.value.a, 1);
  EXPECT_EQ(m.diffuseTrack.interpolation, 1);
  // Linear keys make the track linear: half way to the second key, half the colour.
  ASSERT_EQ(m.emissiveTrack.GetKeyCount(), 2);
  EXPECT_EQ(m.emissiveTrack.interpolation, 0);
  // Tick 2400 is half a second, so the check at 0.25 falls midway between black and white.
  EXPECT_FLOAT_EQ(m.emissiveTrack.keys[1].time, 0.5f);
  EXPECT_NEAR(m.emissiveTrack.Evaluate(0.25).g, 0.5f, 1e-5f);
  // An attribute of no known track reads into none.
  EXPECT_EQ(m.ambientTrack.GetKeyCount(), 0);
  // The keys of "Glow", with their value of 9, must not slip into a neighbouring track.
  EXPECT_EQ(m.specularTrack.GetKeyCount(), 0);
  // Opacity is stored as transparency.
  ASSERT_EQ(m.transparencyTrack.GetKeyCount(), 2);
  // Full opacity of 1 becomes 0, and 0.25 becomes 0.75.
  EXPECT_FLOAT_EQ(m.transparencyTrack.GetKey(0).value, 0);
  EXPECT_FLOAT_EQ(m.transparencyTrack.GetKey(1).value, 0.75f);
  EXPECT_EQ(m.transparent, 1);
  // A copy is animated, so the material in the scene stays as the load left it.
  RVM_Material animated = m;
  animated.Animate(1.0);
  EXPECT_NEAR(animated.diffuse.r, 1, 1e-5f);
  // The emissive track ends at 0.5 seconds and keeps its last value of 1 after that.
  EXPECT_NEAR(animated.emissive.b, 1, 1e-5f);
  EXPECT_NEAR(animated.transparency, 0.75f, 1e-5f);

  // The map's tracks on the mesh texture's stage: the mirror doubles the tiling keys and
  // moves the offset keys; the misspelt attribute kept the offset track selected, whose keys
  // it replaced.
  const MapInfo& stage = lamp.TextureAt(0)->GetMapInfo(0);
  EXPECT_EQ(stage.mapType, eDiffuseMap);
  EXPECT_EQ(stage.texCoordIndex, 0);
  // Each direction has its own mode: "Mirror" was given for u and "Tile" for v.
  EXPECT_EQ(stage.mirrorU, 1);
  EXPECT_EQ(stage.wrapV, 1);
  EXPECT_EQ(stage.matrixActive, 1);
  EXPECT_STREQ(lamp.TextureAt(0)->GetStageFileName(0), "lamp.tga");
  using Track = RVM_TextureAnimation;
  EXPECT_FLOAT_EQ(stage.animation.values[Track::kScaleU], 2);
  // The loaded scene is animated at time 0, which sets the texture's tracks too: the offset
  // track's one key holds at every time.
  EXPECT_FLOAT_EQ(stage.animation.values[Track::kOffsetU], 7 - 0.25f);
  // Only u is mirrored, so the v tiling is not doubled.
  EXPECT_FLOAT_EQ(stage.animation.values[Track::kScaleV], 1);
  const BezierSpline<float>& tiling = stage.animation.tracks[Track::kScaleU];
  ASSERT_EQ(tiling.GetKeyCount(), 2);
  // The keys 1 and 3 of the file are doubled by the mirror to 2 and 6. The tangents are doubled
  // too.
  EXPECT_FLOAT_EQ(tiling.GetKey(0).value, 2);
  EXPECT_FLOAT_EQ(tiling.GetKey(1).value, 6);
  EXPECT_FLOAT_EQ(tiling.GetKey(1).time, 1);
  // The first key has no interval before it, so its tangent is only doubled, 0.5 * 2 = 1. The one
  // on the way out is 0.25 * 2 and then multiplied by the 4800 ticks to the next key.
  EXPECT_FLOAT_EQ(tiling.GetKey(0).inTangent, 1);
  EXPECT_FLOAT_EQ(tiling.GetKey(0).outTangent, 0.5f * 4800);
  const BezierSpline<float>& offset = stage.animation.tracks[Track::kOffsetU];
  ASSERT_EQ(offset.GetKeyCount(), 1);
  // Map attribute names must match in case, so "tileu" selects nothing. Its key of 7 therefore
  // lands in the offset track, in place of 0.5, and is moved by -0.25 for the mirror.
  EXPECT_FLOAT_EQ(offset.GetKey(0).value, 7 - 0.25f);
  EXPECT_FLOAT_EQ(offset.GetKey(0).time, 0.5f);
  EXPECT_EQ(stage.animation.tracks[Track::kRotation].GetKeyCount(), 0);
}

TEST(TextModelMaterials, MapKeysStopAt1024) {
  std::string keys;
  // One key more than the limit, 10 ticks apart, so that the last one kept can be told by its
  // time.
  for (int i = 0; i < 1025; ++i) keys += " *CONTROL_BEZIER_FLOAT_KEY " + std::to_string(i * 10) + " 1 0 0 0";
  RTXLoader loader;
  // The first closing brace ends the track and the second the animation block, which the reader is
  // already inside.
  const std::string text = "*MAP_ATTRIBUTE \"AngleW\" *CONTROL_FLOAT_BEZIER {" + keys + " } }";
  loader.SetText(std::vector<char>(text.begin(), text.end()));
  ResetErrorState();
  RTX_MapInfo map;
  // Reaching the limit is not a failure: the surplus key is dropped with a message and the call
  // still returns 0.
  EXPECT_EQ(loader.ReadMapAnimation(map), 0);
  // Text set directly belongs to no file, and this stands in for the name.
  EXPECT_EQ(LastMessage(), "*nofile*: More than 1024 float bezier keys");
  EXPECT_EQ(map.uvKeys[RVM_TextureAnimation::kRotation].GetKeyCount(), 1024);
  // Key 1023 is at 1023 * 10. At this stage the times are still in ticks and not yet in seconds.
  EXPECT_FLOAT_EQ(map.uvKeys[RVM_TextureAnimation::kRotation].GetKey(1023).time, 10230);
}

TEST(TextModelMaterials, ClonesTakeTheirOwnMaterials) {
  // The two faces have the ids 0 and 1, so the source has two attributes for its clones to take
  // over.
  const std::string twoFaces =
      " *MESH { *MESH_NUMVERTEX 3 *MESH_NUMFACES 2"
      " *MESH_VERTEX_LIST { *MESH_VERTEX 0 0 0 0 *MESH_VERTEX 1 1 0 0 *MESH_VERTEX 2 0 1 0 }"
      " *MESH_FACE_LIST { *MESH_FACE 0: A: 0 B: 1 C: 2 *MESH_SMOOTHING 1 *MESH_MTLID 0"
      "   *MESH_FACE 1: A: 0 B: 2 C: 1 *MESH_SMOOTHING 2 *MESH_MTLID 1 } }";
  RTXLoader loader;
  RVM_3dScene scene;
  LoadText(loader, scene,
           "*MATERIAL_LIST {"
           " *MATERIAL 0 { *MATERIAL_NAME \"green\" *MATERIAL_DIFFUSE 0 1 0 }"
           " *MATERIAL 1 { *NUMSUBMTLS 2 *SUBMATERIAL 0 { *MATERIAL_DIFFUSE 1 0 0 }"
           "  *SUBMATERIAL 1 { *MATERIAL_DIFFUSE 0 0 1 } }"
           " *MATERIAL 2 { *NUMSUBMTLS 1 *SUBMATERIAL 0 { *MATERIAL_DIFFUSE 1 1 0 } } }"
           "*GEOMOBJECT { *NODE_NAME \"source\" *MATERIAL_REF 1" +
               twoFaces +
               " }"
               "*GEOMOBJECT { *NODE_NAME \"same\" *CLONE \"source\" *MATERIAL_REF 1 }"
               "*GEOMOBJECT { *NODE_NAME \"one\" *CLONE \"source\" *MATERIAL_REF 2 }"
               "*GEOMOBJECT { *NODE_NAME \"green\" *CLONE \"source\" *MATERIAL_REF 0 }"
               "*GEOMOBJECT { *NODE_NAME \"plain\" *CLONE \"source\" *WIREFRAME_COLOR 0.5 0.25 1 }");
  // The expected number of material records and their colours. The fields for the second record
  // count only where there are two records, and are 0 otherwise.
  struct Case {
    const char* mesh;
    int records;
    float red0, green0, blue0, red1, blue1;
  } cases[] = {
      {"source", 2, 1, 0, 0, 0, 1},
      // Submaterials by the source's attributes.
      {"same", 2, 1, 0, 0, 0, 1},
      // Attribute 1 takes submaterial 1 mod 1.
      {"one", 2, 1, 1, 0, 1, 0},
      {"green", 1, 0, 1, 0, 0, 0},
      {"plain", 1, 0.5f, 0.25f, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mesh);
    RVM_Mesh* mesh = scene.FindMesh(c.mesh, 0);
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->HasDeviceMesh());
    // This has to stop the test on a mismatch, as the lines below read the records by index.
    ASSERT_EQ(mesh->materialCount, c.records);
    EXPECT_FLOAT_EQ(mesh->MaterialAt(0)->diffuse.r, c.red0);
    EXPECT_FLOAT_EQ(mesh->MaterialAt(0)->diffuse.g, c.green0);
    EXPECT_FLOAT_EQ(mesh->MaterialAt(0)->diffuse.b, c.blue0);
    // A clone with a plain material, or with none but a wireframe colour, has a single record
    // although its source has two.
    if (c.records > 1) {
      EXPECT_FLOAT_EQ(mesh->MaterialAt(1)->diffuse.r, c.red1);
      EXPECT_FLOAT_EQ(mesh->MaterialAt(1)->diffuse.b, c.blue1);
    }
  }
}
