// V over a full list of 32,767 entries on a real pty with every key typed
// ahead, beside the same bytes sent by cat into the same emulator; and the
// renderer's CPU per page of V, beside the simplest emitter that writes each
// changed row whole.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench_support.h"
#include "platform/code_page.h"
#include "platform/renderer.h"
#include "platform/terminfo.h"
#include "pty_harness.h"
#include "screen/flag_commands.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFullList = 32767;
const std::string kPrompt = "   Enter Selection [ A C D G L N P V Q ]? ";

// A board whose flag list holds 32,767 entries.
struct FullBoard {
  TestDir dir;
  FullBoard() {
    board::WriteBoard(dir.path());
    std::string list;
    for (int i = 0; i < kFullList; ++i)
      list += bench::RawEntry(FoldUpper(bench::CallerName(i)), "/FILES/F" + std::to_string(i) + ".ZIP",
                              i % 2 ? "YES" : "NO");
    bench::WriteDurably((dir / "QMRL.LST").string(), list);
  }
};

FullBoard& Full() {
  static FullBoard board;
  return board;
}

// V and a key for each of its pauses (one before every tenth entry, one at the end).
std::string ViewKeys() { return "V" + std::string(kFullList / 10 + 1, ' '); }

PtyOptions Options(const std::string& program, std::vector<std::string> args = {}) {
  PtyOptions options;
  options.program = program;
  options.args = std::move(args);
  options.env = TerminalEnv();
  options.env["QMPATH"] = Full().dir.path().string();
  options.cwd = Full().dir.path().string();
  return options;
}

// Read what the pty has until it stays quiet for quiet_ms (or closes).
void ReadUntilQuiet(int fd, std::string& into, int quiet_ms) {
  char buf[65536];
  for (pollfd pfd{fd, POLLIN, 0}; poll(&pfd, 1, quiet_ms) > 0;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return;
    into.append(buf, static_cast<size_t>(n));
  }
}

// The program's bytes on a raw pty: up to the first menu, and from there,
// keys typed, until it goes quiet. No emulator reads them.
struct Captured {
  std::string start, road;
};

const Captured& Capture() {
  static Captured got = [] {
    Captured c;
    winsize ws{25, 80, 0, 0};
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    bench::Check(pid >= 0, "forkpty");
    if (pid == 0) {
      bench::Check(chdir(Full().dir.path().c_str()) == 0, "chdir");
      const std::string qmpath = "QMPATH=" + Full().dir.path().string();
      char* env[] = {const_cast<char*>("TERM=xterm-256color"), const_cast<char*>("LANG=C.UTF-8"),
                     const_cast<char*>(qmpath.c_str()), nullptr};
      execle(QM_BINARY, QM_BINARY, static_cast<char*>(nullptr), env);
      _exit(127);
    }
    while (c.start.find("Enter Selection [") == std::string::npos) ReadUntilQuiet(master, c.start, 200);
    ReadUntilQuiet(master, c.start, 100);
    const std::string keys = ViewKeys();
    bench::Check(write(master, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size()), "write keys");
    ReadUntilQuiet(master, c.road, 1000);
    bench::Check(write(master, "Q", 1) == 1, "write Q");
    std::string rest;
    ReadUntilQuiet(master, rest, 1000);
    waitpid(pid, nullptr, 0);
    close(master);
    return c;
  }();
  return got;
}

// The program itself, keys typed ahead at the menu, until all of V's bytes
// are in and read by the emulator.
void ViewFullList(benchmark::State& state) {
  const Captured& c = Capture();
  const long total = static_cast<long>(c.start.size() + c.road.size());
  for (auto _ : state) {
    PtyProgram p(Options(QM_BINARY));
    if (!p.WaitUntil([&] { return p.BytesReceived() >= static_cast<long>(c.start.size()); })) break;
    const auto start = Clock::now();
    p.Send(ViewKeys());
    if (!p.WaitUntil([&] { return p.BytesReceived() >= total; }, milliseconds{60000})) {
      state.SkipWithError("V's bytes never all came");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (p.TextAt(0, 15, static_cast<int>(kPrompt.size())) != kPrompt) state.SkipWithError("not back at the menu");
  }
  state.counters["bytes"] = static_cast<double>(c.road.size());
}

// The same bytes through cat: the start-up bytes first, then, on a line
// end, V's bytes, into the same emulator.
void FloorViewFullList(benchmark::State& state) {
  const Captured& c = Capture();
  const std::string start_file = (Full().dir / "view-start.bin").string();
  const std::string road_file = (Full().dir / "view-road.bin").string();
  bench::WriteDurably(start_file, c.start);
  bench::WriteDurably(road_file, c.road);
  const long total = static_cast<long>(c.start.size() + c.road.size());
  for (auto _ : state) {
    PtyProgram p(
        Options("/bin/sh", {"-c", "stty raw -echo; cat " + start_file + "; read x; cat " + road_file + "; sleep 5"}));
    if (!p.WaitUntil([&] { return p.BytesReceived() >= static_cast<long>(c.start.size()); })) break;
    p.Pump(milliseconds{20});  // the shell is in its read
    const auto start = Clock::now();
    p.Send("\n");
    if (!p.WaitUntil([&] { return p.BytesReceived() >= total; }, milliseconds{60000})) {
      state.SkipWithError("cat's bytes never all came");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  state.counters["bytes"] = static_cast<double>(c.road.size());
}

// A console device that keeps every frame V presents.
struct FrameRecorder : bench::BenchConsole {
  struct Frame {
    CellGrid grid;
    int col, row;
  };
  std::vector<Frame> frames;
  void Present(const CellGrid& grid, int col, int row) override { frames.push_back({grid, col, row}); }
};

// The frames of V over 1,000 entries (a pause every ten), taken once.
const std::vector<FrameRecorder::Frame>& ViewFrames() {
  static std::vector<FrameRecorder::Frame> frames = [] {
    TestDir dir;
    std::string list;
    for (int i = 0; i < 1000; ++i)
      list += bench::RawEntry(FoldUpper(bench::CallerName(i)), "/FILES/F" + std::to_string(i) + ".ZIP",
                              i % 2 ? "YES" : "NO");
    bench::WriteDurably((dir / "QMRL.LST").string(), list);
    bench::InDir in(dir.path());
    FrameRecorder recorder;
    recorder.Type(std::string(101, ' '));
    ViewFlags();
    return recorder.frames;
  }();
  return frames;
}

TermCaps XtermCaps() {
  TermCaps caps;
  TerminfoKeys keys;
  bench::Check(LoadTerminfo("xterm-256color", -1, caps, keys), "xterm-256color entry");
  return caps;
}

// The renderer over V's frames; per page is the time over the frame count.
void RenderViewPages(benchmark::State& state) {
  const auto& frames = ViewFrames();
  Renderer r(XtermCaps());
  r.Clear();
  size_t bytes = 0;
  for (auto _ : state)
    for (const auto& f : frames) {
      std::string out = r.Update(f.grid, f.col, f.row);
      bytes += out.size();
      benchmark::DoNotOptimize(out);
    }
  state.counters["pages"] = static_cast<double>(frames.size());
  state.counters["bytes_per_page"] =
      static_cast<double>(bytes) / static_cast<double>(frames.size() * state.iterations());
}

// The floor: each row that differs from the last frame written whole, a
// cursor address formatted by hand, a colour change where the attribute
// changes, each glyph from a table made once.
void FloorRenderViewPages(benchmark::State& state) {
  const auto& frames = ViewFrames();
  std::string glyph[256];
  for (int b = 0; b < 256; ++b) AppendUtf8(glyph[b], GlyphOf(CodePage437(), static_cast<uint8_t>(b)));
  CellGrid last;
  for (auto _ : state)
    for (const auto& f : frames) {
      std::string out;
      int attr = -1;
      for (int r = 0; r < kScreenRows; ++r) {
        if (std::equal(&f.grid.at(0, r), &f.grid.at(0, r) + kScreenCols, &last.at(0, r))) continue;
        out += "\x1b[" + std::to_string(r + 1) + "H";
        for (int c = 0; c < kScreenCols; ++c) {
          const Cell& cell = f.grid.at(c, r);
          if (cell.attr != attr) out += "\x1b[" + std::to_string(30 + (cell.attr & 7)) + "m";
          attr = cell.attr;
          out += glyph[cell.ch];
        }
      }
      last = f.grid;
      benchmark::DoNotOptimize(out);
    }
  state.counters["pages"] = static_cast<double>(frames.size());
}

BENCHMARK(ViewFullList)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(FloorViewFullList)->Name("Floor_ViewFullList")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(RenderViewPages)->Unit(benchmark::kMicrosecond);
BENCHMARK(FloorRenderViewPages)->Name("Floor_RenderViewPages")->Unit(benchmark::kMicrosecond);

}  // namespace
