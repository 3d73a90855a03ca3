// The console device on the controlling terminal: /dev/tty in raw mode, the
// renderer for output, the key decoder for input, resize, and the terminal
// restored on every way out.
#pragma once
#include <memory>

#include "platform/console_device.h"

// Open /dev/tty, put it in raw mode, clear it, and register its restore as the
// exit cleanup. Null when there is no controlling terminal.
std::unique_ptr<ConsoleDevice> OpenTerminal();
