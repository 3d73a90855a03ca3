// The line editor behind ReadLine as a pure model: keys in, what to erase and
// echo out. The previous line stays behind as a template that Ctrl-D and
// Ctrl-F bring back, as the DOS console did.
#pragma once
#include <cstdint>
#include <string>

struct LineEditor {
  static constexpr int kMaxTyped = 126;
  char buffer[kMaxTyped] = {};  // typed characters, then what stood there before
  int length = 0;               // characters typed so far
  int known = 0;                // positions that hold a character to bring back
};

// What one key did to the line: erase this many echoed characters, then echo text.
struct LineEdit {
  int erase = 0;
  std::string echo;
  bool done = false;  // Enter: the line is complete
};

// Begin a new line; the previous one stays as the template.
void StartLine(LineEditor& editor);
// Apply one typed character.
LineEdit EditLine(LineEditor& editor, uint8_t key);
// The line typed so far.
std::string LineText(const LineEditor& editor);
