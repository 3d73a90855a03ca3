// A virtual screen and scripted keyboard for driving the console and the
// commands in-process, with the process exit and standard streams captured.
#pragma once
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "platform/console_device.h"
#include "platform/process.h"
#include "platform/signals.h"

// Thrown instead of ending the process.
struct ProcessExit {
  int status;
};

// Thrown when a command waits for a key the script does not have.
struct KeyboardDry : std::runtime_error {
  KeyboardDry() : std::runtime_error("the scripted keyboard ran dry") {}
};

class VirtualConsole : public ConsoleDevice {
 public:
  VirtualConsole() {
    ClearSignals();
    InitConsole(this);
    SetExitHook([](int status) { throw ProcessExit{status}; });
    SetStdStreamHooks([this](std::string_view s) { out += s; }, [this](std::string_view s) { err += s; });
  }
  ~VirtualConsole() override {
    InitConsole(nullptr);  // nothing may reach this console once it is gone
    SetExitHook(nullptr);
    SetStdStreamHooks(nullptr, nullptr);
    ClearSignals();
  }

  // Script typed characters (bytes); "\r" is Enter.
  void Type(std::string_view text) {
    for (char c : text) keys.push_back(CharKey(static_cast<uint8_t>(c)));
  }
  void Press(PcKey key) { keys.push_back(key); }

  void Present(const CellGrid&, int, int) override { ++presents; }
  void Bell() override { ++bells; }
  std::optional<PcKey> WaitKey() override {
    if (EndingSignal() != PendingSignal::None) return std::nullopt;
    screens.push_back(AllText());
    if (keys.empty()) throw KeyboardDry();
    PcKey key = keys.front();
    keys.pop_front();
    return key;
  }
  void DiscardTypeahead() override { keys.clear(); }

  // Text of a screen row (1-based), all 80 columns.
  static std::string Row(int row) {
    std::string text;
    for (int c = 0; c < kScreenCols; ++c) text += static_cast<char>(Screen().at(c, row - 1).ch);
    return text;
  }
  // Text of a screen row without its trailing blanks.
  static std::string Line(int row) {
    std::string text = Row(row);
    return text.erase(text.find_last_not_of(' ') + 1);
  }
  // The PC attribute of a cell (1-based).
  static uint8_t AttrAt(int col, int row) { return Screen().at(col - 1, row - 1).attr; }
  // All rows joined with '\n', trailing blanks dropped (for searching).
  static std::string AllText() {
    std::string text;
    for (int r = 1; r <= kScreenRows; ++r) text += Line(r) + "\n";
    return text;
  }

  // Everything that was on the screen at some key wait, in order.
  std::string Seen() const {
    std::string all;
    for (const std::string& s : screens) all += s;
    return all;
  }

  std::deque<PcKey> keys;
  std::vector<std::string> screens;  // the screen at each key wait
  int bells = 0;
  int presents = 0;
  std::string out, err;
};
