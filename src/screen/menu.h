// The program's start-up, title banner and main menu loop.
#pragma once

// Paint the five banner rows at the top of the screen.
void ShowBanner();
// Show the menu and run one command per key until Q.
void MainMenu();
// Start-up and the menu, then the end of the process with status 0.
[[noreturn]] void RunProgram();
