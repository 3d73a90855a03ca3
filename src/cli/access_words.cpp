// The words for a file of the board that does not open: each cause told
// apart from the facts of the file, so the advice fits it (a permission
// problem is never sent looking for a wrong path).
#include "cli/access_words.h"

#include <cstdio>

#include "cli/cli_text.h"
#include "core/failure_words.h"
#include "platform/dos_file.h"

namespace {

// Turns the facts of a file into one sentence of cause, consequence and advice. OpenFailureWords
// takes those facts afresh through dos::LookAt and rules causes out in order: what stands at the
// name, then a missing write bit, then this user's lack of permission, and the bare DOS error only
// when none of these fits. The smaller functions supply the shared pieces (path, ownership,
// advice), and nothing is kept between calls.
std::string Mode(unsigned mode) {
  char text[8];
  // The mask leaves at most four octal digits, which fit text with its terminator: 0100644 becomes
  // 0644.
  std::snprintf(text, sizeof text, "%04o", mode & 07777);
  return text;
}

// A file with a write bit that this user still may not write.
std::string NotYours(const std::string& shown, const dos::FileFacts& facts, std::string_view fails) {
  // An owner can change the mode alone; anyone else needs the owner's account or a shared group.
  if (facts.mine)
    return shown + " is not writable by you (" + Ownership(facts.owner, facts.group, facts.mode) +
           "): " + std::string(fails) + "; give yourself write permission (chmod u+w)";
  return shown + " is not yours to write (" + Ownership(facts.owner, facts.group, facts.mode) +
         "): " + std::string(fails) + "; " + OtherUserAdvice(facts);
}

}  // namespace

std::string ShownPath(std::string_view dos_name) { return ShownText(dos::HostPathOf(dos_name)) + CutNote(dos_name); }

std::string Ownership(std::string_view owner, std::string_view group, unsigned mode) {
  return "owner " + ShownText(owner) + ", group " + ShownText(group) + ", mode " + Mode(mode);
}

std::string UnmappedDriveWords(std::string_view what, std::string_view name) {
  const std::string variable = dos::UnmappedDriveVariable(name);
  if (variable.empty()) return {};
  // The early return above matters here: back() needs a non-empty string, and takes the drive
  // letter from its end.
  return std::string(what) + " names drive " + variable.back() + ":, but " + variable + " is not set";
}

std::string OtherUserAdvice(const dos::FileFacts& facts) {
  const std::string owner = ShownText(facts.owner);
  return "run qmparcel as " + owner + " (sudo -u " + owner +
         " -i), or give a group you share write permission "
         "(chgrp, chmod g+w)";
}

std::string OpenFailureWords(std::string_view dos_name, int code, std::string_view fails,
                             std::string_view when_missing) {
  const dos::FileFacts facts = dos::LookAt(dos_name);
  const std::string shown = ShownPath(dos_name);
  switch (facts.standing) {
    case dos::Standing::Missing: return shown + " not found: " + std::string(when_missing);
    case dos::Standing::Blocked:
      return shown + " cannot be reached: you may not enter " + ShownText(facts.blocked) + " (" +
             Ownership(facts.owner, facts.group, facts.mode) + "); " + std::string(fails) + "; " +
             OtherUserAdvice(facts);
    case dos::Standing::Directory: return shown + " is a directory, not a file: " + std::string(fails);
    case dos::Standing::Other: return shown + " is " + facts.kind + ", not a file: " + std::string(fails);
    case dos::Standing::Regular: break;
  }
  // Tested before writable, so that a file with no write bit gets the chmod advice and NotYours is
  // left with those that have one.
  if (facts.read_only)
    return shown + " is read-only (it has no write bit; " + Ownership(facts.owner, facts.group, facts.mode) +
           "): " + std::string(fails) + "; give it one (chmod u+w)";
  if (!facts.writable) return NotYours(shown, facts, fails);
  return shown + " does not open for reading and writing (DOS error " + std::to_string(code) +
         "): " + std::string(fails);
}
