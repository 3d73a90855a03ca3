// The console: the cell model, the window and its cursor, colours, key input
// with the pending scan code, ReadLine over the line editor, Ctrl-Break (the
// signals and the key), pastes kept out of single-key answers, and the
// prompts shared by all commands.
#include "console/console.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <optional>

#include "console/line_editor.h"
#include "platform/process.h"
#include "platform/signals.h"

namespace {

struct Window {
  int left = 1, top = 1, right = kScreenCols, bottom = kScreenRows;  // absolute, 1-based
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

struct ConsoleState {
  ConsoleDevice* device = nullptr;
  CellGrid grid;
  Window window;
  int col = 1, row = 1;  // window-relative, 1-based
  PcColour fg = PcColour::LightGrey, bg = PcColour::Black;
  std::optional<uint8_t> pending_scan;
  LineEditor editor;
  int notice_row = -1;                  // 0-based row of the notice shown, -1 for none
  std::array<Cell, kScreenCols> under;  // what that row held before it
};

ConsoleState con;

uint8_t Attr() { return MakeAttr(con.fg, con.bg); }

// Cell at window-relative (col, row).
Cell& WindowCell(int col, int row) { return con.grid.at(con.window.left + col - 2, con.window.top + row - 2); }

// Move the window's rows up by one; the new bottom row is blank in the current colours.
// A window row's cells lie side by side in the grid, so each row is moved
// or blanked whole.
void ScrollWindow() {
  const int width = con.window.width();
  for (int r = 1; r < con.window.height(); ++r) std::copy_n(&WindowCell(1, r + 1), width, &WindowCell(1, r));
  std::fill_n(&WindowCell(1, con.window.height()), width, Cell{' ', Attr()});
}

// Down one row, scrolling on the bottom row.
void LineFeed() {
  if (con.row < con.window.height())
    ++con.row;
  else
    ScrollWindow();
}

// One byte at the cursor: the four DOS console controls, or a glyph (of
// the board's text, or of the program's own).
void PutByte(uint8_t b, bool board) {
  switch (b) {
    case 7: con.device->Bell(); return;
    case 8:
      if (con.col > 1) --con.col;
      return;
    case 10: LineFeed(); return;
    case 13: con.col = 1; return;
    default:
      WindowCell(con.col, con.row) = Cell{b, Attr(), board};
      if (++con.col > con.window.width()) {  // the last column moves on at once
        con.col = 1;
        LineFeed();
      }
  }
}

bool IsConsoleControl(char c) { return c == 7 || c == 8 || c == 10 || c == 13; }

// Text a row's run at a time: the glyphs up to the next control or the
// window's right edge go into the row's cells in one pass.
void PutText(std::string_view text, bool board = false) {
  while (!text.empty()) {
    if (IsConsoleControl(text[0])) {
      PutByte(static_cast<uint8_t>(text[0]), board);
      text.remove_prefix(1);
      continue;
    }
    const size_t room = static_cast<size_t>(con.window.width() - con.col + 1);
    const size_t run = static_cast<size_t>(
        std::find_if(text.begin(), text.begin() + std::min(room, text.size()), IsConsoleControl) - text.begin());
    Cell* cells = &WindowCell(con.col, con.row);
    const uint8_t attr = Attr();
    for (size_t i = 0; i < run; ++i) cells[i] = Cell{static_cast<uint8_t>(text[i]), attr, board};
    con.col += static_cast<int>(run);
    if (con.col > con.window.width()) {  // the last column moves on at once
      con.col = 1;
      LineFeed();
    }
    text.remove_prefix(run);
  }
}

// Put back what the notice row held, if a notice stands there.
void TakeNoticeAway() {
  if (con.notice_row >= 0) std::copy(con.under.begin(), con.under.end(), &con.grid.at(0, con.notice_row));
  con.notice_row = -1;
}

// Act on a noted Ctrl-Break, SIGTERM or SIGHUP, or a Ctrl-Break typed while
// the program was busy: the process ends here.
void CheckBreak() {
  con.device->PollKeyboard();
  PendingSignal sig = EndingSignal();
  if (sig == PendingSignal::None) return;
  TakeNoticeAway();
  if (sig != PendingSignal::Hangup) {
    con.device->DiscardTypeahead();
    con.pending_scan.reset();
    PutText("^C\r\n");
    FlushConsole();
  }
  ExitProgram(255);
}

// Wait for the next key from the device, everything written being on screen
// first. The Break key ends the program as SIGINT does; pasted characters are
// taken only where a line is read, so a paste never answers a question or
// runs a command.
PcKey WaitRawKey(bool take_pasted) {
  for (;;) {
    CheckBreak();
    FlushConsole();
    std::optional<PcKey> key = con.device->WaitKey();
    if (!key || key->kind == KeyKind::kRepaint) continue;  // the repaint is the device's own business
    if (key->kind == KeyKind::kBreak) {
      NoteSignal(SIGINT);
      continue;
    }
    if (key->kind == KeyKind::kPasted && (!take_pasted || key->ch < 32)) continue;
    return *key;
  }
}

// Take back the echo of one character: the cursor steps back, over a row end if need be.
void EraseEcho() {
  if (con.col > 1) {
    --con.col;
  } else if (con.row > 1) {
    --con.row;
    con.col = con.window.width();
  }
  WindowCell(con.col, con.row) = Cell{' ', Attr()};
}

}  // namespace

void InitConsole(ConsoleDevice* device) {
  con = ConsoleState{};
  con.device = device;
}

void SetWindow(int left, int top, int right, int bottom) {
  con.window = Window{left, top, right, bottom};
  con.col = con.row = 1;
}

// The first row is blanked cell by cell, the others copied from it whole
// (V clears the window at every pause).
void ClearWindow() {
  CheckBreak();
  const int width = con.window.width();
  std::fill_n(&WindowCell(1, 1), width, Cell{' ', Attr()});
  for (int r = 2; r <= con.window.height(); ++r) std::copy_n(&WindowCell(1, 1), width, &WindowCell(1, r));
  con.col = con.row = 1;
}

void MoveCursor(int col, int row) {
  if (col < 1 || row < 1 || col > con.window.width() || row > con.window.height()) return;
  con.col = col;
  con.row = row;
}

void SetForeground(PcColour colour) { con.fg = colour; }
void SetBackground(PcColour colour) { con.bg = static_cast<PcColour>(PcNumber(colour) & 7); }

void Write(std::string_view text) {
  CheckBreak();
  PutText(text);
}

void WriteLine(std::string_view text) {
  Write(text);
  PutText("\r\n");
}

void WriteNumber(int64_t n) { Write(std::to_string(n)); }

void WriteBoardText(std::string_view text) {
  CheckBreak();
  PutText(text, true);
}

void WriteBoardLine(std::string_view text) {
  WriteBoardText(text);
  PutText("\r\n");
}

void FlushConsole() { con.device->Present(con.grid, con.window.left + con.col - 2, con.window.top + con.row - 2); }

uint8_t GetKey() {
  CheckBreak();
  if (con.pending_scan) {
    uint8_t scan = *con.pending_scan;
    con.pending_scan.reset();
    return scan;
  }
  PcKey key = WaitRawKey(false);
  if (key.ch != 0) return key.ch;
  con.pending_scan = key.scan;
  return 0;
}

std::string ReadLine(int capacity) {
  con.pending_scan.reset();
  StartLine(con.editor);
  for (;;) {
    PcKey key = WaitRawKey(true);
    if (key.ch == 0) continue;  // keys without a character do nothing here
    LineEdit edit = EditLine(con.editor, key.ch);
    for (int i = 0; i < edit.erase; ++i) EraseEcho();
    WriteBoardText(edit.echo);  // typed for the board's files, in its code page
    if (edit.done) break;
  }
  WriteLine();
  return LineText(con.editor).substr(0, static_cast<size_t>(capacity));
}

void PressAnyKey() {
  WriteLine();
  WriteLine("Press Any Key to Continue. . .");
  GetKey();
}

char AskGroupNumber(std::string_view prompt) {
  for (;;) {
    Write(prompt);
    uint8_t key = GetKey();
    WriteLine();
    if (key >= '1' && key <= '5') return static_cast<char>(key);
  }
}

const CellGrid& Screen() { return con.grid; }
int CursorColumn() { return con.window.left + con.col - 1; }
int CursorRow() { return con.window.top + con.row - 1; }
PcColour TextColour() { return con.fg; }

void ShowNoticeRow(std::string_view text) {
  TakeNoticeAway();
  if (!text.empty()) {
    con.notice_row = std::clamp(con.device->VisibleRows(), 1, kScreenRows) - 1;
    std::copy_n(&con.grid.at(0, con.notice_row), kScreenCols, con.under.begin());
    for (int c = 0; c < kScreenCols; ++c) {
      const size_t i = static_cast<size_t>(c);
      con.grid.at(c, con.notice_row) = Cell{i < text.size() ? static_cast<uint8_t>(text[i]) : uint8_t{' '}, Attr()};
    }
  }
  FlushConsole();
}

void CheckEndingSignal() { CheckBreak(); }

void LookAtKeyboard() { con.device->TakeKeys(); }

int KeyboardFd() { return con.device ? con.device->KeyboardFd() : -1; }
