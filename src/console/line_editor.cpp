// The line editor model: typing, removing and recalling characters.
#include "console/line_editor.h"

#include <algorithm>

namespace {

constexpr uint8_t kCtrlA = 1, kCtrlD = 4, kCtrlF = 6, kBackspace = 8, kEnter = 13, kCtrlS = 19, kEsc = 27;

// Remove up to n typed characters; they stay behind to be brought back.
LineEdit Remove(LineEditor& e, int n) {
  LineEdit edit;
  edit.erase = std::min(n, e.length);
  e.length -= edit.erase;
  return edit;
}

// Bring back up to n characters that stood after the typed ones.
LineEdit Recall(LineEditor& e, int n) {
  LineEdit edit;
  while (n-- > 0 && e.length < e.known) edit.echo += e.buffer[e.length++];
  return edit;
}

// Type one character unless the line is full.
LineEdit Type(LineEditor& e, uint8_t key) {
  LineEdit edit;
  if (e.length >= LineEditor::kMaxTyped) return edit;
  e.buffer[e.length++] = static_cast<char>(key);
  e.known = std::max(e.known, e.length);
  edit.echo = static_cast<char>(key);
  return edit;
}

}  // namespace

void StartLine(LineEditor& editor) { editor.length = 0; }

LineEdit EditLine(LineEditor& editor, uint8_t key) {
  switch (key) {
    case kBackspace:
    case kCtrlS: return Remove(editor, 1);
    case kEsc:
    case kCtrlA: return Remove(editor, LineEditor::kMaxTyped);
    case kCtrlD: return Recall(editor, 1);
    case kCtrlF: return Recall(editor, LineEditor::kMaxTyped);
    case kEnter: {
      editor.known = editor.length;  // the finished line is the next template
      LineEdit edit;
      edit.done = true;
      return edit;
    }
    default: return key < 32 ? LineEdit{} : Type(editor, key);
  }
}

std::string LineText(const LineEditor& editor) {
  return std::string(editor.buffer, static_cast<size_t>(editor.length));
}
