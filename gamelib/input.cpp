// Keyboard, joypad and mouse wheel: SDL's events turned into the key codes, pad bits, wheel
// count and stick values of gamelib.h. Everything lives in fixed arrays; no call allocates.
#include <SDL.h>

#include <array>
#include <cstdlib>

#include "gamelib.h"
#include "internal.h"

namespace {

// Stick positions within this much of the centre (a quarter of the range) count as centred:
// worn sticks rest well off zero, and a direction or speed step must need a deliberate push.
constexpr int kDeadZone = 8192;
constexpr int kAxisMax = 32767;
constexpr int kStickScale = 1000;  // ReadSecondStick's range is -kStickScale..kStickScale

constexpr int kKeysPerBit = 4;
constexpr int kPadBitCount = 32;
// Button k sets 0x10 << k; the buttons beyond the 32-bit mask are not reported.
constexpr int kMaxButtons = kPadBitCount - 4;
constexpr int kMaxJoypads = 8;

constexpr int32_t kPadDown = 0x1;
constexpr int32_t kPadLeft = 0x2;
constexpr int32_t kPadRight = 0x4;
constexpr int32_t kPadUp = 0x8;
constexpr int32_t kSelectFirstJoypad = 0x0001;
constexpr int32_t kSelectKeyboard = 0x1000;

// SDL scancodes (USB usage numbers) to the PC keyboard's scan set 1, the numbering of the
// Key* codes; keys sent with the 0xE0 prefix are 0x80 | code. 0: a key without a code.
constexpr std::array<uint8_t, SDL_NUM_SCANCODES> BuildScanTable() {
  std::array<uint8_t, SDL_NUM_SCANCODES> t{};
  const uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                               0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                               0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};  // A..Z
  for (int i = 0; i < 26; ++i) t[SDL_SCANCODE_A + i] = letters[i];
  for (int i = 0; i < 10; ++i) t[SDL_SCANCODE_1 + i] = static_cast<uint8_t>(0x02 + i);  // 1..0
  for (int i = 0; i < 10; ++i) t[SDL_SCANCODE_F1 + i] = static_cast<uint8_t>(0x3B + i);
  t[SDL_SCANCODE_F11] = 0x57;
  t[SDL_SCANCODE_F12] = 0x58;
  t[SDL_SCANCODE_F13] = 0x64;
  t[SDL_SCANCODE_F14] = 0x65;
  t[SDL_SCANCODE_F15] = 0x66;
  t[SDL_SCANCODE_ESCAPE] = 0x01;
  t[SDL_SCANCODE_MINUS] = 0x0C;
  t[SDL_SCANCODE_EQUALS] = 0x0D;
  t[SDL_SCANCODE_BACKSPACE] = 0x0E;
  t[SDL_SCANCODE_TAB] = 0x0F;
  t[SDL_SCANCODE_LEFTBRACKET] = 0x1A;
  t[SDL_SCANCODE_RIGHTBRACKET] = 0x1B;
  t[SDL_SCANCODE_RETURN] = 0x1C;
  t[SDL_SCANCODE_LCTRL] = 0x1D;
  t[SDL_SCANCODE_SEMICOLON] = 0x27;
  t[SDL_SCANCODE_APOSTROPHE] = 0x28;
  t[SDL_SCANCODE_GRAVE] = 0x29;  // also Hankaku/Zenkaku on a Japanese keyboard
  t[SDL_SCANCODE_LSHIFT] = 0x2A;
  t[SDL_SCANCODE_BACKSLASH] = 0x2B;
  t[SDL_SCANCODE_NONUSHASH] = 0x2B;  // the same key position on ISO keyboards
  t[SDL_SCANCODE_COMMA] = 0x33;
  t[SDL_SCANCODE_PERIOD] = 0x34;
  t[SDL_SCANCODE_SLASH] = 0x35;
  t[SDL_SCANCODE_RSHIFT] = 0x36;
  t[SDL_SCANCODE_KP_MULTIPLY] = 0x37;
  t[SDL_SCANCODE_LALT] = 0x38;
  t[SDL_SCANCODE_SPACE] = 0x39;
  t[SDL_SCANCODE_CAPSLOCK] = 0x3A;
  t[SDL_SCANCODE_NUMLOCKCLEAR] = 0x45;
  t[SDL_SCANCODE_SCROLLLOCK] = 0x46;
  t[SDL_SCANCODE_KP_7] = 0x47;
  t[SDL_SCANCODE_KP_8] = 0x48;
  t[SDL_SCANCODE_KP_9] = 0x49;
  t[SDL_SCANCODE_KP_MINUS] = 0x4A;
  t[SDL_SCANCODE_KP_4] = 0x4B;
  t[SDL_SCANCODE_KP_5] = 0x4C;
  t[SDL_SCANCODE_KP_6] = 0x4D;
  t[SDL_SCANCODE_KP_PLUS] = 0x4E;
  t[SDL_SCANCODE_KP_1] = 0x4F;
  t[SDL_SCANCODE_KP_2] = 0x50;
  t[SDL_SCANCODE_KP_3] = 0x51;
  t[SDL_SCANCODE_KP_0] = 0x52;
  t[SDL_SCANCODE_KP_PERIOD] = 0x53;
  t[SDL_SCANCODE_NONUSBACKSLASH] = 0x56;
  // A Japanese keyboard's own keys.
  t[SDL_SCANCODE_INTERNATIONAL2] = 0x70;  // Katakana/Hiragana
  t[SDL_SCANCODE_INTERNATIONAL1] = 0x73;  // Ro (\ _)
  t[SDL_SCANCODE_INTERNATIONAL4] = 0x79;  // Henkan
  t[SDL_SCANCODE_INTERNATIONAL5] = 0x7B;  // Muhenkan
  t[SDL_SCANCODE_INTERNATIONAL3] = 0x7D;  // Yen
  t[SDL_SCANCODE_KP_EQUALS] = 0x8D;
  // The 0xE0-prefixed keys.
  t[SDL_SCANCODE_KP_ENTER] = 0x9C;
  t[SDL_SCANCODE_RCTRL] = 0x9D;
  t[SDL_SCANCODE_KP_DIVIDE] = 0xB5;
  t[SDL_SCANCODE_PRINTSCREEN] = 0xB7;
  t[SDL_SCANCODE_RALT] = 0xB8;
  t[SDL_SCANCODE_PAUSE] = 0xC5;
  t[SDL_SCANCODE_HOME] = 0xC7;
  t[SDL_SCANCODE_UP] = 0xC8;
  t[SDL_SCANCODE_PAGEUP] = 0xC9;
  t[SDL_SCANCODE_LEFT] = 0xCB;
  t[SDL_SCANCODE_RIGHT] = 0xCD;
  t[SDL_SCANCODE_END] = 0xCF;
  t[SDL_SCANCODE_DOWN] = 0xD0;
  t[SDL_SCANCODE_PAGEDOWN] = 0xD1;
  t[SDL_SCANCODE_INSERT] = 0xD2;
  t[SDL_SCANCODE_DELETE] = 0xD3;
  t[SDL_SCANCODE_LGUI] = 0xDB;
  t[SDL_SCANCODE_RGUI] = 0xDC;
  t[SDL_SCANCODE_APPLICATION] = 0xDD;
  return t;
}

constexpr std::array<uint8_t, SDL_NUM_SCANCODES> kScanTable = BuildScanTable();

using KeyTable = std::array<std::array<int16_t, kKeysPerBit>, kPadBitCount>;  // -1: no key

// The library's default keys: the arrows and the keypad's 2/4/6/8 on the four directions,
// Space on 0x2000 (the tenth button's bit). No other bit has a key until one is assigned.
constexpr KeyTable DefaultKeyTable() {
  KeyTable t{};
  for (auto& keys : t) keys = {-1, -1, -1, -1};
  t[0] = {KeyDown, KeyPad2, -1, -1};   // 0x1
  t[1] = {KeyLeft, KeyPad4, -1, -1};   // 0x2
  t[2] = {KeyRight, KeyPad6, -1, -1};  // 0x4
  t[3] = {KeyUp, KeyPad8, -1, -1};     // 0x8
  t[13] = {KeySpace, -1, -1, -1};      // 0x2000
  return t;
}

struct Joypad {
  SDL_Joystick* joystick = nullptr;
  SDL_GameController* controller = nullptr;  // set where SDL knows the device's layout
  SDL_JoystickID id = -1;
};

struct InputState {
  bool started = false;
  std::array<bool, 256> keys{};
  KeyTable keyTable = DefaultKeyTable();
  int32_t wheelTurns = 0;
  // The open joypads in the order they were found; the first is "the first joypad".
  std::array<Joypad, kMaxJoypads> pads{};
  int padCount = 0;
};

InputState g_input;

void CloseJoypad(Joypad& pad) {
  if (pad.controller) {
    SDL_GameControllerClose(pad.controller);  // also lets go of its joystick
  } else if (pad.joystick) {
    SDL_JoystickClose(pad.joystick);
  }
  pad = Joypad{};
}

void OpenJoypad(int deviceIndex) {
  if (g_input.padCount >= kMaxJoypads) return;
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  if (id < 0) return;
  for (int i = 0; i < g_input.padCount; ++i) {
    if (g_input.pads[i].id == id) return;  // already open (found at start and announced)
  }
  Joypad pad;
  if (SDL_IsGameController(deviceIndex)) {
    pad.controller = SDL_GameControllerOpen(deviceIndex);
    if (pad.controller) pad.joystick = SDL_GameControllerGetJoystick(pad.controller);
  }
  if (!pad.joystick) pad.joystick = SDL_JoystickOpen(deviceIndex);
  if (!pad.joystick) {
    if (pad.controller) SDL_GameControllerClose(pad.controller);
    return;
  }
  pad.id = SDL_JoystickInstanceID(pad.joystick);
  g_input.pads[g_input.padCount++] = pad;
}

void OpenAllJoypads() {
  const int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i) OpenJoypad(i);
}

void RemoveJoypad(SDL_JoystickID id) {
  for (int i = 0; i < g_input.padCount; ++i) {
    if (g_input.pads[i].id != id) continue;
    CloseJoypad(g_input.pads[i]);
    for (int k = i; k + 1 < g_input.padCount; ++k) g_input.pads[k] = g_input.pads[k + 1];
    g_input.pads[--g_input.padCount] = Joypad{};
    // A pad left out while every slot was taken may now be opened.
    OpenAllJoypads();
    return;
  }
}

const Joypad* FirstJoypad() { return g_input.padCount > 0 ? &g_input.pads[0] : nullptr; }

int32_t JoypadBits(const Joypad& pad) {
  uint32_t bits = 0;
  SDL_Joystick* js = pad.joystick;
  const int axes = SDL_JoystickNumAxes(js);
  if (axes >= 1) {
    const int x = SDL_JoystickGetAxis(js, 0);
    if (x < -kDeadZone) bits |= kPadLeft;
    if (x > kDeadZone) bits |= kPadRight;
  }
  if (axes >= 2) {
    const int y = SDL_JoystickGetAxis(js, 1);
    if (y < -kDeadZone) bits |= kPadUp;
    if (y > kDeadZone) bits |= kPadDown;
  }
  int buttons = SDL_JoystickNumButtons(js);
  if (buttons > kMaxButtons) buttons = kMaxButtons;
  for (int k = 0; k < buttons; ++k) {
    if (SDL_JoystickGetButton(js, k)) bits |= 0x10u << k;
  }
  return static_cast<int32_t>(bits);
}

int32_t KeyboardBits() {
  uint32_t bits = 0;
  for (int b = 0; b < kPadBitCount; ++b) {
    for (const int16_t key : g_input.keyTable[b]) {
      if (key >= 0 && g_input.keys[static_cast<std::size_t>(key)]) {
        bits |= 1u << b;
        break;
      }
    }
  }
  return static_cast<int32_t>(bits);
}

// An axis value as -kStickScale..kStickScale, 0 inside the dead zone and rising from there;
// just outside it reads +-1, so any position that counts as off centre gives a non-zero value.
int32_t ScaleAxis(int value) {
  const int magnitude = std::abs(value) > kAxisMax ? kAxisMax : std::abs(value);
  if (magnitude <= kDeadZone) return 0;
  const int range = kAxisMax - kDeadZone;
  int scaled = ((magnitude - kDeadZone) * kStickScale + range / 2) / range;
  if (scaled == 0) scaled = 1;
  return value < 0 ? -scaled : scaled;
}

}  // namespace

namespace gamelib {

void InputStart() {
  g_input.keys.fill(false);
  g_input.keyTable = DefaultKeyTable();
  g_input.wheelTurns = 0;
  g_input.started = true;
  OpenAllJoypads();
}

void InputStop() {
  for (int i = 0; i < g_input.padCount; ++i) CloseJoypad(g_input.pads[i]);
  g_input.padCount = 0;
  g_input.keys.fill(false);
  g_input.wheelTurns = 0;
  g_input.started = false;
}

void InputHandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const int scancode = event.key.keysym.scancode;
      if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) break;
      const uint8_t code = kScanTable[static_cast<std::size_t>(scancode)];
      if (code != 0) g_input.keys[code] = event.type == SDL_KEYDOWN;
      break;
    }
    case SDL_MOUSEWHEEL: {
      // y > 0 is the wheel turned away from the user once the flipped direction (natural
      // scrolling) is undone; events without a vertical part are the wheel tilted sideways.
      const int y =
          event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
      if (y > 0) ++g_input.wheelTurns;
      if (y < 0) --g_input.wheelTurns;
      break;
    }
    case SDL_WINDOWEVENT:
      // The key-up of a key held while focus leaves goes to another window: forget them all.
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) g_input.keys.fill(false);
      break;
    case SDL_JOYDEVICEADDED:
      if (g_input.started) OpenJoypad(event.jdevice.which);
      break;
    case SDL_JOYDEVICEREMOVED:
      if (g_input.started) RemoveJoypad(event.jdevice.which);
      break;
    default: break;
  }
}

}  // namespace gamelib

int32_t IsKeyDown(int32_t key) {
  if (key < 0 || key >= static_cast<int32_t>(g_input.keys.size())) return 0;
  return g_input.keys[static_cast<std::size_t>(key)] ? 1 : 0;
}

int32_t ReadPadBits(int32_t selector) {
  int32_t bits = 0;
  if ((selector & kSelectFirstJoypad) != 0) {
    if (const Joypad* pad = FirstJoypad()) bits |= JoypadBits(*pad);
  }
  if ((selector & kSelectKeyboard) != 0) bits |= KeyboardBits();
  return bits;
}

int32_t AssignKeysToPadBit(int32_t pad, int32_t bit, int32_t key1, int32_t key2, int32_t key3,
                           int32_t key4) {
  const auto mask = static_cast<uint32_t>(bit);
  if (pad != 1 || mask == 0 || (mask & (mask - 1)) != 0) return -1;  // one bit of pad 1
  int index = 0;
  while ((mask >> index) != 1u) ++index;
  const int32_t keys[kKeysPerBit] = {key1, key2, key3, key4};
  for (int k = 0; k < kKeysPerBit; ++k) {
    // -1 (or any value that is no key code) leaves the place empty.
    const bool valid = keys[k] > 0 && keys[k] < static_cast<int32_t>(g_input.keys.size());
    g_input.keyTable[index][k] = valid ? static_cast<int16_t>(keys[k]) : int16_t{-1};
  }
  return 0;
}

int32_t TakeWheelTurns(int32_t reset) {
  const int32_t turns = g_input.wheelTurns;
  if (reset != 0) g_input.wheelTurns = 0;
  return turns;
}

int32_t ReadSecondStick(int32_t* x, int32_t* y, int32_t pad) {
  int rawX = 0;
  int rawY = 0;
  const Joypad* first = pad == 1 ? FirstJoypad() : nullptr;
  if (first && first->controller) {
    rawX = SDL_GameControllerGetAxis(first->controller, SDL_CONTROLLER_AXIS_RIGHTX);
    rawY = SDL_GameControllerGetAxis(first->controller, SDL_CONTROLLER_AXIS_RIGHTY);
  } else if (first && SDL_JoystickNumAxes(first->joystick) >= 4) {
    rawX = SDL_JoystickGetAxis(first->joystick, 2);
    rawY = SDL_JoystickGetAxis(first->joystick, 3);
  }
  if (x) *x = ScaleAxis(rawX);
  if (y) *y = ScaleAxis(rawY);
  return pad == 1 ? 0 : -1;
}
