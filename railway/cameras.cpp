// Cameras and view controls. (Placeholder.)
#include "cameras.h"

void InitCameraAndKeys(RailCamera& camera) {
  camera = RailCamera{BirdsEye, {u"注視", u"注視", u"車載", u"俯瞰"}, 1000.0f, 0.0f, 0.0f, 0.0f};
}
void PlaceCamera(const RailCamera&) {}
void AimOnBoardCamera(int32_t, float) {}
void HandleCameraInput(RailCamera&, const SoundSet&) {}
