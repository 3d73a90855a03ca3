// The fatal I/O report: the terminal is restored first, so the report starts
// where the cursor stands and the operator's sentence follows on stderr.
#include "shell/fatal.h"

#include <cstdio>

#include "platform/dos_file.h"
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

// A file name as it may be shown on the terminal: control bytes, which a
// name built from the board's files could hold, are written as \xNN.
std::string Printable(std::string_view name) {
  std::string shown;
  for (unsigned char c : name) {
    if (c >= 32 && c != 127) {
      shown += static_cast<char>(c);
      continue;
    }
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    shown += hex;
  }
  return shown;
}

// The operator's sentence: which operation failed on which file, and why.
std::string FailureSentence(int code) {
  const dos::Failure& f = dos::LastFailure();
  std::string sentence = "qmparcel: ";
  if (f.code == code && !f.operation.empty())
    sentence += "could not " + f.operation + " " + (f.name.empty() ? "a file" : Printable(f.name)) + ": ";
  else
    sentence += "a file operation failed: ";
  return sentence + ErrorWords(code) + " (error " + std::to_string(code) + ").\n";
}

bool report_on_stderr = false;

}  // namespace

void ReportFatalOnStderr() { report_on_stderr = true; }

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
