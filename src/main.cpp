// The program's entry: with arguments, the command line; without, the
// console on the controlling terminal, then the full-screen program.
#include "cli/cli.h"
#include "console/console.h"
#include "platform/code_page.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "screen/menu.h"

int main(int argc, char** argv) {
  GuardStandardDescriptors();
  IgnoreFileSignals();
  if (argc > 1) ExitProgram(RunCommandLine(argc, argv));  // ExitProgram also tells the kept notes
  // A code page it does not know is refused before anything is drawn: the
  // board's names would show and be typed wrong.
  const CodePage* page = CodePageSetting();
  if (!page) {
    WriteStderr(CodePageRefusal());
    return 1;
  }
  std::unique_ptr<ConsoleDevice> terminal = OpenTerminal(*page);
  if (!terminal) {
    WriteStderr(TerminalRefusal());
    return 1;
  }
  InitConsole(terminal.get());
  RunProgram();
}
