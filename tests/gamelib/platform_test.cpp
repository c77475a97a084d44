// The millisecond clock and Sleep.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>

#include "gamelib.h"

namespace {

// Going from 0x7FFFFFFF to 4 gives a negative difference whose low 31 bits are 5, the true
// distance.
int32_t Elapsed(int32_t from, int32_t to) { return (to - from) & 0x7FFFFFFF; }  // 31-bit wrap

TEST(ClockTest, CountsMillisecondsIn31Bits) {
  int32_t previous = ReadClockMs(0);
  for (int i = 0; i < 1000; ++i) {
    const int32_t now = ReadClockMs(0);
    ASSERT_GE(now, 0);
    // One millisecond backwards would come out as 0x7FFFFFFF, far above the limit.
    ASSERT_LT(Elapsed(previous, now), 1000);  // never runs backwards
    previous = now;
  }
  const int32_t before = ReadClockMs(0);
  Sleep(30);
  EXPECT_GE(Elapsed(before, ReadClockMs(0)), 30);
}

// Does nothing, but must exist: SIGALRM's default action ends the process.
void OnAlarm(int) {}

TEST(SleepTest, SignalsDoNotCutTheWaitShort) {
  struct sigaction action {};
  action.sa_handler = OnAlarm;  // no SA_RESTART: nanosleep returns early with EINTR
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGALRM, &action, &previous), 0);
  itimerval every5ms{{0, 5000}, {0, 5000}};
  ASSERT_EQ(setitimer(ITIMER_REAL, &every5ms, nullptr), 0);
  const int32_t before = ReadClockMs(0);
  Sleep(40);
  const int32_t slept = Elapsed(before, ReadClockMs(0));
  itimerval off{};
  // The timer stops before the old handler returns, or a late alarm could still kill the program.
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &previous, nullptr);
  EXPECT_GE(slept, 40);
}

}  // namespace
