// Runs one DOS program of the tests (tests/dos/) under Debian's dosbox, as a
// board's own software runs beside the program: headless (SDL's dummy video
// and audio, no sound), a home and a configuration of its own in a scratch
// directory, the board directory as drive C: and the program's directory as
// D:, the program started from the autoexec with C: current, and DOSBox
// ended by the autoexec's `exit`. The DOS side speaks to the test through
// marker files on C: (HELD.FLG, DONE.FLG, ERR.FLG). A DOSBox that is missing,
// crashes or never reaches the program fails the test with its own output,
// never skips it.
#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "common/test_dir.h"

namespace dosbox {

using namespace std::chrono_literals;

// Paths the build passes in; empty when the build did not find them.
#ifdef QM_DOSBOX
inline const std::string kDosBox = QM_DOSBOX;
#else
inline const std::string kDosBox;
#endif
#ifdef QM_DOSHOLD
inline const std::string kDosHold = QM_DOSHOLD;
#endif
#ifdef QM_DOSCOPY
inline const std::string kDosCopy = QM_DOSCOPY;
#endif
#ifdef QM_DOSAPP
inline const std::string kDosApp = QM_DOSAPP;
#endif
#ifdef QM_DOSNAME
inline const std::string kDosName = QM_DOSNAME;
#endif

// How long DOSBox gets to reach the DOS program: it starts in under a
// second when idle, slower beside a full parallel test run.
inline constexpr std::chrono::milliseconds kStartTimeout = 20s;

class Run {
 public:
  Run() = default;
  ~Run();  // kills a DOSBox still running
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // Start DOSBox on board_dir as C: running the .COM at program (a host
  // path, its name 8.3) with args as its command tail. The pid of DOSBox, or
  // -1 when it could not even be started (the next wait says why).
  pid_t Start(const std::filesystem::path& board_dir, const std::filesystem::path& program, const std::string& args);

  // Wait until the DOS side has made the file name on C:. Fails, with
  // DOSBox's output, when DOSBox ends first or the time runs out.
  ::testing::AssertionResult WaitForFile(const std::string& name, std::chrono::milliseconds timeout = kStartTimeout);

  // Wait for DOSBox to end: its exit status (128+signal when a signal ended
  // it), or -1 when it still runs after timeout (it is then killed).
  int WaitExit(std::chrono::milliseconds timeout = kStartTimeout);

  // The DOS program's errorlevel as the autoexec saw it, 0 to 9 (9 for 9 and
  // over); -1 before the program has ended.
  int ErrorLevel() const;

  bool Running();

  // DOSBox has a descriptor open on the host file at path (the same device
  // and inode, whatever the name it was opened by).
  bool HasOpen(const std::filesystem::path& path) const;

  // For failure messages: the dosbox used, its state, its output so far.
  std::string Report() const;

 private:
  void Reap(int status);

  TestDir scratch_;  // the configuration, DOSBox's home, its output, drive E:
  std::filesystem::path board_;
  pid_t pid_ = -1;
  int status_ = -1;  // set once DOSBox has ended
};

}  // namespace dosbox
