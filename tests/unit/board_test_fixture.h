// A fixture for command tests: a fresh temporary board directory that is also
// the current directory, a virtual console, and raw-byte helpers that build
// the board's records without the code under test.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/board_fixture.h"
#include "common/test_dir.h"
#include "common/virtual_console.h"
#include "core/flag_list.h"
#include "core/host_setup.h"
#include "platform/operator_notes.h"

namespace fs = std::filesystem;

// A length-prefixed field of capacity cap, the slot filled with pad.
inline std::string RawText(std::string_view text, size_t cap, char pad = '\0') {
  return board::LengthPrefixed(text, cap, pad);
}

// One 71-byte flag entry.
inline std::string RawEntry(std::string_view name, std::string_view file, std::string_view del) {
  return RawText(name, 30) + RawText(file, 35) + RawText(del, 3);
}

// A user-name index of 31-byte records.
inline std::string RawIndex(const std::vector<std::string>& names) { return board::UserIndex(names); }

class BoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TakeOperatorNotes();  // what an earlier test left for the end of the process
    dir_ = temp_.path();
    temp_.Enter();
    UserDataPath.Assign(dir_.string() + "/");
    WriteFile("QMUSERS.PTR", RawIndex({"SYSOP", "Alice Cooper", "BOB MARLEY"}));
  }

  static void WriteFile(const fs::path& path, std::string_view bytes) { board::WriteBytes(path, bytes); }
  static std::string ReadFile(const fs::path& path) { return board::ReadBytes(path); }
  static void MakeReadOnly(const fs::path& path) { chmod(path.c_str(), 0444); }

  // Run a command to its end; the exit status if the program ended inside it, else -1.
  int Run(void (*command)()) {
    try {
      command();
    } catch (const ProcessExit& e) {
      return e.status;
    }
    EXPECT_TRUE(vc.keys.empty()) << "keys left unread";
    return -1;
  }

  TestDir temp_;
  fs::path dir_;
  VirtualConsole vc;
};
