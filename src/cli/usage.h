// The command line's words about itself, made from the commands' entries:
// the whole help, one command's help, the version, and the usage error that
// names what was wrong. The program's own options, its environment and its
// exit statuses are written here and nowhere else.
#pragma once
#include <string>
#include <string_view>

// The whole usage on standard output.
void PrintHelp();
// The usage, options and example of the command named ("list", "group
// create"), or of every command it begins ("group"), on standard output;
// false, and nothing written, when no command has that name.
bool PrintCommandHelp(std::string_view name);
// "qmparcel 1.5" and one line of what it is, on standard output.
void PrintVersion();
// "qmparcel: what" and the usage lines that begin with the words of command
// ("add" both forms of add, "add --group" one, "group" every group command,
// "help" the help's own; empty: the program as a whole) on standard error;
// status 2.
int UsageError(std::string_view command, std::string_view what);
// "list, add, ..., history and restore": every command by name.
std::string CommandNames();
