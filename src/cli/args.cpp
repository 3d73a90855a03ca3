// Sorting a command's arguments into its options and its plain words.
#include "cli/args.h"

#include <cstdint>
#include <string>

#include "platform/text.h"

namespace {

// Walks the arguments once, left to right, with an index that ParseArgs shares with TakeOption: a
// plain word moves it by one, an option by one or two. Errors travel back as text and the first
// one stops the walk, so out then holds only what was sorted before it. GroupNumber and
// WaitLimitMs check single values and touch no ParsedArgs.
constexpr OptionRule kHelp{"--help", "", "the command's help"};

// The rule of the option named; -h and --help are every command's.
const OptionRule* FindOption(std::span<const OptionRule> allowed, std::string_view name) {
  // Both spellings give the address of kHelp, which TakeOption compares to set help.
  if (name == "-h" || name == "--help") return &kHelp;
  for (const OptionRule& rule : allowed)
    if (rule.name == name) return &rule;
  return nullptr;
}

// Take the option at args[i] (and its value), moving i past what it used.
std::string TakeOption(std::span<const std::string> args, size_t& i, std::span<const OptionRule> allowed,
                       ParsedArgs& out) {
  const std::string& arg = args[i++];
  const size_t equals = arg.find('=');
  const bool long_form = arg.rfind("--", 0) == 0;
  // Only the first '=' splits, and only after "--": --format=a=b gives the name --format and the
  // value a=b.
  const std::string name = long_form && equals != std::string::npos ? arg.substr(0, equals) : arg;
  const OptionRule* rule = FindOption(allowed, name);
  if (rule == nullptr) return "unknown option '" + name + "'";
  if (out.Has(name)) return "option '" + name + "' is given more than once";
  if (rule->value.empty()) {
    // A name shorter than arg means an '=' was there, so even --help= is refused.
    if (name.size() != arg.size()) return "option '" + name + "' takes no value";
    out.options.emplace_back(name, "");
    out.help = out.help || rule == &kHelp;
  } else if (name.size() != arg.size()) {
    out.options.emplace_back(name, arg.substr(equals + 1));
  } else {
    if (i == args.size()) return "option '" + name + "' needs a value";
    // The next argument is the value whatever it looks like, "--" or a leading '-' included.
    out.options.emplace_back(name, args[i++]);
  }
  return {};
}

}  // namespace

bool ParsedArgs::Has(std::string_view name) const { return Value(name).has_value(); }

std::optional<std::string> ParsedArgs::Value(std::string_view name) const {
  for (const auto& [given, text] : options)
    if (given == name) return text;
  return std::nullopt;
}

std::string ParseArgs(std::span<const std::string> args, std::span<const OptionRule> allowed, ParsedArgs& out) {
  bool options_ended = false;
  for (size_t i = 0; i < args.size();) {
    const std::string& arg = args[i];
    if (!options_ended && arg == "--") {
      options_ended = true;
      ++i;
    } else if (!options_ended && arg.size() > 1 && arg[0] == '-') {
      if (std::string error = TakeOption(args, i, allowed, out); !error.empty()) return error;
    } else {
      // A lone "-" lands here too, being too short for an option.
      out.words.push_back(arg);
      ++i;
    }
  }
  return {};
}

std::optional<char> GroupNumber(std::string_view arg) {
  if (arg.size() == 1 && arg[0] >= '1' && arg[0] <= '5') return arg[0];
  return std::nullopt;
}

std::optional<int> WaitLimitMs(std::string_view arg) {
  const size_t point = arg.find('.');
  const std::optional<int64_t> seconds = DigitsValue(arg.substr(0, point), 7);
  // Up to three digits after the point, read as thousandths: ".5" is 500.
  std::string part = point == std::string_view::npos ? "000" : std::string(arg.substr(point + 1));
  if (!part.empty() && part.size() < 3) part.resize(3, '0');
  const std::optional<int64_t> thousandths = DigitsValue(part, 3);
  if (!seconds || !thousandths) return std::nullopt;
  // "0.5" gives 0 * 1000 + 500; the limit of 2,000,000,000 fits a 32-bit int, so the cast below
  // loses nothing.
  const int64_t ms = *seconds * 1000 + *thousandths;
  if (ms > int64_t{kMostWaitSeconds} * 1000) return std::nullopt;
  return static_cast<int>(ms);
}
