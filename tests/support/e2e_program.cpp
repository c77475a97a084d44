// The real program started as a user starts it, for the end-to-end tests, and input through
// xdotool.
#include "e2e_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "test_paths.h"

// Spawns the program under test as a child process with a controlled environment and its output
// sent to a log, then reports how it ended. WaitForExit and KillNow are the two places that reap
// the child; both set reaped_ and status_, which keep later calls off a finished pid. Around this
// stand a temporary folder, a run folder made of links, and input sent through short xdotool
// processes that RunTool waits for.
extern char** environ;

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Runs a helper program to its end; its exit code, or -1 when it could not be run.
int RunTool(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // posix_spawnp wants writable char pointers, so argv points into this copy, which must stay
  // unchanged until the spawn.
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  // A signal arriving in the test process can interrupt the wait; without the retry the tool would
  // be left unreaped.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The offset keeps signals apart from exit codes, which end at 255: exit code 3 gives 3, SIGKILL
// (9) gives 1009.
int Decode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
  return kStillRunning;
}

}  // namespace

Scratch::Scratch() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/railway-e2e-XXXXXX";
  // mkdtemp replaces the X's in place, so pattern then holds the real name. On failure path_ stays
  // empty and the destructor removes nothing.
  if (mkdtemp(pattern.data())) path_ = pattern;
}

Scratch::~Scratch() {
  if (path_.empty()) return;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

Program::Program(const LaunchOptions& options) {
  const std::string lockDir =
      options.lockDir.empty() ? options.scratch + "/runtime" : options.lockDir;
  // The lock lives in XDG_RUNTIME_DIR; a folder of this test's own keeps copies started by
  // other tests running at the same time from counting as a second copy.
  mkdir(lockDir.c_str(), 0700);
  audioFile_ = options.audioFile.empty() ? options.scratch + "/audio.raw" : options.audioFile;
  logFile_ = options.scratch + "/" + options.logName;

  std::vector<std::string> env;
  // Inherited settings are dropped rather than followed by a second entry, since getenv usually
  // finds the first of two. SDL_DISKAUDIODELAY gets no new value, so a value set in the caller's
  // shell cannot change the pace.
  auto replaced = [](const std::string& entry) {
    for (const char* name :
         {"SDL_AUDIODRIVER=", "SDL_DISKAUDIOFILE=", "SDL_DISKAUDIODELAY=", "XDG_RUNTIME_DIR="}) {
      if (entry.rfind(name, 0) == 0) return true;
    }
    return false;
  };
  for (char** e = environ; *e; ++e) {
    if (!replaced(*e)) env.push_back(*e);
  }
  // The disk driver writes the mix to a file and waits a period's time after each write, so
  // the file grows at about the pace a sound card would play it.
  env.push_back("SDL_AUDIODRIVER=disk");
  env.push_back("SDL_DISKAUDIOFILE=" + audioFile_);
  env.push_back("XDG_RUNTIME_DIR=" + lockDir);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::string binary = testpaths::Binary();
  std::vector<char*> argv = {binary.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // O_APPEND lets copies that share a log name add to it without overwriting each other.
  posix_spawn_file_actions_addopen(&actions, 1, logFile_.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                   0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // Actions run in the order added: the log is opened before the folder changes, so a relative log
  // path is resolved from the test's own folder.
  posix_spawn_file_actions_addchdir_np(&actions, options.workingDir.c_str());
  pid_t pid = -1;
  if (posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
    pid_ = pid;
  }
  posix_spawn_file_actions_destroy(&actions);
}

Program::~Program() { KillNow(); }

// Polls every 10 ms without blocking. A program that never started also gives kStillRunning;
// Started() tells the two apart.
int Program::WaitForExit(int timeoutMs) {
  if (pid_ <= 0) return kStillRunning;
  if (reaped_) return status_;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    const pid_t got = waitpid(pid_, &status, WNOHANG);
    if (got == pid_) {
      reaped_ = true;
      status_ = Decode(status);
      return status_;
    }
    // Tested after waitpid, so a timeout of 0 still makes one check, which Running() relies on.
    if (std::chrono::steady_clock::now() >= deadline) return kStillRunning;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool Program::Running() { return pid_ > 0 && WaitForExit(0) == kStillRunning; }

void Program::Signal(int signal) {
  // Once reaped, the pid may belong to another process.
  if (pid_ > 0 && !reaped_) kill(pid_, signal);
}

// SIGKILL cannot be caught, so the blocking wait needs no timeout. If the program had already
// ended unreaped, its own exit status is kept.
void Program::KillNow() {
  if (pid_ <= 0 || reaped_) return;
  kill(pid_, SIGKILL);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
  status_ = Decode(status);
}

std::string Program::Log() const {
  std::ifstream in(logFile_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Stops at the first error and leaves what was made so far. An existing link is an error, so a
// repeated name or a second call on the same dir gives false. `from` should be absolute, because a
// relative link target is resolved from the link's own folder.
bool MakeRunDir(const std::string& dir, const std::string& from,
                const std::vector<std::string>& soundFiles) {
  std::error_code error;
  fs::create_directories(dir + "/sound", error);
  if (error) return false;
  fs::create_directory_symlink(from + "/model", dir + "/model", error);
  if (error) return false;
  for (const std::string& name : soundFiles) {
    fs::create_symlink(from + "/sound/" + name, dir + "/sound/" + name, error);
    if (error) return false;
  }
  return true;
}

bool XdotoolAvailable() { return RunTool({"xdotool", "version"}) == 0; }

bool FocusAndPoint(unsigned long window) {
  const std::string id = std::to_string(window);
  // Half of 1024 x 768; --sync makes xdotool wait until the focus has changed, so keys sent next
  // reach this window.
  return RunTool({"xdotool", "mousemove", "--window", id, "512", "384"}) == 0 &&
         RunTool({"xdotool", "windowfocus", "--sync", id}) == 0;
}

// The key stays down after the xdotool process ends, until KeyUp releases it.
bool KeyDown(const std::string& key) { return RunTool({"xdotool", "keydown", key}) == 0; }
bool KeyUp(const std::string& key) { return RunTool({"xdotool", "keyup", key}) == 0; }
bool Click(int button) { return RunTool({"xdotool", "click", std::to_string(button)}) == 0; }

}  // namespace e2e
