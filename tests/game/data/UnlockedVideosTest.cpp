// The story videos reached: the number a played file stands for, the stored count in
// cfg\gamesavedata.cfg (created on first use, read back at start, only raised) and the list
// of unlocked videos.
#include <filesystem>
#include <string>

#include "BalanceTestSupport.h"
#include "game/control/Localisation.h"
#include "game/data/UnlockedVideos.h"

namespace {

class UnlockedVideosTest : public BalanceTest {
 protected:
  static std::string Stored() { return ReadWholeFile("cfg/gamesavedata.cfg"); }
  // The list must hold exactly the videos 1 to count in order, number k at index k - 1. The ASSERT
  // on the count returns before the loop could reach past the end.
  static void ExpectVideos(const GameCtrl& ctrl, int count) {
    const auto& videos = ctrl.GetUnlockedVideos();
    ASSERT_EQ(videos.GetCount(), count);
    for (int k = 1; k <= count; ++k) {
      EXPECT_EQ(videos.GetAt(k - 1)->file, GetStoryVideoFile(k)) << k;
      std::string element = "seq" + std::to_string(k);
      EXPECT_TRUE(videos.GetAt(k - 1)->title == GetGuiText("videos", element.c_str())) << k;
      // Two missing texts would compare equal above, so the title must also be non-empty.
      EXPECT_FALSE(videos.GetAt(k - 1)->title.IsEmpty()) << k;
    }
  }
};

// A file counts only in the sequences folder, with either slash and any case, and with a number
// from 1 to 8 followed by more of the name: "Seq5" alone gives 0. An empty or null name also gives
// 0.
TEST_F(UnlockedVideosTest, NumberOfAPlayedFile) {
  const struct {
    const char* file;
    int number;
  } cases[] = {{"sequences\\Seq5_Story2.wmv", 5}, {"SEQUENCES/seq1_Intro.wmv", 1}, {"sequences\\Seq8_Outro.wmv", 8},
               {"sequences\\Seq9_Extra.wmv", 0},  {"sequences\\Seq0_None.wmv", 0},  {"sequences\\SeqA_Story.wmv", 0},
               {"sequences\\Seq!_Story.wmv", 0},  {"sequences\\Seq5", 0},            {"videos\\Seq5_Story2.wmv", 0},
               {"", 0},                           {nullptr, 0}};
  for (const auto& c : cases) EXPECT_EQ(GetStoryVideoNumber(c.file), c.number) << (c.file ? c.file : "null");
  EXPECT_STREQ(GetStoryVideoFile(1), "sequences\\Seq1_Intro.wmv");
  EXPECT_STREQ(GetStoryVideoFile(8), "sequences\\Seq8_Outro.wmv");
  EXPECT_EQ(GetStoryVideoFile(0), nullptr);
  EXPECT_EQ(GetStoryVideoFile(9), nullptr);
}

TEST_F(UnlockedVideosTest, FirstVideoCreatesTheFile) {
  BalanceCtrl ctrl;
  ctrl.UpdateGameSaveData(1);
  EXPECT_EQ(Stored(), "UnlockedVideos=1");
  ExpectVideos(ctrl, 1);
}

// Both the file and the list follow the highest number reached: after 5, a 3 changes nothing and a
// 6 replaces the stored value.
TEST_F(UnlockedVideosTest, CountOnlyGrows) {
  BalanceCtrl ctrl;
  ctrl.UpdateGameSaveData(GetStoryVideoNumber("sequences\\Seq5_Story2.wmv"));
  EXPECT_EQ(Stored(), "UnlockedVideos=5");
  ExpectVideos(ctrl, 5);
  ctrl.UpdateGameSaveData(3);
  EXPECT_EQ(Stored(), "UnlockedVideos=5");
  ExpectVideos(ctrl, 5);
  ctrl.UpdateGameSaveData(6);
  EXPECT_EQ(Stored(), "UnlockedVideos=6");
  ExpectVideos(ctrl, 6);
}

TEST_F(UnlockedVideosTest, StoredCountIsReadBackAtStart) {
  WriteWholeFile("cfg/gamesavedata.cfg", "UnlockedVideos=5");
  BalanceCtrl ctrl;
  ctrl.LoadGameSaveData();
  ExpectVideos(ctrl, 5);
  // A later story video of a lower number keeps the stored 5.
  ctrl.UpdateGameSaveData(3);
  EXPECT_EQ(Stored(), "UnlockedVideos=5");
  ExpectVideos(ctrl, 5);
}

TEST_F(UnlockedVideosTest, StoredCountRaisedElsewhereIsKept) {
  BalanceCtrl ctrl;
  // The file changes after the controller was created and without a load. UpdateGameSaveData must
  // therefore read the stored count before it writes, or the 7 would fall to 2.
  WriteWholeFile("cfg/gamesavedata.cfg", "UnlockedVideos=7");
  ctrl.UpdateGameSaveData(2);
  EXPECT_EQ(Stored(), "UnlockedVideos=7");
  ExpectVideos(ctrl, 7);
}

TEST_F(UnlockedVideosTest, MissingKeyIsAddedAfterACrLf) {
  WriteWholeFile("cfg/gamesavedata.cfg", "; reached videos\r\nOther=3");
  BalanceCtrl ctrl;
  ctrl.UpdateGameSaveData(2);
  // The old text has no line end after "Other=3", so one is put in first; otherwise the new key
  // would run into that value. The rest of the file stays as it was.
  EXPECT_EQ(Stored(), "; reached videos\r\nOther=3\r\nUnlockedVideos=2");
  ExpectVideos(ctrl, 2);
}

TEST_F(UnlockedVideosTest, OnlyTheNumbersOneToEightCount) {
  const struct {
    const char* stored;
    int videos;
  } starts[] = {{"UnlockedVideos=9", 0}, {"UnlockedVideos=0", 0}, {"UnlockedVideos=-2", 0},
                {"UnlockedVideos=abc", 0}, {"Other=3", 0}, {"UnlockedVideos=8", 8}};
  for (const auto& s : starts) {
    WriteWholeFile("cfg/gamesavedata.cfg", s.stored);
    BalanceCtrl ctrl;
    ctrl.LoadGameSaveData();
    EXPECT_EQ(ctrl.GetUnlockedVideos().GetCount(), s.videos) << s.stored;
  }
  // The last case left a stored 8, which the updates below would read back and list.
  std::filesystem::remove("cfg/gamesavedata.cfg");
  BalanceCtrl ctrl;
  for (int n : {0, -1, 9, 49}) {
    ctrl.UpdateGameSaveData(n);
    EXPECT_EQ(ctrl.GetUnlockedVideos().GetCount(), 0) << n;
  }
  // Numbers out of range are turned away before anything is written, so not even an empty file
  // appears.
  EXPECT_FALSE(std::filesystem::exists("cfg/gamesavedata.cfg"));
}

TEST_F(UnlockedVideosTest, TestCharRecordsNothing) {
  BalanceCtrl ctrl;
  // With testChar set, even a valid number changes neither the list nor the disk.
  ctrl.testChar = 1;
  ctrl.UpdateGameSaveData(4);
  EXPECT_EQ(ctrl.GetUnlockedVideos().GetCount(), 0);
  EXPECT_FALSE(std::filesystem::exists("cfg/gamesavedata.cfg"));
}

TEST_F(UnlockedVideosTest, UnwritableFileStillRebuildsTheList) {
  BalanceCtrl ctrl;
  std::filesystem::remove_all("cfg");  // no cfg folder: the file can be neither created nor read
  ctrl.UpdateGameSaveData(2);
  // The list is built from the number reached even though nothing could be stored, so the video is
  // available in this session.
  ExpectVideos(ctrl, 2);
  EXPECT_TRUE(Logged("Warning:GameCtrl: Can not load file 'cfg\\gamesavedata.cfg': "
                     "Can not open file cfg\\gamesavedata.cfg, Code:2"))
      << Log();
  // An invalid count empties the list that held two videos rather than leaving it as it was.
  ctrl.BuildUnlockedVideoList(9);
  EXPECT_EQ(ctrl.GetUnlockedVideos().GetCount(), 0);
}

TEST_F(UnlockedVideosTest, ACorruptFileIsKeptAsideAndTheDefaultsAreUsed) {
  const std::string corrupt = "#x\nUnlockedVideos=4\n}\n";
  const char* reason = "Invalid '}' in file 'cfg\\gamesavedata.cfg' at line 3";
  // Earlier kept copies are never overwritten: each corrupt file gets the next free name.
  const char* kept[] = {"cfg/gamesavedata.cfg.corrupt", "cfg/gamesavedata.cfg.corrupt1",
                        "cfg/gamesavedata.cfg.corrupt2"};
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // The round number at the end makes each corrupt file different, so the checks can tell which
    // copy went under which name.
    WriteWholeFile("cfg/gamesavedata.cfg", corrupt + std::to_string(round));
    BalanceCtrl ctrl;
    EXPECT_EQ(ErrorOf([&] { ctrl.LoadGameSaveData(); }), "");
    EXPECT_EQ(ctrl.GetUnlockedVideos().GetCount(), 0);
    // The corrupt file is moved, not copied, which leaves its name free for a new one.
    EXPECT_FALSE(std::filesystem::exists("cfg/gamesavedata.cfg"));
    EXPECT_EQ(ReadWholeFile(kept[round]), corrupt + std::to_string(round));
    // Position 3 is the slash after "cfg"; the log writes the path with a backslash.
    std::string kept_name = std::string(kept[round]).replace(3, 1, "\\");
    EXPECT_TRUE(Logged(std::string("Warning:GameCtrl: Corrupt file 'cfg\\gamesavedata.cfg' (") + reason +
                       ") kept as '" + kept_name + "'; the defaults are used"))
        << Log();
  }
  // Checked again after all rounds, because only then would a later round have had the chance to
  // overwrite an earlier copy.
  for (int round = 0; round < 3; ++round)
    EXPECT_EQ(ReadWholeFile(kept[round]), corrupt + std::to_string(round)) << round;
}

TEST_F(UnlockedVideosTest, ACorruptFileMetWhenAVideoIsReachedIsKeptAsideAndWrittenAnew) {
  WriteWholeFile("cfg/gamesavedata.cfg", "#x\nUnlockedVideos=7\n{\n");
  BalanceCtrl ctrl;
  ctrl.UpdateGameSaveData(2);
  // The 7 in the corrupt file is not rescued: the count starts again from the video just reached,
  // and the new file holds nothing but its key.
  EXPECT_EQ(Stored(), "UnlockedVideos=2");
  ExpectVideos(ctrl, 2);
  EXPECT_EQ(ReadWholeFile("cfg/gamesavedata.cfg.corrupt"), "#x\nUnlockedVideos=7\n{\n");
}

}  // namespace
