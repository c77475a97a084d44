// The camera record and the view controls: four modes chosen by F1-F4, the fixed views turned
// and the bird's-eye view moved by the direction bits and raised and lowered by the wheel.
#include "cameras.h"

#include <cmath>

#include "angles.h"
#include "run.h"

namespace {

// Bits of ReadPadBits(PadKeyboardAndFirstJoypad).
constexpr int32_t DownBit = 0x1;
constexpr int32_t LeftBit = 0x2;
constexpr int32_t RightBit = 0x4;
constexpr int32_t UpBit = 0x8;
constexpr int32_t FasterBit = 0x20;
constexpr int32_t SlowerBit = 0x40;
constexpr int32_t BirdsEyeBit = 0x100;
constexpr int32_t CrossingViewBit = 0x200;
constexpr int32_t OnBoardBit = 0x400;
constexpr int32_t FixedViewBit = 0x800;
constexpr int32_t MusicBit = 0x1000;

constexpr float TurnStep = 2.0f;  // degrees per frame
constexpr float MoveStep = 10.0f;
constexpr float WheelHeightStep = 100.0f;
constexpr float LowestLoweredHeight = 100.0f;  // only a height above this is lowered
constexpr float MinPosX = -800.0f;
constexpr float MaxPosX = 900.0f;
constexpr float MinPosZ = -300.0f;
constexpr float MaxPosZ = 1200.0f;

constexpr Vec3 FixedViewSpot{0.0f, 17.0f, -15.0f};
constexpr Vec3 CrossingViewSpot{400.0f, 10.0f, 370.0f};

// Read anew for every test, as each control sees the state at its own moment.
bool PadBitDown(int32_t bit) { return (ReadPadBits(PadKeyboardAndFirstJoypad) & bit) != 0; }

bool IsFixedView(int32_t mode) { return mode == FixedView || mode == CrossingView; }

}  // namespace

void InitCameraAndKeys(RailCamera& camera) {
  camera = RailCamera{BirdsEye, {u"注視", u"注視", u"車載", u"俯瞰"}, 1000.0f, 0.0f, 0.0f, 0.0f};
  // Each replaces all keys of its bit by this one; the direction bits keep the library's keys.
  AssignKeysToPadBit(1, FixedViewBit, KeyF1, -1, -1, -1);
  AssignKeysToPadBit(1, CrossingViewBit, KeyF2, -1, -1, -1);
  AssignKeysToPadBit(1, OnBoardBit, KeyF3, -1, -1, -1);
  AssignKeysToPadBit(1, BirdsEyeBit, KeyF4, -1, -1, -1);
  AssignKeysToPadBit(1, FasterBit, KeyZ, -1, -1, -1);
  AssignKeysToPadBit(1, SlowerBit, KeyX, -1, -1, -1);
  AssignKeysToPadBit(1, MusicBit, KeySpace, -1, -1, -1);
}

void PlaceCamera(const RailCamera& camera) {
  switch (camera.Mode) {
    case FixedView: PoseCamera(FixedViewSpot, 0.0f, Radians(camera.TurnAngle), 0.0f); break;
    case CrossingView: PoseCamera(CrossingViewSpot, 0.0f, Radians(camera.TurnAngle), 0.0f); break;
    case BirdsEye:
      // Looking down and ahead along +z, so the picture's top is +z and its right side +x.
      AimCamera(Vec3{camera.PosX, camera.Height, camera.PosZ + 50.0f},
                Vec3{camera.PosX, 0.0f, camera.PosZ + 100.0f});
      break;
    default: break;  // the split view aims the camera itself before each half
  }
}

void AimOnBoardCamera(int32_t model, float heading) {
  const Vec3 p = GetModelPosition(model);  // only x and z: the heights are absolute
  const float a = Radians(heading);
  const float c = std::cos(a);
  const float s = std::sin(a);
  AimCamera(Vec3{p.x + 90.0f * c, 20.0f, p.z + 90.0f * s},
            Vec3{p.x + 100.0f * c, 18.0f, p.z + 100.0f * s});
}

void HandleCameraInput(RailCamera& camera, const SoundSet& sounds) {
  // Several mode keys together act in this order: each does its sound action, the last one
  // sets the mode. The train sound is heard in the split view only.
  if (PadBitDown(FixedViewBit)) {
    camera.Mode = FixedView;
    HaltSound(sounds.TrainSound);
  }
  if (PadBitDown(CrossingViewBit)) {
    camera.Mode = CrossingView;
    HaltSound(sounds.TrainSound);
  }
  if (PadBitDown(OnBoardBit)) {
    camera.Mode = OnBoardSplit;
    StartSound(sounds.TrainSound, 3, 1);  // looped, from its start, playing or not
  }
  if (PadBitDown(BirdsEyeBit)) {
    camera.Mode = BirdsEye;
    HaltSound(sounds.TrainSound);
  }

  // Each bound is tested only after its own key's step.
  if (PadBitDown(LeftBit)) {
    if (IsFixedView(camera.Mode)) camera.TurnAngle -= TurnStep;
    if (camera.Mode == BirdsEye) camera.PosX -= MoveStep;
    if (camera.PosX < MinPosX) camera.PosX = MinPosX;
  }
  if (PadBitDown(RightBit)) {
    if (IsFixedView(camera.Mode)) camera.TurnAngle += TurnStep;
    if (camera.Mode == BirdsEye) camera.PosX += MoveStep;
    if (camera.PosX > MaxPosX) camera.PosX = MaxPosX;
  }
  if (PadBitDown(UpBit)) {
    if (camera.Mode == BirdsEye) camera.PosZ += MoveStep;
    if (camera.PosZ > MaxPosZ) camera.PosZ = MaxPosZ;
  }
  if (PadBitDown(DownBit)) {
    if (camera.Mode == BirdsEye) camera.PosZ -= MoveStep;
    if (camera.PosZ < MinPosZ) camera.PosZ = MinPosZ;
  }

  // Read and cleared in every mode, so turns outside the bird's-eye view are discarded. Net
  // turns towards the user (negative) raise the view, away from the user lower it.
  const int32_t turns = TakeWheelTurns(1);
  if (camera.Mode == BirdsEye) {
    if (turns < 0) camera.Height += WheelHeightStep;
    if (turns > 0 && camera.Height > LowestLoweredHeight) camera.Height -= WheelHeightStep;
  }

  PlaceCamera(camera);
}
