/*
 * Checks the message catalogue from single units up to whole packets. One sample of each kind goes
 * through EncodeUnit and DecodeUnit in memory, then from one TestNode to another over fake links.
 * Other tests pin exact byte layouts, feed hand-damaged or random units to the decoder or a node,
 * and expect a refusal or a dropped connection. Samples supplies both tests that walk all kinds,
 * so a new message needs an entry there. Several checks read the shared log file and therefore
 * look for text that names the case.
 */
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "net/GameMessages.h"
#include "TestSupport.h"
#include "tests/net/TestNode.h"

using namespace NetMsg;

namespace {

// The second number differs in sign between these two, so a round trip also covers a negative
// value there.
const ObjIdentifier kObj{7, 1234};
const ObjIdentifier kOther{9, -5};
const TypedObjIdentifier kTyped{11, 77, 4};
const std::vector<uint8_t> kImage{0x13, 0x01, 1, 2, 3, 4, 5};  // version 275, then a record

// One filled-in unit of every kind of the catalogue.
auto Samples() {
  PosUpdate pos;
  pos.obj = kObj;
  pos.x = 12.5f;
  pos.y = -3.25f;
  pos.packedAngle = PackFloat(1.0f);
  // AddObject and SetMainChar carry the same position data inside their own units, so they reuse
  // the values of the PosUpdate sample.
  PosUnit unit = pos;
  RunScript script;
  script.variables = {1, 2, 3, 4, 5, 6, 7, 8};
  script.script = "Print(1)";
  RunScriptFunction call{"OnOpen", kTyped, 1, 17.5f, {}};
  // One argument of each type, 1 to 3. Only the value the type selects goes into the unit, so the
  // others stay zero or empty.
  call.arguments = {ScriptValue{1, 42, 0.0, ""}, ScriptValue{2, 0, 2.5, ""}, ScriptValue{3, 0, 0.0, "door"}};
  // Each sample has its own type, so they travel as a tuple and the tests visit them with
  // std::apply and a fold.
  return std::make_tuple(
      pos, ChatMessage{u"Hero", u"hello"},
      PlayerInfo{kNetProtocolVersion, "hero_warrior", u"Player", 1, kImage},
      LoadLevelRequest{"levels\\town.lvl", 99, 123.5, 2}, LevelLoaded{}, AddObject{unit, "chest", 55, 1, kImage},
      SetMainChar{unit, 321}, SetHostingChar{}, CreatureSetMovement{7, 3, 0xAB, -1, 2, 0.5f, kOther},
      CreatureSetRotVal{kObj, 0.75f}, AnicycleUpdate{7, 0x4005, PackFloat(0.5f), -1, 0}, DeleteObject{kTyped, 1, 1},
      Dummy{8}, ObjectAction{7, 0x0100, 2.0f}, WorldEvent{5, {1, 2, 3, 4}}, SetEquipment{kObj, 3, kImage},
      ObjectChecksums{kTyped, -559038737, 4.5f}, ObjectChecksumsFinished{}, SyncRequest{1, kTyped},
      LevelInitSyncRequests{}, ObjectSync{{2, kTyped, {9, 8, 7}}}, LevelInitSync{{0, kTyped, {1}}},
      ObjNotExisting{kTyped}, SyncFinished{}, DropItem{kObj, kImage}, GameBasics{1000.25, 3},
      UseObject{kTyped, kOther, 1}, script, call, DeleteWall{TypedObjIdentifier{3, 0, 7}, 1},
      CreatureSetAction{7, 2, 5, 1.5f, kOther, "attack"}, PerformActionShot{"fireball", kObj, 1, 10.0f, kOther},
      PerformActionEffect{"heal", kObj, 0, 11.0f, 3}, SetHealth{kObj, 55.5f}, HealthState{kObj, 0x8000},
      CreatureKilled{kObj}, GainXP{kObj, 120.0f}, DialogAnswered{1}, ReviveCreature{kObj, 1}, PickUp{kObj, kOther},
      TimeSync{77.125}, SubtractMana{kObj, 50.0f}, SaveCharacterRequest{}, ServerInfo{0x100, 10.0f, 30.0f},
      DisconnectRequest{3}, CharLevelChange{kObj, 12}, LoadCheckpoint{0}, RestartLevel{},
      CreatureCurAction{7, "block"}, BloodEffect{7, 200});
}

// Checks one sample in memory: its size against the kind's limits, the round trip, and refusal of
// lengths the kind cannot have. A failed ASSERT leaves only this function, so the caller's fold
// goes on with the next kind.
template <class M>
void CheckUnit(const M& sample, std::set<uint16_t>& kinds) {
  using T = Traits<M>;
  SCOPED_TRACE(M::kName);
  // Recorded before any check can return early, so a kind that fails to decode still counts as
  // having a sample.
  kinds.insert(T::kKind);
  const std::vector<uint8_t> bytes = EncodeUnit(sample);
  // For a kind that isn't variable, kUnitBytes is the upper limit and kMinUnitBytes the lower one,
  // and the encoded sample must lie between them.
  if (T::kUnitBytes != kVarUnit) {
    EXPECT_LE(static_cast<int32_t>(bytes.size()), T::kUnitBytes);
    EXPECT_GE(static_cast<int32_t>(bytes.size()), T::kMinUnitBytes);
  } else {
    EXPECT_GE(static_cast<int32_t>(bytes.size()), T::kMinUnitBytes);
  }
  M decoded;
  ASSERT_TRUE(DecodeUnit(bytes.data(), bytes.size(), decoded));
  EXPECT_TRUE(decoded == sample);
  // Encoding the decoded unit again must give the same bytes, which would also show a field that
  // operator== leaves out.
  EXPECT_EQ(EncodeUnit(decoded), bytes);

  // Every unit shorter than the kind's smallest fails, and so does one byte more than a
  // fixed size; the bytes beyond the unit's end are never read.
  std::vector<uint8_t> longer = bytes;
  // The spare 0xEE bytes keep the longer lengths tried below inside real memory, so a refusal is
  // due to the length and not to what happens to follow the unit.
  longer.resize(bytes.size() + 64, 0xEE);
  // Starts at length 0. A kind whose smallest unit is 0 bytes has nothing to try here.
  for (size_t n = 0; n < static_cast<size_t>(T::kMinUnitBytes); ++n) {
    M m;
    EXPECT_FALSE(DecodeUnit(longer.data(), n, m)) << n;
  }
  if (T::kUnitBytes != kVarUnit) {
    M m;
    EXPECT_FALSE(DecodeUnit(longer.data(), static_cast<size_t>(T::kUnitBytes) + 1, m));
  }
  M m;
  // The buffer isn't grown to this length, so the decoder has to refuse on the length alone,
  // before it reads a field.
  EXPECT_FALSE(DecodeUnit(longer.data(), static_cast<size_t>(kMaxVariableUnitBytes) + 1, m));
}

}  // namespace

TEST(MessageCatalogue, EveryKindRoundTripsAndRejectsWrongSizes) {
  // A set drops duplicates: two samples of one kind would leave fewer than 50 entries.
  std::set<uint16_t> kinds;
  std::apply([&](const auto&... sample) { (CheckUnit(sample, kinds), ...); }, Samples());
  // The 50 kinds of the catalogue, each with a sample.
  EXPECT_EQ(kinds.size(), 50u);
// Expands to one check per catalogue entry, so a missing sample is reported by its message name
// and not just as a wrong total.
#define BRASK_COUNT(Name, kind, ...) EXPECT_TRUE(kinds.count(kind)) << #Name;
  BRASK_NET_MESSAGES(BRASK_COUNT)
#undef BRASK_COUNT
}

// Pins the wire layout, which a round trip can't do: an encoder and decoder changed in the same
// way would still agree with each other. Numbers go low byte first, so GameBasics writes -2 as FE
// FF.
TEST(MessageCatalogue, ExactBytes) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes, expected;
  };
  PosUpdate pos;
  pos.obj = {5, 6};
  pos.x = 1.0f;
  pos.y = -2.0f;
  // -2.5 packs into two bytes as 0xC080, sent as 80 C0.
  pos.packedAngle = PackFloat(-2.5f);
  // The bytes run: name length and name, argument count, the object's three numbers, a flag byte,
  // the float, then the arguments. The object's last number, -1, comes out as FF FF 00 00, not as
  // four FF bytes. An argument is a type byte followed by its value.
  RunScriptFunction call{"f", {-1, 0, -1}, 1, 1.0f, {ScriptValue{1, 3, 0.0, ""}, ScriptValue{3, 0, 0.0, "ab"}}};
  const Case cases[] = {
      {"PosUpdate", EncodeUnit(pos), {5, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0xC0, 0x80, 0xC0}},
      {"SyncRequest", EncodeUnit(SyncRequest{1, {0x0102, 3, 7}}), {1, 2, 1, 0, 0, 3, 0, 0, 0, 7, 0, 0, 0}},
      {"GameBasics", EncodeUnit(GameBasics{2.0, -2}), {0, 0, 0, 0, 0, 0, 0, 0x40, 0xFE, 0xFF}},
      {"ChatMessage", EncodeUnit(ChatMessage{u"A", u"hi"}), {'A', 0, 0, 0, 'h', 0, 'i', 0, 0, 0}},
      {"DeleteObject", EncodeUnit(DeleteObject{{1, 2, 9}, 3, 1}), {1, 0, 0, 0, 2, 0, 0, 0, 9, 0, 0, 0, 3, 1}},
      {"RunScriptFunction",
       EncodeUnit(call),
       {1, 0, 0, 0, 'f', 2, 0, 0, 0,  0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 1,
        0, 0, 0x80, 0x3F, 1, 3, 0, 0, 0, 3, 2, 0, 0, 0, 'a', 'b'}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.bytes, c.expected) << c.name;

  // The same position unit as a whole packet.
  TestNode node;
  node.Connect(true);
  // SendUnit gathers the unit here; the packet is committed to the link by FlushPacket.
  ASSERT_TRUE(node.SendUnit(pos));
  ASSERT_TRUE(node.FlushPacket());
  ASSERT_EQ(node.link.connections[2].committed.size(), 1u);
  // The 12 header bytes end with the unit count, 1, and the unit size, 18: two 4-byte ids, two
  // floats and the 2-byte angle. The kind stands before them, low byte first.
  std::vector<uint8_t> expected{0xC0, 0xDE, 0x00, 0x01, 1, 0, 0, 0, 18, 0, 0, 0};
  expected.insert(expected.end(), cases[0].expected.begin(), cases[0].expected.end());
  EXPECT_EQ(node.link.connections[2].committed.front(), expected);
}

TEST(MessageCatalogue, BoundedFields) {
  // Fixed arrays are cut when written and read up to their first 0 or their end.
  PlayerInfo info;
  info.configId = std::string(200, 'c');
  info.name = std::u16string(100, u'n');
  std::vector<uint8_t> bytes = EncodeUnit(info);
  // The size stays 259 however long the strings are: 200 characters come back as 126, and 100 as
  // 62. The image flag is the last byte, at 258, and an image would follow it.
  EXPECT_EQ(bytes.size(), 259u);
  PlayerInfo back;
  ASSERT_TRUE(DecodeUnit(bytes.data(), bytes.size(), back));
  EXPECT_EQ(back.configId, std::string(126, 'c'));
  EXPECT_EQ(back.name, std::u16string(62, u'n'));
  info.hasImage = 1;
  info.image = kImage;
  EXPECT_EQ(EncodeUnit(info).size(), 259u + kImage.size());
  // A flag byte other than 0 or 1, and bytes after a unit without image, are refused.
  bytes[258] = 2;
  EXPECT_FALSE(DecodeUnit(bytes.data(), bytes.size(), back));
  bytes[258] = 0;
  bytes.push_back(0);
  EXPECT_FALSE(DecodeUnit(bytes.data(), bytes.size(), back));

  // A level path fills its array without terminator: read to the array's end. Paths that
  // leave the game's folders are refused.
  LoadLevelRequest level;
  std::vector<uint8_t> unit = EncodeUnit(level);
  // Overwrites the 128-byte path at the unit's start by hand, leaving no 0 in it. The fields after
  // it keep their encoded values.
  std::fill(unit.begin(), unit.begin() + 128, 'a');
  LoadLevelRequest got;
  ASSERT_TRUE(DecodeUnit(unit.data(), unit.size(), got));
  EXPECT_EQ(got.levelPath, std::string(128, 'a'));
  // Covers parent steps at the start and in the middle, a leading separator of either kind, a
  // drive letter and an empty path.
  for (const char* path : {"..\\secret.lvl", "levels\\..\\..\\x", "\\abs.lvl", "/etc/passwd", "c:\\x.lvl", ""}) {
    level.levelPath = path;
    unit = EncodeUnit(level);
    EXPECT_FALSE(DecodeUnit(unit.data(), unit.size(), got)) << path;
  }
  // Two dots inside a folder name are no parent step, so a check that merely searched for ".."
  // would wrongly refuse this path.
  level.levelPath = "levels\\a..b\\town.lvl";
  unit = EncodeUnit(level);
  EXPECT_TRUE(DecodeUnit(unit.data(), unit.size(), got));

  // Counted strings and counts are bounded by the bytes that remain.
  struct Garbage {
    const char* name;
    std::vector<uint8_t> unit;
    bool (*decode)(const std::vector<uint8_t>&);
  };
  // The argument only carries the message type. The inner lambda captures nothing, so the plus
  // sign can turn it into a plain function pointer, and decoders of different types fit one field.
  auto decodeAs = [](auto tag) {
    return +[](const std::vector<uint8_t>& u) {
      decltype(tag) m;
      return DecodeUnit(u.data(), u.size(), m);
    };
  };
  std::vector<uint8_t> huge = EncodeUnit(CreatureCurAction{7, "x"});
  // Bytes 4 to 7 hold the string length, after the 4-byte id. They become 0x7FFFFFFF, where adding
  // the length to an offset in 32 bits would overflow.
  huge[4] = 0xFF, huge[5] = 0xFF, huge[6] = 0xFF, huge[7] = 0x7F;
  std::vector<uint8_t> manyArgs = EncodeUnit(RunScriptFunction{"f", kTyped, 0, 0.0f, {}});
  // The argument count starts at byte 5, after the 4-byte name length and the one letter. It
  // becomes 0x7FFFFFFF here; setting byte 8 to FF as well makes it -1.
  manyArgs[5] = 0xFF, manyArgs[6] = 0xFF, manyArgs[7] = 0xFF, manyArgs[8] = 0x7F;
  std::vector<uint8_t> negativeArgs = manyArgs;
  negativeArgs[8] = 0xFF;
  std::vector<uint8_t> badType = EncodeUnit(RunScriptFunction{"f", kTyped, 0, 0.0f, {ScriptValue{1, 0, 0, ""}}});
  // Byte 26 is the first argument's type: 4 + 1 for the name, 4 for the count, 12 for the object,
  // 1 for the flag and 4 for the float. The known types end at 3.
  badType[26] = 4;
  std::vector<uint8_t> oddChat = EncodeUnit(ChatMessage{u"a", u"b"});
  oddChat.push_back(0);
  std::vector<uint8_t> shortScript = EncodeUnit(RunScript{{}, "abc"});
  // The length still says 3 while two characters remain.
  shortScript.pop_back();
  const Garbage garbage[] = {
      {"string length beyond the unit", huge, decodeAs(CreatureCurAction{})},
      {"argument count beyond the unit", manyArgs, decodeAs(RunScriptFunction{})},
      {"negative argument count", negativeArgs, decodeAs(RunScriptFunction{})},
      {"unknown argument type", badType, decodeAs(RunScriptFunction{})},
      {"odd chat bytes", oddChat, decodeAs(ChatMessage{})},
      {"script cut short", shortScript, decodeAs(RunScript{})},
  };
  for (const Garbage& g : garbage) EXPECT_FALSE(g.decode(g.unit)) << g.name;

  // A chat line without terminators still reads, bounded by its unit.
  std::vector<uint8_t> open{'A', 0, 0, 0, 'h', 0};
  ChatMessage chat;
  ASSERT_TRUE(DecodeUnit(open.data(), open.size(), chat));
  EXPECT_EQ(chat.sender, u"A");
  EXPECT_EQ(chat.text, u"h");
}

// Every kind sent by one node arrives at the other as the same unit, and every kind that
// the client handles drops the sender's connection, with a warning, when its unit size or
// its units are wrong.
TEST(MessageCatalogue, EveryKindThroughPacketsAndGarbageDropsTheConnection) {
  // Failed ASSERTs and the early return below leave only this lambda, so the remaining kinds are
  // still checked.
  auto check = [](const auto& sample) {
    using M = std::decay_t<decltype(sample)>;
    using T = Traits<M>;
    SCOPED_TRACE(M::kName);
    const bool clientHandles = T::kDirection != kToServer;

    TestNode sender, receiver;
    sender.Connect(false);
    receiver.Connect(false);
    receiver.SetLogNetworkTraffic(1);
    // With the last argument true the unit goes out without a separate FlushPacket, ready for
    // Deliver.
    ASSERT_TRUE(sender.SendUnit(sample, 0, true));
    sender.link.Deliver(1, receiver.link, 1);
    receiver.ReceivePackets();
    // Dummy is accepted without being recorded as handled, so it is expected in the other branch,
    // with its connection still open.
    if (clientHandles && T::kKind != Traits<Dummy>::kKind) {
      ASSERT_EQ(receiver.handled.size(), 1u);
      EXPECT_EQ(receiver.handled[0].first, T::kKind);
      if (T::kKind != Traits<ObjectChecksumsFinished>::kKind) {
        EXPECT_EQ(receiver.handled[0].second, EncodeUnit(sample));
      }
    } else {
      EXPECT_TRUE(receiver.handled.empty());
    }
    EXPECT_TRUE(receiver.link.connections[1].open);
    if (!clientHandles || T::kKind == Traits<ObjectChecksumsFinished>::kKind) return;

    // A unit size the kind cannot have.
    std::vector<uint8_t> unit = EncodeUnit(sample);
    // A fixed kind of 8 bytes is tried with 9, a variable kind with a minimum of 4 with 3. A
    // variable kind with minimum 0 gives -1 and is skipped.
    int32_t wrong = T::kUnitBytes == kVarUnit ? T::kMinUnitBytes - 1 : T::kUnitBytes + 1;
    if (wrong >= 0) {
      TestNode target;
      target.Connect(false);
      // The data is cut or padded to the size the header states, so the packet is consistent and
      // only the size is wrong for its kind.
      unit.resize(static_cast<size_t>(wrong), 0);
      target.link.Receive(1, MakePacket(T::kKind, 1, wrong, unit));
      target.ReceivePackets();
      EXPECT_TRUE(target.handled.empty());
      EXPECT_FALSE(target.link.connections[1].open);
      char expected[96];
      std::snprintf(expected, sizeof expected, "Invalid network packet 0x%04X received (TCP): unit size", T::kKind);
      EXPECT_NE(ReadWholeFile("logfile.txt").find(expected), std::string::npos) << expected;
    }
  };
  std::apply([&](const auto&... sample) { (check(sample), ...); }, Samples());
  EXPECT_NE(ReadWholeFile("logfile.txt").find("Unknown packet received"), std::string::npos);
}

// Units that fit their size but not their fields (strings, counts, flags) lose the connection.
TEST(MessageCatalogue, MalformedUnitsDropTheConnection) {
  struct Case {
    const char* name;
    uint16_t kind;
    std::vector<uint8_t> unit;
  };
  std::vector<uint8_t> script = EncodeUnit(RunScript{{}, "abc"});
  // The eight 4-byte variables fill bytes 0 to 31, so byte 32 is the low byte of the script's
  // length.
  script[32] = 0x40;  // length 64 in a unit of 3 characters
  AddObject object;
  object.pos.obj = {3, 0};
  std::vector<uint8_t> add = EncodeUnit(object);
  add[150] = 7;  // image flag
  // Ids that would size the world's object array.
  object.pos.obj.id = kMaxNetworkObjectId;
  SetMainChar mainChar;
  mainChar.pos.obj = {0x7FFFFFFF, 0};
  const Case cases[] = {
      {"RunScript", 0x1600, script},
      {"AddObject", 0x0600, add},
      {"AddObject id", 0x0600, EncodeUnit(object)},
      {"SetMainChar id", 0x0700, EncodeUnit(mainChar)},
      {"ObjectSync id", 0x1100, EncodeUnit(ObjectSync{{0, {-1, 0, 4}, {}}})},
      {"LevelInitSync id", 0x1101, EncodeUnit(LevelInitSync{{0, {kMaxNetworkObjectId, 0, 4}, {}}})},
      {"LoadLevelRequest", 0x0400, EncodeUnit(LoadLevelRequest{"..\\x", 0, 0.0, 0})},
  };
  for (const Case& c : cases) {
    TestNode node;
    node.Connect(false);
    node.link.Receive(1, MakePacket(c.kind, 1, static_cast<int32_t>(c.unit.size()), c.unit));
    // A well-formed packet waits behind the bad one. It must not be handled either, since the
    // connection is lost at the first.
    node.link.Receive(1, MakePacket(0x2800, 1, 8, EncodeUnit(TimeSync{1.0})));
    node.ReceivePackets();
    EXPECT_TRUE(node.handled.empty()) << c.name;
    EXPECT_FALSE(node.link.connections[1].open) << c.name;
  }
}

TEST(MessageCatalogue, SmallRules) {
  EXPECT_TRUE(IsAcceptedServerVersion(0x100));
  EXPECT_FALSE(IsAcceptedServerVersion(0xFF));
  struct Health {
    float health, maximum;
    uint16_t fraction;
  };
  // The fraction scales to 65535 and rounds: 50 of 100 gives 32767.5, so 32768. Health above the
  // maximum is capped, negative health gives 0, and a maximum of 0 gives 0 instead of a division
  // by zero.
  const Health health[] = {{50.0f, 100.0f, 32768}, {100.0f, 100.0f, 65535}, {150.0f, 100.0f, 65535},
                           {-5.0f, 100.0f, 0},     {10.0f, 0.0f, 0},        {1.0f, 65535.0f, 1}};
  for (const Health& h : health) EXPECT_EQ(HealthFraction(h.health, h.maximum), h.fraction) << h.health;
  EXPECT_EQ(AnicycleId(MakeAnicycle(451, true)), 451);
  EXPECT_TRUE(AnicycleFlag(MakeAnicycle(451, true)));
  EXPECT_FALSE(AnicycleFlag(MakeAnicycle(12, false)));
  // A negative id stays negative even with the flag set.
  EXPECT_LT(MakeAnicycle(-1, true), 0);
}

// Random units of every kind, with headers that fit their records, never crash a receiver:
// each is either handled or drops the connection.
TEST(MessageCatalogue, RandomUnitsOfEveryKind) {
  // A fixed seed makes each run send the same units, so a failure can be repeated.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so they are dropped.
    return seed >> 8;
  };
  for (const uint16_t kind : {
#define BRASK_KIND(Name, kindValue, ...) uint16_t{kindValue},
           BRASK_NET_MESSAGES(BRASK_KIND)
#undef BRASK_KIND
       }) {
    for (int round = 0; round < 40; ++round) {
      // A new node each round, because a refused unit costs the node its connection.
      TestNode node;
      node.Connect(false);
      std::vector<uint8_t> unit(next() % 300);
      for (uint8_t& b : unit) b = static_cast<uint8_t>(next());
      const int32_t count = 1 + static_cast<int32_t>(next() % 3);
      std::vector<uint8_t> units;
      // Repeats one unit count times, so that count times size matches the data: 3 units of 100
      // bytes give 300. Equal copies also decode alike, so a packet can't be handled in part and
      // then refused.
      for (int32_t i = 0; i < count; ++i) units.insert(units.end(), unit.begin(), unit.end());
      node.link.Receive(1, MakePacket(kind, count, static_cast<int32_t>(unit.size()), units));
      node.ReceivePackets();
      // A handled unit requires an open connection. An open connection with nothing handled also
      // passes, as for kinds meant for the server.
      EXPECT_TRUE(node.handled.empty() || node.link.connections[1].open) << kind;
    }
  }
}
