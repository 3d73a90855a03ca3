// The command line's own words about itself: the usage of every form, the
// version, and the usage error that names what was wrong.
#pragma once
#include <string_view>

// The whole usage on standard output.
void PrintHelp();
// "qmparcel 1.5" and one line of what it is, on standard output.
void PrintVersion();
// "qmparcel: what" and the usage of the command ("list", "group create"; an
// empty command for the program as a whole) on standard error; status 2.
int UsageError(std::string_view command, std::string_view what);
