// The one failure convention: an I/O failure that no command tests ends the
// program with "Runtime error NNN at SSSS:OOOO." on standard output, a plain
// sentence on standard error, and the error number as exit status.
#pragma once
#include <cstdint>
#include <string>

// Subsystems named by the first group of the report's location.
enum class Subsystem : uint16_t { Shell = 1, Host = 2, Flags = 3, Groups = 4 };

// A call site: subsystem and a number unique within it.
struct Site {
  Subsystem subsystem;
  uint16_t number;
};

// The report line for an error at a site, with its CR LF.
std::string FatalReportLine(int code, Site site);
// The command line's way to end on a file error: the report line (ended by
// a bare LF) goes to standard error before the sentence, as standard output
// carries the command's results, and the exit status is 4 whatever the number.
void ReportFatalOnStderr();
// End the program with the fatal report.
[[noreturn]] void FatalIo(int code, Site site);
// A tested failure whose cause is not simply a missing file (the read-only
// attribute, no handles left, a link refused, an unmapped drive): the
// command answers it as its rules say, and the operator's sentence for it is
// kept and written on standard error once the program has ended.
void NoteUntoldFailure(int code);
// The operator's sentence for the last failure of the file layer, line end included.
std::string FailureSentence(int code);
// The same sentence's words alone, without "qmparcel: " before them and the
// full stop and line end after: "could not open X: access denied (error 5)".
std::string FailureWords(int code);
// A file operation's result: anything but 0 ends the program.
inline void Must(int code, Site site) {
  if (code != 0) FatalIo(code, site);
}
