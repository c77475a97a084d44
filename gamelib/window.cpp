// Window and library life. (Placeholder until the window service lands: the start fails.)
#include "gamelib.h"
#include "internal.h"

int32_t SetWindowCaption(const char16_t*) { return 0; }
int32_t ChangeWindowMode(int32_t) { return 0; }
int32_t SetLogFileOutput(int32_t) { return 0; }
int32_t SetRunWhileInactive(int32_t) { return 0; }
int32_t SetSecondCopyAllowed(int32_t) { return 0; }
int32_t SetThreadSafeDevice(int32_t) { return 0; }
int32_t SetMultiSampling(int32_t, int32_t) { return 0; }
int32_t ChooseScreenMode(int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t StartLibrary() { return -1; }
int32_t EndLibrary() { return 0; }
int32_t PumpWindowMessages() { return -1; }
int32_t SetCursorVisible(int32_t) { return 0; }
