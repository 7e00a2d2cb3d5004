/*
 * Evaluates a colour track at a given time and moves it to and from a file. Evaluate brings the
 * time into the range of the keys, by wrapping or by holding an end key, then searches for the two
 * neighbouring keys and blends them. The search relies on key times that do not decrease; nothing
 * here sorts them. Write and Read must handle the fields in the same order.
 */
#include "engine/gfx/RVM_ColorSpline.h"

#include <cmath>

#include "core/File.h"

namespace {

constexpr int32_t kKeyBytes = 52;

RVM_ColorValue Lerp(const RVM_ColorValue& a, const RVM_ColorValue& b, float s) {
  return {a.r + (b.r - a.r) * s, a.g + (b.g - a.g) * s, a.b + (b.b - a.b) * s, a.a + (b.a - a.a) * s};
}

// The in-tangent points backwards, so its term is subtracted. At s = 0.5 the weights are 0.5,
// 0.125 and -0.125, so going from 0 to 1 with out = 0.4 and in = 0 gives 0.55.
float Hermite(float start, float out, float in, float end, float s) {
  float s2 = s * s, s3 = s2 * s;
  float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h11 = s3 - s2;
  return start * h00 + out * h10 - in * h11 + end * (1 - h00);
}

bool WriteColour(File& file, const RVM_ColorValue& c) {
  return file.Write(c.r) && file.Write(c.g) && file.Write(c.b) && file.Write(c.a);
}
bool ReadColour(File& file, RVM_ColorValue& c) { return file.Read(c.r) && file.Read(c.g) && file.Read(c.b) && file.Read(c.a); }

}  // namespace

RVM_ColorValue ColorSpline::Evaluate(double x) const {
  const int n = GetKeyCount();
  if (n <= 0) return {};
  const double t0 = keys[0].time;
  float t;
  if (loop) {
    double period = std::fabs(double(loopEnd) - t0);
    // A period of 0 has no place to map into: the first key holds.
    if (!(period > 0.0)) return keys[0].value;
    // With t0 = 0 and loopEnd = 10, x = 23 gives k = 2 and t = 3, while x = -3 gives k = 0 and t =
    // 7.
    double k = std::trunc(x / period);
    t = float(x < 0 ? (1 - k) * period + x + t0 : x - k * period + t0);
  } else {
    if (x <= t0) return keys[0].value;
    if (x >= keys[n - 1].time) return keys[n - 1].value;
    t = float(x);
  }
  // Index n stands for the first key met again at loopEnd.
  auto timeAt = [&](int j) { return j == n ? loopEnd : keys[j].time; };
  int lo = 0, hi = loop ? n : n - 1;
  // Guesses g from where t lies between the two times and keeps it strictly between lo and hi, so
  // each pass narrows the range. Keys at 0, 1, 2 and 10 with t = 1.5 end with lo = 1 and hi = 2.
  while (hi > lo + 1) {
    float span = timeAt(hi) - timeAt(lo);
    // Equal key times give no span to divide by: step past the lower one.
    int g = span > 0 ? lo + static_cast<int>(std::fmin((t - timeAt(lo)) / span, 1.0f) * float(hi - lo)) : lo + 1;
    if (g <= lo) g = lo + 1;
    else if (g >= hi) g = hi - 1;
    if (t >= timeAt(g)) lo = g;
    else hi = g;
  }
  const RVM_ColorKey& start = keys[lo];
  const RVM_ColorKey& end = keys[hi == n ? 0 : hi];
  float length = timeAt(hi) - start.time;
  float s = length > 0 ? (t - start.time) / length : 0.0f;
  if (interpolation < 0) return start.value;
  if (interpolation == 0) return Lerp(start.value, end.value, s);
  return {Hermite(start.value.r, start.outTangent.r, end.inTangent.r, end.value.r, s),
          Hermite(start.value.g, start.outTangent.g, end.inTangent.g, end.value.g, s),
          Hermite(start.value.b, start.outTangent.b, end.inTangent.b, end.value.b, s),
          Hermite(start.value.a, start.outTangent.a, end.inTangent.a, end.value.a, s)};
}

bool ColorSpline::Write(File& file) const {
  bool ok = file.Write(GetKeyCount()) && file.Write(interpolation) && file.Write(static_cast<unsigned char>(loop)) &&
            file.Write(static_cast<unsigned char>(tangentsComputed)) && file.Write(loopEnd);
  for (const RVM_ColorKey& key : keys) {
    if (!ok) break;
    ok = file.Write(key.time) && WriteColour(file, key.value) && WriteColour(file, key.inTangent) &&
         WriteColour(file, key.outTangent);
  }
  return ok;
}

bool ColorSpline::Read(File& file) {
  keys.clear();
  int32_t count = 0;
  unsigned char loopFlag = 0, tangentsFlag = 0;
  if (!(file.Read(count) && file.Read(interpolation) && file.Read(loopFlag) && file.Read(tangentsFlag) &&
        file.Read(loopEnd)))
    return false;
  loop = loopFlag != 0;
  tangentsComputed = tangentsFlag != 0;
  if (count <= 0) return true;
  // Multiplied in 64 bits because a large count would overflow 32, and checked before resize so
  // that a bad count allocates nothing.
  if (int64_t{count} * kKeyBytes > int64_t{file.GetCurrentSize()} - file.GetPosition()) {
    file.Error("Error reading from file (%s)", "end of file");
    return false;
  }
  keys.resize(static_cast<size_t>(count));
  for (RVM_ColorKey& key : keys)
    if (!(file.Read(key.time) && ReadColour(file, key.value) && ReadColour(file, key.inTangent) &&
          ReadColour(file, key.outTangent))) {
      keys.clear();
      return false;
    }
  return true;
}
