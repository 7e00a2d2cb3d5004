/*
 * Converts values to and from the little-endian bytes of a message. WireWriter appends to out;
 * WireReader walks from pos to size and, once a read fails, stays failed, so a caller can chain
 * reads and test the end result. The bytes carry no field tags, so reads must follow the order and
 * widths of the writes. PackFloat and UnpackFloat are a separate pair that squeezes a float into
 * 16 bits with loss.
 */
#include "net/GameWire.h"

#include <cstring>
#include <type_traits>

uint16_t PackFloat(float value) {
  uint32_t b;
  std::memcpy(&b, &value, 4);
  // Rounds on the highest dropped bit: 1 + 1/1024 goes up to 1 + 1/512 and packs as 0x3E01.
  if (b & 0x2000u) b += 0x2000u;
  return static_cast<uint16_t>(((b >> 16) & 0xC000u) | ((b >> 14) & 0x3FFFu));
}

float UnpackFloat(uint16_t packed) {
  uint32_t b = (static_cast<uint32_t>(packed & 0xC000u) << 16) | (static_cast<uint32_t>(packed & 0x3FFFu) << 14);
  // The two exponent bits left out are taken as the opposite of the top one, which holds for
  // magnitudes from 2^-31 to below 2^33. Zero lies outside and comes back as 2^-31.
  if (!(packed & 0x4000u)) b |= 0x30000000u;
  float value;
  std::memcpy(&value, &b, 4);
  return value;
}

void WireWriter::U16(uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void WireWriter::U32(uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void WireWriter::F32(float v) {
  uint32_t b;
  std::memcpy(&b, &v, 4);
  U32(b);
}

void WireWriter::F64(double v) {
  uint64_t b;
  std::memcpy(&b, &v, 8);
  U32(static_cast<uint32_t>(b));
  U32(static_cast<uint32_t>(b >> 32));
}

void WireWriter::Bytes(const void* data, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  out.insert(out.end(), p, p + n);
}

void WireWriter::Obj(const ObjIdentifier& o) {
  I32(o.id);
  I32(o.MyRnd);
}

// The two zero bytes fill the unit to 12; the reader skips them.
void WireWriter::TypedObj(const TypedObjIdentifier& o) {
  I32(o.id);
  I32(o.MyRnd);
  I16(o.type);
  Zeros(2);
}

void WireWriter::CountedString(const std::string& s) {
  I32(static_cast<int32_t>(s.size()));
  Bytes(s.data(), s.size());
}

void WireWriter::WideTerminated(const std::u16string& s) {
  for (char16_t c : s) U16(c);
  U16(0);
}

// maxChars must not exceed size, or the padding length wraps. With size 32 and maxChars 31, a
// 40-character text is cut to 31 and one zero follows.
void WireWriter::FixedChars(const std::string& s, size_t size, size_t maxChars) {
  size_t n = s.size() < maxChars ? s.size() : maxChars;
  Bytes(s.data(), n);
  Zeros(size - n);
}

void WireWriter::FixedWide(const std::u16string& s, size_t units, size_t maxChars) {
  size_t n = s.size() < maxChars ? s.size() : maxChars;
  for (size_t i = 0; i < n; ++i) U16(s[i]);
  Zeros(2 * (units - n));
}

bool WireReader::Take(size_t n, const uint8_t*& p) {
  // Comparing with the bytes left avoids the overflow that pos + n could have for a huge n. A
  // failed read leaves pos where it was.
  if (failed || n > size - pos) {
    failed = true;
    return false;
  }
  p = data + pos;
  pos += n;
  return true;
}

template <class T>
bool WireReader::LittleEndian(T& v) {
  using Unsigned = std::make_unsigned_t<T>;
  const uint8_t* p;
  if (!Take(sizeof(T), p)) return false;
  Unsigned u = 0;
  for (size_t i = 0; i < sizeof(T); ++i) u = static_cast<Unsigned>(u | (static_cast<Unsigned>(p[i]) << (8 * i)));
  v = static_cast<T>(u);
  return true;
}

bool WireReader::U8(uint8_t& v) { return LittleEndian(v); }

bool WireReader::U16(uint16_t& v) { return LittleEndian(v); }

bool WireReader::I16(int16_t& v) { return LittleEndian(v); }

bool WireReader::U32(uint32_t& v) { return LittleEndian(v); }

bool WireReader::I32(int32_t& v) { return LittleEndian(v); }

bool WireReader::F32(float& v) {
  uint32_t b;
  if (!U32(b)) return false;
  std::memcpy(&v, &b, 4);
  return true;
}

bool WireReader::F64(double& v) {
  uint32_t lo, hi;
  if (!U32(lo) || !U32(hi)) return false;
  uint64_t b = (static_cast<uint64_t>(hi) << 32) | lo;
  std::memcpy(&v, &b, 8);
  return true;
}

bool WireReader::Bytes(void* out, size_t n) {
  const uint8_t* p;
  if (!Take(n, p)) return false;
  if (n) std::memcpy(out, p, n);
  return true;
}

bool WireReader::Skip(size_t n) {
  const uint8_t* p;
  return Take(n, p);
}

bool WireReader::Obj(ObjIdentifier& o) { return I32(o.id) && I32(o.MyRnd); }

bool WireReader::TypedObj(TypedObjIdentifier& o) { return I32(o.id) && I32(o.MyRnd) && I16(o.type) && Skip(2); }

bool WireReader::CountedString(std::string& s) {
  int32_t length;
  if (!I32(length)) return false;
  s.clear();
  // Must precede the cast to size_t, which would turn -1 into a huge length. Zero and negative
  // lengths read as an empty string.
  if (length < 1) return true;
  const uint8_t* p;
  if (!Take(static_cast<size_t>(length), p)) return false;
  s.assign(reinterpret_cast<const char*>(p), static_cast<size_t>(length));
  return true;
}

// Running out of bytes also ends the string, so the terminator may be absent; a single odd byte at
// the end fails.
bool WireReader::WideTerminated(std::u16string& s) {
  s.clear();
  while (!failed && pos < size) {
    uint16_t c;
    if (!U16(c)) return false;
    if (c == 0) return true;
    s.push_back(static_cast<char16_t>(c));
  }
  return !failed;
}

// Consumes all n bytes even when a zero ends the text early, so the next field starts in the right
// place.
bool WireReader::FixedChars(std::string& s, size_t n) {
  const uint8_t* p;
  if (!Take(n, p)) return false;
  size_t length = 0;
  while (length < n && p[length] != 0) ++length;
  s.assign(reinterpret_cast<const char*>(p), length);
  return true;
}

bool WireReader::FixedWide(std::u16string& s, size_t units) {
  const uint8_t* p;
  if (!Take(2 * units, p)) return false;
  s.clear();
  for (size_t i = 0; i < units; ++i) {
    char16_t c = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
    if (c == 0) break;
    s.push_back(c);
  }
  return true;
}

bool WireReader::Rest(std::vector<uint8_t>& out) {
  if (failed) return false;
  out.assign(data + pos, data + size);
  pos = size;
  return true;
}
