// One rule for every name and file the command line takes in.
#include "cli/cli_names.h"

#include "cli/cli_io.h"
#include "cli/cli_text.h"
#include "core/board_format.h"
#include "core/flag_names.h"

std::optional<std::string> ListArgument(std::string_view arg, size_t capacity, bool empty_allowed,
                                        std::string_view refusal, std::string_view what) {
  std::optional<std::string> text = ArgumentText(arg);
  const TextProblem problem = text ? CheckListText(*text, capacity, empty_allowed) : TextProblem::None;
  if (text && problem == TextProblem::None) return text;
  // The refusal's words are made only now: group create takes thousands of names.
  const std::string start = std::string(refusal) + " " + std::string(what) + " ";
  if (!text) {
    Refuse(start + ArgumentProblem(arg));
    return std::nullopt;
  }
  std::string why = ProblemWords(problem, capacity);
  if (problem == TextProblem::TooLong && capacity == kFileCapacity)
    why += "; name it as the board's sending software opens it, by its DOS name (for instance C:\\QM\\FILES\\NEWS.TXT)";
  Refuse(start + why);
  return std::nullopt;
}
