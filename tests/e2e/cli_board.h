// What the command line's end-to-end tests share: a board on disk, the
// environment of a script run there, and a table case that states the files
// before, the arguments, and everything expected after, byte for byte.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "board_session.h"
#include "cli_runner.h"
#include "common/board_fixture.h"
#include "common/test_dir.h"

namespace cli {

// File name to bytes; none means the file must not be there.
using Files = std::map<std::string, std::optional<std::string>>;

struct Case {
  const char* what;
  std::vector<std::string> args;
  Files before;
  std::string out;
  std::string err;
  int status;
  Files after;  // files of before that are not named here must be unchanged
  std::string input{};
};

// A board plus a file to send, FILES/NEWS.TXT, and runs of the binary on it.
class Board : public ::testing::Test {
 protected:
  void SetUp() override {
    board::WriteBoard(dir.path());
    dir.Write("FILES/NEWS.TXT", "news");
  }

  // A script's environment on the board: QMPATH and the C locale, nothing else.
  std::map<std::string, std::string> Env() const { return {{"QMPATH", dir.path().string()}, {"LC_ALL", "C"}}; }

  Result RunHere(std::vector<std::string> args, std::string input = {}) const {
    return Execute(std::move(args), Env(), dir.path().string(), std::move(input));
  }

  // Write the files of a case (none: remove).
  void Lay(const Files& files) const {
    for (const auto& [name, bytes] : files) {
      if (bytes)
        dir.Write(name, *bytes);
      else
        std::filesystem::remove(dir / name);
    }
  }

  // One case of a table: lay the files, run, compare everything.
  void Check(const Case& c) const {
    Lay(c.before);
    Result r = RunHere(c.args, c.input);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    Files expected = c.before;
    for (const auto& [name, bytes] : c.after) expected[name] = bytes;
    for (const auto& [name, bytes] : expected) {
      if (bytes)
        EXPECT_EQ(dir.Read(name), *bytes) << name;
      else
        EXPECT_FALSE(dir.Exists(name)) << name << " is there";
    }
    Lay(Clean(expected));
  }

  // Every file a case named, to be removed before the next case.
  static Files Clean(const Files& files) {
    Files gone;
    for (const auto& [name, bytes] : files) gone[name] = std::nullopt;
    return gone;
  }

  TestDir dir;
};

}  // namespace cli

// One flag entry as it is on disk.
inline std::string E(std::string_view name, std::string_view file, std::string_view del) {
  return e2e::Entry(name, file, del);
}
