// The recording stand-in's operations: log, then answer from the scripted world.
#include "recording_gamelib.h"

#include <cstdarg>
#include <cstdio>

#include "internal.h"  // the library's own formatter and text conversions, shared as they are

namespace rec {

// Implements the library's functions without a window, sound or real time: each call is appended
// to `calls` and answered from `script` and the small world held in these globals. Loading
// functions create entries in `models` and `sounds`, and later calls look handles up there, so an
// unknown handle can be answered as a failure. The state is shared by the whole test program and
// outlives a test, so Reset has to run between tests that must not affect each other.
Script script;
std::vector<Call> calls;
std::map<int32_t, ModelState> models;
std::map<int32_t, SoundState> sounds;
// Moved forward by Sleep, never by real time, so timing in tests is repeatable. A test may also
// set it directly.
int64_t clockMs = 0;
// Pending wheel movement for TakeWheelTurns to hand out; a test sets it.
int32_t wheelTurns = 0;
bool musicPlaying = false;
std::string musicFile;

namespace {

// Models and sounds are numbered separately, so model 1 and sound 1 can exist together. Numbers
// are not reused until Reset.
int32_t nextModel = 1;
int32_t nextSound = 1;

void Log(const char* name, std::vector<double> args, std::string text = {}) {
  calls.push_back(Call{name, std::move(args), std::move(text)});
  // The hook runs once the entry is in the list, so it can count the current call too. Functions
  // that log first run it before their change to the world, those that log last run it afterwards.
  if (script.onCall) script.onCall(calls.back());
}

std::string Utf8(const char16_t* s) { return gamelib::Utf16ToUtf8(s); }

// The pointer goes into a std::map, so adding further models leaves it valid; Reset does not.
ModelState* Model(int32_t h) {
  auto it = models.find(h);
  return it == models.end() ? nullptr : &it->second;
}

SoundState* Sound(int32_t h) {
  auto it = sounds.find(h);
  return it == sounds.end() ? nullptr : &it->second;
}

}  // namespace

// Text comes first in quotes, then the numbers: a LoadModel call for a.mqo that got handle 1 reads
// LoadModel("a.mqo", 1).
std::string Call::ToString() const {
  std::string out = name + "(";
  bool first = true;
  if (!text.empty()) {
    out += "\"" + text + "\"";
    first = false;
  }
  for (double a : args) {
    char buf[40];
    // Nine significant digits tell any two floats apart and print whole numbers such as 16777215
    // in full.
    std::snprintf(buf, sizeof buf, "%.9g", a);
    out += (first ? "" : ", ");
    out += buf;
    first = false;
  }
  return out + ")";
}

void Reset() {
  // A fresh Script also removes hooks and answers set by the previous test, which might refer to
  // its local variables.
  script = Script{};
  calls.clear();
  models.clear();
  sounds.clear();
  clockMs = 0;
  wheelTurns = 0;
  musicPlaying = false;
  musicFile.clear();
  // Restarting the numbers lets a test count on the first model loaded being handle 1.
  nextModel = 1;
  nextSound = 1;
}

std::vector<Call> CallsNamed(const std::string& name) {
  std::vector<Call> out;
  for (const Call& c : calls)
    if (c.name == name) out.push_back(c);
  return out;
}

int CountCalls(const std::string& name) { return static_cast<int>(CallsNamed(name).size()); }

std::vector<std::string> CallNames() {
  std::vector<std::string> out;
  out.reserve(calls.size());
  for (const Call& c : calls) out.push_back(c.name);
  return out;
}

// Duplicates are passed over because DuplicateModel gives them a source. The map is ordered by
// handle, so a file loaded twice yields the earlier handle.
int32_t HandleOf(const std::string& file) {
  for (const auto& [h, m] : models)
    if (m.file == file && m.source == -1) return h;
  return -1;
}

}  // namespace rec

using rec::Log;

int32_t SetWindowCaption(const char16_t* caption) {
  Log("SetWindowCaption", {}, rec::Utf8(caption));
  return 0;
}
int32_t ChangeWindowMode(int32_t v) { Log("ChangeWindowMode", {double(v)}); return 0; }
int32_t SetLogFileOutput(int32_t v) { Log("SetLogFileOutput", {double(v)}); return 0; }
int32_t SetRunWhileInactive(int32_t v) { Log("SetRunWhileInactive", {double(v)}); return 0; }
int32_t SetSecondCopyAllowed(int32_t v) { Log("SetSecondCopyAllowed", {double(v)}); return 0; }
int32_t SetThreadSafeDevice(int32_t v) { Log("SetThreadSafeDevice", {double(v)}); return 0; }
int32_t SetMultiSampling(int32_t s, int32_t q) {
  Log("SetMultiSampling", {double(s), double(q)});
  return 0;
}
int32_t ChooseScreenMode(int32_t w, int32_t h, int32_t b, int32_t r) {
  Log("ChooseScreenMode", {double(w), double(h), double(b), double(r)});
  return 0;
}
int32_t StartLibrary() {
  Log("StartLibrary", {});
  // Logged before the script answers, so the call is on record even when the answer is a failure.
  return rec::script.startLibrary();
}
int32_t EndLibrary() {
  Log("EndLibrary", {});
  return 0;
}
int32_t PumpWindowMessages() {
  Log("PumpWindowMessages", {});
  return rec::script.pumpWindowMessages();
}
int32_t SetCursorVisible(int32_t v) { Log("SetCursorVisible", {double(v)}); return 0; }
int32_t SetArchiveExtension(const char16_t* e) {
  Log("SetArchiveExtension", {}, rec::Utf8(e));
  return 0;
}

int32_t SetClearColour(int32_t r, int32_t g, int32_t b) {
  Log("SetClearColour", {double(r), double(g), double(b)});
  return 0;
}
int32_t SetDrawTarget(int32_t t) { Log("SetDrawTarget", {double(t)}); return 0; }
int32_t ClearFrame() { Log("ClearFrame", {}); return 0; }
int32_t RestrictDrawing(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Log("RestrictDrawing", {double(x1), double(y1), double(x2), double(y2)});
  return 0;
}
int32_t LiftDrawRestriction() { Log("LiftDrawRestriction", {}); return 0; }
int32_t SetProjectionCentre(float x, float y) {
  Log("SetProjectionCentre", {x, y});
  return 0;
}
int32_t PresentFrame() { Log("PresentFrame", {}); return 0; }

uint32_t MakeColour(int32_t r, int32_t g, int32_t b) {
  Log("MakeColour", {double(r), double(g), double(b)});
  // Packs 0xRRGGBB: (255, 128, 0) gives 0xFF8000. The mask keeps only the low byte, so 256 becomes
  // 0 instead of spilling into the next channel.
  return (static_cast<uint32_t>(r & 255) << 16) | (static_cast<uint32_t>(g & 255) << 8) |
         static_cast<uint32_t>(b & 255);
}
int32_t SetTextSize(int32_t s) { Log("SetTextSize", {double(s)}); return 0; }
int32_t DrawFormattedText(int32_t x, int32_t y, uint32_t colour, const char16_t* format, ...) {
  char16_t buffer[1024];
  va_list args;
  va_start(args, format);
  // The library's own formatter is used, so the log holds the finished text and tests can compare
  // what would be drawn.
  gamelib::FormatWide(buffer, 1024, format, args);
  va_end(args);
  Log("DrawFormattedText", {double(x), double(y), double(colour)}, rec::Utf8(buffer));
  return 0;
}

int32_t SetClipDistances(float n, float f) { Log("SetClipDistances", {n, f}); return 0; }
int32_t SetPerspectiveView(float fov) { Log("SetPerspectiveView", {fov}); return 0; }
int32_t AimCamera(Vec3 p, Vec3 t) {
  Log("AimCamera", {p.x, p.y, p.z, t.x, t.y, t.z});
  return 0;
}
int32_t PoseCamera(Vec3 p, float v, float h, float twist) {
  Log("PoseCamera", {p.x, p.y, p.z, v, h, twist});
  return 0;
}

// Logged last, so the entry carries the resulting handle. A file the script does not know gives -1
// and uses up no number.
int32_t LoadModel(const char16_t* path) {
  const std::string file = rec::Utf8(path);
  int32_t h = -1;
  if (rec::script.fileExists(file)) {
    h = rec::nextModel++;
    rec::models[h].file = file;
  }
  Log("LoadModel", {double(h)}, file);
  return h;
}
// The copy takes over only the file name; position, rotation and attachments start at their
// defaults. `source` is the handle passed in, even when that is itself a duplicate.
int32_t DuplicateModel(int32_t source) {
  int32_t h = -1;
  if (rec::ModelState* s = rec::Model(source)) {
    const std::string file = s->file;
    h = rec::nextModel++;
    rec::models[h].file = file;
    rec::models[h].source = source;
  }
  Log("DuplicateModel", {double(source), double(h)});
  return h;
}
// The call is logged before the handle is checked, so calls with a bad handle show up in the log
// too.
int32_t SetModelPosition(int32_t h, Vec3 p) {
  Log("SetModelPosition", {double(h), p.x, p.y, p.z});
  rec::ModelState* m = rec::Model(h);
  if (!m) return -1;
  m->position = p;
  return 0;
}
Vec3 GetModelPosition(int32_t h) {
  Log("GetModelPosition", {double(h)});
  rec::ModelState* m = rec::Model(h);
  // An unknown handle gives a default Vec3, which the result alone cannot tell from a model
  // standing there.
  return m ? m->position : Vec3{};
}
int32_t SetModelRotation(int32_t h, Vec3 r) {
  Log("SetModelRotation", {double(h), r.x, r.y, r.z});
  rec::ModelState* m = rec::Model(h);
  if (!m) return -1;
  m->rotation = r;
  return 0;
}
Vec3 GetModelRotation(int32_t h) {
  Log("GetModelRotation", {double(h)});
  rec::ModelState* m = rec::Model(h);
  return m ? m->rotation : Vec3{};
}
int32_t DrawModel(int32_t h) {
  Log("DrawModel", {double(h)});
  return rec::Model(h) ? 0 : -1;
}

int32_t BuildCollisionGrid(int32_t h, int32_t frame, int32_t x, int32_t y, int32_t z) {
  Log("BuildCollisionGrid", {double(h), double(frame), double(x), double(y), double(z)});
  rec::ModelState* m = rec::Model(h);
  if (!m) return -1;
  m->hasGrid = true;
  return 0;
}
SegmentHit TestSegment(int32_t h, int32_t frame, Vec3 s, Vec3 e) {
  Log("TestSegment", {double(h), double(frame), s.x, s.y, s.z, e.x, e.y, e.z});
  // An unknown handle gets a default hit without asking the script. Whether BuildCollisionGrid was
  // called is not checked here; a test can look at hasGrid.
  if (!rec::Model(h)) return SegmentHit{};
  return rec::script.testSegment(h, s, e);
}

int32_t AttachAnimation(int32_t h, int32_t animation, int32_t source, int32_t options) {
  rec::ModelState* m = rec::Model(h);
  int32_t index = -1;
  if (m) {
    // Indices count up per model and are not reused after a detach, so an old index cannot reach a
    // newer animation.
    index = m->nextAttachment++;
    m->attachments[index] = animation;
  }
  Log("AttachAnimation", {double(h), double(animation), double(source), double(options),
                          double(index)});
  return index;
}
int32_t DetachAnimation(int32_t h, int32_t index) {
  Log("DetachAnimation", {double(h), double(index)});
  rec::ModelState* m = rec::Model(h);
  // erase returns 0 for an index that is not attached, so detaching twice gives -1 the second
  // time.
  if (!m || m->attachments.erase(index) == 0) return -1;
  return 0;
}
// Answers 0 for any handle or index and stores nothing; the time is found only in the log.
int32_t SetAnimationTime(int32_t h, int32_t index, float time) {
  Log("SetAnimationTime", {double(h), double(index), time});
  return 0;
}
float GetAnimationLength(int32_t h, int32_t index) {
  float length = -1.0f;
  if (rec::ModelState* m = rec::Model(h)) {
    auto it = m->attachments.find(index);
    // The script is asked with the handle of the attached animation, not with the attachment
    // index. Without such an attachment the length stays -1.
    if (it != m->attachments.end()) length = rec::script.animationLength(h, it->second);
  }
  Log("GetAnimationLength", {double(h), double(index), length});
  return length;
}

int32_t LoadSound(const char16_t* path, int32_t buffers, int32_t reserved) {
  const std::string file = rec::Utf8(path);
  int32_t h = -1;
  if (rec::script.fileExists(file)) {
    h = rec::nextSound++;
    // A new sound starts at volume 255 and not playing.
    rec::sounds[h] = rec::SoundState{file, buffers, 255, false};
  }
  Log("LoadSound", {double(buffers), double(reserved), double(h)}, file);
  return h;
}
int32_t SetSoundVolume(int32_t volume, int32_t h) {
  Log("SetSoundVolume", {double(volume), double(h)});
  rec::SoundState* s = rec::Sound(h);
  if (!s) return -1;
  s->volume = volume;
  return 0;
}
int32_t StartSound(int32_t h, int32_t mode, int32_t fromStart) {
  Log("StartSound", {double(h), double(mode), double(fromStart)});
  rec::SoundState* s = rec::Sound(h);
  if (!s) return -1;
  // There is no simulated end: the sound counts as playing until HaltSound or until the test
  // clears the flag.
  s->playing = true;
  return 0;
}
int32_t IsSoundPlaying(int32_t h) {
  rec::SoundState* s = rec::Sound(h);
  // Three answers: 1 playing, 0 silent, -1 for an unknown handle.
  const int32_t r = s ? (s->playing ? 1 : 0) : -1;
  Log("IsSoundPlaying", {double(h), double(r)});
  return r;
}
int32_t HaltSound(int32_t h) {
  Log("HaltSound", {double(h)});
  rec::SoundState* s = rec::Sound(h);
  if (!s) return -1;
  s->playing = false;
  return 0;
}

int32_t StartMusic(const char16_t* path, int32_t mode) {
  const std::string file = rec::Utf8(path);
  // A missing file also ends the music that was playing, as both the flag and the name are
  // replaced.
  rec::musicPlaying = rec::script.fileExists(file);
  rec::musicFile = rec::musicPlaying ? file : std::string();
  Log("StartMusic", {double(mode)}, file);
  return rec::musicPlaying ? 0 : -1;
}
int32_t SetMusicVolume(int32_t v) { Log("SetMusicVolume", {double(v)}); return 0; }
int32_t IsMusicPlaying() {
  Log("IsMusicPlaying", {double(rec::musicPlaying)});
  return rec::musicPlaying ? 1 : 0;
}
int32_t HaltMusic() {
  Log("HaltMusic", {});
  rec::musicPlaying = false;
  rec::musicFile.clear();
  return 0;
}

int32_t IsKeyDown(int32_t key) {
  // Asked before logging so that the entry can hold the answer; the script therefore runs while
  // this call is not yet in the list.
  const int32_t r = rec::script.isKeyDown(key);
  Log("IsKeyDown", {double(key), double(r)});
  return r;
}
int32_t ReadPadBits(int32_t selector) {
  const int32_t r = rec::script.readPadBits(selector);
  Log("ReadPadBits", {double(selector), double(r)});
  return r;
}
int32_t AssignKeysToPadBit(int32_t pad, int32_t bit, int32_t k1, int32_t k2, int32_t k3,
                           int32_t k4) {
  Log("AssignKeysToPadBit",
      {double(pad), double(bit), double(k1), double(k2), double(k3), double(k4)});
  return 0;
}
int32_t TakeWheelTurns(int32_t reset) {
  // Read before the reset, so the caller gets the turns being cleared. With reset 0 the same turns
  // are reported again next time.
  const int32_t n = rec::wheelTurns;
  if (reset) rec::wheelTurns = 0;
  Log("TakeWheelTurns", {double(reset), double(n)});
  return n;
}
int32_t ReadSecondStick(int32_t* x, int32_t* y, int32_t pad) {
  int32_t sx = 0, sy = 0;
  // The script fills local variables, so it never meets a null pointer even if the caller passes
  // one for x or y. The pad number is only logged.
  rec::script.readSecondStick(&sx, &sy);
  if (x) *x = sx;
  if (y) *y = sy;
  Log("ReadSecondStick", {double(pad), double(sx), double(sy)});
  return 0;
}

int32_t ReadClockMs(int32_t reserved) {
  // A scripted clock takes precedence, and Sleep then has no effect on it by itself. Otherwise the
  // low 31 bits are used, so the value never turns negative: 2147483647 is followed by 0.
  const int32_t now = rec::script.readClockMs
                          ? rec::script.readClockMs()
                          : static_cast<int32_t>(rec::clockMs & 0x7FFFFFFF);
  Log("ReadClockMs", {double(reserved), double(now)});
  return now;
}

int32_t wsprintfW(char16_t* out, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int32_t n = gamelib::FormatWide(out, 1024, format, args);
  va_end(args);
  // The buffer's address is logged so that a test can tell which buffer was written.
  Log("wsprintfW", {static_cast<double>(reinterpret_cast<uintptr_t>(out))}, rec::Utf8(out));
  return n;
}

void Sleep(uint32_t ms) {
  Log("Sleep", {double(ms)});
  // No real waiting: a loop that sleeps 16 ms and reads the default clock sees it move on by
  // exactly 16. The hook in Log still sees the time before the sleep.
  rec::clockMs += ms;
}
