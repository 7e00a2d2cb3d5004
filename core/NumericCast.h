#pragma once
// Numbers read from data files made into integers: truncated toward zero, with values beyond
// the integer's range stopping at its ends and NaN reading as 0, so that no text can make the
// conversion undefined.

#include <cmath>
#include <cstdint>
#include <limits>

inline int TruncateToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int>::min();
  return int(v);
}

inline int64_t TruncateToInt64(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (v <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return int64_t(v);
}

// Rounded half away from zero, then made an int as above.
inline int RoundToInt(double v) { return TruncateToInt(std::round(v)); }
