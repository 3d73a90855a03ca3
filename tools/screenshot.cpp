// Makes the pictures of the documentation: runs the real program on a pty
// against a demo board, drives it to the main menu and, after flagging a few
// files, to the flag table, and writes each screen as an SVG file.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include "pty_harness.h"
#include "svg_screen.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMenuTitleRow = 6;  // 0-based screen row of " - QMPARCEL Menu - "

// Stop with the screen in the message when the wait came to nothing.
void Require(const ::testing::AssertionResult& waited, const std::string& what) {
  if (!waited) throw std::runtime_error("waiting for " + what + ": " + waited.message());
}

// Wait until some row of the screen holds the text.
void AwaitText(PtyProgram& program, const std::string& text) {
  Require(program.WaitUntil([&] { return program.FindRow(text) >= 0; }), "\"" + text + "\"");
}

// Wait until the menu is drawn again and its prompt waits for a key.
void AwaitMenu(PtyProgram& program) {
  Require(program.WaitUntil([&] {
    return program.RowText(kMenuTitleRow).find("- QMPARCEL Menu -") != std::string::npos &&
           program.FindRow("Enter Selection") >= 0;
  }),
          "the menu");
  program.Pump(milliseconds{100});
}

// The program on the board: the board is its current directory and QMPATH,
// and drive C: is the board's parent, so the board is C:\<its name>.
PtyOptions BoardRun(const fs::path& binary, const fs::path& board) {
  PtyOptions options;
  options.program = binary.string();
  options.env = TerminalEnv();
  options.env["QMPATH"] = board.string();
  options.env["QMPARCEL_DRIVE_C"] = board.parent_path().string();
  options.cwd = board.string();
  return options;
}

// The DOS name of a file in the board's FILES folder.
std::string DosFile(const fs::path& board, const std::string& name) {
  return "C:\\" + board.filename().string() + "\\FILES\\" + name;
}

// Menu key A: one user, one file, the delete answer.
void FlagForUser(PtyProgram& program, const std::string& user, const std::string& file, char remove) {
  program.Send("a");
  AwaitText(program, "Enter User Name:");
  program.Send(user + "\r");
  AwaitText(program, "File To Send:");
  program.Send(file + "\r");
  AwaitText(program, "Delete File After Sending?");
  program.Send(std::string(1, remove));
  AwaitMenu(program);
}

// Menu key G: every name of one group file, one file, the delete answer.
void FlagForGroup(PtyProgram& program, char group, const std::string& file, char remove) {
  program.Send("g");
  AwaitText(program, "Enter [1..5]");
  program.Send(std::string(1, group));
  AwaitText(program, "or <ENTER> to Return to Menu:");
  program.Send(file + "\r");
  AwaitText(program, "Delete File After Sending?");
  program.Send(std::string(1, remove));
  AwaitText(program, "Press Any Key to Continue");
  program.Send(" ");
  AwaitMenu(program);
}

// Write the screen as it stands to the SVG file.
void Snap(const PtyProgram& program, const fs::path& file, const std::string& title) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << RenderSvg(CapturePicture(program, title));
  if (!out) throw std::runtime_error("cannot write " + file.string());
  std::cout << "wrote " << file.string() << "\n";
}

// The whole session: the menu, three files flagged, the V table, Quit.
void TakePictures(const fs::path& binary, const fs::path& board, const fs::path& out_dir) {
  PtyProgram program(BoardRun(binary, board));
  AwaitMenu(program);
  Snap(program, out_dir / "menu.svg", "QMPARCEL: the main menu");
  FlagForUser(program, "Alice Cooper", DosFile(board, "NEWS.TXT"), 'y');
  FlagForUser(program, "bob marley", DosFile(board, "RULES.TXT"), 'n');
  FlagForGroup(program, '2', DosFile(board, "QMDOOR.ZIP"), 'y');
  program.Send("v");
  AwaitText(program, "Press Any Key to Continue");
  program.Pump(milliseconds{100});
  Snap(program, out_dir / "view.svg", "QMPARCEL: View All File Flags");
  program.Send(" ");
  AwaitMenu(program);
  program.Send("q");
  const int status = program.WaitExit();
  if (status != 0) throw std::runtime_error("the program ended with status " + std::to_string(status));
}

}  // namespace

// Usage: qm_screenshot BOARD OUT_DIR [PROGRAM]
int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::cerr << "usage: qm_screenshot BOARD OUT_DIR [PROGRAM]\n";
    return 2;
  }
  try {
    const fs::path board = fs::absolute(argv[1]).lexically_normal();
    const fs::path binary = argc == 4 ? fs::path(argv[3]) : fs::path(QM_BINARY);
    TakePictures(binary, board, argv[2]);
  } catch (const std::exception& error) {
    std::cerr << "qm_screenshot: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
