// The level crossing: one model with three animations, at rest on animation 0; a start plays
// animation 1, step 700 switches to animation 2 and step 1000 returns to rest. A step is a draw.
#include "crossing.h"

#include "gamelib.h"

namespace {

constexpr int32_t kLowerStep = 700;  // steps after a start at which animation 2 takes over
constexpr int32_t kRestStep = 1000;  // ... and at which the crossing is at rest again

}  // namespace

LevelCrossing::LevelCrossing()
    : Model(LoadModel(u"model/humikiri.x")),
      AttachIndex{-1, -1, -1},
      AnimLength(-1.0f),
      PlayTime(0.0f),
      PrevAnim(0),
      CurAnim(0),
      Active(false),
      StepCount(0) {
  SetModelPosition(Model, Vec3{400.0f, 0.0f, 400.0f});
  PrevAnim = 0;
  CurAnim = 0;
  // A freshly loaded model carries no attachment: nothing to detach first.
  AttachIndex[0] = AttachAnimation(Model, 0, -1, 0);
  AnimLength = GetAnimationLength(Model, AttachIndex[0]);
  PlayTime = 0.0f;
  Active = false;
  StepCount = 0;
}

void SwitchCrossingAnimation(LevelCrossing& crossing, int32_t animation) {
  if (animation < 0 || animation > 2) return;  // the model has animations 0, 1 and 2 only
  // The model never carries more than one attachment.
  DetachAnimation(crossing.Model, crossing.AttachIndex[crossing.CurAnim]);
  crossing.PrevAnim = crossing.CurAnim;
  crossing.CurAnim = animation;
  crossing.AttachIndex[animation] = AttachAnimation(crossing.Model, animation, -1, 0);
  crossing.AnimLength = GetAnimationLength(crossing.Model, crossing.AttachIndex[animation]);
  // The new attachment already stands at time 0: no time is handed to the library.
  crossing.PlayTime = 0.0f;
}

void StartCrossing(LevelCrossing& crossing) {
  // Also while active: animation 1 from its start, and 1000 steps from this start.
  SwitchCrossingAnimation(crossing, 1);
  crossing.Active = true;
  crossing.StepCount = 0;
}

void StepAndDrawCrossing(LevelCrossing& crossing) {
  // The time stops at the first whole number not below the length (the end pose); with a
  // length of 0 or less (-1: no attachment) it is never set.
  if (crossing.Active && crossing.PlayTime < crossing.AnimLength) {
    crossing.PlayTime = crossing.PlayTime + 1.0f;
    SetAnimationTime(crossing.Model, crossing.AttachIndex[crossing.CurAnim], crossing.PlayTime);
  }
  DrawModel(crossing.Model);
  // Counted on every step, at rest too, wrapping at the 32-bit limit.
  crossing.StepCount = static_cast<int32_t>(static_cast<uint32_t>(crossing.StepCount) + 1u);
  // The switches come after the draw: the step that reaches 700 or 1000 still shows the
  // animation that was current.
  if (crossing.Active) {
    if (crossing.StepCount == kLowerStep) SwitchCrossingAnimation(crossing, 2);
    if (crossing.StepCount == kRestStep) {
      SwitchCrossingAnimation(crossing, 0);
      crossing.Active = false;
    }
  }
}
