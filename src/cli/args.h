// The words after a command: options (--name, --name value, --name=value)
// checked against the command's own list, and the plain words in order.
// "--" ends the options, so a name that begins with "-" can be given.
// -h and --help belong to every command.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct OptionRule {
  std::string_view name;   // "--format"
  std::string_view value;  // what it takes, as the help names it ("FORMAT"); empty for none
  std::string_view help;   // what it does, as the help says it
};

struct ParsedArgs {
  std::vector<std::string> words;
  std::vector<std::pair<std::string, std::string>> options;  // in the order given
  bool help = false;                                         // -h or --help among them

  // Whether the option was given.
  bool Has(std::string_view name) const;
  // The value of the option (empty for one that takes none); none when not given.
  std::optional<std::string> Value(std::string_view name) const;
};

// Sort args into options and words. An empty result means success; else the
// usage error in words ("unknown option '--x'"). Every option is checked, a
// --help among them or not, and none may be given twice: a script that
// names one twice has a mistake in it, and which of the two it meant is
// not for the program to guess.
std::string ParseArgs(std::span<const std::string> args, std::span<const OptionRule> allowed, ParsedArgs& out);

// The milliseconds of a --wait in seconds: whole ("15") or with a fraction
// ("0.5", to the millisecond), 0 to kMostWaitSeconds; none for anything else.
constexpr int kMostWaitSeconds = 2'000'000;  // about 23 days, within the wait's int of milliseconds
std::optional<int> WaitLimitMs(std::string_view arg);

// The group digit '1' to '5' of a group argument; none for anything else.
std::optional<char> GroupNumber(std::string_view arg);
