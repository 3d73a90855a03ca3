// The command line: the program's second face for scripts, cron and the
// sending software, over the same file work as the screen's menu.
#pragma once

// Run the command that argv names (argc above 1) and return the exit status.
int RunCommandLine(int argc, char** argv);
