// The emulated fixed-function pipeline compared with stored images: the three kinds of
// light with materials and vertex colours, fog (table and vertex; linear, exponential and
// squared), texture stages with their operations, arguments, coordinate generation and
// transforms, vertex blending, depth bias and DXT textures.

#include <cmath>
#include <cstring>

#include "GfxTestSupport.h"
#include "platform/d3d9/D3DX9.h"

namespace {

struct LitVertex {
  float x, y, z;
  float nx, ny, nz;
  uint32_t diffuse;
};

// Row-major Direct3D matrices.
D3DMATRIX Identity() {
  D3DMATRIX m = {};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  return m;
}

// Left-handed orthographic projection onto a width x height back buffer: one unit a pixel,
// the origin at the centre of the 96 x 32 image the tests read, y up, depth 0 to 100.
D3DMATRIX Orthographic(float width, float height) {
  D3DMATRIX m = Identity();
  m.m[0][0] = 2.0f / width;
  m.m[1][1] = 2.0f / height;
  m.m[2][2] = 1.0f / 100.0f;
  m.m[3][0] = kWidth / width - 1.0f;
  m.m[3][1] = 1.0f - kHeight / height;
  return m;
}

D3DCOLORVALUE Colour(float r, float g, float b, float a = 1.0f) { return {r, g, b, a}; }

uint32_t FloatBits(float f) {
  uint32_t value;
  std::memcpy(&value, &f, 4);
  return value;
}

class GfxPipelineTest : public GfxImageTest {
 protected:
  IDirect3DDevice9* Device() { return gfx->GetDevice(); }

  // A 32 x 32 patch of 4-pixel cells facing the camera at depth z, its left edge at x0
  // (screen pixels from the left), as a triangle list in world units (y up, origin at the
  // centre of the target).
  std::vector<LitVertex> Patch(float x0, float z, uint32_t diffuse = 0xFFFFFFFFu) {
    std::vector<LitVertex> list;
    for (int cy = 0; cy < 8; ++cy)
      for (int cx = 0; cx < 8; ++cx) {
        float left = x0 + cx * 4.0f - kWidth / 2.0f, right = left + 4.0f;
        float top = kHeight / 2.0f - cy * 4.0f, bottom = top - 4.0f;
        LitVertex a = {left, top, z, 0, 0, -1, diffuse}, b = {right, top, z, 0, 0, -1, diffuse};
        LitVertex c = {left, bottom, z, 0, 0, -1, diffuse}, d = {right, bottom, z, 0, 0, -1, diffuse};
        list.insert(list.end(), {a, b, c, c, b, d});
      }
    return list;
  }
  void DrawLit(const std::vector<LitVertex>& list) {
    ASSERT_EQ(Device()->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE), D3D_OK);
    ASSERT_EQ(Device()->DrawPrimitiveUP(D3DPT_TRIANGLELIST, uint32_t(list.size() / 3), list.data(), sizeof(LitVertex)),
              D3D_OK);
  }
  void SetCamera() {
    D3DVIEWPORT9 viewport;
    Device()->GetViewport(&viewport);
    D3DMATRIX identity = Identity(), projection = Orthographic(float(viewport.Width), float(viewport.Height));
    Device()->SetTransform(D3DTS_WORLD, &identity);
    Device()->SetTransform(D3DTS_VIEW, &identity);
    Device()->SetTransform(D3DTS_PROJECTION, &projection);
  }
  uint32_t At(const std::vector<uint32_t>& image, int x, int y) { return image[size_t(y) * kWidth + x]; }
  // A black frame begun, both faces drawn, the camera set and lighting on.
  void BeginLitScene() {
    gfx->Clear(0xFF000000u);
    gfx->BeginScene();
    gfx->SetCullMode(0);
    SetCamera();
    gfx->SetLighting(true);
  }
  static int Channel(uint32_t colour, int shift) { return int((colour >> shift) & 0xFF); }
};

}  // namespace

TEST_F(GfxPipelineTest, DirectionalPointAndSpotLightsWithMaterials) {
  BeginLitScene();
  D3DMATERIAL9 material = {};
  material.Diffuse = Colour(1.0f, 0.5f, 0.25f);
  material.Ambient = Colour(0.2f, 0.2f, 0.2f);
  ASSERT_EQ(Device()->SetMaterial(&material), D3D_OK);
  Device()->SetRenderState(D3DRS_COLORVERTEX, 0);
  Device()->SetRenderState(D3DRS_AMBIENT, 0xFF404040u);  // 0.25 of the ambient material
  gfx->SetColorOp(0, D3DTOP_SELECTARG2);
  gfx->SetColorArg2(0, D3DTA_DIFFUSE);

  // Directional, at 60 degrees to the surface normal: half of the diffuse.
  D3DLIGHT9 light = {};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = Colour(1, 1, 1);
  light.Direction = {std::sin(1.0471976f), 0.0f, std::cos(1.0471976f)};
  ASSERT_EQ(Device()->SetLight(0, &light), D3D_OK);
  ASSERT_EQ(Device()->LightEnable(0, 1), D3D_OK);
  DrawLit(Patch(0, 50));
  Device()->LightEnable(0, 0);

  // Point light 20 units in front of the middle patch, falling off with distance.
  light = {};
  light.Type = D3DLIGHT_POINT;
  light.Diffuse = Colour(1, 1, 1);
  light.Position = {0.0f, 0.0f, 30.0f};
  light.Range = 100.0f;
  light.Attenuation1 = 0.05f;
  ASSERT_EQ(Device()->SetLight(1, &light), D3D_OK);
  Device()->LightEnable(1, 1);
  DrawLit(Patch(32, 50));
  Device()->LightEnable(1, 0);

  // Spot light on the right patch: full inside the inner cone, nothing outside the outer.
  light = {};
  light.Type = D3DLIGHT_SPOT;
  light.Diffuse = Colour(1, 1, 1);
  light.Position = {32.0f, 0.0f, 30.0f};
  light.Direction = {0.0f, 0.0f, 1.0f};
  light.Range = 100.0f;
  light.Attenuation0 = 1.0f;
  light.Theta = 0.4f;
  light.Phi = 0.8f;
  light.Falloff = 1.0f;
  ASSERT_EQ(Device()->SetLight(2, &light), D3D_OK);
  Device()->LightEnable(2, 1);
  DrawLit(Patch(64, 50));
  Device()->LightEnable(2, 0);
  gfx->EndScene();

  std::vector<uint32_t> got = ReadBack();
  // Ambient 0.2 x 0.25 = 0.05 everywhere, plus the diffuse terms.
  uint32_t directional = At(got, 16, 16);
  EXPECT_NEAR(Channel(directional, 16), int((0.05f + 0.5f) * 255), 3);
  EXPECT_NEAR(Channel(directional, 8), int((0.05f + 0.25f) * 255), 3);
  // The point light: distance 20 gives 1 / (0.05 x 20) = 1 at the centre, less further out.
  EXPECT_NEAR(Channel(At(got, 48, 16), 16), 255, 4);
  EXPECT_LT(Channel(At(got, 33, 1), 16), Channel(At(got, 47, 15), 16));
  // The spot: lit in the middle, only the ambient at the corner.
  EXPECT_NEAR(Channel(At(got, 80, 16), 16), 255, 4);
  EXPECT_NEAR(Channel(At(got, 65, 1), 16), int(0.05f * 255), 3);
  ExpectImage("lights", got);
}

TEST_F(GfxPipelineTest, VertexColoursAsMaterialAndSpecularHighlights) {
  BeginLitScene();
  D3DMATERIAL9 material = {};
  material.Diffuse = Colour(1, 1, 1);
  material.Specular = Colour(1, 1, 1);
  material.Power = 8.0f;
  Device()->SetMaterial(&material);
  Device()->SetRenderState(D3DRS_COLORVERTEX, 1);
  Device()->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
  Device()->SetRenderState(D3DRS_AMBIENT, 0);
  gfx->SetColorOp(0, D3DTOP_SELECTARG2);
  gfx->SetColorArg2(0, D3DTA_DIFFUSE);
  D3DLIGHT9 light = {};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = Colour(1, 1, 1);
  light.Specular = Colour(1, 1, 1);
  light.Direction = {0.0f, 0.0f, 1.0f};
  Device()->SetLight(0, &light);
  Device()->LightEnable(0, 1);
  // The vertex colour is the diffuse material: green.
  DrawLit(Patch(0, 50, 0xFF00FF00u));
  // With the material's own diffuse (white) instead.
  Device()->SetRenderState(D3DRS_COLORVERTEX, 0);
  DrawLit(Patch(32, 50, 0xFF00FF00u));
  // Green vertices with a white specular highlight added (non-local viewer: full).
  Device()->SetRenderState(D3DRS_COLORVERTEX, 1);
  gfx->SetSpecularEnable(true);
  material.Diffuse = Colour(0, 0, 0);
  Device()->SetMaterial(&material);
  Device()->SetRenderState(D3DRS_LOCALVIEWER, 0);
  DrawLit(Patch(64, 50, 0xFF0000FFu));
  gfx->SetSpecularEnable(false);
  gfx->EndScene();
  std::vector<uint32_t> got = ReadBack();
  EXPECT_EQ(At(got, 16, 16), 0xFF00FF00u);
  EXPECT_EQ(At(got, 48, 16), 0xFFFFFFFFu);
  EXPECT_EQ(At(got, 80, 16), 0xFFFFFFFFu);  // blue and the highlight, saturated
  ExpectImage("lights_material", got);
}

TEST_F(GfxPipelineTest, TableAndVertexFogInEveryMode) {
  gfx->Clear(0xFF000000u);
  gfx->BeginScene();
  gfx->SetCullMode(0);
  gfx->SetColorOp(0, D3DTOP_SELECTARG2);
  gfx->SetColorArg2(0, D3DTA_DIFFUSE);
  // Table fog of pre-transformed quads by their depth: linear from 0 to 1.
  RVM_FogRecord fog = LinearFog(0xFF0000FFu, 0.0f, 1.0f);
  gfx->SetFog(fog);
  gfx->SetFogEnable(true);
  for (int i = 0; i < 4; ++i) {
    float z = 0.125f + 0.25f * i;
    GfxTestVertex strip[4] = {{i * 8.0f, 16, z, 1, 0xFFFF0000u, 0, 0, 0},
                       {i * 8.0f, 0, z, 1, 0xFFFF0000u, 0, 0, 0},
                       {i * 8.0f + 8, 16, z, 1, 0xFFFF0000u, 0, 0, 0},
                       {i * 8.0f + 8, 0, z, 1, 0xFFFF0000u, 0, 0, 0}};
    ASSERT_EQ(Device()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(GfxTestVertex)), D3D_OK);
  }
  // Pre-transformed vertices without table fog take the fog factor from the specular alpha.
  gfx->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
  GfxTestVertex strip[4] = {{32, 16, 0.5f, 1, 0xFFFF0000u, 0x40000000u, 0, 0},
                     {32, 0, 0.5f, 1, 0xFFFF0000u, 0x40000000u, 0, 0},
                     {48, 16, 0.5f, 1, 0xFFFF0000u, 0xC0000000u, 0, 0},
                     {48, 0, 0.5f, 1, 0xFFFF0000u, 0xC0000000u, 0, 0}};
  ASSERT_EQ(Device()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(GfxTestVertex)), D3D_OK);

  // Vertex fog of transformed geometry by camera distance: exponential and squared.
  SetCamera();
  gfx->SetLighting(false);
  fog.perVertex = 1;
  fog.mode = D3DFOG_EXP;
  fog.density = 0.02f;
  gfx->SetFog(fog);
  std::vector<LitVertex> patch = Patch(48, 50);
  patch.resize(patch.size() / 2);  // the upper half
  for (LitVertex& v : patch) v.diffuse = 0xFFFF0000u;
  DrawLit(patch);
  fog.mode = D3DFOG_EXP2;
  gfx->SetFog(fog);
  patch = Patch(48, 50);
  patch.erase(patch.begin(), patch.begin() + patch.size() / 2);
  for (LitVertex& v : patch) v.diffuse = 0xFFFF0000u;
  DrawLit(patch);
  // Linear vertex fog from 0 to 100 at 25 units: a quarter of the fog colour.
  fog.mode = D3DFOG_LINEAR;
  fog.end = 100.0f;
  gfx->SetFog(fog);
  patch = Patch(80 - 0.0f, 25);
  for (LitVertex& v : patch) v.diffuse = 0xFFFF0000u;
  DrawLit(patch);
  gfx->SetFogEnable(false);
  gfx->EndScene();

  std::vector<uint32_t> got = ReadBack();
  for (int i = 0; i < 4; ++i) {
    float f = 1.0f - (0.125f + 0.25f * i);  // the part of the red that stays
    EXPECT_NEAR(Channel(At(got, i * 8 + 4, 8), 16), int(f * 255), 3) << i;
    EXPECT_NEAR(Channel(At(got, i * 8 + 4, 8), 0), int((1 - f) * 255), 3) << i;
  }
  EXPECT_GT(Channel(At(got, 46, 8), 16), Channel(At(got, 33, 8), 16));  // more red where the alpha is higher
  // Vertex fog by the distance from the camera (range fog): at a vertex of the patches the
  // factor is exact. The exponential at (12, 12, 50), the squared one at (12, -12, 50), the
  // linear one (0 to 100) at (40, 0, 25).
  float d = std::sqrt(12.0f * 12.0f * 2 + 50.0f * 50.0f);
  EXPECT_NEAR(Channel(At(got, 60, 4), 16), int(std::exp(-d * 0.02f) * 255), 3);
  EXPECT_NEAR(Channel(At(got, 60, 28), 16), int(std::exp(-(d * 0.02f) * (d * 0.02f)) * 255), 3);
  EXPECT_NEAR(Channel(At(got, 88, 16), 16), int((100.0f - std::sqrt(40.0f * 40.0f + 25.0f * 25.0f)) / 100.0f * 255), 3);
  ExpectImage("fog", got);
}

TEST_F(GfxPipelineTest, TextureStageOperationsArgumentsAndCoordinates) {
  // A 2 x 2 texture: red, green / blue, half-transparent white.
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(Device()->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  uint32_t texels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x80FFFFFFu};
  ASSERT_EQ(texture->UpdateLevel(0, texels, sizeof texels), D3D_OK);
  gfx->Clear(0xFF000000u);
  gfx->BeginScene();
  gfx->SetCullMode(0);
  Device()->SetTexture(0, texture);
  gfx->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  gfx->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  auto quad = [&](float x, uint32_t diffuse, uint32_t specular = 0) {
    GfxTestVertex strip[4] = {{x, 32, 0.5f, 1, diffuse, specular, 0, 1},
                       {x, 0, 0.5f, 1, diffuse, specular, 0, 0},
                       {x + 16, 32, 0.5f, 1, diffuse, specular, 1, 1},
                       {x + 16, 0, 0.5f, 1, diffuse, specular, 1, 0}};
    ASSERT_EQ(Device()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(GfxTestVertex)), D3D_OK);
  };
  // 0: the texture doubled against grey.
  gfx->SetColorOp(0, D3DTOP_MODULATE2X);
  gfx->SetColorArg1(0, D3DTA_TEXTURE);
  gfx->SetColorArg2(0, D3DTA_DIFFUSE);
  quad(0, 0xFF808080u);
  // 16: the diffuse blended over the texture by the texture's alpha.
  gfx->SetColorOp(0, D3DTOP_BLENDTEXTUREALPHA);
  gfx->SetColorArg1(0, D3DTA_TEXTURE);
  gfx->SetColorArg2(0, D3DTA_DIFFUSE);
  quad(16, 0xFF000000u);
  // 32: the complement of the texture, added signed to the factor.
  gfx->SetTextureFactorColor(0xFF808080u);
  gfx->SetColorOp(0, D3DTOP_ADDSIGNED);
  gfx->SetColorArg1(0, D3DTA_TEXTURE | D3DTA_COMPLEMENT);
  gfx->SetColorArg2(0, D3DTA_TFACTOR);
  quad(32, 0xFFFFFFFFu);
  // 48: two stages: the texture into the temporary register, then a lerp by the diffuse
  // between it and the factor (yellow), with the specular added at the end.
  gfx->SetTextureFactorColor(0xFFFFFF00u);
  gfx->SetColorOp(0, D3DTOP_SELECTARG1);
  gfx->SetColorArg1(0, D3DTA_TEXTURE);
  Device()->SetTextureStageState(0, D3DTSS_RESULTARG, D3DTA_TEMP);
  gfx->SetColorOp(1, D3DTOP_LERP);
  Device()->SetTextureStageState(1, D3DTSS_COLORARG0, D3DTA_DIFFUSE);
  gfx->SetColorArg1(1, D3DTA_TEMP);
  gfx->SetColorArg2(1, D3DTA_TFACTOR);
  gfx->SetAlphaOp(1, D3DTOP_SELECTARG1);
  gfx->SetAlphaArg1(1, D3DTA_DIFFUSE);
  gfx->SetSpecularEnable(true);
  quad(48, 0xFF808080u, 0xFF000040u);
  gfx->SetSpecularEnable(false);
  Device()->SetTextureStageState(0, D3DTSS_RESULTARG, D3DTA_CURRENT);
  gfx->SetColorOp(1, D3DTOP_DISABLE);
  gfx->SetAlphaOp(1, D3DTOP_DISABLE);
  // 64: the dot product of the texture with the diffuse (0.5, 0.5, 1): blue texels light up.
  gfx->SetColorOp(0, D3DTOP_DOTPRODUCT3);
  gfx->SetColorArg1(0, D3DTA_TEXTURE);
  gfx->SetColorArg2(0, D3DTA_DIFFUSE);
  quad(64, 0xFF8080FFu);
  // 80: the texture with its coordinates scaled by a texture matrix (transformed geometry):
  // the patch repeats the 2 x 2 image twice each way.
  gfx->SetColorOp(0, D3DTOP_SELECTARG1);
  gfx->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  gfx->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  SetCamera();
  gfx->SetLighting(false);
  D3DMATRIX scale = Identity();
  scale.m[0][0] = 2.0f;
  scale.m[1][1] = 2.0f;
  Device()->SetTransform(D3DTS_TEXTURE0, &scale);
  gfx->SetTextureTransformFlags(0, D3DTTFF_COUNT2);
  struct TexturedVertex {
    float x, y, z;
    float u, v;
  } strip[4] = {{32, -16, 50, 0, 1}, {32, 16, 50, 0, 0}, {48, -16, 50, 1, 1}, {48, 16, 50, 1, 0}};
  Device()->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
  ASSERT_EQ(Device()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(TexturedVertex)), D3D_OK);
  gfx->SetTextureTransformFlags(0, D3DTTFF_DISABLE);
  gfx->EndScene();
  Device()->SetTexture(0, nullptr);
  texture->Release();

  std::vector<uint32_t> got = ReadBack();
  EXPECT_EQ(At(got, 4, 4) & 0xFFFFFF, 0xFF0000u);  // red x grey x 2, saturated at red
  EXPECT_EQ(At(got, 4 + 16, 4) & 0xFFFFFF, 0xFF0000u);  // opaque texel: the texture
  EXPECT_NEAR(Channel(At(got, 12 + 16, 28), 16), 0x80, 2);  // half white over black
  // The complement of red (0, 1, 1) plus grey minus a half: cyan.
  EXPECT_LE(Channel(At(got, 4 + 32, 4), 16), 1);
  EXPECT_EQ(Channel(At(got, 4 + 32, 4), 8), 255);
  // Dot products: red and green against (0, 0, 0.5) around the half give 0, blue gives 1.
  EXPECT_EQ(At(got, 12 + 64, 4) & 0xFFFFFF, 0x000000u);
  EXPECT_GE(Channel(At(got, 4 + 64, 28), 0), 252);
  // The texture matrix repeats the image: red again in the second quarter across.
  EXPECT_EQ(At(got, 80 + 10, 4) & 0xFFFFFF, 0xFF0000u);
  ExpectImage("texture_stages", got);
}

TEST_F(GfxPipelineTest, DepthBiasLetsCoplanarGeometryThrough) {
  gfx->SetZBufferMode(1);
  gfx->Clear(0xFF000000u);
  ASSERT_TRUE(gfx->ClearZBuffer());
  gfx->BeginScene();
  gfx->SetCullMode(0);
  gfx->SetColorOp(0, D3DTOP_SELECTARG2);
  gfx->SetColorArg2(0, D3DTA_DIFFUSE);
  Quad(0, 0, 96, 32, 0xFFFF0000u, 0xFFFF0000u);
  gfx->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  // Without bias the second layer fails the test; pulled forward it passes; pushed back it
  // fails again.
  Quad(0, 0, 32, 32, 0xFF00FF00u, 0xFF00FF00u);
  gfx->SetRenderState(D3DRS_DEPTHBIAS, FloatBits(-0.001f));
  Quad(32, 0, 64, 32, 0xFF00FF00u, 0xFF00FF00u);
  gfx->SetRenderState(D3DRS_DEPTHBIAS, FloatBits(0.001f));
  Quad(64, 0, 96, 32, 0xFF00FF00u, 0xFF00FF00u);
  gfx->SetRenderState(D3DRS_DEPTHBIAS, 0);
  gfx->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  gfx->EndScene();
  std::vector<uint32_t> got = ReadBack();
  EXPECT_EQ(At(got, 16, 16), 0xFFFF0000u);
  EXPECT_EQ(At(got, 48, 16), 0xFF00FF00u);
  EXPECT_EQ(At(got, 80, 16), 0xFFFF0000u);
  ExpectImage("depth_bias", got);
}

TEST_F(GfxPipelineTest, DxtTexturesCompressedAndDrawn) {
  // A 16 x 16 image: a red-to-blue ramp across, alpha falling down.
  std::vector<uint32_t> pixels(256);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      pixels[size_t(y) * 16 + x] = uint32_t(255 - y * 16) << 24 | uint32_t(255 - x * 16) << 16 | uint32_t(x * 16);
  gfx->Clear(0xFF00FF00u);
  gfx->BeginScene();
  gfx->SetCullMode(0);
  gfx->SetBlendMode(7, 255);
  gfx->SetColorOp(0, D3DTOP_SELECTARG1);
  gfx->SetColorArg1(0, D3DTA_TEXTURE);
  gfx->SetAlphaOp(0, D3DTOP_SELECTARG1);
  gfx->SetAlphaArg1(0, D3DTA_TEXTURE);
  RECT whole = {0, 0, 16, 16};
  D3DFORMAT formats[3] = {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5};
  for (int i = 0; i < 3; ++i) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(Device()->CreateTexture(16, 16, 1, 0, formats[i], D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
    ASSERT_EQ(D3DXLoadSurfaceFromMemory(level, nullptr, nullptr, pixels.data(), D3DFMT_A8R8G8B8, 64, nullptr, &whole,
                                        D3DX_FILTER_NONE, 0),
              D3D_OK);
    level->Release();
    Device()->SetTexture(0, texture);
    float x = i * 32.0f;
    GfxTestVertex strip[4] = {{x - 0.5f, 31.5f, 0.5f, 1, 0, 0, 0, 1},
                       {x - 0.5f, -0.5f, 0.5f, 1, 0, 0, 0, 0},
                       {x + 31.5f, 31.5f, 0.5f, 1, 0, 0, 1, 1},
                       {x + 31.5f, -0.5f, 0.5f, 1, 0, 0, 1, 0}};
    ASSERT_EQ(Device()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(GfxTestVertex)), D3D_OK);
    Device()->SetTexture(0, nullptr);
    texture->Release();
  }
  gfx->EndScene();
  std::vector<uint32_t> got = ReadBack();
  // DXT1 keeps the top opaque; DXT3 and DXT5 blend the green through at the bottom.
  EXPECT_LT(Channel(At(got, 2, 2), 8), 8);
  EXPECT_GT(Channel(At(got, 32 + 2, 30), 8), 200);
  EXPECT_GT(Channel(At(got, 64 + 2, 30), 8), 200);
  EXPECT_NEAR(Channel(At(got, 64 + 2, 2), 16), 255, 32);
  ExpectImage("dxt_textures", got);
}

TEST_F(GfxPipelineTest, VertexBlendingMixesTwoWorldMatrices) {
  gfx->Clear(0xFF000000u);
  gfx->BeginScene();
  gfx->SetCullMode(0);
  SetCamera();
  gfx->SetLighting(false);
  gfx->SetColorOp(0, D3DTOP_SELECTARG2);
  gfx->SetColorArg2(0, D3DTA_DIFFUSE);
  // World 1 moves 32 units right; a weight of 1 keeps world 0, 0 takes world 1, 0.5 between.
  D3DMATRIX moved = Identity();
  moved.m[3][0] = 32.0f;
  Device()->SetTransform(D3DTS_WORLDMATRIX(1), &moved);
  gfx->SetVertexBlend(D3DVBF_1WEIGHTS);
  struct BlendVertex {
    float x, y, z, weight;
    uint32_t diffuse;
  };
  auto strip = [&](float x, float weight, uint32_t colour) {
    BlendVertex v[4] = {{x - 48, -16, 50, weight, colour},
                        {x - 48, 16, 50, weight, colour},
                        {x - 40, -16, 50, weight, colour},
                        {x - 40, 16, 50, weight, colour}};
    Device()->SetFVF(D3DFVF_XYZB1 | D3DFVF_DIFFUSE);
    ASSERT_EQ(Device()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(BlendVertex)), D3D_OK);
  };
  strip(0, 1.0f, 0xFFFF0000u);
  strip(8, 0.5f, 0xFF00FF00u);
  strip(16, 0.0f, 0xFF0000FFu);
  gfx->SetVertexBlend(D3DVBF_DISABLE);
  gfx->EndScene();
  std::vector<uint32_t> got = ReadBack();
  EXPECT_EQ(At(got, 4, 16), 0xFFFF0000u);
  EXPECT_EQ(At(got, 8 + 16 + 4, 16), 0xFF00FF00u);
  EXPECT_EQ(At(got, 16 + 32 + 4, 16), 0xFF0000FFu);
  EXPECT_EQ(At(got, 16 + 4, 16), 0xFF000000u);
  ExpectImage("vertex_blend", got);
}

TEST_F(GfxPipelineTest, ProgramsAreKeptByState) {
  gfx->BeginScene();
  gfx->SetCullMode(0);
  int before = Device()->TestProgramCount();
  Quad(0, 0, 8, 8, 0xFFFFFFFFu, 0xFFFFFFFFu);
  int afterFirst = Device()->TestProgramCount();
  Quad(8, 0, 16, 8, 0xFF000000u, 0xFF000000u);
  EXPECT_EQ(Device()->TestProgramCount(), afterFirst);  // same state, same program
  gfx->SetColorOp(0, D3DTOP_ADD);
  Quad(16, 0, 24, 8, 0xFFFFFFFFu, 0xFFFFFFFFu);
  EXPECT_EQ(Device()->TestProgramCount(), afterFirst + 1);
  gfx->SetColorOp(0, D3DTOP_MODULATE);
  Quad(0, 0, 8, 8, 0xFFFFFFFFu, 0xFFFFFFFFu);
  EXPECT_EQ(Device()->TestProgramCount(), afterFirst + 1);  // back to the first state's program
  EXPECT_GE(afterFirst, before);
  gfx->EndScene();
}
