// Weapon trails: the points of each ribbon, their ageing and their drawing as triangle lists.
#include "engine/effects/TraceEffectSet.h"

#include <algorithm>
#include <cmath>

#include "engine/gfx/RVM_Gfx.h"
#include "engine/gfx/RVM_Matrix.h"
#include "engine/gfx/RVM_ShaderEffect.h"
#include "engine/gfx/RVM_Texture.h"
#include "engine/gfx/RVM_VertexList.h"

namespace {

// The device and vertex list every trail set draws through.
RVM_Gfx* g_TraceGfx = nullptr;
// Set through SetDrawTarget and not owned here. While either of the two is null,
// TraceEffectSet::Draw draws nothing, but blocks are still created and aged.
RVM_VertexList* g_TraceVertices = nullptr;

// Units of ribbon over which a texture of scale 1 repeats once, and over which a fade-in of 1
// reaches full alpha (in points).
constexpr float kTextureRepeat = 38.4f;
// Counted in points, not in distance or time: with a fadeIn of 0.5 the ramp covers 4.8 points, so
// the point with index 2 gets 2 / 4.8, about 0.42 of its alpha.
constexpr float kFadeInPoints = 9.6f;

// The clamp keeps the product within one byte, since a larger value would lose its upper bits in
// the shift. An alpha of 0.5 gives 127, so the colour is 0x7FFFFFFF.
uint32_t WhiteWithAlpha(float alpha) {
  const float a = std::clamp(alpha, 0.0f, 1.0f);
  return uint32_t(a * 255.0f) << 24 | 0x00FFFFFFu;
}

}  // namespace

// --- one block -------------------------------------------------------------------------------

void TraceEffectData::AddPosition(int column, const Vec3& p, float span, float remaining) {
  // Each column advances on its own counter, so the first column to reach a point creates it and
  // the others fill in the same entry later. Draw uses only the points that all its columns have
  // reached.
  int i = nextPoint[column];
  if (i >= int(points.size())) {
    i = int(points.size());
    points.emplace_back();
  }
  TraceEffectLineData& point = points[size_t(i)];
  // The span is at least the life the previous point has left plus the grace time. With 0.9 s left
  // there and a span of 0.5 passed in, the point gets 1.1.
  if (i > 0) span = std::max(span, points[size_t(i - 1)].remaining + TraceEffectSet::kTraceGrace);
  point.columnSet[column] = 1;
  point.positions[column] = p;
  point.remaining = remaining;
  point.span = span;
  point.columns = std::max(point.columns, column + 1);
  nextPoint[column] = i + 1;
}

// Ages the block and its points and returns true when the owner should delete it. The total life
// is tested apart from the points, so a block can end while its points still live.
bool TraceEffectData::Update(float dt) {
  age += dt;
  bool expired = false;
  const int count = int(points.size());
  for (int i = firstLive; i < count; ++i) {
    TraceEffectLineData& p = points[size_t(i)];
    // A point lives on below zero until the grace time is used up and is then held at exactly that
    // value, so it tests as expired again on later calls.
    if (p.remaining - dt <= -TraceEffectSet::kTraceGrace) {
      p.remaining = -TraceEffectSet::kTraceGrace;
      // firstLive ends on the last expired point, not the one after it. That point has alpha 0 and
      // stays as the tail towards which the ribbon fades.
      firstLive = std::max(firstLive, i);
      expired = true;
    } else {
      p.remaining -= dt;
    }
  }
  if (params.totalLife > 0.0f && age > params.totalLife) return true;
  if (expired && firstLive >= count - 1) return true;
  if (firstLive >= TraceEffectSet::kDeadPointLimit) DropDeadPoints();
  return false;
}

void TraceEffectData::DropDeadPoints() {
  // Only points that no column still writes into may go.
  int drop = firstLive;
  // A column with a counter of 0 has never been written and must not hold back the drop. With
  // firstLive 256 and counters 300, 250, 0 and 0, only 250 points go.
  for (int c = 0; c < 4; ++c)
    if (nextPoint[c] > 0) drop = std::min(drop, nextPoint[c]);
  if (drop <= 0) return;
  points.erase(points.begin(), points.begin() + drop);
  // Counters and firstLive are indices into the vector, so they move down by the number erased,
  // while pointBase moves up by it. The sum of base and index therefore stays the same for each
  // kept point.
  for (int& next : nextPoint) next = std::max(next - drop, 0);
  firstLive -= drop;
  pointBase += drop;
}

// Combines the delay, the fade-in and the fade-out of the block as factors. With a life of 2, a
// fade-out of 0.5 and no fade-in, an age of 1.75 leaves 0.25 and gives 0.5.
float TraceEffectData::GetBlockAlpha() const {
  if (age < params.totalFadeIn[0]) return 0.0f;
  float a = 1.0f;
  if (params.totalLife > 0.0f) {
    const float t = params.totalLife - age;
    if (t < 0.0f) return 0.0f;
    if (params.totalFadeOut > 0.0f && t <= params.totalFadeOut) a = t / params.totalFadeOut;
  }
  const float delay = params.totalFadeIn[0], duration = params.totalFadeIn[1];
  if (duration > 0.0f && age < delay + duration) a *= (age - delay) / duration;
  return a;
}

float TraceEffectData::GetPointAlpha(const TraceEffectLineData& point) const {
  if (point.remaining < 0.0f) return 0.0f;
  // The fade covers the last part of the span. With a span of 1 and a fadeOut of 0.5, a point with
  // 0.25 s left has alpha 0.5; a fade length of 0 keeps it opaque until its life runs out.
  const float fade = point.span * params.fadeOut;
  if (point.remaining > fade || fade <= 0.0f) return 1.0f;
  return point.remaining / fade;
}

void TraceEffectData::Draw(RVM_Gfx* gfx, RVM_VertexList* vertices) {
  int f = firstLive;
  const TraceEffectLineData* first = GetPoint(f);
  if (!first) return;
  // The oldest drawn point sets the ribbon's width for the whole block, and fewer than two columns
  // make no surface.
  const int k = std::min(first->columns, 4);
  if (k < 2) return;
  int end = nextPoint[0];
  // The shortest column ends the ribbon. A point that lacks one of the columns would otherwise be
  // drawn with a position that was never written.
  for (int c = 1; c < k; ++c) end = std::min(end, nextPoint[c]);
  int n = end - f;
  if (n < 2) return;
  if (age < params.totalFadeIn[0]) return;
  if (params.totalLife > 0.0f && params.totalLife - age < 0.0f) return;
  const float a = GetBlockAlpha();

  const int strips = k - 1;
  // Two neighbouring points span one quad of two triangles per strip. Ten points with three
  // columns give 18 x 2 = 36 triangles, or 108 vertices.
  int triangles = (2 * n - 2) * strips;
  if (3 * triangles > TraceEffectSet::kTraceVertexLimit) {
    // A trail longer than the shared list loses its oldest points for good; at least the
    // newest two stay.
    const int excess = 3 * triangles - TraceEffectSet::kTraceVertexLimit;
    // Rounds up so that enough points go. With 2 columns and 1400 points, 8394 vertices are 202
    // too many; 207 / 6 drops 34 points, and the remaining 1366 need 8190.
    const int drop = std::min((excess + 3 * k - 1) / (3 * k), n - 2);
    // Moving firstLive makes the loss last: later frames start from here, and DropDeadPoints may
    // then erase the points before it.
    firstLive += drop;
    f += drop;
    n -= drop;
    triangles = (2 * n - 2) * strips;
    // Each dropped point frees at least 3k vertices, so the rest fits; never draw past the list.
    if (3 * triangles > TraceEffectSet::kTraceVertexLimit) return;
  }

  gfx->SetBlendMode(params.blendMode, 0);
  // Must be paired with RestoreZBuffer at the end. That call stands outside the test of the lock,
  // so the depth state comes back even when nothing was drawn.
  if (!params.depthTest) gfx->DisableZBuffer();
  auto* v = static_cast<RVM_LVertex*>(vertices->Lock(3 * triangles));
  if (v) {
    // A texture scale of 0 or below (from the effects file) repeats as scale 1 does.
    const float scale = params.texScale > 0.0f ? params.texScale : 1.0f;
    // Stretched, the coordinate runs from 0 at the first drawn point to 1 at the last. Otherwise
    // it grows by a fixed step per point, 1 / 38.4 at scale 1, however far apart the points lie.
    const float du = params.stretch ? 1.0f / float(n - 1) : 1.0f / (scale * kTextureRepeat);
    const float q = params.fadeIn > 0.0f ? 1.0f / (params.fadeIn * kFadeInPoints) : 0.0f;
    for (int s = 0; s < strips; ++s) {
      const float v0 = float(s) / float(strips), v1 = float(s + 1) / float(strips);
      for (int j = 0; j + 1 < n; ++j) {
        const TraceEffectLineData& P = points[size_t(f + j)];
        const TraceEffectLineData& Q = points[size_t(f + j + 1)];
        // The index of P since the trail began, for the fade-in and the texture's repeat.
        const int index = pointBase + f + j;
        float aP = a * GetPointAlpha(P), aQ = a * GetPointAlpha(Q);
        if (params.fadeIn > 0.0f) {
          const float inP = float(index) * q, inQ = float(index + 1) * q;
          if (inP < 1.0f) aP *= inP;
          if (inQ < 1.0f) aQ *= inQ;
        }
        const uint32_t cP = WhiteWithAlpha(aP), cQ = WhiteWithAlpha(aQ);
        // Counting from the start of the trail keeps the texture fixed to its points. Counting
        // from the first drawn point would make it jump along the ribbon whenever the tail
        // expires.
        const float uP = params.stretch ? float(j) * du : float(index) * du, uQ = uP + du;
        auto vertex = [](const Vec3& p, uint32_t colour, float u, float tv) {
          return RVM_LVertex{p.x, p.y, p.z, colour, 0u, u, tv};
        };
        *v++ = vertex(P.positions[s], cP, uP, v0);
        *v++ = vertex(P.positions[s + 1], cP, uP, v1);
        *v++ = vertex(Q.positions[s], cQ, uQ, v0);
        *v++ = vertex(Q.positions[s], cQ, uQ, v0);
        *v++ = vertex(P.positions[s + 1], cP, uP, v1);
        *v++ = vertex(Q.positions[s + 1], cQ, uQ, v1);
      }
    }
    // The list is unlocked before it is drawn, because Direct3D must not draw from a buffer that
    // is still locked.
    vertices->Unlock();
    gfx->SetTexture(texture, -1, 1);
    gfx->SetTextureAddressMode(0, D3DTADDRESS_WRAP);
    if (params.shader && !params.shader->IsFailed()) {
      gfx->SetShaderEffect(params.shader);
      gfx->DrawVertexList(vertices, 0, triangles);
      // The effect is taken off again so that it does not carry over to the next block, which may
      // have no shader of its own.
      gfx->SetShaderEffect(nullptr);
    } else {
      gfx->SuspendFixedFunctionShader();
      gfx->DrawVertexList(vertices, 0, triangles);
      gfx->ResumeFixedFunctionShader();
    }
  }
  if (!params.depthTest) gfx->RestoreZBuffer();
}

// --- the set -----------------------------------------------------------------------------------

TraceEffectSet::TraceEffectSet(int ids) : idCount(std::max(ids, 0)) {
  SetClassName("TraceEffectSet");
  // Each entry holds the slot of the block that its id feeds, or -1 for none. The array belongs to
  // the set and has a fixed length, so ids are checked against idCount before they index it.
  idMap = new int[size_t(idCount)];
  std::fill(idMap, idMap + idCount, -1);
}

TraceEffectSet::~TraceEffectSet() {
  delete[] idMap;
  blocks.Clear();
}

void TraceEffectSet::SetDrawTarget(RVM_Gfx* gfx, RVM_VertexList* vertices) {
  g_TraceGfx = gfx;
  g_TraceVertices = vertices;
}
RVM_Gfx* TraceEffectSet::GetDrawGfx() { return g_TraceGfx; }
RVM_VertexList* TraceEffectSet::GetDrawVertices() { return g_TraceVertices; }

// The texture and the settings count only when the block is created. While an id stays mapped,
// later calls return the same block and ignore both arguments.
TraceEffectData* TraceEffectSet::BlockFor(const char* texture, int id, const TraceEffectParams* params) {
  if (id < 0 || id >= idCount) {
    Warning("Too many Trace Effect blocks: %i", id);
    return nullptr;
  }
  if (TraceEffectData* mapped = blocks.GetSlot(idMap[id])) return mapped;
  const int slot = blocks.Add();
  TraceEffectData* block = blocks.GetSlot(slot);
  idMap[id] = slot;
  // The lookup falls back on the global device when no draw target is set. Without any device, or
  // with an empty name, the block keeps a null texture.
  RVM_Gfx* gfx = g_TraceGfx ? g_TraceGfx : g_Gfx;
  if (gfx && texture && *texture) block->texture = gfx->FindCatalogueTexture(texture);
  block->traceId = id;
  if (params) block->params = *params;
  return block;
}

const TraceEffectData* TraceEffectSet::GetBlockOfId(int id) const {
  if (id < 0 || id >= idCount) return nullptr;
  return blocks.GetSlot(idMap[id]);
}

void TraceEffectSet::AddTracePoint(const char* texture, int id, int column, const Vec3& p, float span,
                                   float remaining, const TraceEffectParams* params) {
  TraceEffectData* block = BlockFor(texture, id, params);
  if (!block) return;
  if (column < 0 || column > 3) {
    Warning("Trace Effect column out of range: %i", column);
    return;
  }
  block->AddPosition(column, p, span, remaining);
}

void TraceEffectSet::AddTracePointEx(const char* texture, int id, int column, const Vec3& p, const Vec3& d,
                                     float w, float span, float remaining, const TraceEffectParams* params) {
  if (id < 0 || id >= idCount) {
    Warning("Too many Trace Effect blocks: %i", id);
    return;
  }
  if (column < 0 || column > 2) {
    Warning("Trace Effect column out of range: %i", column);
    return;
  }
  // Must be asked before BlockFor, which maps the id and so makes the block look like an old one.
  const bool fresh = !blocks.GetSlot(idMap[id]);
  TraceEffectData* block = BlockFor(texture, id, params);
  Vec3 n;
  if (fresh) {
    // A first pair has no earlier point to give a direction of travel, so the edge is laid across
    // d in the XY plane. With d = (1, 0, 0) and w = 2 the offset is (0, -2, 0).
    n = Vec3{d.y * w, -d.x * w, 0.0f};
  } else {
    const int ia = block->nextPoint[column] - 1, ie = block->nextPoint[column + 1] - 1;
    // The block exists but one of the two columns has no point yet. Both edges start at p, so this
    // part of the ribbon begins as a tip.
    if (ia < 0 || ie < 0) {
      block->AddPosition(column, p, span, remaining);
      block->AddPosition(column + 1, p, span, remaining);
      return;
    }
    const Vec3 A = block->points[size_t(ia)].positions[column];
    const Vec3 E = block->points[size_t(ie)].positions[column + 1];
    // Travel is measured from the middle of the last pair. Under 0.1 units (0.01 squared) the
    // direction would be unsteady, so no point is added.
    const Vec3 delta = p - (A + E) * 0.5f;
    if (Dot(delta, delta) < 0.01f) return;
    const Vec3 cross = Cross(d, delta);
    const float length = Length(cross);
    if (length > 0.0f) n = cross * (w / length);
    // The cross product can point to either side. Turning it to agree with the last pair keeps
    // each column on its own edge, so the ribbon does not cross over itself.
    if (Dot(E - A, n) < 0.0f) n = n * -1.0f;
  }
  block->AddPosition(column, p - n, span, remaining);
  block->AddPosition(column + 1, p + n, span, remaining);
}

void TraceEffectSet::Update(float dt) {
  // The list is held in place while finished blocks are deleted from it.
  blocks.Fix();
  const int count = blocks.GetCount();
  for (int i = 0; i < count; ++i) {
    TraceEffectData* block = blocks.GetAt(i);
    // Deleted entries can leave gaps while the list is fixed, hence the test for null.
    if (!block || !block->Update(dt)) continue;
    const int slot = blocks.GetIdAt(i);
    // An id that feeds a newer block meanwhile (after EndAll) keeps feeding it.
    if (block->traceId >= 0 && block->traceId < idCount && idMap[block->traceId] == slot) idMap[block->traceId] = -1;
    blocks.Delete(slot);
  }
  blocks.Unfix();
}

// Only the map is cleared. The blocks keep their points and go on ageing in Update until they
// finish there.
void TraceEffectSet::EndAll() { std::fill(idMap, idMap + idCount, -1); }

void TraceEffectSet::Clear() {
  blocks.Clear();
  EndAll();
}

void TraceEffectSet::Draw() {
  if (blocks.GetCount() == 0) return;
  RVM_Gfx* gfx = g_TraceGfx;
  RVM_VertexList* vertices = g_TraceVertices;
  if (!gfx || !vertices) return;
  // The points are world positions.
  gfx->SetWorldMatrix(0, RVM_Matrix::Identity());
  // Cull mode and depth writing are read before they are changed, and set back after the last
  // block.
  const int cull = gfx->GetRequestedCullMode();
  gfx->SetCullMode(0);
  gfx->DisableLighting();
  const bool zWrite = gfx->GetRequestedZWrite();
  gfx->SetZWriteEnable(false);
  for (int i = 0; i < blocks.GetCount(); ++i) blocks.GetAt(i)->Draw(gfx, vertices);
  gfx->SetZWriteEnable(zWrite);
  gfx->SetCullMode(cull);
  gfx->RestoreLighting();
  // Each block sets its own blend mode, so the loop ends with whichever came last. This leaves
  // mode 9 behind, whatever was set before the call.
  gfx->SetBlendMode(9, 0);
}

int TraceEffectSet::GetPointCount() const {
  int n = 0;
  for (int i = 0; i < blocks.GetCount(); ++i) n += blocks.GetAt(i)->GetPointCount();
  return n;
}
