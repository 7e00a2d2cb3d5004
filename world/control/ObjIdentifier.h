#pragma once
// How one element refers to another where a plain id could be reused (kill events, network
// messages, savegames): the object id with the element's random tag MyRnd, and the typed
// form that adds the element type. {-1, -1} (and type -1) names no element.
//
// The element handle is the 32-bit form of savegames and object synchronisation: the high
// byte holds the type for lights (2) and walls (7), the low 24 bits the id; 0 and -1 name no
// element.

#include <cstdint>

struct ObjIdentifier {
  int32_t id = -1;
  int32_t MyRnd = -1;
  bool operator==(const ObjIdentifier&) const = default;
  // Names no element, with tag 0.
  void Reset() {
    id = -1;
    MyRnd = 0;
  }
};

struct TypedObjIdentifier {
  int32_t id = -1;
  int32_t MyRnd = -1;
  int16_t type = -1;
  bool operator==(const TypedObjIdentifier&) const = default;
};

// Takes a handle apart: -1 gives type -1 and id -1, any other value the high byte as the
// type and the low 24 bits as the id.
inline void SplitElementHandle(int32_t handle, int& type, int& id) {
  if (handle == -1) {
    type = -1;
    id = -1;
    return;
  }
  type = int((uint32_t(handle) >> 24) & 0xFF);
  id = int(uint32_t(handle) & 0xFFFFFF);
}
