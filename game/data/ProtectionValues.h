#pragma once
// A creature's relative protections. The engine's record holds none; a game adds its own
// protection kinds in a subclass made by GameCtrl::NewProtectionValues.

#include "core/DynamicObject.h"

class ProtectionValues : public rkDynamicObject {
 public:
  rkDynamicObject* Create() const override { return new ProtectionValues; }
};
