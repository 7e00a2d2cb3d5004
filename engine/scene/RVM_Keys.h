#pragma once
// The key tracks of 3D objects: doubly linked lists of keys in ascending time, one template
// over the payload. A list is written and read from its first key: each key as time, kind
// and payload followed by a byte that is 1 when another key follows.

#include <cstdint>

#include "core/File.h"
#include "core/Vector.h"
#include "engine/gfx/RVM_Matrix.h"

// Positions and scales: the value and the two tangents (the in tangent points backwards).
struct RVM_PosKeyData {
  Vec3 value;
  Vec3 inTangent;
  Vec3 outTangent;
};
struct RVM_ScaleKeyData {
  Vec3 value;
  Vec3 inTangent;
  Vec3 outTangent;
};

// A rotation key as imported (axis, angle and the five spline parameters) and the
// quaternions evaluation uses: the key's full rotation and its two control rotations.
struct RVM_RotKeyData {
  Vec3 axis;
  float angle = 0;
  float tension = 0;
  float continuity = 0;
  float bias = 0;
  float easeIn = 0;
  float easeOut = 0;
  RVM_Quaternion value;
  RVM_Quaternion inControl;
  RVM_Quaternion outControl;
};

namespace rvm_keys {
inline bool WriteData(File& file, const Vec3& v) { return file.Write(v.x) && file.Write(v.y) && file.Write(v.z); }
inline bool ReadData(File& file, Vec3& v) { return file.Read(v.x) && file.Read(v.y) && file.Read(v.z); }
inline bool WriteData(File& file, const RVM_Quaternion& q) {
  return file.Write(q.x) && file.Write(q.y) && file.Write(q.z) && file.Write(q.w);
}
inline bool ReadData(File& file, RVM_Quaternion& q) {
  return file.Read(q.x) && file.Read(q.y) && file.Read(q.z) && file.Read(q.w);
}
template <class D>
bool WriteData(File& file, const D& d) {
  return WriteData(file, d.value) && WriteData(file, d.inTangent) && WriteData(file, d.outTangent);
}
template <class D>
bool ReadData(File& file, D& d) {
  return ReadData(file, d.value) && ReadData(file, d.inTangent) && ReadData(file, d.outTangent);
}
inline bool WriteData(File& file, const RVM_RotKeyData& d) {
  return WriteData(file, d.axis) && file.Write(d.angle) && file.Write(d.tension) && file.Write(d.continuity) &&
         file.Write(d.bias) && file.Write(d.easeIn) && file.Write(d.easeOut) && WriteData(file, d.value) &&
         WriteData(file, d.inControl) && WriteData(file, d.outControl);
}
inline bool ReadData(File& file, RVM_RotKeyData& d) {
  return ReadData(file, d.axis) && file.Read(d.angle) && file.Read(d.tension) && file.Read(d.continuity) &&
         file.Read(d.bias) && file.Read(d.easeIn) && file.Read(d.easeOut) && ReadData(file, d.value) &&
         ReadData(file, d.inControl) && ReadData(file, d.outControl);
}
}  // namespace rvm_keys

template <class D>
class RVM_KeyBase {
 public:
  // Bytes of one key in a list: time, kind, payload and the continuation byte.
  static constexpr int kRecordSize = 4 + 2 + (sizeof(D) == sizeof(RVM_RotKeyData) ? 84 : 36) + 1;

  RVM_KeyBase() = default;
  virtual ~RVM_KeyBase() = default;

  // Writes this key and every later one; the number written.
  virtual int Write(File& file) {
    int count = 0;
    for (RVM_KeyBase* key = this; key; key = key->next) {
      ++count;
      if (!(file.Write(key->time) && file.Write(key->kind) && rvm_keys::WriteData(file, key->data))) return count;
      if (!file.Write(static_cast<unsigned char>(key->next ? 1 : 0))) return count;
    }
    return count;
  }
  // Fills this (new, first) key and appends one new key per continuation byte; the number
  // read. At most maxKeys keys are taken: a list that goes on beyond them is left unread.
  virtual int Read(File& file, int maxKeys = 0x7FFFFFFF) {
    int count = 0;
    RVM_KeyBase* key = this;
    while (true) {
      unsigned char more = 0;
      // Data that ends inside a key (reported by the file, or a failed read): the list ends
      // at the last complete key.
      auto dropIncomplete = [this, key] {
        if (key != this) {
          key->previous->next = nullptr;
          delete key;
        }
      };
      bool complete = false;
      try {
        complete = file.Read(key->time) && file.Read(key->kind) && rvm_keys::ReadData(file, key->data) && file.Read(more);
      } catch (...) {
        dropIncomplete();
        throw;
      }
      if (!complete) {
        dropIncomplete();
        return count;
      }
      ++count;
      if (!more || count >= maxKeys) return more ? count + 1 : count;
      RVM_KeyBase* added = new RVM_KeyBase();
      added->previous = key;
      key->next = added;
      key = added;
    }
  }

  float time = 0;
  RVM_KeyBase* next = nullptr;
  RVM_KeyBase* previous = nullptr;
  D data{};
  // Interpolation from this key to the next.
  uint16_t kind = 0;
};

using RVM_PosKey = RVM_KeyBase<RVM_PosKeyData>;
using RVM_ScaleKey = RVM_KeyBase<RVM_ScaleKeyData>;
using RVM_RotKey = RVM_KeyBase<RVM_RotKeyData>;
