// The game library's one public header: every operation the railway program calls.
// Nothing here names an SDL, OpenGL or other platform type; the implementation is split by
// service under gamelib/ (files, models, collision, animation, render, text, audio, input,
// window, clock, platform).
//
// Lifetime
//   Settings (SetWindowCaption .. ChooseScreenMode) are recorded before StartLibrary and
//   used by it. StartLibrary opens the window and the devices; EndLibrary releases every
//   handle, the devices and the window, after which the library may be started again.
//   Models, collision and animation also work before StartLibrary (and without a display):
//   they are plain data until drawn; drawing without a started library draws nothing.
//
// Handles
//   Models and sounds are int32_t handles, valid until EndLibrary. -1 means none. Every
//   operation given -1, or a value that is no live handle, does nothing and returns its
//   documented empty value (-1, -1.0f, a zero Vec3, a SegmentHit with HitFlag 0).
//
// Errors
//   Operations return 0 on success and -1 on failure unless a line says otherwise. No C++
//   exception leaves the library.
//
// Units and coordinates
//   The world is left-handed with y up: looking along +z, +x is to the right. Lengths are the
//   model files' units. Angles handed to the library are radians (32-bit floats). A rotation
//   (x, y, z) is applied to a model as x first, then y, then z, about the model's origin; a
//   positive y angle turns +x towards -z. Screen positions are pixels of the 1024 x 768 client
//   area, (0, 0) at the top-left corner, y down.
//
// Strings
//   Text and paths are zero-terminated UTF-16 (char16_t), converted at the library's edge.
//   Paths use '/' (or '\') and are relative to the working directory; every file is opened
//   through the archive resolver described at SetArchiveExtension.
//
// Threads
//   Call every operation from the one thread that called StartLibrary. The library keeps
//   threads of its own (audio) that the caller never sees.

#pragma once

#include <cstdint>

struct Vec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

// Result of TestSegment. HitFlag is the first field by contract: non-zero when the segment
// meets a triangle of the model.
struct SegmentHit {
  int32_t HitFlag = 0;
  Vec3 Position;      // the hit point nearest to the segment's start, world space
  Vec3 Normal;        // unit normal of the triangle hit, world space
  int32_t Triangle = -1;  // index of the triangle hit within the model's collision data
};

// Key codes: the numbering of a PC keyboard's scan set 1 (the codes a game pad table names).
enum : int32_t {
  KeyEscape = 0x01,
  KeyZ = 0x2C,
  KeyX = 0x2D,
  KeySpace = 0x39,
  KeyF1 = 0x3B,
  KeyF2 = 0x3C,
  KeyF3 = 0x3D,
  KeyF4 = 0x3E,
  KeyPad8 = 0x48,
  KeyPad4 = 0x4B,
  KeyPad6 = 0x4D,
  KeyPad2 = 0x50,
  KeyUp = 0xC8,
  KeyLeft = 0xCB,
  KeyRight = 0xCD,
  KeyDown = 0xD0,
};

// ReadPadBits selectors.
enum : int32_t {
  PadFirstJoypad = 0x0001,            // the first joypad alone
  PadKeyboardAndFirstJoypad = 0x1001, // the keyboard's key table and the first joypad
};

// ---- Window and library life ---------------------------------------------------------

int32_t SetWindowCaption(const char16_t* caption);  // before StartLibrary; also live after it
int32_t ChangeWindowMode(int32_t windowed);         // 1 windowed (the only mode offered)
int32_t SetLogFileOutput(int32_t enabled);          // 0: no log file (none is ever written)
int32_t SetRunWhileInactive(int32_t enabled);       // 1: PumpWindowMessages never blocks
int32_t SetSecondCopyAllowed(int32_t allowed);      // 0: StartLibrary gives -1 while a copy runs
int32_t SetThreadSafeDevice(int32_t enabled);       // accepted; the device is used from one thread
int32_t SetMultiSampling(int32_t samples, int32_t quality);  // lowered to what the adapter offers
int32_t ChooseScreenMode(int32_t width, int32_t height, int32_t colourBits, int32_t refreshHz);
int32_t StartLibrary();   // opens window and devices with the settings made; 0, or -1
int32_t EndLibrary();     // releases every handle, the devices and the window
int32_t PumpWindowMessages();  // handles pending events; 0 while the window exists, -1 once closed
int32_t SetCursorVisible(int32_t visible);  // 0 hides the mouse cursor over the window

// ---- Files ----------------------------------------------------------------------------

// Sets the archive extension (without the dot). Every path is resolved folder by folder: for
// "a/b/c.x", if "a.<ext>" exists it alone is searched for "b/c.x"; else if "a/b.<ext>" exists it
// alone is searched for "c.x"; else the loose file is read. Archives are zip files; a corrupt
// archive or an entry missing from it is a failed open. No extension set: loose files only.
int32_t SetArchiveExtension(const char16_t* extension);

// ---- Frame ----------------------------------------------------------------------------

int32_t SetClearColour(int32_t red, int32_t green, int32_t blue);  // 0..255 each
// -2 (the back buffer) is the only target. Also resets the draw area to the whole screen, the
// projection centre to (512, 384), and the camera and projection to the defaults: camera at
// (0, 0, -10) looking at the origin, near 1, far 1000, vertical field of view pi/3.
int32_t SetDrawTarget(int32_t target);
int32_t ClearFrame();  // fills the whole back buffer with the clear colour and clears the depth
// Confines all drawing, 2D and 3D, to x1 <= x < x2, y1 <= y < y2; the projection is unchanged.
int32_t RestrictDrawing(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
int32_t LiftDrawRestriction();  // drawing covers the whole screen again
// Centres the 3D picture at that pixel, keeping the whole screen's scale, until set again.
int32_t SetProjectionCentre(float x, float y);
int32_t PresentFrame();  // shows the back buffer; waits for the retrace where the display has one

// ---- Text -----------------------------------------------------------------------------

uint32_t MakeColour(int32_t red, int32_t green, int32_t blue);  // 0x00RRGGBB
int32_t SetTextSize(int32_t pixels);                            // default font's size
// Formats as wsprintfW does and draws the text with its top-left corner at (x, y); '\n' starts
// a new line. Drawn in a font that covers Japanese; without one, nothing is drawn (returns -1).
int32_t DrawFormattedText(int32_t x, int32_t y, uint32_t colour, const char16_t* format, ...);

// ---- Camera ---------------------------------------------------------------------------

int32_t SetClipDistances(float nearDistance, float farDistance);
int32_t SetPerspectiveView(float verticalFieldOfView);  // radians
// Camera at position looking at target; up is +y made perpendicular to the view direction.
int32_t AimCamera(Vec3 position, Vec3 target);
// Camera at position looking along (sin h cos v, -sin v, cos h cos v) for horizontal angle h and
// vertical angle v, rolled by twist (0: none). Radians.
int32_t PoseCamera(Vec3 position, float vertical, float horizontal, float twist);

// ---- Models ---------------------------------------------------------------------------

// Loads a Metasequoia text model (.mqo) or a DirectX text model (.x), chosen by the extension.
// The new model stands at the origin, unrotated, scale 1. -1 when the file cannot be read.
int32_t LoadModel(const char16_t* path);
// A new instance sharing the source's loaded data, at the origin, unrotated, scale 1; -1 for -1.
int32_t DuplicateModel(int32_t model);
int32_t SetModelPosition(int32_t model, Vec3 position);
Vec3 GetModelPosition(int32_t model);  // as last set; zero for no model
int32_t SetModelRotation(int32_t model, Vec3 angles);  // radians about x, y, z
Vec3 GetModelRotation(int32_t model);  // as last set; zero for no model
// Draws with the current camera, projection, draw area, depth buffer and the default light, in
// the pose of the attached animation at its time.
int32_t DrawModel(int32_t model);

// ---- Collision ------------------------------------------------------------------------

// Snapshot of the model's triangles (frame -1: the whole model) in world space as placed now,
// bucketed into cellsX * cellsY * cellsZ cells; moving the model later does not change it.
int32_t BuildCollisionGrid(int32_t model, int32_t frame, int32_t cellsX, int32_t cellsY,
                           int32_t cellsZ);
// Tests the segment from start to end against the model's collision data (its placement now
// when no grid was built). A segment through an edge or vertex shared by triangles hits.
SegmentHit TestSegment(int32_t model, int32_t frame, Vec3 start, Vec3 end);

// ---- Animation ------------------------------------------------------------------------

// Attaches animation number `animation` (the model file's animation sets in file order, from 0)
// with source -1 (the model's own); options 0. Returns the attachment index, or -1. The new
// attachment stands at time 0.
int32_t AttachAnimation(int32_t model, int32_t animation, int32_t source, int32_t options);
int32_t DetachAnimation(int32_t model, int32_t attachment);  // unknown index or -1: ignored
// Poses the attachment at time (the file's own ticks); a time past the end gives the end pose.
int32_t SetAnimationTime(int32_t model, int32_t attachment, float time);
float GetAnimationLength(int32_t model, int32_t attachment);  // ticks; -1.0f when not attached

// ---- Sound ----------------------------------------------------------------------------

// Decodes the file once; the handle owns `buffers` play buffers. `reserved` is -1. -1 on failure.
int32_t LoadSound(const char16_t* path, int32_t buffers, int32_t reserved);
int32_t SetSoundVolume(int32_t volume, int32_t sound);  // 0 silent .. 255 full, all buffers
// mode 1: once in the background; 3: looped. fromStart 1 plays from the beginning. Each start
// takes the sound's next play buffer in turn, stopping it first if it plays.
int32_t StartSound(int32_t sound, int32_t mode, int32_t fromStart);
int32_t IsSoundPlaying(int32_t sound);  // 1 while any buffer plays, 0 when none, -1 invalid
int32_t HaltSound(int32_t sound);       // stops every buffer; nothing when silent

// ---- Music ----------------------------------------------------------------------------

// Stops any current music, then plays the file (mode 1: once, in the background). When the
// file cannot be played no music is current afterwards and -1 is returned.
int32_t StartMusic(const char16_t* path, int32_t mode);
int32_t SetMusicVolume(int32_t volume);  // 0..255, the current music
int32_t IsMusicPlaying();  // 1 while the music started last plays; 0 otherwise
int32_t HaltMusic();       // stops and discards the current music; nothing when there is none

// ---- Input ----------------------------------------------------------------------------

int32_t IsKeyDown(int32_t key);  // key: a Key* code; non-zero while down
// selector PadFirstJoypad: the first joypad alone; PadKeyboardAndFirstJoypad: with the keyboard's
// key table too. Bits 0x1 down, 0x2 left, 0x4 right, 0x8 up (first stick); button k sets
// 0x10 << k. Default keys: arrows and keypad 2/4/6/8 on the four directions, Space on 0x2000.
// 0 without a joypad (and, for the keyboard, no key of the table down).
int32_t ReadPadBits(int32_t selector);
// Replaces the keys of `bit` for joypad `pad` (1) by up to four key codes; -1 for none.
int32_t AssignKeysToPadBit(int32_t pad, int32_t bit, int32_t key1, int32_t key2, int32_t key3,
                           int32_t key4);
// Net wheel notifications since the last reset: +1 each turned away from the user, -1 each
// towards. reset 1 clears the count after reading.
int32_t TakeWheelTurns(int32_t reset);
// The first joypad's second stick, each axis -1000..1000 (0 centred; 0 and 0 without a joypad).
int32_t ReadSecondStick(int32_t* x, int32_t* y, int32_t pad);

// ---- Time -----------------------------------------------------------------------------

int32_t ReadClockMs(int32_t reserved);  // reserved 0; milliseconds, counted in 31 bits (wraps)

// ---- Platform routines ----------------------------------------------------------------

// Formats into `out` and returns the number of characters written, without the terminator.
// Conversions: %s (const char16_t*), %d and %i (int32_t), %u, %x, %c (char16_t), %%; at most
// 1024 characters are written, the terminator included.
int32_t wsprintfW(char16_t* out, const char16_t* format, ...);
void Sleep(uint32_t milliseconds);  // suspends the calling thread

// ---- The program's entry --------------------------------------------------------------

// Defined by the program; the platform's start-up (main) calls it with a GUI program's four
// entry values (no instance, no previous instance, the command line, show state 1) and returns
// its result as the exit code.
int32_t RunRailway(void* instance, void* previousInstance, char* commandLine, int32_t showState);
