#pragma once
// The game protocol's wire encodings: little-endian integers and IEEE floats packed without
// padding, object identifiers, the packed float, counted strings and terminated wide strings.
// WireReader is bounded by the bytes it was given; every read past them fails and leaves the
// reader failed, so a unit decoder can read field after field and test once at the end.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "world/control/ObjIdentifier.h"

// The 16-bit float of angles and animation values: sign, 6 exponent bits, 9 mantissa bits.
uint16_t PackFloat(float value);
float UnpackFloat(uint16_t packed);

class WireWriter {
 public:
  explicit WireWriter(std::vector<uint8_t>& out) : out(out) {}

  void U8(uint8_t v) { out.push_back(v); }
  void U16(uint16_t v);
  void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
  void U32(uint32_t v);
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F32(float v);
  void F64(double v);
  void Bytes(const void* data, size_t n);
  void Zeros(size_t n) { out.insert(out.end(), n, 0); }
  void Obj(const ObjIdentifier& o);
  void TypedObj(const TypedObjIdentifier& o);
  // i32 length, then the characters without terminator.
  void CountedString(const std::string& s);
  // UTF-16 code units followed by a 0 unit.
  void WideTerminated(const std::u16string& s);
  // A zero-filled array of size bytes holding at most maxChars characters of s.
  void FixedChars(const std::string& s, size_t size, size_t maxChars);
  void FixedWide(const std::u16string& s, size_t units, size_t maxChars);

 private:
  std::vector<uint8_t>& out;
};

class WireReader {
 public:
  WireReader(const uint8_t* data, size_t size) : data(data), size(size) {}

  bool U8(uint8_t& v);
  bool U16(uint16_t& v);
  bool I16(int16_t& v);
  bool U32(uint32_t& v);
  bool I32(int32_t& v);
  bool F32(float& v);
  bool F64(double& v);
  bool Bytes(void* out, size_t n);
  bool Skip(size_t n);
  bool Obj(ObjIdentifier& o);
  bool TypedObj(TypedObjIdentifier& o);
  // A length below 1 gives an empty string; a length beyond the bytes left fails.
  bool CountedString(std::string& s);
  // Code units up to the first 0 unit or the end of the bytes; an odd byte left over fails.
  bool WideTerminated(std::u16string& s);
  // A fixed array of size bytes; the text ends at its first 0 or at the array's end.
  bool FixedChars(std::string& s, size_t size);
  bool FixedWide(std::u16string& s, size_t units);
  // The rest of the bytes.
  bool Rest(std::vector<uint8_t>& out);

  size_t Remaining() const { return failed ? 0 : size - pos; }
  bool AtEnd() const { return !failed && pos == size; }
  bool Failed() const { return failed; }

 private:
  bool Take(size_t n, const uint8_t*& p);
  // An integer of T's width, little-endian.
  template <class T>
  bool LittleEndian(T& v);

  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  bool failed = false;
};
