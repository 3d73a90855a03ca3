// The board as the command line hands it to the core: a failure ends with
// the report on standard error once what was formatted is written out, a
// wait is one line on standard error, and an ending signal (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT) stops a long step after its current entry and ends the
// process with 128 plus its number.
#pragma once
#include "core/board.h"

Board& CliBoard();
// Act on an ending signal noted meanwhile: what was formatted is written
// out and the process ends with 128 plus the signal's number. Called
// between file operations, never inside one.
void EndIfSignalled();
