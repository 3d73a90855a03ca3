// Terminal output of the real program on a pty, read by libvterm, beside
// floors measured in the same run: start-up time and peak memory beside a
// minimal C curses program and a Free Pascal CRT program drawing the same
// frame; start-up bytes beside a hand-encoded minimum; the bytes from the
// menu to A's prompt and to V's pause beside curses replaying the same
// screens; the bytes of a Backspace and of Esc in a line answer.
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "pty_harness.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kPrompt = "   Enter Selection [ A C D G L N P V Q ]? ";
const std::string kNamePrompt = "Enter User Name: ";
constexpr int kPromptRow = 15;
constexpr int kPauseRow = 8;  // "Press Any Key" after V on an empty list

// A board for the program (the floors ignore it), shared by every run.
const TestDir& Board() {
  static TestDir dir;
  static bool written = (board::WriteBoard(dir.path()), true);
  (void)written;
  return dir;
}

PtyOptions Options(const std::string& program, std::vector<std::string> args = {}) {
  PtyOptions options;
  options.program = program;
  options.args = std::move(args);
  options.env = TerminalEnv();
  options.env["QMPATH"] = Board().path().string();
  options.cwd = Board().path().string();
  return options;
}

// A shell one-liner on the pty, its output untouched by the line discipline.
PtyOptions RawShell(const std::string& script) { return Options("/bin/sh", {"-c", "stty raw -echo; " + script}); }

// True once the prompt is on its row with the cursor after it.
bool AtMenu(PtyProgram& p) {
  return p.WaitUntil([&] {
    return p.TextAt(0, kPromptRow, static_cast<int>(kPrompt.size())) == kPrompt && p.Cursor().row == kPromptRow &&
           p.Cursor().col == static_cast<int>(kPrompt.size());
  });
}

// True once the row starts with text and the cursor stands at col of it.
bool Shows(PtyProgram& p, int row, const std::string& text, int col) {
  return p.WaitUntil(
      [&] { return p.RowText(row).starts_with(text) && p.Cursor().row == row && p.Cursor().col == col; });
}

// True once V's pause stands below "Entries: 0" with the cursor under it.
bool AtViewPause(PtyProgram& p) {
  return p.WaitUntil([&] {
    return p.RowText(6).starts_with("Entries: 0") && p.RowText(kPauseRow).starts_with("Press Any Key") &&
           p.Cursor().row == kPauseRow + 1 && p.Cursor().col == 0;
  });
}

// Everything the screen shows, colours and cursor included, as text: the
// form floor_screens reads (see there). As a look, a blank's text colour is
// left out, as it does not show, so screens that look alike compare equal.
std::string ScreenDump(const PtyProgram& p, bool look = true) {
  std::string out = std::to_string(p.Cursor().col) + " " + std::to_string(p.Cursor().row) + "\n";
  for (int row = 0; row < p.Rows(); ++row)
    for (int col = 0; col < p.Cols(); ++col) {
      const ScreenCell c = p.Cell(col, row);
      // A blank shows no text colour, so none is noted.
      const int fg = c.fg_default || (look && c.text == " ") ? -1 : c.fg + (c.bold && c.fg < 8 ? 8 : 0);
      out += std::to_string(fg) + " " + std::to_string(c.bg_default ? -1 : c.bg) + " " + c.text + "\n";
    }
  return out;
}

// A screen dump in a file of the board's directory.
std::string DumpFile(const std::string& name, const std::string& dump) {
  const std::string path = (Board().path() / name).string();
  std::ofstream(path) << dump;
  return path;
}

// The peak resident memory of a running process in kB (VmHWM), or -1.
long PeakRssKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  return -1;
}

// Start-up to the full menu: the time as the benchmark's own, the bytes and
// the peak memory at the menu as counters.
void StartupRuns(benchmark::State& state, const std::string& program) {
  long bytes = 0, rss = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    PtyProgram p(Options(program));
    if (!AtMenu(p)) {
      state.SkipWithError("the menu never came up");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    bytes = p.BytesReceived();
    rss = std::max(rss, PeakRssKb(p.Pid()));
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["rss_kb"] = static_cast<double>(rss);
}

// Time to the menu of one run.
double SecondsToMenu(const PtyOptions& options, benchmark::State& state) {
  const auto start = Clock::now();
  PtyProgram p(options);
  if (!AtMenu(p)) state.SkipWithError("the menu never came up");
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The program (mine) and another one started in turn, so that both see the
// same load: the program's time as the benchmark's own, the other's mean in
// milliseconds as the counter other_ms.
void StartupInTurns(benchmark::State& state, const PtyOptions& mine, const PtyOptions& other) {
  double other_total = 0;
  for (auto _ : state) {
    state.SetIterationTime(SecondsToMenu(mine, state));
    other_total += SecondsToMenu(other, state);
  }
  state.counters["other_ms"] = 1e3 * other_total / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}

// The program's own bytes from its start to the menu, in a file, for the
// floor that writes them (which must then bring up the same prompt).
std::string StartupBytesFile(benchmark::State& state) {
  static const std::string path = [] {
    PtyProgram p(Options(QM_BINARY));
    return AtMenu(p) ? DumpFile("startup.bin", p.Received()) : std::string();
  }();
  if (path.empty()) state.SkipWithError("the menu never came up");
  return path;
}

// A build of the program in turn with floor_startup linked the same way.
void StartupInTurnsWithBytes(benchmark::State& state, const std::string& program, const char* floor) {
  const std::string bytes = StartupBytesFile(state);
  if (!bytes.empty()) StartupInTurns(state, Options(program), Options(floor, {bytes}));
}

void StartupToMenu(benchmark::State& state) { StartupRuns(state, QM_BINARY); }
void FloorStartupToMenu(benchmark::State& state) { StartupRuns(state, QM_FLOOR_MENU); }
#ifdef QM_PEER_FPC
void PeerStartupToMenu(benchmark::State& state) { StartupRuns(state, QM_PEER_FPC); }
void StartupInTurnsWithPeer(benchmark::State& state) {
  StartupInTurns(state, Options(QM_BINARY), Options(QM_PEER_FPC));
}

// The package's build, on the shared C library and libtinfo, when
// scripts/bench has built it and names it in QM_BENCH_SHARED_BINARY.
const bool shared_registered = [] {
  const char* shared = std::getenv("QM_BENCH_SHARED_BINARY");
  if (shared == nullptr || *shared == '\0') return false;
  benchmark::RegisterBenchmark("SharedStartupInTurnsWithPeer",
                               [program = std::string(shared)](benchmark::State& state) {
                                 StartupInTurns(state, Options(program), Options(QM_PEER_FPC));
                               })
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->MinTime(1.0);
  return true;
}();
#endif
// Each build beside the C program that writes its bytes on the same C library.
void StartupInTurnsWithFloor(benchmark::State& state) { StartupInTurnsWithBytes(state, QM_BINARY, QM_FLOOR_STARTUP); }
#ifdef QM_PEER_FPC
// The static floor beside the Free Pascal program: how close a C program on
// this C library comes to one that has none.
void FloorStartupInTurnsWithPeer(benchmark::State& state) {
  const std::string bytes = StartupBytesFile(state);
  if (!bytes.empty()) StartupInTurns(state, Options(QM_FLOOR_STARTUP, {bytes}), Options(QM_PEER_FPC));
}
#endif
const bool shared_floor_registered = [] {
  const char* shared = std::getenv("QM_BENCH_SHARED_BINARY");
  if (shared == nullptr || *shared == '\0') return false;
  benchmark::RegisterBenchmark("SharedStartupInTurnsWithFloor",
                               [program = std::string(shared)](benchmark::State& state) {
                                 StartupInTurnsWithBytes(state, program, QM_FLOOR_STARTUP_SHARED);
                               })
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->MinTime(1.0);
  return true;
}();

// UTF-8 text split into its characters.
std::vector<std::string> Glyphs(const std::string& text) {
  std::vector<std::string> out;
  for (char ch : text)
    if ((static_cast<uint8_t>(ch) & 0xC0) != 0x80)
      out.emplace_back(1, ch);
    else
      out.back() += ch;
  return out;
}

// Text encoded by hand as short as an xterm takes it: a run of one ASCII
// character as the character and a repeat (the only repeat every terminal
// that claims rep honours), and where the screen already shows the blanks
// (blank_free), a run of blanks as a step forward.
std::string Encode(const std::string& text, bool blank_free) {
  const std::vector<std::string> g = Glyphs(text);
  std::string out;
  for (size_t i = 0; i < g.size();) {
    size_t n = 1;
    while (i + n < g.size() && g[i + n] == g[i]) ++n;
    const std::string plain = [&] {
      std::string s;
      for (size_t k = 0; k < n; ++k) s += g[i];
      return s;
    }();
    std::string best = plain;
    const std::string rep = g[i] + "\x1b[" + std::to_string(n - 1) + "b";
    if (n > 1 && g[i].size() == 1 && rep.size() < best.size()) best = rep;
    const std::string step = "\x1b[" + std::to_string(n) + "C";
    if (blank_free && g[i] == " " && step.size() < best.size()) best = step;
    out += best;
    i += n;
  }
  return out;
}

// The start-up screen encoded by hand: keypad mode, 7 on 0 and a clear, the
// banner, the menu title and items, and the prompt, with the cursor after it.
std::string MinimalStartup() {
  std::string rule;
  for (int i = 0; i < 59; ++i) rule += "─";
  const std::string banner[5] = {
      std::string(" ╓") + rule + "╖ ", " ║       QMPARCEL v1.5  Quillmar Pre-Corvane Utility         ║ ",
      " ║  File flags for your callers, one user or a whole group   ║ ",
      " ║              Linux edition for the terminal               ║ ", std::string(" ╙") + rule + "╜ "};
  std::string s = "\x1b[?1h\x1b=\x1b[0;37;40m\x1b[2J\x1b[96;44m";
  for (int row = 0; row < 5; ++row) s += "\x1b[" + std::to_string(row + 1) + ";9H" + Encode(banner[row], false);
  s += "\x1b[7;30H\x1b[94;47m - QMPARCEL Menu - \r\n\n\x1b[96;40m";
  for (const char* item : {"   <A> Add File Flag to Single User      <C> Clear Single User File Flag",
                           "   <G> Add File Flag to User Group       <D> Delete ALL File Flags",
                           "   <L> List Names in a Group File        <V> View All File Flags",
                           "   <N> Create New Group File List        <P> Purge a Group File List"})
    s += Encode(item, true) + "\r\n";
  s += '\n';
  s += Encode("   <Q> Quit", true);
  s += "\r\n\n";
  s += Encode(kPrompt, true);
  return s;
}

// The program's start-up bytes beside the hand-encoded minimum, which must
// draw the very same screen (checked on the emulator once).
void StartupBytes(benchmark::State& state) {
  long bytes = 0;
  for (auto _ : state) {
    PtyProgram p(Options(QM_BINARY));
    if (!AtMenu(p)) state.SkipWithError("the menu never came up");
    bytes = p.BytesReceived();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void FloorStartupBytes(benchmark::State& state) {
  const std::string minimal = MinimalStartup();
  const std::string path = DumpFile("minimal-startup.bin", minimal);
  for (auto _ : state) {
    PtyProgram real(Options(QM_BINARY));
    PtyProgram floor(RawShell("cat " + path + "; sleep 5"));
    if (!AtMenu(real) || !AtMenu(floor)) state.SkipWithError("a menu never came up");
    if (ScreenDump(real) != ScreenDump(floor)) state.SkipWithError("the hand-encoded start-up draws another screen");
  }
  state.counters["bytes"] = static_cast<double>(minimal.size());
}

// The screens of one road from the menu: the program's bytes from the menu
// until the road's end, and the screens themselves for the replay.
struct Road {
  long bytes = 0;
  std::string menu, end;              // as they look
  std::string menu_cells, end_cells;  // every cell's colours, for the replay
};

// Run the program to the menu, send keys, wait for the end; the byte count between.
Road TakeRoad(const std::string& keys, const std::function<bool(PtyProgram&)>& at_end) {
  PtyProgram p(Options(QM_BINARY));
  Road road;
  if (!AtMenu(p)) return road;
  road.menu = ScreenDump(p);
  road.menu_cells = ScreenDump(p, false);
  const long before = p.BytesReceived();
  p.Send(keys);
  if (!at_end(p)) return road;
  road.bytes = p.BytesReceived() - before;
  road.end = ScreenDump(p);
  road.end_cells = ScreenDump(p, false);
  return road;
}

// curses replaying the road's two screens: its bytes from the first to the second.
long ReplayRoad(const Road& road, const char* name) {
  const std::string from = DumpFile(std::string(name) + "-from.txt", road.menu_cells);
  const std::string to = DumpFile(std::string(name) + "-to.txt", road.end_cells);
  PtyProgram p(Options(QM_FLOOR_SCREENS, {from, to}));
  if (!p.WaitUntil([&] { return ScreenDump(p) == road.menu; })) return -1;
  const long before = p.BytesReceived();
  p.Send(" ");
  if (!p.WaitUntil([&] { return ScreenDump(p) == road.end; })) return -1;
  return p.BytesReceived() - before;
}

const Road& ToNamePrompt() {
  static Road road =
      TakeRoad("A", [](PtyProgram& p) { return Shows(p, 6, kNamePrompt, static_cast<int>(kNamePrompt.size())); });
  return road;
}

const Road& ToViewPause() {
  static Road road = TakeRoad("V", AtViewPause);
  return road;
}

// Bytes of a road, the program's or curses' replay of it.
void RoadBytes(benchmark::State& state, const Road& road, const char* replay_name) {
  long bytes = 0;
  for (auto _ : state) bytes = replay_name ? ReplayRoad(road, replay_name) : road.bytes;
  if (bytes <= 0) state.SkipWithError("the road was not taken");
  state.counters["bytes"] = static_cast<double>(bytes);
}

void MenuToNamePrompt(benchmark::State& state) { RoadBytes(state, ToNamePrompt(), nullptr); }
void FloorMenuToNamePrompt(benchmark::State& state) { RoadBytes(state, ToNamePrompt(), "name"); }
void MenuToViewPause(benchmark::State& state) { RoadBytes(state, ToViewPause(), nullptr); }
void FloorMenuToViewPause(benchmark::State& state) { RoadBytes(state, ToViewPause(), "view"); }

// Bytes of one edit in A's name prompt: typed first, then the edit's keys,
// until the prompt shows the result with the cursor after it.
void EditBytes(benchmark::State& state, const std::string& typed, const std::string& keys, const std::string& left) {
  long bytes = 0;
  for (auto _ : state) {
    PtyProgram p(Options(QM_BINARY));
    const int col = static_cast<int>(kNamePrompt.size());
    if (!AtMenu(p)) state.SkipWithError("the menu never came up");
    p.Send("A" + typed);
    if (!Shows(p, 6, kNamePrompt + typed, col + static_cast<int>(typed.size()))) state.SkipWithError("no typing");
    const long before = p.BytesReceived();
    p.Send(keys);
    const std::string blanks(typed.size() - left.size(), ' ');
    if (!Shows(p, 6, kNamePrompt + left + blanks, col + static_cast<int>(left.size()))) state.SkipWithError("no edit");
    bytes = p.BytesReceived() - before;
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BackspaceInPrompt(benchmark::State& state) { EditBytes(state, "SYSOP", "\x7f", "SYSO"); }
void EscClearsTwelve(benchmark::State& state) { EditBytes(state, "ABCDEFGHIJKL", "\x1b", ""); }

// An ignored key at the menu: what "X" then "V" costs beyond "V" alone, so
// the end of the redraw needs no waiting on the clock.
void IgnoredKeyAtMenu(benchmark::State& state) {
  long bytes = 0;
  for (auto _ : state) {
    bytes = TakeRoad("XV", AtViewPause).bytes - TakeRoad("V", AtViewPause).bytes;
  }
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
BENCHMARK(FloorStartupToMenu)
    ->Name("Floor_StartupToMenu")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
#ifdef QM_PEER_FPC
BENCHMARK(PeerStartupToMenu)->Name("Peer_StartupToMenu")->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(StartupInTurnsWithPeer)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
#endif
BENCHMARK(StartupInTurnsWithFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
#ifdef QM_PEER_FPC
BENCHMARK(FloorStartupInTurnsWithPeer)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
#endif
BENCHMARK(StartupBytes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(FloorStartupBytes)->Name("Floor_StartupBytes")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(MenuToNamePrompt)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(FloorMenuToNamePrompt)->Name("Floor_MenuToNamePrompt")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(MenuToViewPause)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(FloorMenuToViewPause)->Name("Floor_MenuToViewPause")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BackspaceInPrompt)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(EscClearsTwelve)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(IgnoredKeyAtMenu)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BackFromViewToMenu)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
