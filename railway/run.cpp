// The program's entry: configures and starts the game library, builds every record of the run,
// runs the frame loop until Esc, the joypad's tenth button or the window's closing, and frees
// the records again in a fixed order before ending the library.
#include "run.h"

#include "cameras.h"
#include "crossing.h"
#include "gamelib.h"
#include "layout.h"
#include "music.h"
#include "pacing.h"
#include "speed.h"
#include "track_following.h"
#include "trains.h"

namespace {

constexpr int32_t ScreenWidth = 1024;
constexpr int32_t ScreenHeight = 768;
constexpr int32_t HalfHeight = ScreenHeight / 2;  // the split view's dividing line
constexpr int32_t QuitButtonBit = 0x2000;         // the first joypad's tenth button
constexpr int32_t SoundBuffers = 3;
constexpr int32_t EffectVolume = 40;

// Everything the frame loop works on; all of it made in start-up, none of it during frames.
struct RunRecords {
  SoundSet* Sounds;
  const MusicNames* Music;
  RailCamera* Camera;
  LevelCrossing* Crossing;
  int32_t* GroundModel;
  TrackLayout* Layout;
  TunnelModels* Tunnels;
  Train* Trains;  // TrainCount of them
};

void DrawWholeScene(const RunRecords& r) {
  DrawScene(*r.GroundModel, r.Layout->data(), r.Trains, *r.Crossing, r.Tunnels->data());
}

// The split view aims the camera itself, on the locomotive where this frame has just moved it.
void AimOnLocomotive(const Train& train) {
  AimOnBoardCamera(train.Cars[0].Model, train.Cars[0].Heading);
}

// Runs frames until one of the three ways out. Every step reads the camera's Mode when it
// runs: the drawing sees the mode the previous frame's camera input left, the speed controls
// the one this frame's input has just set.
void RunFrames(const RunRecords& r) {
  for (;;) {
    if (IsKeyDown(KeyEscape) != 0) return;
    // The joypad alone: Space, which the library puts on this bit by default, must not quit.
    if ((ReadPadBits(PadFirstJoypad) & QuitButtonBit) != 0) return;

    for (int32_t t = 0; t < TrainCount; ++t) {
      AdvanceTrain(r.Trains[t], r.Layout->data(), *r.Sounds, r.Camera->Mode, *r.Crossing);
    }

    ClearFrame();
    if (r.Camera->Mode == OnBoardSplit) {
      RestrictDrawing(0, 0, ScreenWidth, HalfHeight);
      SetProjectionCentre(512.0f, 192.0f);  // middle of the upper half
      AimOnLocomotive(r.Trains[0]);
    }
    DrawWholeScene(r);
    if (r.Camera->Mode == OnBoardSplit) {
      RestrictDrawing(0, HalfHeight, ScreenWidth, ScreenHeight);
      SetProjectionCentre(512.0f, 576.0f);  // middle of the lower half
      AimOnLocomotive(r.Trains[1]);
      DrawWholeScene(r);
      LiftDrawRestriction();
      // Every other moment, single views included, has the projection centred on the screen.
      SetProjectionCentre(512.0f, 384.0f);
    }
    DrawFormattedText(0, 0, MakeColour(255, 255, 255), u"%s\n",
                      r.Camera->ModeNames[r.Camera->Mode]);
    PresentFrame();

    HandleCameraInput(*r.Camera, *r.Sounds);
    PollSpeedUpKey(r.Trains, *r.Sounds, r.Camera->Mode);
    PollSlowDownKey(r.Trains, *r.Sounds, r.Camera->Mode);
    PollSpeedStick(r.Trains, *r.Sounds, *r.Camera, r.Camera->Mode);
    UpdateBackgroundMusic(*r.Music);
    PaceFrame();
    if (PumpWindowMessages() != 0) return;
  }
}

}  // namespace

void DrawScene(int32_t groundModel, const TrackSlot* layout, const Train* trains,
               LevelCrossing& crossing, const int32_t* tunnelModels) {
  DrawModel(groundModel);
  for (int32_t s = 0; s < TrackSlotCount; ++s) {
    if (layout[s].Model != -1) DrawModel(layout[s].Model);
  }
  for (int32_t t = 0; t < TrainCount; ++t) {
    for (int32_t c = 0; c < CarPlaces; ++c) {
      if (trains[t].Cars[c].Model != -1) DrawModel(trains[t].Cars[c].Model);
    }
  }
  StepAndDrawCrossing(crossing);
  DrawModel(tunnelModels[0]);
  DrawModel(tunnelModels[1]);
}

int32_t RunRailway(void*, void*, char*, int32_t) {
  // The frame-counting state of pacing, speed polls and music starts afresh with each run.
  ResetFramePacing();
  ResetSpeedPolls();
  ResetBackgroundMusic();

  SetWindowCaption(u"ソラヴェル");
  ChangeWindowMode(1);
  SetLogFileOutput(0);
  SetRunWhileInactive(1);
  SetSecondCopyAllowed(0);
  SetThreadSafeDevice(1);
  SetMultiSampling(8, 16);
  ChooseScreenMode(ScreenWidth, ScreenHeight, 32, 60);
  if (StartLibrary() == -1) return -1;  // nothing made yet: nothing to free, no EndLibrary

  SetClearColour(0, 0, 130);
  SetDrawTarget(-2);  // resets camera and projection, so the clip and view settings follow it
  SetTextSize(13);
  SetClipDistances(0.1f, 3000.0f);
  SetPerspectiveView(1.5707964f);
  SetCursorVisible(0);
  SetArchiveExtension(u"dat");

  auto* sounds = new SoundSet;
  sounds->TrainSound = LoadSound(u"sound/train.mp3", SoundBuffers, -1);
  sounds->BellNearSound = LoadSound(u"sound/fumikiri_t.mp3", SoundBuffers, -1);
  sounds->BellFarSound = LoadSound(u"sound/fumikiri.mp3", SoundBuffers, -1);
  SetSoundVolume(EffectVolume, sounds->TrainSound);
  SetSoundVolume(EffectVolume, sounds->BellNearSound);
  SetSoundVolume(EffectVolume, sounds->BellFarSound);

  MusicNames music;
  BuildMusicNames(music);

  // After StartLibrary: its input start-up sets the default keys that these replace.
  auto* camera = new RailCamera;
  InitCameraAndKeys(*camera);

  auto* trackModels = new TrackModels;
  LoadTrackModels(*trackModels);
  auto* crossing = new LevelCrossing;
  auto* groundModel = new int32_t(-1);
  LoadGround(*groundModel);
  auto* layout = new TrackLayout;
  BuildTrackLayout(*trackModels, *layout);
  auto* tunnels = new TunnelModels;
  LoadTunnels(*tunnels);
  CarModels* carModels = LoadCarModels();
  // Last: the builders enter each car's first direction state with the start slot, the sounds,
  // the camera's Mode and the crossing, so all of these exist by now.
  Train* trains = BuildTrains(*carModels, layout->data(), *sounds, *camera, *crossing);

  // The window may already have been closed while the scene was loading.
  if (PumpWindowMessages() == 0) {
    RunFrames(RunRecords{sounds, &music, camera, crossing, groundModel, layout, tunnels, trains});
  }

  // Freeing releases no library handle: EndLibrary releases them all, after the records.
  delete groundModel;
  delete crossing;
  delete tunnels;  // both entries, one allocation
  delete trackModels;
  delete carModels;
  delete layout;
  delete[] trains;  // destructors run from train 3 down to train 0
  delete sounds;
  delete camera;
  EndLibrary();
  return 0;
}
