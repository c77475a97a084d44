// The two platform routines the program calls: the wide-string formatter and sleeping.
#include <cerrno>
#include <cstdarg>
#include <ctime>

#include "gamelib.h"
#include "internal.h"

int32_t wsprintfW(char16_t* out, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  // The formatter's documented limit: 1024 characters including the terminator.
  const int32_t n = gamelib::FormatWide(out, 1024, format, args);
  va_end(args);
  return n;
}

void Sleep(uint32_t milliseconds) {
  timespec left{static_cast<time_t>(milliseconds / 1000),
                static_cast<long>(milliseconds % 1000) * 1000000L};
  // A signal (SIGTERM asks the window to close) must not cut the frame's wait short.
  while (nanosleep(&left, &left) == -1 && errno == EINTR) {
  }
}
