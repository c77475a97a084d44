// Keyboard, wheel and joypad input, driven by SDL events fed to the library as the window's
// message pump feeds them, and by SDL's virtual joysticks standing in for joypads.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "gamelib.h"
#include "internal.h"

namespace {

SDL_Event KeyEvent(SDL_Scancode scancode, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = scancode;
  return e;
}

void Key(SDL_Scancode scancode, bool down) { gamelib::InputHandleEvent(KeyEvent(scancode, down)); }

SDL_Event WheelEvent(int y, uint32_t direction = SDL_MOUSEWHEEL_NORMAL, int x = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.x = x;
  e.wheel.y = y;
  e.wheel.direction = direction;
  return e;
}

// The library's input as StartLibrary leaves it, without a window: SDL's joystick, controller
// and event subsystems, then InputStart.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS), 0)
        << SDL_GetError();
    gamelib::InputStart();
  }
  void TearDown() override {
    gamelib::InputStop();
    for (int i = SDL_NumJoysticks() - 1; i >= 0; --i) {
      if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
    }
    SDL_Quit();
  }
  // What PumpWindowMessages does: every pending event goes to the input service (and SDL's
  // joystick states are brought up to date on the way).
  static void Pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) gamelib::InputHandleEvent(e);
  }
  // Attaches a virtual joypad and returns it opened (our own reference, for setting its
  // buttons and axes), with the library told of it through the event queue.
  static SDL_Joystick* AttachPad(SDL_JoystickType type, int axes, int buttons) {
    const int index = SDL_JoystickAttachVirtual(type, axes, buttons, 0);
    EXPECT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* js = SDL_JoystickOpen(index);
    EXPECT_NE(js, nullptr) << SDL_GetError();
    Pump();
    return js;
  }
  static void Detach(SDL_Joystick* js) {
    const SDL_JoystickID id = SDL_JoystickInstanceID(js);
    SDL_JoystickClose(js);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
    Pump();
  }
};

TEST_F(InputTest, KeysAreReportedByTheirScanSetOneCodes) {
  struct Case {
    SDL_Scancode scancode;
    int32_t code;
  };
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, KeyEscape},
      {SDL_SCANCODE_Z, KeyZ},
      {SDL_SCANCODE_X, KeyX},
      {SDL_SCANCODE_SPACE, KeySpace},
      {SDL_SCANCODE_F1, KeyF1},
      {SDL_SCANCODE_F2, KeyF2},
      {SDL_SCANCODE_F3, KeyF3},
      {SDL_SCANCODE_F4, KeyF4},
      {SDL_SCANCODE_KP_8, KeyPad8},
      {SDL_SCANCODE_KP_4, KeyPad4},
      {SDL_SCANCODE_KP_6, KeyPad6},
      {SDL_SCANCODE_KP_2, KeyPad2},
      {SDL_SCANCODE_UP, KeyUp},
      {SDL_SCANCODE_LEFT, KeyLeft},
      {SDL_SCANCODE_RIGHT, KeyRight},
      {SDL_SCANCODE_DOWN, KeyDown},
      {SDL_SCANCODE_A, 0x1E},
      {SDL_SCANCODE_Q, 0x10},
      {SDL_SCANCODE_1, 0x02},
      {SDL_SCANCODE_0, 0x0B},
      {SDL_SCANCODE_RETURN, 0x1C},
      {SDL_SCANCODE_KP_ENTER, 0x9C},
      {SDL_SCANCODE_RCTRL, 0x9D},
      {SDL_SCANCODE_F12, 0x58},
      {SDL_SCANCODE_INTERNATIONAL3, 0x7D},  // Yen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
    EXPECT_EQ(IsKeyDown(c.code), 0);
    Key(c.scancode, true);
    EXPECT_NE(IsKeyDown(c.code), 0);
    Key(c.scancode, true);  // a repeat changes nothing
    EXPECT_NE(IsKeyDown(c.code), 0);
    Key(c.scancode, false);
    EXPECT_EQ(IsKeyDown(c.code), 0);
  }
  // Numbers that are no key code are simply not down.
  Key(SDL_SCANCODE_ESCAPE, true);
  for (const int32_t bad : {-1, 0, 256, 0x7FFFFFFF, static_cast<int32_t>(0x80000000u)}) {
    EXPECT_EQ(IsKeyDown(bad), 0) << bad;
  }
}

TEST_F(InputTest, LosingFocusReleasesHeldKeys) {
  Key(SDL_SCANCODE_ESCAPE, true);
  Key(SDL_SCANCODE_LEFT, true);
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  gamelib::InputHandleEvent(e);
  EXPECT_EQ(IsKeyDown(KeyEscape), 0);
  EXPECT_EQ(ReadPadBits(PadKeyboardAndFirstJoypad), 0);
}

TEST_F(InputTest, DefaultKeyTable) {
  struct Case {
    SDL_Scancode scancode;
    int32_t bit;
  };
  const Case cases[] = {
      {SDL_SCANCODE_DOWN, 0x1}, {SDL_SCANCODE_KP_2, 0x1},  {SDL_SCANCODE_LEFT, 0x2},
      {SDL_SCANCODE_KP_4, 0x2}, {SDL_SCANCODE_RIGHT, 0x4}, {SDL_SCANCODE_KP_6, 0x4},
      {SDL_SCANCODE_UP, 0x8},   {SDL_SCANCODE_KP_8, 0x8},  {SDL_SCANCODE_SPACE, 0x2000},
      {SDL_SCANCODE_Z, 0},      {SDL_SCANCODE_F1, 0},      {SDL_SCANCODE_ESCAPE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
    Key(c.scancode, true);
    EXPECT_EQ(ReadPadBits(PadKeyboardAndFirstJoypad), c.bit);
    // Keys never count for the joypad alone: Space must not end the program.
    EXPECT_EQ(ReadPadBits(PadFirstJoypad), 0);
    Key(c.scancode, false);
    EXPECT_EQ(ReadPadBits(PadKeyboardAndFirstJoypad), 0);
  }
  Key(SDL_SCANCODE_LEFT, true);
  Key(SDL_SCANCODE_UP, true);
  Key(SDL_SCANCODE_KP_8, true);
  EXPECT_EQ(ReadPadBits(PadKeyboardAndFirstJoypad), 0x2 | 0x8);
}

TEST_F(InputTest, AssigningKeysReplacesTheBitsKeys) {
  // The program's own assignments: each bit gets its one key and loses any other.
  ASSERT_EQ(AssignKeysToPadBit(1, 0x800, KeyF1, -1, -1, -1), 0);
  ASSERT_EQ(AssignKeysToPadBit(1, 0x1000, KeySpace, -1, -1, -1), 0);
  ASSERT_EQ(AssignKeysToPadBit(1, 0x20, KeyZ, -1, -1, -1), 0);
  Key(SDL_SCANCODE_F1, true);
  EXPECT_EQ(ReadPadBits(PadKeyboardAndFirstJoypad), 0x800);
  Key(SDL_SCANCODE_F1, false);
  Key(SDL_SCANCODE_SPACE, true);  // Space keeps its default bit besides the new one
  EXPECT_EQ(ReadPadBits(PadKeyboardAndFirstJoypad), 0x1000 | 0x2000);
  Key(SDL_SCANCODE_SPACE, false);

  // A direction given other keys: the arrow and the keypad key no longer act.
  ASSERT_EQ(AssignKeysToPadBit(1, 0x2, KeyZ, KeyX, -1, 0x1E), 0);
  Key(SDL_SCANCODE_LEFT, true);
  Key(SDL_SCANCODE_KP_4, true);
  EXPECT_EQ(ReadPadBits(PadKeyboardAndFirstJoypad), 0);
  Key(SDL_SCANCODE_X, true);
  EXPECT_EQ(ReadPadBits(PadKeyboardAndFirstJoypad), 0x2);
  Key(SDL_SCANCODE_X, false);
  Key(SDL_SCANCODE_A, true);  // the fourth place
  EXPECT_EQ(ReadPadBits(PadKeyboardAndFirstJoypad), 0x2);
  Key(SDL_SCANCODE_A, false);
  Key(SDL_SCANCODE_Z, true);  // on 0x20 and 0x2 now
  EXPECT_EQ(ReadPadBits(PadKeyboardAndFirstJoypad), 0x20 | 0x2);
  Key(SDL_SCANCODE_Z, false);

  // No keys at all: the bit is dead.
  ASSERT_EQ(AssignKeysToPadBit(1, 0x8, -1, -1, -1, -1), 0);
  Key(SDL_SCANCODE_UP, true);
  EXPECT_EQ(ReadPadBits(PadKeyboardAndFirstJoypad), 0);

  // Not one bit of pad 1: refused, the table unchanged.
  EXPECT_EQ(AssignKeysToPadBit(2, 0x800, KeyF2, -1, -1, -1), -1);
  EXPECT_EQ(AssignKeysToPadBit(1, 0, KeyF2, -1, -1, -1), -1);
  EXPECT_EQ(AssignKeysToPadBit(1, 0x300, KeyF2, -1, -1, -1), -1);
  Key(SDL_SCANCODE_F2, true);
  EXPECT_EQ(ReadPadBits(PadKeyboardAndFirstJoypad), 0);
  Key(SDL_SCANCODE_F2, false);
  Key(SDL_SCANCODE_UP, false);

  // A new start of the library brings the default table back.
  gamelib::InputStop();
  gamelib::InputStart();
  Key(SDL_SCANCODE_LEFT, true);
  EXPECT_EQ(ReadPadBits(PadKeyboardAndFirstJoypad), 0x2);
}

TEST_F(InputTest, WheelTurnsAreCountedPerNotification) {
  EXPECT_EQ(TakeWheelTurns(1), 0);
  gamelib::InputHandleEvent(WheelEvent(1));   // away from the user
  gamelib::InputHandleEvent(WheelEvent(3));   // a fast turn is still one notification
  gamelib::InputHandleEvent(WheelEvent(-1));  // towards the user
  gamelib::InputHandleEvent(WheelEvent(0, SDL_MOUSEWHEEL_NORMAL, 1));  // tilted sideways
  EXPECT_EQ(TakeWheelTurns(0), 1);                                     // read without reset
  EXPECT_EQ(TakeWheelTurns(1), 1);
  EXPECT_EQ(TakeWheelTurns(1), 0);
  // Natural scrolling flips the sign SDL reports; the wheel's turn is what counts.
  gamelib::InputHandleEvent(WheelEvent(-1, SDL_MOUSEWHEEL_FLIPPED));
  gamelib::InputHandleEvent(WheelEvent(-1, SDL_MOUSEWHEEL_FLIPPED));
  EXPECT_EQ(TakeWheelTurns(1), 2);
  for (int i = 0; i < 5; ++i) gamelib::InputHandleEvent(WheelEvent(-2));
  EXPECT_EQ(TakeWheelTurns(1), -5);
}

TEST_F(InputTest, JoypadButtonsAndFirstStick) {
  SDL_Joystick* pad = AttachPad(SDL_JOYSTICK_TYPE_UNKNOWN, 4, 12);
  EXPECT_EQ(ReadPadBits(PadFirstJoypad), 0);
  for (int k = 0; k < 12; ++k) {
    SCOPED_TRACE("button " + std::to_string(k));
    SDL_JoystickSetVirtualButton(pad, k, SDL_PRESSED);
    Pump();
    EXPECT_EQ(ReadPadBits(PadFirstJoypad), 0x10 << k);
    EXPECT_EQ(ReadPadBits(PadKeyboardAndFirstJoypad), 0x10 << k);
    SDL_JoystickSetVirtualButton(pad, k, SDL_RELEASED);
    Pump();
    EXPECT_EQ(ReadPadBits(PadFirstJoypad), 0);
  }
  // The tenth button is the one that ends the program.
  SDL_JoystickSetVirtualButton(pad, 9, SDL_PRESSED);
  Pump();
  EXPECT_EQ(ReadPadBits(PadFirstJoypad) & 0x2000, 0x2000);
  SDL_JoystickSetVirtualButton(pad, 9, SDL_RELEASED);

  struct Case {
    int axis;
    int16_t value;
    int32_t bits;
  };
  const Case cases[] = {
      {0, -20000, 0x2}, {0, 20000, 0x4}, {1, -20000, 0x8}, {1, 20000, 0x1},
      {0, -32768, 0x2}, {1, 32767, 0x1}, {0, 8000, 0},     {1, -8000, 0},  // inside the dead zone
      {2, 32767, 0},    {3, -32768, 0},  // the second stick moves no direction bit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("axis " + std::to_string(c.axis) + " at " + std::to_string(c.value));
    SDL_JoystickSetVirtualAxis(pad, c.axis, c.value);
    Pump();
    EXPECT_EQ(ReadPadBits(PadFirstJoypad), c.bits);
    SDL_JoystickSetVirtualAxis(pad, c.axis, 0);
    Pump();
  }
  // Keyboard and joypad together.
  SDL_JoystickSetVirtualAxis(pad, 0, -20000);
  SDL_JoystickSetVirtualButton(pad, 1, SDL_PRESSED);
  Key(SDL_SCANCODE_UP, true);
  Pump();
  EXPECT_EQ(ReadPadBits(PadKeyboardAndFirstJoypad), 0x2 | 0x20 | 0x8);
  EXPECT_EQ(ReadPadBits(PadFirstJoypad), 0x2 | 0x20);
  SDL_JoystickClose(pad);
}

TEST_F(InputTest, SecondStickOfAPadSdlDoesNotKnowIsAxesTwoAndThree) {
  SDL_Joystick* pad = AttachPad(SDL_JOYSTICK_TYPE_UNKNOWN, 6, 4);
  ASSERT_FALSE(SDL_IsGameController(0));
  struct Case {
    int16_t rawX, rawY;
    int32_t x, y;
  };
  const Case cases[] = {
      {0, 0, 0, 0},         {32767, -32768, 1000, -1000}, {-32768, 32767, -1000, 1000},
      {8192, -8192, 0, 0},   // the edge of the dead zone
      {8193, -8193, 1, -1},  // just outside it: off centre, however little
      {20480, 0, 500, 0},    // half way between the dead zone and the end
  };
  for (const Case& c : cases) {
    SDL_JoystickSetVirtualAxis(pad, 2, c.rawX);
    SDL_JoystickSetVirtualAxis(pad, 3, c.rawY);
    Pump();
    int32_t x = 7, y = 7;
    EXPECT_EQ(ReadSecondStick(&x, &y, 1), 0);
    EXPECT_EQ(x, c.x) << c.rawX;
    EXPECT_EQ(y, c.y) << c.rawY;
  }
  SDL_JoystickClose(pad);
}

TEST_F(InputTest, SecondStickGoesThroughTheControllerMapping) {
  // A pad whose mapping puts the right stick on axes 4 and 5: the raw axes 2 and 3 must then
  // not be read. The mapping is keyed by the device's GUID, known once it is attached.
  int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 6, 4, 0);
  ASSERT_GE(index, 0);
  ASSERT_FALSE(SDL_IsGameController(index));
  SDL_JoystickGUID id = SDL_JoystickGetDeviceGUID(index);
  id.data[2] = id.data[3] = 0;  // no name checksum: the mapping fits any name
  char guid[33];
  SDL_JoystickGetGUIDString(id, guid, sizeof guid);
  SDL_JoystickDetachVirtual(index);
  Pump();
  const std::string mapping =
      std::string(guid) + ",Test Pad,a:b0,b:b1,leftx:a0,lefty:a1,rightx:a4,righty:a5,";
  ASSERT_GE(SDL_GameControllerAddMapping(mapping.c_str()), 0) << SDL_GetError();
  SDL_Joystick* pad = AttachPad(SDL_JOYSTICK_TYPE_UNKNOWN, 6, 4);
  ASSERT_TRUE(SDL_IsGameController(0));
  SDL_JoystickSetVirtualAxis(pad, 2, 32767);
  SDL_JoystickSetVirtualAxis(pad, 3, 32767);
  SDL_JoystickSetVirtualAxis(pad, 4, -32768);
  SDL_JoystickSetVirtualAxis(pad, 5, 20480);
  Pump();
  int32_t x = 0, y = 0;
  ReadSecondStick(&x, &y, 1);
  EXPECT_EQ(x, -1000);
  EXPECT_EQ(y, 500);
  SDL_JoystickClose(pad);
}

TEST_F(InputTest, PlugAndUnplugWhileRunning) {
  int32_t x = 1, y = 1;
  ReadSecondStick(&x, &y, 1);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);

  SDL_Joystick* first = AttachPad(SDL_JOYSTICK_TYPE_UNKNOWN, 4, 12);
  SDL_Joystick* second = AttachPad(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 12);
  SDL_JoystickSetVirtualButton(first, 0, SDL_PRESSED);
  SDL_JoystickSetVirtualButton(second, 1, SDL_PRESSED);
  SDL_JoystickSetVirtualAxis(second, 2, 32767);
  Pump();
  EXPECT_EQ(ReadPadBits(PadFirstJoypad), 0x10);  // the first one plugged in
  ReadSecondStick(&x, &y, 1);
  EXPECT_EQ(x, 0);

  Detach(first);  // the other pad becomes the first
  EXPECT_EQ(ReadPadBits(PadFirstJoypad), 0x20);
  ReadSecondStick(&x, &y, 1);
  EXPECT_EQ(x, 1000);

  SDL_JoystickSetVirtualButton(second, 9, SDL_PRESSED);
  Pump();
  Detach(second);  // none left: nothing is held, nothing is read
  EXPECT_EQ(ReadPadBits(PadFirstJoypad), 0);
  EXPECT_EQ(ReadPadBits(PadKeyboardAndFirstJoypad), 0);
  x = y = 1;
  ReadSecondStick(&x, &y, 1);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);

  SDL_Joystick* again = AttachPad(SDL_JOYSTICK_TYPE_UNKNOWN, 4, 12);
  SDL_JoystickSetVirtualButton(again, 2, SDL_PRESSED);
  Pump();
  EXPECT_EQ(ReadPadBits(PadFirstJoypad), 0x40);
  SDL_JoystickClose(again);
}

TEST_F(InputTest, PadPresentAtStartIsOpened) {
  gamelib::InputStop();
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4, 0);
  ASSERT_GE(index, 0);
  SDL_Joystick* pad = SDL_JoystickOpen(index);
  SDL_JoystickSetVirtualButton(pad, 3, SDL_PRESSED);
  gamelib::InputStart();  // before the added event is pumped
  Pump();                 // and the event for the same pad opens nothing twice
  EXPECT_EQ(ReadPadBits(PadFirstJoypad), 0x80);
  Detach(pad);
  EXPECT_EQ(ReadPadBits(PadFirstJoypad), 0);
}

// Without SDL and before InputStart (the library not started): everything reads 0.
TEST(InputBeforeStartTest, ReadsNothing) {
  gamelib::InputStop();
  EXPECT_EQ(IsKeyDown(KeyEscape), 0);
  EXPECT_EQ(ReadPadBits(PadFirstJoypad), 0);
  EXPECT_EQ(ReadPadBits(PadKeyboardAndFirstJoypad), 0);
  int32_t x = 5, y = 5;
  EXPECT_EQ(ReadSecondStick(&x, &y, 1), 0);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(ReadSecondStick(nullptr, nullptr, 1), 0);
  EXPECT_EQ(TakeWheelTurns(1), 0);
}

}  // namespace
