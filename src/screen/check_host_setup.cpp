// The screen's side of the host check: the three refusals, each ending the
// program with status 0 below the banner.
#include "screen/check_host_setup.h"

#include "core/host_setup.h"
#include "platform/process.h"
#include "console/console.h"
#include "console/screen_board.h"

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

}  // namespace

void CheckHostSetup() {
  HostRefusal refusal = HostRefusal::None;
  EndUnlessDone(CheckHost(ScreenBoard(), refusal));
  switch (refusal) {
    case HostRefusal::None: return;
    case HostRefusal::NoQmPath: RefuseNoQmPath();
    case HostRefusal::NoNodeFile: RefuseNoNodeFile();
    case HostRefusal::OldBoard: RefuseOldBoard();
  }
}
