// The item record: what savegames, level states and the equipment message store of an item.
// The file's format version gates the fields of older records. The record may come from a
// peer, so every count is checked against the bytes left before anything is read for it.

#include <algorithm>
#include <cstdint>

#include "core/File.h"
#include "game/control/GameCtrl.h"
#include "game/data/Item.h"

namespace {

// The oldest format version whose item records can be read.
constexpr int kOldestItemVersion = 175;

// Writes no length, so ReadFloats must be called with the same n. Both stop at the first failure.
bool WriteFloats(File& file, const float* values, int n) {
  bool ok = true;
  for (int i = 0; i < n && ok; ++i) ok = file.Write(values[i]);
  return ok;
}

bool ReadFloats(File& file, float* values, int n) {
  bool ok = true;
  for (int i = 0; i < n && ok; ++i) ok = file.Read(values[i]);
  return ok;
}

}  // namespace

// Runs before any record is read, so a huge count cannot make the list grow first. Ten records of
// at least 26 bytes need 260, so with 200 bytes left they are refused; a count of 0 passes even at
// the end. The product is taken in 64 bits, so a 16-bit count cannot overflow it.
bool ItemBase::CheckRecordCount(File& file, int64_t count, int64_t recordBytes, const char* what) {
  const int64_t left = BytesLeft(file);
  if (count >= 0 && count * recordBytes <= left) return true;
  String reason;
  reason.Format("invalid %s count %lld, %lld bytes left", what, static_cast<long long>(count),
                static_cast<long long>(left));
  file.Error("Error reading from file (%s)", reason.CStr());
  return false;
}

// --- the ability record -----------------------------------------------------------------------

bool ItemAbility::Save(File& file) const {
  // The order is the format: Load reads the same fields in the same sequence, with the level ahead
  // of the two strings.
  return file.Write(key) && file.Write(subKey) && file.Write(value) && file.Write(value2) && file.Write(level) &&
         file.WriteString(function) && file.WriteString(text);
}

bool ItemAbility::Load(File& file) { return Load(file, file.GetVersion()); }

int ItemAbility::MinRecordBytes(int version) {
  // The four leading fields take 16 bytes and the level 2. The old form adds 2 of padding, making
  // 20; later forms add at least 4 for each string, making 22 with the function and 26 with the
  // text as well.
  if (version < 238) return 20;
  return version < 254 ? 22 : 26;
}

bool ItemAbility::Load(File& file, int version) {
  if (!file.Read(key) || !file.Read(subKey) || !file.Read(value) || !file.Read(value2)) return false;
  // Freed ahead of the version branches, so that an ability object used again for an older record
  // does not keep strings that record lacks.
  function.Free();
  text.Free();
  if (version < 238) {
    // The old 20-byte form: the four fields above, then the level as int16 and two bytes of
    // padding.
    uint8_t padding[2];
    return file.Read(level) && file.Read(padding, 2);
  }
  if (!file.Read(level) || !file.ReadString(function)) return false;
  return version < 254 || file.ReadString(text);
}

// --- the item record --------------------------------------------------------------------------

bool ItemBase::Save(File& file, int) const {
  // Load mirrors this sequence field by field. A field added, dropped or moved here needs the
  // matching step in Load under a version test, or everything after it is read from the wrong
  // place.
  bool ok = file.WriteString(name) && file.WriteString(text2) && file.Write(itemClass) && file.Write(subType) &&
            file.Write(count) && file.Write(maxStack) && file.Write(value.value) && file.WriteString(value.function) &&
            file.Write(uses) && file.WriteString(useSound) && file.WriteString(itemId);
  // The count written is that of the records that follow.
  const int16_t written = int16_t(std::max(0, std::min<int>(abilityCount, abilities.GetCount())));
  ok = ok && file.Write(written) && file.Write(bodyPart) && file.Write(equipmentSlot) &&
       file.Write(requiresCharacterClass) && file.Write(load1) && file.Write(load2) && file.Write(extraValue) &&
       WriteFloats(file, bodyScale, 3) && WriteFloats(file, bodyScaleLeft, 3) && WriteFloats(file, bodyPos, 3) &&
       WriteFloats(file, bodyPosLeft, 3) && WriteFloats(file, bodyRotAxis, 3) &&
       WriteFloats(file, bodyRotAxisLeft, 3) && file.Write(bodyRotAngle) && file.Write(bodyRotAngleLeft) &&
       WriteFloats(file, picCol, 3);
  // The loop runs to the written count, not to abilityCount, so the stored number and the records
  // after it agree.
  for (int i = 0; i < written && ok; ++i) ok = abilities.GetAt(i)->Save(file);
  ok = ok && WriteFloats(file, extraValues, kExtraValueCount) && file.WriteString(text3) &&
       file.WriteString(imgInfo) && file.Write(mirrorImg) && file.Write(destroyAfterUse) && file.WriteString(objId) &&
       file.WriteString(onItemUse) && file.WriteString(shader) && file.WriteString(onTransfer) &&
       file.WriteString(bookText) && file.WriteString(abilityText) && file.Write(questKind) && file.Write(boosted) &&
       file.Write(quickSlotItem) && file.Write(riddleSlot) && file.Write(gridPos) && file.Write(dimX) &&
       file.Write(dimY) && file.Write(counted) && file.Write(might) && file.Write(sndPickUp) && file.Write(sndDrop) &&
       file.Write(requiresCharacterClass) && file.Write(requiresLevel);
  // Trails and emitters in the middle of an emission are made again by their owner.
  int saved = 0;
  // The count precedes the records in the file, so the emitters to be saved are counted in a pass
  // of their own.
  for (int i = 0; i < emitters.GetCount(); ++i)
    if (emitters.GetAt(i)->IsSaved()) ++saved;
  const uint16_t n = uint16_t(std::min(saved, 0xFFFF));
  ok = ok && file.Write(n);
  // Here i walks the whole list while done counts records written. Stopping at n keeps to the
  // 16-bit count: with 70,000 saved emitters, 65,535 are written.
  for (int i = 0, done = 0; i < emitters.GetCount() && done < n && ok; ++i) {
    const EffectEmitterInfo* emitter = emitters.GetAt(i);
    if (!emitter->IsSaved()) continue;
    ok = emitter->Save(file);
    ++done;
  }
  return ok && file.Write(combine);
}

bool ItemBase::Load(File& file, int version, int) {
  // From here on v alone selects the form of the item's fields and abilities, so a caller can name
  // a version other than the file's.
  const int v = version < 0 ? int(file.GetVersion()) : version;
  if (!file.ReadString(name) || !file.ReadString(text2) || !file.Read(itemClass) || !file.Read(subType) ||
      !file.Read(count) || !file.Read(maxStack))
    return false;
  // Before 270 the value was a whole number without a function: a stored 15 becomes 15.0, and any
  // function the item had is cleared.
  if (v < 270) {
    int32_t number = 0;
    if (!file.Read(number)) return false;
    value.value = float(number);
    value.function.Free();
  } else if (!file.Read(value.value) || !file.ReadString(value.function)) {
    return false;
  }
  int16_t storedCount = 0;
  if (!file.Read(uses) || !file.ReadString(useSound) || !file.ReadString(itemId) || !file.Read(storedCount) ||
      !file.Read(bodyPart) || !file.Read(equipmentSlot))
    return false;
  if (v >= 246 && !file.Read(requiresCharacterClass)) return false;
  if (!file.Read(load1) || !file.Read(load2) || !file.Read(extraValue) || !ReadFloats(file, bodyScale, 3) ||
      !ReadFloats(file, bodyScaleLeft, 3) || !ReadFloats(file, bodyPos, 3) || !ReadFloats(file, bodyPosLeft, 3) ||
      !ReadFloats(file, bodyRotAxis, 3) || !ReadFloats(file, bodyRotAxisLeft, 3) || !file.Read(bodyRotAngle) ||
      !file.Read(bodyRotAngleLeft) || !ReadFloats(file, picCol, 3))
    return false;

  // The count follows the list while it fills, so that a record that breaks off leaves an
  // item whose count matches its abilities.
  abilities.Clear();
  abilityCount = 0;
  // This test comes after the leading fields were read, so a refused item already holds those but
  // has no abilities.
  if (v < kOldestItemVersion) {
    if (g_GameCtrl)
      g_GameCtrl->Error("Obsolete file version not supported");
    else
      file.Error("Obsolete file version not supported");
    return false;
  }
  // At version 250 an ability takes at least 22 bytes, so a count of 10 needs 220 bytes left.
  if (!CheckRecordCount(file, storedCount, ItemAbility::MinRecordBytes(v), "ability")) return false;
  for (int i = 0; i < storedCount; ++i) {
    ItemAbility ability;
    // Passing v keeps the record's form in line with the size just checked; the overload without a
    // version would take the file's.
    if (!ability.Load(file, v)) return false;
    if (abilities.Add(ability) < 0) return false;
    ++abilityCount;
  }

  if (!ReadFloats(file, extraValues, kExtraValueCount) || !file.ReadString(text3) || !file.ReadString(imgInfo) ||
      !file.Read(mirrorImg) || !file.Read(destroyAfterUse) || !file.ReadString(objId) ||
      !file.ReadString(onItemUse) || !file.ReadString(shader) || !file.ReadString(onTransfer) ||
      !file.ReadString(bookText))
    return false;
  if (v >= 166 && !file.ReadString(abilityText)) return false;
  if (v >= 259) {
    if (!file.Read(questKind)) return false;
  } else {
    // Records before 259 hold a one-byte flag. Any nonzero value becomes kind 1, so kind 2 cannot
    // come from them.
    uint8_t quest = 0;
    if (!file.Read(quest)) return false;
    questKind = quest != 0 ? 1 : 0;
  }
  if (!file.Read(boosted)) return false;
  if (v >= 174 && !file.Read(quickSlotItem)) return false;
  if (v >= 176 && !file.Read(riddleSlot)) return false;
  if (v >= 234) {
    if (!file.Read(gridPos) || !file.Read(dimX) || !file.Read(dimY)) return false;
  } else if (v >= 198) {
    // Versions 198 to 233 store the grid place in one signed byte and no dimensions, so dimX and
    // dimY stay as they were in the item.
    int8_t place = 0;
    if (!file.Read(place)) return false;
    gridPos = place;
  } else {
    gridPos = 0;
  }
  if (!file.Read(counted)) return false;
  if (v < 265) {
    // Before 265 might was stored as an int32, which has to be converted rather than read into the
    // float.
    int32_t power = 0;
    if (!file.Read(power)) return false;
    might = float(power);
  } else if (!file.Read(might)) {
    return false;
  }
  // Older records leave both sounds as the item had them, which for a new item is drop sound 1 and
  // no pickup sound.
  if (v >= 220 && (!file.Read(sndPickUp) || !file.Read(sndDrop))) return false;
  // Save writes requiresCharacterClass twice, here and near the bodyPart field. It must be read
  // both times to stay in step, and this later value stands.
  if (v >= 248 && (!file.Read(requiresCharacterClass) || !file.Read(requiresLevel))) return false;

  // The record holds no picture, so the shared one is looked up again by the itemId read above.
  // Without a controller it is null.
  picture = g_GameCtrl ? g_GameCtrl->GetItemIcon(itemId.CStr()) : nullptr;

  uint16_t emitterCount = 0;
  if (!file.Read(emitterCount)) return false;
  // Cleared before the count is checked, so a refused count leaves no emitters from the item's
  // earlier state.
  emitters.Clear();
  if (!CheckRecordCount(file, emitterCount, EffectEmitterInfo::kMinRecordBytes, "emitter")) return false;
  for (int i = 0; i < emitterCount; ++i) {
    EffectEmitterInfo emitter;
    emitter.Reset();
    if (!emitter.Load(file) || emitters.Add(emitter) < 0) return false;
  }
  // Set first, so that a record before 272 does not leave an old flag in an item being loaded
  // again.
  combine = false;
  return v < 272 || file.Read(combine);
}
