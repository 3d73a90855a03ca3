// The words of a failure: the DOS meaning of its number, the file as it was
// looked up (shown so it can never drive a terminal) and the system's reason
// or the variable that would map its drive.
#include "core/failure_words.h"

#include <cstdio>
#include <cstring>

#include "platform/text.h"

namespace {

// Words for the DOS error numbers the file layer reports.
const char* ErrorWords(int code) {
  switch (code) {
    case 2: return "file not found";
    case 3: return "path not found";
    case 4: return "too many open files";
    case 5: return "access denied";
    case 32: return "sharing violation";
    case 100: return "the file ended inside a record";
    case 101: return "the disk is full, not the whole record was stored";
    case 103: return "the file is not open (it could not be opened)";
    case 150: return "the disk is write-protected";
    default: return "general failure of the device";
  }
}

// A file name as it was looked up: its first 79 characters, and a word that
// says so when there were more.
std::string Shown(const std::string& name) {
  return PrintableAscii(std::string_view(name).substr(0, dos::kMaxNameLength)) + CutNote(name);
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
  std::string what = f.operation + " " + (f.name.empty() ? "a file" : Shown(f.name));
  if (!f.target.empty()) what += " to " + Shown(f.target);
  return what;
}

}  // namespace

std::string CutNote(std::string_view name) {
  if (name.size() <= dos::kMaxNameLength) return {};
  return " (cut to " + std::to_string(dos::kMaxNameLength) + " of its " + std::to_string(name.size()) +
         " characters, as DOS cut every name)";
}

std::string FatalReportLine(int code, Site site) {
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.\r\n", code % 1000,
                static_cast<unsigned>(site.subsystem), static_cast<unsigned>(site.number));
  return line;
}

// A failure record of another operation (the code differs) says nothing of this one.
std::string FailureWords(int code, const dos::Failure& f) {
  const bool known = f.code == code && !f.operation.empty();
  std::string words = known ? "could not " + WhatFailed(f) + ": " : "a file operation failed: ";
  words += std::string(ErrorWords(code)) + " (error " + std::to_string(code) + ")";
  const std::string reason = known ? Reason(f) : "";
  return words + (reason.empty() ? "" : ": " + reason);
}

std::string FailureSentence(int code, const dos::Failure& failure) {
  return "qmparcel: " + FailureWords(code, failure) + ".\n";
}
