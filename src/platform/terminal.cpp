// The console device on /dev/tty: raw mode, the renderer's bytes out in one
// write per frame, keys in through the decoder, redraw on resize, and the
// terminal put back as it was on every way out.
#include "platform/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/locale.h"
#include "platform/process.h"
#include "platform/renderer.h"
#include "platform/signals.h"
#include "platform/terminfo.h"

namespace {

// Plain ANSI strings for a terminal type the terminfo database does not know.
TermCaps AnsiCaps() {
  return TermCaps{.cup = "\x1b[%i%p1%d;%p2%dH",
                  .clear = "\x1b[H\x1b[2J",
                  .sgr0 = "\x1b[0m",
                  .setaf = "\x1b[3%p1%dm",
                  .setab = "\x1b[4%p1%dm",
                  .bold = "\x1b[1m",
                  .civis = "\x1b[?25l",
                  .cnorm = "\x1b[?25h",
                  .bel = "\a",
                  .smacs = {},
                  .rmacs = {},
                  .acsc = {},
                  .cr = "\r",
                  .cuf1 = "\x1b[C",
                  .home = "\x1b[H",
                  .smkx = {},
                  .rmkx = {},
                  .enacs = {},
                  .colors = 8};
}

// The terminal type: $TERM, or xterm when unset.
std::string TermName() {
  const char* env = std::getenv("TERM");
  return env && *env ? env : "xterm";
}

// The capabilities of the terminal type, or the ANSI ones when the database
// does not know it or it cannot position the cursor.
void LoadCaps(int fd, TermCaps& caps, TerminfoKeys& keys) {
  if (LoadTerminfo(TermName(), fd, caps, keys) && !caps.cup.empty()) return;
  caps = AnsiCaps();
  keys.clear();
}

// Milliseconds on the monotonic clock.
int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

class Terminal : public ConsoleDevice {
 public:
  Terminal(int fd, const termios& saved, TermCaps caps, const TerminfoKeys& keys)
      : fd_(fd), saved_(saved), bel_(caps.bel.empty() ? "\a" : caps.bel),
        renderer_(std::move(caps)), decoder_(BuildKeyTable(keys, TermName())) {}
  ~Terminal() override {
    RunExitCleanup();
    SetExitCleanup(nullptr);
  }
  void Start();
  void Present(const CellGrid& grid, int col, int row) override;
  void Bell() override { ++bells_; }
  std::optional<PcKey> WaitKey() override;
  void DiscardTypeahead() override;

 private:
  void Restore();
  void Send(std::string_view bytes);
  void ApplyResize();
  bool AwaitInput();

  int fd_;
  termios saved_;
  std::string bel_;
  Renderer renderer_;
  KeyDecoder decoder_;
  std::deque<PcKey> keys_;
  CellGrid last_grid_{};
  int last_col_ = 0, last_row_ = 0;
  int bells_ = 0;
};

// Raw mode, signal handlers, the restore as exit cleanup, a cleared screen.
void Terminal::Start() {
  termios raw = saved_;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(fd_, TCSADRAIN, &raw);
  SetExitCleanup([this] { Restore(); });
  InstallSignalHandlers();
  Send(renderer_.Enter());
  ApplyResize();
}

// Put the modes, colours and cursor back as the shell expects them.
void Terminal::Restore() {
  WriteAllTo(fd_, renderer_.Leave());
  tcsetattr(fd_, TCSAFLUSH, &saved_);
}

// Send bytes in one go; a terminal that is gone counts as a hangup.
void Terminal::Send(std::string_view bytes) {
  if (!bytes.empty() && !WriteAllTo(fd_, bytes)) NoteSignal(SIGHUP);
}

// Show the grid, with any bells rung since the last frame.
void Terminal::Present(const CellGrid& grid, int col, int row) {
  last_grid_ = grid;
  last_col_ = col;
  last_row_ = row;
  std::string out = renderer_.Update(grid, col, row);
  for (; bells_ > 0; --bells_) out += bel_;
  Send(out);
}

// Take the terminal's current size, clear it and draw the last frame again.
void Terminal::ApplyResize() {
  winsize ws{};
  int cols = kScreenCols, rows = kScreenRows;
  if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    cols = ws.ws_col;
    rows = ws.ws_row;
  }
  renderer_.Resize(cols, rows);
  std::string out = renderer_.Clear();
  out += renderer_.Update(last_grid_, last_col_, last_row_);
  Send(out);
}

// The next key; empty when an ending signal came first or the terminal is gone.
std::optional<PcKey> Terminal::WaitKey() {
  for (;;) {
    if (!keys_.empty()) {
      PcKey key = keys_.front();
      keys_.pop_front();
      return key;
    }
    if (EndingSignal() != PendingSignal::None) return std::nullopt;
    if (TakeResize()) {
      ApplyResize();
      continue;
    }
    if (!AwaitInput()) return std::nullopt;
  }
}

// Wait for bytes (or the decoder's deadline) and decode them; false when the
// terminal has gone away, which is noted as a hangup.
bool Terminal::AwaitInput() {
  const int64_t deadline = decoder_.Deadline();
  const int timeout = deadline < 0 ? -1 : static_cast<int>(std::clamp<int64_t>(deadline - NowMs(), 0, INT_MAX));
  pollfd pfd[2] = {{fd_, POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}};
  const int ready = poll(pfd, pfd[1].fd >= 0 ? 2 : 1, timeout);
  if (ready < 0) return errno == EINTR;
  if (ready > 0 && pfd[1].revents != 0) {
    DrainSignalWake();  // the caller looks at the flags again
    return true;
  }
  std::vector<PcKey> decoded;
  if (ready == 0) {
    decoder_.Tick(NowMs(), decoded);
  } else {
    uint8_t buf[256];
    const ssize_t n = read(fd_, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) {
      NoteSignal(SIGHUP);
      return false;
    }
    decoder_.Feed(buf, static_cast<size_t>(n), NowMs(), decoded);
  }
  keys_.insert(keys_.end(), decoded.begin(), decoded.end());
  return true;
}

// Forget keys typed ahead, in the decoder and in the terminal's buffer.
void Terminal::DiscardTypeahead() {
  keys_.clear();
  decoder_.Reset();
  tcflush(fd_, TCIFLUSH);
}

}  // namespace

// The console on the controlling terminal, or null when there is none.
std::unique_ptr<ConsoleDevice> OpenTerminal() {
  const int fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return nullptr;
  termios saved{};
  if (tcgetattr(fd, &saved) != 0) {
    close(fd);
    return nullptr;
  }
  TermCaps caps;
  TerminfoKeys keys;
  LoadCaps(fd, caps, keys);
  caps.utf8 = LocaleIsUtf8();
  auto terminal = std::make_unique<Terminal>(fd, saved, std::move(caps), keys);
  terminal->Start();
  return terminal;
}
