/*
 * Walks zero-terminated text one code point at a time in either direction, putting U+FFFD in place
 * of what cannot be decoded. Towards UTF-16, a lead byte fixes how many bytes follow and the range
 * of the second, and the units gather in a vector before they go to the output string. Towards
 * UTF-8, surrogate pairs are joined first and each code point is then encoded by its size. Neither
 * direction stops at bad input, and a null text gives an empty result.
 */
#include "core/Utf8.h"

#include <vector>

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Expects a code point that is no surrogate and not above U+10FFFF, since it checks neither;
// WideToUtf8 sees to both. U+20AC takes the three-byte branch: E2, 82, AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

}  // namespace

bool Utf8ToWide(const char* text, wString& out) {
  out.Free();
  if (!text || !*text) return true;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  std::vector<char16_t> units;
  bool valid = true;
  size_t i = 0;
  while (s[i]) {
    unsigned char lead = s[i];
    if (lead < 0x80) {
      units.push_back(lead);
      ++i;
      continue;
    }
    // The well-formed ranges of the second byte depend on the lead byte (this rejects
    // overlong forms, surrogates and values above U+10FFFF); later bytes are 80..BF.
    int extra;
    unsigned char low = 0x80, high = 0xBF;
    char32_t c;
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
      c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      c = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      c = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      units.push_back(kReplacement);
      valid = false;
      ++i;
      continue;
    }
    // On a bad byte j stays on that byte, so it is read again as a lead: E2 82 41 gives one U+FFFD
    // and then 'A'. As j starts past the lead, every round moves forward.
    size_t j = i + 1;
    bool complete = true;
    for (int k = 0; k < extra; ++k, ++j) {
      unsigned char b = s[j];
      unsigned char lo = k == 0 ? low : 0x80, hi = k == 0 ? high : 0xBF;
      if (b < lo || b > hi) {  // also stops at the terminator
        complete = false;
        break;
      }
      c = (c << 6) | (b & 0x3F);
    }
    if (!complete) {
      // The maximal valid prefix of the sequence is replaced by one U+FFFD.
      units.push_back(kReplacement);
      valid = false;
      i = j;
      continue;
    }
    if (c >= 0x10000) {
      // Taking off 0x10000 leaves 20 bits, ten for each surrogate: U+1F600 leaves 0xF600, giving
      // D83D and DE00.
      c -= 0x10000;
      units.push_back(char16_t(0xD800 | (c >> 10)));
      units.push_back(char16_t(0xDC00 | (c & 0x3FF)));
    } else {
      units.push_back(char16_t(c));
    }
    i = j;
  }
  // The assignment below gets a bare pointer, so the text needs its own terminator.
  units.push_back(0);
  out = units.data();
  return valid;
}

std::string WideToUtf8(const char16_t* text) {
  std::string out;
  if (!text) return out;
  for (size_t i = 0; text[i]; ++i) {
    char32_t c = text[i];
    // Reading text[i + 1] stays within the text: text[i] is not the terminator, so the next unit
    // is at worst the terminator, which fails the range test.
    if (c >= 0xD800 && c <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    AppendUtf8(out, c);
  }
  return out;
}
