// One entry per command of the command line, in the spirit of tmux's
// cmd_entry: its name, forms, options and their texts, word counts, run
// function, help and one example. Each entry is defined in the file of its
// run function; the dispatch, the help and the usage errors are made from them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "cli/args.h"

struct CommandEntry {
  std::string_view name;                    // "list", "group create"
  std::span<const std::string_view> forms;  // each usage line, after "qmparcel [-C DIR] "
  std::span<const OptionRule> options;      // -h and --help are every command's besides
  size_t min_words, max_words;              // plain words after the name
  int (*run)(const ParsedArgs& args);       // returns the exit status
  std::string_view help;                    // what it does, in a sentence or two
  std::string_view example;                 // one command line as it is typed
};

constexpr size_t kAnyWords = SIZE_MAX;

// The option of every command that lists, with one text for all of them.
constexpr OptionRule kFormatOption = {"--format", "FORMAT",
                                      "text (the default), csv (RFC 4180 with a header row) or json"};

// The option of every command that may wait: for another copy's step, or
// for a program that holds a file of the board open.
constexpr OptionRule kWaitOption = {"--wait", "SECONDS",
                                    "wait at most SECONDS (0: not at all) for another qmparcel or a program "
                                    "that holds a file open; then status 5, and nothing is changed"};
// The options of a command whose only one is --wait.
constexpr OptionRule kWaitOnly[] = {kWaitOption};

extern const CommandEntry kListEntry;         // flag_verbs.cpp
extern const CommandEntry kAddEntry;          // flag_verbs.cpp
extern const CommandEntry kClearEntry;        // flag_verbs.cpp
extern const CommandEntry kRemoveEntry;       // flag_verbs.cpp
extern const CommandEntry kDeleteAllEntry;    // flag_verbs.cpp
extern const CommandEntry kGroupListEntry;    // group_verbs.cpp
extern const CommandEntry kGroupCreateEntry;  // group_verbs.cpp
extern const CommandEntry kGroupPurgeEntry;   // group_verbs.cpp
extern const CommandEntry kGroupCheckEntry;   // group_verbs.cpp
extern const CommandEntry kCheckEntry;        // check_verb.cpp
extern const CommandEntry kUsersEntry;        // user_verbs.cpp
extern const CommandEntry kHistoryEntry;      // history_verbs.cpp
extern const CommandEntry kRestoreEntry;      // history_verbs.cpp

// Every entry, in the order the help lists them (cli_main.cpp).
std::span<const CommandEntry* const> Commands();
