#pragma once
// A deferred world event: work decided inside an element walk (a death, a script to run later
// or to resume, a sound, a level change ...) and carried out by the once-per-frame event walk.
// The record owns its payload; copying duplicates it.

#include <cstdint>
#include <cstring>

#include "world/control/ObjIdentifier.h"

struct WorldEvent {
  // Event types (the payload layouts are those of world control's event walk).
  enum Type : int16_t {
    kNone = -1,
    kKill = 2,
    kText = 3,
    kUse = 4,
    kPickup = 5,
    kLevelChange = 6,
    kRunScript = 8,
    kResumeScript = 9,
    kNothing = 10,
    kDamage = 11,
    kSound = 12,
    kEmptyInventory = 13,
    kUseRequest = 14,
    kMusic = 15,
    kVideo = 16,
    kRestart = 17,
    kLevelReset = 18,
  };

  int16_t type = kNone;
  int32_t dataSize = 0;
  uint8_t* data = nullptr;  // dataSize bytes, owned
  double dueTime = 0.0;     // game time at which the event is due; 0 at once

  WorldEvent() = default;
  WorldEvent(int16_t eventType, const void* payload, int32_t size, double due = 0.0) : type(eventType), dueTime(due) {
    SetData(payload, size);
  }
  WorldEvent(const WorldEvent& other) : type(other.type), dueTime(other.dueTime) { SetData(other.data, other.dataSize); }
  WorldEvent& operator=(const WorldEvent& other) {
    if (this == &other) return *this;
    type = other.type;
    dueTime = other.dueTime;
    SetData(other.data, other.dataSize);
    return *this;
  }
  ~WorldEvent() { delete[] data; }

  // Replaces the payload by a copy of size bytes (none for a size of 0 or less).
  void SetData(const void* payload, int32_t size) {
    uint8_t* copy = nullptr;
    if (size > 0) {
      copy = new uint8_t[size];
      if (payload) std::memcpy(copy, payload, size_t(size));
      else std::memset(copy, 0, size_t(size));
    }
    delete[] data;
    data = copy;
    dataSize = size > 0 ? size : 0;
  }
  // Releases the payload: type -1, size 0, due at once.
  void Reset() {
    delete[] data;
    data = nullptr;
    dataSize = 0;
    type = kNone;
    dueTime = 0.0;
  }
};

// The payload of a level-change event: the level file, the start position's world ID and the
// start position's number (-1 when the world ID names it).
struct LevelChangeRecord {
  char file[128];
  char entry[64];
  int32_t value;
};

// The payload of a use event (kind 4): the used element or wall, its element kind, and the
// user (-1 none).
struct UseEventRecord {
  int32_t id;
  int16_t kind;
  uint8_t pad[2];
  int32_t userId;
};
static_assert(sizeof(UseEventRecord) == 12);

// The payload of a use request (kind 14): a script asks for an item (by name) or a key (by
// id, the item name empty) to be used, and waits for the answer; the text is shown with it.
struct UseRequestRecord {
  char item[256];
  int32_t script;
  int32_t keyId;  // -1 for an item request
  char text[256];
};
static_assert(sizeof(UseRequestRecord) == 520);

// The payload of a music event (kind 15): the track, its fade time and the channel (0 music,
// 1 ambient, -1 a special track).
struct MusicRecord {
  char name[128];
  float value;
  int32_t mode;
};
static_assert(sizeof(MusicRecord) == 136);

// The payload of a video event (kind 16): the file and whether the video may be skipped.
struct VideoRecord {
  char name[124];
  int32_t flag;
};
static_assert(sizeof(VideoRecord) == 128);

// The payload of a pick-up event (kind 5): who picks up, the item element, and how many
// pieces (0 all).
struct PickupEventRecord {
  ObjIdentifier picker;
  ObjIdentifier element;
  int32_t amount = 0;
};
