#pragma once
// A sound instance that the world started.

#include <cstdint>

#include "core/SmartPtr.h"
#include "core/String.h"
#include "world/objects/WorldElem.h"

// One started sound instance: the device resource it plays, its duplicate id (-1 when
// nothing plays), the element it is tied to under a key, its volume before the distance
// fall-off, its audible radius and its fade-out.
struct SoundIDData {
  String resource;
  int32_t id = -1;
  SmartPtr<WorldElem> element;
  int32_t key = -1;
  float volume = 0.0f;
  float radius = 0.0f;
  float fade = 1.0f;
  float fadeSpeed = 0.0f;
};
