// The board as the screen hands it to the core: notes for the operator wait
// for the end of the program, a long wait is told below the working window,
// and what the core hands back is judged here: anything but done ends the
// program in the fatal report, its refusal, or as a Ctrl-Break does.
#pragma once
#include "core/board.h"

// The screen's board, made on first use, watching the console's keyboard
// during waits.
Board& ScreenBoard();
// Go on when the core's step was done; else end the program as the
// outcome says. Returns only for Done.
void EndUnlessDone(const Outcome& outcome);
