// The screen's start-up check of the board installation, with its four
// refusals.
#pragma once

// Set DataPath and UserDataPath, or end the program with status 0 after
// writing one of the four refusals.
void CheckHostSetup();
