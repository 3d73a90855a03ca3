// What every end-to-end test of the program starts from: a fresh board in a
// temporary directory, the options that run the binary on it, waits for the
// menu or for text on the screen, and readings of what the board holds.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/board_fixture.h"
#include "common/test_dir.h"
#include "pty_harness.h"

namespace e2e {

// The menu's prompt and the 0-based screen row it stands on.
inline constexpr std::string_view kMenuPrompt = "   Enter Selection [ A C D G L N P V Q ]? ";
inline constexpr int kMenuPromptRow = 15;

// One 71-byte flag entry, its slots padded with zeros.
inline std::string Entry(std::string_view name, std::string_view file, std::string_view del) {
  return board::LengthPrefixed(name, 30, '\0') + board::LengthPrefixed(file, 35, '\0') +
         board::LengthPrefixed(del, 3, '\0');
}

// How many times what stands in bytes (overlapping ones counted): an entry
// or a line that is there once, twice or lost.
inline int Occurrences(const std::string& bytes, const std::string& what) {
  int found = 0;
  for (size_t at = bytes.find(what); at != std::string::npos; at = bytes.find(what, at + 1)) ++found;
  return found;
}

// The board's history journal, each line as its tab-separated fields.
inline std::vector<std::vector<std::string>> JournalOf(const std::filesystem::path& board) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream text(board::ReadBytes(board / ".qmparcel/history/journal"));
  for (std::string line; std::getline(text, line);) {
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
    lines.push_back(fields);
  }
  return lines;
}

// The program on the board in dir, started in that directory.
inline PtyOptions ScreenOptions(const std::filesystem::path& dir) {
  PtyOptions options;
  options.env = TerminalEnv();
  options.env["QMPATH"] = dir.string();
  options.cwd = dir.string();
  return options;
}

// Wait until the menu's prompt is up with the cursor after it: its text
// alone shows before the program has finished drawing the menu.
inline ::testing::AssertionResult AtMenu(PtyProgram& p, milliseconds timeout = kDefaultTimeout) {
  const int len = static_cast<int>(kMenuPrompt.size());
  return p.WaitUntil(
      [&] {
        return p.TextAt(0, kMenuPromptRow, len) == kMenuPrompt && p.Cursor().row == kMenuPromptRow &&
               p.Cursor().col == len;
      },
      timeout);
}

// Wait for text anywhere on the screen.
inline ::testing::AssertionResult Shows(PtyProgram& p, std::string_view text, milliseconds timeout = kDefaultTimeout) {
  return p.WaitUntil([&] { return p.FindRow(text) >= 0; }, timeout);
}

}  // namespace e2e

class BoardSession : public ::testing::Test {
 protected:
  // A board with its node file and user-name index.
  void SetUp() override { board::WriteBoard(dir.path()); }

  // The program on this board, started in its directory.
  PtyOptions Options() const { return e2e::ScreenOptions(dir.path()); }

  // The waits of e2e, by their short names in the tests.
  static ::testing::AssertionResult AtMenu(PtyProgram& p) { return e2e::AtMenu(p); }
  static ::testing::AssertionResult Shows(PtyProgram& p, std::string_view text) { return e2e::Shows(p, text); }

  // The terminal's modes are as they were before the program started.
  static void ExpectModesRestored(const PtyProgram& p) {
    termios now = p.TermiosOfMaster();
    EXPECT_TRUE(SameModes(p.TermiosAtStart(), now)) << DescribeModeDifference(p.TermiosAtStart(), now);
  }

  TestDir dir;
};
