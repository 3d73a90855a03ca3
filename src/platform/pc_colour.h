// The sixteen colours of the PC's text mode by name, each with the number
// the PC gives it: a cell's attribute holds the numbers, everything that
// picks a colour names it. Backgrounds are the first eight only.
#pragma once
#include <cstdint>

enum class PcColour : uint8_t {
  Black = 0,
  Blue = 1,
  Green = 2,
  Cyan = 3,
  Red = 4,
  Magenta = 5,
  Brown = 6,
  LightGrey = 7,
  DarkGrey = 8,
  LightBlue = 9,
  LightGreen = 10,
  LightCyan = 11,
  LightRed = 12,
  LightMagenta = 13,
  Yellow = 14,
  White = 15,
};

// The PC's number of the colour, 0 to 15.
constexpr int PcNumber(PcColour colour) { return static_cast<int>(colour); }
