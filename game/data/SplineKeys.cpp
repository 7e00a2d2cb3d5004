/*
 * Reads a curve of time/value keys from one of two list forms, builds it in a local spline, checks
 * the order of the times and only then hands it to the caller. A false result covers both an
 * absent curve and a refused one; only the refused one is reported.
 */
#include "game/data/SplineKeys.h"

#include <vector>

bool ReadSplineKeys(ConfigFileReader& reader, const char* name, BezierSpline<float>& curve, const char* key,
                    int entry, int i, int j, ErrorClass& reporter) {
  // One number more than allowed tells a list that is too long from one that fits.
  std::vector<float> numbers(size_t(kMaxSplineKeyNumbers) + 1);
  String tangentKey(key);
  tangentKey += "_t";
  // Failures return before the final assignment, so the caller's curve stays intact; its
  // interpolation and loop settings are carried over.
  BezierSpline<float> read;
  read.interpolation = curve.interpolation;
  read.loop = curve.loop;
  read.loopEnd = curve.loopEnd;
  int n = reader.GetFloatList(tangentKey.CStr(), numbers.data(), kMaxSplineKeyNumbers + 1, entry, i, j);
  bool computeTangents = false;
  if (n > 0) {
    // The first and last key take three numbers and those between take four, so a list has 4 *
    // keys - 2 numbers: 6 for two keys, 10 for three.
    if (n > kMaxSplineKeyNumbers || n < 6 || n % 4 != 2) {
      reporter.Error("Invalid 1-dim bezier spline (%s)", name);
      return false;
    }
    int count = (n + 2) / 4;
    read.Resize(count);
    const float* v = numbers.data();
    BezierSpline<float>::Key& first = read.GetKey(0);
    first.time = v[0];
    first.value = v[1];
    first.outTangent = v[2];
    v += 3;
    for (int k = 1; k < count; ++k, v += 4) {
      BezierSpline<float>::Key& next = read.GetKey(k);
      next.inTangent = v[0];
      next.time = v[1];
      next.value = v[2];
      // The last key has no out tangent; with 10 numbers v[3] would be the eleventh.
      if (k + 1 < count) next.outTangent = v[3];
    }
  } else {
    n = reader.GetFloatList(key, numbers.data(), kMaxSplineKeyNumbers + 1, entry, i, j);
    if (n == 0) return false;
    if (n > kMaxSplineKeyNumbers || n % 2 != 0) {
      reporter.Error("Invalid 1-dim bezier spline (%s)", name);
      return false;
    }
    read.Resize(n / 2);
    for (int k = 0; k < n / 2; ++k) {
      read.GetKey(k).time = numbers[size_t(2 * k)];
      read.GetKey(k).value = numbers[size_t(2 * k + 1)];
    }
    computeTangents = true;
  }
  for (int k = 1; k < read.GetKeyCount(); ++k) {
    // Equal times pass; only a step backwards is refused.
    if (read.GetKey(k).time < read.GetKey(k - 1).time) {
      reporter.Error("Invalid order in 1-dim bezier spline '%s'", name);
      return false;
    }
  }
  if (computeTangents) read.ComputeTangents(1.0f);
  curve = read;
  return true;
}
