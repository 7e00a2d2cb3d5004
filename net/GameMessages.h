#pragma once
// The units of every game message kind, one struct each in NetMsg, with its writer and its
// reader. Each reader is a pure function of the unit's bytes: DecodeUnit succeeds only when
// the fields fill the unit exactly (variable tails excepted) and every string and count fits
// the bytes that remain.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "net/GameMessageList.h"
#include "net/GameWire.h"

// Format version of object, item and character images.
constexpr uint16_t kNetImageVersion = 275;
// The client's protocol version in PlayerInfo; servers of 0xFF or lower are refused.
constexpr uint16_t kNetProtocolVersion = 0x0100;
// Object ids that a receiver may move an element to lie below this (an element reference
// holds 24 bits of id); the world's object array grows to the id.
constexpr int32_t kMaxNetworkObjectId = 1 << 24;
// Largest variable-size unit accepted from a peer.
constexpr int32_t kMaxVariableUnitBytes = 1 << 22;

// A server of protocol version 0xFF or lower cannot be joined.
constexpr bool IsAcceptedServerVersion(int32_t version) { return version > 0xFF; }
// The HealthState fraction: health x 65535 / maximum health, rounded, clamped to 0..65535.
uint16_t HealthFraction(float health, float maximumHealth);
// An animation cycle word of AnicycleUpdate: bits 0-13 the cycle id (0-450 valid), bit 14
// the cycle flag, negative for none.
constexpr int32_t kMaxAnicycleId = 450;
constexpr int32_t AnicycleId(int16_t cycle) { return cycle & 0x3FFF; }
constexpr bool AnicycleFlag(int16_t cycle) { return (cycle & 0x4000) != 0; }
constexpr int16_t MakeAnicycle(int32_t id, bool flag) {
  return id < 0 ? int16_t{-1} : static_cast<int16_t>((id & 0x3FFF) | (flag ? 0x4000 : 0));
}

// What a catalogue row says of a kind.
struct GameMessageInfo {
  uint16_t kind;
  const char* name;
  int32_t minUnitBytes;
  int32_t unitBytes;  // kVarUnit for a variable-size kind
  int32_t channel;
  bool flush;
  int direction;  // kToClient, kToServer or kBothWays
};

// The row of a kind, or null for a kind the catalogue does not know.
const GameMessageInfo* FindGameMessageInfo(uint16_t kind);
// Whether a unit of that many bytes may belong to the kind.
bool IsValidUnitSize(const GameMessageInfo& info, int64_t unitBytes);
// An id a received element may be moved to: 0 or more and below kMaxNetworkObjectId.
inline bool IsValidNetworkObjectId(int32_t id) { return id >= 0 && id < kMaxNetworkObjectId; }
// A level path from the network: relative, without drive, without "..".
bool IsSafeNetworkPath(const std::string& path);

namespace NetMsg {

// The 18-byte position unit: element, x, y and the packed angle.
struct PosUnit {
  ObjIdentifier obj;
  float x = 0.0f, y = 0.0f;
  uint16_t packedAngle = 0;
  bool operator==(const PosUnit&) const = default;
  void Write(WireWriter& w) const;
  bool Read(WireReader& r);
};

// One value of a script call: type 1 integer, 2 double, 3 text.
struct ScriptValue {
  uint8_t type = 1;
  int32_t i = 0;
  double f = 0.0;
  std::string s;
  bool operator==(const ScriptValue&) const = default;
};

#define BRASK_NET_MESSAGE_HEAD(Name)                                                     \
  static constexpr const char* kName = #Name;                                            \
  void Write(WireWriter& w) const;                                                       \
  bool Read(WireReader& r);                                                              \
  bool operator==(const Name&) const = default;

struct Empty {
  bool operator==(const Empty&) const = default;
};

struct PosUpdate : PosUnit {
  BRASK_NET_MESSAGE_HEAD(PosUpdate)
};
struct ChatMessage {
  std::u16string sender, text;
  BRASK_NET_MESSAGE_HEAD(ChatMessage)
};
struct PlayerInfo {
  uint16_t version = kNetProtocolVersion;
  std::string configId;  // at most 126 characters are sent
  std::u16string name;   // at most 62 characters are sent
  uint8_t hasImage = 0;
  std::vector<uint8_t> image;
  BRASK_NET_MESSAGE_HEAD(PlayerInfo)
};
struct LoadLevelRequest {
  std::string levelPath;
  int32_t seed = 0;
  double gameTime = 0.0;
  int32_t difficulty = 0;
  BRASK_NET_MESSAGE_HEAD(LoadLevelRequest)
};
struct LevelLoaded : Empty {
  BRASK_NET_MESSAGE_HEAD(LevelLoaded)
};
struct AddObject {
  PosUnit pos;
  std::string configId;  // at most 126 characters are sent
  int32_t tag = 0;
  uint8_t hasImage = 0;
  std::vector<uint8_t> image;
  BRASK_NET_MESSAGE_HEAD(AddObject)
};
struct SetMainChar {
  PosUnit pos;
  int32_t tag = 0;
  BRASK_NET_MESSAGE_HEAD(SetMainChar)
};
struct SetHostingChar : Empty {
  BRASK_NET_MESSAGE_HEAD(SetHostingChar)
};
// A creature's movement as its game set it: the state byte is the priority it was set with
// (0 to 255), the float parameter its angle, and the two integer parameters carry the bits of
// its vector (a point or a direction, which must arrive exactly).
struct CreatureSetMovement {
  int32_t creatureId = -1, movementId = 0;
  uint8_t state = 0;
  int32_t param1 = 0, param2 = 0;
  float floatParam = 0.0f;
  ObjIdentifier target;
  void SetVector(float vx, float vy);
  float VectorX() const;
  float VectorY() const;
  BRASK_NET_MESSAGE_HEAD(CreatureSetMovement)
};
struct CreatureSetRotVal {
  ObjIdentifier creature;
  float value = 0.0f;
  BRASK_NET_MESSAGE_HEAD(CreatureSetRotVal)
};
struct AnicycleUpdate {
  int32_t creatureId = -1;
  int16_t moveCycle = -1;  // bits 0-13 cycle id, bit 14 cycle flag, negative for none
  uint16_t moveValue = 0;  // packed float
  int16_t actionCycle = -1;
  uint16_t actionValue = 0;
  BRASK_NET_MESSAGE_HEAD(AnicycleUpdate)
};
struct DeleteObject {
  TypedObjIdentifier obj;
  uint8_t mode = 0;
  uint8_t requested = 0;
  BRASK_NET_MESSAGE_HEAD(DeleteObject)
};
struct Dummy {
  int32_t size = 4;  // zero bytes: 8 at connect, 4 later
  BRASK_NET_MESSAGE_HEAD(Dummy)
};
struct ObjectAction {
  int32_t objectId = -1;
  uint16_t code = 0x0100;
  float param = 0.0f;
  BRASK_NET_MESSAGE_HEAD(ObjectAction)
};
struct WorldEvent {
  int16_t type = 0;
  std::vector<uint8_t> data;
  BRASK_NET_MESSAGE_HEAD(WorldEvent)
};
struct SetEquipment {
  ObjIdentifier creature;
  uint16_t slot = 0;
  std::vector<uint8_t> itemImage;  // u16 format version, then the item's record
  BRASK_NET_MESSAGE_HEAD(SetEquipment)
};
struct ObjectChecksums {
  TypedObjIdentifier obj;
  int32_t checksum = 0;
  float time = 0.0f;
  BRASK_NET_MESSAGE_HEAD(ObjectChecksums)
};
// Only the header matters; the units are not read.
struct ObjectChecksumsFinished : Empty {
  BRASK_NET_MESSAGE_HEAD(ObjectChecksumsFinished)
};
struct SyncRequest {
  uint8_t flags = 0;  // bit 0: the client does not have the object at all
  TypedObjIdentifier obj;
  BRASK_NET_MESSAGE_HEAD(SyncRequest)
};
struct LevelInitSyncRequests : Empty {
  BRASK_NET_MESSAGE_HEAD(LevelInitSyncRequests)
};
// The sync unit of ObjectSync and LevelInitSync: flags (bit 1 simple sync, bit 2 creature
// simple-sync data), the element, and the element's data (possibly a compressed container).
struct ObjectSyncUnit {
  uint8_t flags = 0;
  TypedObjIdentifier obj;
  std::vector<uint8_t> data;
  bool operator==(const ObjectSyncUnit&) const = default;
};
struct ObjectSync : ObjectSyncUnit {
  BRASK_NET_MESSAGE_HEAD(ObjectSync)
};
struct LevelInitSync : ObjectSyncUnit {
  BRASK_NET_MESSAGE_HEAD(LevelInitSync)
};
struct ObjNotExisting {
  TypedObjIdentifier obj;
  BRASK_NET_MESSAGE_HEAD(ObjNotExisting)
};
struct SyncFinished : Empty {
  BRASK_NET_MESSAGE_HEAD(SyncFinished)
};
struct DropItem {
  ObjIdentifier owner;
  std::vector<uint8_t> itemImage;
  BRASK_NET_MESSAGE_HEAD(DropItem)
};
struct GameBasics {
  double gameTime = 0.0;
  int16_t difficulty = 0;
  BRASK_NET_MESSAGE_HEAD(GameBasics)
};
struct UseObject {
  TypedObjIdentifier object;
  ObjIdentifier user;
  uint8_t flag = 0;
  BRASK_NET_MESSAGE_HEAD(UseObject)
};
struct RunScript {
  std::array<int32_t, 8> variables{};
  std::string script;
  BRASK_NET_MESSAGE_HEAD(RunScript)
};
struct RunScriptFunction {
  std::string function;
  TypedObjIdentifier owner;  // id -1: the world's scripts
  uint8_t runWhenLate = 0;
  float time = 0.0f;
  std::vector<ScriptValue> arguments;
  BRASK_NET_MESSAGE_HEAD(RunScriptFunction)
};
struct DeleteWall {
  TypedObjIdentifier wall;
  uint8_t requested = 0;
  BRASK_NET_MESSAGE_HEAD(DeleteWall)
};
struct CreatureSetAction {
  int32_t creatureId = -1, actionId = 0, intParam = 0;
  float floatParam = 0.0f;
  ObjIdentifier target;
  std::string actionName;
  BRASK_NET_MESSAGE_HEAD(CreatureSetAction)
};
struct PerformActionShot {
  std::string action;
  ObjIdentifier shooter;
  int32_t shotIndex = 0;
  float time = 0.0f;
  ObjIdentifier target;
  BRASK_NET_MESSAGE_HEAD(PerformActionShot)
};
struct PerformActionEffect {
  std::string action;
  ObjIdentifier creature;
  int32_t effectIndex = 0;
  float time = 0.0f;
  int32_t param = 0;
  BRASK_NET_MESSAGE_HEAD(PerformActionEffect)
};
struct SetHealth {
  ObjIdentifier creature;
  float health = 0.0f;
  BRASK_NET_MESSAGE_HEAD(SetHealth)
};
struct HealthState {
  ObjIdentifier creature;
  uint16_t fraction = 0;  // health x 65535 / maximum health
  BRASK_NET_MESSAGE_HEAD(HealthState)
};
struct CreatureKilled {
  ObjIdentifier creature;
  BRASK_NET_MESSAGE_HEAD(CreatureKilled)
};
struct GainXP {
  ObjIdentifier creature;
  float experience = 0.0f;
  BRASK_NET_MESSAGE_HEAD(GainXP)
};
struct DialogAnswered {
  int32_t answer = 1;
  BRASK_NET_MESSAGE_HEAD(DialogAnswered)
};
struct ReviveCreature {
  ObjIdentifier creature;
  int32_t controlType = 0;  // 1 = controlled by a player
  BRASK_NET_MESSAGE_HEAD(ReviveCreature)
};
struct PickUp {
  ObjIdentifier creature, item;
  BRASK_NET_MESSAGE_HEAD(PickUp)
};
struct TimeSync {
  double serverTime = 0.0;
  BRASK_NET_MESSAGE_HEAD(TimeSync)
};
struct SubtractMana {
  ObjIdentifier creature;
  float amount = 0.0f;
  BRASK_NET_MESSAGE_HEAD(SubtractMana)
};
struct SaveCharacterRequest : Empty {
  BRASK_NET_MESSAGE_HEAD(SaveCharacterRequest)
};
struct ServerInfo {
  int32_t version = 0;
  float minFrameRate = 10.0f, maxFrameRate = 30.0f;
  BRASK_NET_MESSAGE_HEAD(ServerInfo)
};
struct DisconnectRequest {
  int32_t reason = 0;
  BRASK_NET_MESSAGE_HEAD(DisconnectRequest)
};
struct CharLevelChange {
  ObjIdentifier creature;
  int32_t level = 0;
  BRASK_NET_MESSAGE_HEAD(CharLevelChange)
};
struct LoadCheckpoint {
  int32_t checkpoint = 0;
  BRASK_NET_MESSAGE_HEAD(LoadCheckpoint)
};
struct RestartLevel : Empty {
  BRASK_NET_MESSAGE_HEAD(RestartLevel)
};
struct CreatureCurAction {
  int32_t creatureId = -1;
  std::string action;  // empty: no current action
  BRASK_NET_MESSAGE_HEAD(CreatureCurAction)
};
struct BloodEffect {
  int32_t creatureId = -1;
  uint8_t intensity = 0;
  BRASK_NET_MESSAGE_HEAD(BloodEffect)
};

#undef BRASK_NET_MESSAGE_HEAD

// Each struct's kind, unit size (kVarUnit for variable), channel and flush rule.
#define BRASK_NET_TRAITS(Name, kindValue, minBytes, bytes, channelValue, flushValue, directionValue) \
  template <>                                                                        \
  struct Traits<Name> {                                                              \
    static constexpr uint16_t kKind = kindValue;                                     \
    static constexpr int32_t kMinUnitBytes = minBytes;                               \
    static constexpr int32_t kUnitBytes = bytes;                                     \
    static constexpr int32_t kChannel = channelValue;                                \
    static constexpr bool kFlush = flushValue;                                       \
    static constexpr int kDirection = directionValue;                                \
  };
template <class M>
struct Traits;
BRASK_NET_MESSAGES(BRASK_NET_TRAITS)
#undef BRASK_NET_TRAITS

}  // namespace NetMsg

// The unit's bytes as its writer lays them out.
template <class M>
std::vector<uint8_t> EncodeUnit(const M& message) {
  std::vector<uint8_t> out;
  WireWriter w(out);
  message.Write(w);
  return out;
}
// The same into out, which is emptied first and keeps its storage between units.
template <class M>
void EncodeUnitInto(const M& message, std::vector<uint8_t>& out) {
  out.clear();
  WireWriter w(out);
  message.Write(w);
}

// Reads one unit of n bytes; true only when it is well formed and fills the n bytes.
template <class M>
bool DecodeUnit(const uint8_t* data, size_t n, M& message) {
  if (!IsValidUnitSize(*FindGameMessageInfo(NetMsg::Traits<M>::kKind), static_cast<int64_t>(n))) return false;
  WireReader r(data, n);
  message = M{};
  return message.Read(r) && r.AtEnd();
}
