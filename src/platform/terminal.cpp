// The console device on /dev/tty: raw mode, the renderer's bytes out in one
// write per frame, keys in through the decoder, redraw on resize, on Ctrl-L
// and after a stop, bracketed paste, and the terminal put back as it was on
// every way out, also when it has stopped reading.
#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/locale.h"
#include "platform/process.h"
#include "platform/renderer.h"
#include "platform/renderer_caps.h"
#include "platform/signals.h"
#include "platform/terminfo.h"
#include "platform/text.h"

namespace {

// Bracketed paste on and off: pasted text then comes between two markers.
constexpr std::string_view kPasteOn = "\x1b[?2004h", kPasteOff = "\x1b[?2004l";

// The paste mode's switch, both ways.
struct PasteMode {
  std::string on, off;
};

// Bracketed paste for a terminal that reads ANSI control sequences (its
// cursor addressing is one); a VT52 would print the switch as text.
PasteMode PasteModeOf(const TermCaps& caps) {
  if (!caps.cup.starts_with("\x1b[")) return {};
  return {std::string(kPasteOn), std::string(kPasteOff)};
}

// How often a busy program looks for a Ctrl-\ typed meanwhile.
constexpr int64_t kKeyboardPollMs = 10;
// How long a terminal may take no bytes at all, once the program is ending,
// before its output is given up.
constexpr int kStalledMs = 200;

// The bytes the crash and stop handlers send: colours, cursor, keypad and
// paste mode as the shell expects them.
std::string HandlerLeave(const TermCaps& caps) {
  return WithoutPadding(caps.sgr0) + WithoutPadding(caps.cnorm) + WithoutPadding(caps.rmkx) + PasteModeOf(caps).off;
}

// TERM as it may be shown in a message: at most 40 bytes, each one that is
// not printable ASCII as \xNN, so a hostile value cannot drive the terminal.
std::string Shown(std::string_view term) { return PrintableAscii(term.substr(0, 40)); }

// The terminal type, empty when TERM is unset.
std::string TermType() {
  const char* term = std::getenv("TERM");
  return term ? term : "";
}

// Why the terminal type cannot be used, or empty when it can: the caps are
// then loaded, and the entry current for its keys later.
std::string CheckTermType(int fd, TermCaps& caps) {
  const std::string term = TermType();
  const std::string advice = " (for instance TERM=xterm-256color) and start qmparcel again.\n";
  if (term.empty())
    return "qmparcel: TERM is not set, so the type of this terminal is unknown: set TERM to it" + advice;
  if (!LoadTerminfoCaps(term, fd, caps))
    return "qmparcel: TERM=" + Shown(term) +
           " is not a terminal type the terminfo database knows: set TERM to your terminal's type" + advice;
  if (caps.cup.empty())
    return "qmparcel: TERM=" + Shown(term) +
           " cannot move the cursor, which qmparcel needs: run it in a terminal that can, with TERM set to that"
           " terminal's type" +
           advice;
  return {};
}

// Milliseconds on the monotonic clock.
int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

class Terminal : public ConsoleDevice {
 public:
  Terminal(int fd, const termios& saved, TermCaps caps, const CodePage& board)
      : fd_(fd),
        saved_(saved),
        bel_(caps.bel.empty() ? "\a" : caps.bel),
        handler_leave_(HandlerLeave(caps)),
        paste_(PasteModeOf(caps)),
        renderer_(std::move(caps), board),
        decoder_({}, EscTimeoutFromEnv(std::getenv("ESCDELAY")), board) {}
  ~Terminal() override {
    RunExitCleanup();
    SetExitCleanup(nullptr);
  }
  void Start();
  void Present(const CellGrid& grid, int col, int row) override;
  void Bell() override { ++bells_; }
  std::optional<PcKey> WaitKey() override;
  void DiscardTypeahead() override;
  void PollKeyboard() override;
  int KeyboardFd() const override { return fd_; }
  void TakeKeys() override;
  int VisibleRows() const override { return std::clamp(rows_, 1, kScreenRows); }

 private:
  void Restore(bool next_row);
  void Send(std::string_view bytes);
  bool WriteOut(std::string_view bytes);
  bool Writable();
  void ApplyResize();
  void RedrawIfAsked();
  bool AwaitInput();
  bool ReadKeys();
  void TakeWaiting();
  void Queue(const std::vector<PcKey>& decoded);
  void Decode(const uint8_t* bytes, size_t size, int64_t now, std::vector<PcKey>& out);

  int fd_;
  termios saved_;
  std::string bel_;
  std::string handler_leave_;
  PasteMode paste_;
  bool nonblocking_ = false;  // set once the program is ending
  bool holding_ = false;      // from the start until the first frame
  std::string held_;
  bool stalled_ = false;  // the terminal took nothing for kStalledMs
  Renderer renderer_;
  bool have_key_table_ = false;
  KeyDecoder decoder_;
  std::deque<PcKey> keys_;
  CellGrid last_grid_{};
  int last_col_ = 0, last_row_ = 0;
  int bells_ = 0;
  int rows_ = kScreenRows;    // the terminal's rows, as its size last said
  int64_t next_poll_ms_ = 0;  // PollKeyboard looks at the terminal again from then on
};

// Raw mode, signal handlers, the restore as exit cleanup, a cleared screen.
// Raw mode also turns the terminal's own suspend and interrupt keys off:
// Ctrl-Z and Ctrl-C are ordinary keys.
void Terminal::Start() {
  termios raw = saved_;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // Handlers and cleanup first: a signal that comes just as raw mode is set
  // still finds the terminal's way back.
  InstallSignalHandlers();
  SetSignalTerminal(fd_, saved_, raw, handler_leave_);
  SetExitCleanup([this](bool next_row) { Restore(next_row); });
  tcsetattr(fd_, TCSADRAIN, &raw);
  holding_ = true;
  Send(renderer_.Enter() + paste_.on);
  ApplyResize();
}

// Put the modes, colours and cursor back as the shell expects them; with
// next_row, a cursor that is not at the start of a row goes to the start of
// the next, so the shell's prompt begins on a line of its own (not after a
// hangup, when nothing more is shown). Unread keys are dropped rather than
// left for the shell.
void Terminal::Restore(bool next_row) {
  ForgetSignalTerminal();
  holding_ = false;  // what was held for a first frame never shown is not needed now
  std::string out = renderer_.Leave() + paste_.off;
  if (next_row && last_col_ != 0 && EndingSignal() != PendingSignal::Hangup) out += "\r\n";
  WriteOut(out);
  tcflush(fd_, TCIFLUSH);
  tcsetattr(fd_, TCSANOW, &saved_);  // all output is in the terminal's queue already
}

// Send bytes in one go (at start, held until the first frame, so the modes,
// the clear and the frame leave in one write); a terminal that is gone counts as a hangup.
void Terminal::Send(std::string_view bytes) {
  if (holding_) {
    held_ += bytes;
    return;
  }
  if (!bytes.empty() && !WriteOut(bytes) && EndingSignal() == PendingSignal::None) NoteSignal(SIGHUP);
}

// Write all bytes, going on after partial writes and interruptions; false
// when the terminal takes no more. Once an ending signal has come, a
// terminal that takes nothing for a while (a stalled link) is given up on,
// so that the program still ends.
bool Terminal::WriteOut(std::string_view bytes) {
  while (!bytes.empty()) {
    if (stalled_) return false;
    if (EndingSignal() != PendingSignal::None && !Writable()) return false;
    const ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Writes stop blocking from now on; true when the terminal takes bytes
// within kStalledMs, and when it does not, it is not written to again.
bool Terminal::Writable() {
  if (!nonblocking_) {
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    nonblocking_ = true;
  }
  pollfd pfd{fd_, POLLOUT, 0};
  stalled_ = poll(&pfd, 1, kStalledMs) <= 0 || (pfd.revents & POLLOUT) == 0;
  return !stalled_;
}

// Show the grid, with any bells rung since the last frame.
void Terminal::Present(const CellGrid& grid, int col, int row) {
  last_grid_ = grid;
  last_col_ = col;
  last_row_ = row;
  std::string out = std::move(held_) + renderer_.Update(grid, col, row);
  held_.clear();
  holding_ = false;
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
  rows_ = rows;
  std::string out = renderer_.Clear();
  out += renderer_.Update(last_grid_, last_col_, last_row_);
  Send(out);
}

// After a continue, keypad, paste mode and the alternate set again (the
// handler has set the modes) and the whole picture; after a resize, the
// whole picture.
void Terminal::RedrawIfAsked() {
  const bool continued = TakeRepaint();
  if (continued) Send(renderer_.Enter() + paste_.on);
  if (TakeResize() || continued) ApplyResize();
}

// The next key; empty when an ending signal came first or the terminal is
// gone. After a stop the modes are set again and everything is drawn anew,
// after a resize or Ctrl-L everything is drawn anew; Ctrl-L is not passed on.
std::optional<PcKey> Terminal::WaitKey() {
  if (holding_) Present(last_grid_, last_col_, last_row_);
  for (;;) {
    if (!keys_.empty()) TakeWaiting();  // a Ctrl-\ sent since wins over the keys queued before it
    if (EndingSignal() != PendingSignal::None) return std::nullopt;
    RedrawIfAsked();
    if (!keys_.empty()) {
      PcKey key = keys_.front();
      keys_.pop_front();
      if (key.kind != KeyKind::kRepaint) return key;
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
  if (ready > 0) return ReadKeys();
  std::vector<PcKey> decoded;
  decoder_.Tick(NowMs(), decoded);
  Queue(decoded);
  return true;
}

// Read what the terminal has sent and decode it; false when it has gone
// away, which is noted as a hangup.
bool Terminal::ReadKeys() {
  uint8_t buf[256];
  const ssize_t n = read(fd_, buf, sizeof buf);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (n <= 0) {
    NoteSignal(SIGHUP);
    return false;
  }
  // The bytes were there before this read: whatever time has passed, a
  // sequence they continue is not broken off by it. Only a wait that ends
  // with nothing new times a lone Esc out.
  const int64_t now = NowMs();
  std::vector<PcKey> decoded;
  Decode(buf, static_cast<size_t>(n), now, decoded);
  Queue(decoded);
  return true;
}

// The key table is made when the first bytes come, not at start: making it
// (and reading the entry's key strings for it) was a tenth of the time to
// the first frame, and no key is read before it.
void Terminal::Decode(const uint8_t* bytes, size_t size, int64_t now, std::vector<PcKey>& out) {
  if (!have_key_table_) {
    decoder_ = KeyDecoder(BuildKeyTable(CurrentTerminfoKeys(), TermType()), decoder_.EscTimeoutMs(), decoder_.Page());
    have_key_table_ = true;
  }
  decoder_.StillInTime(now);
  decoder_.Feed(bytes, size, now, out);
}

// Decode what the terminal holds already, without waiting for more.
void Terminal::TakeWaiting() {
  pollfd pfd{fd_, POLLIN, 0};
  if (poll(&pfd, 1, 0) == 1 && (pfd.revents & POLLIN) != 0) ReadKeys();
}

// Keys join the queue; Ctrl-\ is noted as SIGINT would be and empties it,
// as Ctrl-Break emptied the PC's keyboard buffer, so keys typed before it
// never answer the question it was meant to leave.
void Terminal::Queue(const std::vector<PcKey>& decoded) {
  for (const PcKey& key : decoded) {
    if (key.kind != KeyKind::kBreak) {
      keys_.push_back(key);
      continue;
    }
    keys_.clear();
    NoteSignal(SIGINT);
  }
}

// While the program is busy: now and then a look at the keyboard, and the
// picture drawn again if a continue or a resize has asked for it.
void Terminal::PollKeyboard() {
  const int64_t now = NowMs();
  if (now < next_poll_ms_) return;
  next_poll_ms_ = now + kKeyboardPollMs;
  RedrawIfAsked();
  TakeWaiting();
}

// A wait's wake-up: the keys that came, and the picture if asked for.
void Terminal::TakeKeys() {
  RedrawIfAsked();
  TakeWaiting();
}

// Forget keys typed ahead, in the decoder and in the terminal's buffer.
void Terminal::DiscardTypeahead() {
  keys_.clear();
  decoder_.Reset();
  tcflush(fd_, TCIFLUSH);
}

std::string g_refusal;  // why the terminal could not be opened

// Started from cron or a service, or by `su USER -c`, which takes the
// terminal away although the user sits at one: the line says how to get one.
constexpr const char* kNoTerminal =
    "qmparcel: no controlling terminal: the screen needs one (su USER -c gives none, nor do cron and services); "
    "log in as the user with sudo -u USER -i or su - USER, or use su -P, then run qmparcel; scripts use its "
    "commands (qmparcel --help).\n";

}  // namespace

// The console on the controlling terminal, or null with the reason why not.
std::unique_ptr<ConsoleDevice> OpenTerminal(const CodePage& board) {
  std::string& refusal = g_refusal;
  const int fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  termios saved{};
  if (fd < 0 || tcgetattr(fd, &saved) != 0) {
    if (fd >= 0) close(fd);
    refusal = kNoTerminal;
    return nullptr;
  }
  TermCaps caps;
  refusal = CheckTermType(fd, caps);
  if (!refusal.empty()) {
    close(fd);
    return nullptr;
  }
  caps.utf8 = LocaleIsUtf8();
  auto terminal = std::make_unique<Terminal>(fd, saved, std::move(caps), board);
  terminal->Start();
  return terminal;
}

const std::string& TerminalRefusal() { return g_refusal; }
