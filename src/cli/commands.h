// One function per command of the command line, each given its parsed
// arguments and returning the exit status. They call the same file work as
// the menu's procedures (core/flag_ops.h, core/group_ops.h).
#pragma once
#include "cli/args.h"

int ListCommand(const ParsedArgs& args);       // list [--user NAME] [--format F]
int AddCommand(const ParsedArgs& args);        // add USER FILE, add --group N FILE
int ClearCommand(const ParsedArgs& args);      // clear USER
int DeleteAllCommand(const ParsedArgs& args);  // delete-all --yes
int GroupListCommand(const ParsedArgs& args);    // group list N [--format F]
int GroupCreateCommand(const ParsedArgs& args);  // group create N [NAME ...]
int GroupPurgeCommand(const ParsedArgs& args);   // group purge N
int GroupCheckCommand(const ParsedArgs& args);   // group check N
int CheckCommand(const ParsedArgs& args);        // check
int HistoryCommand(const ParsedArgs& args);      // history [--format F] [--limit N]
int RestoreCommand(const ParsedArgs& args);      // restore NUMBER [--yes]
