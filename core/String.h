#pragma once
// Owned 8-bit (String) and 16-bit UTF-16 (wString) text strings: a heap buffer of at least
// length + 1 characters (or none for the empty string). Appending grows it geometrically;
// every other change reallocates it to the exact size.

#include <cstdarg>
#include <cstdint>
#include <cstdlib>

template <class T>
class StringBase {
 public:
  StringBase() = default;

  // The virtual operations in their fixed order. The character primitives work on the
  // pointers passed, not on this string's own text.
  virtual int CharLen(const T* text) const = 0;
  virtual int CharCmp(const T* a, const T* b) const = 0;
  virtual int CharICmp(const T* a, const T* b) const = 0;
  virtual int CharNCmp(const T* a, const T* b, int n) const = 0;
  virtual int CharNICmp(const T* a, const T* b, int n) const = 0;
  virtual void CharCopy(T* destination, int size, const T* source) const = 0;
  virtual const T* CharFind(const T* haystack, const T* needle) const = 0;
  // Keeps the place of an operation that does nothing in either class.
  virtual void Reserved() = 0;
  virtual ~StringBase() {
    if (text) std::free(text);
  }
  virtual void MakeUpper() = 0;
  virtual void MakeLower() = 0;

  // The text, or a shared empty text; never null.
  const T* CStr() const;
  int GetLength() const { return length; }
  bool IsEmpty() const { return length <= 0; }
  // Direct access to the buffer for code that fills it (after NewBuffer or EnsureLength).
  T* GetBuffer() { return text; }
  const T* GetText() const { return text; }

  // Frees the text; n < 0 leaves it empty, else a buffer of n + 1 characters with a
  // terminator at 0 and at n and length n, which the caller then fills.
  void NewBuffer(int n);
  // Reallocates to exactly n + 1 characters keeping the first min(n, length); n <= 0 frees.
  void SetLength(int n);
  // Grows the buffer to at least n + 1 characters without losing the text (it never
  // shrinks it); length becomes n. For code that fills the buffer and then calls UpdateLength.
  void EnsureLength(int n);
  void Free();

 protected:
  // Construction from a C string: a copy of length + 1 characters, so an empty source
  // leaves a buffer holding only the terminator; a null source leaves the text null.
  void Construct(const T* source, int sourceLength);
  void Assign(const T* source, int sourceLength);
  void AppendChars(const T* source, int sourceLength);
  void InsertChars(int position, const T* source, int sourceLength);
  // The moves: the other's buffer becomes this one's and the other is left empty; an
  // assignment frees this one's own buffer first (and leaves a self-move alone).
  void TakeBuffer(StringBase& other) noexcept;
  void MoveAssign(StringBase& other) noexcept;

  T* text = nullptr;
  int32_t length = 0;
  int32_t capacity = 0;  // characters the buffer holds before its terminator (with text only)
};

class wString;

class String : public StringBase<char> {
 public:
  String() = default;
  String(const char* source);
  String(const char16_t* source);
  String(const String& other);
  String(String&& other) noexcept;
  ~String() override = default;

  String& operator=(const String& other);
  String& operator=(String&& other) noexcept;
  String& operator=(const char* source);

  int CharLen(const char* s) const override;
  int CharCmp(const char* a, const char* b) const override;
  int CharICmp(const char* a, const char* b) const override;
  int CharNCmp(const char* a, const char* b, int n) const override;
  int CharNICmp(const char* a, const char* b, int n) const override;
  void CharCopy(char* destination, int size, const char* source) const override;
  const char* CharFind(const char* haystack, const char* needle) const override;
  void Reserved() override {}
  void MakeUpper() override;
  void MakeLower() override;

  String operator+(const String& other) const;
  String operator+(const char* other) const;
  String& operator+=(const String& other);
  String& operator+=(const char* other);
  void Insert(int position, const String& other);

  // printf-style; at most 4,094 characters are kept.
  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(const char* format, va_list args);

  bool operator==(const char* other) const;
  bool operator!=(const char* other) const { return !(*this == other); }
  bool operator==(const String& other) const { return *this == other.text; }
  bool operator!=(const String& other) const { return !(*this == other.text); }
  bool EqualsNoCase(const char* other) const;
  bool EqualsNoCase(const String& other) const { return EqualsNoCase(other.text); }
  // Position of the first occurrence of needle, -1 if none.
  int Find(const char* needle) const;
  // Whether the text ends with the suffix, ignoring the case of letters.
  bool EndsWith(const char* suffix) const;

  // Recomputes the length from the terminator after the buffer was filled directly.
  void UpdateLength();
  void SlashesToBackslashes();
  operator const char*() const { return CStr(); }
};

class wString : public StringBase<char16_t> {
 public:
  wString() = default;
  wString(const char16_t* source);
  wString(const char* source);
  wString(const wString& other);
  wString(wString&& other) noexcept;
  ~wString() override = default;

  wString& operator=(const wString& other);
  wString& operator=(wString&& other) noexcept;
  wString& operator=(const char16_t* source);
  wString& operator=(const char* source);

  int CharLen(const char16_t* s) const override;
  int CharCmp(const char16_t* a, const char16_t* b) const override;
  int CharICmp(const char16_t* a, const char16_t* b) const override;
  int CharNCmp(const char16_t* a, const char16_t* b, int n) const override;
  int CharNICmp(const char16_t* a, const char16_t* b, int n) const override;
  void CharCopy(char16_t* destination, int size, const char16_t* source) const override;
  const char16_t* CharFind(const char16_t* haystack, const char16_t* needle) const override;
  void Reserved() override {}
  void MakeUpper() override;
  void MakeLower() override;

  wString operator+(const wString& other) const;
  wString operator+(const char16_t* other) const;
  wString& operator+=(const wString& other);
  wString& operator+=(const char16_t* other);
  // Inserts other before the character at position; a position past the end first pads
  // the string with blanks up to it.
  void Insert(int position, const wString& other);

  bool operator==(const char16_t* other) const;
  bool operator!=(const char16_t* other) const { return !(*this == other); }
  bool operator==(const wString& other) const { return *this == other.text; }
  bool operator!=(const wString& other) const { return !(*this == other.text); }
  bool EqualsNoCase(const char16_t* other) const;
  int Find(const char16_t* needle) const;
  void UpdateLength();
};

// Character helpers shared by the rest of the system in place of stricmp, strnicmp and the
// wide wcs* routines (which on Linux work on 32-bit wchar_t). Case folding is ASCII, as in
// the C locale.
int StrICmp(const char* a, const char* b);
int StrNICmp(const char* a, const char* b, int n);
int WStrLen(const char16_t* s);
int WStrCmp(const char16_t* a, const char16_t* b);
int WStrICmp(const char16_t* a, const char16_t* b);
int WStrNCmp(const char16_t* a, const char16_t* b, int n);
int WStrNICmp(const char16_t* a, const char16_t* b, int n);
const char16_t* WStrStr(const char16_t* haystack, const char16_t* needle);
// Bounded copy with terminator: at most size - 1 characters.
void StrCopy(char* destination, int size, const char* source);
