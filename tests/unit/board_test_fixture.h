// A fixture for command tests: a fresh temporary board directory that is also
// the current directory, a virtual console, and raw-byte helpers that build
// the board's records without the code under test.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "common/virtual_console.h"
#include "host/host_setup.h"

namespace fs = std::filesystem;

// A length-prefixed field of capacity cap, the slot filled with pad.
inline std::string RawText(std::string_view text, size_t cap, char pad = '\0') {
  std::string field(1, static_cast<char>(text.size()));
  field += text;
  return field + std::string(cap - text.size(), pad);
}

// One 71-byte flag entry.
inline std::string RawEntry(std::string_view name, std::string_view file, std::string_view del) {
  return RawText(name, 30) + RawText(file, 35) + RawText(del, 3);
}

// A user-name index of 31-byte records.
inline std::string RawIndex(const std::vector<std::string>& names) {
  std::string index;
  for (const std::string& n : names) index += RawText(n, 30, ' ');
  return index;
}

class BoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qmtest.XXXXXX";
    dir_ = mkdtemp(pattern);
    old_dir_ = fs::current_path();
    fs::current_path(dir_);
    UserDataPath.Assign(dir_.string() + "/");
    WriteFile("QMUSERS.PTR", RawIndex({"SYSOP", "Alice Cooper", "BOB MARLEY"}));
  }
  void TearDown() override {
    fs::current_path(old_dir_);
    fs::remove_all(dir_);
  }

  static void WriteFile(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  static std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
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

  fs::path dir_, old_dir_;
  VirtualConsole vc;
};
