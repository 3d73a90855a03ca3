// The end of the process and its standard streams. Every way out goes through
// ExitProgram, which first runs the registered cleanup (restoring the
// terminal); tests replace the final exit with a hook of their own.
#pragma once
#include <functional>
#include <string_view>

// Give each of the standard descriptors 0, 1 and 2 that is closed /dev/null,
// before anything else is opened: a file of the board must never get one of
// those numbers, or a report meant for standard error would land in it.
void GuardStandardDescriptors();
// End the process with this status after the cleanup has run.
[[noreturn]] void ExitProgram(int status);
// Run the registered cleanup now (once; ExitProgram then skips it), so that
// something can be written after the terminal is restored, where its cursor
// stood.
void RunExitCleanup();
// Register the one cleanup run before the process ends (the terminal
// restore). Its argument is true when ExitProgram runs it: the program is
// over and the cursor goes to the start of a row of its own for the shell.
void SetExitCleanup(std::function<void(bool ending)> cleanup);
// Tests: called instead of ending the process; it must not return (throw).
void SetExitHook(std::function<void(int)> hook);
// Write all bytes to a descriptor, going on after partial writes and
// interruptions; false when it takes no more.
bool WriteAllTo(int fd, std::string_view bytes);
// Write to the process's standard output / error through the OS, unbuffered.
void WriteStdout(std::string_view text);
void WriteStderr(std::string_view text);
// Tests: capture what would go to standard output / error.
void SetStdStreamHooks(std::function<void(std::string_view)> out, std::function<void(std::string_view)> err);
