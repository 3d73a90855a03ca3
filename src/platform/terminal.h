// The console device on the controlling terminal: /dev/tty in raw mode, the
// renderer for output, the key decoder for input, resize, repaint, pastes,
// and the terminal restored on every way out.
#pragma once
#include <memory>
#include <string>

#include "platform/code_page.h"
#include "platform/console_device.h"

// Open /dev/tty, put it in raw mode, clear it, and register its restore as the
// exit cleanup; the board's text is shown and typed in the code page board. Null when there is no controlling terminal
// or TERM names no terminal the program can drive; nothing has then been sent to the terminal.
std::unique_ptr<ConsoleDevice> OpenTerminal(const CodePage& board);
// Why OpenTerminal gave null: one line for standard error, with its line end.
const std::string& TerminalRefusal();
