// What the board lock costs where it is taken most: A appending one entry
// to a list one short of full (32,766 entries), beside the same append done
// by hand with the same syncs and without a lock, and the bare taking and
// letting go of the board lock (its lock file's fcntl lock) beside flock on
// the directory, the lock it replaced. The clear of 32,767 entries is
// measured in file_bench.cpp.
#include <sys/file.h>

#include <string>

#include "bench_support.h"
#include "core/board_lock.h"
#include "core/host_setup.h"
#include "screen/flag_commands.h"

namespace {

constexpr int kListEntries = 32766;  // one more is the most the list takes

// A board with a 32,766-entry list, a small user index and the file to send.
struct AppendBoard {
  TestDir dir;
  std::string list;
  AppendBoard() {
    for (int i = 0; i < kListEntries; ++i)
      list += bench::RawEntry(FoldUpper(bench::CallerName(i)), "/FILES/F" + std::to_string(i) + ".ZIP", "NO");
    bench::WriteDurably((dir / "QMRL.LST").string(), list);
    bench::WriteDurably((dir / "QMUSERS.PTR").string(), board::UserIndex(board::DemoNames()));
    bench::WriteDurably((dir / "SEND.ZIP").string(), "x");
  }
  // Back to 32,766 entries, outside the timed part.
  void Reset() const {
    bench::Check(truncate((dir / "QMRL.LST").c_str(), static_cast<off_t>(list.size())) == 0, "truncate");
  }
};

AppendBoard& Board() {
  static AppendBoard board;
  return board;
}

// The list must have grown by exactly one entry.
void CheckOneMore(benchmark::State& state) {
  if (Board().dir.Read("QMRL.LST").size() != Board().list.size() + 71) state.SkipWithError("not one entry more");
}

void AddUserFlagBench(benchmark::State& state) {
  bench::InDir in(Board().dir.path());
  UserDataPath.Assign(Board().dir.path().string() + "/");
  for (auto _ : state) {
    state.PauseTiming();
    Board().Reset();
    state.ResumeTiming();
    if (!bench::RunCommand(state, AddUserFlag, "alice cooper\rsend.zip\rn")) break;
  }
  CheckOneMore(state);
}

// The floor: open the list, find its end, write one entry, then the fsync of
// the file and of its directory that closing a written file does.
void FloorAppendBench(benchmark::State& state) {
  bench::InDir in(Board().dir.path());
  const std::string entry = bench::RawEntry("ALICE COOPER", "SEND.ZIP", "NO");
  for (auto _ : state) {
    state.PauseTiming();
    Board().Reset();
    state.ResumeTiming();
    int fd = open("QMRL.LST", O_RDWR);
    bench::Check(fd >= 0 && lseek(fd, 0, SEEK_END) >= 0, "open");
    bench::Check(write(fd, entry.data(), entry.size()) == 71 && fsync(fd) == 0, "write");
    bench::SyncDir(".");
    close(fd);
  }
  CheckOneMore(state);
}

// The board lock as a change takes it: the board directory and the lock
// file opened, the fcntl lock taken, both let go.
void BoardLockBench(benchmark::State& state) {
  bench::InDir in(Board().dir.path());
  static const BoardCallbacks callbacks{};
  struct Board board = MakeBoard(&callbacks, nullptr);
  for (auto _ : state) {
    BoardLock lock;
    if (!lock.Take(board).ok()) {
      state.SkipWithError("the lock was not taken");
      break;
    }
  }
}

// The lock it replaced, flock on the directory: open it, lock it, let go.
void FloorLockBench(benchmark::State& state) {
  bench::InDir in(Board().dir.path());
  for (auto _ : state) {
    int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bench::Check(fd >= 0 && flock(fd, LOCK_EX) == 0, "flock");
    close(fd);
  }
}

BENCHMARK(AddUserFlagBench)->Name("AddUserFlag")->Unit(benchmark::kMicrosecond);
BENCHMARK(FloorAppendBench)->Name("Floor_AddUserFlag")->Unit(benchmark::kMicrosecond);
BENCHMARK(BoardLockBench)->Name("BoardLock")->Unit(benchmark::kMicrosecond);
BENCHMARK(FloorLockBench)->Name("Floor_BoardLock")->Unit(benchmark::kMicrosecond);

}  // namespace
