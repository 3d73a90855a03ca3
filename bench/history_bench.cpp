// What the history costs: C on a 32,767-entry list, A appending to it and D
// deleting it, each with the history on beside the same command with
// QMPARCEL_HISTORY=off (the named floor), on the same files; and the
// command line's history over a journal of 10,000 lines, in the process and
// as a run of the real binary.
#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "cli/args.h"
#include "cli/commands.h"
#include "cli_runner.h"
#include "core/host_setup.h"
#include "platform/text.h"
#include "screen/flag_commands.h"

namespace {

constexpr int kListEntries = 32767;

// A board with a 32,767-entry list (every other entry ALICE COOPER's), its
// user index and a file to send.
struct HistoryBoard {
  TestDir dir;
  std::string list;
  HistoryBoard() {
    for (int i = 0; i < kListEntries; ++i)
      list += bench::RawEntry(i % 2 == 0 ? "ALICE COOPER" : FoldUpper(bench::CallerName(i)),
                              "/FILES/F" + std::to_string(i) + ".ZIP", i % 3 == 0 ? "YES" : "NO");
    bench::WriteDurably((dir / "QMUSERS.PTR").string(), board::UserIndex(board::DemoNames()));
    bench::WriteDurably((dir / "SEND.ZIP").string(), "x");
  }
  void Reset() const { bench::WriteDurably((dir / "QMRL.LST").string(), list); }
};

HistoryBoard& Board() {
  static HistoryBoard board;
  return board;
}

// The history on or off for the commands of one benchmark (the screen's
// board reads the setting at each command).
struct HistorySetting {
  explicit HistorySetting(bool on) {
    if (on)
      unsetenv("QMPARCEL_HISTORY");
    else
      setenv("QMPARCEL_HISTORY", "off", 1);
  }
  ~HistorySetting() { unsetenv("QMPARCEL_HISTORY"); }
};

// One command on a fresh copy of the list each time (A on the list cut back
// to 32,766 entries, which needs no rewrite: its entry is the 32,767th, the
// most the list holds).
void CommandBench(benchmark::State& state, void (*command)(), const char* keys, bool on, bool whole_reset) {
  bench::InDir in(Board().dir.path());
  UserDataPath.Assign(Board().dir.path().string() + "/");
  HistorySetting setting(on);
  Board().Reset();
  for (auto _ : state) {
    state.PauseTiming();
    if (whole_reset)
      Board().Reset();
    else
      bench::Check(truncate("QMRL.LST", static_cast<off_t>(Board().list.size()) - 71) == 0, "truncate");
    state.ResumeTiming();
    if (!bench::RunCommand(state, command, keys)) break;
  }
}

void Clear(benchmark::State& state, bool on) { CommandBench(state, ClearUserFlags, "alice cooper\r", on, true); }
void Add(benchmark::State& state, bool on) { CommandBench(state, AddUserFlag, "alice cooper\rsend.zip\rn", on, false); }
void Delete(benchmark::State& state, bool on) { CommandBench(state, DeleteAllFlags, "y ", on, true); }

BENCHMARK_CAPTURE(Clear, on, true)->Name("History_ClearUserFlags")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Clear, off, false)->Name("HistoryOff_ClearUserFlags")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Add, on, true)->Name("History_AddUserFlag")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Add, off, false)->Name("HistoryOff_AddUserFlag")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Delete, on, true)->Name("History_DeleteAllFlags")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Delete, off, false)->Name("HistoryOff_DeleteAllFlags")->Unit(benchmark::kMicrosecond);

// ---- history over 10,000 lines ----

// The command in this process, its output thrown away.
void HistoryInProcessBench(benchmark::State& state) {
  bench::InDir in(bench::Journal().dir.path());
  setenv("QMPATH", bench::Journal().dir.path().c_str(), 1);
  const int out = dup(1), null = open("/dev/null", O_WRONLY);
  for (auto _ : state) {
    dup2(null, 1);
    const int status = kHistoryEntry.run(ParsedArgs{});
    dup2(out, 1);
    if (status != 0) state.SkipWithError("history did not end with status 0");
  }
  close(null);
  close(out);
  unsetenv("QMPATH");
}

// The real binary, from its start to its end, its output read through a pipe.
void HistoryBinaryBench(benchmark::State& state) {
  const std::map<std::string, std::string> env{{"QMPATH", bench::Journal().dir.path().string()}, {"LC_ALL", "C"}};
  for (auto _ : state) {
    const cli::Result r = cli::Execute({"history"}, env, bench::Journal().dir.path().string());
    if (r.status != 0 || r.out.empty()) state.SkipWithError("history did not list the journal");
  }
}

BENCHMARK(HistoryInProcessBench)->Name("HistoryListing/in_process")->Unit(benchmark::kMillisecond);
BENCHMARK(HistoryBinaryBench)->Name("HistoryListing/binary")->Unit(benchmark::kMillisecond);

}  // namespace
