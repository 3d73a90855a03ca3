// The pseudo-terminal harness: the child gets the pty's slave as its
// controlling terminal, the parent feeds everything the child writes into a
// libvterm screen and forwards libvterm's answers to queries back.
#include "pty_harness.h"

#include "other_user.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline, never negative.
milliseconds Left(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
  return std::max(left, milliseconds{0});
}

// Append one code point as UTF-8.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Strings kept alive with a null-terminated pointer array over them, for exec.
struct CStrings {
  std::vector<std::string> items;
  std::vector<char*> pointers;
  char** Get() {
    pointers.clear();
    for (std::string& s : items) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers.data();
  }
};

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

// In the child after fork: report errno to the parent and leave.
[[noreturn]] void ChildFail(int report_fd) {
  int err = errno;
  ssize_t ignored = write(report_fd, &err, sizeof err);
  (void)ignored;
  _exit(127);
}

// In the child: signals as a freshly started program expects them, and no
// core files from the crash tests.
void ResetSignals() {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGWINCH, SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU})
    signal(sig, SIG_DFL);
  rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
}

// In the child, the session leader: fork the program's process, give it a
// process group of its own and the terminal's foreground, tell the parent
// its pid, and wait for it as a job-control shell does (stops do not end the
// wait), then end as it ended. Returns only in the program's process.
void RunAsJob(int report_fd, int pid_fd) {
  pid_t job = fork();
  if (job < 0) ChildFail(report_fd);
  if (job == 0) {
    close(pid_fd);
    setpgid(0, 0);
    signal(SIGTTOU, SIG_IGN);  // it is not yet in the foreground
    if (tcsetpgrp(STDIN_FILENO, getpid()) < 0) ChildFail(report_fd);
    return;
  }
  setpgid(job, job);
  close(report_fd);
  ssize_t ignored = write(pid_fd, &job, sizeof job);
  (void)ignored;
  close(pid_fd);
  int status = 0;
  while (waitpid(job, &status, WUNTRACED) != job || WIFSTOPPED(status)) {
  }
  if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
  signal(WTERMSIG(status), SIG_DFL);
  raise(WTERMSIG(status));
  _exit(128 + WTERMSIG(status));
}

// A pipe whose reading end is already closed, for a standard output that
// nobody reads; returns its writing end.
int BrokenPipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) < 0) Fail("pipe2");
  close(fds[0]);
  return fds[1];
}

}  // namespace

std::map<std::string, std::string> TerminalEnv() {
  return {{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}, {"PATH", "/usr/bin:/bin"}};
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

std::string DescribeModeDifference(const termios& a, const termios& b) {
  std::ostringstream out;
  out << std::hex;
  auto flag = [&](const char* name, tcflag_t x, tcflag_t y) {
    if (x != y) out << name << " 0x" << x << " -> 0x" << y << "; ";
  };
  flag("c_iflag", a.c_iflag, b.c_iflag);
  flag("c_oflag", a.c_oflag, b.c_oflag);
  flag("c_lflag", a.c_lflag, b.c_lflag);
  flag("c_cflag", a.c_cflag, b.c_cflag);
  for (size_t i = 0; i < NCCS; ++i) {
    if (a.c_cc[i] != b.c_cc[i]) out << "c_cc[" << std::dec << i << std::hex << "] changed; ";
  }
  return out.str();
}

PtyProgram::PtyProgram(const PtyOptions& options) : cols_(options.cols), rows_(options.rows) {
  SetUpTerminal();
  try {
    StartChild(options);
  } catch (...) {  // no destructor runs for a constructor that throws
    vterm_free(vt_);
    if (master_ >= 0) close(master_);
    throw;
  }
}

PtyProgram::~PtyProgram() {
  if (pid_ > 0 && !reaped_) {
    if (program_pid_ != pid_) kill(program_pid_, SIGKILL);
    kill(pid_, SIGKILL);
    Reap(true);
  }
  if (vt_ != nullptr) vterm_free(vt_);
  if (master_ >= 0) close(master_);
}

// The terminal the child draws on: UTF-8, reset before any byte arrives,
// answering queries through the pty, reporting bells, modes and scrolling.
void PtyProgram::SetUpTerminal() {
  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, 1);
  callbacks_.settermprop = &PtyProgram::OnTermProp;
  callbacks_.bell = &PtyProgram::OnBell;
  callbacks_.sb_pushline = &PtyProgram::OnPushLine;
  vterm_screen_set_callbacks(screen_, &callbacks_, this);
  vterm_screen_reset(screen_, 1);
  vterm_output_set_callback(vt_, &PtyProgram::OnOutput, this);
}

// Open the pty, note its modes, fork, and in the child make the slave the
// controlling terminal before exec. Exec failures come back through a pipe.
void PtyProgram::StartChild(const PtyOptions& options) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(cols_);
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) < 0) Fail("openpty");
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  if (tcgetattr(master_, &start_modes_) < 0) Fail("tcgetattr");

  CStrings argv, envp;
  argv.items.push_back(options.uid >= 0 ? e2e::ProgramForAnyUser(options.program) : options.program);
  argv.items.insert(argv.items.end(), options.args.begin(), options.args.end());
  for (const auto& [name, value] : options.env) envp.items.push_back(name + "=" + value);
  char** argv_p = argv.Get();
  char** envp_p = envp.Get();

  int out_fd = -1;
  if (!options.stdout_file.empty()) {
    out_fd = open(options.stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out_fd < 0) Fail("open " + options.stdout_file);
  }
  int err_fd = -1;
  if (!options.stderr_file.empty()) {
    err_fd = open(options.stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (err_fd < 0) Fail("open " + options.stderr_file);
  }
  int report[2];
  if (pipe2(report, O_CLOEXEC) < 0) Fail("pipe2");

  if (options.stdout_broken_pipe) out_fd = BrokenPipe();
  int job_pid[2];  // under job control: the program's pid, from its session leader
  if (pipe2(job_pid, O_CLOEXEC) < 0) Fail("pipe2");

  pid_ = fork();
  if (pid_ < 0) Fail("fork");
  if (pid_ == 0) {
    close(master_);
    close(report[0]);
    close(job_pid[0]);
    if (login_tty(slave) < 0) ChildFail(report[1]);
    if (options.job_control) RunAsJob(report[1], job_pid[1]);
    if (out_fd >= 0 && dup2(out_fd, STDOUT_FILENO) < 0) ChildFail(report[1]);
    if (err_fd >= 0 && dup2(err_fd, STDERR_FILENO) < 0) ChildFail(report[1]);
    if (options.umask >= 0) umask(static_cast<mode_t>(options.umask));
    if (options.file_size_limit >= 0) {
      rlimit limit{static_cast<rlim_t>(options.file_size_limit), static_cast<rlim_t>(options.file_size_limit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) < 0) ChildFail(report[1]);
    }
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) < 0) ChildFail(report[1]);
    if (options.uid >= 0 && !e2e::BecomeUser(options.uid, options.groups)) ChildFail(report[1]);
    ResetSignals();
    execve(argv_p[0], argv_p, envp_p);
    ChildFail(report[1]);
  }

  close(slave);
  if (out_fd >= 0) close(out_fd);
  if (err_fd >= 0) close(err_fd);
  close(report[1]);
  close(job_pid[1]);
  program_pid_ = pid_;
  if (options.job_control) {
    pid_t job = -1;
    if (read(job_pid[0], &job, sizeof job) == sizeof job) program_pid_ = job;
  }
  close(job_pid[0]);
  int child_errno = 0;
  ssize_t got;
  do {
    got = read(report[0], &child_errno, sizeof child_errno);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got > 0) {
    Reap(true);
    errno = child_errno;
    Fail("starting " + options.program);
  }
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

void PtyProgram::OnOutput(const char* bytes, size_t len, void* self) {
  static_cast<PtyProgram*>(self)->WriteMaster(std::string_view(bytes, len));
}

int PtyProgram::OnTermProp(VTermProp prop, VTermValue* value, void* self) {
  auto* p = static_cast<PtyProgram*>(self);
  if (prop == VTERM_PROP_CURSORVISIBLE) p->cursor_visible_ = value->boolean != 0;
  if (prop == VTERM_PROP_ALTSCREEN && value->boolean) p->alt_screen_used_ = true;
  return 1;
}

int PtyProgram::OnBell(void* self) {
  ++static_cast<PtyProgram*>(self)->bells_;
  return 1;
}

int PtyProgram::OnPushLine(int, const VTermScreenCell*, void* self) {
  ++static_cast<PtyProgram*>(self)->scrolled_off_;
  return 1;
}

// Write to the master, waiting while the pty's input buffer is full. Reading
// is not possible here (this may run inside libvterm), so the wait is bounded.
void PtyProgram::WriteMaster(std::string_view bytes) {
  auto deadline = Clock::now() + kDefaultTimeout;
  while (!bytes.empty()) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) Fail("write to pty");
    if (Clock::now() >= deadline) throw std::runtime_error("the program does not read its terminal");
    pollfd pfd{master_, POLLOUT, 0};
    poll(&pfd, 1, 20);
  }
}

void PtyProgram::Send(std::string_view bytes) { WriteMaster(bytes); }

void PtyProgram::Scribble(std::string_view bytes) {
  Pump(milliseconds{50});  // what the program sent comes first
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

// Wait up to timeout for output and interpret all that is there; true when
// anything came. A closed slave side marks the master closed.
bool PtyProgram::PumpOnce(milliseconds timeout) {
  if (master_closed_) return false;
  pollfd pfd{master_, POLLIN, 0};
  int ready = poll(&pfd, 1, static_cast<int>(timeout.count()));
  if (ready <= 0) return false;
  bool any = false;
  char buf[4096];
  for (;;) {
    ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) {
      bytes_received_ += n;
      received_.append(buf, static_cast<size_t>(n));
      vterm_input_write(vt_, buf, static_cast<size_t>(n));
      any = true;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      if (n == 0 || errno != EAGAIN) master_closed_ = true;
      return any;
    }
  }
}

void PtyProgram::Pump(milliseconds duration) {
  auto deadline = Clock::now() + duration;
  while (!master_closed_ && Clock::now() < deadline) PumpOnce(Left(deadline));
}

// After the child has ended: read what is still in the pty until it closes.
void PtyProgram::Drain(milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  while (!master_closed_ && Clock::now() < deadline) PumpOnce(std::min(Left(deadline), milliseconds{50}));
}

::testing::AssertionResult PtyProgram::WaitUntil(const std::function<bool()>& predicate, milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    if (predicate()) return ::testing::AssertionSuccess();
    if (Clock::now() >= deadline) break;
    if (master_closed_) {
      std::this_thread::sleep_for(milliseconds{5});
    } else {
      PumpOnce(std::min(Left(deadline), milliseconds{50}));
    }
  }
  return ::testing::AssertionFailure() << "condition not met within " << timeout.count() << " ms"
                                       << (Running() ? "" : " (program ended)") << "; the screen:\n"
                                       << ScreenText();
}

::testing::AssertionResult PtyProgram::WaitForText(int row, std::string_view text, milliseconds timeout) {
  ::testing::AssertionResult result = WaitUntil([&] { return RowText(row).find(text) != std::string::npos; }, timeout);
  if (!result) result << "\nwanted on row " << row << ": \"" << text << "\"";
  return result;
}

ScreenCell PtyProgram::Cell(int col, int row) const {
  if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return ScreenCell{" "};
  VTermScreenCell raw{};
  vterm_screen_get_cell(screen_, VTermPos{row, col}, &raw);
  ScreenCell cell;
  if (raw.chars[0] == 0) cell.text = " ";
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && raw.chars[i] != 0; ++i) {
    if (raw.chars[i] != static_cast<uint32_t>(-1)) AppendUtf8(cell.text, raw.chars[i]);
  }
  cell.fg_default = VTERM_COLOR_IS_DEFAULT_FG(&raw.fg);
  cell.bg_default = VTERM_COLOR_IS_DEFAULT_BG(&raw.bg);
  if (!cell.fg_default && VTERM_COLOR_IS_INDEXED(&raw.fg)) cell.fg = raw.fg.indexed.idx;
  if (!cell.bg_default && VTERM_COLOR_IS_INDEXED(&raw.bg)) cell.bg = raw.bg.indexed.idx;
  cell.bold = raw.attrs.bold != 0;
  return cell;
}

std::string PtyProgram::TextAt(int col, int row, int len) const {
  std::string text;
  for (int c = col; c < col + len && c < cols_; ++c) text += Cell(c, row).text;
  return text;
}

std::string PtyProgram::RowText(int row) const { return TextAt(0, row, cols_); }

std::string PtyProgram::ScreenText() const {
  std::string text;
  for (int r = 0; r < rows_; ++r) text += RowText(r) + "|\n";
  return text;
}

int PtyProgram::FindRow(std::string_view text) const {
  for (int r = 0; r < rows_; ++r) {
    if (RowText(r).find(text) != std::string::npos) return r;
  }
  return -1;
}

CursorPos PtyProgram::Cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return CursorPos{pos.col, pos.row};
}

// Tell the pty its new size (the kernel sends SIGWINCH) and resize the screen.
void PtyProgram::Resize(int cols, int rows) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  if (ioctl(master_, TIOCSWINSZ, &size) < 0) Fail("TIOCSWINSZ");
  vterm_set_size(vt_, rows, cols);
  cols_ = cols;
  rows_ = rows;
}

void PtyProgram::Signal(int sig) {
  if (!reaped_ && kill(program_pid_, sig) < 0) Fail("kill");
}

// The state letter of /proc/PID/stat, after the command name in parentheses.
bool PtyProgram::Stopped() const {
  std::ifstream stat("/proc/" + std::to_string(program_pid_) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  size_t close_paren = text.rfind(')');
  return close_paren != std::string::npos && close_paren + 2 < text.size() && text[close_paren + 2] == 'T';
}

// Collect the child's status if it has ended (or wait for it); true once ended.
bool PtyProgram::Reap(bool block) {
  if (reaped_) return true;
  int status = 0;
  pid_t got;
  do {
    got = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (got < 0 && errno == EINTR);
  if (got != pid_) return false;
  reaped_ = true;
  ended_by_signal_ = WIFSIGNALED(status);
  exit_status_ = ended_by_signal_ ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  return true;
}

bool PtyProgram::Running() { return !Reap(false); }

int PtyProgram::WaitExit(milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  while (!Reap(false)) {
    if (Clock::now() >= deadline) return -1;
    if (master_closed_) {
      std::this_thread::sleep_for(milliseconds{5});
    } else {
      PumpOnce(std::min(Left(deadline), milliseconds{20}));
    }
  }
  Drain(milliseconds{1000});
  return exit_status_;
}

int PtyProgram::WaitExitWithoutReading(milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  while (!Reap(false)) {
    if (Clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(milliseconds{5});
  }
  return exit_status_;
}

termios PtyProgram::TermiosOfMaster() const {
  termios modes{};
  if (tcgetattr(master_, &modes) < 0) Fail("tcgetattr");
  return modes;
}
