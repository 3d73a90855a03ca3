// The fatal I/O report: the terminal is restored first, so the report starts
// where the cursor stands and the operator's sentence follows on stderr.
#include "shell/fatal.h"

#include <cstdio>
#include <cstring>

#include "platform/dos_file.h"
#include "platform/operator_notes.h"
#include "platform/process.h"
#include "shell/console.h"

namespace {

// Words for the DOS error numbers the file layer reports.
const char* ErrorWords(int code) {
  switch (code) {
    case 2: return "file not found";
    case 3: return "path not found";
    case 4: return "too many open files";
    case 5: return "access denied";
    case 100: return "the file ended inside a record";
    case 101: return "the disk is full, not the whole record was stored";
    case 103: return "the file is not open (it could not be opened)";
    case 150: return "the disk is write-protected";
    default: return "general failure of the device";
  }
}

// A file name as it was looked up (its first 79 characters), shown so that
// it can never drive the terminal: every byte that is not printable ASCII
// is written as \xNN.
std::string Printable(std::string_view name) {
  std::string shown;
  for (unsigned char c : name.substr(0, 79)) {
    if (c >= 32 && c < 127) {
      shown += static_cast<char>(c);
      continue;
    }
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    shown += hex;
  }
  return shown;
}

// Why, beyond the DOS words: the layer's own reason, the system's, or the
// variable that would map a drive the name is on.
std::string Reason(const dos::Failure& f) {
  if (!f.detail.empty()) return f.detail;
  if (f.code == dos::kPathNotFound) {
    std::string variable = dos::UnmappedDriveVariable(f.name);
    if (!variable.empty()) return "its drive is not mapped: set " + variable + " to the directory that holds it";
  }
  return f.err != 0 ? std::strerror(f.err) : "";
}

// What was done to which file: "open QMRL.LST", "rename QMRL.LST to QMRL.BAK".
std::string WhatFailed(const dos::Failure& f) {
  std::string what = f.operation + " " + (f.name.empty() ? "a file" : Printable(f.name));
  if (!f.target.empty()) what += " to " + Printable(f.target);
  return what;
}

bool report_on_stderr = false;

}  // namespace

void ReportFatalOnStderr() { report_on_stderr = true; }

// The operator's sentence: which operation failed on which file, and why.
std::string FailureSentence(int code) { return "qmparcel: " + FailureWords(code) + ".\n"; }

std::string FailureWords(int code) {
  const dos::Failure& f = dos::LastFailure();
  const bool known = f.code == code && !f.operation.empty();
  std::string words = known ? "could not " + WhatFailed(f) + ": " : "a file operation failed: ";
  words += std::string(ErrorWords(code)) + " (error " + std::to_string(code) + ")";
  std::string reason = known ? Reason(f) : "";
  return words + (reason.empty() ? "" : ": " + reason);
}

void NoteUntoldFailure(int code) {
  if (code == dos::kOk || code == dos::kFileNotFound) return;
  const dos::Failure& f = dos::LastFailure();
  if (code == dos::kPathNotFound && dos::UnmappedDriveVariable(f.name).empty()) return;
  AddOperatorNote(FailureSentence(code));
}

std::string FatalReportLine(int code, Site site) {
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.\r\n", code % 1000,
                static_cast<unsigned>(site.subsystem), static_cast<unsigned>(site.number));
  return line;
}

void FatalIo(int code, Site site) {
  if (report_on_stderr) {  // no console here: the command line never opens one
    std::string line = FatalReportLine(code, site);
    WriteStderr(line.erase(line.size() - 2) + "\n" + FailureSentence(code));
    ExitProgram(4);
  }
  FlushConsole();
  RunExitCleanup();
  WriteStdout(FatalReportLine(code, site));
  WriteStderr(FailureSentence(code));
  ExitProgram(code);
}
