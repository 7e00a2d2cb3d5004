// Shader effects drawn through the graphics object: every engine value an effect binds by
// semantic reaches the shader (a test effect writes it out as a colour), passes with their
// states and annotations, and the fallback to the first technique that builds.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "GfxTestSupport.h"
#include "engine/gfx/RVM_ShaderEffect.h"

namespace {

// Draws test effects into the fixture's target and reads pixels back. The tests load an effect
// with LoadText, call DrawQuad between BeginScene and EndScene, and only then read. Culling is
// off, so a quad shows whichever way its strip winds.
class ShaderEffectRenderTest : public GfxImageTest {
 protected:
  void SetUp() override {
    GfxImageTest::SetUp();
    gfx->SetCullMode(0);
  }
  // Loads effect text through the graphics object.
  void LoadText(RVM_ShaderEffect& effect, const std::string& text, const char* file = "effect.fx") {
    WriteWholeFile(file, text);
    ASSERT_EQ(gfx->LoadShaderEffect(file, gfx.get(), &effect), 1);
  }
  // Carried through DrawWithEffect's void pointer, because the callback is a lambda without
  // captures. It lives on DrawQuad's stack, so it is good only during that call.
  struct QuadArea {
    RVM_Gfx* gfx;
    float x0, y0, x1, y1;
  };
  // Draws one quad (a strip, texture coordinates 0 to 1) with every pass of the effect.
  int DrawQuad(RVM_ShaderEffect& effect, float x0, float y0, float x1, float y1) {
    QuadArea area{gfx.get(), x0, y0, x1, y1};
    // The callback issues the geometry once per pass, and the result is the number of passes run,
    // which the tests compare with 1, 2 or 3.
    return gfx->DrawWithEffect(
        &effect,
        [](void* context, int) {
          auto* a = static_cast<QuadArea*>(context);
          // Bottom left, top left, bottom right, top right: two triangles sharing a diagonal.
          // Positions are already in pixels, with 1 as the reciprocal w, so the fixed-function
          // matrices do not move them; v is 0 at y0 and 1 at y1.
          GfxTestVertex strip[4] = {{a->x0, a->y1, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 1},
                                    {a->x0, a->y0, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0},
                                    {a->x1, a->y1, 0.5f, 1, 0xFFFFFFFFu, 0, 1, 1},
                                    {a->x1, a->y0, 0.5f, 1, 0xFFFFFFFFu, 0, 1, 0}};
          ASSERT_EQ(a->gfx->GetActiveEffect()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof strip[0]), D3D_OK);
        },
        &area);
  }
  uint32_t Pixel(int x, int y) { return gfx->GetDevice()->TestReadPixel(x, y) | 0xFF000000u; }
};

// The colour written for a value v in 0..1 per channel.
uint32_t Colour(float r, float g, float b) {
  // Clamps, then rounds to the nearest byte: 0.5 becomes 127.5 and so 128, 0.25 becomes 63.75 and
  // so 64, and values above 1 stay at 255.
  auto c = [](float v) { return uint32_t(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f)); };
  return 0xFF000000u | (c(r) << 16) | (c(g) << 8) | c(b);
}

// Allows a difference of 2 in each of blue, green and red, which covers rounding on the way
// through the shader. The loop stops before bit 24, so alpha is not compared.
bool Near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) return false;
  return true;
}

RVM_Matrix Translation(float x, float y, float z) {
  RVM_Matrix m;
  m.SetTranslation(x, y, z);
  return m;
}

// One engine value and how to make it visible: the shader turns V into a colour, so the setup
// picks numbers that end up between 0 and 1. An empty setUp leaves the fresh object as the loop
// prepared it.
struct SemanticCase {
  const char* name;
  const char* declaration;  // the parameter, named V
  const char* colour;       // GLSL: the colour the pixel shader writes
  std::function<void(RVM_Gfx&)> setUp;
  uint32_t expected;
};

// Position and direction both take x, y, z, so one helper fits positional and directional lights.
// Specular is the diffuse colour with red and blue swapped, and the three attenuation factors
// differ, so a mixed-up field gives another colour.
D3DLIGHT9 Light(D3DLIGHTTYPE type, float x, float y, float z, float r, float g, float b) {
  D3DLIGHT9 light = {};
  light.Type = type;
  light.Position = {x, y, z};
  light.Direction = {x, y, z};
  light.Diffuse = {r, g, b, 1.0f};
  light.Specular = {b, g, r, 1.0f};
  light.Ambient = {0.25f, 0.0f, 0.0f, 1.0f};
  light.Attenuation0 = 0.5f;
  light.Attenuation1 = 0.25f;
  light.Attenuation2 = 0.75f;
  return light;
}

}  // namespace

TEST_F(ShaderEffectRenderTest, EverySemanticReachesTheShader) {
  double now = 20.0;
  // Static so that lambdas without captures can reach the clock's value; it is pointed at this
  // run's local before one of them is called.
  static double* clockValue;
  clockValue = &now;
  RVM_Texture diffuse;
  const std::vector<SemanticCase> cases = {
      {"WORLDVIEWPROJECTION", "float4x4 V : WORLDVIEWPROJECTION;", "vec4(V[3].xyz, 1)",
       [](RVM_Gfx& g) {
         // Translations add up under multiplication: 0.25 + 0.25, 0.125 + 0.25 and 0 + 0.5 give
         // the expected colour, so leaving out world or view changes it.
         g.SetWorldMatrix(0, Translation(0.25f, 0.125f, 0.0f));
         g.SetViewMatrix(Translation(0.25f, 0.25f, 0.5f));
         g.SetProjectionMatrix(RVM_Matrix::Identity());
       },
       Colour(0.5f, 0.375f, 0.5f)},
      {"WORLDVIEW", "float4x4 V : WORLDVIEW;", "vec4(V[3].xyz, 1)",
       [](RVM_Gfx& g) {
         g.SetWorldMatrix(0, Translation(0.5f, 0.0f, 0.0f));
         g.SetViewMatrix(Translation(0.0f, 0.75f, 0.0f));
       },
       Colour(0.5f, 0.75f, 0.0f)},
      {"WORLD", "float4x4 V : WORLD;", "vec4(V[3].xyz, 1)",
       [](RVM_Gfx& g) { g.SetWorldMatrix(0, Translation(0.0f, 0.5f, 1.0f)); }, Colour(0.0f, 0.5f, 1.0f)},
      {"WORLDINVERSETRANSPOSE", "float4x4 V : WORLDINVERSETRANSPOSE;", "vec4(V[0][0], V[1][1], V[3][0] + 1.0, 1)",
       [](RVM_Gfx& g) {
         RVM_Matrix m;
         // The inverse turns the scales 2 and 4 into 0.5 and 0.25, both displayable. There is no
         // translation, so the shader's third channel is 0 + 1.
         m.SetScaling(2.0f, 4.0f, 1.0f);
         g.SetWorldMatrix(0, m);
       },
       Colour(0.5f, 0.25f, 1.0f)},
      {"VIEW", "float4x4 V : VIEW;", "vec4(V[3].xyz, 1)",
       [](RVM_Gfx& g) { g.SetViewMatrix(Translation(0.75f, 0.25f, 0.0f)); }, Colour(0.75f, 0.25f, 0.0f)},
      {"VIEWINVERSE", "float4x4 V : VIEWINVERSE;", "vec4(V[3].xyz, 1)",
       [](RVM_Gfx& g) { g.SetViewMatrix(Translation(-0.25f, -0.5f, -1.0f)); }, Colour(0.25f, 0.5f, 1.0f)},
      {"VIEWPOSITION", "float4 V : VIEWPOSITION;", "vec4(V.xyz, 1)",
       [](RVM_Gfx& g) { g.SetViewMatrix(Translation(-0.5f, -0.25f, 0.0f)); }, Colour(0.5f, 0.25f, 0.0f)},
      {"PROJECTION", "float4x4 V : PROJECTION;", "vec4(V[3].xyz, 1)",
       [](RVM_Gfx& g) { g.SetProjectionMatrix(Translation(0.25f, 0.0f, 0.5f)); }, Colour(0.25f, 0.0f, 0.5f)},
      {"VIEWPROJECTION", "float4x4 V : VIEWPROJECTION;", "vec4(V[3].xyz, 1)",
       [](RVM_Gfx& g) {
         g.SetViewMatrix(Translation(0.25f, 0.0f, 0.0f));
         g.SetProjectionMatrix(Translation(0.0f, 0.5f, 0.0f));
       },
       Colour(0.25f, 0.5f, 0.0f)},
      {"TIME", "float V : TIME;", "vec4(V, 0, 0, 1)", [](RVM_Gfx&) { *clockValue = 20.5; }, Colour(0.5f, 0, 0)},
      {"GAMETIME", "float V : GAMETIME;", "vec4(0, V, 0, 1)",
       [](RVM_Gfx& g) { g.gameTimeFunction = [] { return 0.75; }; }, Colour(0, 0.75f, 0)},
      {"RANDOM", "float V : RANDOM;", "vec4(V >= 0.0 && V < 1.0 ? 1.0 : 0.0, 0, 0, 1)", nullptr, Colour(1, 0, 0)},
      {"FOGSTARTEND", "float4 V : FOGSTARTEND;", "vec4(V.x, V.y, V.z + V.w, 1)",
       [](RVM_Gfx& g) {
         RVM_FogRecord fog;
         fog.mode = 3;
         fog.start = 0.25f;
         fog.end = 0.5f;
         g.SetFog(fog);
       },
       Colour(0.25f, 0.5f, 0)},
      {"InvViewPortDim", "float4 V : InvViewPortDim;", "vec4(V.x * 96.0, V.y * 16.0, 0, 1)", nullptr,
       Colour(1.0f, 0.5f, 0)},
      {"TEXCOORDINDEX", "int V[4] : TEXCOORDINDEX;", "vec4(float(V[1]) / 4.0, float(V[3]) / 4.0, 0, 1)", nullptr,
       Colour(0.25f, 0.75f, 0)},
      {"TextureMatrix", "float4x4 V : TextureMatrix;", "vec4(V[3].xyz, 1)",
       [](RVM_Gfx& g) {
         g.GetTextureMatrix(0) = Translation(0.5f, 0.25f, 0.0f);
         g.SetTextureTransformFlags(0, D3DTTFF_COUNT3);
       },
       Colour(0.5f, 0.25f, 0)},
      {"DiffuseMaterial", "float4 V : DiffuseMaterial;", "V",
       [](RVM_Gfx& g) {
         D3DMATERIAL9 m = {};
         m.Diffuse = {0.25f, 0.5f, 0.75f, 1.0f};
         g.GetDevice()->SetMaterial(&m);
       },
       Colour(0.25f, 0.5f, 0.75f)},
      {"AmbientMaterial", "float4 V : AmbientMaterial;", "vec4(V.rgb, 1)",
       [](RVM_Gfx& g) {
         D3DMATERIAL9 m = {};
         m.Ambient = {0.5f, 0.0f, 0.25f, 1.0f};
         g.GetDevice()->SetMaterial(&m);
       },
       Colour(0.5f, 0, 0.25f)},
      {"SpecularMaterial and SpecularPower", "float4 V : SpecularMaterial; float P : SpecularPower;",
       "vec4(V.r, V.g, P / 8.0, 1)",
       [](RVM_Gfx& g) {
         D3DMATERIAL9 m = {};
         m.Specular = {0.75f, 0.25f, 0.0f, 1.0f};
         m.Power = 4.0f;
         g.GetDevice()->SetMaterial(&m);
       },
       Colour(0.75f, 0.25f, 0.5f)},
      {"EmissiveMaterial", "float4 V : EmissiveMaterial;", "vec4(V.rgb, 1)",
       [](RVM_Gfx& g) {
         D3DMATERIAL9 m = {};
         m.Emissive = {0.25f, 0.0f, 0.0f, 1.0f};
         g.GetDevice()->SetMaterial(&m);
         // Added to the material's emissive colour: red is 0.25 plus 0x40 / 255, about 0.5, and
         // green is 0x80 / 255 alone.
         g.extraEmissive = 0x00408000u;
       },
       Colour(0.25f + 64 / 255.0f, 128 / 255.0f, 0)},
      {"lights", "int N : NumOmniLights; int D : NumDirectionalLights; float4 P[6] : OmniLightPosition;",
       "vec4(float(N) / 4.0, float(D) / 4.0, P[1].z, 1)",
       [](RVM_Gfx& g) {
         // Point and spot lights share the omni list and the sun is counted apart: N = 2 shows as
         // 0.5 and D = 1 as 0.25. The list is packed, so P[1] is the spot from device slot 2, with
         // z = 0.75.
         D3DLIGHT9 point = Light(D3DLIGHT_POINT, 0, 0, 0.25f, 1, 0, 0);
         D3DLIGHT9 spot = Light(D3DLIGHT_SPOT, 0, 0, 0.75f, 0, 1, 0);
         D3DLIGHT9 sun = Light(D3DLIGHT_DIRECTIONAL, 0, 0, 1, 1, 1, 1);
         g.GetDevice()->SetLight(0, &point);
         g.GetDevice()->SetLight(1, &sun);
         g.GetDevice()->SetLight(2, &spot);
         g.GetDevice()->SetLight(3, &point);
         // Slot 3 is set but not enabled; counting it would raise N to 3 and red to 0.75.
         for (int i = 0; i < 3; ++i) g.GetDevice()->LightEnable(uint32_t(i), 1);
       },
       Colour(0.5f, 0.25f, 0.75f)},
      {"light colours", "float4 C[6] : OmniLightDiffCol; float4 A[6] : OmniLightAttenuation;",
       "vec4(C[0].r, A[0].y, A[1].z, 1)",
       [](RVM_Gfx& g) {
         D3DLIGHT9 point = Light(D3DLIGHT_POINT, 0, 0, 0, 0.5f, 0, 0);
         g.GetDevice()->SetLight(0, &point);
         g.GetDevice()->LightEnable(0, 1);
       },
       // Entries without a light have attenuation (0, 0, 1).
       Colour(0.5f, 0.25f, 1.0f)},
      {"directional lights and ambient",
       "float4 Dir[2] : DirectionalLightDirection; float4 S[2] : DirectionalLightSpecCol; float4 Amb : AmbientColor;",
       "vec4(Dir[0].x, S[0].r, Amb.r, 1)",
       [](RVM_Gfx& g) {
         // The loop switched lighting off, so this case turns it on again. The light's specular
         // red comes from its blue of 0.75 by the swap in Light, and the ambient expected is the
         // global 64 / 255 plus the light's own 0.25.
         g.SetLighting(true);
         D3DLIGHT9 sun = Light(D3DLIGHT_DIRECTIONAL, 0.5f, 0, 0, 0, 0, 0.75f);
         g.GetDevice()->SetLight(0, &sun);
         g.GetDevice()->LightEnable(0, 1);
         g.SetAmbient(0xFF400000u);
       },
       Colour(0.5f, 0.75f, 64 / 255.0f + 0.25f)},
      {"DIFFUSEMAP", "texture V : DIFFUSEMAP; bool B : IsDiffuseMap;",
       "vec4(texture(V, vec2(0.5)).rgb * (B ? 1.0 : 0.0), 1)",
       [&diffuse](RVM_Gfx& g) {
         g.CreateTexture(&diffuse, 4, 4, 4, D3DFMT_A8R8G8B8, 1);
         // A solid fill makes the sampling position irrelevant. The shader multiplies by B, so
         // black would appear if IsDiffuseMap were false.
         diffuse.ColorFill(0xFF8040C0u);
         g.SetTexture(&diffuse);
       },
       0xFF8040C0u},
      {"fParam and vParam defaults", "float F : fParam2 = 0.25; float4 W : vParam1 = {0.5, 0.75, 0, 0};",
       "vec4(F, W.x, W.y, 1)", nullptr, Colour(0.25f, 0.5f, 0.75f)},
  };
  RVM_SetGfxClock([] { return *clockValue; });
  for (const SemanticCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh graphics object per case, so that one case's state does not feed another.
    gfx.reset();
    // Set back before the new object is made: the TIME case moves the clock to 20.5 and expects
    // 0.5, so the shader must not get the clock's own reading.
    now = 20.0;
    gfx = std::make_unique<RVM_Gfx>();
    gfx->appSettings.window = window;
    ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
    // Has to describe GfxTestVertex as DrawQuad fills it: transformed position, two colours and
    // one texture coordinate pair.
    gfx->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1);
    gfx->SetLighting(false);
    gfx->SetZBufferMode(0);
    gfx->SetCullMode(0);
    // The InvViewPortDim case depends on this size: 96 / 96 = 1 and 16 / 32 = 0.5.
    gfx->SetViewport(0, 0, 96, 32);
    if (c.setUp) c.setUp(*gfx);
    RVM_ShaderEffect effect;
    // The case's declaration and colour expression become a complete effect with one pass and no
    // vertex shader, so the pixel shader's output is the value under test.
    LoadText(effect, std::string(c.declaration) + "\nGLSLPixel PS { void main() { outColour = " + c.colour +
                         "; } }\ntechnique T { pass P { PixelShader = PS; } }\n");
    ASSERT_TRUE(effect.IsValid());
    gfx->Clear(0xFF000000u);
    gfx->BeginScene();
    EXPECT_EQ(DrawQuad(effect, 0, 0, 96, 32), 1);
    gfx->EndScene();
    EXPECT_TRUE(Near(Pixel(48, 16), c.expected)) << std::hex << Pixel(48, 16) << " expected " << c.expected;
    // Both are given back before the next round destroys the graphics object that made their
    // resources; diffuse, declared outside the loop, would otherwise carry its texture into that
    // round.
    effect.Release();
    diffuse.Release();
  }
}

TEST_F(ShaderEffectRenderTest, PassesRunWithTheirStatesAndInitPassesOnlyOnce) {
  RVM_ShaderEffect effect;
  LoadText(effect, R"(
float4 Tint : vParam1 = {0.5, 0, 0, 0};
GLSLPixel Base { void main() { outColour = vec4(Tint.r, 0, 0, 1); } }
GLSLPixel Add { void main() { outColour = vec4(0, 0.5, 0, 1); } }
GLSLPixel Once { void main() { outColour = vec4(0, 0, 0.75, 1); } }
float4 Dim : InvViewPortDim;
GLSLVertex Shift {
  void main() {
    // Direct3D's clip space: y up, so the target's first row is +1.
    gl_Position = vec4(inPosition.x * Dim.x * 2.0 - 1.0, 1.0 - inPosition.y * Dim.y * 2.0, 0.0, 1.0);
    vColour = inColour;
    vTexCoord = inTexCoord;
  }
}
technique Layers {
  pass Base { PixelShader = Base; }
  pass Add { VertexShader = Shift; PixelShader = Add; AlphaBlendEnable = true; SrcBlend = One; DestBlend = One; }
  pass Once < int InitPass = 1; > { PixelShader = Once; AlphaBlendEnable = TRUE; SrcBlend = ONE; DestBlend = one; }
}
)");
  ASSERT_TRUE(effect.IsValid());
  // One pass with a vertex shader is enough for the whole effect to count as using one;
  // PassHasNoVertexShader answers per pass.
  EXPECT_TRUE(effect.UsesVertexShader());
  EXPECT_TRUE(effect.PassHasNoVertexShader(0));
  EXPECT_FALSE(effect.PassHasNoVertexShader(1));
  gfx->Clear(0xFF202020u);
  gfx->BeginScene();
  EXPECT_EQ(DrawQuad(effect, 0, 0, 32, 32), 3);  // the first run takes the init pass
  EXPECT_EQ(DrawQuad(effect, 32, 0, 64, 32), 2);
  // Arms the init pass for one more run, so the next draw makes 3 passes and the one after it 2
  // again.
  effect.RequestInitPasses();
  // A free parameter set for one draw goes back to the file's value after it.
  EXPECT_EQ(effect.SetVParam(1, 1.0f, 0.0f, 0.0f), 1);
  EXPECT_EQ(DrawQuad(effect, 64, 0, 96, 16), 3);
  EXPECT_EQ(DrawQuad(effect, 64, 16, 96, 32), 2);
  gfx->EndScene();
  // The passes put blending back as they found it.
  uint32_t blending = 1;
  gfx->GetDevice()->GetRenderState(D3DRS_ALPHABLENDENABLE, &blending);
  EXPECT_EQ(blending, 0u);
  std::vector<uint32_t> got = ReadBack();
  // Base writes red 0.5 opaquely, Add adds green 0.5 and Once blue 0.75, giving 80 80 BF. The
  // second quad lacks the init pass and so has no blue. The third has Tint at 1, hence FF, and the
  // fourth is back at the file's 0.5.
  EXPECT_TRUE(Near(got[16 * kWidth + 16], 0xFF8080BFu)) << std::hex << got[16 * kWidth + 16];
  EXPECT_TRUE(Near(got[16 * kWidth + 48], 0xFF808000u)) << std::hex << got[16 * kWidth + 48];
  EXPECT_TRUE(Near(got[8 * kWidth + 80], 0xFFFF80BFu)) << std::hex << got[8 * kWidth + 80];
  EXPECT_TRUE(Near(got[24 * kWidth + 80], 0xFF808000u)) << std::hex << got[24 * kWidth + 80];
  ExpectImage("effect_passes", got);
}

TEST_F(ShaderEffectRenderTest, TheFirstTechniqueThatBuildsIsUsed) {
  RVM_ShaderEffect effect;
  LoadText(effect, R"(
GLSLPixel Broken { void main() { outColour = undefinedName; } }
GLSLPixel Green { void main() { outColour = vec4(0, 1, 0, 1); } }
GLSLPixel Blue { void main() { outColour = vec4(0, 0, 1, 1); } }
technique Best { pass P { PixelShader = Broken; } }
technique Good { pass P { PixelShader = Green; } }
technique Plain { pass P { PixelShader = Blue; } }
)");
  EXPECT_TRUE(effect.IsValid());
  // Index 1 is Good: Best does not compile, and Plain would build too but comes later. Passing
  // over Best leaves no warning in the log.
  EXPECT_EQ(effect.GetTechnique(), 1);
  EXPECT_EQ(Log().find("Shader could not be validated"), std::string::npos);
  gfx->Clear(0xFF000000u);
  gfx->BeginScene();
  DrawQuad(effect, 0, 0, 48, 32);
  // A stored technique that builds is kept.
  effect.SetTechnique(2);
  DrawQuad(effect, 48, 0, 96, 32);
  gfx->EndScene();
  EXPECT_EQ(Pixel(24, 16), 0xFF00FF00u);
  EXPECT_EQ(Pixel(72, 16), 0xFF0000FFu);

  // Only techniques that do not build: a warning, the last technique chosen, the effect kept.
  RVM_ShaderEffect broken;
  LoadText(broken, "GLSLPixel Broken { void main() { outColour = nothing; } }\n"
                   "technique A { pass P { PixelShader = Broken; } }\ntechnique B { pass P { PixelShader = Broken; } }\n",
           "broken.fx");
  // Not valid and yet not failed: the effect file itself was read, only its shaders do not build.
  // The chosen technique stays at the last one, index 1.
  EXPECT_FALSE(broken.IsValid());
  EXPECT_FALSE(broken.IsFailed());
  EXPECT_EQ(broken.GetTechnique(), 1);
  EXPECT_NE(Log().find("Warning:RVM_Gfx: Shader could not be validated for this GPU: 'broken.fx'"), std::string::npos);
}

TEST_F(ShaderEffectRenderTest, TheDemoEffectsBuild) {
  for (const char* name : {"shaders/floor.fx", "shaders/walls.fx", "shaders/stdmap.fx", "shaders/highlight.fx"}) {
    RVM_ShaderEffect effect;
    ASSERT_EQ(gfx->LoadShaderEffect(Data(name).c_str(), gfx.get(), &effect), 1) << name;
    EXPECT_TRUE(effect.IsValid()) << name << "\n" << Log();
  }
}

// Target names are matched without regard to case, and buffer numbers count from 1 in the file but
// from 0 in bufferIndex: ScreenBuffer2 becomes index 1. For ScreenBuffer a number of 0, or none,
// gives no target, and a number beyond the limit is an error.
TEST_F(ShaderEffectRenderTest, RenderTargetAnnotationsOfPasses) {
  const struct {
    const char* annotations;
    std::string error;
    uint8_t kind, index, initPass, hasClear;
    // A colour of three components gets alpha 255, one of four keeps its own, so 0.5 gives 0x80.
    // Without ClearColor the value is opaque black and hasClear stays 0.
    D3DCOLOR clear;
  } cases[] = {
      {"string RenderTarget = \"ScreenBuffer2\";", "", kPassScreenBuffer, 1, 0, 0, 0xFF000000u},
      {"string RenderTarget = \"screenbuffer1\";", "", kPassScreenBuffer, 0, 0, 0, 0xFF000000u},
      {"string RenderTarget = \"ScreenBuffer0\";", "", kPassNoTarget, 0, 0, 0, 0xFF000000u},
      {"string RenderTarget = \"ScreenBuffer\";", "", kPassNoTarget, 0, 0, 0, 0xFF000000u},
      {"string RenderTarget = \"ScreenBuffer3\";", "Not more than 2 ScreenBuffer supported", 0, 0, 0, 0, 0},
      {"string RenderTarget = \"ScreenQuarterBuffer3\";", "", kPassQuarterBuffer, 2, 0, 0, 0xFF000000u},
      {"string RenderTarget = \"ScreenQuarterBuffer4\";", "Not more than 3 ScreenBuffer supported", 0, 0, 0, 0, 0},
      {"string RenderTarget = \"Initial\";", "", kPassInitial, 0, 0, 0, 0xFF000000u},
      {"string RenderTarget = \"CustomTarget\";", "", kPassCustom, 0, 0, 0, 0xFF000000u},
      {"int InitPass = 2; float ClearColor[3] = {1, 0.5, 0};", "", kPassNoTarget, 0, 1, 1, 0xFFFF8000u},
      {"float4 ClearColor = {0, 0, 1, 0.5};", "", kPassNoTarget, 0, 0, 1, 0x800000FFu},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.annotations);
    // Each case gets a file name of its own: effects are shared by file, and an earlier case's
    // record must not answer for this one.
    std::string file = "targets" + std::to_string(n++) + ".fx";
    WriteWholeFile(file.c_str(), std::string("technique T { pass P < ") + c.annotations + " > { } }\n");
    RVM_ShaderEffect effect;
    std::string error = ErrorOf([&] { gfx->LoadShaderEffect(file.c_str(), gfx.get(), &effect); });
    if (!c.error.empty()) {
      EXPECT_EQ(error, c.error);
      continue;
    }
    ASSERT_EQ(error, "(no error)");
    const RVM_EffectPassInfo* pass = effect.GetPassInfo(0);
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->targetKind, c.kind);
    EXPECT_EQ(pass->bufferIndex, c.index);
    EXPECT_EQ(pass->initPass, c.initPass);
    EXPECT_EQ(pass->hasClearColour, c.hasClear);
    EXPECT_EQ(pass->clearColour, c.clear);
    EXPECT_TRUE(pass->noVertexShader);
  }
}

TEST_F(ShaderEffectRenderTest, EffectsOfOneUnchangedFileShareTheirCompiledEffect) {
  const std::string text = "float F : fParam1 = 0.5;\ntechnique T { pass P { } }\n";
  WriteWholeFile("shared.fx", text);
  // Held by pointer so that the test can destroy it midway; its destructor gives its reference
  // back as Release does.
  auto first = std::make_unique<RVM_ShaderEffect>();
  RVM_ShaderEffect second;
  gfx->LoadShaderEffect("shared.fx", gfx.get(), first.get());
  gfx->LoadShaderEffect("shared.fx", gfx.get(), &second);
  EXPECT_EQ(first->GetRecord(), second.GetRecord());
  EXPECT_EQ(gfx->GetEffectManager().GetCount(), 1);
  RVM_ShaderEffect copy;
  copy.CopyFrom(second);
  EXPECT_EQ(copy.GetRecord(), second.GetRecord());
  // One entry serves first, second and copy, with a reference for each: CopyFrom adds one without
  // loading again.
  EXPECT_EQ(gfx->GetEffectManager().GetRefCount(second.resourceId), 3);
  // A changed file (another length) is loaded anew under a new key.
  WriteWholeFile("shared.fx", text + "// changed\n");
  RVM_ShaderEffect third;
  gfx->LoadShaderEffect("shared.fx", gfx.get(), &third);
  EXPECT_NE(third.GetRecord(), second.GetRecord());
  EXPECT_EQ(gfx->GetEffectManager().GetCount(), 2);
  first.reset();
  second.Release();
  // copy still holds the old entry, so both records remain until it lets go.
  EXPECT_EQ(gfx->GetEffectManager().GetCount(), 2);
  copy.Release();
  EXPECT_EQ(gfx->GetEffectManager().GetCount(), 1);
  // The graphics object gives its effects back with its device; effects that outlive it
  // hold nothing.
  gfx->ReleaseDevice();
  EXPECT_EQ(gfx->GetEffectManager().GetCount(), 0);
  // The test never released third; ReleaseDevice cleared its record, so it holds no stale pointer.
  EXPECT_EQ(third.GetRecord(), nullptr);
  EXPECT_FALSE(third.IsValid());
}

TEST_F(ShaderEffectRenderTest, FilesThatCannotBeLoadedAreErrors) {
  RVM_ShaderEffect effect;
  EXPECT_EQ(ErrorOf([&] { gfx->LoadShaderEffect("missing.fx", gfx.get(), &effect); }),
            "Shader effect file 'missing.fx' not found");
  WriteWholeFile("compiled.fxo", "binary");
  EXPECT_NE(ErrorOf([&] { gfx->LoadShaderEffect("compiled.fxo", gfx.get(), &effect); })
                .find("Could not compile effect from file 'compiled.fxo': 'D3DXERR_INVALIDDATA'\n\ncompiled.fxo: compiled "
                      "effects cannot be read"),
            std::string::npos);
  WriteWholeFile("syntax.fx", "float F : fParam1;\ntechnique T { pass P { NoSuchState = 1; } }\n");
  EXPECT_NE(ErrorOf([&] { gfx->LoadShaderEffect("syntax.fx", gfx.get(), &effect); }).find("unknown state 'NoSuchState'"),
            std::string::npos);
  // Text that cannot be parsed marks the effect as failed, unlike a technique whose shaders do not
  // build.
  EXPECT_TRUE(effect.IsFailed());
  // The configuration's loader only reports.
  ShaderParamSet entry;
  EXPECT_FALSE(LoadShaderEffect("syntax.fx", entry));
}

TEST_F(ShaderEffectRenderTest, EffectSlotsOfTheGraphicsObject) {
  ShaderParamSet emulation;
  // The length of the Bones array sets the emulation's bone limit: 32 entries give 32 below.
  WriteWholeFile("ff.fx", "float4x4 Bones[32] : WORLDMATRIXARRAY;\nfloat4 V : vParam2;\nfloat F : fParam4 = 2;\n"
                          "float G : fParam1 = 7;\ntechnique T { pass P { } }\n");
  ASSERT_TRUE(LoadShaderEffect("ff.fx", emulation));
  // Borrowed: emulation owns the effect, so the slot that receives this pointer is emptied before
  // the test ends.
  RVM_ShaderEffect* effect = emulation.effect.get();
  EXPECT_FALSE(gfx->IsFixedFunctionShaderActive());
  gfx->SetFixedFunctionShader(effect);
  EXPECT_EQ(gfx->emulationBoneLimit, 32);
  EXPECT_TRUE(gfx->IsFixedFunctionShaderActive());
  gfx->SuspendFixedFunctionShader();
  gfx->SuspendFixedFunctionShader();
  // Suspensions nest. Two of them need two resumes, the result is the number still open, and a
  // resume too many stays at 0.
  EXPECT_EQ(gfx->ResumeFixedFunctionShader(), 1);
  EXPECT_FALSE(gfx->IsFixedFunctionShaderActive());
  EXPECT_EQ(gfx->ResumeFixedFunctionShader(), 0);
  EXPECT_EQ(gfx->ResumeFixedFunctionShader(), 0);
  EXPECT_TRUE(gfx->IsFixedFunctionShaderActive());

  // An effect whose file failed clears the current effect, and cannot emulate.
  RVM_ShaderEffect failed;
  EXPECT_TRUE(gfx->SetShaderEffect(effect));
  EXPECT_EQ(gfx->GetShaderEffect(), effect);
  EXPECT_TRUE(gfx->SetShaderEffect(&failed));
  EXPECT_EQ(gfx->GetShaderEffect(), nullptr);
  EXPECT_EQ(ErrorOf([&] { gfx->SetFixedFunctionShader(&failed); }), "Tried to set invalid fixed function shader");

  // Only the set values go out: float 3 (fParam4), nothing else.
  RVM_ShaderEffectRecord* record = effect->GetRecord();
  emulation.fParams[3] = 5.0f;
  // The flag decides whether a value is sent. fParams[3] replaces the file's 2 by 5; fParams[0]
  // has no flag, so its 9 is held back and fParam1 keeps 7.
  emulation.fParamSet[3] = 1;
  emulation.fParams[0] = 9.0f;
  EXPECT_TRUE(gfx->ApplyShaderParams(&emulation));
  EXPECT_EQ(gfx->GetShaderParams(), &emulation);
  EXPECT_EQ(effect->GetValue(record->fParams[3])[0], 5.0f);
  EXPECT_EQ(effect->GetValue(record->fParams[0])[0], 7.0f);
  ShaderParamSet empty;
  EXPECT_TRUE(gfx->ApplyShaderParams(&empty));
  EXPECT_EQ(gfx->GetShaderParams(), nullptr);

  // The processing mode of meshes: indexed weights with 30 bones.
  const uint32_t indexed = D3DFVF_XYZB4 | D3DFVF_LASTBETA_UBYTE4;
  gfx->hwskinning = 1;
  gfx->emulationFlags = 1;
  gfx->emulationBoneLimit = 26;
  // The results seen here are 2 for the effect in the slot, 1 for the device's own blending and 0
  // for neither. Thirty bones exceed a limit of 26 but fit into 32.
  EXPECT_EQ(gfx->ChooseMeshProcessing(indexed, 3, 30, false), 0);
  gfx->emulationBoneLimit = 32;
  EXPECT_EQ(gfx->ChooseMeshProcessing(indexed, 3, 30, false), 2);
  gfx->hwskinning = 0;
  EXPECT_EQ(gfx->ChooseMeshProcessing(indexed, 3, 30, false), 0);
  gfx->hwskinning = 1;
  // Two blend weights without indices, on a device that blends up to its own maximum.
  const int weights = int(gfx->GetDeviceCaps().MaxVertexBlendMatrices);
  gfx->SetFixedFunctionShader(nullptr);
  EXPECT_EQ(gfx->ChooseMeshProcessing(D3DFVF_XYZB2, weights, 0, false), 1);
  EXPECT_EQ(gfx->ChooseMeshProcessing(D3DFVF_XYZB2, weights + 1, 0, false), 0);
  EXPECT_EQ(gfx->ChooseMeshProcessing(D3DFVF_XYZ, 0, 0, true), 0);
  gfx->SetFixedFunctionShader(effect);
  // An effect in the slot wins even where the device could blend by itself. With the last argument
  // true it is chosen without weights too, which gave 0 while the slot was empty.
  EXPECT_EQ(gfx->ChooseMeshProcessing(D3DFVF_XYZB2, weights, 0, false), 2);
  EXPECT_EQ(gfx->ChooseMeshProcessing(D3DFVF_XYZ, 0, 0, true), 2);
  gfx->SetFixedFunctionShader(nullptr);
}

// The device's alpha test holds for effect programs as for the fixed-function stages: the
// pixel block's alpha, as a byte, against D3DRS_ALPHAREF by D3DRS_ALPHAFUNC; a discarded pixel
// leaves colour and depth alone. Each row is a quad whose alpha runs from 0 at its left to 1
// at its right, drawn with one setting.
TEST_F(ShaderEffectRenderTest, TheDevicesAlphaTestDiscardsTheEffectsPixels) {
  RVM_ShaderEffect effect;
  LoadText(effect,
           "GLSLPixel Ramp { void main() { outColour = vec4(1.0, 0.5, 0.25, vTexCoord.x); } }\n"
           "technique T { pass P { PixelShader = Ramp; } }\n");
  // left and right bound the part that passes: alpha follows u, so 128 / 255 lies near 0.5 and 64
  // / 255 near 0.25. Equal bounds mean that nothing is drawn.
  struct Row {
    const char* what;
    uint32_t enable, function, reference;
    float left, right;  // the part of the row's width that is drawn, in 0..1
  } rows[] = {
      {"alpha test off", 0, D3DCMP_GREATER, 128, 0.0f, 1.0f},
      {"greater than 128", 1, D3DCMP_GREATER, 128, 0.5f, 1.0f},
      {"less than 64", 1, D3DCMP_LESS, 64, 0.0f, 0.25f},
      {"never", 1, D3DCMP_NEVER, 0, 0.0f, 0.0f},
  };
  IDirect3DDevice9* device = gfx->GetDevice();
  gfx->Clear(0xFF000000u);
  gfx->BeginScene();
  for (int i = 0; i < 4; ++i) {
    device->SetRenderState(D3DRS_ALPHATESTENABLE, rows[i].enable);
    device->SetRenderState(D3DRS_ALPHAFUNC, rows[i].function);
    device->SetRenderState(D3DRS_ALPHAREF, rows[i].reference);
    DrawQuad(effect, 0.0f, float(i * 8), 96.0f, float(i * 8 + 8));
  }
  gfx->EndScene();
  device->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
  const std::vector<uint32_t> got = ReadBack();
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(rows[i].what);
    // Away from the edges, where the ramp meets the reference.
    for (int x = 2; x < 96; x += 4) {
      // Taken at the pixel's centre: x = 2 gives 2.5 / 96 = 0.026. Samples within 0.03 of a bound,
      // nearly three pixels, are passed over, because rounding may decide them either way.
      const float u = (float(x) + 0.5f) / 96.0f;
      if (std::fabs(u - rows[i].left) < 0.03f || std::fabs(u - rows[i].right) < 0.03f) continue;
      const bool drawn = u > rows[i].left && u < rows[i].right;
      EXPECT_EQ(got[size_t((i * 8 + 4) * 96 + x)], drawn ? 0xFFFF8040u : 0xFF000000u) << "x " << x;
    }
  }
  ExpectImage("shader_alpha_test", got);
}
