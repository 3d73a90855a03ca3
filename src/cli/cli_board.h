// The board as the command line hands it to the core, and the command
// line's judgement of what the core hands back: a failure ends with the
// report on standard error once what was formatted is written out, a wait is
// one line on standard error, and an ending signal (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT) stops a long step after its current entry and ends the process
// with 128 plus its number.
#pragma once
#include "core/board.h"

Board& CliBoard();
// Act on an ending signal noted meanwhile: what was formatted is written
// out and the process ends with 128 plus the signal's number. Called
// between file operations, never inside one.
void EndIfSignalled();
// Go on when the core's step was done; else end the process as the outcome
// says: a failure as the report and status 4, a refusal as its line and
// status 1, a wait that ran out with status 5, an interrupted one with 128
// plus the signal's number. Returns only for Done.
void CliEndUnlessDone(const Outcome& outcome);
// A file operation of the command line's own: 0 goes on, anything else ends
// as a failure at site.
void CliMust(int code, Site site);
// After a change that kept a snapshot: the line that says which restore
// takes it back (nothing where the history kept none).
void TellHowToTakeBack();
