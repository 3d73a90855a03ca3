// The file-bound commands beside their floors on the same bytes: the user
// index lookup against one read and a compare loop, the clear against a
// plain copy with the same syncs and renames, the group append against
// 5,000 plain writes and a sync. A floor is named Floor_ plus its command.
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "console/screen_board.h"
#include "core/host_setup.h"
#include "core/user_index.h"
#include "screen/flag_commands.h"

namespace {

constexpr int kIndexRecords = 32767;
constexpr int kListEntries = 32767;
constexpr int kGroupLines = 5000;
constexpr const char* kLastCaller = "Zachary Last-Caller";  // the only name with a hyphen

// ---- UserExists ----

// A 32,767-record index whose last record alone holds kLastCaller.
struct IndexBoard {
  TestDir dir;
  std::string path = (dir / "QMUSERS.PTR").string();
  IndexBoard() {
    std::vector<std::string> names;
    for (int i = 0; i < kIndexRecords - 1; ++i) names.push_back(bench::CallerName(i));
    names.push_back(kLastCaller);
    bench::WriteDurably(path, board::UserIndex(names));
  }
};

IndexBoard& Index() {
  static IndexBoard board;
  return board;
}

std::string LookedFor(bool last) { return last ? "ZACHARY LAST-CALLER" : "NOBODY BY THIS NAME"; }

// The floor: open as the lookup does, one read of the whole file, then a
// loop over its 31-byte records comparing each name folded to upper case.
bool FloorLookup(const std::string& path, std::string_view name, std::string& buffer) {
  int fd = open(path.c_str(), O_RDWR);
  bench::Check(fd >= 0, "open index");
  bench::ReadWhole(fd, buffer);
  close(fd);
  for (size_t at = 0; at + 31 <= buffer.size(); at += 31) {
    const size_t len = std::min<size_t>(static_cast<uint8_t>(buffer[at]), 30);
    if (len != name.size()) continue;
    size_t i = 0;
    while (i < len && FoldUpper(buffer[at + 1 + i]) == name[i]) ++i;
    if (i == len) return true;
  }
  return false;
}

void UserExistsBench(benchmark::State& state, bool last) {
  UserDataPath.Assign(Index().dir.path().string() + "/");
  const std::string name = LookedFor(last);
  bench::BenchConsole console;
  for (auto _ : state) {
    bool found = false;
    UserExists(ScreenBoard(), name, found);
    benchmark::DoNotOptimize(found);
    if (found != last) state.SkipWithError("UserExists gave the wrong answer");
  }
}

void FloorUserExistsBench(benchmark::State& state, bool last) {
  const std::string name = LookedFor(last);
  std::string buffer;
  for (auto _ : state) {
    bool found = FloorLookup(Index().path, name, buffer);
    benchmark::DoNotOptimize(found);
    if (found != last) state.SkipWithError("the floor gave the wrong answer");
  }
}

BENCHMARK_CAPTURE(UserExistsBench, last, true)->Name("UserExists/last")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(UserExistsBench, none, false)->Name("UserExists/none")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FloorUserExistsBench, last, true)->Name("Floor_UserExists/last")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FloorUserExistsBench, none, false)->Name("Floor_UserExists/none")->Unit(benchmark::kMicrosecond);

// ---- ClearUserFlags ----

// A 32,767-entry list, every other entry ALICE COOPER's, and a backup from
// an earlier clear, so that every run starts from the same files.
struct ClearBoard {
  TestDir dir;
  std::string list;
  ClearBoard() {
    for (int i = 0; i < kListEntries; ++i)
      list += bench::RawEntry(i % 2 == 0 ? "ALICE COOPER" : FoldUpper(bench::CallerName(i)),
                              "/FILES/F" + std::to_string(i) + ".ZIP", i % 3 == 0 ? "YES" : "NO");
  }
  // The list as it was and a stale backup, on disk before the timed part.
  void Reset() const {
    bench::WriteDurably((dir / "QMRL.LST").string(), list);
    if (!dir.Exists("QMRL.BAK")) bench::WriteDurably((dir / "QMRL.BAK").string(), list);
  }
};

ClearBoard& Clear() {
  static ClearBoard board;
  return board;
}

// The floor: the same rotation with one read, one write of the kept
// entries, and the same syncs: the backup's delete, the scratch copy's
// close (file and directory), and each rename (directory).
void FloorClear(std::string_view target, std::string& buffer, std::string& kept) {
  bench::Check(unlink("QMRL.BAK") == 0, "unlink");
  bench::SyncDir(".");
  int in = open("QMRL.LST", O_RDWR);
  int out = open("QMRL.NEW", O_RDWR | O_CREAT | O_TRUNC, 0666);
  bench::Check(in >= 0 && out >= 0, "open");
  bench::ReadWhole(in, buffer);
  kept.clear();
  for (size_t at = 0; at + 71 <= buffer.size(); at += 71) {
    const size_t len = std::min<size_t>(static_cast<uint8_t>(buffer[at]), 30);
    if (std::string_view(buffer.data() + at + 1, len) != target) kept.append(buffer, at, 71);
  }
  bench::Check(write(out, kept.data(), kept.size()) == static_cast<ssize_t>(kept.size()), "write");
  bench::Check(fsync(out) == 0, "fsync");
  bench::SyncDir(".");
  close(out);
  close(in);
  bench::Check(renameat2(AT_FDCWD, "QMRL.LST", AT_FDCWD, "QMRL.BAK", RENAME_NOREPLACE) == 0, "rename");
  bench::SyncDir(".");
  bench::Check(renameat2(AT_FDCWD, "QMRL.NEW", AT_FDCWD, "QMRL.LST", RENAME_NOREPLACE) == 0, "rename");
  bench::SyncDir(".");
}

// The list must hold the kept half afterwards, whoever did the work.
void CheckKeptHalf(benchmark::State& state) {
  if (Clear().dir.Read("QMRL.LST").size() != 71u * (kListEntries / 2))
    state.SkipWithError("the list does not hold the kept half");
}

void ClearUserFlagsBench(benchmark::State& state) {
  bench::InDir in(Clear().dir.path());
  for (auto _ : state) {
    state.PauseTiming();
    Clear().Reset();
    state.ResumeTiming();
    if (!bench::RunCommand(state, ClearUserFlags, "alice cooper\r")) break;
  }
  CheckKeptHalf(state);
}

void FloorClearUserFlagsBench(benchmark::State& state) {
  bench::InDir in(Clear().dir.path());
  std::string buffer, kept;
  for (auto _ : state) {
    state.PauseTiming();
    Clear().Reset();
    state.ResumeTiming();
    FloorClear("ALICE COOPER", buffer, kept);
  }
  CheckKeptHalf(state);
}

BENCHMARK(ClearUserFlagsBench)->Name("ClearUserFlags")->Unit(benchmark::kMillisecond);
BENCHMARK(FloorClearUserFlagsBench)->Name("Floor_ClearUserFlags")->Unit(benchmark::kMillisecond);

// ---- AddGroupFlags ----

// Group 1 of 5,000 names (CR LF lines) and the file to send.
struct GroupBoard {
  TestDir dir;
  std::string records;  // the 5,000 entries the command makes, for the floor
  GroupBoard() {
    std::string lines;
    for (int i = 0; i < kGroupLines; ++i) {
      lines += bench::CallerName(i) + "\r\n";
      records += bench::RawEntry(FoldUpper(bench::CallerName(i)), "SEND.ZIP", "NO");
    }
    bench::WriteDurably((dir / "QMRLGRP.1").string(), lines);
    bench::WriteDurably((dir / "SEND.ZIP").string(), "x");
  }
};

GroupBoard& Group() {
  static GroupBoard board;
  return board;
}

// The floor: create the list, one write per 71-byte entry, then the sync of
// the file and its directory that every written file gets at its close.
void FloorAppend(const std::string& records) {
  int fd = open("QMRL.LST", O_RDWR | O_CREAT, 0666);
  bench::Check(fd >= 0, "open");
  for (size_t at = 0; at < records.size(); at += 71) bench::Check(write(fd, records.data() + at, 71) == 71, "write");
  bench::Check(fsync(fd) == 0, "fsync");
  bench::SyncDir(".");
  close(fd);
}

// The list must hold exactly the group's entries afterwards.
void CheckGroupList(benchmark::State& state) {
  if (Group().dir.Read("QMRL.LST") != Group().records) state.SkipWithError("the list is not the group's entries");
}

void AddGroupFlagsBench(benchmark::State& state) {
  bench::InDir in(Group().dir.path());
  for (auto _ : state) {
    state.PauseTiming();
    std::remove("QMRL.LST");
    state.ResumeTiming();
    if (!bench::RunCommand(state, AddGroupFlags, "1send.zip\rn ")) break;
  }
  CheckGroupList(state);
}

void FloorAddGroupFlagsBench(benchmark::State& state) {
  bench::InDir in(Group().dir.path());
  for (auto _ : state) {
    state.PauseTiming();
    std::remove("QMRL.LST");
    state.ResumeTiming();
    FloorAppend(Group().records);
  }
  CheckGroupList(state);
}

BENCHMARK(AddGroupFlagsBench)->Name("AddGroupFlags")->Unit(benchmark::kMillisecond);
BENCHMARK(FloorAddGroupFlagsBench)->Name("Floor_AddGroupFlags")->Unit(benchmark::kMillisecond);

}  // namespace
