// What an effect file declares: its parameters by semantic (with array sizes) and its
// techniques, through values, annotations and blocks that must not hide or invent any.
#include "engine/gfx/RVM_ShaderEffect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

// One expected parameter: its semantic and the count GetElementCount must report for it. A plain
// scalar, vector or matrix counts 0 and an array its length, so Bones[20] expects 20.
struct Declared {
  const char* semantic;
  int elements;
};

// One effect source with its expected outcome. A row whose loads is false has no parameters and no
// techniques, since the test still asks a failed effect for both.
struct EffectCase {
  const char* name;
  const char* text;
  bool loads;
  std::vector<Declared> parameters;
  int techniques;
};

// The parameters of a row are listed without gaps, because the test derives the first unused
// handle from their number. TEXCOORD0 and COLOR belong to a function, so that row lists none.
const EffectCase kCases[] = {
    {"plain", "float fParam1 : fParam1;\nfloat4x4 Bones[20] : WORLDMATRIXARRAY;\ntechnique Main { pass P0 { } }\n", true,
     {{"fParam1", 0}, {"WORLDMATRIXARRAY", 20}}, 1},
    {"scalar value", "float f : fParam2 = 0.5;\ntechnique T { pass P { } }", true, {{"fParam2", 0}}, 1},
    {"brace value", "float4 Tint : vParam3 = {1, 0, 0, 1};\nfloat g : fParam1;\ntechnique T { pass P { } }", true,
     {{"vParam3", 0}, {"fParam1", 0}}, 1},
    {"nested brace value", "float4 M[2] : vParam1 = {{1, 2, 3, 4}, {5, 6, 7, 8}};\ntechnique T { }", true,
     {{"vParam1", 2}}, 1},
    {"annotation", "float f : fParam4 < string UIName = \"Four\"; float UIMin = 0; > = 1;\ntechnique T { }", true,
     {{"fParam4", 0}}, 1},
    {"technique annotation", "float f : GAMETIME;\ntechnique Fast < string Group = \"a\"; > { pass P { } }\n"
                             "technique Slow { pass P { } }",
     true, {{"GAMETIME", 0}}, 2},
    {"sampler block", "texture t : DIFFUSE;\nsampler s = sampler_state { Texture = <t>; };\ntechnique T { }", true,
     {{"DIFFUSE", 0}}, 1},
    {"function with a semantic", "float4 PS(float2 uv : TEXCOORD0) : COLOR { return 1; }\ntechnique T { }", true, {}, 1},
    // An effect that does not build holds nothing.
    {"no technique", "float f : fParam1;", false, {}, 0},
    {"unbalanced", "float f : fParam1;\ntechnique T { pass P { }", false, {}, 0},
    {"closing first", "} technique T { }", false, {}, 0},
};

}  // namespace

// Each case overwrites the same effect.fx and loads it into a fresh effect, so nothing carries
// over from the row before. Handles count up from 1. With two declared parameters, handle 3 must
// therefore answer -1, which catches a semantic picked up from an annotation, a value or a
// function.
TEST(RVM_ShaderEffect, FindsEveryDeclaredParameterAndTechnique) {
  for (const EffectCase& c : kCases) {
    WriteWholeFile("effect.fx", c.text);
    RVM_ShaderEffect effect;
    EXPECT_EQ(effect.Load("effect.fx"), c.loads) << c.name;
    EXPECT_EQ(effect.IsFailed(), !c.loads) << c.name;
    EXPECT_EQ(effect.GetTechniqueCount(), c.techniques) << c.name;
    for (const Declared& d : c.parameters) {
      int handle = effect.FindParameterBySemantic(d.semantic);
      EXPECT_GT(handle, 0) << c.name << ": " << d.semantic;
      EXPECT_EQ(effect.GetElementCount(handle), d.elements) << c.name << ": " << d.semantic;
    }
    // Nothing beyond what was declared.
    EXPECT_EQ(effect.GetElementCount(int(c.parameters.size()) + 1), -1) << c.name;
  }
}
