// The fatal I/O report: the terminal is restored first, so the report starts
// where the cursor stands and the operator's sentence follows on stderr.
#include "console/fatal.h"

#include <string>

#include "console/console.h"
#include "core/failure_words.h"
#include "platform/process.h"

namespace {

// A notice below the window is taken away first: it spoke of a wait that is over.
[[noreturn]] void Report(int code, Site site, const std::string& sentence) {
  ShowNoticeRow("");
  RunExitCleanup();
  WriteStdout(FatalReportLine(code, site));
  WriteStderr(sentence);
  ExitProgram(code);
}

}  // namespace

void FatalReport(int code, Site site, const dos::Failure& failure) {
  Report(code, site, FailureSentence(code, failure));
}

void FatalRefusal(int code, Site site, std::string_view words) {
  Report(code, site, "qmparcel: " + std::string(words) + ".\n");
}
