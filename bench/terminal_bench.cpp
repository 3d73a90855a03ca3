// Terminal output of the real program on a pty, in bytes, and its start-up
// time to the full menu, beside floor_menu, a minimal curses program that
// draws the same banner and menu, started the same way.
#include <chrono>
#include <string>

#include "bench_support.h"
#include "pty_harness.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kPrompt = "   Enter Selection [ A C D G L N P V Q ]? ";
constexpr int kPromptRow = 15;
constexpr int kPauseRow = 8;  // "Press Any Key" after V on an empty list

// A board for the program (the floor ignores it), shared by every run.
const TestDir& Board() {
  static TestDir dir;
  static bool written = (board::WriteBoard(dir.path()), true);
  (void)written;
  return dir;
}

PtyOptions Options(const char* program) {
  PtyOptions options;
  options.program = program;
  options.env = TerminalEnv();
  options.env["QMPATH"] = Board().path().string();
  options.cwd = Board().path().string();
  return options;
}

// True once the prompt is on its row with the cursor after it.
bool AtMenu(PtyProgram& p) {
  return p.WaitUntil([&] {
    return p.TextAt(0, kPromptRow, static_cast<int>(kPrompt.size())) == kPrompt &&
           p.Cursor().row == kPromptRow && p.Cursor().col == static_cast<int>(kPrompt.size());
  });
}

// True once V's pause stands below "Entries: 0" with the cursor under it.
bool AtViewPause(PtyProgram& p) {
  return p.WaitUntil([&] {
    return p.RowText(6).starts_with("Entries: 0") && p.RowText(kPauseRow).starts_with("Press Any Key") &&
           p.Cursor().row == kPauseRow + 1 && p.Cursor().col == 0;
  });
}

// Start-up to the full menu: the time as the benchmark's own, the bytes as a counter.
void StartupRuns(benchmark::State& state, const char* program) {
  long bytes = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    PtyProgram p(Options(program));
    if (!AtMenu(p)) {
      state.SkipWithError("the menu never came up");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    bytes = p.BytesReceived();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void StartupToMenu(benchmark::State& state) { StartupRuns(state, QM_BINARY); }
void FloorStartupToMenu(benchmark::State& state) { StartupRuns(state, QM_FLOOR_MENU); }

// Bytes from the menu until V's pause is up, with keys sent at the menu.
long BytesToViewPause(benchmark::State& state, std::string_view keys) {
  PtyProgram p(Options(QM_BINARY));
  if (!AtMenu(p)) state.SkipWithError("the menu never came up");
  const long before = p.BytesReceived();
  p.Send(keys);
  if (!AtViewPause(p)) state.SkipWithError("V's pause never came up");
  return p.BytesReceived() - before;
}

// An ignored key at the menu: what "X" then "V" costs beyond "V" alone, so
// the end of the redraw needs no waiting on the clock.
void IgnoredKeyAtMenu(benchmark::State& state) {
  long bytes = 0;
  for (auto _ : state) bytes = BytesToViewPause(state, "XV") - BytesToViewPause(state, "V");
  state.counters["bytes"] = static_cast<double>(bytes);
}

// From V's pause back to the full menu.
void BackFromViewToMenu(benchmark::State& state) {
  long bytes = 0;
  for (auto _ : state) {
    PtyProgram p(Options(QM_BINARY));
    if (!AtMenu(p)) state.SkipWithError("the menu never came up");
    p.Send("V");
    if (!AtViewPause(p)) state.SkipWithError("V's pause never came up");
    const long before = p.BytesReceived();
    p.Send(" ");
    if (!AtMenu(p)) state.SkipWithError("the menu never came back");
    bytes = p.BytesReceived() - before;
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

BENCHMARK(StartupToMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(FloorStartupToMenu)->Name("Floor_StartupToMenu")->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(IgnoredKeyAtMenu)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BackFromViewToMenu)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
