// The command line as a script runs it, the real program started for each
// run, beside floor_cli doing the least the same work needs in the same run:
// list and group list in three formats, group check and check against a
// hash set of the index, group create against one write and one sync, add
// and clear in a directory of 5,000 other files, add --group of 5,000 names,
// history over a 10,000-line journal, and the waits for the board lock and
// for a file another program holds, in CPU time and wake-ups.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "common/board_lock_file.h"
#include "platform/code_page.h"
#include "process_run.h"

namespace {

constexpr int kIndexRecords = 32767;
constexpr int kGroupNames = 5000;
constexpr int kOtherFiles = 5000;
constexpr const char* kUser = "ZACHARY LAST-CALLER";  // the index's last record

// A board in a fresh directory: the node file, a user index of `records`
// names (kUser the last), group 1 of kGroupNames names of which every
// tenth is not on the board, the file to send, and a flag list of
// `entries` entries, the files named as DOS names (C:\FILES\F1.ZIP), in
// which every 97th file name holds code page 437 letters, a comma and
// quotes, so every way of showing a byte is taken. A Cyrillic board's
// list has names and directories in code page 866's letters, every byte
// of the names above 0x7F.
// The list's bytes are kept only for a short list: the other benchmarks
// fork the bench process for each run, and a large one would slow them all.
struct CliBoard {
  TestDir dir;
  std::string list;  // a list of up to kKeptEntries; empty for a longer one
  static constexpr int kKeptEntries = 1000;
  explicit CliBoard(int entries, int records = kIndexRecords, int others = 0, bool cyrillic = false) {
    std::vector<std::string> names;
    for (int i = 0; i < records - 1; ++i) names.push_back(bench::CallerName(i));
    names.push_back(kUser);
    bench::WriteDurably((dir / "QMNODE.DAT").string(), board::NodeRecord(dir.path().string() + "/"));
    bench::WriteDurably((dir / "QMUSERS.PTR").string(), board::UserIndex(names));
    std::string group;
    for (int i = 0; i < kGroupNames; ++i)
      group += (i % 10 == 9 ? "Nobody Number " + std::to_string(i) : names[(i * 7) % names.size()]) + "\r\n";
    bench::WriteDurably((dir / "QMRLGRP.1").string(), group);
    bench::WriteDurably((dir / "SEND.ZIP").string(), "x");
    const int fd = open((dir / "QMRL.LST").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bench::Check(fd >= 0, "create list");
    for (int i = 0; i < entries; ++i) {
      const std::string number = std::to_string(i);
      std::string file = i % 97 == 0 ? "C:\\DOS\\\x82T\xC9,\"Q\"" + number : "C:\\FILES\\F" + number + ".ZIP";
      std::string name = FoldUpper(names[i % names.size()]);
      if (cyrillic) {
        for (char& c : name) c = c == ' ' ? c : static_cast<char>(0x80 + (c - 'A'));
        file = "C:\\\x94\x80\x89\x8B\x9B\\F" + number + ".ZIP";
      }
      list += bench::RawEntry(name, file, i % 3 == 0 ? "YES" : "NO");
      if (list.size() < (1 << 20) && i + 1 < entries) continue;
      bench::Check(write(fd, list.data(), list.size()) == static_cast<ssize_t>(list.size()), "write list");
      if (entries > kKeptEntries) list.clear();
    }
    bench::Check(fsync(fd) == 0 && close(fd) == 0, "sync list");
    if (entries > kKeptEntries) list.shrink_to_fit();
    for (int i = 0; i < others; ++i) bench::WriteDurably((dir / ("other" + std::to_string(i) + ".dat")).string(), "");
  }
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  // The program with these arguments, run on this board (in code page
  // page); binary names another build of it.
  bench::Run Program(std::vector<std::string> args, const std::string& page = "437",
                     const std::string& binary = QM_BINARY) const {
    args.insert(args.begin(), binary);
    return bench::Run{
        args, dir.path().string(), {{"QMPATH", dir.path().string()}, {"LANG", "C.UTF-8"}, {"QMPARCEL_CODEPAGE", page}}};
  }
  // floor_cli with these arguments, in this board's directory.
  bench::Run Floor(std::vector<std::string> args) const {
    args.insert(args.begin(), QM_FLOOR_CLI);
    return bench::Run{args, dir.path().string(), {{"LANG", "C.UTF-8"}}};
  }
};

CliBoard& ListBoard(int entries) {
  static CliBoard small(32767, 4), large(1000000, 4);
  return entries == 32767 ? small : large;
}
CliBoard& CyrillicListBoard() {
  static CliBoard board(32767, 4, 0, true);
  return board;
}
CliBoard& IndexBoard() {
  static CliBoard board(100);
  return board;
}
CliBoard& CrowdedBoard() {
  static CliBoard board(100, 4, kOtherFiles);
  return board;
}
CliBoard& PlainBoard() {
  static CliBoard board(100, 4);
  return board;
}

// What a run wrote, run once with its output kept.
std::string OutputOf(bench::Run run, const std::string& file) {
  run.out = file;
  bench::RunToEnd(run);
  std::string bytes = board::ReadBytes(file);
  std::remove(file.c_str());
  return bytes;
}

// Time the program's runs, each followed by a run of its floor, so that
// both see the same load: the program's time as the benchmark's own, the
// floor's mean in milliseconds as the counter floor_ms. A status other than
// the one expected stops the benchmark; between() readies each run.
void TimeInTurns(benchmark::State& state, const bench::Run& mine, const bench::Run& floor, int status,
                 void (*between)() = nullptr) {
  double floor_total = 0;
  for (auto _ : state) {
    if (between) between();
    const bench::Ran ran = bench::RunToEnd(mine);
    if (between) between();
    const bench::Ran floor_ran = bench::RunToEnd(floor);
    if (ran.status != status || floor_ran.status != status) {
      state.SkipWithError(
          ("exit status " + std::to_string(ran.status) + ", the floor's " + std::to_string(floor_ran.status)).c_str());
      break;
    }
    state.SetIterationTime(ran.seconds);
    floor_total += floor_ran.seconds;
  }
  state.counters["floor_ms"] = 1e3 * floor_total / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}

// Whether two outputs are the same bytes; if not, the benchmark stops with
// where they part, so the message says what to look at.
bool SameBytes(benchmark::State& state, const std::string& ours, const std::string& theirs) {
  if (ours == theirs) return true;
  size_t at = 0;
  while (at < ours.size() && at < theirs.size() && ours[at] == theirs[at]) ++at;
  const size_t from = at < 40 ? 0 : at - 40;
  state.SkipWithError(("the floor's output is not the program's from byte " + std::to_string(at) + ": ours \"" +
                       ours.substr(from, 80) + "\", the floor's \"" + theirs.substr(from, 80) + "\"")
                          .c_str());
  return false;
}

// The program and the floor must write the same bytes, or the floor measures other work.
bool SameOutput(benchmark::State& state, const bench::Run& mine, const bench::Run& floor, const CliBoard& board) {
  return SameBytes(state, OutputOf(mine, board.Path("mine.out")), OutputOf(floor, board.Path("floor.out")));
}

// ---- list ----

const char* kFormats[] = {"text", "csv", "json"};

void ListBench(benchmark::State& state) {
  const CliBoard& board = ListBoard(static_cast<int>(state.range(1)));
  const std::string format = kFormats[state.range(0)];
  const bench::Run mine = board.Program({"list", "--format", format});
  const bench::Run floor = board.Floor({"list", format, "QMRL.LST"});
  if (SameOutput(state, mine, floor, board)) TimeInTurns(state, mine, floor, 0);
}

BENCHMARK(ListBench)
    ->Name("CliList")
    ->ArgNames({"format", "entries"})
    ->ArgsProduct({{0, 1, 2}, {32767, 1000000}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The glyphs of a code page's upper half as floor_cli takes them: 128 code
// points in hex, comma-separated.
std::string FloorGlyphs(int page) {
  std::string glyphs;
  char hex[8];
  for (int b = 0x80; b < 0x100; ++b) {
    const auto glyph = static_cast<unsigned>(CodePageNumbered(page)->glyphs[b]);
    std::snprintf(hex, sizeof hex, "%s%X", b == 0x80 ? "" : ",", glyph);
    glyphs += hex;
  }
  return glyphs;
}

// list --format json of the Cyrillic list in code page 866, beside the
// floor drawing the same glyphs.
void CyrillicListBench(benchmark::State& state) {
  const CliBoard& board = CyrillicListBoard();
  const bench::Run mine = board.Program({"list", "--format", "json"}, "866");
  const bench::Run floor = board.Floor({"list", "json", "QMRL.LST", FloorGlyphs(866)});
  if (SameOutput(state, mine, floor, board)) TimeInTurns(state, mine, floor, 0);
}
BENCHMARK(CyrillicListBench)->Name("CliList866")->UseManualTime()->Unit(benchmark::kMillisecond);

// The same listings by another build of the program (QM_BENCH_BEFORE_BINARY,
// say the commit before code pages), in turns with the same floor, so that
// what a change cost is measured in one run. That build knows only code
// page 437: on the Cyrillic list its bytes are another code page's glyphs,
// the same work.
void BeforeListBench(benchmark::State& state) {
  const char* before = std::getenv("QM_BENCH_BEFORE_BINARY");
  if (before == nullptr || *before == '\0') {
    state.SkipWithError("QM_BENCH_BEFORE_BINARY is not set");
    return;
  }
  const bool cyrillic = state.range(1) == 0;
  const CliBoard& board = cyrillic ? CyrillicListBoard() : ListBoard(static_cast<int>(state.range(1)));
  const bench::Run mine = board.Program({"list", "--format", "json"}, "437", before);
  const bench::Run floor = board.Floor({"list", "json", "QMRL.LST"});
  if (cyrillic || SameOutput(state, mine, floor, board)) TimeInTurns(state, mine, floor, 0);
}
BENCHMARK(BeforeListBench)
    ->Name("CliListBefore")
    ->ArgNames({"format", "entries"})
    ->ArgsProduct({{2}, {0, 32767, 1000000}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- group check and check ----

void GroupCheckBench(benchmark::State& state) {
  const bench::Run mine = IndexBoard().Program({"group", "check", "1"});
  const bench::Run floor = IndexBoard().Floor({"check", "QMUSERS.PTR", "QMRLGRP.1"});
  if (SameOutput(state, mine, floor, IndexBoard())) TimeInTurns(state, mine, floor, 1);
}
// check reads the same index for the same group, and writes a line for each name it misses.
void CheckBench(benchmark::State& state) {
  TimeInTurns(state, IndexBoard().Program({"check"}), IndexBoard().Floor({"check", "QMUSERS.PTR", "QMRLGRP.1"}), 1);
}

BENCHMARK(GroupCheckBench)->Name("CliGroupCheck")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(CheckBench)->Name("CliCheck")->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- group create ----

// The 5,000 names of group 1 as a script would pipe them, one a line.
const std::string& NamesFile() {
  static const std::string path = [] {
    std::string names = board::ReadBytes(IndexBoard().Path("QMRLGRP.1"));
    std::erase(names, '\r');
    bench::WriteDurably(IndexBoard().Path("names.txt"), names);
    return IndexBoard().Path("names.txt");
  }();
  return path;
}

void RemoveGroup3() { std::remove(IndexBoard().Path("QMRLGRP.3").c_str()); }

void GroupCreateBench(benchmark::State& state) {
  bench::Run mine = IndexBoard().Program({"group", "create", "3"});
  bench::Run floor = IndexBoard().Floor({"create", IndexBoard().Path("QMRLGRP.3"), "QMUSERS.PTR"});
  mine.in = floor.in = NamesFile();
  RemoveGroup3();
  bench::RunToEnd(mine);
  if (board::ReadBytes(IndexBoard().Path("QMRLGRP.3")) != board::ReadBytes(IndexBoard().Path("QMRLGRP.1")))
    state.SkipWithError("the group made is not the names given");
  else
    TimeInTurns(state, mine, floor, 0, RemoveGroup3);
  RemoveGroup3();
}

BENCHMARK(GroupCreateBench)->Name("CliGroupCreate")->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- add ----

// The list back to its 100 entries after each add or add --group.
void TruncateList(const CliBoard& board) {
  bench::Check(truncate(board.Path("QMRL.LST").c_str(), static_cast<off_t>(board.list.size())) == 0, "truncate");
}
void ResetCrowded() { TruncateList(CrowdedBoard()); }
void ResetPlain() { TruncateList(PlainBoard()); }

// The list must have grown by the one entry, whoever added it.
bool OneAdded(const CliBoard& board) {
  return board::ReadBytes(board.Path("QMRL.LST")) == board.list + bench::RawEntry(kUser, "SEND.ZIP", "NO");
}

void AddBench(benchmark::State& state) {
  const CliBoard& board = CrowdedBoard();
  const bench::Run mine = board.Program({"add", kUser, "SEND.ZIP"});
  const bench::Run floor = board.Floor({"add", "QMUSERS.PTR", kUser, "SEND.ZIP"});
  for (const bench::Run* run : {&mine, &floor}) {
    ResetCrowded();
    bench::RunToEnd(*run);
    if (!OneAdded(board)) return state.SkipWithError("the list did not gain the one entry");
  }
  TimeInTurns(state, mine, floor, 0, ResetCrowded);
}
// The same add without the other files, beside the same floor.
void AddFewFilesBench(benchmark::State& state) {
  TimeInTurns(state, PlainBoard().Program({"add", kUser, "SEND.ZIP"}),
              PlainBoard().Floor({"add", "QMUSERS.PTR", kUser, "SEND.ZIP"}), 0, ResetPlain);
}

BENCHMARK(AddBench)->Name("CliAdd")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(AddFewFilesBench)->Name("CliAddFewFiles")->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- add --group ----

void AddGroupReset() { TruncateList(IndexBoard()); }

// Group 5 is group 1's 5,000 names, there only while this runs (check would
// read it); the history off or on (its line is synced too, which the floor
// does not write).
void AddGroupBench(benchmark::State& state) {
  const CliBoard& board = IndexBoard();
  bench::WriteDurably(board.Path("QMRLGRP.5"), board::ReadBytes(board.Path("QMRLGRP.1")));
  bench::Run mine = board.Program({"add", "--group", "5", "SEND.ZIP"});
  if (state.range(0) == 0) mine.env["QMPARCEL_HISTORY"] = "off";
  const bench::Run floor = board.Floor({"group", "QMRLGRP.5", "SEND.ZIP"});
  std::string lists[2];
  for (int i = 0; i < 2; ++i) {
    AddGroupReset();
    bench::RunToEnd(i == 0 ? mine : floor);
    lists[i] = board::ReadBytes(board.Path("QMRL.LST"));
  }
  if (lists[0] != lists[1] || lists[0].size() != board.list.size() + 71 * kGroupNames)
    state.SkipWithError("the floor's list is not the program's");
  else
    TimeInTurns(state, mine, floor, 0, AddGroupReset);
  AddGroupReset();
  std::remove(board.Path("QMRLGRP.5").c_str());
}

BENCHMARK(AddGroupBench)
    ->Name("CliAddGroup")
    ->ArgName("history")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- clear ----

// The list back to its 100 entries after each clear, the backup of the last
// one left, as a board has it.
void ClearReset(const CliBoard& board) { bench::WriteDurably(board.Path("QMRL.LST"), board.list); }
void ClearResetCrowded() { ClearReset(CrowdedBoard()); }
void ClearResetPlain() { ClearReset(PlainBoard()); }

// The clear of kUser's 25 of the 100 entries, its history off or on, beside
// the rotation done by hand; the list afterwards must be the same.
void ClearBench(benchmark::State& state, const CliBoard& board, void (*reset)(), bool history) {
  bench::Run mine = board.Program({"clear", kUser});
  if (!history) mine.env["QMPARCEL_HISTORY"] = "off";
  const bench::Run floor = board.Floor({"clear", kUser});
  std::string lists[2];
  for (int i = 0; i < 2; ++i) {
    reset();
    bench::RunToEnd(i == 0 ? mine : floor);
    lists[i] = board::ReadBytes(board.Path("QMRL.LST"));
  }
  if (lists[0] != lists[1] || lists[0].size() != board.list.size() / 4 * 3)
    state.SkipWithError("the floor's list is not the program's");
  else
    TimeInTurns(state, mine, floor, 0, reset);
  reset();
  std::remove(board.Path("QMRL.BAK").c_str());
}

void ClearCrowdedBench(benchmark::State& state) { ClearBench(state, CrowdedBoard(), ClearResetCrowded, false); }
void ClearPlainBench(benchmark::State& state) { ClearBench(state, PlainBoard(), ClearResetPlain, false); }
void ClearCrowdedHistoryBench(benchmark::State& state) { ClearBench(state, CrowdedBoard(), ClearResetCrowded, true); }

BENCHMARK(ClearCrowdedBench)->Name("CliClear")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ClearPlainBench)->Name("CliClearFewFiles")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ClearCrowdedHistoryBench)->Name("CliClearWithHistory")->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- history ----

void HistoryBench(benchmark::State& state) {
  const std::string dir = bench::Journal().dir.path().string();
  const bench::Run mine{{QM_BINARY, "history"}, dir, {{"QMPATH", dir}, {"LANG", "C.UTF-8"}}};
  const bench::Run floor{{QM_FLOOR_CLI, "history", ".qmparcel/history"}, dir, {{"LANG", "C.UTF-8"}}};
  const std::string shown = OutputOf(mine, dir + "/mine.out");
  if (shown.empty())
    state.SkipWithError("the program showed no history");
  else if (SameBytes(state, shown, OutputOf(floor, dir + "/floor.out")))
    TimeInTurns(state, mine, floor, 0);
}

BENCHMARK(HistoryBench)->Name("CliHistory")->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- the waits ----

constexpr auto kHeld = std::chrono::seconds(5);

// Run the command while the bench holds what it waits for (hold returns the
// descriptor, which the command must not inherit; closing it lets go) for kHeld; its CPU time and wake-ups as
// counters, its wall time as the benchmark's.
void TimeWait(benchmark::State& state, const bench::Run& run, int (*hold)()) {
  bench::Ran ran;
  for (auto _ : state) {
    const int held = hold();
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = bench::Start(run);
    std::this_thread::sleep_for(kHeld);
    close(held);
    ran = bench::Finish(pid);
    ran.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (ran.status != 0) state.SkipWithError(("exit status " + std::to_string(ran.status)).c_str());
    state.SetIterationTime(ran.seconds);
    ResetPlain();
  }
  state.counters["cpu_ms"] = ran.cpu_ms;
  state.counters["wake_ups"] = static_cast<double>(ran.wake_ups);
}

int HoldLock() {
  const int fd = lockfile::Hold(PlainBoard().dir.path());
  bench::Check(fd >= 0, "lock");
  return fd;
}
int HoldList() {
  const int fd = open(PlainBoard().Path("QMRL.LST").c_str(), O_RDONLY | O_CLOEXEC);
  bench::Check(fd >= 0, "open list");
  return fd;
}

void LockWaitBench(benchmark::State& state) {
  TimeWait(state, PlainBoard().Program({"add", kUser, "SEND.ZIP"}), HoldLock);
}
void FloorLockWaitBench(benchmark::State& state) {
  TimeWait(state, PlainBoard().Floor({"lock", PlainBoard().dir.path().string()}), HoldLock);
}
void LeaseWaitBench(benchmark::State& state) {
  TimeWait(state, PlainBoard().Program({"add", kUser, "SEND.ZIP"}), HoldList);
}
void FloorLeaseWaitBench(benchmark::State& state) {
  TimeWait(state, PlainBoard().Floor({"lease", "QMRL.LST"}), HoldList);
}

BENCHMARK(LockWaitBench)->Name("LockWait")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FloorLockWaitBench)->Name("Floor_LockWait")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LeaseWaitBench)->Name("LeaseWait")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FloorLeaseWaitBench)->Name("Floor_LeaseWait")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
