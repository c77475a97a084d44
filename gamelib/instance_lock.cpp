// Refusal of a second running copy: an exclusive flock on a per-user lock file. The kernel
// drops the lock with the last descriptor, so a copy that crashed or was killed never blocks
// the next one.
//
// The lock file is "$XDG_RUNTIME_DIR/gamelib-<program>.lock", or, without a usable
// XDG_RUNTIME_DIR, "<temporary folder>/gamelib-<program>-<uid>.lock" (the temporary folder is
// $TMPDIR, else /tmp); <program> is the running executable's file name. The file is left in
// place on release: removing it would let a starting copy lock a file nobody else can find.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "internal.h"

namespace {

int g_lockFd = -1;

std::string ProgramName() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "program";
  path[n] = 0;
  const char* slash = std::strrchr(path, '/');
  std::string name = slash ? slash + 1 : path;
  if (name.empty()) name = "program";
  if (name.size() > 64) name.resize(64);
  return name;
}

std::string LockPath() {
  const std::string program = ProgramName();
  // A relative or empty XDG_RUNTIME_DIR is to be ignored, as the base directory rules say.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    return std::string(runtime) + "/gamelib-" + program + ".lock";
  }
  const char* tmp = std::getenv("TMPDIR");
  const std::string folder = (tmp != nullptr && tmp[0] == '/') ? tmp : "/tmp";
  return folder + "/gamelib-" + program + "-" + std::to_string(geteuid()) + ".lock";
}

}  // namespace

namespace gamelib {

bool AcquireSingleInstanceLock() {
  if (g_lockFd >= 0) return true;  // this copy holds it already
  const std::string path = LockPath();
  // O_NOFOLLOW: in a shared temporary folder another user could plant a symlink there.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
    // Without a lock file of our own nothing can tell copies apart; refusing to start would
    // punish the user for a broken folder, so this copy runs unguarded.
    std::fprintf(stderr,
                 "gamelib: cannot use the lock file %s (%s); a second copy is not refused\n",
                 path.c_str(), fd < 0 ? std::strerror(errno) : "not a file of this user");
    if (fd >= 0) close(fd);
    return true;
  }
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int error = errno;
    close(fd);
    if (error == EWOULDBLOCK) return false;  // another copy holds it
    std::fprintf(stderr, "gamelib: cannot lock %s (%s); a second copy is not refused\n",
                 path.c_str(), std::strerror(error));
    return true;
  }
  g_lockFd = fd;
  return true;
}

void ReleaseSingleInstanceLock() {
  if (g_lockFd < 0) return;
  close(g_lockFd);  // drops the lock
  g_lockFd = -1;
}

}  // namespace gamelib
