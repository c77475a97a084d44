// Background music against the recording stand-in: the six names, the order of the pieces, the
// music key polled in frames 1, 7, 13, ..., and a piece that cannot be played.
#include "music.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_gamelib.h"

namespace {

using ::testing::ElementsAre;

constexpr int32_t MusicKey = 0x1000;

class MusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rec::Reset();
    ResetBackgroundMusic();
    BuildMusicNames(names);
    rec::script.readPadBits = [this](int32_t selector) {
      return selector == PadKeyboardAndFirstJoypad ? keys : 0;
    };
  }
  void TearDown() override { ResetBackgroundMusic(); }

  // One frame; returns the piece started in it ("" for none).
  std::string Frame() {
    rec::calls.clear();
    UpdateBackgroundMusic(names);
    const std::vector<rec::Call> starts = rec::CallsNamed("StartMusic");
    return starts.empty() ? "" : starts[0].text;
  }
  // The current piece plays to its end.
  static void PieceEnds() { rec::musicPlaying = false; }

  MusicNames names{};
  int32_t keys = 0;
};

TEST_F(MusicTest, NamesAreBuiltWithTheFormatter) {
  const char16_t* expected[6] = {u"sound/m0.mp3", u"sound/m1.mp3", u"sound/m2.mp3",
                                 u"sound/m3.mp3", u"sound/m4.mp3", u"sound/m5.mp3"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(std::u16string(names.Names[i]), expected[i]);
  std::vector<std::string> formatted;
  for (const rec::Call& c : rec::CallsNamed("wsprintfW")) formatted.push_back(c.text);
  EXPECT_THAT(formatted, ElementsAre("sound/m0.mp3", "sound/m1.mp3", "sound/m2.mp3", "sound/m3.mp3",
                                     "sound/m4.mp3", "sound/m5.mp3"));
}

TEST_F(MusicTest, FirstFrameStartsPiece0AtVolume40) {
  EXPECT_EQ(Frame(), "sound/m0.mp3");
  std::vector<std::string> calls;
  for (const rec::Call& c : rec::calls) calls.push_back(c.ToString());
  EXPECT_THAT(calls, ElementsAre("ReadPadBits(4097, 0)", "IsMusicPlaying(0)",
                                 "StartMusic(\"sound/m0.mp3\", 1)", "SetMusicVolume(40)"));
  // While it plays nothing more is started, and the key is not read between polling frames.
  EXPECT_EQ(Frame(), "");
  EXPECT_EQ(rec::CountCalls("ReadPadBits"), 0);
  EXPECT_EQ(rec::CountCalls("IsMusicPlaying"), 1);
}

TEST_F(MusicTest, PiecesPlayInTurnAndTheFirstAgainAfterTheSixth) {
  std::vector<std::string> started;
  for (int frame = 0; frame < 38; ++frame) {
    if (frame % 5 == 4) PieceEnds();
    const std::string s = Frame();
    if (!s.empty()) started.push_back(s);
  }
  EXPECT_THAT(started, ElementsAre("sound/m0.mp3", "sound/m1.mp3", "sound/m2.mp3", "sound/m3.mp3",
                                   "sound/m4.mp3", "sound/m5.mp3", "sound/m0.mp3", "sound/m1.mp3"));
}

// Held from frame 1: off in frame 1 before anything started, on in frame 7 (piece 0), off in
// 13, on in 19 (piece 1); while off, HaltMusic in every frame.
TEST_F(MusicTest, KeyHeldFromTheFirstFrameTogglesEverySixthFrame) {
  keys = MusicKey;
  std::vector<std::string> log;
  for (int frame = 1; frame <= 24; ++frame) {
    const std::string s = Frame();
    const bool halted = rec::CountCalls("HaltMusic") == 1;
    log.push_back(std::to_string(frame) + (halted ? " off" : " on") + (s.empty() ? "" : " " + s));
  }
  const std::vector<std::string> expected{"1 off",
                                          "2 off",
                                          "3 off",
                                          "4 off",
                                          "5 off",
                                          "6 off",
                                          "7 on sound/m0.mp3",
                                          "8 on",
                                          "9 on",
                                          "10 on",
                                          "11 on",
                                          "12 on",
                                          "13 off",
                                          "14 off",
                                          "15 off",
                                          "16 off",
                                          "17 off",
                                          "18 off",
                                          "19 on sound/m1.mp3",
                                          "20 on",
                                          "21 on",
                                          "22 on",
                                          "23 on",
                                          "24 on"};
  EXPECT_EQ(log, expected);
}

// Switched off while piece 2 plays, on again later: piece 3 starts from its beginning.
TEST_F(MusicTest, OffWhilePlayingHaltsAtOnceAndOnResumesWithTheFollowingPiece) {
  Frame();      // frame 1: piece 0
  PieceEnds();  // frame 2: piece 1, frame 3: piece 2
  Frame();
  PieceEnds();
  EXPECT_EQ(Frame(), "sound/m2.mp3");
  for (int frame = 4; frame <= 6; ++frame) Frame();
  keys = MusicKey;
  Frame();  // frame 7: off, halted at once
  EXPECT_EQ(rec::CountCalls("HaltMusic"), 1);
  EXPECT_FALSE(rec::musicPlaying);
  keys = 0;
  for (int frame = 8; frame <= 12; ++frame) EXPECT_EQ(Frame(), "");
  keys = MusicKey;
  EXPECT_EQ(Frame(), "sound/m3.mp3");  // frame 13: on again, at once, with the next piece
}

// A press that begins and ends between two polling frames is never seen.
TEST_F(MusicTest, PressBetweenPollingFramesHasNoEffect) {
  Frame();
  keys = MusicKey;
  for (int frame = 2; frame <= 6; ++frame) Frame();
  keys = 0;
  Frame();
  EXPECT_EQ(rec::CountCalls("HaltMusic"), 0);
  EXPECT_TRUE(rec::musicPlaying);
}

// A piece that cannot be played leaves no music current: the next frame tries the one after.
TEST_F(MusicTest, MissingPieceIsSkippedInTheNextFrame) {
  rec::script.fileExists = [](const std::string& path) { return path != "sound/m3.mp3"; };
  std::vector<std::string> started;
  for (int frame = 1; frame <= 12; ++frame) {
    if (frame % 3 == 0) PieceEnds();  // each piece plays for three frames
    const std::string s = Frame();
    if (!s.empty()) {
      started.push_back(std::to_string(frame) + " " + s);
      EXPECT_EQ(rec::CountCalls("SetMusicVolume"), 1);  // whether or not the start worked
    }
  }
  // Piece 3 fails in frame 9, after piece 2 has ended; piece 4 starts in frame 10.
  EXPECT_THAT(started, ElementsAre("1 sound/m0.mp3", "3 sound/m1.mp3", "6 sound/m2.mp3",
                                   "9 sound/m3.mp3", "10 sound/m4.mp3", "12 sound/m5.mp3"));
}

TEST_F(MusicTest, WithEveryPieceMissingOneStartIsTriedEachFrame) {
  rec::script.fileExists = [](const std::string&) { return false; };
  std::vector<std::string> started;
  for (int frame = 0; frame < 7; ++frame) started.push_back(Frame());
  EXPECT_THAT(started, ElementsAre("sound/m0.mp3", "sound/m1.mp3", "sound/m2.mp3", "sound/m3.mp3",
                                   "sound/m4.mp3", "sound/m5.mp3", "sound/m0.mp3"));
}

}  // namespace
