// What the console needs from below: a place to show the cell model and a
// keyboard. The terminal backend is one; the tests' virtual screen is another.
#pragma once
#include <optional>

#include "platform/cell_grid.h"
#include "platform/pc_key.h"

class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;
  // Make the device show the grid with the cursor at 0-based (col, row).
  virtual void Present(const CellGrid& grid, int col, int row) = 0;
  // Sound the bell once (sent with the next Present at the latest).
  virtual void Bell() = 0;
  // Wait for one key. Empty when a signal arrived first (see signals.h).
  virtual std::optional<PcKey> WaitKey() = 0;
  // Drop keys typed ahead and not yet read.
  virtual void DiscardTypeahead() = 0;
  // Take in keys typed meanwhile without waiting for one, so that Ctrl-Break
  // typed while the program is busy is noted at once (as SIGINT), and draw
  // the picture again where the device has lost it. Called often: a device
  // may let most calls do nothing.
  virtual void PollKeyboard() {}
  // The descriptor that becomes readable when keys are typed (-1: none), for
  // a wait that sleeps until something happens.
  virtual int KeyboardFd() const { return -1; }
  // Take in the keys typed meanwhile at once, and draw the picture again
  // where the device has lost it (a wait's wake-up).
  virtual void TakeKeys() { PollKeyboard(); }
  // How many of the screen's rows the device shows: a terminal of 24 rows
  // shows rows 1 to 24 of the 25.
  virtual int VisibleRows() const { return kScreenRows; }
};
