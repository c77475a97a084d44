// The run against the recording stand-in: the order of start-up, of one frame, of the split
// view and of tear-down, which mode each step sees, and the three ways out of the loop.
#include "run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "crossing.h"
#include "layout.h"
#include "music.h"
#include "pacing.h"
#include "recording_gamelib.h"
#include "speed.h"
#include "track_oracle.h"
#include "trains.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

std::string Text(const std::string& name, std::vector<double> args, std::string text = {}) {
  return rec::Call{name, std::move(args), std::move(text)}.ToString();
}

std::vector<std::string> Strings(const std::vector<rec::Call>& calls) {
  std::vector<std::string> out;
  for (const rec::Call& c : calls) out.push_back(c.ToString());
  return out;
}

// A scripted run: input per frame (frames count from 1, 0 is start-up) and the frame in which
// the window reports itself closed (0: already at start-up's pass of window messages).
struct RunScript {
  int closeAfterFrame = 3;
  std::function<int32_t(int frame, int32_t key)> key = [](int, int32_t) { return 0; };
  std::function<int32_t(int frame, int32_t selector)> pad = [](int, int32_t) { return 0; };
};

class RunTest : public ::testing::Test {
 protected:
  void SetUp() override { rec::Reset(); }
  void TearDown() override { rec::Reset(); }

  int32_t Run(const RunScript& s, char* commandLine = nullptr) {
    frame_ = 0;
    pumps_ = 0;
    rec::script.isKeyDown = [this, s](int32_t key) {
      if (key == KeyEscape) ++frame_;  // every frame begins with the Esc test
      return s.key(frame_, key);
    };
    rec::script.readPadBits = [this, s](int32_t selector) { return s.pad(frame_, selector); };
    rec::script.pumpWindowMessages = [this, s] { return pumps_++ >= s.closeAfterFrame ? -1 : 0; };
    return RunRailway(nullptr, nullptr, commandLine, 1);
  }

  // The calls of frame f (from its Esc test up to the next one), or of start-up for f = 0.
  static std::vector<rec::Call> Frame(int f) {
    std::vector<rec::Call> out;
    int current = 0;
    for (const rec::Call& c : rec::calls) {
      if (c.name == "IsKeyDown" && c.args[0] == double{KeyEscape}) ++current;
      if (current == f) out.push_back(c);
    }
    return out;
  }
  static int FramesRun() {
    int n = 0;
    for (const rec::Call& c : rec::calls) n += c.name == "PresentFrame";
    return n;
  }
  static std::vector<rec::Call> Only(const std::vector<rec::Call>& calls,
                                     const std::vector<std::string>& names) {
    std::vector<rec::Call> out;
    for (const rec::Call& c : calls)
      if (std::find(names.begin(), names.end(), c.name) != names.end()) out.push_back(c);
    return out;
  }
  // The drawing part of a frame: from ClearFrame through PresentFrame.
  static std::vector<rec::Call> Drawing(const std::vector<rec::Call>& frame) {
    auto begin = std::find_if(frame.begin(), frame.end(),
                              [](const rec::Call& c) { return c.name == "ClearFrame"; });
    auto end = std::find_if(begin, frame.end(),
                            [](const rec::Call& c) { return c.name == "PresentFrame"; });
    if (end != frame.end()) ++end;
    return {begin, end};
  }

  // DrawModel calls of one whole scene: ground, two tunnels and every duplicate made (track
  // pieces and cars), and the crossing when its model loaded.
  static int SceneDraws() {
    int duplicates = 0;
    for (const rec::Call& c : rec::CallsNamed("DuplicateModel")) duplicates += c.args[1] != -1;
    return 3 + duplicates + (rec::HandleOf("model/humikiri.x") != -1 ? 1 : 0);
  }

  int frame_ = 0;
  int pumps_ = 0;
};

// The start-up steps the run makes itself, in order, up to the key assignments; the other
// start-up steps (track, crossing, ground, layout, tunnels, cars, trains) follow, then one
// pass of window messages. Closed there: no frame, records freed, the library ended, 0.
TEST_F(RunTest, StartUpInOrderAndWindowClosedBeforeTheFirstFrame) {
  RunScript s;
  s.closeAfterFrame = 0;
  EXPECT_EQ(Run(s), 0);

  std::vector<std::string> head;
  for (size_t i = 0; i < 35 && i < rec::calls.size(); ++i) {
    const rec::Call& c = rec::calls[i];
    // The formatter's first argument is the address of the slot written: compare the text.
    head.push_back(c.name == "wsprintfW" ? c.name + ":" + c.text : c.ToString());
  }
  EXPECT_THAT(
      head, ElementsAre(
                Text("SetWindowCaption", {}, "ソラヴェル"), Text("ChangeWindowMode", {1}),
                Text("SetLogFileOutput", {0}), Text("SetRunWhileInactive", {1}),
                Text("SetSecondCopyAllowed", {0}), Text("SetThreadSafeDevice", {1}),
                Text("SetMultiSampling", {8, 16}), Text("ChooseScreenMode", {1024, 768, 32, 60}),
                Text("StartLibrary", {}), Text("SetClearColour", {0, 0, 130}),
                Text("SetDrawTarget", {-2}), Text("SetTextSize", {13}),
                Text("SetClipDistances", {0.1f, 3000.0f}), Text("SetPerspectiveView", {1.5707964f}),
                Text("SetCursorVisible", {0}), Text("SetArchiveExtension", {}, "dat"),
                Text("LoadSound", {3, -1, 1}, "sound/train.mp3"),
                Text("LoadSound", {3, -1, 2}, "sound/fumikiri_t.mp3"),
                Text("LoadSound", {3, -1, 3}, "sound/fumikiri.mp3"),
                Text("SetSoundVolume", {40, 1}), Text("SetSoundVolume", {40, 2}),
                Text("SetSoundVolume", {40, 3}), "wsprintfW:sound/m0.mp3", "wsprintfW:sound/m1.mp3",
                "wsprintfW:sound/m2.mp3", "wsprintfW:sound/m3.mp3", "wsprintfW:sound/m4.mp3",
                "wsprintfW:sound/m5.mp3", Text("AssignKeysToPadBit", {1, 0x800, 0x3B, -1, -1, -1}),
                Text("AssignKeysToPadBit", {1, 0x200, 0x3C, -1, -1, -1}),
                Text("AssignKeysToPadBit", {1, 0x400, 0x3D, -1, -1, -1}),
                Text("AssignKeysToPadBit", {1, 0x100, 0x3E, -1, -1, -1}),
                Text("AssignKeysToPadBit", {1, 0x20, 0x2C, -1, -1, -1}),
                Text("AssignKeysToPadBit", {1, 0x40, 0x2D, -1, -1, -1}),
                Text("AssignKeysToPadBit", {1, 0x1000, 0x39, -1, -1, -1})));

  // The scene is loaded in the order track models, crossing, ground, tunnels, cars.
  std::vector<std::string> groups;
  for (const rec::Call& c : rec::CallsNamed("LoadModel")) {
    std::string g = c.text.rfind("model/senro", 0) == 0 ? "track"
                    : c.text == "model/humikiri.x"      ? "crossing"
                    : c.text == "model/ground.mqo"      ? "ground"
                    : c.text == "model/tunnel.mqo"      ? "tunnel"
                                                        : "car";
    if (groups.empty() || groups.back() != g) groups.push_back(g);
  }
  const std::vector<std::string> order{"track", "crossing", "ground", "tunnel", "car"};
  EXPECT_TRUE(std::includes(order.begin(), order.end(), groups.begin(), groups.end(),
                            [&](const std::string& a, const std::string& b) {
                              return std::find(order.begin(), order.end(), a) <
                                     std::find(order.begin(), order.end(), b);
                            }))
      << ::testing::PrintToString(groups);

  // Then the one pass of window messages, and straight to tear-down.
  const std::vector<std::string> names = rec::CallNames();
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[names.size() - 2], "PumpWindowMessages");
  EXPECT_EQ(names.back(), "EndLibrary");
  EXPECT_EQ(rec::CountCalls("PumpWindowMessages"), 1);
  EXPECT_EQ(rec::CountCalls("EndLibrary"), 1);
  for (const char* never : {"IsKeyDown", "ClearFrame", "DrawModel", "PresentFrame", "ReadClockMs",
                            "Sleep", "StartMusic", "ReadPadBits"}) {
    EXPECT_EQ(rec::CountCalls(never), 0) << never;
  }
}

TEST_F(RunTest, FailedLibraryStartEndsAtOnceWithMinusOne) {
  rec::script.startLibrary = [] { return -1; };
  RunScript s;
  EXPECT_EQ(Run(s), -1);
  EXPECT_THAT(rec::CallNames(),
              ElementsAre("SetWindowCaption", "ChangeWindowMode", "SetLogFileOutput",
                          "SetRunWhileInactive", "SetSecondCopyAllowed", "SetThreadSafeDevice",
                          "SetMultiSampling", "ChooseScreenMode", "StartLibrary"));
}

// The control calls of a frame in the bird's-eye view with nothing touched, the first frame
// (key polls and music start; pacing anchors without reading the clock before) and the second.
TEST_F(RunTest, OneFrameInOrder) {
  RunScript s;
  s.closeAfterFrame = 2;
  ASSERT_EQ(Run(s), 0);
  const std::vector<std::string> controls{
      "IsKeyDown",           "ReadPadBits", "ClearFrame",         "RestrictDrawing",
      "SetProjectionCentre", "MakeColour",  "DrawFormattedText",  "PresentFrame",
      "TakeWheelTurns",      "AimCamera",   "PoseCamera",         "ReadSecondStick",
      "IsMusicPlaying",      "StartMusic",  "SetMusicVolume",     "HaltMusic",
      "ReadClockMs",         "Sleep",       "PumpWindowMessages", "EndLibrary"};
  const std::string pad = Text("ReadPadBits", {0x1001, 0});
  std::vector<std::string> first{Text("IsKeyDown", {1, 0}),
                                 Text("ReadPadBits", {1, 0}),
                                 Text("ClearFrame", {}),
                                 Text("MakeColour", {255, 255, 255}),
                                 Text("DrawFormattedText", {0, 0, 0xFFFFFF}, "俯瞰\n"),
                                 Text("PresentFrame", {})};
  for (int i = 0; i < 8; ++i) first.push_back(pad);  // mode, direction keys: read anew each
  first.insert(
      first.end(),
      {Text("TakeWheelTurns", {1, 0}), Text("AimCamera", {0, 1000, 50, 0, 0, 100}), pad,
       pad,                                      // faster and slower keys, polled in frame 1
       Text("ReadSecondStick", {1, 0, 0}), pad,  // then the music key
       Text("IsMusicPlaying", {0}), Text("StartMusic", {1}, "sound/m0.mp3"),
       Text("SetMusicVolume", {40}), Text("ReadClockMs", {0, 0}), Text("PumpWindowMessages", {})});
  EXPECT_THAT(Strings(Only(Frame(1), controls)), ElementsAreArray(first));

  std::vector<std::string> second(first.begin(), first.begin() + 6);
  for (int i = 0; i < 8; ++i) second.push_back(pad);
  second.insert(second.end(),
                {Text("TakeWheelTurns", {1, 0}), Text("AimCamera", {0, 1000, 50, 0, 0, 100}),
                 Text("ReadSecondStick", {1, 0, 0}), Text("IsMusicPlaying", {1}),
                 Text("ReadClockMs", {0, 0}), Text("Sleep", {16}), Text("ReadClockMs", {0, 16}),
                 Text("PumpWindowMessages", {}), Text("EndLibrary", {})});
  EXPECT_THAT(Strings(Only(Frame(2), controls)), ElementsAreArray(second));
}

// Each view draws the scene once with the ground first and the two tunnels last, and every
// loaded track piece, car and the crossing in between.
TEST_F(RunTest, FrameDrawsTheWholeSceneOnceBetweenClearAndText) {
  RunScript s;
  s.closeAfterFrame = 1;
  ASSERT_EQ(Run(s), 0);
  std::vector<int32_t> drawn;
  for (const rec::Call& c : Drawing(Frame(1)))
    if (c.name == "DrawModel") drawn.push_back(static_cast<int32_t>(c.args[0]));

  int32_t tunnels[2] = {-1, -1};
  int tunnelCount = 0;
  for (const rec::Call& c : rec::CallsNamed("LoadModel"))
    if (c.text == "model/tunnel.mqo" && tunnelCount < 2)
      tunnels[tunnelCount++] = int32_t(c.args[0]);
  ASSERT_EQ(SceneDraws(), 78);  // ground, 48 pieces, 26 cars, the crossing, two tunnels
  ASSERT_EQ(static_cast<int>(drawn.size()), SceneDraws());
  EXPECT_EQ(drawn.front(), rec::HandleOf("model/ground.mqo"));
  EXPECT_EQ(drawn[drawn.size() - 2], tunnels[0]);
  EXPECT_EQ(drawn.back(), tunnels[1]);
  EXPECT_EQ(rec::CountCalls("ClearFrame"), 1);
}

// F3 read in frame 1: frame 1 is still drawn in the bird's-eye view, but the speed keys of
// frame 1 already act as in the split view (the faster step asks for the train sound). Frame
// 2 is the split view; F1 read in frame 3 makes frame 4 a whole-screen view again.
TEST_F(RunTest, ModeKeyIsDrawnFromTheNextFrameWhileSpeedControlsSeeItAtOnce) {
  RunScript s;
  s.closeAfterFrame = 4;
  s.pad = [](int frame, int32_t selector) -> int32_t {
    if (selector != PadKeyboardAndFirstJoypad) return 0;
    if (frame == 1) return 0x400 | 0x20;  // F3 and Z
    if (frame == 3) return 0x800;         // F1
    return 0;
  };
  ASSERT_EQ(Run(s), 0);

  const std::vector<rec::Call> f1 = Frame(1);
  EXPECT_EQ(rec::CountCalls("RestrictDrawing"), 4);  // frames 2 and 3 only
  EXPECT_EQ(Only(Drawing(f1), {"RestrictDrawing", "SetProjectionCentre"}).size(), 0u);
  EXPECT_EQ(Only(f1, {"DrawFormattedText"})[0].text, "俯瞰\n");
  // HandleCameraInput started the sound; each of the four faster steps then asks for it.
  EXPECT_THAT(Strings(Only(f1, {"StartSound", "IsSoundPlaying", "AimCamera", "PoseCamera"})),
              ElementsAre(Text("StartSound", {1, 3, 1}), Text("IsSoundPlaying", {1, 1}),
                          Text("IsSoundPlaying", {1, 1}), Text("IsSoundPlaying", {1, 1}),
                          Text("IsSoundPlaying", {1, 1})));

  const std::vector<std::string> split{
      "ClearFrame", "RestrictDrawing",     "SetProjectionCentre", "GetModelPosition",
      "AimCamera",  "LiftDrawRestriction", "DrawFormattedText",   "PresentFrame"};
  const std::vector<rec::Call> f2 = Only(Drawing(Frame(2)), split);
  ASSERT_EQ(f2.size(), 13u);
  EXPECT_EQ(f2[0].ToString(), Text("ClearFrame", {}));
  EXPECT_EQ(f2[1].ToString(), Text("RestrictDrawing", {0, 0, 1024, 384}));
  EXPECT_EQ(f2[2].ToString(), Text("SetProjectionCentre", {512, 192}));
  EXPECT_EQ(f2[3].name, "GetModelPosition");  // the locomotive of train 0
  EXPECT_EQ(f2[4].name, "AimCamera");
  EXPECT_EQ(f2[5].ToString(), Text("RestrictDrawing", {0, 384, 1024, 768}));
  EXPECT_EQ(f2[6].ToString(), Text("SetProjectionCentre", {512, 576}));
  EXPECT_EQ(f2[7].name, "GetModelPosition");  // the locomotive of train 1
  EXPECT_EQ(f2[8].name, "AimCamera");
  EXPECT_EQ(f2[9].ToString(), Text("LiftDrawRestriction", {}));
  EXPECT_EQ(f2[10].ToString(), Text("SetProjectionCentre", {512, 384}));
  EXPECT_EQ(f2[11].ToString(), Text("DrawFormattedText", {0, 0, 0xFFFFFF}, "車載\n"));
  EXPECT_EQ(f2[12].name, "PresentFrame");
  // The on-board camera rides each locomotive, the absolute heights 20 and 18.
  const std::string locos[2] = {"model/ef65.mqo", "model/ed75.mqo"};
  for (int half = 0; half < 2; ++half) {
    const auto loco = static_cast<int32_t>(f2[3 + 4 * half].args[0]);
    if (loco != -1) {
      EXPECT_EQ(rec::models[loco].file, locos[half]);
    }
    EXPECT_EQ(f2[4 + 4 * half].args[1], 20.0);
    EXPECT_EQ(f2[4 + 4 * half].args[4], 18.0);
  }
  // The scene twice, each after its half's camera has been aimed, ground first.
  const std::vector<rec::Call> d2 = Drawing(Frame(2));
  EXPECT_EQ(static_cast<int>(Only(d2, {"DrawModel"}).size()), 2 * SceneDraws());
  for (size_t i = 0; i + 1 < d2.size(); ++i) {
    if (d2[i].name == "AimCamera") {
      EXPECT_EQ(d2[i + 1].ToString(),
                Text("DrawModel", {double(rec::HandleOf("model/ground.mqo"))}));
    }
  }
  // The split view places no camera at the end of its frame.
  EXPECT_EQ(Only(Frame(2), {"PoseCamera"}).size(), 0u);

  // Frame 3 reads F1: still drawn split, then the fixed view is placed for frame 4.
  EXPECT_EQ(Only(Drawing(Frame(3)), {"RestrictDrawing"}).size(), 2u);
  EXPECT_EQ(Strings(Only(Frame(3), {"PoseCamera", "HaltSound"})),
            (std::vector<std::string>{Text("HaltSound", {1}),
                                      Text("PoseCamera", {0, 17, -15, 0, 0, 0})}));
  const std::vector<rec::Call> f4 = Drawing(Frame(4));
  EXPECT_EQ(Only(f4, {"RestrictDrawing", "SetProjectionCentre", "LiftDrawRestriction"}).size(), 0u);
  EXPECT_EQ(Only(f4, {"DrawFormattedText"})[0].text, "注視\n");
}

// How a run ends: Esc or the joypad's tenth button at the start of a frame (that frame moves
// no train and draws nothing), or the window closed after a frame. Space, which the library
// puts on the tenth button's bit by default, never ends it.
TEST_F(RunTest, WaysOutOfTheLoop) {
  struct Case {
    const char* name;
    RunScript script;
    int framesDrawn;
  };
  auto escAt = [](int at) {
    RunScript s;
    s.closeAfterFrame = 100;
    s.key = [at](int frame, int32_t key) { return key == KeyEscape && frame == at ? 1 : 0; };
    return s;
  };
  auto joypadAt = [](int at) {
    RunScript s;
    s.closeAfterFrame = 100;
    s.pad = [at](int frame, int32_t selector) {
      return selector == PadFirstJoypad && frame == at ? 0x2000 : 0;
    };
    return s;
  };
  RunScript closed;
  closed.closeAfterFrame = 5;
  RunScript space;  // Space on the keyboard, every other joypad button: runs until closed
  space.closeAfterFrame = 12;
  space.key = [](int, int32_t key) { return key == KeySpace ? 1 : 0; };
  space.pad = [](int, int32_t selector) { return selector == PadFirstJoypad ? 0x1FFF : 0x3000; };
  const Case cases[] = {{"Esc in frame 1", escAt(1), 0},
                        {"Esc in frame 3", escAt(3), 2},
                        {"button 10 in frame 1", joypadAt(1), 0},
                        {"button 10 in frame 4", joypadAt(4), 3},
                        {"window closed after frame 5", closed, 5},
                        {"Space held", space, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rec::Reset();
    EXPECT_EQ(Run(c.script), 0);
    EXPECT_EQ(FramesRun(), c.framesDrawn);
    EXPECT_EQ(rec::calls.back().name, "EndLibrary");
    EXPECT_EQ(rec::CountCalls("EndLibrary"), 1);
    if (c.framesDrawn < 5) {
      // The frame that quits: its quit tests, then tear-down straight away.
      std::vector<std::string> last;
      for (const rec::Call& call : Frame(c.framesDrawn + 1)) last.push_back(call.name);
      const bool esc = std::string(c.name).rfind("Esc", 0) == 0;
      const std::vector<std::string> byKey{"IsKeyDown", "EndLibrary"};
      const std::vector<std::string> byButton{"IsKeyDown", "ReadPadBits", "EndLibrary"};
      EXPECT_EQ(last, esc ? byKey : byButton);
    }
  }
}

TEST_F(RunTest, CommandLineIsIgnored) {
  RunScript s;
  s.closeAfterFrame = 2;
  Run(s);
  const std::vector<std::string> plain = Strings(rec::calls);
  rec::Reset();
  char commandLine[] = "--fullscreen -w 640 model";
  Run(s, commandLine);
  EXPECT_EQ(Strings(rec::calls), plain);
}

// The train movement of a frame sees the mode that the previous frame's camera input left: a
// crossing started in frame T rings the near bell only when F2 was read in frame T - 1 or
// earlier, not when it is read in frame T itself. The trains run on the real track following
// over a stand-in of the pieces' collision data rebuilt from the placements logged at start-up.
TEST_F(RunTest, TrainMovementChoosesTheBellByThePreviousFramesMode) {
  struct Bell {
    int frame = 0;
    int32_t sound = 0;
  };
  TrackLayout layout;  // the placed pieces, for the collision stand-in
  auto run = [&](int pressF2At) {
    rec::Reset();
    for (TrackSlot& slot : layout) slot.Model = -1;
    oracle::Install(layout);
    Bell first;
    int frame = 0;
    RunScript s;
    s.closeAfterFrame = 1500;
    s.key = [&](int f, int32_t) {
      frame = f;
      return 0;
    };
    s.pad = [&](int f, int32_t selector) {
      return selector == PadKeyboardAndFirstJoypad && f == pressF2At ? 0x200 : 0;
    };
    rec::script.onCall = [&](const rec::Call& c) {
      if (c.name == "PumpWindowMessages" && frame == 0) {  // start-up done: collect the pieces
        std::map<int32_t, int32_t> kinds;
        int next = 0;
        for (const rec::Call& d : rec::calls) {
          if (d.name == "DuplicateModel" && d.args[1] != -1) {
            const std::string& file = rec::models[int32_t(d.args[0])].file;
            if (file.rfind("model/senro", 0) == 0) kinds[int32_t(d.args[1])] = file[11] - '0';
          }
          if (d.name == "SetModelPosition" && kinds.count(int32_t(d.args[0])) && next < 64) {
            layout[next++] = TrackSlot{int32_t(d.args[0]), kinds[int32_t(d.args[0])],
                                       Vec3{float(d.args[1]), float(d.args[2]), float(d.args[3])}};
          }
        }
        ASSERT_EQ(next, 48);
      }
      if (c.name == "StartSound" && (c.args[0] == 2 || c.args[0] == 3) && first.frame == 0)
        first = Bell{frame, int32_t(c.args[0])};
      if (c.name == "IsKeyDown") {
        rec::calls.clear();                      // keep the log to one frame
        if (first.frame != 0) pumps_ = 1 << 20;  // the bell has rung: close after this frame
      }
    };
    Run(s);
    return first;
  };

  const Bell unpressed = run(-1);
  ASSERT_GT(unpressed.frame, 2) << "no train started the crossing";
  EXPECT_EQ(unpressed.sound, 3);  // the far bell in the bird's-eye view
  const Bell early = run(unpressed.frame - 1);
  EXPECT_EQ(early.frame, unpressed.frame);
  EXPECT_EQ(early.sound, 2);  // the near bell: F2 was read in the frame before
  const Bell late = run(unpressed.frame);
  EXPECT_EQ(late.frame, unpressed.frame);
  EXPECT_EQ(late.sound, 3);
}

// DrawScene with records of its own: ground, the filled slots in slot order, every car of
// trains 0 to 3 in place order, the crossing's step, then the two tunnels.
TEST(DrawSceneTest, DrawsInSceneOrderSkippingEmptySlotsAndPlaces) {
  rec::Reset();
  TrackLayout layout;
  for (TrackSlot& slot : layout) slot.Model = -1;
  layout[0].Model = 500;
  layout[7].Model = 507;
  layout[63].Model = 563;
  Train* trains = new Train[TrainCount];
  for (int t = 0; t < TrainCount; ++t)
    for (int c = 0; c < CarPlaces; ++c) trains[t].Cars[c].Model = -1;
  trains[0].Cars[0].Model = 600;
  trains[0].Cars[6].Model = 606;
  trains[1].Cars[1].Model = 611;
  trains[3].Cars[2].Model = 632;
  LevelCrossing crossing;
  crossing.Model = 700;
  const int32_t steps = crossing.StepCount;
  const int32_t tunnels[2] = {800, 801};
  rec::calls.clear();

  DrawScene(400, layout.data(), trains, crossing, tunnels);

  std::vector<double> drawn;
  for (const rec::Call& c : rec::CallsNamed("DrawModel")) drawn.push_back(c.args[0]);
  // The crossing's step draws it after the cars, before the tunnels.
  EXPECT_EQ(drawn, (std::vector<double>{400, 500, 507, 563, 600, 606, 611, 632, 700, 800, 801}));
  EXPECT_EQ(crossing.StepCount, steps + 1);
  delete[] trains;
}

}  // namespace
