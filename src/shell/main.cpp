// The program's entry: the console on the controlling terminal, then the
// program itself. Command-line arguments are ignored.
#include "platform/process.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "shell/console.h"
#include "shell/menu.h"

int main() {
  IgnoreFileSignals();
  std::unique_ptr<ConsoleDevice> terminal = OpenTerminal();
  if (!terminal) {
    WriteStderr("qmparcel: no controlling terminal: it needs a terminal to run in.\n");
    return 1;
  }
  InitConsole(terminal.get());
  RunProgram();
}
