#pragma once
// The configuration form of a one-dimensional curve, shared by every loader that binds a
// value to a curve: the key followed by "_t" holds explicit tangents
// (time, value, out | in, time, value, out | ... | in, time, value), else the key itself holds
// time/value pairs whose tangents are computed.

#include "core/BezierSpline.h"
#include "core/ConfigFileReader.h"
#include "core/Error.h"

// A curve key holds at most this many numbers.
constexpr int kMaxSplineKeyNumbers = 1024;

// Reads the curve from key + "_t" or key of the entry (entry, i and j as the reader's getters
// take them). False when neither key is present (the curve is left as it was). A malformed
// curve is reported through reporter's Error, naming name: "Invalid 1-dim bezier spline (%s)",
// "Invalid order in 1-dim bezier spline '%s'".
bool ReadSplineKeys(ConfigFileReader& reader, const char* name, BezierSpline<float>& curve, const char* key,
                    int entry, int i, int j, ErrorClass& reporter);
