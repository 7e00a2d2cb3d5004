/*
 * Independent helpers for paths, bounded copies, version texts, fatal messages and cloning. The
 * version query widens the two build constants into the caller's fixed arrays and then splits the
 * widened version text into numbers, so those numbers come from the text after any shortening. The
 * path helpers share one search for the last separator, whose -1 for "none" lets the file name
 * start at offset 0.
 */
#include "core/Utilities.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "core/DynamicObject.h"
#include "core/Error.h"

#ifndef BRASK_VERSION
#error "BRASK_VERSION must be set by the build (the project's version)"
#endif

namespace {

constexpr const char* kProductName = "Brask";
constexpr const char* kProductVersion = BRASK_VERSION;
// The version texts keep at most this many characters.
constexpr int kMaxVersionText = 254;

// Position of the last path separator, -1 when there is none.
int LastSeparator(const char* path) {
  int last = -1;
  for (int i = 0; path[i]; ++i)
    if (path[i] == '\\' || path[i] == '/') last = i;
  return last;
}

bool CopyVersionText(const char* text, char16_t* out) {
  if (!text || !text[0]) return false;
  wString wide(text);
  int n = wide.GetLength() < kMaxVersionText ? wide.GetLength() : kMaxVersionText;
  for (int i = 0; i < n; ++i) out[i] = wide.CStr()[i];
  out[n] = 0;
  return true;
}

// Text that does not start with a number, or is empty, gives 0, as strtod does. The limits are
// tested before the cast because converting a double outside the int32_t range is undefined.
int32_t RoundToInt32(const std::string& digits) {
  double value = std::strtod(digits.c_str(), nullptr);
  if (std::isnan(value)) return 0;
  value = std::round(value);
  if (value <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (value >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

}  // namespace

String GetFileNamePart(const char* path) {
  if (!path) return String();
  return String(path + LastSeparator(path) + 1);
}

String GetDirectoryPart(const char* path) {
  if (!path) return String();
  int last = LastSeparator(path);
  // A separator at position 0 also gives an empty result: "/save" has no directory part here, not
  // "/".
  if (last <= 0) return String();
  return String(std::string(path, last).c_str());
}

// With size 10 the limit is 8: a text of 8 characters fits and returns 9, one of 9 is cut to 8 and
// returns 1. An empty text returns 1 as well, so 1 alone does not prove a cut.
int CopyStringBounded(const char* source, char* destination, int size) {
  if (!source || !destination || size <= 0) return -1;
  // size 1 leaves room for the terminator alone.
  int limit = size >= 2 ? size - 2 : 0;
  for (int i = 0;; ++i) {
    if (i == limit) {
      destination[i] = 0;
      return source[i] == 0 ? i + 1 : 1;
    }
    destination[i] = source[i];
    if (source[i] == 0) return i + 1;
  }
}

void SplitVersionText(const char16_t* text, int32_t version[4]) {
  for (int i = 0; i < 4; ++i) version[i] = 0;
  if (!text) return;
  int field = 0;
  std::string part;
  // The terminator counts as a separator, so the last part is stored too. "2.10b;7" gives 2, 10,
  // 7, 0, and text after a fourth field is ignored.
  for (const char16_t* c = text; field < 4; ++c) {
    if (*c == 0 || *c == u',' || *c == u'.' || *c == u';') {
      version[field++] = RoundToInt32(part);
      part.clear();
      if (*c == 0) break;
    } else if (*c != u' ' && *c != u'\t') {
      // Anything but ASCII cannot be part of a number; keep it as a character that stops one.
      part += *c < 128 ? static_cast<char>(*c) : '?';
    }
  }
}

bool GetProductVersionInfo(ProductVersionInfo& out) {
  if (!CopyVersionText(kProductName, out.productName)) return false;
  if (!CopyVersionText(kProductVersion, out.productVersion)) return false;
  SplitVersionText(out.productVersion, out.version);
  return true;
}

void FatalExit(const char* message) {
  const char* text = message ? message : "";
  std::fputs(text, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  // The text goes in as an argument, so a percent sign in the message is not taken for a
  // conversion.
  RaiseError("%s", text);
}

rkDynamicObject* CloneDynamicObject(const rkDynamicObject* object) {
  if (!object) return nullptr;
  // The unique_ptr frees the new object if CopyTo throws; ownership passes to the caller only at
  // release.
  std::unique_ptr<rkDynamicObject> copy(object->Create());
  object->CopyTo(*copy);
  return copy.release();
}
