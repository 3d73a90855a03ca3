// The DOS-style console every command talks through: an 80 by 25 cell model
// with a clipping, scrolling window, PC colours, single keys without echo and
// edited line input, plus the prompts all commands share.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cell_grid.h"
#include "platform/console_device.h"
#include "platform/pc_colour.h"
#include "platform/text.h"  // FoldUpper, which every command uses on what it reads

// Start the console on a device: the window is the whole screen, light grey on black.
void InitConsole(ConsoleDevice* device);

// Output.
void SetWindow(int left, int top, int right, int bottom);  // absolute 1-based
void ClearWindow();
void MoveCursor(int col, int row);  // window-relative 1-based
void SetForeground(PcColour colour);
void SetBackground(PcColour colour);  // Black to LightGrey; a bright one gives its dark half
void Write(std::string_view text);
void WriteLine(std::string_view text = {});
void WriteNumber(int64_t n);
// Text of the board's files, or typed for them: shown through the board's
// code page, where the program's own texts are in code page 437. The same
// four controls as Write.
void WriteBoardText(std::string_view text);
void WriteBoardLine(std::string_view text);
// Put everything written so far on the device.
void FlushConsole();

// Input.
uint8_t GetKey();
std::string ReadLine(int capacity);

// Shared prompts.
void PressAnyKey();
char AskGroupNumber(std::string_view prompt);

// The state, for the renderer at exit and for tests.
const CellGrid& Screen();
int CursorColumn();  // absolute 1-based
int CursorRow();     // absolute 1-based
PcColour TextColour();

// A notice below the window that is no part of a command's dialogue, on
// the last row the terminal shows (row 24 of a 24-row terminal, else 25);
// empty text takes it away and puts back what that row held. The window,
// its cursor and the colours stay as they were.
void ShowNoticeRow(std::string_view text);
// Act on a noted Ctrl-Break, SIGTERM or SIGHUP as a key wait would (for
// waits that are not key waits).
void CheckEndingSignal();
// Take in keys typed meanwhile, so that a Ctrl-Break among them is noted
// while the program waits for something other than a key.
void LookAtKeyboard();
// The descriptor that becomes readable when keys are typed (-1: none).
int KeyboardFd();
