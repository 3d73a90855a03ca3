// The screen's side of the host check: the refusals, each ending the
// program with status 0 below the banner.
#include "screen/check_host_setup.h"

#include <string>

#include "console/console.h"
#include "console/screen_board.h"
#include "core/host_setup.h"
#include "platform/operator_notes.h"
#include "platform/process.h"
#include "platform/text.h"

namespace {

// Leave after a refusal: its messages are on the screen, the status is 0.
[[noreturn]] void Halt() {
  FlushConsole();
  ExitProgram(0);
}

[[noreturn]] void RefuseNoQmPath() {
  WriteLine("Can't find QMPATH environment variable!!!");
  WriteLine("Make sure you have the SET QMPATH= variable specified in your AUTOEXEC.BAT");
  Write("QMPARCEL Halting!\a");
  WriteLine();
  Halt();
}

[[noreturn]] void RefuseNoNodeFile() {
  Write("QMNODE.DAT Not Found!\a");
  WriteLine();
  WriteLine("QMPARCEL Must Be Executed From Your QM Directory.");
  WriteLine("QMPARCEL Terminating. . .");
  Halt();
}

[[noreturn]] void RefuseOldBoard() {
  WriteLine("QMNODE.DAT not valid for QM 3.5! This version");
  WriteLine("Of QMPARCEL will only work on Quillmar 3.5+!!!");
  Write("QMPARCEL Halting!!!!\a");
  WriteLine();
  Halt();
}

// Started anywhere but the board's directory, the program would make its
// files where the board never reads them: the DOS program's words, and
// after the end the two directories and the way on.
[[noreturn]] void RefuseElsewhere() {
  Write("QMPARCEL Must Be Executed From Your QM Directory.\a");
  WriteLine();
  WriteLine("QMPARCEL Terminating. . .");
  const std::string board = PrintableAscii(BoardDirectoryPath());
  AddOperatorNote("qmparcel: started in " + PrintableAscii(WorkingDirectoryPath()) +
                  ", but the board's directory (QMPATH) is " + board +
                  ", where the board reads the flag list and the group files; cd " + board +
                  " and start qmparcel there.\n");
  Halt();
}

}  // namespace

void CheckHostSetup() {
  HostRefusal refusal = HostRefusal::None;
  EndUnlessDone(CheckHost(ScreenBoard(), refusal));
  switch (refusal) {
    case HostRefusal::None: return;
    case HostRefusal::NoQmPath: RefuseNoQmPath();
    case HostRefusal::NoNodeFile: RefuseNoNodeFile();
    case HostRefusal::OldBoard: RefuseOldBoard();
    case HostRefusal::NotBoardDirectory: RefuseElsewhere();
  }
}
