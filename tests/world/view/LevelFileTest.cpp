// The level file reader: files of every version written by the level writer read back field
// by field, corrupt files refused with their message and without touching the level that
// was loaded, the warnings that let a level load, and the demo levels of the build.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "LevelTestSupport.h"
#include "core/Compress.h"
#include "game/data/GameConstants.h"

namespace {

using levelgen::LevelDescription;

// The order of the entries counts: grass, stone and sand are also names 1, 2 and 3 of the texture
// table that SmallLevel writes from version 0x105 on, after the empty name 0.
const char* kFloorCfg =
    "#grass\ndesc=\"grass\"\nfile=\"g.png\"\n#stone\ndesc=\"stone\"\nfile=\"s.png\"\nmaterial=3\n"
    "#sand\ndesc=\"sand\"\nfile=\"a.png\"\n";
// Tests address these entries by position: Wall A is 0, Wall B is 1 and Wall C is 2. An entry
// added or moved here shifts the counts and indices that the wall tests expect.
const char* kWallCfg =
    "#a\ndesc=\"Wall A\"\ntype=\"normal\"\n#b\ndesc=\"Wall B\"\ntype=\"nomesh\"\n"
    "#c\ndesc=\"Wall C\"\ntyp=3\n";

// The files go into the working directory and are written again for each test, because one test
// replaces walls.cfg with text that does not parse. The levels name the same files with
// backslashes.
void WriteCfgFiles() {
  std::filesystem::create_directories("lv");
  WriteWholeFile("lv/floor.cfg", kFloorCfg);
  WriteWholeFile("lv/walls.cfg", kWallCfg);
  WriteWholeFile("lv/objects.cfg", "#w\ndesc=\"Well\"\ntype=\"object\"\n");
}

// A level of 6 x 4 tiles of 100 x 80 units whose every field differs from its neighbours',
// in the form that a file of the version can hold.
LevelDescription SmallLevel(uint16_t version, int32_t compression = CCompress::kLzmaNormal) {
  LevelDescription level;
  level.version = version;
  level.compression = compression;
  level.W = 6;
  level.H = 4;
  level.tileX = 100;
  level.tileY = 80;
  level.floorFiles = {"lv\\floor.cfg"};
  level.objectFiles = {"lv\\objects.cfg"};
  level.wallFiles = {"lv\\walls.cfg"};
  // From 0x105 on a file carries name tables, and the indices of parcels, objects and walls point
  // into them. In older versions the tables stay empty here and the indices stand by themselves.
  const bool tables = version >= 0x105;
  if (tables) level.textures = {"", "grass", "stone", "sand"};
  // Parcels go row by row. Tile (1, 2) gets texture (1 + 4) % 4 = 1 and, from 0x104 on, flags (3 +
  // 2) % 8 = 5. The last tile gets -1, which shows that a parcel without a texture is accepted.
  for (int y = 0; y < level.H; ++y)
    for (int x = 0; x < level.W; ++x)
      level.parcels.push_back({int16_t(x == 5 && y == 3 ? -1 : (x + 2 * y) % 4),
                               uint16_t(version >= 0x104 ? (x * 3 + y) % 8 : 0), uint8_t(x), uint8_t(y)});
  // Heights belong to tile corners, so there is one more column and row than tiles: 7 x 5 = 35
  // values. They form a slanted plane, so the centre of tile (2, 1) must come out as 25 + 2.25 - 3
  // = 24.25.
  for (int y = 0; y <= level.H; ++y)
    for (int x = 0; x <= level.W; ++x) level.heights.push_back(float(x) * 10.0f + float(y) * 1.5f - 3.0f);
  if (tables) level.objectNames = {"Well", "Torch"};
  level.objects = {{0, 150, 90, 15708, "Light=1", 12.5f}, {1, 420, 250, -200, "", 0.0f}, {1, 10, 20, 0, "x=2", 0.0f}};
  // The wall table names the configuration's entries in another order than the file has.
  if (tables) level.wallNames = {"Wall B", "Wall A"};
  // The indices point into wallNames where there is a table: index 0 is Wall B, which is entry 1
  // of walls.cfg. Without a table the same 0 is entry 0, Wall A.
  level.walls = {{0, 100, 80, 300, 80, 0.25f, 0.75f, "solid=0"}, {1, 300, 80, 300, 240, 0.0f, 2.0f, ""}};
  // The description serves both as the writer's input and as the expected result, so fields that a
  // version cannot hold are set to what the reader delivers for them: no text before 0x103 and no
  // glow before 0x109.
  for (auto& object : level.objects) {
    if (version < 0x103) object.text.clear();
    if (version < 0x109) object.glow = 0.0f;
  }
  for (auto& wall : level.walls) {
    if (version < 0x103) wall.text.clear();
    // Only 0x101 is without the two texture coordinates, and its walls read back with the full
    // span 0 to 1. Version 0x100 does hold them, hence the test for equality and not for "less
    // than".
    if (version == 0x101) wall.u1 = 0.0f, wall.u2 = 1.0f;
  }
  return level;
}

// GoogleTest builds a new fixture for each test, so each starts with an unloaded view. Files on
// disk and the log outlive it, which is why SetUp rewrites the configuration and tests search the
// log only from a remembered position.
class LevelFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteCfgFiles();
    ResetErrorState();
  }
  // The message that loading the bytes throws, "" when it loads.
  std::string LoadError(const std::vector<uint8_t>& bytes, const std::string& path) {
    WriteBytes(path, bytes);
    try {
      // The return value is dropped, so this helper needs a view that throws on errors; with
      // throwing switched off a refused file would also give "".
      LoadLevelFile(view, path);
    } catch (const ErrorMsg& error) {
      return error.message;
    }
    return "";
  }
  TestView view;
};

struct VersionCase {
  uint16_t version;
  int32_t compression;
};

// GoogleTest finds this function through the namespace of its argument, so it has to stay beside
// VersionCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const VersionCase& c, std::ostream* os) { *os << std::hex << "version 0x" << c.version << " compression " << c.compression; }

class LevelFileVersionTest : public LevelFileTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(LevelFileVersionTest, ReadsEveryFieldBack) {
  const VersionCase c = GetParam();
  LevelDescription level = SmallLevel(c.version, c.compression);
  // Each case gets a file of its own. The version appears in decimal here, so 0x105 with
  // compression 0 becomes "v261_0.vsd".
  std::string path = "v" + std::to_string(c.version) + "_" + std::to_string(c.compression) + ".vsd";
  WriteBytes(path, levelgen::WriteLevelFile(level));
  // The log grows across tests. Its length before the load is where the search starts, so that a
  // warning from an earlier load does not fail this one.
  std::string before = ReadLog();
  ASSERT_EQ(LoadLevelFile(view, path), 1);
  EXPECT_EQ(ReadLog().find("Warning", before.size()), std::string::npos) << ReadLog().substr(before.size());

  EXPECT_EQ(view.W, 6);
  EXPECT_EQ(view.H, 4);
  EXPECT_EQ(view.tileSizeX, 100);
  EXPECT_EQ(view.tileSizeY, 80);
  EXPECT_FLOAT_EQ(view.tileW, 100.0f);
  EXPECT_FLOAT_EQ(view.tileH, 80.0f);
  // The level sets no active rectangle, so the whole floor is active. The bounds are inclusive: 6
  // x 4 tiles give 0 to 5 and 0 to 3.
  EXPECT_EQ(view.activeX1, 0);
  EXPECT_EQ(view.activeY1, 0);
  EXPECT_EQ(view.activeX2, 5);
  EXPECT_EQ(view.activeY2, 3);
  // One file of each kind, in either header.
  ASSERT_EQ(view.floorCfgFiles.GetCount(), 1);
  EXPECT_STREQ(view.floorCfgFiles.GetName(0), "lv\\floor.cfg");
  ASSERT_EQ(view.objectCfgFiles.GetCount(), 1);
  EXPECT_STREQ(view.objectCfgFiles.GetName(0), "lv\\objects.cfg");
  ASSERT_EQ(view.wallCfgFiles.GetCount(), 1);
  EXPECT_STREQ(view.wallCfgFiles.GetName(0), "lv\\walls.cfg");

  // The counts are checked with ASSERT because the loops after them index both sides; a short
  // array has to end the test before it is read past its end. Before 0x105 both tables are empty
  // and the loop does not run.
  ASSERT_EQ(view.textureNameCount, int(level.textures.size()));
  for (size_t k = 0; k < level.textures.size(); ++k) EXPECT_STREQ(view.textureNames[k].CStr(), level.textures[k].c_str());
  ASSERT_EQ(view.parcels.size(), level.parcels.size());
  for (size_t k = 0; k < level.parcels.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(view.parcels[k].texture, level.parcels[k].texture);
    EXPECT_EQ(view.parcels[k].flags, level.parcels[k].flags);
    EXPECT_EQ(view.parcels[k].subX, level.parcels[k].subX);
    EXPECT_EQ(view.parcels[k].subY, level.parcels[k].subY);
  }
  ASSERT_EQ(view.vertexHeights.size(), level.heights.size());
  // The expected heights depend on the version: for 0x100 the reader gives 0 at every corner,
  // whatever the description says.
  for (size_t k = 0; k < level.heights.size(); ++k)
    EXPECT_FLOAT_EQ(view.vertexHeights[k], c.version >= 0x101 ? level.heights[k] : 0.0f) << k;
  // On a plane the centre of a tile is the mean of its corners.
  EXPECT_FLOAT_EQ(view.tileCenterHeights[2 + 1 * 7], c.version >= 0x101 ? 25.0f + 2.25f - 3.0f : 0.0f);
  EXPECT_EQ(view.vertexFrames.size(), 35u);
  EXPECT_EQ(view.floorVertices.size(), 35u);

  ASSERT_EQ(view.objectNameCount, int(level.objectNames.size()));
  ASSERT_EQ(view.GetObjectCount(), 3);
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    const VSD_ObjectRecord& got = view.GetObjectRecord(n);
    const levelgen::ObjectSpec& want = level.objects[size_t(n)];
    EXPECT_EQ(got.index, want.index);
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.angle, want.angle);
    EXPECT_STREQ(got.cfgText.CStr(), want.text.c_str());
    EXPECT_FLOAT_EQ(got.glowHeight, want.glow);
  }

  // Walls are kept with their configuration entry: through the table from 0x105 on, as
  // stored before.
  ASSERT_EQ(view.GetWallCfgCount(), 3);
  EXPECT_STREQ(view.GetWallCfg(1).desc, "Wall B");
  ASSERT_EQ(view.GetWallRecordCount(), 2);
  // The two walls have stored indices 0 and 1. Through the table these are Wall B and Wall A, so
  // entries 1 and 0; in older versions they are entries 0 and 1 directly.
  const int entries[2] = {c.version >= 0x105 ? 1 : 0, c.version >= 0x105 ? 0 : 1};
  for (int n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    const VSD_WallRecord& got = view.GetWallRecord(n);
    const levelgen::WallSpec& want = level.walls[size_t(n)];
    EXPECT_EQ(got.index, entries[n]);
    EXPECT_EQ(got.x1, want.x1);
    EXPECT_EQ(got.y1, want.y1);
    EXPECT_EQ(got.x2, want.x2);
    EXPECT_EQ(got.y2, want.y2);
    EXPECT_FLOAT_EQ(got.u1, want.u1);
    EXPECT_FLOAT_EQ(got.u2, want.u2);
    EXPECT_STREQ(got.cfgText.CStr(), want.text.c_str());
  }
  // 600 x 320 units: two cells across, one down.
  EXPECT_EQ(view.cellsAcross, 2);
  EXPECT_EQ(view.cellsDown, 1);
  // Cell (1, 0) is the last one of the grid, and the column after it must give null and not a
  // neighbouring cell.
  EXPECT_NE(view.GetGridCell(1, 0), nullptr);
  EXPECT_EQ(view.GetGridCell(2, 0), nullptr);
  EXPECT_EQ(view.cellActiveFlags.size(), 2u);
  EXPECT_TRUE(view.levelFileUncompressed);
}

// The versions up to 0x106 do not compress and need one case each, the three from 0x107 on run
// with each of three methods: 7 + 3 * 3 = 16 cases.
std::vector<VersionCase> AllVersions() {
  std::vector<VersionCase> cases;
  for (uint16_t v = 0x100; v <= 0x109; ++v) {
    if (v < 0x107) {
      cases.push_back({v, 0});
      continue;
    }
    for (int32_t compression : {CCompress::kStored, CCompress::kRunLength, CCompress::kLzmaNormal})
      cases.push_back({v, compression});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(AllVersions, LevelFileVersionTest, ::testing::ValuesIn(AllVersions()),
                         [](const ::testing::TestParamInfo<VersionCase>& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names and needs them to be unique. Version 0x105 with compression 0
                           // becomes "v105_c0".
                           char name[32];
                           std::snprintf(name, sizeof name, "v%X_c%d", info.param.version, info.param.compression);
                           return std::string(name);
                         });

// --- corrupt files -----------------------------------------------------------------------

template <class T>
void Poke(std::vector<uint8_t>& bytes, size_t offset, T value) {
  // Copying bytes works at offsets that are not aligned for T. Nothing checks the range, so offset
  // plus the size of T must lie within the file. Callers name T explicitly, since it decides how
  // many bytes are overwritten.
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}
// The counterpart of Poke, with the same precondition on the offset. The corrupt cases use it to
// follow section offsets stored in the header, so they find their target wherever the writer put
// the section.
template <class T>
T Peek(const std::vector<uint8_t>& bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// What a loaded level holds, to show that a refused file changed none of it.
struct Snapshot {
  // Apart from the heights these are sizes and counts, so a change is noticed only where the two
  // levels differ in them. A test using this has to load levels of different dimensions.
  int W, H, tileX, objects, walls, floorFiles, wallCfg, cells;
  std::vector<float> heights;
  size_t parcels;
  explicit Snapshot(VSD_Viewer& v)
      : W(v.W), H(v.H), tileX(v.tileSizeX), objects(v.GetObjectCount()), walls(v.GetWallRecordCount()),
        floorFiles(v.floorCfgFiles.GetCount()), wallCfg(v.GetWallCfgCount()), cells(int(v.gridCells.size())),
        heights(v.vertexHeights), parcels(v.parcels.size()) {}
  // The defaulted comparison covers each member, so a field added to the struct takes part without
  // further code. The heights are compared value by value and exactly.
  bool operator==(const Snapshot&) const = default;
};

// The name becomes part of both the test's name and the file's name, so it must be unique and made
// of letters, digits and underscores. The corrupt function gets the complete bytes of a valid file
// of the given version.
struct CorruptCase {
  const char* name;
  uint16_t version;
  std::function<void(std::vector<uint8_t>&)> corrupt;
  const char* message;  // a part of the error's text
};

void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.name; }

class CorruptLevelTest : public LevelFileTest, public ::testing::WithParamInterface<CorruptCase> {};

// Offsets of the 0x106 and later header.
constexpr size_t kW = 6, kH = 8, kTileX = 10, kWalls = 16, kObjects = 20, kFloorAt = 24, kWallsAt = 28, kObjectsAt = 32;

TEST_P(CorruptLevelTest, IsRefusedAndLeavesTheLoadedLevel) {
  const CorruptCase& c = GetParam();
  // A different level first: the refused file must not change it.
  LevelDescription previous = SmallLevel(0x109);
  // The arrays have to follow the new width or the file would not be valid: 3 x 4 parcels and 4 x
  // 5 corner heights. Width, object count and heights now differ from those of the refused file,
  // so data taken over from it would show in the snapshot.
  previous.W = 3;
  previous.parcels.resize(3 * 4);
  previous.heights.assign(4 * 5, 7.0f);
  previous.objects.resize(1);
  WriteBytes("previous.vsd", levelgen::WriteLevelFile(previous));
  ASSERT_EQ(LoadLevelFile(view, "previous.vsd"), 1);
  Snapshot before(view);

  std::vector<uint8_t> bytes = levelgen::WriteLevelFile(SmallLevel(c.version));
  c.corrupt(bytes);
  std::string path = std::string("corrupt_") + c.name + ".vsd";
  // The view still holds the previous level at this point. The error must name the refused file as
  // well as the fault, and the snapshot taken afterwards must equal the one from before.
  std::string message = LoadError(bytes, path);
  EXPECT_NE(message.find(c.message), std::string::npos) << message;
  EXPECT_NE(message.find(path), std::string::npos) << message;
  EXPECT_TRUE(Snapshot(view) == before);
}

std::vector<CorruptCase> CorruptCases() {
  // The new size is computed from the bytes before they are cut, so a case can look up a section
  // offset in the header that it is about to shorten.
  auto truncateAt = [](std::function<size_t(const std::vector<uint8_t>&)> where) {
    return [where](std::vector<uint8_t>& b) { b.resize(where(b)); };
  };
  // Gives the position delta bytes behind the start of a section, whose 32-bit offset is stored at
  // the given header field. With kFloorAt and 60 the file ends 60 bytes into the floor section:
  // behind the 34 bytes of the texture table, within the parcels.
  auto section = [](size_t field, int64_t delta) {
    return [field, delta](const std::vector<uint8_t>& b) { return size_t(int64_t(Peek<uint32_t>(b, field)) + delta); };
  };
  auto fixed = [](size_t n) { return [n](const std::vector<uint8_t>&) { return n; }; };
  // The general message for reading past the end of the file. Huge and negative counts and lengths
  // expect it too, so such a value must end as a failed read and not as an attempt to allocate
  // that much.
  const char* read = "Can not read from file";
  // Literal offsets fit only the files of SmallLevel. In 0x109 the first name list has its count
  // at 52 and its first name's length at 56. The older header is 700 bytes long, so a cut at 699
  // leaves it one byte short, and in 0x103 offset 700 is the first parcel's texture. There -2 is
  // refused although -1 is valid. With four texture names, 4 is the first index out of range.
  return {
      {"empty", 0x109, truncateAt(fixed(0)), "Wrong file format"},
      {"magic", 0x109, [](auto& b) { b[1] = 'X'; }, "Wrong file format"},
      {"version10A", 0x109, [](auto& b) { Poke<uint16_t>(b, 4, 0x10A); }, "Wrong file version: 10A"},
      {"cutHeader", 0x109, truncateAt(fixed(20)), read},
      {"cutRect", 0x109, truncateAt(fixed(40)), read},
      {"cutOldHeader", 0x104, truncateAt(fixed(699)), read},
      {"cutNameList", 0x109, truncateAt(fixed(60)), read},
      {"cutTextureTable", 0x109, truncateAt(section(kFloorAt, 2)), read},
      {"cutParcels", 0x109, truncateAt(section(kFloorAt, 60)), "Error reading compressed parcel data"},
      {"cutRawParcels", 0x106, truncateAt(section(kFloorAt, 60)), read},
      {"cutOldParcels", 0x100, truncateAt(section(kFloorAt, 30)), read},
      {"cutObjects", 0x109, truncateAt(section(kObjectsAt, 0)), read},
      {"cutInObjects", 0x109, truncateAt(section(kObjectsAt, 40)), read},
      {"cutWalls", 0x109, truncateAt(section(kWallsAt, 0)), read},
      {"cutInWalls", 0x109, truncateAt(section(kWallsAt, 30)), "Can't read walls"},
      {"mapTooLarge", 0x109, [](auto& b) { Poke<int16_t>(b, kW, 32767); }, "Map too large: 32767x4"},
      {"mapAboveLimit", 0x109, [](auto& b) { Poke<int16_t>(b, kH, VSD_Viewer::kMaxLevelTiles + 1); }, "Map too large"},
      {"mapZero", 0x109, [](auto& b) { Poke<int16_t>(b, kW, 0); }, "Invalid map size: 0x4"},
      {"mapNegative", 0x109, [](auto& b) { Poke<int16_t>(b, kH, -3); }, "Invalid map size: 6x-3"},
      {"oldMapNegative", 0x105, [](auto& b) { Poke<int16_t>(b, 16, -1); }, "Invalid map size"},
      {"tileZero", 0x109, [](auto& b) { Poke<int16_t>(b, kTileX, 0); }, "Invalid tile size: 0x80"},
      {"tileHuge", 0x109, [](auto& b) { Poke<int16_t>(b, kTileX + 2, 30000); }, "Invalid tile size"},
      {"nameCountHuge", 0x109, [](auto& b) { Poke<uint32_t>(b, 52, 0xFFFFFFFFu); }, read},
      {"nameLengthHuge", 0x109, [](auto& b) { Poke<uint32_t>(b, 56, 0x7FFFFFF0u); }, read},
      {"nameLengthPastEnd", 0x109, [](auto& b) { Poke<uint32_t>(b, 56, uint32_t(b.size())); }, read},
      {"floorPastEnd", 0x109, [](auto& b) { Poke<uint32_t>(b, kFloorAt, uint32_t(b.size() + 1)); }, "Invalid section offset"},
      {"floorFarPastEnd", 0x109, [](auto& b) { Poke<uint32_t>(b, kFloorAt, 0xFFFFFFF0u); }, "Invalid section offset"},
      {"objectsPastEnd", 0x109, [](auto& b) { Poke<uint32_t>(b, kObjectsAt, 0x80000000u); }, "Invalid section offset"},
      {"wallsPastEnd", 0x109, [](auto& b) { Poke<uint32_t>(b, kWallsAt, uint32_t(b.size() + 7)); }, "Invalid section offset"},
      {"oldFloorPastEnd", 0x104, [](auto& b) { Poke<uint32_t>(b, 684, 0x7FFFFFFFu); }, "Invalid section offset"},
      {"textureCountHuge", 0x109, [](auto& b) { Poke<uint32_t>(b, Peek<uint32_t>(b, kFloorAt), 0x40000000u); }, read},
      {"parcelBlockShort", 0x109,
       [](auto& b) {
         // The block declares one byte less than the grid needs.
         size_t block = Peek<uint32_t>(b, kFloorAt) + 4 + 4 + 4 + 5 + 4 + 5 + 4 + 4;
         // The sum above skips the texture table: 4 bytes of count, then a 4-byte length before
         // each of "", grass, stone and sand, 34 bytes in all. The size field follows the block's
         // length and one further byte. The grid needs 24 parcels of 6 bytes, 144, and gets 143.
         Poke<uint32_t>(b, block + 4 + 1, 6 * 4 * 6 - 1);
       },
       "Error reading compressed parcel data"},
      {"parcelBlockLengthHuge", 0x109,
       [](auto& b) { Poke<uint32_t>(b, Peek<uint32_t>(b, kFloorAt) + 4 + 4 + 4 + 5 + 4 + 5 + 4 + 4, 0x7FFFFFFFu); },
       "Error reading compressed parcel data"},
      {"parcelTextureAtCount", 0x106,
       [](auto& b) { Poke<int16_t>(b, Peek<uint32_t>(b, kFloorAt) + 4 + 4 + 4 + 5 + 4 + 5 + 4 + 4, 4); },
       "Invalid parcel texture ID"},
      {"parcelTextureNegative", 0x103, [](auto& b) { Poke<int16_t>(b, 700, -2); }, "Invalid parcel texture ID"},
      {"heightBlockWrong", 0x109,
       [](auto& b) {
         size_t parcels = Peek<uint32_t>(b, kFloorAt) + 4 + 4 + 4 + 5 + 4 + 5 + 4 + 4;
         // The height block follows the parcel block directly, so its position comes from the
         // length stored there: 4 bytes for the length itself plus the compressed data.
         size_t heights = parcels + 4 + Peek<uint32_t>(b, parcels);
         // Here the declared size is too large: 35 heights of 4 bytes make 140, and the block
         // claims 144. Together with the short parcel block this shows that the size must match
         // exactly in both directions.
         Poke<uint32_t>(b, heights + 4 + 1, 7 * 5 * 4 + 4);
       },
       "Error reading compressed height data"},
      {"cutRawHeights", 0x106, truncateAt(section(kFloorAt, 4 + 4 + 4 + 5 + 4 + 5 + 4 + 4 + 6 * 4 * 6 + 8)), read},
      {"objectCountNegative", 0x109, [](auto& b) { Poke<int32_t>(b, kObjects, -1); }, read},
      {"objectCountHuge", 0x109, [](auto& b) { Poke<int32_t>(b, kObjects, 0x7FFFFFFF); }, read},
      {"objectIndexAtCount", 0x109, [](auto& b) { Poke<int16_t>(b, Peek<uint32_t>(b, kObjectsAt) + 4 + 8 + 9, 2); },
       "Invalid object ID"},
      {"objectIndexNegative", 0x104,
       [](auto& b) { Poke<int16_t>(b, Peek<uint32_t>(b, 692), -1); }, "Invalid object ID"},
      {"objectTextHuge", 0x109,
       [](auto& b) { Poke<uint32_t>(b, Peek<uint32_t>(b, kObjectsAt) + 4 + 8 + 9 + 8, 0x7FFFFFFFu); }, read},
      {"wallCountNegative", 0x109, [](auto& b) { Poke<int32_t>(b, kWalls, -5); }, "Can't read walls"},
      {"wallCountHuge", 0x109, [](auto& b) { Poke<int32_t>(b, kWalls, 0x10000000); }, "Can't read walls"},
      {"wallTextHuge", 0x109,
       [](auto& b) { Poke<uint32_t>(b, Peek<uint32_t>(b, kWallsAt) + 4 + 10 + 10 + 20, 0x7FFFFFF0u); }, "Can't read walls"},
      {"wallCfgMissing", 0x109,
       [](auto& b) {
         // The wall file's name in the third name list: "lv\walls.cfg" becomes "lv\wallx.cfg".
         for (size_t k = 0; k + 12 <= b.size(); ++k)
           if (std::memcmp(b.data() + k, "lv\\walls.cfg", 12) == 0) b[k + 7] = 'x';
       },
       "Error in wall cfg file:Can not open file 'lv\\wallx.cfg'"},
  };
}

INSTANTIATE_TEST_SUITE_P(Corrupt, CorruptLevelTest, ::testing::ValuesIn(CorruptCases()),
                         [](const ::testing::TestParamInfo<CorruptCase>& info) { return std::string(info.param.name); });

TEST_F(LevelFileTest, MissingFileIsAnError) {
  view.levelFileName = "nowhere.vsd";
  try {
    // Reaching the next line means that nothing was thrown, so FAIL stands for a load that wrongly
    // succeeded.
    view.LoadFile(0, 1);
    FAIL() << "loaded";
  } catch (const ErrorMsg& error) {
    EXPECT_STREQ(error.message, "Can not open file: nowhere.vsd");
    EXPECT_STREQ(error.className, "VSD_Viewer");
  }
}

// The two files fail at opposite ends of the reading: the first at its opening bytes, the second
// at a wall count of -1. In both cases the load returns 0 and the width stays 0.
TEST_F(LevelFileTest, WithoutThrowingAFaultReturnsZero) {
  std::vector<uint8_t> bytes = levelgen::WriteLevelFile(SmallLevel(0x109));
  bytes[0] = 'X';
  WriteBytes("nothrow.vsd", bytes);
  view.SetThrowOnError(false);
  EXPECT_EQ(LoadLevelFile(view, "nothrow.vsd"), 0);
  EXPECT_TRUE(view.IsErrorSet());
  EXPECT_EQ(view.W, 0);
  bytes = levelgen::WriteLevelFile(SmallLevel(0x109));
  Poke<int32_t>(bytes, kWalls, -1);
  WriteBytes("nothrow2.vsd", bytes);
  EXPECT_EQ(LoadLevelFile(view, "nothrow2.vsd"), 0);
  EXPECT_EQ(view.W, 0);
}

// --- what only warns ---------------------------------------------------------------------

TEST_F(LevelFileTest, WarningsLetTheLevelLoad) {
  // A case alters either the description before it is written or the bytes afterwards; the other
  // function is null and is skipped.
  struct Case {
    const char* name;
    std::function<void(LevelDescription&)> change;
    std::function<void(std::vector<uint8_t>&)> corrupt;
    const char* warning;
  } cases[] = {
      {"endid", nullptr, [](auto& b) { Poke<uint32_t>(b, b.size() - 4, 0); }, "Invalid VSD file: wrong end ID"},
      {"rect", [](auto& l) { l.hasActive = true, l.active[0] = 0, l.active[1] = 0, l.active[2] = 6, l.active[3] = 3; },
       nullptr, "Invalid acitve floor rectangle in VSD file 'warn_rect.vsd'"},
      {"noendid", nullptr, [](auto& b) { b.resize(b.size() - 4); }, "Invalid VSD file: wrong end ID"},
      {"wallname", [](auto& l) { l.wallNames[1] = "Wall Z"; }, nullptr, "Not all walls found in cfg"},
      {"wallid", [](auto& l) { l.walls[1].index = 2; }, nullptr, "Invalid wall ID in VSD file 'warn_wallid.vsd'"},
  };
  // One view loads all the files in turn, so the wall count checked after the loop belongs to the
  // last case, wallid. Its index 2 equals the size of the wall table, and that wall is dropped.
  // Keep that case last.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelDescription level = SmallLevel(0x109);
    if (c.change) c.change(level);
    std::vector<uint8_t> bytes = levelgen::WriteLevelFile(level);
    if (c.corrupt) c.corrupt(bytes);
    // The rect and wallid warnings quote this path, so the case's name, the prefix and the
    // expected text have to agree.
    std::string path = std::string("warn_") + c.name + ".vsd";
    WriteBytes(path, bytes);
    std::string before = ReadLog();
    ASSERT_EQ(LoadLevelFile(view, path), 1);
    EXPECT_NE(ReadLog().find(std::string("Warning:VSD_Viewer: ") + c.warning, before.size()), std::string::npos)
        << ReadLog().substr(before.size());
    EXPECT_EQ(view.W, 6);
  }
  // The skipped walls: the unknown name silently, the bad index with its warning.
  EXPECT_EQ(view.GetWallRecordCount(), 1);
  // A rejected rectangle is the whole floor.
  LevelDescription level = SmallLevel(0x109);
  level.hasActive = true;
  level.active[0] = -1;
  WriteBytes("warn_rect2.vsd", levelgen::WriteLevelFile(level));
  ASSERT_EQ(LoadLevelFile(view, "warn_rect2.vsd"), 1);
  EXPECT_EQ(view.activeX1, 0);
  EXPECT_EQ(view.activeX2, 5);
  EXPECT_EQ(view.activeY2, 3);
}

TEST_F(LevelFileTest, ActiveRectangleIsOrderedAndMasksTheFloorAndTheWalls) {
  LevelDescription level = SmallLevel(0x109);
  // With the grid enlarged, parcels and heights must be replaced to match: 12 x 8 tiles and 13 x 9
  // corners. Each parcel has texture 1, so a -1 after loading can only come from the mask.
  level.W = 12;
  level.H = 8;
  level.parcels.assign(12 * 8, {1, 0, 0, 0});
  level.heights.assign(13 * 9, 0.0f);
  level.hasActive = true;
  // Columns 5 .. 2 and rows 1 .. 3, given the wrong way round.
  level.active[0] = 5, level.active[1] = 3, level.active[2] = 2, level.active[3] = 1;
  level.walls = {
      {0, 150, 100, 250, 100, 0, 1, ""},            // inside
      {0, 100, 0, 100, 0, 0, 1, ""},                // (x1 - 1) * tile: the lowest kept
      {0, 99, 0, 99, 10, 0, 1, ""},                 // just before it: dropped
      {0, 700, 400, 1100, 600, 0, 1, ""},           // (x2 + 2) * tile = 700: kept
      {0, 1000, 600, 1100, 600, 0, 1, "worldID=\"door1\""},  // outside, but part of an object
      {0, 1000, 600, 1100, 600, 0, 1, "solid=1"},   // outside without a world id: dropped
  };
  WriteBytes("rect.vsd", levelgen::WriteLevelFile(level));
  ASSERT_EQ(LoadLevelFile(view, "rect.vsd"), 1);
  EXPECT_EQ(view.activeX1, 2);
  EXPECT_EQ(view.activeY1, 1);
  EXPECT_EQ(view.activeX2, 5);
  EXPECT_EQ(view.activeY2, 3);
  // The rectangle is inclusive on each side. Parcels outside it lose their texture but stay in the
  // grid, which keeps its full 12 x 8 size.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x)
      EXPECT_EQ(view.GetParcel(x, y).texture, x >= 2 && x <= 5 && y >= 1 && y <= 3 ? 1 : -1) << x << "," << y;
  // Walls 1, 2, 4 and 5 of the six remain, in file order. With tiles of 100 x 80 the limits are x
  // from (2 - 1) * 100 = 100 to (5 + 2) * 100 = 700 and y from 0 to (3 + 2) * 80 = 400. Points
  // exactly on a limit are inside.
  ASSERT_EQ(view.GetWallRecordCount(), 4);
  EXPECT_EQ(view.GetWallRecord(1).x1, 100);
  EXPECT_EQ(view.GetWallRecord(2).x1, 700);
  EXPECT_STREQ(view.GetWallRecord(3).cfgText.CStr(), "worldID=\"door1\"");
  // Points one tile before and two after the rectangle count as inside.
  EXPECT_TRUE(view.IsInsideActiveArea(100.0f, 0.0f));
  EXPECT_FALSE(view.IsInsideActiveArea(99.0f, 0.0f));
  EXPECT_TRUE(view.IsInsideActiveArea(700.0f, 400.0f));
  EXPECT_FALSE(view.IsInsideActiveArea(700.5f, 400.0f));
  EXPECT_FALSE(view.IsInsideActiveArea(300.0f, 401.0f));
}

TEST_F(LevelFileTest, WallsAreKeptOnlyWhenAsked) {
  WriteBytes("nowalls.vsd", levelgen::WriteLevelFile(SmallLevel(0x109)));
  // The last argument asks for the walls. With 0 the level still loads and only its wall records
  // are left out.
  ASSERT_EQ(LoadLevelFile(view, "nowalls.vsd", 0, 0), 1);
  EXPECT_EQ(view.GetWallRecordCount(), 0);
  EXPECT_EQ(view.GetObjectCount(), 3);
}

TEST_F(LevelFileTest, ReloadKeepingTheGeometryRereadsAllButHeightsAndWallTypes) {
  WriteBytes("keep.vsd", levelgen::WriteLevelFile(SmallLevel(0x109)));
  ASSERT_EQ(LoadLevelFile(view, "keep.vsd"), 1);
  // These values differ from what the file holds, so each one shows afterwards whether it was kept
  // or read again: the height and the visibility stay, while the texture returns to (0 + 0) % 4 =
  // 0 and the objects come back.
  view.vertexHeights[3] = 99.0f;
  view.floorVertices[3].visibility = 0.5f;
  view.parcels[0].texture = 3;
  view.objects.clear();
  // A wall type file that no longer parses is not read again.
  WriteWholeFile("lv/walls.cfg", "#a\n{\n");
  ASSERT_EQ(LoadLevelFile(view, "keep.vsd", 1, 1), 1);
  EXPECT_FLOAT_EQ(view.vertexHeights[3], 99.0f);
  EXPECT_FLOAT_EQ(view.floorVertices[3].visibility, 0.5f);
  EXPECT_EQ(view.parcels[0].texture, 0);
  EXPECT_EQ(view.GetObjectCount(), 3);
  EXPECT_EQ(view.GetWallRecordCount(), 2);
  EXPECT_EQ(view.GetWallCfgCount(), 3);
  // The file lists must not grow with each reload: a second reading of the same names still leaves
  // one entry.
  EXPECT_EQ(view.floorCfgFiles.GetCount(), 1);
  // Without keeping, the broken wall file is the level's error.
  EXPECT_THROW(LoadLevelFile(view, "keep.vsd", 0, 1), ErrorMsg);
  // The full load failed on the wall file, so even the heights of the same level were not taken
  // over and the value set by hand is still there.
  EXPECT_FLOAT_EQ(view.vertexHeights[3], 99.0f);
}

TEST_F(LevelFileTest, GameSettingsAddTheirObjectAndWallFiles) {
  GameConstants constants;
  // Semicolons separate the names. The level already lists lv\objects.cfg, so only the other file
  // is added, behind the level's own: two entries and not three. That file is not written by this
  // test, and the load succeeds all the same.
  constants.objectCfgFiles.Parse("cfg\\more_objects.cfg;lv\\objects.cfg");
  constants.wallCfgFiles.Parse("lv\\extra_walls.cfg");
  WriteWholeFile("lv/extra_walls.cfg", "#x\ndesc=\"Wall X\"\ntype=\"effect\"\n");
  view.SetGameSettings(nullptr, &constants);
  WriteBytes("merge.vsd", levelgen::WriteLevelFile(SmallLevel(0x109)));
  ASSERT_EQ(LoadLevelFile(view, "merge.vsd"), 1);
  ASSERT_EQ(view.objectCfgFiles.GetCount(), 2);
  EXPECT_STREQ(view.objectCfgFiles.GetName(1), "cfg\\more_objects.cfg");
  ASSERT_EQ(view.wallCfgFiles.GetCount(), 2);
  // The extra file's entries follow the level's three, so Wall X gets index 3 and the indices of
  // the level's own walls do not move.
  ASSERT_EQ(view.GetWallCfgCount(), 4);
  EXPECT_EQ(view.GetWallCfg(3).meshType, 4);
  EXPECT_EQ(view.GetWallCfgReader().FindEntry("Wall X"), 3);
}

// --- the demo levels -----------------------------------------------------------------------

TEST(DemoLevels, LoadIntoTheFloorGridAndTheirTables) {
  // The levels are copied into the working directory because they are loaded by relative path.
  // Without overwrite_existing a second run in the same directory would throw on the files already
  // there.
  std::filesystem::copy(BRASK_BUILD_DATA_DIR "/levels", "levels",
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  struct Level {
    const char* file;
    int W, H, textures, objects, walls, wallTypes;
  } levels[] = {{"levels\\village\\village.vsd", 24, 16, 5, 12, 10, 3},
                {"levels\\cellar\\cellar.vsd", 12, 10, 3, 15, 7, 2}};
  for (const Level& level : levels) {
    SCOPED_TRACE(level.file);
    TestView view;
    try {
      // An exception is caught here so that the failure shows the reader's own message along with
      // the level's name.
      ASSERT_EQ(LoadLevelFile(view, level.file), 1);
    } catch (const ErrorMsg& error) {
      FAIL() << error.message;
    }
    EXPECT_EQ(view.W, level.W);
    EXPECT_EQ(view.H, level.H);
    EXPECT_EQ(view.textureNameCount, level.textures);
    EXPECT_EQ(view.GetObjectCount(), level.objects);
    EXPECT_EQ(view.GetWallRecordCount(), level.walls);
    EXPECT_EQ(view.GetWallCfgCount(), level.wallTypes);
    // This call fills view.floorCfg, which the search below goes through. Its result equals the
    // size of the texture table, as both count a place 0 that no floor file names; the loop
    // therefore starts at 1.
    ASSERT_EQ(view.ReadFloorCfg(view.floorCfg, view.floorCfgFiles), level.textures);
    // Every texture the file names is a floor entry of the level's floor files.
    for (int k = 1; k < view.textureNameCount; ++k) {
      bool found = false;
      for (const VSD_FloorCfg& entry : view.floorCfg) found = found || entry.desc == view.textureNames[size_t(k)];
      EXPECT_TRUE(found) << view.textureNames[size_t(k)].CStr();
    }
  }
}

}  // namespace
