// The real program started as a user starts it, for the end-to-end tests: its own process, a
// working folder, a private lock folder and SDL's disk audio driver, plus input through xdotool.
//
//   e2e::Scratch scratch;                      // a temporary folder, removed at the end
//   e2e::Program p(e2e::LaunchOptions{scratch.Path(), testpaths::RunDir()});
//   unsigned long w = testxvfb::FindWindowByName("ソラヴェル", 20000);
//   e2e::KeyDown("F1"); ... e2e::KeyUp("F1");
//   int code = p.WaitForExit(10000);           // the exit status, -1000 when still running
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace e2e {

// A fresh folder under $TMPDIR (or /tmp); removed with everything in it when the object goes.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct LaunchOptions {
  std::string scratch;     // where the lock folder, the audio file and the output log go
  std::string workingDir;  // the program's working folder (model/ and sound/ inside)
  std::string lockDir;     // XDG_RUNTIME_DIR for the program; "" = <scratch>/runtime
  std::string audioFile;   // SDL_DISKAUDIOFILE; "" = <scratch>/audio.raw
  std::string logName = "program.log";  // stdout and stderr, in the scratch folder
};

// The exit status WaitForExit gives while the program still runs.
inline constexpr int kStillRunning = -1000;

// One running copy of the program. Killed (SIGKILL) and reaped when the object goes, so a
// failed test leaves nothing behind.
class Program {
 public:
  explicit Program(const LaunchOptions& options);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // Waits up to timeoutMs for the process to end. Its exit code as the program returned it
  // (0..255), 1000 + the signal number when a signal ended it, kStillRunning otherwise.
  int WaitForExit(int timeoutMs);
  bool Running();
  void Signal(int signal);  // no effect once the process has been reaped
  void KillNow();           // SIGKILL and reap
  const std::string& AudioFile() const { return audioFile_; }
  std::string Log() const;  // what the program wrote to stdout and stderr so far

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = kStillRunning;
  std::string audioFile_;
  std::string logFile_;
};

// A working folder of symbolic links into `from` (normally testpaths::RunDir()): model/ as a
// whole, and sound/ as a folder of its own holding links to only the named sound files, so a
// test hears nothing but the sounds it listens for.
bool MakeRunDir(const std::string& dir, const std::string& from,
                const std::vector<std::string>& soundFiles);

// Input through xdotool (XTEST: the events reach the window with the keyboard focus, as a
// user's would). Keys use xdotool's key names ("F1", "Escape", "space", "Right", "z").
bool FocusAndPoint(unsigned long window);  // pointer to the window's middle and focus on it
bool KeyDown(const std::string& key);
bool KeyUp(const std::string& key);
bool Click(int button);  // 4: wheel away from the user, 5: towards
bool XdotoolAvailable();

}  // namespace e2e
