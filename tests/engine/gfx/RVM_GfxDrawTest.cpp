// Materials as applied and the primitive draws, drawn into the off-screen back buffer.
#include <array>
#include <cmath>
#include <cstring>
#include <tuple>

#include "GfxTestSupport.h"
#include "engine/gfx/RVM_Material.h"
#include "engine/gfx/RVM_VertexList.h"

namespace {
class GfxDrawTest : public GfxImageTest {
 protected:
  void SetCamera() { LookAtTheOrigin(100.0f); }
  // A black frame begun with the camera set, both faces drawn in their diffuse colour alone.
  void BeginDiffuseScene() {
    gfx->Clear(0xFF000000u);
    gfx->BeginScene();
    SetCamera();
    gfx->SetCullMode(0);
    gfx->SetColorOp(0, D3DTOP_SELECTARG2);
    gfx->SetColorArg2(0, D3DTA_DIFFUSE);
  }
  static uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) { return pixels[size_t(y * kWidth + x)]; }
  // A white 4 x 4 texture.
  void MakeWhiteTexture(RVM_Texture& texture) {
    ASSERT_EQ(gfx->CreateTexture(&texture, 4, 4, 4, D3DFMT_A8R8G8B8, 1), 1);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture.GetD3DTexture()->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) static_cast<uint32_t*>(locked.pBits)[y * locked.Pitch / 4 + x] = 0xFFFFFFFFu;
    texture.GetD3DTexture()->UnlockRect(0);
  }
};

struct BlendCase {
  const char* name;
  float transparency;
  int materialBlend;
  bool textureAlpha;
  int requested;
  int opacity;
  int expectedMode;
  int expectedParameter;
  bool expectedZWrite;
};

TEST_F(GfxDrawTest, MaterialTransparencyAndBlendModeChooseTheBlending) {
  const BlendCase cases[] = {
      {"half transparent, no texture alpha", 0.5f, 0, false, 1, 255, 13, 127, false},
      {"opaque, no texture alpha", 0.0f, 0, false, 1, 255, 1, 255, true},
      {"additive material", 0.0f, 1, false, 1, 255, 12, 255, true},
      {"subtractive material, faded", 0.5f, 2, false, 1, 200, 17, 100, false},
      {"texture alpha, opaque material keeps the request", 0.0f, 0, true, 7, 255, 7, 255, true},
      {"texture alpha, transparent additive request", 0.25f, 0, true, 3, 255, 12, 191, true},
      {"texture alpha, additive material", 0.0f, 1, true, 7, 255, 3, 0, false},
      {"texture alpha, faded subtractive material", 0.5f, 2, true, 7, 255, 17, 127, false},
  };
  gfx->BeginScene();
  for (const BlendCase& c : cases) {
    RVM_Material material;
    material.transparency = c.transparency;
    material.blendMode = c.materialBlend;
    gfx->SetZWriteEnable(true);
    gfx->ApplyMaterialBlend(c.requested, material, c.textureAlpha, c.opacity, true);
    int parameter = -1;
    EXPECT_EQ(gfx->GetBlendMode(&parameter), c.expectedMode) << c.name;
    EXPECT_EQ(parameter, c.expectedParameter) << c.name;
    EXPECT_EQ(gfx->GetRequestedZWrite(), c.expectedZWrite) << c.name;
  }
  RVM_Material unknown;
  unknown.blendMode = 5;
  EXPECT_EQ(ErrorOf([&] { gfx->ApplyMaterialBlend(1, unknown, true, 255, true); }), "Unknown material blend mode: 5");
  // Without texture alpha an unknown mode keeps the previous blending.
  gfx->SetBlendMode(1, 255, 0);
  gfx->ApplyMaterialBlend(1, unknown, false, 255, true);
  EXPECT_EQ(gfx->GetBlendMode(), 1);
  gfx->EndScene();
}

TEST_F(GfxDrawTest, SetMaterialSendsTheColoursAndWhitensTheDiffuseOnRequest) {
  RVM_Material material;
  material.Set(0.5f, 0.25f, 0.125f, 1, 1, 1, 0.2f, 0.2f, 0.2f, 0, 0, 0);
  material.power = 12;
  gfx->SetMaterial(material, true);
  D3DMATERIAL9 sent = {};
  gfx->GetDevice()->GetMaterial(&sent);
  // The override is off: the white flag changes nothing.
  EXPECT_FLOAT_EQ(sent.Diffuse.r, 0.5f);
  EXPECT_FLOAT_EQ(sent.Power, 12.0f);
  gfx->diffuseOverride = true;
  gfx->SetMaterial(material, true);
  gfx->GetDevice()->GetMaterial(&sent);
  EXPECT_FLOAT_EQ(sent.Diffuse.r, 1.0f);
  EXPECT_FLOAT_EQ(material.diffuse.g, 1.0f);
  EXPECT_FLOAT_EQ(gfx->GetSavedDiffuse().g, 0.25f);
  // Suspended sending stores only.
  RVM_Material other;
  other.diffuse = {0, 1, 0, 1};
  gfx->materialSendSuspend = 1;
  gfx->SetMaterial(other);
  gfx->GetDevice()->GetMaterial(&sent);
  EXPECT_FLOAT_EQ(sent.Diffuse.r, 1.0f);
  EXPECT_FLOAT_EQ(gfx->GetCurrentMaterial().Diffuse.r, 0.0f);
  gfx->materialSendSuspend = 0;
  gfx->ResendMaterial();
  gfx->GetDevice()->GetMaterial(&sent);
  EXPECT_FLOAT_EQ(sent.Diffuse.r, 0.0f);
}

TEST_F(GfxDrawTest, ALitMaterialShadesAVertexList) {
  gfx->Clear(0xFF000000u);
  gfx->BeginScene();
  SetCamera();
  gfx->SetCullMode(0);
  gfx->SetLighting(true);
  gfx->SetColorOp(0, D3DTOP_SELECTARG2);
  gfx->SetColorArg2(0, D3DTA_DIFFUSE);
  gfx->SetRenderState(D3DRS_AMBIENT, 0xFF202020u);
  D3DLIGHT9 light = {};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1, 1, 1, 1};
  light.Direction = {0, 0, 1};
  gfx->GetDevice()->SetLight(0, &light);
  gfx->LightEnable(0, true);
  struct LitVertex {
    float x, y, z, nx, ny, nz;
  };
  RVM_VertexList list;
  list.SetFormat(D3DFVF_XYZ | D3DFVF_NORMAL);
  list.SetPrimitiveType(D3DPT_TRIANGLESTRIP);
  ASSERT_EQ(gfx->CreateVertexList(&list, 4, 0, false), 1);
  auto* v = static_cast<LitVertex*>(list.Lock(4));
  const LitVertex quad[4] = {{-3, -2, 0, 0, 0, -1}, {-3, 2, 0, 0, 0, -1}, {3, -2, 0, 0, 0, -1}, {3, 2, 0, 0, 0, -1}};
  std::copy(quad, quad + 4, v);
  list.Unlock();
  RVM_Material material;
  material.Set(0.8f, 0.4f, 0.0f, 0, 0, 0, 1, 1, 1, 0, 0, 0.25f);
  gfx->SetMaterial(material);
  gfx->SetTransform(D3DTS_WORLD, RVM_Matrix::Identity());
  EXPECT_EQ(gfx->DrawVertexList(&list, 0, -1), 1);
  gfx->EndScene();
  std::vector<uint32_t> got = ReadBack();
  // Diffuse 0.8/0.4/0 from the light, ambient 0.125 of the material's white ambient, emissive blue 0.25.
  uint32_t centre = At(got, kWidth / 2, kHeight / 2);
  EXPECT_NEAR(int((centre >> 16) & 0xFF), int((0.8f + 0.125f) * 255), 3);
  EXPECT_NEAR(int((centre >> 8) & 0xFF), int((0.4f + 0.125f) * 255), 3);
  EXPECT_NEAR(int(centre & 0xFF), int((0.125f + 0.25f) * 255), 3);
  ExpectImage("lit_material", got);
}

TEST_F(GfxDrawTest, EveryPrimitiveKindDraws) {
  RVM_Texture texture;
  MakeWhiteTexture(texture);
  BeginDiffuseScene();
  gfx->DrawRect2D(0xFFFF0000u, true, 2, 2, 12, 12);
  gfx->DrawRect2D(0xFF00FF00u, false, 14, 2, 26, 14);
  gfx->DrawLines2D(0xFF0000FFu, 2, 20, 26, 30);
  gfx->DrawPoint3D(Vec3{-1.5f, 0.5f, 0}, 0xFFFFFF00u);
  gfx->DrawLine3D(Vec3{-1, -1, 0}, Vec3{0, 1, 0}, 0xFF00FFFFu);
  gfx->DrawCircle3D(Vec3{1.2f, 0, 0}, Vec3{0, 0, 1}, 1.0f, 0xFFFF00FFu);
  gfx->DrawBillboard(Vec3{3.2f, 0, 0}, 0.5f, 1.0f, 0xFF8080FFu, 0.3f);
  gfx->SetTexture(&texture, 0);
  gfx->SetColorOp(0, D3DTOP_MODULATE);
  gfx->SetColorArg1(0, D3DTA_TEXTURE);
  gfx->DrawScreenQuadRect(84, 2, 94, 30, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu);
  gfx->SetTexture(nullptr, 0);
  gfx->EndScene();
  std::vector<uint32_t> got = ReadBack();
  EXPECT_EQ(At(got, 7, 7), 0xFFFF0000u);      // filled rectangle
  EXPECT_EQ(At(got, 20, 8), 0xFF000000u);     // outline only: the inside stays clear
  EXPECT_EQ(At(got, 14, 8) | At(got, 26, 8), 0xFF00FF00u);
  ExpectImage("primitives", got);
}

TEST_F(GfxDrawTest, ABoxOutlineDrawsItsTwelveEdges) {
  BeginDiffuseScene();
  // Seen a little from the side and above, so that all twelve edges show; the corners may
  // come in either order.
  gfx->SetLookAt(Vec3{3, 4, -10}, Vec3{0, 0, 0}, Vec3{0, 1, 0}, false);
  const int lines = gfx->GetTriangleCount();
  gfx->DrawBox3D(Vec3{1.5f, 1.5f, 1.5f}, Vec3{-1.5f, -1.5f, -1.5f}, 0xFFFFFFFFu);
  EXPECT_EQ(gfx->GetTriangleCount() - lines, 12);  // one primitive per edge
  gfx->EndScene();
  std::vector<uint32_t> got = ReadBack();
  int white = 0;
  for (uint32_t p : got) white += p == 0xFFFFFFFFu;
  EXPECT_GT(white, 60);
  // An outline: the middle of the front face stays clear.
  EXPECT_EQ(At(got, kWidth / 2, kHeight / 2), 0xFF000000u);
  ExpectImage("box_outline", got);
}

TEST_F(GfxDrawTest, VertexListCountsAndDrawSuppression) {
  gfx->BeginScene();
  RVM_VertexList list;
  list.SetFormat(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  list.SetPrimitiveType(D3DPT_TRIANGLELIST);
  ASSERT_EQ(gfx->CreateVertexList(&list, 6, 0, false), 1);
  struct V {
    float x, y, z, rhw;
    uint32_t c;
  };
  auto* v = static_cast<V*>(list.Lock(6));
  for (int i = 0; i < 6; ++i) v[i] = {float(i * 10), float((i % 3) * 10), 0.5f, 1, 0xFFFFFFFFu};
  list.Unlock();
  int32_t before = gfx->GetTriangleCount(), calls = gfx->GetDrawCallCount();
  EXPECT_EQ(gfx->DrawVertexList(&list, 0, -1), 1);
  EXPECT_EQ(gfx->GetTriangleCount() - before, 2);
  EXPECT_EQ(gfx->GetDrawCallCount() - calls, 1);
  EXPECT_EQ(gfx->DrawVertexList(&list, 0, 0), 1);
  EXPECT_EQ(gfx->GetTriangleCount() - before, 2);
  EXPECT_EQ(ErrorOf([&] { gfx->DrawVertexList(&list, 0, 3); }), "Number of elements in DrawTriangleList too high! (3)");
  gfx->drawSuppressed = 1;
  uint64_t stateCalls = gfx->GetDevice()->TestStateCallCount();
  EXPECT_EQ(gfx->DrawVertexList(&list, 0, -1), 1);
  EXPECT_EQ(gfx->GetTriangleCount() - before, 2);
  EXPECT_GE(gfx->GetDevice()->TestStateCallCount(), stateCalls);
  gfx->drawSuppressed = 0;
  // A screen quad needs a texture.
  gfx->SetTexture(nullptr, 0);
  EXPECT_EQ(ErrorOf([&] { gfx->DrawScreenQuadRect(0, 0, 4, 4, 0, 0, 0, 0); }), "No texture set");
  gfx->EndScene();
}
// With draws suppressed the screen quads (the GUI's pictures) and the glyph lists (its
// texts) draw nothing and count nothing; once the switch is off they draw again.
TEST_F(GfxDrawTest, SuppressedScreenQuadsAndGlyphListsDrawNothing) {
  RVM_Texture texture;
  MakeWhiteTexture(texture);
  gfx->SetViewport(0, 0, kWidth, kHeight);
  const RVM_TLVertex glyphs[3] = {{40.0f, 2.0f, 0.5f, 1.0f, 0xFFFFFFFFu, 0xFF000000u, 0.0f, 0.0f},
                                  {60.0f, 2.0f, 0.5f, 1.0f, 0xFFFFFFFFu, 0xFF000000u, 1.0f, 0.0f},
                                  {40.0f, 22.0f, 0.5f, 1.0f, 0xFFFFFFFFu, 0xFF000000u, 0.0f, 1.0f}};
  for (const bool suppressed : {true, false}) {
    gfx->Clear(0xFF000000u);
    gfx->BeginScene();
    gfx->SetCullMode(0);
    gfx->SetTexture(&texture, 0);
    gfx->SetColorOp(0, D3DTOP_MODULATE);
    gfx->SetColorArg1(0, D3DTA_TEXTURE);
    gfx->drawSuppressed = suppressed ? 1 : 0;
    const int32_t triangles = gfx->GetTriangleCount(), calls = gfx->GetDrawCallCount();
    EXPECT_EQ(gfx->DrawScreenQuadRect(2, 2, 30, 30, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu), 1);
    gfx->DrawTriangleList(glyphs, 1);
    gfx->drawSuppressed = 0;
    EXPECT_EQ(gfx->GetTriangleCount() - triangles, suppressed ? 0 : 3) << suppressed;
    EXPECT_EQ(gfx->GetDrawCallCount() - calls, suppressed ? 0 : 2) << suppressed;
    gfx->SetTexture(nullptr, 0);
    gfx->EndScene();
    std::vector<uint32_t> got = ReadBack();
    const uint32_t expected = suppressed ? 0xFF000000u : 0xFFFFFFFFu;
    EXPECT_EQ(At(got, 15, 15) | 0xFF000000u, expected) << "quad, suppressed " << suppressed;
    EXPECT_EQ(At(got, 44, 6) | 0xFF000000u, expected) << "glyphs, suppressed " << suppressed;
  }
}

TEST_F(GfxDrawTest, AFullScreenEffectCoversTheViewportCutByTheRectangle) {
  gfx->SetViewport(0, 0, kWidth, kHeight);
  // Without an effect (and no default post effect) nothing happens.
  gfx->Clear(0xFF000000u);
  gfx->DrawFullScreenEffect(nullptr);
  EXPECT_EQ(gfx->GetDevice()->TestReadPixel(10, 10) | 0xFF000000u, 0xFF000000u);
  WriteWholeFile("post.fx",
                 "float4x4 WorldViewProj : WORLDVIEWPROJECTION;\n"
                 "GLSLVertex VS { void main() { gl_Position = WorldViewProj * inPosition; vColour = inColour;"
                 " vTexCoord = inTexCoord; } }\n"
                 "GLSLPixel PS { void main() { outColour = vec4(0, 1, 0, 1); } }\n"
                 "technique T { pass P { VertexShader = VS; PixelShader = PS; } }\n");
  RVM_ShaderEffect effect;
  ASSERT_EQ(gfx->LoadShaderEffect("post.fx", gfx.get(), &effect), 1);
  ASSERT_TRUE(effect.IsValid());
  // Symmetric about the middle row of the 320 x 240 target, so that the vertical orientation of
  // the effect's clip space does not matter here.
  gfx->SetViewport(0, 0, 320, 240);
  RECT part = {20, 8, 60, 232};
  gfx->DrawFullScreenEffect(&effect, &part);
  EXPECT_FALSE(gfx->IsInScene());
  EXPECT_EQ(gfx->GetViewport().Width, 320u);
  std::vector<uint32_t> got = ReadBack();
  EXPECT_EQ(At(got, 40, 16), 0xFF00FF00u);
  EXPECT_EQ(At(got, 10, 16), 0xFF000000u);
  EXPECT_EQ(At(got, 40, 4), 0xFF000000u);
  EXPECT_EQ(At(got, 70, 16), 0xFF000000u);
  effect.Release();
}
}  // namespace

// Two quads drawn from one vertex buffer through index buffers: 16-bit indices from vertex 0,
// 32-bit indices from a base vertex of 4; indices outside the given vertices are refused.
TEST_F(GfxDrawTest, IndexedDrawsTakeTheirVerticesThroughTheIndexBuffer) {
  IDirect3DDevice9* device = gfx->GetDevice();
  // Corners of two quads (top left, top right, bottom right, bottom left), a spare vertex
  // between them that no index names.
  const GfxTestVertex vertices[9] = {
      {4, 4, 0.5f, 1, 0xFFFF0000u, 0, 0, 0},  {40, 4, 0.5f, 1, 0xFF00FF00u, 0, 0, 0},
      {40, 28, 0.5f, 1, 0xFF0000FFu, 0, 0, 0}, {4, 28, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0},
      {56, 4, 0.5f, 1, 0xFFFFFF00u, 0, 0, 0},  {92, 4, 0.5f, 1, 0xFF00FFFFu, 0, 0, 0},
      {92, 28, 0.5f, 1, 0xFFFF00FFu, 0, 0, 0}, {56, 28, 0.5f, 1, 0xFF808080u, 0, 0, 0},
      {0, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0}};
  IDirect3DVertexBuffer9* buffer = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(sizeof vertices, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
  void* bytes = nullptr;
  ASSERT_EQ(buffer->Lock(0, sizeof vertices, &bytes, 0), D3D_OK);
  std::memcpy(bytes, vertices, sizeof vertices);
  buffer->Unlock();
  // Clockwise on the screen, as the default culling keeps.
  const uint16_t narrow[6] = {0, 1, 2, 0, 2, 3};
  const uint32_t wide[7] = {99, 0, 1, 2, 0, 2, 3};  // drawn from index 1
  IDirect3DIndexBuffer9* narrowIndices = nullptr;
  IDirect3DIndexBuffer9* wideIndices = nullptr;
  ASSERT_EQ(device->CreateIndexBuffer(sizeof narrow, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &narrowIndices, nullptr), D3D_OK);
  ASSERT_EQ(device->CreateIndexBuffer(sizeof wide, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &wideIndices, nullptr), D3D_OK);
  IDirect3DIndexBuffer9* none = nullptr;
  EXPECT_EQ(device->CreateIndexBuffer(8, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &none, nullptr), D3DERR_INVALIDCALL);
  for (auto [indices, data, size] : {std::tuple{narrowIndices, static_cast<const void*>(narrow), sizeof narrow},
                                     std::tuple{wideIndices, static_cast<const void*>(wide), sizeof wide}}) {
    ASSERT_EQ(indices->Lock(0, uint32_t(size), &bytes, 0), D3D_OK);
    std::memcpy(bytes, data, size);
    indices->Unlock();
  }

  gfx->Clear(0xFF000000u);
  gfx->BeginScene();
  gfx->SetColorOp(0, D3DTOP_SELECTARG2);
  gfx->SetColorArg2(0, D3DTA_DIFFUSE);
  ASSERT_EQ(device->SetStreamSource(0, buffer, 0, sizeof(GfxTestVertex)), D3D_OK);
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3DERR_INVALIDCALL);  // no indices
  gfx->SetIndices(narrowIndices);
  EXPECT_EQ(gfx->GetCurrentIndices(), narrowIndices);
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
  // Index 3 lies outside vertices 0 to 2; too many indices; vertices past the stream's end.
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 3), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 6, 0, 4, 0, 2), D3DERR_INVALIDCALL);
  gfx->SetIndices(wideIndices);
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 0, 4, 1, 2), D3D_OK);
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 0, 4, 0, 2), D3DERR_INVALIDCALL);  // index 99
  gfx->EndScene();
  IDirect3DIndexBuffer9* held = nullptr;
  ASSERT_EQ(device->GetIndices(&held), D3D_OK);
  EXPECT_EQ(held, wideIndices);
  held->Release();
  std::vector<uint32_t> got = ReadBack();
  EXPECT_EQ(At(got, 48, 16), 0xFF000000u);  // between the quads
  ExpectImage("indexed_quads", got);

  // A refused call reports its message; a reset forgets the index buffer.
  device->TestFailNextStateCall(D3DERR_INVALIDCALL);
  EXPECT_EQ(ErrorOf([&] { gfx->SetIndices(narrowIndices); }), "SetIndices failed: D3DERR_INVALIDCALL");
  gfx->InvalidateStateCache();
  EXPECT_EQ(gfx->GetCurrentIndices(), nullptr);
  device->SetStreamSource(0, nullptr, 0, 0);
  gfx->SetIndices(nullptr);
  narrowIndices->Release();
  wideIndices->Release();
  buffer->Release();
}

// The device comes with six scratch lists of their formats and sizes, the quads filled in;
// releasing the device frees their buffers.
TEST_F(GfxDrawTest, TheDeviceKeepsSixScratchListsWithTheirQuads) {
  struct Expected {
    uint32_t fvf;
    int vertices;
  };
  const Expected expected[6] = {{RVM_TLVertex::kFvf, 32}, {RVM_TLVertex::kFvf, 4}, {RVM_LVertex::kFvf, 32},
                                {RVM_LVertex::kFvf, 4},   {RVM_VertexPosTex::kFvf, 4}, {RVM_PointVertex::kFvf, 1}};
  std::array<RVM_VertexList*, 6> lists = gfx->GetScratchLists();
  for (size_t i = 0; i < lists.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(lists[i]->GetBuffer(), nullptr);
    EXPECT_EQ(lists[i]->GetFvf(), expected[i].fvf);
    EXPECT_EQ(lists[i]->GetVertexCount(), expected[i].vertices);
  }
  EXPECT_TRUE(lists[5]->points);
  // The unit quad, a fan from the top left; the lit quad the same corners in white.
  const float corners[4][4] = {{-1, 1, 0, 0}, {-1, -1, 0, 1}, {1, -1, 1, 1}, {1, 1, 1, 0}};
  auto* unit = static_cast<RVM_VertexPosTex*>(lists[4]->Lock(4));
  auto* lit = static_cast<RVM_LVertex*>(lists[3]->Lock(4));
  auto* screen = static_cast<RVM_TLVertex*>(lists[1]->Lock(4));
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(unit[i].x, corners[i][0]);
    EXPECT_EQ(unit[i].y, corners[i][1]);
    EXPECT_EQ(unit[i].u, corners[i][2]);
    EXPECT_EQ(unit[i].v, corners[i][3]);
    EXPECT_EQ(lit[i].x, corners[i][0]);
    EXPECT_EQ(lit[i].v, corners[i][3]);
    EXPECT_EQ(lit[i].diffuse, 0xFFFFFFFFu);
    EXPECT_EQ(lit[i].specular, 0xFF000000u);
    EXPECT_EQ(screen[i].u, corners[i][2]);
    EXPECT_EQ(screen[i].z, 1.0f);
    EXPECT_EQ(screen[i].rhw, 1.0f);
  }
  for (int i : {1, 3, 4}) lists[size_t(i)]->Unlock();
  // The first lit list holds the lines of a box (24 vertices); a longer strip is refused.
  EXPECT_NE(lists[2]->Lock(32), nullptr);
  lists[2]->Unlock();
  EXPECT_NE(ErrorOf([&] { lists[2]->Lock(33); }), "(no error)");
  gfx->ReleaseDevice();
  for (RVM_VertexList* list : gfx->GetScratchLists()) EXPECT_EQ(list->GetBuffer(), nullptr);
}
