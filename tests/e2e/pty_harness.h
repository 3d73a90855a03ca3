// Runs a real program on a pseudo-terminal and reads its screen through
// libvterm, so end-to-end tests see cells, colours and the cursor as a
// terminal would, and can type keys, resize and signal the program.
#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>
#include <vterm.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

using std::chrono::milliseconds;

inline constexpr milliseconds kDefaultTimeout{5000};

struct PtyOptions {
#ifdef QM_BINARY
  std::string program = QM_BINARY;
#else
  std::string program;
#endif
  std::vector<std::string> args;           // argv[1..]
  std::map<std::string, std::string> env;  // the child's whole environment
  std::string cwd;                         // empty: the test's own
  bool stdout_broken_pipe = false;         // stdout a pipe whose reader is gone, as in `prog | true`
  // Run the program in a process group of its own in the terminal's
  // foreground, under a session leader that waits for it, as a shell with
  // job control does; only then do stop signals stop it.
  bool job_control = false;
  int cols = 80;
  int rows = 25;
  std::string stdout_file;    // empty: stdout stays on the pty
  std::string stderr_file;    // empty: stderr stays on the pty
  int umask = -1;             // the child's umask; -1: inherited
  long file_size_limit = -1;  // RLIMIT_FSIZE in bytes; -1: inherited
  int uid = -1;               // run as this user and group id (needs root); -1: as the test
  std::vector<gid_t> groups;  // with uid: the other groups it is in
};

// The environment every run starts from: a UTF-8 xterm.
std::map<std::string, std::string> TerminalEnv();

// One screen cell as the terminal holds it. Colour indices are ANSI (0-15,
// bright colours 8-15) and -1 when the colour is the terminal's default.
struct ScreenCell {
  std::string text;  // UTF-8, a blank for an empty cell
  int fg = -1;
  int bg = -1;
  bool fg_default = true;
  bool bg_default = true;
  bool bold = false;
};

struct CursorPos {
  int col = 0;
  int row = 0;
};

// True when the modes that matter for a terminal's user are the same.
bool SameModes(const termios& a, const termios& b);
// The differing mode fields of two termios, for a failure message.
std::string DescribeModeDifference(const termios& a, const termios& b);

class PtyProgram {
 public:
  // Start the program; throws std::runtime_error when it cannot be started.
  explicit PtyProgram(const PtyOptions& options);
  ~PtyProgram();
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  void Send(std::string_view bytes);
  // Bytes that someone else wrote to the terminal (a wall message, a shell
  // while the program was stopped): they reach the screen, not the program.
  void Scribble(std::string_view bytes);
  // Read and interpret output for this long (less if the pty closes).
  void Pump(milliseconds duration);
  // Pump until the predicate holds; the screen is in the message when it never does.
  ::testing::AssertionResult WaitUntil(const std::function<bool()>& predicate, milliseconds timeout = kDefaultTimeout);
  // Pump until the row (0-based) contains the text.
  ::testing::AssertionResult WaitForText(int row, std::string_view text, milliseconds timeout = kDefaultTimeout);

  // A whole row, 0-based, as UTF-8 with trailing blanks kept.
  std::string RowText(int row) const;
  // Len cells from (col, row), 0-based, as UTF-8.
  std::string TextAt(int col, int row, int len) const;
  // Every row, one per line, for messages.
  std::string ScreenText() const;
  // The first row holding the text, or -1.
  int FindRow(std::string_view text) const;
  ScreenCell Cell(int col, int row) const;
  CursorPos Cursor() const;
  bool CursorVisible() const { return cursor_visible_; }
  bool AltScreenUsed() const { return alt_screen_used_; }
  int Bells() const { return bells_; }
  // Lines the terminal scrolled off its top.
  int ScrolledOffLines() const { return scrolled_off_; }
  long BytesReceived() const { return bytes_received_; }
  // Every byte the program sent, as it came.
  const std::string& Received() const { return received_; }
  int Cols() const { return cols_; }
  int Rows() const { return rows_; }

  void Resize(int cols, int rows);
  void Signal(int sig);
  bool Running();
  // The exit status, 128+signal when a signal ended it, -1 on timeout.
  int WaitExit(milliseconds timeout = kDefaultTimeout);
  // The same without reading the terminal meanwhile, as a stalled link would.
  int WaitExitWithoutReading(milliseconds timeout);
  // The program is stopped (by a stop signal).
  bool Stopped() const;
  bool EndedBySignal() const { return ended_by_signal_; }
  pid_t Pid() const { return program_pid_; }

  // The pty's modes now, and as they were before the program started.
  termios TermiosOfMaster() const;
  const termios& TermiosAtStart() const { return start_modes_; }

 private:
  static void OnOutput(const char* bytes, size_t len, void* self);
  static int OnTermProp(VTermProp prop, VTermValue* value, void* self);
  static int OnBell(void* self);
  static int OnPushLine(int cols, const VTermScreenCell* cells, void* self);

  void StartChild(const PtyOptions& options);
  void SetUpTerminal();
  bool PumpOnce(milliseconds timeout);
  void Drain(milliseconds timeout);
  bool Reap(bool block);
  void WriteMaster(std::string_view bytes);

  int master_ = -1;
  pid_t pid_ = -1;          // our child: the program, or its session leader under job control
  pid_t program_pid_ = -1;  // the program itself
  bool reaped_ = false;
  bool master_closed_ = false;
  int exit_status_ = -1;
  bool ended_by_signal_ = false;
  int cols_;
  int rows_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  termios start_modes_{};
  long bytes_received_ = 0;
  std::string received_;
  int bells_ = 0;
  int scrolled_off_ = 0;
  bool cursor_visible_ = true;
  bool alt_screen_used_ = false;
};
