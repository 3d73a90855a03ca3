// The program's entry: the console on the controlling terminal, then the
// program itself. Command-line arguments are ignored.
#include "platform/process.h"
#include "platform/terminal.h"
#include "shell/console.h"
#include "shell/menu.h"

int main() {
  std::unique_ptr<ConsoleDevice> terminal = OpenTerminal();
  if (!terminal) {
    WriteStderr(TerminalRefusal());
    return 1;
  }
  InitConsole(terminal.get());
  RunProgram();
}
