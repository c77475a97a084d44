// A recording stand-in for the game library: every operation of gamelib.h logs its call with
// its arguments and answers from a small scripted world (models with positions, sounds that
// play until halted, a clock that Sleep advances). Tests link it in place of the real library.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gamelib.h"

namespace rec {

struct Call {
  std::string name;          // the operation, e.g. "SetModelPosition"
  std::vector<double> args;  // numeric arguments in order (Vec3 as three numbers)
  std::string text;          // string argument in UTF-8 (path, caption, formatted text)
  std::string ToString() const;  // "SetModelPosition(3, 200, 0, 0)"
};

struct ModelState {
  std::string file;  // the file loaded, or the source's file for a duplicate
  int32_t source = -1;  // the duplicated handle, -1 for a loaded model
  Vec3 position;
  Vec3 rotation;
  bool hasGrid = false;
  std::map<int32_t, int32_t> attachments;  // attachment index -> animation number
  int32_t nextAttachment = 0;
};

struct SoundState {
  std::string file;
  int32_t buffers = 0;
  int32_t volume = 255;
  bool playing = false;
};

// The scripted answers. Every hook may be replaced by a test; the defaults describe a working
// library with no joypad, no key down and every file present.
struct Script {
  std::function<int32_t()> startLibrary = [] { return 0; };
  std::function<int32_t()> pumpWindowMessages = [] { return 0; };
  std::function<int32_t(int32_t key)> isKeyDown = [](int32_t) { return 0; };
  std::function<int32_t(int32_t selector)> readPadBits = [](int32_t) { return 0; };
  std::function<void(int32_t* x, int32_t* y)> readSecondStick = [](int32_t* x, int32_t* y) {
    *x = 0;
    *y = 0;
  };
  std::function<bool(const std::string& path)> fileExists = [](const std::string&) {
    return true;
  };
  // Default: no piece under any segment.
  std::function<SegmentHit(int32_t model, Vec3 start, Vec3 end)> testSegment =
      [](int32_t, Vec3, Vec3) { return SegmentHit{}; };
  // Length of an animation number of a model; default 30 for every animation.
  std::function<float(int32_t model, int32_t animation)> animationLength =
      [](int32_t, int32_t) { return 30.0f; };
  // Default: the clock reads `clockMs` (which Sleep advances), in 31 bits.
  std::function<int32_t()> readClockMs;
  // Called after every call has been logged; may change the world (press keys per frame...).
  std::function<void(const Call& call)> onCall;
};

extern Script script;
extern std::vector<Call> calls;
extern std::map<int32_t, ModelState> models;
extern std::map<int32_t, SoundState> sounds;
extern int64_t clockMs;
extern int32_t wheelTurns;          // net count TakeWheelTurns reports
extern bool musicPlaying;
extern std::string musicFile;

void Reset();  // forgets every call, handle and hook
std::vector<Call> CallsNamed(const std::string& name);
int CountCalls(const std::string& name);
std::vector<std::string> CallNames();  // the log as names only, in order
int32_t HandleOf(const std::string& file);  // the first model loaded from `file`, or -1

}  // namespace rec
