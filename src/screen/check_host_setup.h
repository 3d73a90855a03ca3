// The screen's start-up check of the board installation, with its three
// refusals.
#pragma once

// Set DataPath and UserDataPath, or end the program with status 0 after
// writing one of the three refusals.
void CheckHostSetup();
