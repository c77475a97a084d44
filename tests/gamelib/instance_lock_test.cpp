// The single-instance lock, with forked children standing in for other running copies: held
// while a copy runs, free once it has released it, exited or been killed, never passed on to
// programs it starts, and kept in a file of the user's own.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "internal.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string ThisProgram() { return fs::read_symlink("/proc/self/exe").filename().string(); }

// Whether another copy (a forked child) could take the lock now. The child first lets go of
// the descriptor it inherited, as a separately started copy has none; that must not free the
// lock, which the parent's descriptor still holds.
bool AnotherCopyCouldStart() {
  const pid_t child = fork();
  if (child == 0) {
    gamelib::ReleaseSingleInstanceLock();
    _exit(gamelib::AcquireSingleInstanceLock() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A copy that takes the lock and runs until killed; returns once it holds the lock.
pid_t StartHoldingCopy() {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    const char held = gamelib::AcquireSingleInstanceLock() ? 'y' : 'n';
    if (write(ready[1], &held, 1) != 1) _exit(2);
    for (;;) pause();
  }
  close(ready[1]);
  char held = 0;
  EXPECT_EQ(read(ready[0], &held, 1), 1);
  close(ready[0]);
  EXPECT_EQ(held, 'y');
  return child;
}

void Kill(pid_t child) {
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
}

// Each test gets its own runtime folder, so no other test program or running copy is seen.
class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "gamelib-lock-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    SaveEnv("XDG_RUNTIME_DIR", savedRuntime_, hadRuntime_);
    SaveEnv("TMPDIR", savedTmp_, hadTmp_);
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    gamelib::ReleaseSingleInstanceLock();
    RestoreEnv("XDG_RUNTIME_DIR", savedRuntime_, hadRuntime_);
    RestoreEnv("TMPDIR", savedTmp_, hadTmp_);
    fs::remove_all(dir_);
  }
  static void SaveEnv(const char* name, std::string& value, bool& had) {
    const char* v = std::getenv(name);
    had = v != nullptr;
    if (had) value = v;
  }
  static void RestoreEnv(const char* name, const std::string& value, bool had) {
    if (had) {
      setenv(name, value.c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  fs::path dir_;
  std::string savedRuntime_, savedTmp_;
  bool hadRuntime_ = false, hadTmp_ = false;
};

TEST_F(InstanceLockTest, OneCopyAtATime) {
  ASSERT_TRUE(AnotherCopyCouldStart());  // nobody holds it yet
  ASSERT_TRUE(gamelib::AcquireSingleInstanceLock());
  EXPECT_TRUE(gamelib::AcquireSingleInstanceLock());  // asking again in the same copy is fine
  EXPECT_FALSE(AnotherCopyCouldStart());
  gamelib::ReleaseSingleInstanceLock();
  EXPECT_TRUE(AnotherCopyCouldStart());
  gamelib::ReleaseSingleInstanceLock();  // a second release does nothing

  // The file is where it is documented, private to the user, and stays after release.
  const fs::path file = dir_ / ("gamelib-" + ThisProgram() + ".lock");
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0) << file;
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(InstanceLockTest, AKilledCopyNeverBlocksTheNext) {
  const pid_t holder = StartHoldingCopy();
  ASSERT_GT(holder, 0);
  EXPECT_FALSE(gamelib::AcquireSingleInstanceLock());
  EXPECT_FALSE(gamelib::AcquireSingleInstanceLock());  // a refusal leaves nothing behind
  Kill(holder);
  EXPECT_TRUE(gamelib::AcquireSingleInstanceLock());
}

TEST_F(InstanceLockTest, ProgramsStartedByTheCopyDoNotInheritTheLock) {
  ASSERT_TRUE(gamelib::AcquireSingleInstanceLock());
  pid_t sleeper = -1;
  char arg0[] = "sleep";
  char arg1[] = "30";
  char* argv[] = {arg0, arg1, nullptr};
  ASSERT_EQ(posix_spawnp(&sleeper, "sleep", nullptr, nullptr, argv, environ), 0);
  gamelib::ReleaseSingleInstanceLock();
  EXPECT_TRUE(AnotherCopyCouldStart());  // the sleeping program holds nothing
  Kill(sleeper);
}

TEST_F(InstanceLockTest, PerUserFileInTheTemporaryFolderWithoutARuntimeFolder) {
  unsetenv("XDG_RUNTIME_DIR");
  setenv("TMPDIR", dir_.c_str(), 1);
  ASSERT_TRUE(gamelib::AcquireSingleInstanceLock());
  EXPECT_FALSE(AnotherCopyCouldStart());
  const fs::path file =
      dir_ / ("gamelib-" + ThisProgram() + "-" + std::to_string(geteuid()) + ".lock");
  EXPECT_TRUE(fs::is_regular_file(file)) << file;
  gamelib::ReleaseSingleInstanceLock();

  setenv("XDG_RUNTIME_DIR", "relative/dir", 1);  // not absolute: ignored
  ASSERT_TRUE(gamelib::AcquireSingleInstanceLock());
  EXPECT_FALSE(AnotherCopyCouldStart());
  EXPECT_FALSE(fs::exists("relative/dir"));
}

TEST_F(InstanceLockTest, APlantedSymlinkIsNotFollowed) {
  const fs::path file = dir_ / ("gamelib-" + ThisProgram() + ".lock");
  const fs::path target = dir_ / "victim";
  fs::create_symlink(target, file);
  // The copy runs (unguarded, with a message), and nothing is created through the link.
  EXPECT_TRUE(gamelib::AcquireSingleInstanceLock());
  EXPECT_FALSE(fs::exists(target));
}

}  // namespace
