// A clear of one user from a list of 32,767 entries, the real program
// started as a script starts it, beside C floors that put the new list in
// place in each way a replacing step may: the two renames the program once
// made (the name missing between them), a second name for the backup then
// one rename over the list (the program's way), and the list written over in
// place from a synced scratch copy. Each run starts from the same list.
#include <chrono>
#include <string>

#include "bench_support.h"
#include "process_run.h"

namespace {

constexpr int kEntries = 32767;
constexpr const char* kCleared = "BOB MARLEY";

// The board: a node file, an index, and the list, every tenth entry the
// cleared user's; the list's bytes kept to put back before every run.
struct ClearBoard {
  TestDir dir;
  std::string list;
  ClearBoard() {
    bench::WriteDurably((dir / "QMNODE.DAT").string(), board::NodeRecord(dir.path().string() + "/"));
    bench::WriteDurably((dir / "QMUSERS.PTR").string(), board::UserIndex({"SYSOP", kCleared}));
    for (int i = 0; i < kEntries; ++i)
      list +=
          bench::RawEntry(i % 10 == 0 ? kCleared : bench::CallerName(i), "/FILES/F" + std::to_string(i) + ".ZIP", "NO");
    Reset();
  }
  // The list as it was, and no backup, scratch copy or history.
  void Reset() const {
    for (const char* name : {"QMRL.LST", "QMRL.BAK", "QMRL.NEW"}) std::remove((dir / name).c_str());
    std::filesystem::remove_all(dir / ".qmparcel");
    bench::WriteDurably((dir / "QMRL.LST").string(), list);
  }
  bench::Run Program(bool history) const {
    bench::Run run{{QM_BINARY, "clear", kCleared}, dir.path().string(), {{"QMPATH", dir.path().string()}}};
    if (!history) run.env["QMPARCEL_HISTORY"] = "off";
    return run;
  }
  bench::Run Floor(const char* mode) const {
    return bench::Run{{QM_FLOOR_REPLACE, mode, kCleared}, dir.path().string(), {}};
  }
};

ClearBoard& Board() {
  static ClearBoard board;
  return board;
}

// Runs of one kind, each from the same list; the list after the run must
// be the kept entries, or the floor measured other work.
void TimeRuns(benchmark::State& state, const bench::Run& run) {
  const size_t kept = static_cast<size_t>(kEntries - (kEntries + 9) / 10) * 71;
  for (auto _ : state) {
    Board().Reset();
    const bench::Ran ran = bench::RunToEnd(run);
    if (ran.status != 0 || board::ReadBytes(Board().dir / "QMRL.LST").size() != kept) {
      state.SkipWithError("the clear did not leave the kept entries");
      break;
    }
    state.SetIterationTime(ran.seconds);
  }
}

void ClearBench(benchmark::State& state) { TimeRuns(state, Board().Program(state.range(0) != 0)); }
void FloorRenamesBench(benchmark::State& state) { TimeRuns(state, Board().Floor("renames")); }
void FloorLinkBench(benchmark::State& state) { TimeRuns(state, Board().Floor("link")); }
void FloorInPlaceBench(benchmark::State& state) { TimeRuns(state, Board().Floor("inplace")); }

BENCHMARK(ClearBench)
    ->Name("CliClear32767")
    ->ArgName("history")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(FloorRenamesBench)->Name("Floor_Clear32767/renames")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FloorLinkBench)->Name("Floor_Clear32767/link")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FloorInPlaceBench)->Name("Floor_Clear32767/inplace")->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
