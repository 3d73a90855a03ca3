// The program's entry: with arguments, the command line; without, the
// console on the controlling terminal, then the full-screen program.
#include "cli/cli.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "console/console.h"
#include "screen/menu.h"

int main(int argc, char** argv) {
  GuardStandardDescriptors();
  IgnoreFileSignals();
  if (argc > 1) ExitProgram(RunCommandLine(argc, argv));  // ExitProgram also tells the kept notes
  std::unique_ptr<ConsoleDevice> terminal = OpenTerminal();
  if (!terminal) {
    WriteStderr(TerminalRefusal());
    return 1;
  }
  InitConsole(terminal.get());
  RunProgram();
}
