// The floor and wall configuration files of a level: several files read as one, the
// defaults of missing keys, the errors that name what is missing, and the keyword tables.

#include <gtest/gtest.h>

#include <string>

#include "LevelTestSupport.h"

namespace {

// The order of the names is kept in the list, and the tests rely on it: entry numbers run through
// the files in that order, and so does the reach of a default.
FileList Files(std::initializer_list<const char*> names) {
  FileList list;
  for (const char* name : names) list.Insert(name);
  return list;
}

// The wall reads take the reader from outside because the text offsets in a wall entry refer to
// the text it holds. The tables are reused between reads of one test, so an assertion always sees
// the result of the latest read.
class LevelCfgTest : public ::testing::Test {
 protected:
  TestView view;
  std::vector<VSD_FloorCfg> floor;
  std::vector<VSD_WallCfg> walls;
  ConfigFileReader reader;
};

TEST_F(LevelCfgTest, FloorEntriesFollowTheDummyWithTheirDefaults) {
  WriteWholeFile("f1.cfg",
                 "def_subX=3\n#a\ndesc=\"grass\"\nfile=\"g.png\"\nnmap=\"g_n.png\"\nspecmap=\"g_s.png\"\ntileable=7\n"
                 "heightScale=0.5\nspecularPower=9\nspecularLevel=0.1,0.2,0.3\n#b\ndesc=\"stone\"\nfile=\"s.png\"\n"
                 "subX=2\nsubY=4\noverlap=3.9\nmaterial=-2.7\nPassiveOverlap=0\n");
  WriteWholeFile("f2.cfg", "#c\ndesc=\"sand\"\nfile=\"a.png\"\n");
  // The result is the table size, dummy included: two entries of f1, one of f2 and the dummy at
  // index 0 make 4. A texture number can therefore index the table directly, with 0 for the dummy.
  ASSERT_EQ(view.ReadFloorCfg(floor, Files({"f1.cfg", "f2.cfg"})), 4);
  ASSERT_EQ(floor.size(), 4u);
  EXPECT_STREQ(floor[0].desc.CStr(), "Dummy-floor");
  EXPECT_TRUE(floor[0].file.IsEmpty());
  EXPECT_EQ(floor[0].overlap, 0);
  EXPECT_EQ(floor[0].work, -1);
  EXPECT_EQ(floor[0].subX, 1);
  const VSD_FloorCfg& grass = floor[1];
  EXPECT_STREQ(grass.desc.CStr(), "grass");
  EXPECT_STREQ(grass.file.CStr(), "g.png");
  EXPECT_STREQ(grass.normalMap.CStr(), "g_n.png");
  EXPECT_STREQ(grass.specularMap.CStr(), "g_s.png");
  // The file says 7; the flag is reduced to 0 or 1.
  EXPECT_EQ(grass.tileable, 1);
  EXPECT_FLOAT_EQ(grass.heightScale, 0.5f);
  EXPECT_FLOAT_EQ(grass.specularPower, 9.0f);
  EXPECT_FLOAT_EQ(grass.specularLevel[2], 0.3f);
  EXPECT_EQ(grass.subX, 3);  // the file's default
  EXPECT_EQ(grass.subY, 1);
  // The grass entry names no overlap, so 10 is the built-in default, unlike the dummy's 0.
  EXPECT_EQ(grass.overlap, 10);
  EXPECT_EQ(grass.material, 1);
  EXPECT_EQ(grass.passiveOverlap, 1);
  EXPECT_EQ(grass.texDataIndex, -1);
  const VSD_FloorCfg& stone = floor[2];
  EXPECT_EQ(stone.subX, 2);
  EXPECT_EQ(stone.subY, 4);
  EXPECT_EQ(stone.overlap, 3);    // truncated
  EXPECT_EQ(stone.material, -2);  // toward zero
  EXPECT_EQ(stone.passiveOverlap, 0);
  EXPECT_FLOAT_EQ(stone.heightScale, 0.02f);
  EXPECT_FLOAT_EQ(stone.specularLevel[0], 1.0f);
  EXPECT_STREQ(floor[3].desc.CStr(), "sand");
  EXPECT_EQ(floor[3].subX, 3);  // the files are one configuration: the default holds in all
}

TEST_F(LevelCfgTest, FailuresLeaveTheirReason) {
  WriteWholeFile("ok.cfg", "#a\ndesc=\"a\"\nfile=\"a.png\"\n");
  WriteWholeFile("empty.cfg", "; nothing\n");
  WriteWholeFile("braces.cfg", "#a\ndesc=\"a\"\nblock {\n");
  WriteWholeFile("nodesc.cfg", "#a\nfile=\"a.png\"\n#b\ndesc=\"b\"\n");
  // A read that stops gives 0, while missing keys give the negative table size: nodesc.cfg has two
  // entries and the dummy, hence -3. The text counts both errors (a has no desc, b no file) but
  // spells out the first only.
  struct Case {
    FileList files;
    int result;
    const char* text;
  } cases[] = {
      {Files({"ok.cfg", "missing.cfg"}), 0, "Can not open file 'missing.cfg'"},
      {Files({"empty.cfg"}), 0, "file:'empty.cfg': No entry found"},
      {Files({}), 0, "No entry found"},
      {Files({"braces.cfg"}), 0, "brace"},
      {Files({"nodesc.cfg"}), -3,
       "2 errors: file:'nodesc.cfg', line: 1: No 'desc' entry in vsd texture file (entry 1/3)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(view.ReadFloorCfg(floor, c.files), c.result);
    std::string text = view.GetCfgError();
    // The word is only a marker: for unbalanced braces the test wants some message and leaves its
    // wording open.
    if (std::string(c.text) == "brace")
      EXPECT_FALSE(text.empty());
    else
      EXPECT_EQ(text, c.text);
  }
  // With errors the table is still filled.
  EXPECT_EQ(floor.size(), 3u);
  // This looks at the table of the last case in the list, so nodesc.cfg has to stay last there.
  EXPECT_STREQ(floor[2].desc.CStr(), "b");
  // The other missing key names the entry.
  WriteWholeFile("nofile.cfg", "#b\ndesc=\"b\"\n");
  // One entry and the dummy give -2, although only one error is counted: the number is the table
  // size, not the error count.
  EXPECT_EQ(view.ReadFloorCfg(floor, Files({"nofile.cfg"})), -2);
  EXPECT_STREQ(view.GetCfgError(), "1 errors: file:'nofile.cfg', line: 1: No 'file' entry in texture 'b'");
  // An entry of a later file of the list is named with that file and its own line there.
  WriteWholeFile("second.cfg", "; the second file\n\n#c\ndesc=\"c\"\n");
  EXPECT_EQ(view.ReadFloorCfg(floor, Files({"ok.cfg", "second.cfg"})), -3);
  EXPECT_STREQ(view.GetCfgError(), "1 errors: file:'second.cfg', line: 3: No 'file' entry in texture 'c'");
  // A name the entry index cannot hold stops the read with its file and line.
  WriteWholeFile("emptyname.cfg", "#a\ndesc=\"a\"\nfile=\"a.png\"\n#b\nfile=\"b.png\"\ndesc=\"\"\n");
  // A desc that is present but empty is not treated like a missing one: the result is 0 instead of
  // a negative size, and the line is that of the desc key, not of the entry's # line.
  EXPECT_EQ(view.ReadFloorCfg(floor, Files({"emptyname.cfg"})), 0);
  EXPECT_STREQ(view.GetCfgError(), "file:'emptyname.cfg', line: 6: Empty name string");
}

TEST_F(LevelCfgTest, WallEntriesWithTheirDefaults) {
  // Kept as a string because its length is needed below to check where the first file ends in the
  // joined text.
  const std::string first =
      "def_h1=180\ndef_SizeU=128\n#a\ndesc=\"Brick\"\ntype=\"Normal\"\nfile=\"b.x\"\nfileBack=\"bb.x\"\n"
      "nmap=\"b_n.png\"\nHeight1=200\n#b\ndesc=\"Plain\"\ntype=\"normal\"\nsizeU=64\nHeight2=90\n";
  WriteWholeFile("w1.cfg", first);
  WriteWholeFile("w2.cfg",
                 "#c\ndesc=\"Mesh\"\ntype=FileMesh\nnmap=\"ignored.png\"\nscale=2\nTwoSided=0.5\n"
                 "solid=0\nlightsemiperm=3\nopacity=0.5\nobjID=\"door\"\nEditName=\"Door\"\ndoor=1\nUseSide=2\n"
                 "NeedKey=4\ndimensionXZ=30,40\nLocalCoords=65537\n#d\ndesc=\"Typed\"\ntyp=2\ntype=\"effect\"\n");
  // Walls have no dummy, so four entries give 4 and the first one has index 0.
  ASSERT_EQ(view.ReadWallCfg(reader, walls, Files({"w1.cfg", "w2.cfg"})), 4);
  ASSERT_EQ(walls.size(), 4u);
  const VSD_WallCfg& brick = walls[0];
  EXPECT_EQ(brick.number, 0);
  EXPECT_STREQ(brick.desc, "Brick");
  EXPECT_EQ(brick.meshType, 1);
  EXPECT_STREQ(brick.file, "b.x");
  EXPECT_STREQ(brick.fileBack, "bb.x");
  EXPECT_STREQ(brick.normalMap, "b_n.png");
  EXPECT_FLOAT_EQ(brick.height1, 200.0f);
  EXPECT_FLOAT_EQ(brick.height2, 200.0f);  // its own Height1, not the file's default
  EXPECT_EQ(brick.sizeU, 128);
  EXPECT_EQ(brick.solid, 1);
  EXPECT_EQ(brick.needKey, -1);
  EXPECT_FLOAT_EQ(brick.dimensionXZ[0], 100.0f);
  const VSD_WallCfg& plain = walls[1];
  EXPECT_FLOAT_EQ(plain.height1, 180.0f);
  EXPECT_FLOAT_EQ(plain.height2, 90.0f);
  EXPECT_EQ(plain.sizeU, 64);
  const VSD_WallCfg& mesh = walls[2];
  EXPECT_EQ(mesh.number, 2);
  EXPECT_EQ(mesh.meshType, 3);
  EXPECT_STREQ(mesh.normalMap, "");  // only normal walls have one
  // The first file's def_SizeU=128 does not show up in this FileMesh entry, whereas its height
  // default does.
  EXPECT_EQ(mesh.sizeU, 0);
  EXPECT_FLOAT_EQ(mesh.height1, 180.0f);  // the first file's default holds in the second
  EXPECT_FLOAT_EQ(mesh.scale, 2.0f);
  EXPECT_EQ(mesh.twoSided, 0);  // truncated
  EXPECT_EQ(mesh.solid, 0);
  // The file says 3; like the floor's tileable, the value becomes 1.
  EXPECT_EQ(mesh.lightSemiPermeable, 1);
  EXPECT_FLOAT_EQ(mesh.opacity, 0.5f);
  EXPECT_STREQ(mesh.objID.CStr(), "door");
  EXPECT_STREQ(mesh.editName.CStr(), "Door");
  EXPECT_EQ(mesh.door, 1);
  EXPECT_EQ(mesh.useSide, 2);
  EXPECT_EQ(mesh.needKey, 4);
  EXPECT_FLOAT_EQ(mesh.dimensionXZ[1], 40.0f);
  EXPECT_EQ(mesh.localCoords, 1);  // cut to 16 bits
  // The word effect alone would give 4.
  EXPECT_EQ(walls[3].meshType, 2);  // typ wins without looking at type
  // Each entry's bytes in the loaded text; the reader keeps the parsed files.
  EXPECT_EQ(walls[0].textStart, reader.GetEntryTextStart(0));
  // The second entry closes the first file, yet it ends one byte beyond that file's length: the
  // joined text has one extra byte between the files. Code that cuts entries out by these offsets
  // must count it.
  EXPECT_EQ(walls[1].textStart + walls[1].textLength, int(first.size()) + 1);
  EXPECT_EQ(walls[3].textStart + walls[3].textLength, reader.GetTextLength());
  // Entries are looked up by their desc, not by the name after the # sign.
  EXPECT_EQ(reader.FindEntry("Typed"), 3);
}

TEST_F(LevelCfgTest, WallEntryErrorsAreCounted) {
  WriteWholeFile("nodesc.cfg", "#a\ntype=\"normal\"\n#b\ntype=\"nomesh\"\n");
  // Both entries lack a desc, which makes the two errors; the missing file keys add none. Without
  // a dummy the first entry is 0 of 2.
  EXPECT_EQ(view.ReadWallCfg(reader, walls, Files({"nodesc.cfg"})), -2);
  EXPECT_STREQ(view.GetCfgError(),
               "2 errors: file:'nodesc.cfg', line: 1: No 'desc' entry in vsd wall file (entry 0/2)");
  WriteWholeFile("notype.cfg", "#a\ndesc=\"A\"\n#b\ndesc=\"B\"\ntype=\"normal\"\n");
  // Only A is wrong, but the result is again minus the number of entries, B included.
  EXPECT_EQ(view.ReadWallCfg(reader, walls, Files({"notype.cfg"})), -2);
  EXPECT_STREQ(view.GetCfgError(), "1 errors: file:'notype.cfg', line: 1: No 'type' entry in wall 'A'");
  // A name longer than its field is cut to 127 characters.
  std::string longName(300, 'n');
  WriteWholeFile("long.cfg", "#a\ndesc=\"" + longName + "\"\ntype=\"normal\"\nfile=\"" + longName + "\"\n");
  // Cutting a name is not an error: the result stays positive.
  EXPECT_EQ(view.ReadWallCfg(reader, walls, Files({"long.cfg"})), 1);
  EXPECT_EQ(std::string(walls[0].desc), longName.substr(0, 127));
  EXPECT_EQ(std::string(walls[0].file), longName.substr(0, 127));
  EXPECT_EQ(view.ReadWallCfg(reader, walls, Files({"gone.cfg"})), 0);
  EXPECT_STREQ(view.GetCfgError(), "Can not open file 'gone.cfg'");
}

// In the table -1 means that the lookup does not know the word. Effect is the one word found by
// both, as kind 600 and mesh type 4.
TEST(LevelKeywords, WordsAreComparedWithoutCase) {
  struct Case {
    const char* word;
    int kind, mesh;
  } cases[] = {{"light", 100, -1},       {"Object", 200, -1}, {"CREATURE", 300, -1}, {"startpos", 400, -1},
               {"VisibilityPos", 401, -1}, {"event", 500, -1}, {"Effect", 600, 4},    {"normal", -1, 1},
               {"NoMesh", -1, 2},        {"FileMesh", -1, 3}, {"", -1, -1},          {"lights", -1, -1}};
  // Each word goes through both lookups, so a word of one table must also be refused by the other.
  // The entry lights shows that a known word with something after it does not match.
  for (const Case& c : cases) {
    EXPECT_EQ(GetWorldObjectKind(c.word), c.kind) << c.word;
    EXPECT_EQ(GetWallMeshType(c.word), c.mesh) << c.word;
  }
  // A null word is allowed and counts as unknown, like the empty one.
  EXPECT_EQ(GetWorldObjectKind(nullptr), -1);
  EXPECT_EQ(GetWallMeshType(nullptr), -1);
}

}  // namespace
