// The shader particle system: its vertex buffer as created and as each draw rewrites it, the
// full batch, the shader's required parameters, the device states around a draw.
#include <filesystem>
#include <string>

#include "engine/effects/EffectParticleSystem.h"
#include "engine/effects/EffectTestSupport.h"
#include "engine/gfx/GfxTestSupport.h"

namespace {

// Drives a particle system on a real test device and checks it from outside: through its getters,
// the log and the vertices read back from its buffer. Each test calls Create itself, because the
// buffer type is a choice made there, and Create needs both the device and the shader file that
// SetUp puts in place. Particles gather in a batch until Draw expands them into six vertices each;
// Draw keeps the batch, so emptying it is a separate call to Clear.
class EffectParticleSystemTest : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
    effect_test::CopyParticleShader();
  }
  void TearDown() override {
    // The member outlives TearDown, so its buffer and effect are let go here, before the base
    // class tears down its part.
    system.Release();
    GfxTest::TearDown();
  }
  // The vertices of the first count particles.
  std::vector<EffectParticleVertex> Vertices(int count) {
    // Lock counts vertices, not particles or bytes. The copy is made before Unlock because the
    // pointer is good only while the buffer is locked.
    auto* v = static_cast<EffectParticleVertex*>(system.GetList().Lock(6 * count));
    std::vector<EffectParticleVertex> out(v, v + 6 * count);
    system.GetList().Unlock();
    return out;
  }

  EffectParticleSystem system;
};

TEST_F(EffectParticleSystemTest, CreationWritesEveryCornerOnce) {
  system.Create(gfx.get(), 0);
  EXPECT_EQ(system.GetCapacity(), 1024);
  EXPECT_EQ(system.GetCount(), 0);
  EXPECT_EQ(system.GetBillboardMode(), 2);
  EXPECT_TRUE(system.HasHardwareVertexShaders());
  EXPECT_TRUE(system.GetEffect().IsValid());
  // Six vertices for each of the 1024 particles, two triangles without an index buffer.
  ASSERT_EQ(system.GetList().GetVertexCount(), 6144);
  EXPECT_EQ(system.GetList().GetFvf(), 0x400442u);
  // Offset x, y and texture u, v of the six corners of each quad.
  const float corners[6][4] = {{-1, -1, 0, 0}, {1, 1, 1, 1}, {1, -1, 1, 0},
                               {-1, -1, 0, 0}, {-1, 1, 0, 1}, {1, 1, 1, 1}};
  std::vector<EffectParticleVertex> v = Vertices(1024);
  // The remainder picks the corner: vertex 7 is corner 1 of the second quad, with offset (1, 1)
  // and texture (1, 1). Texture coordinates are (offset + 1) / 2 throughout.
  for (size_t i = 0; i < v.size(); ++i) {
    ASSERT_EQ(v[i].colour, 0xFFFF00FFu) << i;
    ASSERT_EQ(v[i].width, 100.0f) << i;
    ASSERT_EQ(v[i].height, 100.0f) << i;
    ASSERT_EQ(v[i].cosAngle, 1.0f) << i;
    ASSERT_EQ(v[i].offsetX, corners[i % 6][0]) << i;
    ASSERT_EQ(v[i].offsetY, corners[i % 6][1]) << i;
    ASSERT_EQ(v[i].u, corners[i % 6][2]) << i;
    ASSERT_EQ(v[i].v, corners[i % 6][3]) << i;
  }
}

TEST_F(EffectParticleSystemTest, TheBufferTypeChoosesWhereTheVerticesLive) {
  struct Case {
    int type;
    D3DPOOL pool;
    bool dynamic;
  };
  // Types outside 1 and 2, negative ones included, fall back to system memory as type 0 does. Only
  // the default pool is paired with dynamic usage, which Direct3D 9 refuses for managed resources.
  const Case cases[] = {{0, D3DPOOL_SYSTEMMEM, false},
                        {3, D3DPOOL_SYSTEMMEM, false},
                        {-1, D3DPOOL_SYSTEMMEM, false},
                        {1, D3DPOOL_MANAGED, false},
                        {2, D3DPOOL_DEFAULT, true}};
  for (const Case& c : cases) {
    // Create runs again on a system that already has a buffer, and the new type must replace the
    // old one.
    system.Create(gfx.get(), c.type);
    IDirect3DVertexBuffer9* buffer = system.GetList().GetBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetPool(), c.pool) << c.type;
    EXPECT_EQ((buffer->GetUsage() & D3DUSAGE_DYNAMIC) != 0, c.dynamic) << c.type;
    EXPECT_NE(buffer->GetUsage() & D3DUSAGE_WRITEONLY, 0u) << c.type;
  }
}

TEST_F(EffectParticleSystemTest, ADrawWritesEachParticleIntoItsSixCorners) {
  system.Create(gfx.get(), 0);
  // The order is x, y, z, colour, angle, width, height. All values differ between the two
  // particles, so a mixed-up field or quad shows.
  system.AddParticle({1, 2, 3, 0x80FF0000u, 0.5f, 4, 5});
  system.AddParticle({-1, -2, -3, 0xFF00FF00u, 0.0f, 6, 7});
  gfx->BeginScene();
  system.Draw();
  gfx->EndScene();
  // One quad more than was drawn, to see that the draw stops at the batch's end.
  std::vector<EffectParticleVertex> v = Vertices(3);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(v[size_t(i)].x, 1.0f);
    EXPECT_EQ(v[size_t(i)].colour, 0x80FF0000u);
    EXPECT_FLOAT_EQ(v[size_t(i)].cosAngle, std::cos(0.5f));
    EXPECT_FLOAT_EQ(v[size_t(i)].sinAngle, std::sin(0.5f));
    EXPECT_EQ(v[size_t(i)].height, 5.0f);
    EXPECT_EQ(v[size_t(6 + i)].z, -3.0f);
    EXPECT_EQ(v[size_t(6 + i)].width, 6.0f);
    // The third quad was not part of the draw.
    EXPECT_EQ(v[size_t(12 + i)].colour, 0xFFFF00FFu);
  }
  // Corner offsets and texture coordinates still have their values from creation after the draw.
  EXPECT_EQ(v[1].offsetX, 1.0f);
  EXPECT_EQ(v[4].v, 1.0f);
  // The caller empties the batch.
  EXPECT_EQ(system.GetCount(), 2);
}

TEST_F(EffectParticleSystemTest, AFullBatchDropsParticlesAndWarnsOnce) {
  system.Create(gfx.get(), 0);
  // Each x is the particle's index, so the last slot reading 1023 proves that neither extra
  // particle overwrote it.
  for (int i = 0; i < 1024; ++i) system.AddParticle({float(i), 0, 0, 0xFFFFFFFFu, 0, 1, 1});
  system.AddParticle({-1, 0, 0, 0xFFFFFFFFu, 0, 1, 1});
  system.AddParticle({-2, 0, 0, 0xFFFFFFFFu, 0, 1, 1});
  EXPECT_EQ(system.GetCount(), 1024);
  EXPECT_EQ(system.GetParticles()[1023].x, 1023.0f);
  const std::string log = Log();
  const std::string warning = "Warning:EffectParticleSystem: Stack full";
  const size_t first = log.find(warning);
  EXPECT_NE(first, std::string::npos) << log;
  // Searching on from the end of the first warning finds a second one, which two dropped particles
  // could have caused.
  EXPECT_EQ(log.find("Stack full", first + warning.size()), std::string::npos) << log;
  system.Clear();
  EXPECT_EQ(system.GetCount(), 0);
}

TEST_F(EffectParticleSystemTest, AShaderWithoutEitherParameterIsAnError) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"bool U : UseParticlePos;\ntechnique T { pass P { } }\n",
       "EffectParticleSystem: Missing semantic 'BillboardMatrix' in shader"},
      {"float4x4 B : BillboardMatrix;\ntechnique T { pass P { } }\n",
       "EffectParticleSystem: Missing semantic 'UseParticlePos' in shader"},
  };
  for (const Case& c : cases) {
    // Replaces the copy made by SetUp; the next test's SetUp overwrites it again.
    WriteWholeFile("shaders/EffectParticle.fx", c.text);
    // Stays as it is when Create throws nothing, so the failure message tells that case apart from
    // a wrong error.
    std::string error = "(no error)";
    try {
      system.Create(gfx.get(), 0);
    } catch (const ErrorMsg& e) {
      error = std::string(e.className) + ": " + e.message;
    }
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_NE(Log().find(std::string("Error:") + c.error), std::string::npos) << Log();
  }
}

TEST_F(EffectParticleSystemTest, ADrawLeavesCullingTheEffectAndTheViewAsTheyWere) {
  system.Create(gfx.get(), 0);
  gfx->SetPerspective(1.0f, 100.0f, 0.8f);
  gfx->SetLookAt(Vec3{0, -10, 2}, Vec3{0, 0, 0}, Vec3{0, 0, 1}, false);
  const RVM_Matrix view = gfx->GetViewMatrix();
  RVM_Matrix inverse = view;
  inverse.Invert();
  system.SetMatrices(view, inverse);
  gfx->SetCullMode(1);

  // An empty batch changes nothing and draws nothing.
  const int calls = gfx->GetDrawCallCount();
  // This draw comes before BeginScene, and with no particles it must return without counting a
  // draw call.
  system.SetBillboardMode(3);
  system.Draw();
  EXPECT_EQ(gfx->GetDrawCallCount(), calls);

  gfx->BeginScene();
  for (int mode : {0, 1, 2, 3, 4, 7, 11}) {
    system.SetBillboardMode(mode);
    system.AddParticle({0, 0, 0, 0xFFFFFFFFu, 0, 1, 1});
    system.Draw();
    // Without this the batch would grow by one particle with each mode, as Draw does not empty it.
    system.Clear();
    EXPECT_EQ(gfx->GetRequestedCullMode(), 1) << mode;
    EXPECT_EQ(gfx->GetShaderEffect(), nullptr) << mode;
    EXPECT_EQ(std::memcmp(&gfx->GetViewMatrix(), &view, sizeof view), 0) << mode;
  }
  gfx->EndScene();
  // One draw call for each of the seven modes in the list.
  EXPECT_EQ(gfx->GetDrawCallCount(), calls + 7);
  // Mode 11 draws with the second technique.
  EXPECT_EQ(system.GetEffect().GetTechnique(), 1);
}

}  // namespace
