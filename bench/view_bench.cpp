// Paging through a 1,000-entry flag list on the virtual console, beside a
// floor that reads the list once and puts the same rows straight into a
// cell grid. The script divides both by the 100 pages.
#include <cstdio>
#include <string>

#include "bench_support.h"
#include "platform/cell_grid.h"
#include "screen/flag_commands.h"

namespace {

constexpr int kEntries = 1000;
constexpr int kPages = kEntries / 10;  // a pause before every tenth entry

struct ViewBoard {
  TestDir dir;
  ViewBoard() {
    std::string list;
    for (int i = 0; i < kEntries; ++i)
      list += bench::RawEntry(FoldUpper(bench::CallerName(i)), "/FILES/F" + std::to_string(i) + ".ZIP",
                              i % 2 ? "YES" : "NO");
    bench::WriteDurably((dir / "QMRL.LST").string(), list);
  }
};

ViewBoard& View() {
  static ViewBoard board;
  return board;
}

// Blank the working window's rows (7 to 23) of the grid.
void ClearRows(CellGrid& grid) {
  for (int r = 6; r < 23; ++r)
    for (int c = 0; c < kScreenCols; ++c) grid.at(c, r) = Cell{' ', 0x0F};
}

// One entry's row, as the view lays it out, into the grid's row.
void PutRow(CellGrid& grid, int row, int number, const char* entry) {
  char line[128];
  auto field = [entry](int at, int cap) {
    return std::string_view(entry + at + 1,
                            std::min<size_t>(static_cast<uint8_t>(entry[at]), static_cast<size_t>(cap)));
  };
  std::string_view name = field(0, 30), file = field(31, 35), del = field(67, 3);
  int n = std::snprintf(line, sizeof line, "%d) %-31.*s%-10.*s%.*s", number, static_cast<int>(name.size()), name.data(),
                        static_cast<int>(del.size()), del.data(), static_cast<int>(file.size()), file.data());
  for (int c = 0; c < n && c < kScreenCols; ++c) grid.at(c, row) = Cell{static_cast<uint8_t>(line[c]), 0x0F};
}

// The floor: one read, then every page cleared and its rows written.
void FloorView(std::string& buffer, CellGrid& grid) {
  int fd = open("QMRL.LST", O_RDWR);
  bench::Check(fd >= 0, "open");
  bench::ReadWhole(fd, buffer);
  close(fd);
  ClearRows(grid);
  int row = 9;  // below the count line and the heading
  for (int number = 1; number <= kEntries; ++number) {
    if (number % 10 == 0) {
      ClearRows(grid);
      row = 6;
    }
    PutRow(grid, row++, number, buffer.data() + (number - 1) * 71);
  }
  benchmark::DoNotOptimize(grid);
}

void ViewFlagsBench(benchmark::State& state) {
  bench::InDir in(View().dir.path());
  const std::string keys(kPages + 1, ' ');  // every page's pause and the last one
  for (auto _ : state)
    if (!bench::RunCommand(state, ViewFlags, keys)) break;
  state.counters["pages"] = kPages;
}

void FloorViewFlagsBench(benchmark::State& state) {
  bench::InDir in(View().dir.path());
  std::string buffer;
  CellGrid grid;
  for (auto _ : state) FloorView(buffer, grid);
  state.counters["pages"] = kPages;
}

BENCHMARK(ViewFlagsBench)->Name("ViewFlags")->Unit(benchmark::kMicrosecond);
BENCHMARK(FloorViewFlagsBench)->Name("Floor_ViewFlags")->Unit(benchmark::kMicrosecond);

}  // namespace
