#pragma once
// Key-framed curves over time: BezierSpline<float> carries one value per key (the "_t" curves
// of configuration attributes, effects, animation), BezierSpline3D three (camera paths,
// effect motion). Between keys a track holds the value (step), interpolates linearly or by
// cubic Hermite interpolation with the keys' tangents; a looping track runs from its last key
// back to the first one, reaching it at loopEnd.

#include <cmath>
#include <vector>

#include "core/File.h"
#include "core/Geometry.h"
#include "core/Vector.h"

// One key. inTangent is stored pointing backwards (negated): the incoming derivative of a
// segment is -inTangent of its end key. Tangents are in value units (slope times the length
// of the adjacent interval).
template <class T>
struct BezierSplineKey {
  float time = 0;
  T value{};
  T inTangent{};
  T outTangent{};
};

template <class T>
class BezierSpline {
 public:
  using Key = BezierSplineKey<T>;

  // Negative: step; 0: linear; 1 or more: Hermite.
  int interpolation = 1;
  bool loop = false;
  bool tangentsValid = false;
  // The time at which a looping track is back at its first key.
  float loopEnd = 0;

  int GetKeyCount() const { return static_cast<int>(keys.size()); }
  Key* GetKeys() { return keys.data(); }
  const Key* GetKeys() const { return keys.data(); }
  Key& GetKey(int i) { return keys[i]; }
  const Key& GetKey(int i) const { return keys[i]; }

  // Discards the keys and makes n zeroed ones.
  void Resize(int n) {
    keys.assign(n > 0 ? n : 0, Key{});
    tangentsValid = false;
  }
  // Keeps the first min(old, n) keys and zeroes the rest.
  void ResizeKeep(int n) {
    keys.resize(n > 0 ? n : 0);
    tangentsValid = false;
  }
  void Clear() {
    keys.clear();
    keys.shrink_to_fit();
    tangentsValid = false;
  }
  void CopyFrom(const BezierSpline& other) { *this = other; }

  // The track's value at time x. A track without keys gives the zero value.
  T Evaluate(float x) const;
  // The track's derivative by time at x: zero outside an open track, for a step track and
  // without keys.
  T EvaluateDerivative(float x) const;
  // Sets every key's tangents from the slopes of its two intervals; endScale scales the end
  // tangents of a track that does not loop (0 makes it flat at both ends).
  void ComputeTangents(float endScale);

  // The file record: key count, interpolation, loop flag and tangents flag (bytes), loop end,
  // then the keys field by field. A count of 0 or less has no keys. Read replaces the track;
  // a count larger than the rest of the file is reported as a read past its end.
  bool Write(File& file) const;
  bool Read(File& file);

 private:
  std::vector<Key> keys;
};

using BezierSpline3D = BezierSpline<Vec3>;

namespace bezier_detail {
inline bool WriteValue(File& file, float v) { return file.Write(v); }
inline bool WriteValue(File& file, const Vec2& v) { return file.Write(v.x) && file.Write(v.y); }
inline bool WriteValue(File& file, const Vec3& v) { return file.Write(v.x) && file.Write(v.y) && file.Write(v.z); }
inline bool ReadValue(File& file, float& v) { return file.Read(v); }
inline bool ReadValue(File& file, Vec2& v) { return file.Read(v.x) && file.Read(v.y); }
inline bool ReadValue(File& file, Vec3& v) { return file.Read(v.x) && file.Read(v.y) && file.Read(v.z); }
}  // namespace bezier_detail

template <class T>
T BezierSpline<T>::Evaluate(float x) const {
  int count = GetKeyCount();
  if (count == 0) return T{};
  const float time0 = keys[0].time;
  if (loop) {
    x = time0 + FloatModulo(std::fabs(loopEnd - time0), x);
  } else {
    if (x <= time0) return keys[0].value;
    if (x >= keys[count - 1].time) return keys[count - 1].value;
  }

  // Index count stands for the return to the first key at loopEnd.
  auto timeAt = [&](int i) { return i == count ? loopEnd : keys[i].time; };
  int i = 0;
  int e = loop ? count : count - 1;
  while (i + 1 < e) {
    // Interpolation search: guess from x's place between the times of i and e.
    float span = timeAt(e) - timeAt(i);
    float guess = (x - timeAt(i)) / span * static_cast<float>(e - i);
    int f;
    if (!(guess >= 1)) f = i + 1;
    else if (guess >= static_cast<float>(e - i - 1)) f = e - 1;
    else f = i + static_cast<int>(guess);
    if (x >= timeAt(f)) i = f;
    else e = f;
  }

  const Key& start = keys[i];
  const Key& end = keys[e == count ? 0 : e];
  float length = timeAt(e) - start.time;
  float h = length != 0 ? (x - start.time) / length : 0;
  if (interpolation < 0) return start.value;
  if (interpolation == 0) return start.value + (end.value - start.value) * h;
  float h2 = h * h;
  float h3 = h2 * h;
  float h00 = 2 * h3 - 3 * h2 + 1;
  float h10 = h3 - 2 * h2 + h;
  float h11 = h3 - h2;
  return start.value * h00 + start.outTangent * h10 - end.inTangent * h11 + end.value * (1 - h00);
}

template <class T>
T BezierSpline<T>::EvaluateDerivative(float x) const {
  const int count = GetKeyCount();
  if (count == 0 || interpolation < 0) return T{};
  const float time0 = keys[0].time;
  if (loop) {
    x = time0 + FloatModulo(std::fabs(loopEnd - time0), x);
  } else if (x < time0 || x > keys[count - 1].time || count == 1) {
    return T{};
  }
  auto timeAt = [&](int i) { return i == count ? loopEnd : keys[i].time; };
  // The interval that holds x (a plain walk: the derivative is asked for rarely).
  int i = 0;
  const int last = loop ? count : count - 1;
  while (i + 1 < last && x >= timeAt(i + 1)) ++i;
  const int e = i + 1;
  const Key& start = keys[i];
  const Key& end = keys[e == count ? 0 : e];
  const float length = timeAt(e) - start.time;
  if (length == 0) return T{};
  const float h = (x - start.time) / length;
  if (interpolation == 0) return (end.value - start.value) * (1 / length);
  // The Hermite basis functions' derivatives by h, then by time.
  const float d00 = 6 * h * h - 6 * h;
  const float d10 = 3 * h * h - 4 * h + 1;
  const float d11 = 3 * h * h - 2 * h;
  return (start.value * d00 + start.outTangent * d10 - end.inTangent * d11 - end.value * d00) * (1 / length);
}

template <class T>
void BezierSpline<T>::ComputeTangents(float endScale) {
  int count = GetKeyCount();
  if (loop && count > 0 && keys[count - 1].time > loopEnd) loopEnd = keys[count - 1].time;
  for (int i = 0; i < count; ++i) {
    Key& key = keys[i];
    bool hasPrevious = i > 0 || loop;
    bool hasNext = i < count - 1 || loop;
    // The wrap interval runs from the last key to the first one at loopEnd.
    float previousLength = i > 0 ? key.time - keys[i - 1].time : (loop ? loopEnd - keys[count - 1].time : 0);
    float nextLength = i < count - 1 ? keys[i + 1].time - key.time : (loop ? loopEnd - keys[count - 1].time : 0);
    const T& previousValue = keys[i > 0 ? i - 1 : count - 1].value;
    const T& nextValue = keys[i < count - 1 ? i + 1 : 0].value;

    // An interval that is missing or of length 0 takes the other side's slope.
    bool previousSlope = hasPrevious && previousLength != 0;
    bool nextSlope = hasNext && nextLength != 0;
    T a{}, b{};
    if (previousSlope) a = (key.value - previousValue) / previousLength;
    if (nextSlope) b = (nextValue - key.value) / nextLength;
    if (!previousSlope) a = b;
    if (!nextSlope) b = a;

    key.inTangent = T{};
    key.outTangent = T{};
    if (previousSlope) key.inTangent = (hasNext ? (a + b) * 0.5f : a) * -previousLength;
    if (nextSlope) key.outTangent = (hasPrevious ? (a + b) * 0.5f : b) * nextLength;
    if (!hasNext) key.inTangent = key.inTangent * endScale;
    if (!hasPrevious) key.outTangent = key.outTangent * endScale;
  }
  tangentsValid = true;
}

template <class T>
bool BezierSpline<T>::Write(File& file) const {
  using namespace bezier_detail;
  bool ok = file.Write(static_cast<int32_t>(keys.size())) && file.Write(static_cast<int32_t>(interpolation)) &&
            file.Write(static_cast<unsigned char>(loop ? 1 : 0)) &&
            file.Write(static_cast<unsigned char>(tangentsValid ? 1 : 0)) && file.Write(loopEnd);
  for (const Key& key : keys) {
    if (!ok) break;
    ok = file.Write(key.time) && WriteValue(file, key.value) && WriteValue(file, key.inTangent) &&
         WriteValue(file, key.outTangent);
  }
  return ok;
}

template <class T>
bool BezierSpline<T>::Read(File& file) {
  using namespace bezier_detail;
  Clear();
  int32_t count = 0, mode = 0;
  unsigned char loopFlag = 0, tangentsFlag = 0;
  if (!(file.Read(count) && file.Read(mode) && file.Read(loopFlag) && file.Read(tangentsFlag) && file.Read(loopEnd)))
    return false;
  interpolation = mode;
  loop = loopFlag != 0;
  if (count > 0) {
    // Each key is a time and three values of sizeof(T) bytes.
    int64_t needed = static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(float) + 3 * sizeof(T));
    if (needed > static_cast<int64_t>(file.GetCurrentSize()) - file.GetPosition()) {
      file.Error("Error reading from file (%s)", "end of file");
      return false;
    }
    keys.resize(count);
    for (Key& key : keys)
      if (!(file.Read(key.time) && ReadValue(file, key.value) && ReadValue(file, key.inTangent) &&
            ReadValue(file, key.outTangent))) {
        Clear();
        return false;
      }
  }
  tangentsValid = tangentsFlag != 0;
  return true;
}
