// The rules of the flag list's texts.
#include "core/flag_names.h"

#include "platform/text.h"

TextProblem CheckListText(std::string_view text, size_t capacity, bool empty_allowed) {
  if (text.empty()) return empty_allowed ? TextProblem::None : TextProblem::Empty;
  // The search comes before the length test, so a text with both problems gives Control.
  for (char c : text)
    if (IsControlByte(static_cast<uint8_t>(c))) return TextProblem::Control;
  // Exactly capacity bytes still fit: with 30, a text of 30 passes and one of 31 is TooLong.
  return text.size() > capacity ? TextProblem::TooLong : TextProblem::None;
}

std::string ProblemWords(TextProblem problem, size_t capacity) {
  switch (problem) {
    case TextProblem::None: break;
    case TextProblem::Empty: return "is empty";
    case TextProblem::Control: return "holds a control character";
    case TextProblem::TooLong:
      return "is longer than " + std::to_string(capacity) + " characters, the most the flag list holds";
  }
  return {};
}

// A shorter name is taken whole, as substr stops at its end.
std::string StoredName(std::string_view name) { return FoldUpper(name.substr(0, kNameCapacity)); }
