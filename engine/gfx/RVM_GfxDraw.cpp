// The graphics object's primitive draws: vertex lists (with or without a shader effect),
// screen quads of the last texture, and the debug shapes in screen and world space.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/gfx/RVM_Gfx.h"
#include "engine/gfx/RVM_VertexList.h"

namespace {
// The vertices of the first screen list and the first lit-vertex list.
constexpr int kScratchVertices = 32;

// Carries one DrawVertexList call through the void pointer of DrawWithEffect. It lives on the
// caller's stack, so it is valid only while that call runs. The count is in primitives, while
// first is a vertex index.
struct ListDraw {
  RVM_Gfx* gfx;
  RVM_VertexList* list;
  int first;
  int count;
};

// The pass body of an effect draw: the list's vertices through the effect's pass.
void DrawListInPass(void* context, int) {
  auto* d = static_cast<ListDraw*>(context);
  RVM_ShaderEffect* effect = d->gfx->GetActiveEffect();
  IDirect3DVertexBuffer9* buffer = d->list->GetBuffer();
  void* bytes = nullptr;
  // The effect's draw takes its vertices from memory rather than from the bound stream, so the
  // whole buffer is locked for reading. Without an active effect the lock is not even tried.
  if (!effect || FAILED(buffer->Lock(0, 0, &bytes, D3DLOCK_READONLY))) return;
  // The start is a byte offset: first vertex 6 with 28-byte vertices begins 168 bytes into the
  // buffer.
  const uint8_t* start = static_cast<const uint8_t*>(bytes) + size_t(d->first) * d->list->GetVertexSize();
  // A suppressed draw counts as a success, so the pass still runs through the unlock below without
  // drawing. The result is reported only after the buffer is unlocked.
  HRESULT result = d->gfx->drawSuppressed ? D3D_OK
                                          : effect->DrawPrimitiveUP(static_cast<D3DPRIMITIVETYPE>(d->list->GetPrimitiveType()),
                                                                  uint32_t(d->count), start, d->list->GetVertexSize());
  buffer->Unlock();
  if (FAILED(result)) d->gfx->Error("DrawPrimitive in DrawTriangleList failed: %s", DXGetErrorString9(result));
}
}  // namespace

// Returns the first usable effect in falling priority: override, current, second material,
// emulation. An effect that is set but not valid is passed over rather than ending the search. The
// emulation effect also needs a zero suspend count and either processing mode 2 or flags of -1.
// Null sends DrawVertexList down the path without shaders.
RVM_ShaderEffect* RVM_Gfx::ChooseDrawEffect(int processingMode) {
  auto usable = [](RVM_ShaderEffect* e) { return e && e->IsValid(); };
  if (usable(overrideEffect)) return overrideEffect;
  if (usable(currentEffect)) return currentEffect;
  if (usable(secondMaterialEffect)) return secondMaterialEffect;
  if (emulationSuspend == 0 && usable(emulationEffect) && (processingMode == 2 || emulationFlags == -1))
    return emulationEffect;
  return nullptr;
}

// Common end of the list draws, including the scratch shapes below. The count is in primitives: 0
// draws nothing and -1 means the whole list. A missing device or buffer is not an error; the call
// just returns 1.
int RVM_Gfx::DrawVertexList(RVM_VertexList* list, int firstVertex, int count) {
  if (!list) Error("VertexList is NULL pointer");
  if (count == 0) return 1;
  if (count == -1) count = list->GetPrimitiveCount();
  if (count > list->GetPrimitiveCount()) Error("Number of elements in DrawTriangleList too high! (%i)", count);
  if (count <= 0 || !device || !list->GetBuffer()) return 1;
  // Only a device created with mixed processing can switch, so the list's mode matters just there:
  // modes below 1 run in software, the others in hardware.
  if (hardwareVertexProcessing && mixedVertexProcessing) SetSoftwareVertexProcessing(list->GetProcessingMode() < 1);
  if (list->points && list->pointSpriteEnable) {
    RVM_PointSpriteBlock block;
    block.scaleA = list->pointScaleA;
    block.scaleB = list->pointScaleB;
    block.scaleC = list->pointScaleC;
    block.maxSize = list->pointMaxSize;
    block.minSize = list->pointMinSize;
    block.size = list->pointSize;
    block.spriteEnable = list->pointSpriteEnable;
    block.scaleEnable = list->pointScaleEnable;
    SetPointSprites(block, false);
  }
  // The stream is bound anew for every draw. Direct3D 9 clears stream 0 after a DrawPrimitiveUP,
  // as used by DrawQuadOfLastTexture, so an earlier binding cannot be relied on.
  lastResult = device->SetStreamSource(0, list->GetBuffer(), 0, list->GetVertexSize());
  if (FAILED(lastResult)) Error("SetStreamSource in DrawVertexList failed: %s", DXGetErrorString9(lastResult));
  SetFVF(list->GetFvf());
  if (RVM_ShaderEffect* effect = ChooseDrawEffect(list->GetProcessingMode())) {
    ListDraw draw{this, list, firstVertex, count};
    int passes = DrawWithEffect(effect, DrawListInPass, &draw);
    // Each pass draws the whole list again: 10 primitives through 3 passes add 30 to the triangle
    // count and 3 to the draw calls.
    if (!drawSuppressed) {
      triangleCount += count * passes;
      drawCallCount += passes;
    }
    return 1;
  }
  // Shaders left from an earlier draw would otherwise still process these vertices. This and the
  // state set above happen even when drawing is suppressed; only the draw and its counting are
  // skipped.
  ClearShaders();
  if (drawSuppressed) return 1;
  lastResult = device->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(list->GetPrimitiveType()), uint32_t(firstVertex),
                                     uint32_t(count));
  if (FAILED(lastResult)) Error("DrawPrimitive in DrawTriangleList failed: %s", DXGetErrorString9(lastResult));
  triangleCount += count;
  drawCallCount += 1;
  return 1;
}

// --- screen quads -----------------------------------------------------------------------------

namespace {
// Draws four strip vertices of the last texture as DrawLastTexture does.
struct QuadDraw {
  RVM_Gfx* gfx;
  const RVM_TLVertex* vertices;
};
void DrawQuadInPass(void* context, int) {
  auto* d = static_cast<QuadDraw*>(context);
  RVM_ShaderEffect* effect = d->gfx->GetActiveEffect();
  if (!effect || d->gfx->drawSuppressed) return;
  HRESULT result = effect->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, d->vertices, sizeof(RVM_TLVertex));
  if (FAILED(result)) d->gfx->Error(" DrawPrimitive in DrawLastTexture failed: %s", DXGetErrorString9(result));
}
}  // namespace

// Expects the corners in strip order: bottom left, top left, bottom right, top right. It fills in
// texture coordinates and specular itself, so callers leave those at zero. Culling, depth and
// addressing are changed for the draw and put back before it returns.
static int DrawQuadOfLastTexture(RVM_Gfx& gfx, RVM_Texture* texture, RVM_TLVertex (&quad)[4]) {
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  // The texture supplies its own coordinate range, which need not be 0 to 1; the defaults above
  // are what it starts from.
  texture->GetUV(u0, v0, u1, v1);
  quad[0].u = u0, quad[0].v = v1;
  quad[1].u = u0, quad[1].v = v0;
  quad[2].u = u1, quad[2].v = v1;
  quad[3].u = u1, quad[3].v = v0;
  // Direct3D 9 reads the specular alpha of transformed vertices as the fog factor; full alpha
  // means no fog, and black adds no highlight.
  for (RVM_TLVertex& v : quad) v.specular = 0xFF000000u;
  IDirect3DDevice9* device = gfx.GetDevice();
  int cull = gfx.GetRequestedCullMode();
  // A negative scale in DrawScreenQuadEx mirrors the quad and reverses its winding, so culling
  // would drop it.
  gfx.SetCullMode(0);
  if (!gfx.keepZBufferForQuads) gfx.DisableZBuffer();
  int addressU = gfx.GetTextureAddressU(0), addressV = gfx.GetTextureAddressV(0);
  // Clamping keeps filtering at the quad's border from blending in texels of the opposite edge.
  gfx.SetTextureAddressU(0, D3DTADDRESS_CLAMP);
  gfx.SetTextureAddressV(0, D3DTADDRESS_CLAMP);
  gfx.SetFVF(RVM_TLVertex::kFvf);
  HRESULT result = D3D_OK;
  int passes = 1;
  // Only the second material effect is considered here, unlike in DrawVertexList, where
  // ChooseDrawEffect ranks four.
  if (gfx.secondMaterialEffect && gfx.secondMaterialEffect->IsValid()) {
    QuadDraw draw{&gfx, quad};
    passes = gfx.DrawWithEffect(gfx.secondMaterialEffect, DrawQuadInPass, &draw);
  } else {
    gfx.ClearShaders();
    if (!gfx.drawSuppressed) result = device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(RVM_TLVertex));
  }
  gfx.SetTextureAddressU(0, uint32_t(addressU));
  gfx.SetTextureAddressV(0, uint32_t(addressV));
  if (!gfx.keepZBufferForQuads) gfx.RestoreZBuffer();
  gfx.SetCullMode(cull);
  // Reported last, so that the addressing, depth and culling states are already restored when the
  // error is raised.
  if (FAILED(result)) gfx.Error(" DrawPrimitive in DrawLastTexture failed: %s", DXGetErrorString9(result));
  return passes;
}

// The right and bottom edges are exclusive. With x1 = 10 and x2 = 20 the quad spans 9.75 to 19.75;
// Direct3D 9 puts pixel centres at whole numbers, so columns 10 to 19 are filled. The
// quarter-pixel shift keeps the edges off those centres.
int RVM_Gfx::DrawScreenQuadRect(int x1, int y1, int x2, int y2, D3DCOLOR topLeft, D3DCOLOR topRight,
                                D3DCOLOR bottomLeft, D3DCOLOR bottomRight) {
  if (!lastTexture) Error("No texture set");
  if (!lastTexture->HasData() || !lastTexture->IsValid() || !device) return 1;
  const float left = float(x1) - 0.25f, top = float(y1) - 0.25f, right = float(x2) - 0.25f, bottom = float(y2) - 0.25f;
  RVM_TLVertex quad[4] = {{left, bottom, 1, 1, bottomLeft, 0, 0, 0},
                          {left, top, 1, 1, topLeft, 0, 0, 0},
                          {right, bottom, 1, 1, bottomRight, 0, 0, 0},
                          {right, top, 1, 1, topRight, 0, 0, 0}};
  DrawQuadOfLastTexture(*this, lastTexture, quad);
  if (!drawSuppressed) triangleCount += 2, drawCallCount += 1;
  return 1;
}

// Takes the size from the texture's source rectangle, or from the whole image if that is empty,
// then builds the quad from an origin and two edge vectors. The angle is in radians and turns the
// image clockwise for positive values, since screen y runs downward.
int RVM_Gfx::DrawScreenQuadEx(D3DCOLOR colour, float angle, float z, float x, float y, float scaleX, float scaleY) {
  if (!lastTexture) Error("No texture set");
  if (!lastTexture->HasData() || !lastTexture->IsValid() || !device) return 1;
  int sx0 = 0, sy0 = 0, sx1 = 0, sy1 = 0;
  lastTexture->GetSourceRect(sx0, sy0, sx1, sy1);
  float width = float(sx1 - sx0), height = float(sy1 - sy0);
  if (width <= 0 || height <= 0) width = lastTexture->GetImageWidth(), height = lastTexture->imageHeight;
  // The pivot is the image's top-left corner.
  Vec2 offset{0, 0};
  // Each edge is cut by 0.02 pixel: a 64-pixel width at scale 2 gives 127.98.
  Vec2 edgeX{width * scaleX - 0.02f, 0}, edgeY{0, height * scaleY - 0.02f};
  if (angle != 0) {
    const float c = std::cos(angle), s = std::sin(angle);
    auto rotate = [&](Vec2 v) { return Vec2{v.x * c - v.y * s, v.x * s + v.y * c}; };
    offset = rotate(offset), edgeX = rotate(edgeX), edgeY = rotate(edgeY);
  }
  Vec2 origin = Vec2{x, y} + offset - Vec2{0.25f, 0.25f};
  // A depth of 0 has no reciprocal, so it uses 1.
  const float rhw = z != 0 ? 1.0f / z : 1.0f;
  auto at = [&](Vec2 p) { return RVM_TLVertex{p.x, p.y, z, rhw, colour, 0, 0, 0}; };
  RVM_TLVertex quad[4] = {at(origin + edgeY), at(origin), at(origin + edgeX + edgeY), at(origin + edgeX)};
  DrawQuadOfLastTexture(*this, lastTexture, quad);
  if (!drawSuppressed) triangleCount += 2, drawCallCount += 1;
  return 1;
}

// --- debug shapes ---------------------------------------------------------------------------

namespace {
// An unlit world point of the lit-vertex lists: no texture coordinates, black specular.
RVM_LVertex LitPoint(const Vec3& p, D3DCOLOR colour) { return {p.x, p.y, p.z, colour, 0xFF000000u, 0, 0}; }
// The caller must name the vertex type that matches the list's format, as the cast is unchecked,
// and must unlock the list before drawing it.
template <class V>
V* LockScratch(RVM_Gfx& gfx, RVM_VertexList& list, int count) {
  void* p = list.Lock(count);
  if (!p) gfx.Error("Lock failed: %s", DXGetErrorString9(gfx.lastResult));
  return static_cast<V*>(p);
}
// Draws count primitives of the type from the scratch list.
void DrawScratch(RVM_Gfx& gfx, RVM_VertexList& list, int type, int primitives) {
  // The same list serves strips, fans and separate lines, so the type changes between draws. The
  // primitive count has to be refreshed after it, because DrawVertexList checks against it: 32
  // vertices make 31 lines in a strip but only 16 separate ones.
  list.SetPrimitiveType(type);
  list.UpdatePrimitiveCount();
  gfx.DrawVertexList(&list, 0, primitives);
}
}  // namespace

// Creates and prefills the lists the shapes below reuse. DrawBillboard depends on this: it
// rewrites only the colours of litQuadList and takes the corner positions and texture coordinates
// from here.
void RVM_Gfx::CreateScratchLists() {
  const auto make = [this](RVM_VertexList& list, uint32_t fvf, int count) {
    list.SetFormat(fvf);
    CreateVertexList(&list, count, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, false);
  };
  // DrawVertexList sends the point-sprite settings to the device only for lists with this flag.
  pointList.points = true;
  make(pointList, RVM_PointVertex::kFvf, 1);
  make(screenList, RVM_TLVertex::kFvf, kScratchVertices);
  make(screenQuadList, RVM_TLVertex::kFvf, 4);
  make(litList, RVM_LVertex::kFvf, kScratchVertices);
  make(litQuadList, RVM_LVertex::kFvf, 4);
  make(positionTexList, RVM_VertexPosTex::kFvf, 4);
  const uint32_t black = 0xFF000000u, white = 0xFFFFFFFFu;
  // The quads are triangle fans of the unit square's corners from the top left, counter-clockwise.
  const float corners[4][4] = {{-1, 1, 0, 0}, {-1, -1, 0, 1}, {1, -1, 1, 1}, {1, 1, 1, 0}};
  auto* unit = LockScratch<RVM_VertexPosTex>(*this, positionTexList, 4);
  for (int i = 0; i < 4; ++i) unit[i] = {corners[i][0], corners[i][1], 0, corners[i][2], corners[i][3]};
  positionTexList.Unlock();
  auto* lit = LockScratch<RVM_LVertex>(*this, litQuadList, 4);
  for (int i = 0; i < 4; ++i) lit[i] = {corners[i][0], corners[i][1], 0, white, black, corners[i][2], corners[i][3]};
  litQuadList.Unlock();
  // The screen quad takes the texture coordinates of the corners, depth 1 and reciprocal w 1.
  auto* screen = LockScratch<RVM_TLVertex>(*this, screenQuadList, 4);
  for (int i = 0; i < 4; ++i) screen[i] = {0, 0, 1, 1, white, black, corners[i][2], corners[i][3]};
  screenQuadList.Unlock();
  auto* lines = LockScratch<RVM_TLVertex>(*this, screenList, kScratchVertices);
  for (int i = 0; i < kScratchVertices; ++i) lines[i] = {0, 0, 1, 1, 0, black, 0, 0};
  screenList.Unlock();
  auto* litLines = LockScratch<RVM_LVertex>(*this, litList, kScratchVertices);
  for (int i = 0; i < kScratchVertices; ++i) litLines[i] = {0, 0, 0, 0, black, 0, 0};
  litList.Unlock();
  // These are only starting types; DrawScratch sets the type again for each draw.
  for (RVM_VertexList* list : GetScratchLists())
    list->SetPrimitiveType(list == &pointList ? D3DPT_POINTLIST : D3DPT_TRIANGLEFAN);
}

// A filled rectangle is a fan of the first four corners. The outline is a strip that needs the
// fifth, a repeat of the first, to draw its closing left edge.
int RVM_Gfx::DrawRect2D(D3DCOLOR colour, bool filled, int x1, int y1, int x2, int y2) {
  if (!device) return 1;
  RVM_VertexList& list = screenList;
  const float l = float(x1), t = float(y1), r = float(x2), b = float(y2);
  int count = filled ? 4 : 5;
  RVM_TLVertex* v = LockScratch<RVM_TLVertex>(*this, list, count);
  const RVM_TLVertex corners[5] = {{l, t, 1, 1, colour, 0, 0, 0},
                                   {r, t, 1, 1, colour, 0, 0, 0},
                                   {r, b, 1, 1, colour, 0, 0, 0},
                                   {l, b, 1, 1, colour, 0, 0, 0},
                                   {l, t, 1, 1, colour, 0, 0, 0}};
  std::memcpy(v, corners, sizeof(RVM_TLVertex) * size_t(count));
  list.Unlock();
  // Clears the texture so that the plain colour shows. Unlike culling and depth, it is not put
  // back, so a later textured draw must set its own.
  SetTexture(nullptr, 0);
  int cull = GetRequestedCullMode();
  SetCullMode(0);
  DisableZBuffer();
  if (filled) DrawScratch(*this, list, D3DPT_TRIANGLEFAN, 2);
  else DrawScratch(*this, list, D3DPT_LINESTRIP, 4);
  RestoreZBuffer();
  SetCullMode(cull);
  return 1;
}

// Covers the current render target, or the screen if there is no target or its size cannot be
// read. Texture, culling, depth and effect are left to the caller's state.
void RVM_Gfx::DrawRenderTargetQuad() {
  if (!device) return;
  int width = GetScreenWidth(), height = GetScreenHeight();
  IDirect3DSurface9* target = GetRenderTarget();
  if (target) {
    D3DSURFACE_DESC desc = {};
    if (SUCCEEDED(target->GetDesc(&desc))) width = int(desc.Width), height = int(desc.Height);
    // GetRenderTarget hands over a counted reference, which must be released here once the size is
    // read.
    target->Release();
  }
  RVM_VertexList& list = screenQuadList;
  RVM_TLVertex* v = LockScratch<RVM_TLVertex>(*this, list, 4);
  const float w = float(width), h = float(height);
  // The half-pixel shift lines texels up with pixels in Direct3D 9. On an 800-pixel target x runs
  // from -0.5 to 799.5, so each pixel centre samples the centre of its texel.
  const RVM_TLVertex corners[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFFu, 0, 0, 0},
                                   {w - 0.5f, -0.5f, 0, 1, 0xFFFFFFFFu, 0, 1, 0},
                                   {w - 0.5f, h - 0.5f, 0, 1, 0xFFFFFFFFu, 0, 1, 1},
                                   {-0.5f, h - 0.5f, 0, 1, 0xFFFFFFFFu, 0, 0, 1}};
  std::memcpy(v, corners, sizeof corners);
  list.Unlock();
  DrawScratch(*this, list, D3DPT_TRIANGLEFAN, 2);
}

// Draws a single line. Culling is not touched as in DrawRect2D, since it applies only to
// triangles.
int RVM_Gfx::DrawLines2D(D3DCOLOR colour, int x1, int y1, int x2, int y2) {
  if (!device) return 1;
  RVM_VertexList& list = screenList;
  RVM_TLVertex* v = LockScratch<RVM_TLVertex>(*this, list, 2);
  v[0] = {float(x1), float(y1), 1, 1, colour, 0, 0, 0};
  v[1] = {float(x2), float(y2), 1, 1, colour, 0, 0, 0};
  list.Unlock();
  SetTexture(nullptr, 0);
  DisableZBuffer();
  DrawScratch(*this, list, D3DPT_LINESTRIP, 1);
  RestoreZBuffer();
  return 1;
}

namespace {
// World-space shapes are drawn unlit, untextured, with an identity world.
struct UnlitWorldScope {
  RVM_Gfx& gfx;
  explicit UnlitWorldScope(RVM_Gfx& g) : gfx(g) {
    gfx.DisableLighting();
    gfx.SetTexture(nullptr, 0);
    gfx.SetTransform(D3DTS_WORLD, RVM_Matrix::Identity());
  }
  // Only lighting is restored. The cleared texture and the identity world stay in force after the
  // scope ends.
  ~UnlitWorldScope() { gfx.RestoreLighting(); }
};

// Unlocks the filled scratch list and draws it unlit in world space.
void DrawUnlitScratch(RVM_Gfx& gfx, RVM_VertexList& list, int type, int primitives) {
  // Direct3D 9 cannot draw from a vertex buffer that is still locked, so this comes before
  // anything else.
  list.Unlock();
  UnlitWorldScope scope(gfx);
  DrawScratch(gfx, list, type, primitives);
}
}  // namespace

int RVM_Gfx::DrawPoint3D(const Vec3& position, D3DCOLOR colour) {
  if (!device) return 1;
  RVM_VertexList& list = pointList;
  RVM_PointVertex* v = LockScratch<RVM_PointVertex>(*this, list, 1);
  v[0] = {position.x, position.y, position.z, colour};
  DrawUnlitScratch(*this, list, D3DPT_POINTLIST, 1);
  return 1;
}

int RVM_Gfx::DrawLine3D(const Vec3& from, const Vec3& to, D3DCOLOR colour) {
  if (!device) return 1;
  RVM_VertexList& list = litList;
  RVM_LVertex* v = LockScratch<RVM_LVertex>(*this, list, 2);
  v[0] = LitPoint(from, colour);
  v[1] = LitPoint(to, colour);
  DrawUnlitScratch(*this, list, D3DPT_LINESTRIP, 1);
  return 1;
}

// The two corners may be any opposite pair, in any order. The 12 edges are separate lines of two
// vertices each, hence the 24 vertices required; a smaller list draws nothing.
int RVM_Gfx::DrawBox3D(const Vec3& corner1, const Vec3& corner2, D3DCOLOR colour) {
  if (!device) return 1;
  RVM_VertexList& list = litList;
  if (list.GetVertexCount() < 24) return 1;
  // Corner k takes x, y and z of the second corner where bits 0, 1 and 2 of k are set; an
  // edge joins two corners that differ in one bit.
  auto corner = [&](int k) {
    return Vec3{(k & 1) ? corner2.x : corner1.x, (k & 2) ? corner2.y : corner1.y, (k & 4) ? corner2.z : corner1.z};
  };
  RVM_LVertex* v = LockScratch<RVM_LVertex>(*this, list, 24);
  int n = 0;
  for (int k = 0; k < 8; ++k)
    for (int bit = 1; bit < 8; bit <<= 1) {
      // Going only from a clear bit to a set one gives each edge once. Corner 5 (binary 101) skips
      // bits 1 and 4 and emits just the edge to corner 7.
      if (k & bit) continue;
      v[n++] = LitPoint(corner(k), colour);
      v[n++] = LitPoint(corner(k | bit), colour);
    }
  DrawUnlitScratch(*this, list, D3DPT_LINELIST, 12);
  return 1;
}

// Rotates a start offset about the axis step by step and joins the points with a line strip.
// Closing the loop takes one vertex more than there are segments, so a list of 9 vertices gives 8
// segments.
int RVM_Gfx::DrawCircle3D(const Vec3& centre, const Vec3& axis, float radius, D3DCOLOR colour) {
  if (!device) return 1;
  RVM_VertexList& list = litList;
  int segments = 20;
  if (list.GetVertexCount() < 21) segments = list.GetVertexCount() - 1;
  // Also keeps the step angle below from dividing by zero.
  if (segments < 1) return 1;
  // Any vector perpendicular to the axis will do: (y, -x, 0) has a zero dot product with (x, y,
  // z). It vanishes when the axis lies along z, so that case uses the y direction.
  Vec3 start = (axis.x == 0 && axis.y == 0) ? Vec3{0, -axis.z, 0} : Vec3{axis.y, -axis.x, 0};
  float length = Length(start);
  if (length > 0) start = start * (radius / length);
  RVM_Matrix step;
  step.SetRotationAxis(axis, 2.0f * 3.14159265358979f / float(segments));
  RVM_LVertex* v = LockScratch<RVM_LVertex>(*this, list, segments + 1);
  Vec3 offset = start;
  for (int i = 0; i <= segments; ++i) {
    // The last point reuses the start offset instead of the rotated one, whose rounding errors add
    // up over the steps, so the circle closes exactly.
    Vec3 p = i == segments ? centre + start : centre + offset;
    v[i] = LitPoint(p, colour);
    offset = TransformNormal(step, offset);
  }
  list.Unlock();
  UnlitWorldScope scope(*this);
  uint32_t colourOp = requestedColorOp[0];
  // Stage 0 passes on its second argument alone, here the vertex colour, whatever operation was
  // requested before; that operation is put back after the draw.
  SetColorOp(0, D3DTOP_SELECTARG2);
  SetColorArg2(0, D3DTA_DIFFUSE);
  DrawScratch(*this, list, D3DPT_LINESTRIP, segments);
  SetColorOp(0, colourOp);
  return 1;
}

// Draws the quad with whatever texture is currently set, facing the camera. It is pulled toward
// the camera by the radius, so that it lies in front of the sphere instead of cutting through it.
int RVM_Gfx::DrawBillboard(const Vec3& position, float radius, float scale, D3DCOLOR colour, float angle) {
  if (!device) return 1;
  Vec3 camera = GetCameraPosition();
  Vec3 toCamera = camera - position;
  float d = Length(toCamera);
  // With the camera inside or on the sphere the quad would land at or behind it. The negated form
  // also rejects a NaN distance.
  if (!(d > radius)) return 1;
  // The lit quad holds its corners; only their colour changes.
  RVM_VertexList& list = litQuadList;
  RVM_LVertex* v = LockScratch<RVM_LVertex>(*this, list, 4);
  for (int i = 0; i < 4; ++i) v[i].diffuse = colour;
  list.Unlock();
  // Rotation about the quad's own z axis, then the camera's orientation, scaled so that the
  // quad covers the sphere, placed at the centre moved toward the camera by the radius.
  RVM_Matrix spin;
  spin.SetRotationAxis(Vec3{0, 0, 1}, angle);
  // The inverse of the view matrix turns camera axes into world axes. Its translation is the
  // camera's position and must go, because the quad gets its own place below.
  RVM_Matrix orientation = view;
  orientation.Invert();
  orientation.ClearTranslation();
  RVM_Matrix size;
  // The quad spans -1 to 1, hence the half. Shrinking by (d - radius) / d cancels the gain from
  // moving closer: scale 4, distance 10 and radius 2 give a width of 3.2 at distance 8, which
  // looks as large as 4 at 10.
  size.SetScaling(scale * (d - radius) / d * 0.5f);
  Vec3 place = position + toCamera * (radius / d);
  RVM_Matrix move;
  move.SetTranslation(place.x, place.y, place.z);
  // Vectors multiply from the left, so the factors apply from left to right; the move must be last
  // or it would be rotated and scaled too.
  RVM_Matrix world = spin * orientation * size * move;
  DisableLighting();
  int cull = GetRequestedCullMode();
  SetCullMode(0);
  SetTransform(D3DTS_WORLD, world);
  DrawScratch(*this, list, D3DPT_TRIANGLEFAN, 2);
  SetCullMode(cull);
  RestoreLighting();
  return 1;
}

// --- full-screen effects ----------------------------------------------------------------------

void RVM_Gfx::DrawFullScreenEffect(RVM_ShaderEffect* effect, const RECT* rect) {
  // A null effect selects the default post effect; if the chosen one is not usable, nothing is
  // changed or drawn.
  if (!effect) effect = defaultPostEffect;
  if (!effect || !effect->IsValid() || !device) return;
  const RVM_Matrix savedProjection = projection, savedView = view, savedWorld = worldMatrices[0];
  const int savedCull = GetRequestedCullMode();
  const D3DVIEWPORT9 savedViewport = viewport;
  RVM_ShaderEffect* savedSecond = secondMaterialEffect;
  const uint32_t savedFill = GetFillMode();
  // The scene is begun only if none is open, and only then ended at the bottom, so a caller's own
  // scene stays open.
  const bool openedScene = !inScene;
  if (openedScene) BeginScene();

  // With all three matrices at identity the vertex positions are already clip coordinates. The
  // combined matrix has to be updated after them, before the effect reads it.
  SetTransform(D3DTS_WORLD, RVM_Matrix::Identity());
  worldMatrices[0] = RVM_Matrix::Identity();
  SetViewMatrix(RVM_Matrix::Identity());
  SetProjectionMatrix(RVM_Matrix::Identity());
  UpdateWorldViewProjection();
  SetCullMode(0);
  SetFillMode(D3DFILL_SOLID);
  DisableZBuffer();
  // This is how the effect reaches the draw: DrawVertexList asks ChooseDrawEffect, which takes
  // this member when neither the override nor the current effect is usable.
  secondMaterialEffect = effect;

  // The drawn part: the viewport, cut by the given rectangle.
  float left = float(savedViewport.X), top = float(savedViewport.Y);
  float right = left + float(savedViewport.Width), bottom = top + float(savedViewport.Height);
  if (rect) {
    left = std::max(left, float(rect->left));
    top = std::max(top, float(rect->top));
    right = std::min(right, float(rect->right));
    bottom = std::min(bottom, float(rect->bottom));
  }
  int width = GetScreenWidth(), height = GetScreenHeight();
  if (currentRenderTargetObject && currentRenderTargetObject->HasData()) {
    width = int(currentRenderTargetObject->GetImageWidth());
    height = int(currentRenderTargetObject->imageHeight);
  }
  // The viewport is widened to the whole target, since the positions below are computed relative
  // to its full size; the cut rectangle alone limits what is covered.
  SetViewport(0, 0, width, height);
  // An empty intersection skips only the draw. There is no early return, because the restoring
  // code below must still run.
  if (right > left && bottom > top && width > 0 && height > 0) {
    RVM_VertexList& list = positionTexList;
    auto* v = LockScratch<RVM_VertexPosTex>(*this, list, 4);
    const float W = float(width), H = float(height);
    // Maps a pixel to clip space, with y flipped, and to a texture coordinate. On an 800x600
    // target the pixel (200, 150) becomes (-0.5, 0.5) with coordinates (0.25, 0.25).
    auto at = [&](float px, float py) { return RVM_VertexPosTex{2 * px / W - 1, -(2 * py / H - 1), 0, px / W, py / H}; };
    v[0] = at(left, bottom);
    v[1] = at(left, top);
    v[2] = at(right, bottom);
    v[3] = at(right, top);
    list.Unlock();
    DrawScratch(*this, list, D3DPT_TRIANGLESTRIP, 2);
  }

  RestoreZBuffer();
  secondMaterialEffect = savedSecond;
  SetFillMode(savedFill);
  // SetViewport takes two corners rather than a size, so the saved width and height are added to
  // the origin.
  SetViewport(int(savedViewport.X), int(savedViewport.Y), int(savedViewport.X + savedViewport.Width),
              int(savedViewport.Y + savedViewport.Height), savedViewport.MinZ, savedViewport.MaxZ);
  SetCullMode(savedCull);
  SetTransform(D3DTS_WORLD, savedWorld);
  worldMatrices[0] = savedWorld;
  SetViewMatrix(savedView);
  SetProjectionMatrix(savedProjection);
  // Must follow the three restored matrices, or later draws would use the combined matrix of the
  // full-screen quad.
  UpdateWorldViewProjection();
  if (openedScene) EndScene();
}
