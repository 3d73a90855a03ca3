// What the benchmarks share: raw records built without the code under test,
// plain POSIX file work for the floors, and a way to run a menu command on
// the virtual console with scripted keys.
#pragma once
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/board_fixture.h"
#include "common/test_dir.h"
#include "common/virtual_console.h"

namespace bench {

// One 71-byte flag entry, the unused slot bytes zero.
inline std::string RawEntry(std::string_view name, std::string_view file, std::string_view del) {
  return board::LengthPrefixed(name, 30, '\0') + board::LengthPrefixed(file, 35, '\0') +
         board::LengthPrefixed(del, 3, '\0');
}

// A mixed-case name of 4 to 30 letters and blanks (no other characters),
// the same for the same i.
inline std::string CallerName(int i) {
  const size_t length = 4 + static_cast<size_t>(i * 7 % 27);
  std::string name;
  for (unsigned x = static_cast<unsigned>(i) * 2654435761u + 12345u; name.size() < length;) {
    x = x * 1103515245u + 12345u;
    const unsigned r = (x >> 16) % 56;
    name += static_cast<char>(r < 26 ? 'A' + r : r < 52 ? 'a' + r - 26 : ' ');
  }
  return name;
}

// Abort on a failed system call: a floor that fails measures nothing.
inline void Check(bool ok, const char* what) {
  if (!ok) {
    perror(what);
    std::abort();
  }
}

// The whole file in one read into buffer (which keeps its capacity).
inline void ReadWhole(int fd, std::string& buffer) {
  struct stat st;
  Check(fstat(fd, &st) == 0, "fstat");
  buffer.resize(static_cast<size_t>(st.st_size));
  Check(read(fd, buffer.data(), buffer.size()) == static_cast<ssize_t>(buffer.size()), "read");
}

// fsync a directory, as the file layer does after a close, delete or rename.
inline void SyncDir(const std::string& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  Check(fd >= 0 && fsync(fd) == 0 && close(fd) == 0, "fsync dir");
}

// Write bytes to path and put them on disk, outside the timed part.
inline void WriteDurably(const std::string& path, std::string_view bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Check(fd >= 0, "open");
  Check(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()), "write");
  Check(fsync(fd) == 0 && close(fd) == 0, "fsync");
}

// The virtual console without its record of every screen: the benchmarks
// measure the command, not the test device's bookkeeping.
struct BenchConsole : VirtualConsole {
  std::optional<PcKey> WaitKey() override {
    if (keys.empty()) throw KeyboardDry();
    PcKey key = keys.front();
    keys.pop_front();
    return key;
  }
};

// Run a command with the keys typed; false (and the benchmark marked) when
// it ended the program or wanted more keys.
inline bool RunCommand(benchmark::State& state, void (*command)(), std::string_view keys) {
  BenchConsole console;
  console.Type(keys);
  try {
    command();
  } catch (const ProcessExit& e) {
    state.SkipWithError(("the command ended the program with " + std::to_string(e.status)).c_str());
    return false;
  } catch (const KeyboardDry&) {
    state.SkipWithError("the command wanted more keys than were scripted");
    return false;
  }
  return true;
}

// Work in a directory until the scope ends.
class InDir {
 public:
  explicit InDir(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InDir() { std::filesystem::current_path(old_); }
  InDir(const InDir&) = delete;
  InDir& operator=(const InDir&) = delete;

 private:
  std::filesystem::path old_;
};

// A board whose journal holds 10,000 changes, every tenth with its snapshot
// (the last hundred of them kept) and every 97th naming a file with code
// page 437 letters and a control byte, escaped as the journal escapes them.
struct JournalBoard {
  static constexpr int kLines = 10000;
  TestDir dir;
  JournalBoard() {
    board::WriteBoard(dir.path());
    std::string journal;
    for (int n = 1; n <= kLines; ++n) {
      const bool kept = n % 10 == 0;
      const std::string file = n % 97 == 0 ? "C:\\DOS\\x82T\\xC9\\x07" : "FILES\\NEWS";
      // Changes seven seconds apart, from 2026-12-23T10:15:02Z: each line's time is its own.
      const std::time_t when = 1798020902 + 7 * static_cast<std::time_t>(n);
      std::tm utc{};
      char time[32];
      std::strftime(time, sizeof time, "%Y-%m-%dT%H:%M:%SZ", gmtime_r(&when, &utc));
      journal +=
          std::string(time) + "\t" + std::to_string(n) + "\tsysop\t" + (n % 2 ? "screen" : "cli") +
          (kept ? "\tD\tQMRL.LST\tdeleted, 400 entries; snapshot stored\n"
                : "\tA\tQMRL.LST\tadded 1 entry: ALICE COOPER, " + file + std::to_string(n) + ".ZIP, delete NO\n");
      const std::string digits = std::to_string(n);
      if (kept && n > kLines - 1000)
        dir.Write(".qmparcel/history/" + std::string(6 - digits.size(), '0') + digits + ".LST", "x");
    }
    dir.Write(".qmparcel/history/journal", journal);
  }
};

inline JournalBoard& Journal() {
  static JournalBoard board;
  return board;
}

}  // namespace bench
