/*
 * Implements the 8-bit and 16-bit strings on one shared buffer template, plus the free compare,
 * search and copy helpers that several of their character primitives forward to. Blocks come from
 * Allocate, and text, length and capacity are updated together around it. Replacing or inserting
 * text builds a new block before the old one is freed, while appending resizes the existing block.
 * Code that fills the buffer directly calls NewBuffer or EnsureLength first and UpdateLength
 * afterwards. A failed allocation throws bad_alloc, and a combined length beyond 32 bits throws
 * length_error.
 */
#include "core/String.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

// One static terminator per character type, so CStr can return a pointer that outlives the string
// object. It is shared and must not be written to.
template <class T>
const T* EmptyText() {
  static const T empty[1] = {0};
  return empty;
}

// A buffer of length + 1 characters; the old buffer stays valid when this throws.
template <class T>
T* Allocate(T* old, int length) {
  // A null old pointer makes realloc act as malloc. The size is widened before the 1 is added, so
  // the largest int length does not overflow there; 5 characters of char16_t take 12 bytes.
  void* p = std::realloc(old, (size_t(length) + 1) * sizeof(T));
  if (!p) throw std::bad_alloc();
  return static_cast<T*>(p);
}

// The length of two texts together; the length field is 32-bit.
int SumLength(int a, int b) {
  // Compares by subtraction because a + b itself could overflow; this relies on a not being
  // negative.
  if (b > INT32_MAX - a) throw std::length_error("string too long");
  return a + b;
}

// Folds to lower case, which also fixes the sort order: '_' (95) comes before the letters (97 to
// 122). Values outside A to Z pass through unchanged.
inline int FoldAscii(int c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

}  // namespace

// --- character helpers ---------------------------------------------------------------------

int StrICmp(const char* a, const char* b) { return StrNICmp(a, b, 0x7fffffff); }

// Returns the difference of the first unequal folded bytes: "abc" against "ABD" gives 99 - 100 =
// -1. An n of 0 or less compares nothing and gives 0.
int StrNICmp(const char* a, const char* b, int n) {
  for (int i = 0; i < n; ++i) {
    // Going through unsigned char makes bytes from 128 up sort after ASCII instead of turning
    // negative.
    int ca = FoldAscii(static_cast<unsigned char>(a[i]));
    int cb = FoldAscii(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca - cb;
    // Both texts end here, since ca equals cb; reading on would pass their terminators.
    if (ca == 0) return 0;
  }
  return 0;
}

int WStrLen(const char16_t* s) {
  int n = 0;
  while (s[n]) ++n;
  return n;
}

// Compares 16-bit units, not whole characters, so a surrogate pair sorts below the units from
// 0xE000 up.
int WStrNCmp(const char16_t* a, const char16_t* b, int n) {
  for (int i = 0; i < n; ++i) {
    if (a[i] != b[i]) return int(a[i]) - int(b[i]);
    if (a[i] == 0) return 0;
  }
  return 0;
}

int WStrNICmp(const char16_t* a, const char16_t* b, int n) {
  for (int i = 0; i < n; ++i) {
    int ca = FoldAscii(a[i]);
    int cb = FoldAscii(b[i]);
    if (ca != cb) return ca - cb;
    if (ca == 0) return 0;
  }
  return 0;
}

// The largest int serves as no limit; the terminator ends the comparison.
int WStrCmp(const char16_t* a, const char16_t* b) { return WStrNCmp(a, b, 0x7fffffff); }
int WStrICmp(const char16_t* a, const char16_t* b) { return WStrNICmp(a, b, 0x7fffffff); }

const char16_t* WStrStr(const char16_t* haystack, const char16_t* needle) {
  // An empty needle matches at the start, as with strstr, even in an empty haystack.
  if (!*needle) return haystack;
  for (; *haystack; ++haystack) {
    int i = 0;
    while (needle[i] && haystack[i] == needle[i]) ++i;
    // The inner loop cannot run past the haystack, because its terminator never equals a non-zero
    // needle unit. Reaching the needle's end means a full match.
    if (!needle[i]) return haystack;
  }
  return nullptr;
}

// Truncates silently: size 4 with "hello" stores "hel" and the terminator. Size 1 stores just the
// terminator, and size 0 or less writes nothing. The source must not be null.
void StrCopy(char* destination, int size, const char* source) {
  if (size <= 0) return;
  int i = 0;
  for (; i < size - 1 && source[i]; ++i) destination[i] = source[i];
  destination[i] = 0;
}

namespace {
void WStrCopy(char16_t* destination, int size, const char16_t* source) {
  if (size <= 0) return;
  int i = 0;
  for (; i < size - 1 && source[i]; ++i) destination[i] = source[i];
  destination[i] = 0;
}
}  // namespace

// --- StringBase ----------------------------------------------------------------------------

template <class T>
const T* StringBase<T>::CStr() const {
  return text ? text : EmptyText<T>();
}

// Unlike SetLength, n = 0 still allocates a buffer, holding one terminator. The old text is lost
// in every case.
template <class T>
void StringBase<T>::NewBuffer(int n) {
  std::free(text);
  text = nullptr;
  // Reset before allocating, so that a throw leaves an empty string and not a pointer to freed
  // memory.
  length = 0;
  if (n < 0) return;
  text = Allocate<T>(nullptr, n);
  // Terminated at both ends, so the text stays a valid C string while the caller fills it.
  text[0] = 0;
  text[n] = 0;
  length = n;
  capacity = n;
}

template <class T>
void StringBase<T>::SetLength(int n) {
  if (n == length) return;
  if (n <= 0) {
    Free();
    return;
  }
  int old = text ? length : 0;
  text = Allocate<T>(text, n);
  capacity = n;
  // Ends the kept text at its old length; the characters between there and n are uninitialised
  // until the caller writes them.
  if (n > old) text[old] = 0;
  text[n] = 0;
  length = n;
}

template <class T>
void StringBase<T>::EnsureLength(int n) {
  if (n < 0) return;
  if (!text) {
    text = Allocate<T>(nullptr, n);
    capacity = n;
    text[0] = 0;
    text[n] = 0;
  } else if (length < n) {
    if (capacity < n) {
      text = Allocate<T>(text, n);
      capacity = n;
    }
    text[n] = 0;
  }
  length = n;
}

template <class T>
void StringBase<T>::Free() {
  std::free(text);
  text = nullptr;
  length = 0;
  capacity = 0;
}

// Overwrites this string's pointer without freeing it, so the caller must hold no buffer: the move
// constructors start without one and MoveAssign frees it first.
template <class T>
void StringBase<T>::TakeBuffer(StringBase& other) noexcept {
  text = other.text;
  length = other.length;
  capacity = other.capacity;
  other.text = nullptr;
  other.length = 0;
  other.capacity = 0;
}

template <class T>
void StringBase<T>::MoveAssign(StringBase& other) noexcept {
  // Without this test a self-move would free the text and then take back the dangling pointer.
  if (this == &other) return;
  std::free(text);
  TakeBuffer(other);
}

template <class T>
void StringBase<T>::Assign(const T* source, int sourceLength) {
  // Covers self-assignment, and also null assigned to a string without a buffer.
  if (source == text) return;
  if (!source || sourceLength <= 0) {
    Free();
    return;
  }
  // Copying before the free lets the source point into the middle of this string's own text, and
  // keeps the old text if the allocation throws.
  T* fresh = Allocate<T>(nullptr, sourceLength);
  std::memcpy(fresh, source, size_t(sourceLength) * sizeof(T));
  fresh[sourceLength] = 0;
  std::free(text);
  text = fresh;
  length = sourceLength;
  capacity = sourceLength;
}

// For newly made objects only: it does not free an earlier buffer.
template <class T>
void StringBase<T>::Construct(const T* source, int sourceLength) {
  if (!source) return;
  text = Allocate<T>(nullptr, sourceLength);
  std::memcpy(text, source, size_t(sourceLength) * sizeof(T));
  text[sourceLength] = 0;
  length = sourceLength;
  capacity = sourceLength;
}

template <class T>
void StringBase<T>::AppendChars(const T* source, int sourceLength) {
  if (!source || sourceLength <= 0) return;
  const int old = text ? length : 0;
  const int total = SumLength(old, sourceLength);
  if (!text || total > capacity) {
    // The buffer grows by half again, so that appending piece by piece costs time linear in
    // the text built; a source inside the buffer is found again after the move.
    const bool inside = text && source >= text && source <= text + capacity;
    // Kept as an offset because realloc may move the block and leave source dangling.
    const size_t offset = inside ? size_t(source - text) : 0;
    int grown = total;
    // With capacity 10, a total of 11 grows to 15, while a total of 20 allocates exactly 20. The
    // first test keeps the sum of capacity and its half within int.
    if (text && capacity < INT32_MAX / 2 && capacity + capacity / 2 > total) grown = capacity + capacity / 2;
    text = Allocate<T>(text, grown);
    capacity = grown;
    if (inside) source = text + offset;
  }
  // The regions can overlap when the source lies in this buffer, hence memmove.
  std::memmove(text + old, source, size_t(sourceLength) * sizeof(T));
  length = total;
  text[length] = 0;
}

// Joins head, source and tail in a new block: "XY" put into "abcd" at 1 gives "aXYbcd". A negative
// position counts as 0, and an empty source returns before any padding happens.
template <class T>
void StringBase<T>::InsertChars(int position, const T* source, int sourceLength) {
  if (!source || sourceLength <= 0) return;
  if (position < 0) position = 0;
  if (position > length) {
    // Pad with blanks up to the insertion point.
    int old = length;
    // Inserting "X" into "ab" at 4 first makes the text four long and blanks places 2 and 3,
    // giving "ab  X".
    SetLength(position);
    for (int i = old; i < position; ++i) text[i] = T(' ');
  }
  int total = SumLength(length, sourceLength);
  T* fresh = Allocate<T>(nullptr, total);
  // At position 0 the text may still be null, so the copy is skipped.
  if (position > 0) std::memcpy(fresh, text, size_t(position) * sizeof(T));
  std::memcpy(fresh + position, source, size_t(sourceLength) * sizeof(T));
  if (length > position) std::memcpy(fresh + position + sourceLength, text + position, size_t(length - position) * sizeof(T));
  fresh[total] = 0;
  std::free(text);
  text = fresh;
  length = total;
  capacity = total;
}

// The member bodies above are compiled for these two character types; another type would need its
// own line here.
template class StringBase<char>;
template class StringBase<char16_t>;

// --- String --------------------------------------------------------------------------------

String::String(const char* source) { Construct(source, source ? int(std::strlen(source)) : 0); }

String::String(const char16_t* source) {
  if (!source) return;
  int n = WStrLen(source);
  NewBuffer(n);
  // Units up to 255 keep their value as one byte; higher ones become a blank, so a surrogate pair
  // yields two blanks and the length stays n.
  for (int i = 0; i < n; ++i) text[i] = source[i] > 255 ? ' ' : char(source[i]);
  text[n] = 0;
  // NewBuffer(0) allocated a lone terminator; an empty source ends up without a buffer instead.
  if (n == 0) Free();
}

// The copy is sized to the length, so spare capacity from appending is not carried over.
String::String(const String& other) : StringBase<char>() { Assign(other.text, other.length); }

String::String(String&& other) noexcept { TakeBuffer(other); }

String& String::operator=(const String& other) {
  if (other.text != text) Assign(other.text, other.length);
  return *this;
}

String& String::operator=(String&& other) noexcept {
  MoveAssign(other);
  return *this;
}

String& String::operator=(const char* source) {
  Assign(source, source ? int(std::strlen(source)) : 0);
  return *this;
}

int String::CharLen(const char* s) const { return int(std::strlen(s)); }
int String::CharCmp(const char* a, const char* b) const { return std::strcmp(a, b); }
int String::CharICmp(const char* a, const char* b) const { return StrICmp(a, b); }
int String::CharNCmp(const char* a, const char* b, int n) const { return std::strncmp(a, b, size_t(n)); }
int String::CharNICmp(const char* a, const char* b, int n) const { return StrNICmp(a, b, n); }
void String::CharCopy(char* destination, int size, const char* source) const { StrCopy(destination, size, source); }
const char* String::CharFind(const char* haystack, const char* needle) const { return std::strstr(haystack, needle); }

// Changes ASCII letters only; accented letters and other bytes stay as they are.
void String::MakeUpper() {
  if (!text) return;
  for (int i = 0; i < length; ++i)
    if (text[i] >= 'a' && text[i] <= 'z') text[i] = char(text[i] - 32);
}

void String::MakeLower() {
  if (!text) return;
  for (int i = 0; i < length; ++i)
    if (text[i] >= 'A' && text[i] <= 'Z') text[i] = char(text[i] + 32);
}

String String::operator+(const String& other) const {
  String result(*this);
  result += other;
  return result;
}

String String::operator+(const char* other) const {
  String result(*this);
  result += other;
  return result;
}

String& String::operator+=(const String& other) {
  if (&other == this) {
    String copy(other);
    AppendChars(copy.text, copy.length);
  } else {
    AppendChars(other.text, other.length);
  }
  return *this;
}

String& String::operator+=(const char* other) {
  // Copied first: the source may lie inside this string's own buffer.
  String copy(other);
  AppendChars(copy.text, copy.length);
  return *this;
}

void String::Insert(int position, const String& other) {
  // InsertChars may move this string's buffer while padding, before it reads the source, so
  // inserting a string into itself needs the copy.
  String copy(other);
  InsertChars(position, copy.text, copy.length);
}

void String::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

// Formats into a stack buffer first, so an argument may point at this string's own text, as in
// s.Format("%s!", s.CStr()).
void String::FormatV(const char* format, va_list args) {
  char buffer[4096];
  int n = std::vsnprintf(buffer, 4095, format, args);
  // A negative result reports a formatting error and leaves the string empty.
  if (n < 0) {
    Free();
    return;
  }
  // vsnprintf returns the length the whole text would have had: 5000 is cut to the 4094 characters
  // that were stored.
  if (n > 4094) n = 4094;
  buffer[n] = 0;
  Assign(buffer, n);
}

bool String::operator==(const char* other) const {
  const char* a = CStr();
  // A null pointer compares as the empty text.
  const char* b = other ? other : "";
  return std::strcmp(a, b) == 0;
}

bool String::EqualsNoCase(const char* other) const { return StrICmp(CStr(), other ? other : "") == 0; }

bool String::EndsWith(const char* suffix) const {
  const int n = suffix ? static_cast<int>(std::strlen(suffix)) : 0;
  // Keeps the start offset below from going negative. For "map.TXT" and ".txt" the lengths 7 and 4
  // give a comparison from offset 3. A null or empty suffix always matches.
  if (length < n) return false;
  return StrICmp(CStr() + (length - n), suffix ? suffix : "") == 0;
}

// A null or empty needle is found at position 0.
int String::Find(const char* needle) const {
  const char* found = std::strstr(CStr(), needle ? needle : "");
  return found ? int(found - CStr()) : -1;
}

// Also trims the buffer: after EnsureLength(255) and writing "abc", SetLength(3) reallocates to
// four characters. The text must be terminated within the buffer.
void String::UpdateLength() {
  if (text) SetLength(CharLen(text));
}

void String::SlashesToBackslashes() {
  // Needs no null test, since a string without a buffer has length 0.
  for (int i = 0; i < length; ++i)
    if (text[i] == '/') text[i] = '\\';
}

// --- wString -------------------------------------------------------------------------------

wString::wString(const char16_t* source) { Construct(source, source ? WStrLen(source) : 0); }

wString::wString(const char* source) { *this = source; }

wString::wString(const wString& other) : StringBase<char16_t>() { Assign(other.text, other.length); }

wString::wString(wString&& other) noexcept { TakeBuffer(other); }

wString& wString::operator=(const wString& other) {
  if (other.text != text) Assign(other.text, other.length);
  return *this;
}

wString& wString::operator=(wString&& other) noexcept {
  MoveAssign(other);
  return *this;
}

wString& wString::operator=(const char16_t* source) {
  Assign(source, source ? WStrLen(source) : 0);
  return *this;
}

wString& wString::operator=(const char* source) {
  int n = source ? int(std::strlen(source)) : 0;
  if (n == 0) {
    Free();
    return *this;
  }
  NewBuffer(n);
  // The unsigned cast prevents sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
  for (int i = 0; i < n; ++i) text[i] = char16_t(static_cast<unsigned char>(source[i]));
  text[n] = 0;
  return *this;
}

int wString::CharLen(const char16_t* s) const { return WStrLen(s); }
int wString::CharCmp(const char16_t* a, const char16_t* b) const { return WStrCmp(a, b); }
int wString::CharICmp(const char16_t* a, const char16_t* b) const { return WStrICmp(a, b); }
int wString::CharNCmp(const char16_t* a, const char16_t* b, int n) const { return WStrNCmp(a, b, n); }
int wString::CharNICmp(const char16_t* a, const char16_t* b, int n) const { return WStrNICmp(a, b, n); }
void wString::CharCopy(char16_t* destination, int size, const char16_t* source) const { WStrCopy(destination, size, source); }
const char16_t* wString::CharFind(const char16_t* haystack, const char16_t* needle) const { return WStrStr(haystack, needle); }

void wString::MakeUpper() {
  if (!text) return;
  for (int i = 0; i < length; ++i)
    if (text[i] >= u'a' && text[i] <= u'z') text[i] = char16_t(text[i] - 32);
}

void wString::MakeLower() {
  if (!text) return;
  for (int i = 0; i < length; ++i)
    if (text[i] >= u'A' && text[i] <= u'Z') text[i] = char16_t(text[i] + 32);
}

wString wString::operator+(const wString& other) const {
  wString result(*this);
  result += other;
  return result;
}

wString wString::operator+(const char16_t* other) const {
  wString result(*this);
  result += other;
  return result;
}

wString& wString::operator+=(const wString& other) {
  // The copy is made even when other is a different string; it also covers appending a string to
  // itself.
  wString copy(other);
  AppendChars(copy.text, copy.length);
  return *this;
}

wString& wString::operator+=(const char16_t* other) {
  wString copy(other);
  AppendChars(copy.text, copy.length);
  return *this;
}

void wString::Insert(int position, const wString& other) {
  wString copy(other);
  InsertChars(position, copy.text, copy.length);
}

bool wString::operator==(const char16_t* other) const {
  static const char16_t empty[1] = {0};
  return WStrCmp(CStr(), other ? other : empty) == 0;
}

bool wString::EqualsNoCase(const char16_t* other) const {
  static const char16_t empty[1] = {0};
  return WStrICmp(CStr(), other ? other : empty) == 0;
}

// The position counts 16-bit units, so a surrogate pair before the match adds two.
int wString::Find(const char16_t* needle) const {
  static const char16_t empty[1] = {0};
  const char16_t* found = WStrStr(CStr(), needle ? needle : empty);
  return found ? int(found - CStr()) : -1;
}

void wString::UpdateLength() {
  if (text) SetLength(CharLen(text));
}
