/*
 * Carries text between SDL's UTF-8 clipboard and UTF-16 strings, starting the window system first.
 */
#include "platform/win32/Clipboard.h"

#include <bit>

#include "platform/win32/WindowInternal.h"

namespace platform {

namespace {

static_assert(std::endian::native == std::endian::little, "char16_t text is UTF-16LE here");

// The conversions go through SDL's iconv, which ends its result in four zero bytes; an
// ill-formed text converts to nothing.
bool Convert(const char* to, const char* from, const char* bytes, size_t size, std::string* out) {
  char* converted = SDL_iconv_string(to, from, bytes, size);
  if (!converted) return false;
  // Copies up to the first zero byte, so this suits a UTF-8 result but would cut UTF-16 short
  // after its first Latin letter.
  out->assign(converted);
  SDL_free(converted);
  return true;
}

}  // namespace

bool IsClipboardTextAvailable() { return InitWindowSystem() && SDL_HasClipboardText(); }

bool GetClipboardText(std::u16string* out) {
  if (!out) return false;
  out->clear();
  if (!IsClipboardTextAvailable()) return false;
  char* utf8 = SDL_GetClipboardText();
  if (!utf8) return false;
  size_t length = SDL_strlen(utf8);
  // The + 1 converts the terminator too, giving the loop below its zero unit to stop at. Empty
  // text skips the conversion and is reported as false.
  char* utf16 = length ? SDL_iconv_string("UTF-16LE", "UTF-8", utf8, length + 1) : nullptr;
  SDL_free(utf8);
  if (!utf16) return false;
  for (const char16_t* unit = reinterpret_cast<const char16_t*>(utf16); *unit; ++unit)
    out->push_back(*unit);
  SDL_free(utf16);
  return !out->empty();
}

bool SetClipboardText(const std::u16string& text) {
  if (!InitWindowSystem()) return false;
  std::string utf8;
  // Empty text needs no conversion and sets an empty clipboard string; ill-formed text returns
  // before the clipboard is touched.
  if (!text.empty()) {
    std::u16string terminated = text + u'\0';
    if (!Convert("UTF-8", "UTF-16LE", reinterpret_cast<const char*>(terminated.data()),
                 terminated.size() * sizeof(char16_t), &utf8))
      return false;
  }
  return SDL_SetClipboardText(utf8.c_str()) == 0;
}

}  // namespace platform
