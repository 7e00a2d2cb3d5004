/*
 * Defines the byte layout of each message unit as a Write and Read pair, along with the catalogue
 * lookup and the checks on sizes, ids and paths that decoding relies on. EncodeUnit runs a Write
 * into a byte vector; DecodeUnit checks the size against the catalogue, runs the Read on a fresh
 * message and then requires that no bytes are left. A Read must therefore take the fields in the
 * order Write put them and consume the whole unit. A failed Read returns false at the first bad
 * field and may leave the message partly filled.
 */
#include "net/GameMessages.h"

#include <bit>
#include <cmath>
#include <iterator>

namespace {

// Reorders a row's columns to the member order of GameMessageInfo, which is filled by position;
// #Name turns the struct name into its text.
#define BRASK_NET_INFO(Name, kind, minBytes, bytes, channel, flush, direction) \
  {kind, #Name, minBytes, bytes, channel, flush, direction},
const GameMessageInfo kCatalogue[] = {BRASK_NET_MESSAGES(BRASK_NET_INFO)};
#undef BRASK_NET_INFO

// The PlayerInfo and AddObject arrays hold one character less than their room for the
// terminator the receivers expect.
constexpr size_t kConfigIdBytes = 128, kConfigIdChars = 126;
// Counted in two-byte units, so the name takes 128 bytes of the unit.
constexpr size_t kNameUnits = 64, kNameChars = 62;

// Any flag but 0 or 1 is refused. With flag 0 nothing more is consumed, so trailing bytes make
// DecodeUnit fail at its end check.
bool ReadFlagAndImage(WireReader& r, uint8_t& flag, std::vector<uint8_t>& image) {
  if (!r.U8(flag) || flag > 1) return false;
  image.clear();
  return flag == 0 || r.Rest(image);
}

}  // namespace

// Linear search; the result points into the static table, so it stays valid and must not be freed.
const GameMessageInfo* FindGameMessageInfo(uint16_t kind) {
  for (const GameMessageInfo& info : kCatalogue)
    if (info.kind == kind) return &info;
  return nullptr;
}

// Three cases: PosUpdate accepts 18 bytes only, Dummy accepts 0 to 8, and ChatMessage accepts 4 up
// to kMaxVariableUnitBytes. The 64-bit parameter keeps a large length from being cut down to one
// that would pass.
bool IsValidUnitSize(const GameMessageInfo& info, int64_t unitBytes) {
  if (info.unitBytes != kVarUnit) {
    if (info.minUnitBytes != info.unitBytes) return unitBytes >= info.minUnitBytes && unitBytes <= info.unitBytes;
    return unitBytes == info.unitBytes;
  }
  return unitBytes >= info.minUnitBytes && unitBytes <= kMaxVariableUnitBytes;
}

// Health 50 of 200 gives 16383.75, which rounds to 16384.
uint16_t HealthFraction(float health, float maximumHealth) {
  // Written as a negation so that NaN, which fails every comparison, also ends here, as do zero
  // and negative maxima.
  if (!(maximumHealth > 0.0f)) return 0;
  const double fraction = std::round(static_cast<double>(health) * 65535.0 / maximumHealth);
  if (!(fraction > 0.0)) return 0;
  // The clamp comes before the cast because converting an out-of-range double to uint16_t is
  // undefined.
  return fraction >= 65535.0 ? uint16_t{65535} : static_cast<uint16_t>(fraction);
}

// Splits the path at either kind of slash and refuses it if a part is exactly "..". So
// "levels/../x" fails, while "a..b" passes because the dots are only part of a name. An empty
// path, a leading slash or a colon anywhere fails before the split.
bool IsSafeNetworkPath(const std::string& path) {
  if (path.empty() || path[0] == '\\' || path[0] == '/') return false;
  if (path.find(':') != std::string::npos) return false;
  size_t start = 0;
  // Start may equal the size, as after a trailing slash; the last part is then empty and compare
  // still accepts that position. One step further it would throw.
  while (start <= path.size()) {
    size_t end = path.find_first_of("\\/", start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

namespace NetMsg {

// The identifier takes 8 bytes, the coordinates 4 each and the angle 2. AddObject and SetMainChar
// embed the same 18 bytes at their front.
void PosUnit::Write(WireWriter& w) const {
  w.Obj(obj);
  w.F32(x);
  w.F32(y);
  w.U16(packedAngle);
}
// && runs left to right and stops at the first failure, so the operand order is the wire order.
// The other readers depend on this too.
bool PosUnit::Read(WireReader& r) { return r.Obj(obj) && r.F32(x) && r.F32(y) && r.U16(packedAngle); }

// These kinds have size 0 in the catalogue, so DecodeUnit has already refused a unit with bytes
// before Read returns true.
#define BRASK_EMPTY_UNIT(Name)          \
  void Name::Write(WireWriter&) const {} \
  bool Name::Read(WireReader&) { return true; }
BRASK_EMPTY_UNIT(LevelLoaded)
BRASK_EMPTY_UNIT(SetHostingChar)
BRASK_EMPTY_UNIT(LevelInitSyncRequests)
BRASK_EMPTY_UNIT(SyncFinished)
BRASK_EMPTY_UNIT(SaveCharacterRequest)
BRASK_EMPTY_UNIT(RestartLevel)
#undef BRASK_EMPTY_UNIT

void ObjectChecksumsFinished::Write(WireWriter&) const {}
// This kind is variable-size, so bytes may be present; they are skipped because DecodeUnit would
// otherwise fail at its end check.
bool ObjectChecksumsFinished::Read(WireReader& r) { return r.Skip(r.Remaining()); }

// PosUpdate declares its own Write and Read, which hide the inherited ones. Without the PosUnit
// qualifier these would call themselves forever.
void PosUpdate::Write(WireWriter& w) const { PosUnit::Write(w); }
bool PosUpdate::Read(WireReader& r) { return PosUnit::Read(r); }

void ChatMessage::Write(WireWriter& w) const {
  w.WideTerminated(sender);
  w.WideTerminated(text);
}
// The text is whatever follows the sender's terminator, up to its own terminator.
bool ChatMessage::Read(WireReader& r) {
  // Both strings are made of two-byte units. The skip at the end would otherwise swallow a stray
  // odd byte unnoticed.
  if (r.Remaining() % 2 != 0) return false;
  if (!r.WideTerminated(sender) || !r.WideTerminated(text)) return false;
  return r.Skip(r.Remaining());
}

void PlayerInfo::Write(WireWriter& w) const {
  w.U16(version);
  w.FixedChars(configId, kConfigIdBytes, kConfigIdChars);
  w.FixedWide(name, kNameUnits, kNameChars);
  w.U8(hasImage);
  // The image is sent only when the flag is set, so filling image without setting hasImage drops
  // it.
  if (hasImage) w.Bytes(image.data(), image.size());
}
bool PlayerInfo::Read(WireReader& r) {
  return r.U16(version) && r.FixedChars(configId, kConfigIdBytes) && r.FixedWide(name, kNameUnits) &&
         ReadFlagAndImage(r, hasImage, image);
}

void LoadLevelRequest::Write(WireWriter& w) const {
  // The path may use 127 of its 128 bytes, one more than the config ids allow.
  w.FixedChars(levelPath, 128, 127);
  w.I32(seed);
  w.F64(gameTime);
  w.I32(difficulty);
}
bool LoadLevelRequest::Read(WireReader& r) {
  // The path is checked as soon as it is read, so a refused or empty path fails the whole message.
  return r.FixedChars(levelPath, 128) && IsSafeNetworkPath(levelPath) && r.I32(seed) && r.F64(gameTime) &&
         r.I32(difficulty);
}

void AddObject::Write(WireWriter& w) const {
  pos.Write(w);
  w.FixedChars(configId, kConfigIdBytes, kConfigIdChars);
  w.I32(tag);
  w.U8(hasImage);
  if (hasImage) w.Bytes(image.data(), image.size());
}
// Without an image the rest of the unit is skipped.
bool AddObject::Read(WireReader& r) {
  // The id is checked here because the receiver's object array grows to it: -1 or 1 << 24 refuses
  // the unit.
  if (!pos.Read(r) || !IsValidNetworkObjectId(pos.obj.id) || !r.FixedChars(configId, kConfigIdBytes) ||
      !r.I32(tag) || !r.U8(hasImage) || hasImage > 1)
    return false;
  image.clear();
  return hasImage ? r.Rest(image) : r.Skip(r.Remaining());
}

void SetMainChar::Write(WireWriter& w) const {
  pos.Write(w);
  w.I32(tag);
}
bool SetMainChar::Read(WireReader& r) { return pos.Read(r) && IsValidNetworkObjectId(pos.obj.id) && r.I32(tag); }

// Copies the bits instead of converting the number: 1.5f would become 1 by a cast, but comes back
// unchanged through VectorX and VectorY.
void CreatureSetMovement::SetVector(float vx, float vy) {
  param1 = std::bit_cast<int32_t>(vx);
  param2 = std::bit_cast<int32_t>(vy);
}
float CreatureSetMovement::VectorX() const { return std::bit_cast<float>(param1); }
float CreatureSetMovement::VectorY() const { return std::bit_cast<float>(param2); }

void CreatureSetMovement::Write(WireWriter& w) const {
  w.I32(creatureId);
  w.I32(movementId);
  w.U8(state);
  w.I32(param1);
  w.I32(param2);
  w.F32(floatParam);
  w.Obj(target);
}
bool CreatureSetMovement::Read(WireReader& r) {
  return r.I32(creatureId) && r.I32(movementId) && r.U8(state) && r.I32(param1) && r.I32(param2) &&
         r.F32(floatParam) && r.Obj(target);
}

void CreatureSetRotVal::Write(WireWriter& w) const {
  w.Obj(creature);
  w.F32(value);
}
bool CreatureSetRotVal::Read(WireReader& r) { return r.Obj(creature) && r.F32(value); }

void AnicycleUpdate::Write(WireWriter& w) const {
  w.I32(creatureId);
  w.I16(moveCycle);
  w.U16(moveValue);
  w.I16(actionCycle);
  w.U16(actionValue);
}
bool AnicycleUpdate::Read(WireReader& r) {
  return r.I32(creatureId) && r.I16(moveCycle) && r.U16(moveValue) && r.I16(actionCycle) && r.U16(actionValue);
}

void DeleteObject::Write(WireWriter& w) const {
  w.TypedObj(obj);
  w.U8(mode);
  w.U8(requested);
}
bool DeleteObject::Read(WireReader& r) { return r.TypedObj(obj) && r.U8(mode) && r.U8(requested); }

// A negative size would turn into a huge count when cast to size_t, so it writes nothing. A size
// above 8 is refused by DecodeUnit.
void Dummy::Write(WireWriter& w) const { w.Zeros(size > 0 ? static_cast<size_t>(size) : 0); }
bool Dummy::Read(WireReader& r) {
  size = static_cast<int32_t>(r.Remaining());
  return r.Skip(r.Remaining());
}

void ObjectAction::Write(WireWriter& w) const {
  w.I32(objectId);
  w.U16(code);
  w.F32(param);
}
bool ObjectAction::Read(WireReader& r) { return r.I32(objectId) && r.U16(code) && r.F32(param); }

void WorldEvent::Write(WireWriter& w) const {
  w.I16(type);
  w.Bytes(data.data(), data.size());
}
// The data has no length of its own; Rest takes all that remains, so such a tail must stay the
// last field.
bool WorldEvent::Read(WireReader& r) { return r.I16(type) && r.Rest(data); }

void SetEquipment::Write(WireWriter& w) const {
  w.Obj(creature);
  w.U16(slot);
  w.Bytes(itemImage.data(), itemImage.size());
}
// The catalogue minimum of 12 leaves at least 2 bytes for the image after the 8-byte creature and
// the slot, enough for its format version.
bool SetEquipment::Read(WireReader& r) { return r.Obj(creature) && r.U16(slot) && r.Rest(itemImage); }

void ObjectChecksums::Write(WireWriter& w) const {
  w.TypedObj(obj);
  w.I32(checksum);
  w.F32(time);
}
bool ObjectChecksums::Read(WireReader& r) { return r.TypedObj(obj) && r.I32(checksum) && r.F32(time); }

void SyncRequest::Write(WireWriter& w) const {
  w.U8(flags);
  w.TypedObj(obj);
}
bool SyncRequest::Read(WireReader& r) { return r.U8(flags) && r.TypedObj(obj); }

void ObjectSync::Write(WireWriter& w) const {
  w.U8(flags);
  w.TypedObj(obj);
  w.Bytes(data.data(), data.size());
}
bool ObjectSync::Read(WireReader& r) {
  // The fixed part is 13 bytes, flags plus a 12-byte identifier, so data may be empty.
  return r.U8(flags) && r.TypedObj(obj) && IsValidNetworkObjectId(obj.id) && r.Rest(data);
}
void LevelInitSync::Write(WireWriter& w) const {
  w.U8(flags);
  w.TypedObj(obj);
  w.Bytes(data.data(), data.size());
}
bool LevelInitSync::Read(WireReader& r) {
  return r.U8(flags) && r.TypedObj(obj) && IsValidNetworkObjectId(obj.id) && r.Rest(data);
}

void ObjNotExisting::Write(WireWriter& w) const { w.TypedObj(obj); }
bool ObjNotExisting::Read(WireReader& r) { return r.TypedObj(obj); }

void DropItem::Write(WireWriter& w) const {
  w.Obj(owner);
  w.Bytes(itemImage.data(), itemImage.size());
}
bool DropItem::Read(WireReader& r) { return r.Obj(owner) && r.Rest(itemImage); }

void GameBasics::Write(WireWriter& w) const {
  w.F64(gameTime);
  w.I16(difficulty);
}
bool GameBasics::Read(WireReader& r) { return r.F64(gameTime) && r.I16(difficulty); }

void UseObject::Write(WireWriter& w) const {
  w.TypedObj(object);
  w.Obj(user);
  w.U8(flag);
}
bool UseObject::Read(WireReader& r) { return r.TypedObj(object) && r.Obj(user) && r.U8(flag); }

void RunScript::Write(WireWriter& w) const {
  // The array always has eight entries, so no count is sent: 32 bytes, then the script.
  for (int32_t v : variables) w.I32(v);
  w.CountedString(script);
}
bool RunScript::Read(WireReader& r) {
  for (int32_t& v : variables)
    if (!r.I32(v)) return false;
  return r.CountedString(script);
}

// The argument count goes before owner, flag and time, while the arguments themselves come last.
void RunScriptFunction::Write(WireWriter& w) const {
  w.CountedString(function);
  w.I32(static_cast<int32_t>(arguments.size()));
  w.TypedObj(owner);
  w.U8(runWhenLate);
  w.F32(time);
  for (const ScriptValue& a : arguments) {
    w.U8(a.type);
    // Only the member that type selects is sent; the others are back at their defaults after
    // decoding.
    if (a.type == 1) w.I32(a.i);
    else if (a.type == 2) w.F64(a.f);
    else w.CountedString(a.s);
  }
}
// Each argument takes at least 5 bytes, which bounds the count before anything is reserved.
bool RunScriptFunction::Read(WireReader& r) {
  int32_t count;
  if (!r.CountedString(function) || !r.I32(count) || !r.TypedObj(owner) || !r.U8(runWhenLate) || !r.F32(time))
    return false;
  // With 20 bytes left at most 4 arguments pass. A double takes 9 bytes, so the reads below can
  // still run out and fail.
  if (count < 0 || static_cast<uint64_t>(count) > r.Remaining() / 5) return false;
  arguments.assign(static_cast<size_t>(count), ScriptValue{});
  for (ScriptValue& a : arguments) {
    if (!r.U8(a.type)) return false;
    if (a.type == 1) {
      if (!r.I32(a.i)) return false;
    } else if (a.type == 2) {
      if (!r.F64(a.f)) return false;
    } else if (a.type == 3) {
      if (!r.CountedString(a.s)) return false;
    } else {
      // An unknown type has no known length, so the arguments after it could not be located.
      return false;
    }
  }
  return true;
}

void DeleteWall::Write(WireWriter& w) const {
  w.TypedObj(wall);
  w.U8(requested);
}
bool DeleteWall::Read(WireReader& r) { return r.TypedObj(wall) && r.U8(requested); }

void CreatureSetAction::Write(WireWriter& w) const {
  w.I32(creatureId);
  w.I32(actionId);
  w.I32(intParam);
  w.F32(floatParam);
  w.Obj(target);
  w.CountedString(actionName);
}
bool CreatureSetAction::Read(WireReader& r) {
  return r.I32(creatureId) && r.I32(actionId) && r.I32(intParam) && r.F32(floatParam) && r.Obj(target) &&
         r.CountedString(actionName);
}

// The action carries its own count, so fixed fields can follow it, unlike the images that run to
// the end.
void PerformActionShot::Write(WireWriter& w) const {
  w.CountedString(action);
  w.Obj(shooter);
  w.I32(shotIndex);
  w.F32(time);
  w.Obj(target);
}
bool PerformActionShot::Read(WireReader& r) {
  return r.CountedString(action) && r.Obj(shooter) && r.I32(shotIndex) && r.F32(time) && r.Obj(target);
}

void PerformActionEffect::Write(WireWriter& w) const {
  w.CountedString(action);
  w.Obj(creature);
  w.I32(effectIndex);
  w.F32(time);
  w.I32(param);
}
bool PerformActionEffect::Read(WireReader& r) {
  return r.CountedString(action) && r.Obj(creature) && r.I32(effectIndex) && r.F32(time) && r.I32(param);
}

// W and R are the names of the WireWriter and WireReader methods for the second field. The struct
// must call its first field creature; the unit is 8 bytes plus the value, so 10 for HealthState,
// 12 with a 4-byte value and 16 for PickUp.
#define BRASK_OBJ_AND(Name, field, W, R) \
  void Name::Write(WireWriter& w) const { \
    w.Obj(creature);                      \
    w.W(field);                           \
  }                                       \
  bool Name::Read(WireReader& r) { return r.Obj(creature) && r.R(field); }
BRASK_OBJ_AND(SetHealth, health, F32, F32)
BRASK_OBJ_AND(HealthState, fraction, U16, U16)
BRASK_OBJ_AND(GainXP, experience, F32, F32)
BRASK_OBJ_AND(ReviveCreature, controlType, I32, I32)
BRASK_OBJ_AND(PickUp, item, Obj, Obj)
BRASK_OBJ_AND(SubtractMana, amount, F32, F32)
BRASK_OBJ_AND(CharLevelChange, level, I32, I32)
#undef BRASK_OBJ_AND

void CreatureKilled::Write(WireWriter& w) const { w.Obj(creature); }
bool CreatureKilled::Read(WireReader& r) { return r.Obj(creature); }

void DialogAnswered::Write(WireWriter& w) const { w.I32(answer); }
bool DialogAnswered::Read(WireReader& r) { return r.I32(answer); }

void TimeSync::Write(WireWriter& w) const { w.F64(serverTime); }
bool TimeSync::Read(WireReader& r) { return r.F64(serverTime); }

void ServerInfo::Write(WireWriter& w) const {
  w.I32(version);
  w.F32(minFrameRate);
  w.F32(maxFrameRate);
}
bool ServerInfo::Read(WireReader& r) { return r.I32(version) && r.F32(minFrameRate) && r.F32(maxFrameRate); }

void DisconnectRequest::Write(WireWriter& w) const { w.I32(reason); }
bool DisconnectRequest::Read(WireReader& r) { return r.I32(reason); }

void LoadCheckpoint::Write(WireWriter& w) const { w.I32(checkpoint); }
bool LoadCheckpoint::Read(WireReader& r) { return r.I32(checkpoint); }

void CreatureCurAction::Write(WireWriter& w) const {
  w.I32(creatureId);
  // An empty action still writes its 4-byte count, which gives the catalogue minimum of 8.
  w.CountedString(action);
}
bool CreatureCurAction::Read(WireReader& r) { return r.I32(creatureId) && r.CountedString(action); }

void BloodEffect::Write(WireWriter& w) const {
  w.I32(creatureId);
  w.U8(intensity);
}
bool BloodEffect::Read(WireReader& r) { return r.I32(creatureId) && r.U8(intensity); }

}  // namespace NetMsg
