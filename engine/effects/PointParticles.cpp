/*
 * Turns a time, a particle index and a table of random numbers into point-sprite vertices for
 * eight shapes, and draws each shape as soon as it is written. A draw method clamps its count to
 * the capacity, locks the buffer through LockVertices, fills it in a loop and passes the same
 * count to Finish, which unlocks, sets the point size and draws. Init has to run first, since it
 * sets the device, the capacity and the table. After Release the capacity is 0, so the shapes come
 * out empty.
 */
#include "engine/effects/PointParticles.h"

#include <algorithm>
#include <cmath>

#include "core/Random.h"
#include "engine/gfx/RVM_Gfx.h"

// The shapes' arithmetic, in a namespace of its own so that other sources built in one batch
// with this one keep their own helpers of the same names.
namespace point_shapes {

// A full turn as the shapes use it.
constexpr float kTurn = 6.2832f;

// Sine, cosine and exponential in double precision on single-precision arguments.
float Sin(float x) { return float(std::sin(double(x))); }
float Cos(float x) { return float(std::cos(double(x))); }
float Exp(float x) { return float(std::exp(double(x))); }

// Rounded half away from zero, limited to a byte.
uint32_t RoundByte(float v) {
  float r = v < 0.0f ? v - 0.5f : v + 0.5f;
  // The negated test also sends a NaN to 0, and the limit is tested before the cast, so a value
  // too large for the integer type is never converted. 127.5 gives 128, 300 gives 255 and -0.3
  // gives 0.
  if (!(r > 0.0f)) return 0;
  return r >= 255.0f ? 255u : uint32_t(r);
}

uint32_t Channel(uint32_t colour, int shift) { return (colour >> shift) & 0xFFu; }
uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }

// The colour of a line at parameter u in [0, 1]: from c2 to c1 while darkening by f.
uint32_t LineColour(float u, float f, uint32_t c1, uint32_t c2) {
  // The eighth power keeps c2 near the start of the line: w is 1 at u = 0, about 0.43 at 0.1 and
  // about 0.1 at 0.25, so the rest is nearly pure c1. The factor f dims red, green and blue only;
  // alpha stays that of c1.
  float w = std::pow(1.0f - u, 8.0f);
  uint32_t rgb[3];
  for (int i = 0; i < 3; ++i) {
    const int shift = 16 - 8 * i;
    rgb[i] = RoundByte((float(Channel(c1, shift)) * (1.0f - w) + float(Channel(c2, shift)) * w) * f);
  }
  return Pack(Channel(c1, 24), rgb[0], rgb[1], rgb[2]);
}

// The flame and smoke colour at age a: c1 turning to c2.
uint32_t AgeColour(float a, uint32_t c1, uint32_t c2) {
  // The weights are fixed-point fractions with 65536 for one. The largest product, 255 * 65536,
  // still fits in 32 bits.
  const uint32_t p = uint32_t(std::clamp((1.0f - a) * 65536.0f, 0.0f, 65536.0f));
  const uint32_t q = uint32_t(std::clamp(a * 65536.0f, 0.0f, 65536.0f));
  uint32_t rgb[3];
  for (int i = 0; i < 3; ++i) {
    const int shift = 16 - 8 * i;
    // Each product drops its fraction separately, so white turning to white at a = 0.5 gives 127 +
    // 127 = 254.
    rgb[i] = std::min(255u, ((Channel(c1, shift) * p) >> 16) + ((Channel(c2, shift) * q) >> 16));
  }
  return Pack(Channel(c1, 24), rgb[0], rgb[1], rgb[2]);
}

uint32_t WithAlpha(uint32_t colour, uint32_t alpha) { return (colour & 0x00FFFFFFu) | (alpha << 24); }

// A count of lives as an integer; a time that no float count can hold counts as 0.
int64_t Lives(float value) { return std::isfinite(value) && std::fabs(value) < 1.0e15f ? int64_t(value) : 0; }

// value modulo m into [0, m), m > 0.
float Wrap(float value, float m) {
  if (!std::isfinite(value)) return 0.0f;
  float r = float(std::fmod(double(value), double(m)));
  // fmod keeps the sign of its first argument: -0.2 modulo 0.5 is -0.2 and becomes 0.3 here. A
  // tiny negative remainder can round up to m itself, which the next line turns into 0 to keep the
  // range half open.
  if (r < 0.0f) r += m;
  return r >= m ? 0.0f : r;
}

// u = i / (count - 1), 0 for a line of one particle.
float LineParameter(int i, int count) { return count > 1 ? float(i) / float(count - 1) : 0.0f; }

// A zero vector comes back unchanged instead of being divided by zero. A shape whose axis it is
// then loses its extent along that axis.
Vec3 Unit(const Vec3& v) {
  float length = Length(v);
  return length > 0.0f ? v / length : v;
}

}  // namespace point_shapes

namespace pps = point_shapes;

namespace {

// The count points of a wavy line from P back along Xn over length, swinging by amplitude
// along side as it goes, coloured from c1 to c2 along it.
void WavyLine(RVM_PointVertex* v, int count, const Vec3& P, const Vec3& side, float amplitude, const Vec3& Xn,
              float length, float time, uint32_t c1, uint32_t c2) {
  for (int i = 0; i < count; ++i) {
    const float u = pps::LineParameter(i, count);
    // The sine runs through one full wave over the line. Time is added to the phase, so the
    // picture repeats every second and the crests travel towards P.
    const Vec3 p = P + pps::Sin(pps::kTurn * (u + time)) * amplitude * side - length * u * Xn;
    v[i] = {p.x, p.y, p.z, pps::LineColour(u, 1.0f - u * u, c1, c2)};
  }
}

}  // namespace

PointParticles::PointParticles() = default;

PointParticles::~PointParticles() { Release(); }

// The format, primitive type and point settings go into the list before its buffer is created. The
// capacity is set first because the buffer and the random table are both sized by it.
void PointParticles::Init(RVM_Gfx* graphics) {
  gfx = graphics;
  capacity = kCapacity;
  list.SetFormat(RVM_PointVertex::kFvf);
  list.SetPrimitiveType(D3DPT_POINTLIST);
  list.points = true;
  // Direct3D divides a point's size by the square root of A + B * d + C * d * d at distance d and
  // multiplies it by the viewport height. With these factors the size falls off almost exactly
  // with distance: at d = 10 the root is about 31.6, so size 1 in a view 1080 pixels high covers
  // about 34 pixels. The small A keeps the sum above zero at d = 0.
  list.pointScaleA = 0.001f;
  list.pointScaleB = 0.0f;
  list.pointScaleC = 10.0f;
  // 256 pixels, or the device's largest point when it draws none that large: the device
  // would lower the request to it at every draw, with a warning each time.
  list.pointMaxSize = std::fmin(256.0f, std::fmax(graphics->GetDeviceCaps().MaxPointSize, 1.0f));
  list.pointMinSize = 4.0f;
  list.pointSize = 32.0f;
  list.pointSpriteEnable = 1;
  list.pointScaleEnable = 1;
  gfx->CreateVertexList(&list, capacity, -1, true);
  gfx->CreateTexture(&falloffTexture, kFalloffSize, kFalloffSize, 4, -1, 1);
  CreateFalloffTexture();
  randomTable = std::make_unique<float[]>(size_t(capacity));
  // Random masks its index with kCapacity - 1, so the table must hold exactly kCapacity entries
  // and that number must stay a power of two. The values run from 0 to 1; the very largest draws
  // round up to 1 in single precision.
  for (int m = 0; m < capacity; ++m) randomTable[size_t(m)] = float(double(RandomUInt32()) * (1.0 / 4294967296.0));
}

void PointParticles::CreateFalloffTexture() {
  D3DLOCKED_RECT locked;
  // A failed lock leaves the texture as it was created, and Init carries on with the random table.
  if (falloffTexture.LockRect(locked, 0) != 1) return;
  const int w = falloffTexture.GetWidth(), h = falloffTexture.GetHeight();
  const float r0 = float(w) / 2.0f;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The centre lies on pixel (16, 16) of the 32 by 32 texture, which gets full white. Pixel
      // (24, 16) has d = 0.5 and gets 128, pixel (0, 16) has d = 1 and gets opaque black, and the
      // corners beyond the circle get alpha 0 as well.
      const float dx = float(x - w / 2), dy = float(y - h / 2);
      const float d = std::sqrt(dx * dx + dy * dy) / r0;
      uint32_t colour = 0;
      if (d <= 1.0f) {
        const uint32_t v = uint32_t((1.0f - d) * 255.0f + 0.5f);
        colour = pps::Pack(255, v, v, v);
      }
      falloffTexture.SetPixel(x, y, colour);
    }
  falloffTexture.UnlockRect();
}

// The chosen texture is forgotten too, because it may point at the fall-off texture released here.
// The device pointer is kept.
void PointParticles::Release() {
  falloffTexture.Release();
  list.ReleaseBuffer();
  list.Reset();
  randomTable.reset();
  texture = nullptr;
  capacity = 0;
}

void PointParticles::BeginDraw() {
  // The fall-off texture stays selected after this, so GetTexture returns it until the next
  // SetTexture.
  if (!texture) texture = &falloffTexture;
  gfx->SetTexture(texture, -1, 1);
  gfx->DisableLighting();
  gfx->SetZWriteEnable(false);
}

void PointParticles::EndDraw() {
  gfx->RestoreLighting();
  // Depth writes are switched on whatever their state was before BeginDraw.
  gfx->SetZWriteEnable(true);
}

RVM_PointVertex* PointParticles::LockVertices(int count) {
  if (count <= 0) return nullptr;
  return static_cast<RVM_PointVertex*>(list.Lock(count));
}

// Unlocks under the same condition as LockVertices locks, so count must be the one passed there.
// The buffer has to be unlocked before the device draws from it.
void PointParticles::Finish(int count, float pointSize) {
  if (count > 0) list.Unlock();
  lastCount = std::max(count, 0);
  list.pointSize = pointSize;
  BeginDraw();
  gfx->DrawVertexList(&list, 0, lastCount);
  EndDraw();
}

// The period s and the starting phase come from two table entries, so the particles don't renew in
// step. With entries 0.5 and 0.25 and t = 1.5, s is 0.6 and T is 1.65: T / s is 2.75, which makes
// 2 completed lives and an age of 0.75.
void PointParticles::Cycle(int i, float t, float& age, int64_t& lives) const {
  const float s = 0.5f + 0.2f * Random(i);
  const float T = s * Random(i + 1) + t;
  lives = pps::Lives(T * (1.0f / s));
  age = pps::Wrap(T, s) * (1.0f / s);
}

// The sum of a sway and a fixed offset. The sway makes 1 to 4 turns in a life with an amplitude of
// up to 0.3, and the offset lies between -1.5 and 1.5. The direction shifts each table index by
// one, which gives the two axes different values.
float PointParticles::Drift(int64_t J, int direction, float a) const {
  const int d = direction;
  return pps::Sin(pps::kTurn * a * (1.0f + 3.0f * Random(J + 2 + d)) + pps::kTurn * Random(J + 4 + d)) * 0.3f *
             Random(J + 12 + d) +
         1.5f * (2.0f * Random(J + 8 + d) - 1.0f);
}

void PointParticles::DrawRising(bool smoke, const Vec3& P, const Vec3& X, const Vec3& Z, float time, int count,
                                uint32_t c1, uint32_t c2, float size, int k, float sx, float sz) {
  const int n = std::clamp(count, 0, capacity);
  const Vec3 V = Cross(X, Z);
  // The slowed clock stretches the life of 0.5 to 0.7 to about 0.83 to 1.17 seconds.
  const float t = 0.6f * time;
  RVM_PointVertex* v = LockVertices(n);
  for (int i = 0; i < n; ++i) {
    float a;
    int64_t c;
    Cycle(i, t, a, c);
    // Adding the completed lives moves the particle to other table entries at each rebirth, so it
    // takes a new path. The offset k shifts the paths between instances, while Cycle uses i alone
    // and so gives them all the same timing.
    const int64_t J = i + c + k;
    // A flame's sway opens with its age and dies away; smoke drifts a fifth as far, evenly.
    float d1, d2;
    if (smoke) {
      const float A = (0.4f + 0.2f * Random(J + 7)) * sx * 0.2f;
      d1 = Drift(J, 0, a) * A;
      d2 = Drift(J, 1, a) * A;
    } else {
      // The root is 0 at birth, so each flame particle starts on the axis through P, whereas smoke
      // is already spread out when it appears.
      const float A = std::sqrt(a) * (0.4f + 0.2f * Random(J + 7)) * sx;
      d1 = Drift(J, 0, a) * A * pps::Exp(-(2.0f + 2.5f * Random(J + 10)) * a);
      d2 = Drift(J, 1, a) * A * pps::Exp(-(2.0f + 2.5f * Random(J + 11)) * a);
    }
    const float h = (0.5f + 0.4f * Random(J + 6)) * sz * a;
    const Vec3 p = P + d1 * X + d2 * V + h * Z;
    const uint32_t colour = pps::AgeColour(a, c1, c2);
    const float alpha = float(pps::Channel(colour, 24));
    // Both fades are 0 at birth and at death, which hides the jump back to the start. Smoke peaks
    // at about 0.91 of its alpha near age 0.3, flame at about 0.81 near age 0.15.
    const float fade = smoke ? (1.0f - pps::Exp(-5.0f * a)) * (1.0f - a) * 1.6666666f
                             : (1.0f - pps::Exp(-20.0f * a)) * (1.0f - a);
    v[i] = {p.x, p.y, p.z, pps::WithAlpha(colour, pps::RoundByte(alpha * fade))};
  }
  Finish(n, size * sx);
}

void PointParticles::DrawFlame(const Vec3& P, const Vec3& X, const Vec3& Z, float time, int count, uint32_t c1,
                               uint32_t c2, float size, int k, float sx, float sz) {
  DrawRising(false, P, X, Z, time, count, c1, c2, size, k, sx, sz);
}

void PointParticles::DrawHelix(const Vec3& P, const Vec3& Z, float time, int count, uint32_t c1, uint32_t c2,
                               float size, float sx, float sz) {
  const int n = std::clamp(count, 0, capacity);
  // N1 is a horizontal unit vector at right angles to Z. A vertical Z has no horizontal part to
  // turn, so the x axis stands in and a division by zero is avoided.
  Vec3 N1{1.0f, 0.0f, 0.0f};
  const float planar = Z.x * Z.x + Z.y * Z.y;
  if (planar > 0.0f) N1 = Vec3{Z.y, -Z.x, 0.0f} / std::sqrt(planar);
  const Vec3 N2 = Cross(N1, Z);
  RVM_PointVertex* v = LockVertices(n);
  for (int i = 0; i < n; ++i) {
    float a;
    int64_t lives;
    Cycle(i, time, a, lives);
    // The radius opens quickly and then more slowly, reaching about 0.63 of sx at the end of a
    // life. Each particle makes one turn in its life on top of the whole shape's turn per second.
    const float rho = (1.0f - pps::Exp(-a)) * sx;
    const float phi = pps::kTurn * a + pps::kTurn * time;
    const Vec3 p = P + rho * pps::Sin(phi) * N1 + rho * pps::Cos(phi) * N2 + sz * a * Z;
    v[i] = {p.x, p.y, p.z, pps::LineColour(a, 1.0f - a, c1, c2)};
  }
  Finish(n, 2.0f * size * sx);
}

void PointParticles::DrawSnake(const Vec3& P, const Vec3& X, const Vec3& Z, float time, int count, uint32_t c1,
                               uint32_t c2, float size, float sx, float sz) {
  const int n = std::clamp(count, 0, capacity);
  const Vec3 Xn = pps::Unit(X);
  const Vec3 W = Cross(Z, Xn);
  // Here sx is the sideways swing and sz the length of the body. With n = 0 the pointer is null,
  // but the loop never uses it.
  WavyLine(LockVertices(n), n, P, W, sx, Xn, sz, time, c1, c2);
  Finish(n, 2.0f * size * sx);
}

void PointParticles::DrawWave(const Vec3& P, const Vec3& X, const Vec3& Z, float time, int count, uint32_t c1,
                              uint32_t c2, float size, float sx, float sy, float sz) {
  const int n = std::clamp(count, 0, capacity);
  // The early returns below skip Finish, so the count has to be cleared here.
  lastCount = 0;
  if (sx == 0.0f || sz == 0.0f) return;
  // Mirrored scales give the same grid; a grid without rows draws nothing.
  const double rows = std::sqrt(double(n) * std::fabs(double(sz) / double(sx)));
  // The negated test also catches a NaN. Refusing more rows than points keeps q at 1 or more, and
  // m * q never exceeds n.
  if (!(rows >= 1.0) || rows > double(n)) return;
  const int m = int(rows);
  const int q = n / m;
  const Vec3 Xn = pps::Unit(X);
  const Vec3 W = Cross(Z, Xn);
  RVM_PointVertex* v = LockVertices(m * q);
  for (int j = 0; j < m; ++j) {
    const float row = float(j - m / 2) / float(m);
    for (int c = 0; c < q; ++c) {
      const float u = pps::LineParameter(c, q);
      const Vec3 p = P + pps::Sin(pps::kTurn * (u + time)) * sy * Z + row * sz * W - u * sx * Xn;
      v[j * q + c] = {p.x, p.y, p.z, pps::LineColour(u, 1.0f - u * u, c1, c2)};
    }
  }
  Finish(m * q, 2.0f * size * sz);
}

void PointParticles::DrawJelly(const Vec3& P, const Vec3& X, const Vec3& Z, float time, int count, uint32_t c1,
                               uint32_t c2, float size, float sx, float sy, float sz) {
  const int n = std::clamp(count, 0, capacity);
  // A fifth of the points form the wavy stem and the others the bell: 256 split into 51 and 205.
  const int stem = n / 5;
  const Vec3 Xn = pps::Unit(X);
  const Vec3 W = Cross(Z, Xn);
  RVM_PointVertex* v = LockVertices(n);
  WavyLine(v, stem, P, Z, sy, Xn, sx, time, c1, c2);
  for (int j = 0; j < n - stem; ++j) {
    const float s = 0.3f + 0.1f * Random(j);
    const float T = s * Random(j + 1) + time;
    const int64_t c = pps::Lives(T * (1.0f / s));
    const float a = pps::Wrap(T, s) * (1.0f / s);
    const int64_t J = j + c;
    const float phi = pps::kTurn * Random(J + 2);
    // Squaring crowds the points towards the rim: a table value of 0.5 already gives 0.75 of the
    // radius.
    const float e = 1.0f - Random(J + 3);
    const float rho = sz * a * (1.0f - e * e);
    const Vec3 p = P + rho * pps::Sin(phi) * Z + rho * pps::Cos(phi) * W - (a * a * sx * 0.33333334f) * Xn;
    v[stem + j] = {p.x, p.y, p.z, pps::LineColour(a, 1.0f - a * a, c1, c2)};
  }
  Finish(n, 2.0f * size * sz);
}

void PointParticles::DrawFirework(const Vec3& P, const Vec3& X, const Vec3& Z, float time, int count, uint32_t c1,
                                  uint32_t c2, float size, int k, float sx, float sz) {
  const int n = std::clamp(count, 0, capacity);
  const Vec3 Xn = pps::Unit(X);
  const Vec3 W = Cross(Z, Xn);
  // All particles share one age, so the burst restarts every second, with the same directions
  // because the table offset doesn't depend on time.
  const float phi = pps::Wrap(time, 1.0f);
  const float g = 1.0f - pps::Exp(-phi);
  const float w = std::pow(1.0f - phi, 4.0f);
  uint32_t rgb[3];
  for (int i = 0; i < 3; ++i) {
    const int shift = 16 - 8 * i;
    const float mixed = float(pps::Channel(c2, shift)) * (1.0f - w) + float(pps::Channel(c1, shift)) * w;
    rgb[i] = pps::RoundByte(mixed * (1.0f - phi * phi));
  }
  const uint32_t colour = pps::Pack(pps::Channel(c1, 24), rgb[0], rgb[1], rgb[2]);
  const int64_t base = int64_t(256.0f * Random(k));
  RVM_PointVertex* v = LockVertices(n);
  for (int i = 0; i < n; ++i) {
    const int64_t b = i + base;
    const float theta = pps::kTurn * Random(b + 1);
    const float rho = Random(b + 2);
    const float psi = pps::kTurn * 0.5f * Random(b + 3);
    const float r = g * rho;
    // The cosine of an angle between 0 and half a turn runs from 1 to -1, so the burst spreads
    // both ways along X by sz, and around X by sx.
    const Vec3 p = P + r * sx * pps::Cos(theta) * W + r * sx * pps::Sin(theta) * Z + r * sz * pps::Cos(psi) * Xn;
    v[i] = {p.x, p.y, p.z, colour};
  }
  Finish(n, 0.2f * size * sx);
}

void PointParticles::DrawSplash(const Vec3& P, const Vec3& X, const Vec3& Z, float time, int count, uint32_t c1,
                                float size, int k, float sx) {
  const int n = std::clamp(count, 0, capacity);
  const Vec3 V = Cross(X, Z);
  const float phi = pps::Wrap(time, 1.0f);
  // Each of the four jets gets the same number of points and the remainder is dropped: a count of
  // 10 draws 8.
  const int q = n / 4;
  const int64_t F = 4 * int64_t(k) + 2, G = 4 * int64_t(q) * k + 5;
  const uint32_t colour = pps::WithAlpha(c1, pps::RoundByte(float(pps::Channel(c1, 24)) * (1.0f - phi * phi)));
  RVM_PointVertex* v = LockVertices(4 * q);
  for (int jet = 0; jet < 4; ++jet) {
    const float thetaJet = pps::kTurn * Random(F + jet - 1);
    // The jet leans up to 120 degrees away from Z, so some jets start downwards.
    const float psiJet = 2.0944023f * Random(F + jet);
    const float K = Random(F + jet + 1);
    for (int p = 0; p < q; ++p) {
      const int64_t e = G + int64_t(jet) * q + p;
      const float theta = thetaJet + 0.5f * (2.0f * Random(e - 1) - 1.0f);
      const float psi = psiJet + 0.5f * (2.0f * Random(e) - 1.0f);
      const float rho = K * (0.75f + 0.5f * Random(e + 1));
      // Straight flight along the jet plus a fall that grows with the square of the age. Where rho
      // * cos(psi) is 0.25, the particle climbs to 0.0625 * sx at half time and is back at its
      // starting height at the end.
      const Vec3 at = P + sx * rho * phi * pps::Cos(theta) * X + sx * rho * phi * pps::Sin(theta) * V +
                      sx * (rho * phi * pps::Cos(psi) - 0.25f * phi * phi) * Z;
      v[jet * q + p] = {at.x, at.y, at.z, colour};
    }
  }
  Finish(4 * q, 0.2f * size * sx);
}

void PointParticles::DrawSmoke(const Vec3& P, const Vec3& X, const Vec3& Z, float time, int count, uint32_t c1,
                               uint32_t c2, float size, int k, float sx, float sz) {
  DrawRising(true, P, X, Z, time, count, c1, c2, size, k, sx, sz);
}
