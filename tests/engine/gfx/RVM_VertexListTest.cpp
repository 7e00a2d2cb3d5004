// Vertex lists: formats, primitive counts, buffers and the processing mode.

#include "engine/gfx/RVM_VertexList.h"

#include <gtest/gtest.h>

#include <cstring>

#include "GfxTestSupport.h"

namespace {

void BlendIndices(D3DCAPS9& caps) { caps.MaxVertexBlendMatrixIndex = 255; }
void TinyPoints(D3DCAPS9& caps) { caps.MaxPointSize = 1.0f; }

}  // namespace

TEST(RVM_VertexListTest, VertexSizesOfFormats) {
  const struct {
    uint32_t fvf;
    uint32_t size;
    int weights;
  } formats[] = {{0x1C4, 32, 0},
                 {0x1C2, 28, 0},
                 {0x102, 20, 0},
                 {0x42, 16, 0},
                 {D3DFVF_XYZB3 | D3DFVF_NORMAL, 36, 3},
                 {D3DFVF_XYZB4 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL, 40, 3},
                 {D3DFVF_XYZ | D3DFVF_PSIZE, 16, 0},
                 {D3DFVF_XYZ | 0x200 | (1u << 18), 32, 0}};  // two sets, the second of three floats
  for (const auto& f : formats) {
    int weights = -1;
    EXPECT_EQ(RVM_FvfVertexSize(f.fvf, &weights), f.size) << f.fvf;
    EXPECT_EQ(weights, f.weights) << f.fvf;
  }
  RVM_VertexList list;
  EXPECT_STREQ(list.GetName(), "RVM_ListBase");
  EXPECT_EQ(list.GetPrimitiveType(), D3DPT_POINTLIST);
  EXPECT_EQ(list.GetVertexCount(), 0);
  EXPECT_EQ(list.GetFvf(), 0u);
}

class GfxVertexListTest : public GfxTest {
 protected:
  void Create(int hvproc = 2) {
    gfx = std::make_unique<RVM_Gfx>();
    gfx->appSettings.window = window;
    gfx->appSettings.hvproc = hvproc;
    ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
  }
};

TEST_F(GfxVertexListTest, PrimitiveCountsAndLocking) {
  Create();
  const struct {
    int type, vertices, primitives;
  } counts[] = {{D3DPT_TRIANGLEFAN, 4, 2}, {D3DPT_LINESTRIP, 1, 0}, {D3DPT_TRIANGLELIST, 7, 2},
                {D3DPT_POINTLIST, 5, 5},   {D3DPT_LINELIST, 5, 2},  {D3DPT_TRIANGLESTRIP, 2, 0}};
  RVM_VertexList list;
  list.SetFormat(0x1C2);
  for (const auto& c : counts) {
    SCOPED_TRACE(c.type);
    list.SetPrimitiveType(c.type);
    gfx->CreateVertexList(&list, c.vertices, 0, false);
    EXPECT_EQ(list.GetPrimitiveCount(), c.primitives);
  }
  auto* vertices = static_cast<uint8_t*>(list.Lock(2));
  ASSERT_NE(vertices, nullptr);
  EXPECT_TRUE(list.IsLocked());
  std::memset(vertices, 0, 2 * 28);
  EXPECT_EQ(ErrorOf([&] { list.Lock(1); }), "Lock failed: D3DERR_INVALIDCALL");
  list.Unlock();
  EXPECT_FALSE(list.IsLocked());
  EXPECT_EQ(ErrorOf([&] { list.Unlock(); }), "Unlock failed: D3DERR_INVALIDCALL");
  list.SetPrimitiveType(7);
  EXPECT_EQ(ErrorOf([&] { list.UpdatePrimitiveCount(); }), "Invalid PointList mode selected! (7)");
  EXPECT_EQ(ErrorOf([&] { gfx->CreateVertexList(nullptr, 4, 0, false); }), "VertexList is NULL pointer");
  list.ReleaseBuffer();
  EXPECT_EQ(list.GetBuffer(), nullptr);
  EXPECT_EQ(list.GetVertexCount(), 0);
}

TEST_F(GfxVertexListTest, PoolsUsagesAndProcessing) {
  Create();
  RVM_VertexList list;
  list.SetFormat(0x1C2);
  gfx->CreateVertexList(&list, 4, -1, false);
  EXPECT_EQ(list.GetProcessingMode(), 1);
  EXPECT_EQ(list.GetBuffer()->GetPool(), D3DPOOL_MANAGED);
  EXPECT_EQ(list.GetBuffer()->GetUsage(), 0u);
  EXPECT_EQ(list.GetBuffer()->GetLength(), 4u * 28u);
  gfx->CreateVertexList(&list, 4, D3DUSAGE_DYNAMIC, false);
  EXPECT_EQ(list.GetBuffer()->GetPool(), D3DPOOL_DEFAULT);
  gfx->CreateVertexList(&list, 4, 0, true);
  EXPECT_EQ(list.GetBuffer()->GetPool(), D3DPOOL_SYSTEMMEM);

  RVM_VertexList points;
  points.points = true;
  points.SetFormat(0x42);
  gfx->CreateVertexList(&points, 1, -1, false);
  EXPECT_EQ(points.GetBuffer()->GetUsage(), D3DUSAGE_POINTS);

  // Skinned lists: software without hardware skinning or blend matrix indices.
  RVM_VertexList skinned;
  skinned.SetFormat(D3DFVF_XYZB4 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL);
  gfx->CreateVertexList(&skinned, 3, 0, false);
  EXPECT_EQ(skinned.GetProcessingMode(), 0);
  EXPECT_EQ(skinned.GetBuffer()->GetUsage(), D3DUSAGE_SOFTWAREPROCESSING);
  D3D9TestAdjustCaps(BlendIndices);
  Create();
  gfx->CreateVertexList(&skinned, 3, 0, false);
  EXPECT_EQ(skinned.GetProcessingMode(), 1);
  gfx->hwskinning = 0;
  gfx->CreateVertexList(&skinned, 3, 0, false);
  EXPECT_EQ(skinned.GetProcessingMode(), 0);

  // Per-vertex point sizes need a device that draws points larger than 1.
  D3D9TestAdjustCaps(TinyPoints);
  Create();
  RVM_VertexList sized;
  sized.SetFormat(D3DFVF_XYZ | D3DFVF_PSIZE);
  gfx->CreateVertexList(&sized, 3, 0, false);
  EXPECT_EQ(sized.GetProcessingMode(), 0);
  D3D9TestAdjustCaps(nullptr);

  // A device created for software vertex processing processes every list in software.
  Create(0);
  gfx->CreateVertexList(&list, 4, 0, false);
  EXPECT_EQ(list.GetProcessingMode(), 0);
  EXPECT_EQ(list.GetBuffer()->GetUsage(), D3DUSAGE_SOFTWAREPROCESSING);
}
