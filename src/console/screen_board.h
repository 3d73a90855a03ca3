// The board as the screen hands it to the core: failures end in the fatal
// report, notes for the operator wait for the end of the program, and a long
// wait is told below the working window.
#pragma once
#include "core/board.h"

// The screen's board, made on first use, watching the console's keyboard
// during waits.
Board& ScreenBoard();
