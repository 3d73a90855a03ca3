// The program's entry: the console on the controlling terminal, then the
// program itself. Command-line arguments are ignored.
#include <string>

#include "platform/process.h"
#include "platform/terminal.h"
#include "shell/console.h"
#include "shell/menu.h"

int main() {
  std::string refusal;
  std::unique_ptr<ConsoleDevice> terminal = OpenTerminal(refusal);
  if (!terminal) {
    WriteStderr(refusal);
    return 1;
  }
  InitConsole(terminal.get());
  RunProgram();
}
