/*
 * Starts DOSBox as a child process and lets a test follow it from outside. Start writes a
 * configuration whose autoexec runs the DOS program, then forks; after that the marker files on
 * the board, the files on drive E: and /proc tell how far things have come. pid_ and status_ carry
 * the state between the methods: a positive pid_ with a negative status_ means a child not yet
 * waited for, and whichever method collects it records the result through Reap. When Start gives
 * up early, the reason goes into dosbox.out, where Report picks it up.
 */
#include "dosbox_runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "common/board_fixture.h"

namespace dosbox {

namespace fs = std::filesystem;

namespace {

// What is left out is left out for speed and quiet: no sound devices, no
// ports, no extended memory, no keyboard layout files looked for. A DOS
// program of the tests halts between timer ticks while it waits, so a fixed
// small number of cycles leaves DOSBox next to idle then (about 1 % of a core,
// against the whole core that cycles=max would burn on a busy program).
std::string Configuration(const fs::path& board, const fs::path& program, const std::string& args,
                          const fs::path& drive_e) {
  std::ostringstream conf;
  conf << "[sdl]\nfullscreen=false\noutput=surface\n"
          "[dosbox]\nmachine=svga_s3\nmemsize=4\n"
          "[render]\nframeskip=10\n"
          "[cpu]\ncore=normal\ncycles=fixed 3000\n"
          "[mixer]\nnosound=true\n"
          "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
          "[sblaster]\nsbtype=none\noplmode=none\n"
          "[gus]\ngus=false\n"
          "[midi]\nmpu401=none\nmididevice=none\n"
          "[joystick]\njoysticktype=none\n"
          "[serial]\nserial1=disabled\nserial2=disabled\nserial3=disabled\nserial4=disabled\n"
          "[dos]\nxms=false\nems=false\numb=false\nkeyboardlayout=none\n"
          "[ipx]\nipx=false\n"
          "[autoexec]\n";
  // These lines are the body of [autoexec], so that section has to stay last in the text above.
  // Drive E: lies in the scratch directory, which keeps the result files off the board under test.
  conf << "mount c \"" << board.string() << "\"\n";
  conf << "mount d \"" << program.parent_path().string() << "\"\n";
  conf << "mount e \"" << drive_e.string() << "\"\n";
  conf << "c:\n";
  conf << "d:\\" << program.filename().string() << " " << args << "\n";
  // `if errorlevel N` holds for N and over, so the last one that writes
  // leaves the errorlevel itself (up to 9).
  for (int level = 1; level <= 9; ++level)
    conf << "if errorlevel " << level << " echo " << level << " >e:\\LEVEL.TXT\n";
  // Written after the level lines, so its presence means that the program has ended and LEVEL.TXT
  // is final.
  conf << "echo ended >e:\\ENDED.TXT\n";
  conf << "exit\n";
  return conf.str();
}

// The child's side: a process group of its own (so the kill reaches
// everything it starts), no descriptor of the test's (which would show in
// HasOpen), the scratch directory as home and current directory.
[[noreturn]] void StartChild(const fs::path& scratch, const fs::path& conf, const fs::path& output) {
  setpgid(0, 0);
  int in = open("/dev/null", O_RDONLY);
  int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (in < 0 || out < 0) _exit(126);
  dup2(in, 0);
  dup2(out, 1);
  dup2(out, 2);
  // Comes after the dup2 calls, because it also closes the original in and out.
  for (int fd = 3; fd < 1024; ++fd) close(fd);
  if (chdir(scratch.c_str()) != 0) _exit(126);
  const std::string home = "HOME=" + (scratch / "home").string();
  std::vector<std::string> env_text = {home, "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "PATH=/usr/bin:/bin",
                                       "LANG=C"};
  // envp points into the strings of env_text, so that vector must be complete before this and stay
  // unchanged until execve.
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> argv = {const_cast<char*>(kDosBox.c_str()), const_cast<char*>("-conf"),
                             const_cast<char*>(conf.c_str()), nullptr};
  execve(kDosBox.c_str(), argv.data(), envp.data());
  // Reached when execve fails; descriptor 1 is dosbox.out by now, so Report shows the message.
  // _exit keeps the child from running the test process's exit handlers and flushing its copied
  // buffers.
  dprintf(1, "cannot run %s: %s\n", kDosBox.c_str(), strerror(errno));
  _exit(127);
}

}  // namespace

pid_t Run::Start(const fs::path& board_dir, const fs::path& program, const std::string& args) {
  // Set ahead of the early returns, since Report looks at the board even when nothing was started.
  board_ = board_dir;
  const fs::path output = scratch_ / "dosbox.out";
  if (kDosBox.empty()) {
    board::WriteBytes(output,
                      "dosbox is not installed: none was found when the tests were configured "
                      "(scripts/install-deps installs it)\n");
    return -1;
  }
  if (!fs::exists(program)) {
    board::WriteBytes(output, "the DOS program " + program.string() + " is not there: was it assembled?\n");
    return -1;
  }
  fs::create_directories(scratch_ / "home");
  fs::create_directories(scratch_ / "e");
  const fs::path conf = scratch_ / "dosbox.conf";
  // The configuration and the directories it mounts must exist before the fork, as the child may
  // read them at once.
  board::WriteBytes(conf, Configuration(board_dir, program, args, scratch_ / "e"));
  pid_ = fork();
  if (pid_ == 0) StartChild(scratch_.path(), conf, output);
  if (pid_ > 0) setpgid(pid_, pid_);  // both sides, so a kill right away finds the group
  return pid_;
}

Run::~Run() {
  // A child already waited for is left alone, because its pid may belong to another process by
  // now.
  if (pid_ > 0 && status_ < 0) {
    // The negative pid signals the whole process group.
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

// Both forms are 0 or more, which marks the child as ended: exit 3 gives 3, SIGKILL (9) gives 137.
void Run::Reap(int status) { status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

bool Run::Running() {
  if (pid_ <= 0 || status_ >= 0) return false;
  int status = 0;
  // WNOHANG returns 0 while the child lives. This call also collects an ended child, so asking
  // whether it runs can change status_.
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    Reap(status);
    return false;
  }
  return true;
}

::testing::AssertionResult Run::WaitForFile(const std::string& name, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  if (pid_ <= 0) return ::testing::AssertionFailure() << "DOSBox could not be started\n" << Report();
  for (;;) {
    // Looked at before the process, so a marker counts even if DOSBox has ended since. One left
    // from an earlier run would count too; callers reusing a board must remove it before Start.
    if (fs::exists(board_ / name)) return ::testing::AssertionSuccess();
    // Gives up at once instead of using up the timeout, unless ERR.FLG is the very file the caller
    // wants.
    if (name != "ERR.FLG" && fs::exists(board_ / "ERR.FLG"))
      return ::testing::AssertionFailure() << "the DOS program failed (ERR.FLG) before " << name << "\n" << Report();
    if (!Running())
      return ::testing::AssertionFailure() << "DOSBox ended before the DOS program made " << name << "\n" << Report();
    if (std::chrono::steady_clock::now() > deadline)
      return ::testing::AssertionFailure()
             << "the DOS program did not make " << name << " within " << timeout.count() << " ms\n"
             << Report();
    std::this_thread::sleep_for(10ms);
  }
}

int Run::WaitExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (Running()) {
    if (std::chrono::steady_clock::now() > deadline) {
      // This call returns -1, but Reap keeps the real end, normally 137, and a later WaitExit
      // returns that.
      kill(-pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
      Reap(status);
      return -1;
    }
    std::this_thread::sleep_for(10ms);
  }
  return status_;
}

int Run::ErrorLevel() const {
  if (!fs::exists(scratch_ / "e" / "ENDED.TXT")) return -1;
  // At errorlevel 0 none of the `if` lines holds and no level is written, so empty text means 0.
  // At 3 the lines for 1, 2 and 3 each overwrite the file, leaving 3.
  const std::string level = board::ReadBytes(scratch_ / "e" / "LEVEL.TXT");
  return level.empty() ? 0 : std::atoi(level.c_str());
}

bool Run::HasOpen(const fs::path& path) const {
  struct stat target {};
  if (pid_ <= 0 || stat(path.c_str(), &target) != 0) return false;
  // Lists the descriptors of the DOSBox process itself, not those of other processes in its group.
  const std::string fds = "/proc/" + std::to_string(pid_) + "/fd";
  DIR* dir = opendir(fds.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (dirent* entry = readdir(dir)) {
    struct stat open_file {};
    if (entry->d_name[0] == '.') continue;
    // stat follows the /proc link to the open file, so a file replaced under the same name does
    // not match the old descriptor. A descriptor closed in the meantime fails stat and is passed
    // over.
    if (stat((fds + "/" + entry->d_name).c_str(), &open_file) == 0 && open_file.st_dev == target.st_dev &&
        open_file.st_ino == target.st_ino)
      found = true;
  }
  closedir(dir);
  return found;
}

// Being const it cannot collect the child, so "still running" holds as of the last Running or
// WaitExit call.
std::string Run::Report() const {
  std::ostringstream report;
  report << "dosbox: " << (kDosBox.empty() ? "(none found)" : kDosBox) << "; ";
  if (pid_ <= 0)
    report << "not started";
  else if (status_ < 0)
    report << "pid " << pid_ << ", still running";
  else
    report << "pid " << pid_ << ", ended with status " << status_;
  // With board_ empty the path would be a bare ERR.FLG in the test's current directory.
  if (!board_.empty() && fs::exists(board_ / "ERR.FLG")) report << "; the DOS program left ERR.FLG";
  const int level = ErrorLevel();
  if (level >= 0) report << "; the DOS program's errorlevel " << level;
  report << "\nits output:\n" << board::ReadBytes(scratch_ / "dosbox.out");
  return report.str();
}

}  // namespace dosbox
