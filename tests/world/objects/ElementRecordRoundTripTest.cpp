// Element records of items and their scene-object part: an item written and read back into a
// fresh item keeps its fields in both forms; the load rules (swapped frames, an empty shadow
// direction, refused emitters, clamped variants) hold; records with impossible counts or cut
// short are refused with a clear error and nothing is read past the record.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "WorldFixture.h"
#include "core/Error.h"
#include "RecordTestSupport.h"
#include "core/File.h"
#include "world/objects/EventObj.h"
#include "world/objects/ItemObj.h"
#include "world/objects/VSD_WallIntern.h"

namespace {

std::vector<uint8_t> Bytes(File& file) { return std::vector<uint8_t>(file.GetBuffer(), file.GetBuffer() + file.GetCurrentSize()); }

// An item record (with its version in front) as the world part writes it.
std::vector<uint8_t> SaveItem(ItemObj& item, bool forNetwork) {
  File file;
  file.CreateInMemory(0);
  file.WriteVersion(kRecordVersion);
  item.Save(file, forNetwork);
  return Bytes(file);
}

// Reads the record into the item; returns the bytes left unread.
int64_t LoadItem(ItemObj& item, const std::vector<uint8_t>& bytes, bool forNetwork) {
  File file;
  OpenElementRecord(file, bytes, forNetwork);
  item.Load(file, forNetwork);
  return BytesLeft(file);
}

// An item whose every recorded field differs from a fresh item's.
void FillItem(ItemObj& item) {
  item.cfgID = "chest";
  item.worldID = "chest1";
  item.x = 120.0f;
  item.y = 80.0f;
  item.name = wString(u"Chest");
  item.mode = 3;
  item.flag = 1;
  item.vector[0] = 0.5f;
  item.color = 0x11223344u;
  item.filter = "torch";
  item.scale = {2.0f, 3.0f, 4.0f};
  item.mirror = {-1.0f, 1.0f, 1.0f};
  item.rotationAxis = {1.0f, 0.0f, 0.0f};
  item.rotationAngle = 0.75f;
  item.diffuseColor = {0.1f, 0.2f, 0.3f};
  item.specularColor = {0.4f, 0.5f, 0.6f};
  item.ambientColor = {0.7f, 0.8f, 0.9f};
  item.emissiveColor = {0.25f, 0.5f, 0.125f};
  item.addedColor = 0xff102030u;
  item.shadowColor = 0x80000000u;
  item.visible = 0;
  item.lightFalloffApprox = 0;
  item.floorMode = 6;
  item.environmentObject = 1;
  item.billboard = 2;
  item.fadeOutIfInView = 0.5f;
  item.lightingSizeFactor = 2.5f;
  item.animSpeed = 3.0f;
  item.highlight = 4;
  item.blendType = 5;
  item.noTransparency = 1;
  item.alphaThreshold = 77;
  item.canClimb = 1;
  item.fadeOutWithParent = 0;
  item.transformWithParent = 1;
  for (int i = 0; i < kBodyPartCount; ++i) {
    item.storedMeshVariants[i] = int16_t(i);
    item.storedTextureVariants[i] = int16_t(98 - i);
  }
  item.shadowDir = {0.0f, 0.0f, 1.0f};
  item.clickSize = 40.0f;
  EffectEmitterInfo kept;
  kept.position[0] = 1.0f;
  kept.perTime = 2.0f;
  kept.objectName = "lid";
  item.emitters.Add(kept);
  EffectEmitterInfo trail;  // a trail is never written
  trail.traceTexture = "trail.png";
  item.emitters.Add(trail);
  item.aniTime = 1.5f;
  item.direction = 1;
  item.toggleOnUse = 1;
  item.startFrame = 2.0f;
  item.endFrame = 9.0f;
  item.loop = 1;
  item.doorMode = 1;
  item.neededKey = 12;
  item.hasWallBox = 1;
  item.simulateCreature = 1;
  item.onFailedUse = "Say(\"locked\")";
  item.glowType = 2;
  item.glowColor = 0xff00ff00u;
  item.combineGroup = 42;
}

class ElementRecordRoundTripTest : public WorldFixture {};

TEST_F(ElementRecordRoundTripTest, AnItemKeepsItsElementSceneAndItemFields) {
  for (const bool forNetwork : {false, true}) {
    SCOPED_TRACE(forNetwork ? "network form" : "savegame form");
    ItemObj from;
    FillItem(from);
    ItemObj to;
    EXPECT_EQ(LoadItem(to, SaveItem(from, forNetwork), forNetwork), 0) << "the record is read to its end";
    EXPECT_EQ(std::string(to.worldID.CStr()), "chest1");
    EXPECT_FLOAT_EQ(to.x, 120.0f);
    EXPECT_EQ(to.mode, 3);
    EXPECT_EQ(to.color, 0x11223344u);
    EXPECT_EQ(std::string(to.filter.CStr()), "torch");
    EXPECT_FLOAT_EQ(to.scale.y, 3.0f);
    EXPECT_FLOAT_EQ(to.mirror.x, -1.0f);
    EXPECT_FLOAT_EQ(to.rotationAxis.x, 1.0f);
    EXPECT_FLOAT_EQ(to.rotationAngle, 0.75f);
    EXPECT_FLOAT_EQ(to.diffuseColor.z, 0.3f);
    EXPECT_FLOAT_EQ(to.specularColor.x, 0.4f);
    EXPECT_FLOAT_EQ(to.ambientColor.y, 0.8f);
    EXPECT_FLOAT_EQ(to.emissiveColor.z, 0.125f);
    EXPECT_EQ(to.addedColor, 0xff102030u);
    EXPECT_EQ(to.shadowColor, 0x80000000u);
    EXPECT_EQ(to.visible, 0);
    EXPECT_EQ(to.lightFalloffApprox, 0);
    EXPECT_EQ(to.floorMode, 6);
    EXPECT_EQ(to.environmentObject, 1);
    EXPECT_EQ(to.billboard, 2);
    EXPECT_FLOAT_EQ(to.fadeOutIfInView, 0.5f);
    EXPECT_FLOAT_EQ(to.lightingSizeFactor, 2.5f);
    EXPECT_FLOAT_EQ(to.animSpeed, 3.0f);
    EXPECT_EQ(to.highlight, 4);
    EXPECT_EQ(to.blendType, 5);
    EXPECT_EQ(to.noTransparency, 1);
    EXPECT_EQ(to.alphaThreshold, 77);
    EXPECT_EQ(to.canClimb, 1);
    EXPECT_EQ(to.fadeOutWithParent, 0);
    EXPECT_EQ(to.transformWithParent, 1);
    for (int i = 0; i < kBodyPartCount; ++i) {
      EXPECT_EQ(to.storedMeshVariants[i], i);
      EXPECT_EQ(to.storedTextureVariants[i], 98 - i);
    }
    EXPECT_FLOAT_EQ(to.shadowDir.z, 1.0f);
    ASSERT_EQ(to.emitters.GetCount(), 1) << "the trail is neither counted nor written";
    EXPECT_FLOAT_EQ(to.emitters.GetAt(0)->position[0], 1.0f);
    EXPECT_EQ(std::string(to.emitters.GetAt(0)->objectName.CStr()), "lid");
    EXPECT_EQ(to.direction, 1);
    EXPECT_EQ(to.toggleOnUse, 1);
    EXPECT_FLOAT_EQ(to.startFrame, 2.0f);
    EXPECT_FLOAT_EQ(to.endFrame, 9.0f);
    EXPECT_EQ(to.loop, 1);
    EXPECT_EQ(to.doorMode, 1);
    EXPECT_EQ(to.neededKey, 12);
    EXPECT_EQ(to.hasWallBox, 1);
    EXPECT_EQ(to.simulateCreature, 1);
    EXPECT_EQ(std::string(to.onFailedUse.CStr()), "Say(\"locked\")");
    EXPECT_EQ(to.glowType, 2);
    EXPECT_EQ(to.glowColor, 0xff00ff00u);
    // The savegame-only fields come back only from the savegame form.
    const ItemObj fresh;
    EXPECT_FLOAT_EQ(to.clickSize, forNetwork ? fresh.clickSize : 40.0f);
    EXPECT_FLOAT_EQ(to.aniTime, forNetwork ? fresh.aniTime : 1.5f);
    EXPECT_EQ(to.combineGroup, forNetwork ? fresh.combineGroup : 42);
    EXPECT_EQ(to.savedId, -1) << "no linked wall";
  }
}

TEST_F(ElementRecordRoundTripTest, TheLoadRulesOfTheSceneAndItemParts) {
  // Frames given the wrong way round come back swapped and played backwards.
  {
    ItemObj from;
    from.startFrame = 9.0f;
    from.endFrame = 2.0f;
    from.animSpeed = 1.0f;
    ItemObj to;
    EXPECT_EQ(LoadItem(to, SaveItem(from, false), false), 0);
    EXPECT_FLOAT_EQ(to.startFrame, 2.0f);
    EXPECT_FLOAT_EQ(to.endFrame, 9.0f);
    EXPECT_FLOAT_EQ(to.animSpeed, -1.0f);
  }
  // An empty shadow direction is one byte 0; a set one the byte 1 and three floats.
  {
    ItemObj none, set;
    set.shadowDir = {0.0f, 0.0f, 1.0f};
    EXPECT_EQ(SaveItem(set, false).size(), SaveItem(none, false).size() + 12);
    ItemObj to;
    to.shadowDir = {5.0f, 5.0f, 5.0f};
    LoadItem(to, SaveItem(none, false), false);
    EXPECT_FLOAT_EQ(to.shadowDir.x, 0.0f);
    EXPECT_FLOAT_EQ(to.shadowDir.z, 0.0f);
  }
  // An object made from its configuration already holds its emitters: the record's replace
  // them, and its trail stays.
  {
    ItemObj from;
    FillItem(from);
    ItemObj to;
    EffectEmitterInfo configured;
    configured.objectName = "configured";
    to.emitters.Add(configured);
    EffectEmitterInfo trail;
    trail.traceTexture = "own_trail.png";
    to.emitters.Add(trail);
    LoadItem(to, SaveItem(from, false), false);
    ASSERT_EQ(to.emitters.GetCount(), 2);
    int trails = 0, loaded = 0;
    for (int i = 0; i < to.emitters.GetCount(); ++i) {
      const EffectEmitterInfo& e = *to.emitters.GetAt(i);
      if (std::string(e.traceTexture.CStr()) == "own_trail.png") ++trails;
      if (std::string(e.objectName.CStr()) == "lid") ++loaded;
    }
    EXPECT_EQ(trails, 1);
    EXPECT_EQ(loaded, 1);
  }
  // Variants outside -1 .. 98 become -1; those within stay.
  {
    ItemObj from;
    const int16_t written[] = {-1, 0, 98, 99, -2, 30000, -30000, 5, 1000};
    const int16_t read[] = {-1, 0, 98, -1, -1, -1, -1, 5, -1};
    std::copy(std::begin(written), std::end(written), from.storedMeshVariants);
    std::copy(std::begin(written), std::end(written), from.storedTextureVariants);
    ItemObj to;
    LoadItem(to, SaveItem(from, false), false);
    for (int i = 0; i < kBodyPartCount; ++i) {
      EXPECT_EQ(to.storedMeshVariants[i], read[i]) << written[i];
      EXPECT_EQ(to.storedTextureVariants[i], read[i]) << written[i];
    }
  }
}

TEST_F(ElementRecordRoundTripTest, CorruptItemRecordsAreRefused) {
  ItemObj from;
  from.overrideShaderName = "SHADERMARK";
  from.combineGroup = 0x5A5A5A5A;
  const std::vector<uint8_t> good = SaveItem(from, false);
  auto find = [&](const void* pattern, size_t n) {
    const auto* p = static_cast<const uint8_t*>(pattern);
    auto at = std::search(good.begin(), good.end(), p, p + n);
    EXPECT_NE(at, good.end());
    return size_t(at - good.begin()) + n;
  };
  // The emitter count follows the override shader's name; the shadow-direction byte 0 and the
  // bone child count follow the emitters (none); the wall child count follows the combine group.
  const size_t emittersAt = find("SHADERMARK", 10);
  const size_t boneChildrenAt = emittersAt + 2 + 1;
  const int32_t group = 0x5A5A5A5A;
  const size_t wallChildrenAt = find(&group, 4);
  auto patched = [&](size_t at, int16_t value) { return Patched(good, at, value); };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  std::vector<Case> cases = {
      {"emitters beyond the record", patched(emittersAt, 0x7FFF), "Invalid emitter count in savegame: 32767"},
      {"negative emitter count", patched(emittersAt, -1), "Invalid emitter count in savegame: -1"},
      {"bone children beyond the record", patched(boneChildrenAt, 3000), "Invalid bone child count in savegame: 3000"},
      {"negative bone child count", patched(boneChildrenAt, -5), "Invalid bone child count in savegame: -5"},
      {"wall children beyond the record", patched(wallChildrenAt, 2), "Invalid wall child count in savegame: 2"},
      {"negative wall child count", patched(wallChildrenAt, -2), "Invalid wall child count in savegame: -2"},
  };
  for (size_t cut : {size_t(4), good.size() / 3, emittersAt + 1, wallChildrenAt + 1, good.size() - 1})
    cases.push_back({"cut short", std::vector<uint8_t>(good.begin(), good.begin() + long(cut)), ""});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemObj to;
    bool refused = false;
    try {
      LoadItem(to, c.bytes, false);
    } catch (const ErrorMsg& e) {
      refused = true;
      EXPECT_NE(std::string(e.message).find(c.message), std::string::npos) << e.message;
    }
    EXPECT_TRUE(refused);
  }
  ItemObj to;
  EXPECT_EQ(LoadItem(to, good, false), 0);
}

}  // namespace

namespace {

// A generic element's record (after its configuration name) read into a fresh element.
int64_t RoundTripElement(WorldElem& from, WorldElem& to, bool forNetwork, std::vector<uint8_t>* bytesOut = nullptr) {
  File file;
  file.CreateInMemory(0);
  file.WriteVersion(kRecordVersion);
  from.Save(file, forNetwork);
  std::vector<uint8_t> bytes = Bytes(file);
  if (bytesOut) *bytesOut = bytes;
  File in;
  in.CreateInMemory(int32_t(bytes.size()));
  in.Write(bytes.data(), int32_t(bytes.size()));
  in.Seek(0);
  in.ReadVersion();
  if (!forNetwork) {
    String name;
    in.ReadString(name);
  }
  to.Load(in, forNetwork);
  return BytesLeft(in);
}

TEST_F(ElementRecordRoundTripTest, AnInventoryAndAnItemRecordTravelWithTheElement) {
  WorldElem from;
  from.cfgID = "chest";
  from.CreateInventory(12);
  from.GetInventory()->load1Limit = 50.0f;
  from.GetInventory()->kind = 3;
  for (const bool forNetwork : {false, true}) {
    SCOPED_TRACE(forNetwork ? "network form" : "savegame form");
    WorldElem to;
    EXPECT_EQ(RoundTripElement(from, to, forNetwork), 0);
    ASSERT_NE(to.GetInventory(), nullptr) << "an inventory is made for the record";
    EXPECT_EQ(to.GetInventory()->slotCount, 12);
    EXPECT_EQ(to.GetInventory()->kind, 3);
    EXPECT_FLOAT_EQ(to.GetInventory()->load1Limit, 50.0f);
    EXPECT_EQ(to.GetInventory()->GetOwner(), &to);
  }
  // An element without an inventory keeps none.
  WorldElem plain, to;
  EXPECT_EQ(RoundTripElement(plain, to, false), 0);
  EXPECT_EQ(to.GetInventory(), nullptr);

  // An inventory item count beyond the bytes left is refused.
  std::vector<uint8_t> bytes;
  WorldElem scratch;
  RoundTripElement(from, scratch, false, &bytes);
  const float limit = 50.0f;
  const auto* p = reinterpret_cast<const uint8_t*>(&limit);
  auto at = std::search(bytes.begin(), bytes.end(), p, p + 4);
  ASSERT_NE(at, bytes.end());
  // load1Limit, load2Limit, slot count, kind, then the item count.
  const size_t countAt = size_t(at - bytes.begin()) + 4 + 4 + 4 + 4;
  const int32_t huge = 0x10000000;
  std::memcpy(&bytes[countAt], &huge, 4);
  File in;
  in.CreateInMemory(int32_t(bytes.size()));
  in.Write(bytes.data(), int32_t(bytes.size()));
  in.Seek(0);
  in.ReadVersion();
  String name;
  in.ReadString(name);
  WorldElem bad;
  try {
    bad.Load(in, false);
    ADD_FAILURE() << "the damaged inventory was read";
  } catch (const ErrorMsg& e) {
    EXPECT_NE(std::string(e.message).find("Invalid number of inventory items"), std::string::npos) << e.message;
  }
}

}  // namespace

namespace {

// With BRASK_WRITE_SEEDS naming a folder, records of every class the element record fuzz
// target reads are written there: the class byte, the version, the record.
TEST_F(ElementRecordRoundTripTest, WritesSeedsWhenAsked) {
  const char* folder = std::getenv("BRASK_WRITE_SEEDS");
  if (!folder) GTEST_SKIP() << "BRASK_WRITE_SEEDS not set";
  std::filesystem::create_directories(folder);
  auto write = [&](const char* name, uint8_t selector, WorldElemBase& element, bool forNetwork) {
    File file;
    file.CreateInMemory(0);
    file.Write(uint8_t(selector | (forNetwork ? 0x80 : 0)));
    file.WriteVersion(kRecordVersion);
    element.Save(file, forNetwork);
    // The reader takes the record after its configuration name, as the world part does.
    std::vector<uint8_t> bytes = Bytes(file);
    if (!forNetwork) {
      int32_t length = 0;
      std::memcpy(&length, &bytes[3], 4);
      bytes.erase(bytes.begin() + 3, bytes.begin() + 7 + length);
    }
    WriteWholeFile(std::string(folder) + "/" + name + (forNetwork ? "-net" : ""), std::string(bytes.begin(), bytes.end()));
    // The seed reads back to its end as the fuzz target reads it.
    File in;
    in.CreateInMemory(int32_t(bytes.size() - 1));
    in.Write(bytes.data() + 1, int32_t(bytes.size() - 1));
    in.Seek(0);
    in.ReadVersion();
    std::unique_ptr<WorldElemBase> fresh;
    if (selector == 0) fresh = std::make_unique<WorldElem>();
    else if (selector == 1) fresh = std::make_unique<ItemObj>();
    else if (selector == 2) fresh = std::make_unique<EventObj>();
    else fresh = std::make_unique<VSD_WallIntern>();
    fresh->Load(in, forNetwork);
    EXPECT_EQ(BytesLeft(in), 0) << name;
  };
  for (const bool forNetwork : {false, true}) {
    WorldElem element;
    element.cfgID = "box";
    element.CreateInventory(4);
    element.movePath.Resize(2);
    write("element", 0, element, forNetwork);
    ItemObj item;
    FillItem(item);
    item.wallChildren.clear();
    write("item", 1, item, forNetwork);
    EventObj event;
    event.cfgID = "trap";
    event.sightPointCount = 2;
    write("event", 2, event, forNetwork);
    VSD_WallIntern wall;
    wall.end = {64.0f, 0.0f};
    write("wall", 3, wall, forNetwork);
  }
}

}  // namespace

namespace {

// Where a pattern ends in the bytes; the bytes' size when it is not there.
template <class T>
size_t After(const std::vector<uint8_t>& bytes, const T& value) {
  const auto* p = reinterpret_cast<const uint8_t*>(&value);
  auto at = std::search(bytes.begin(), bytes.end(), p, p + sizeof(T));
  EXPECT_NE(at, bytes.end());
  return size_t(at - bytes.begin()) + sizeof(T);
}

size_t AfterText(const std::vector<uint8_t>& bytes, const char* text) {
  auto at = std::search(bytes.begin(), bytes.end(), text, text + std::strlen(text));
  EXPECT_NE(at, bytes.end());
  return size_t(at - bytes.begin()) + std::strlen(text);
}

// Reads the record (version in front, configuration name skipped) into a fresh element of
// the class; returns the error's message, empty when it loaded.
template <class T>
std::string LoadError(const std::vector<uint8_t>& bytes) {
  try {
    File file;
    OpenElementRecord(file, bytes, false);
    T element;
    element.Load(file, false);
  } catch (const ErrorMsg& e) {
    return e.message[0] ? std::string(e.message) : std::string("(error)");
  }
  return "";
}

template <class T>
std::vector<uint8_t> Record(T& element) {
  File file;
  file.CreateInMemory(0);
  file.WriteVersion(kRecordVersion);
  element.Save(file, false);
  return Bytes(file);
}

TEST_F(ElementRecordRoundTripTest, CorruptCountsAndLengthsOfElementEventAndWallRecordsAreRefused) {
  const char worldMark[] = "WORLDMARK";
  const int32_t pathMark = 0x3C3C3C3C;
  const float fallOffMark = 1234.5f;
  const std::vector<uint8_t> sightBase = [&] {
    EventObj event;
    event.cfgID = "trap";
    event.damageFallOff = fallOffMark;
    return Record(event);
  }();
  std::vector<uint8_t> elementBase, wallBase;
  {
    WorldElem element;
    element.cfgID = "box";
    element.worldID = worldMark;
    element.movePath.interpolation = pathMark;
    elementBase = Record(element);
    VSD_WallIntern wall;
    wall.cfgID = "wall";
    wall.worldID = worldMark;
    wallBase = Record(wall);
  }
  // The worldID's length stands right before its characters; the path count before the path
  // interpolation; the sight point count right after the damage fall-off.
  const size_t worldAt = AfterText(elementBase, worldMark) - 9 - 4;
  const size_t pathAt = After(elementBase, pathMark) - 8;
  const size_t sightAt = After(sightBase, fallOffMark);
  const size_t wallWorldAt = AfterText(wallBase, worldMark) - 9 - 4;
  struct Case {
    const char* name;
    std::string error;
    const char* message;
  };
  const Case cases[] = {
      {"string longer than the record", LoadError<WorldElem>(Patched(elementBase, worldAt, 0x7FFFFFF0)), "Invalid string length"},
      {"path beyond the record", LoadError<WorldElem>(Patched(elementBase, pathAt, 100000)), "Invalid path point count: 100000"},
      {"negative path count", LoadError<WorldElem>(Patched(elementBase, pathAt, -1)), "Invalid path point count: -1"},
      {"five sight points", LoadError<EventObj>(Patched(sightBase, sightAt, 5)), "Invalid sight point count in savegame: 5"},
      {"negative sight points", LoadError<EventObj>(Patched(sightBase, sightAt, -3)), "Invalid sight point count in savegame: -3"},
      {"wall string longer than the record", LoadError<VSD_WallIntern>(Patched(wallBase, wallWorldAt, 1 << 30)), "Invalid string length"},
      {"element cut short", LoadError<WorldElem>(std::vector<uint8_t>(elementBase.begin(), elementBase.end() - 3)), ""},
      {"event cut short", LoadError<EventObj>(std::vector<uint8_t>(sightBase.begin(), sightBase.begin() + long(sightAt))), ""},
      {"wall cut short", LoadError<VSD_WallIntern>(std::vector<uint8_t>(wallBase.begin(), wallBase.end() - 1)), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.error.empty()) << "the record was read";
    EXPECT_NE(c.error.find(c.message), std::string::npos) << c.error;
  }
  // The unpatched records load.
  EXPECT_EQ(LoadError<WorldElem>(elementBase), "");
  EXPECT_EQ(LoadError<EventObj>(sightBase), "");
  EXPECT_EQ(LoadError<VSD_WallIntern>(wallBase), "");
}

}  // namespace
