// The start-up check of the board installation: QMPATH and the node file,
// which gives the directory of the board's user files.
#pragma once
#include "shell/bounded_text.h"

// The board's main directory (QMPATH) and the directory of its user files,
// set once at start-up.
extern BoundedText<255> DataPath;
extern BoundedText<255> UserDataPath;

// Set DataPath and UserDataPath, or end the program with status 0 after one
// of the three refusals.
void CheckHostSetup();
