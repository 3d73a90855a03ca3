// The check command: looks the board over without changing anything and
// writes one finding a line, for what would make a command fail or give a
// wrong result: the board's settings and files, the list, the group files.
// Its entry (form, help, example) is at the end.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "cli/access_words.h"
#include "cli/board.h"
#include "cli/board_findings.h"
#include "cli/cli_board.h"
#include "cli/cli_io.h"
#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/sharing_findings.h"
#include "cli/short_names.h"
#include "core/board_format.h"
#include "core/board_lock.h"
#include "core/flag_names.h"
#include "core/flag_ops.h"
#include "core/group_file.h"
#include "core/history_read.h"
#include "core/host_setup.h"
#include "core/settle.h"
#include "core/user_index.h"
#include "platform/dos_file.h"
#include "platform/lease.h"
#include "platform/lock_file.h"
#include "platform/operator_notes.h"
#include "platform/text.h"
#include "platform/work_dir.h"

namespace {

std::string DosError(int code) { return "(DOS error " + std::to_string(code) + ")"; }

// Open one of the program's own files (a plain file only, as the commands
// open them) and close it again: 0, or why it did not open.
int Probe(std::string_view name, dos::Access access, int32_t record_size) {
  dos::File file;
  const int code = dos::OpenOwn(file, name, access, record_size);
  if (code == dos::kOk) CliMust(dos::Close(file), Site{Subsystem::Shell, 0x45});
  return code;
}

// A finding when path is on a drive that no QMPARCEL_DRIVE_ variable maps.
bool DriveUnmapped(std::string_view path, std::string_view what, Findings& findings) {
  const std::string unmapped = UnmappedDriveWords(what, path);
  if (unmapped.empty()) return false;
  findings.push_back(unmapped + ": set it to the directory that holds that drive's root");
  return true;
}

// The user index as A reads it; true when it can be read, so names can be checked.
bool CheckUserIndex(Findings& findings) {
  if (DriveUnmapped(UserDataPath.view(), "QMNODE.DAT's user-file directory", findings)) return false;
  const std::string index = UserDataPath.str() + "QMUSERS.PTR";
  if (!CheckUserIndexFile(index, findings)) return false;
  int64_t size = 0;
  if (dos::FindFileSize(index, size) == dos::kOk && size % kUserRecordBytes != 0)
    findings.push_back(ShownPath(index) + " ends with a partial record of " + std::to_string(size % kUserRecordBytes) +
                       " bytes, which is ignored");
  return true;
}

// QMPATH, the node file and the user index; true when names can be checked.
bool CheckBoardFiles(Findings& findings) {
  HostRefusal refusal = HostRefusal::None;
  CliEndUnlessDone(CheckHost(CliBoard(), refusal));
  TakeOperatorNotes();  // the findings tell every cause
  if (refusal == HostRefusal::None || refusal == HostRefusal::NotBoardDirectory) return CheckUserIndex(findings);
  if (refusal == HostRefusal::NoQmPath || !DriveUnmapped(DataPath.view(), "QMPATH", findings))
    findings.push_back(HostRefusalText(refusal));
  return false;
}

// QMRL.LST as check finds it, opened once for reading: 0 or why it did not
// open, the bytes of a partial entry at its end, and its whole entries.
struct ListAsItIs {
  int code = dos::kFileNotFound;
  int64_t partial = 0;
  std::vector<FlagEntry> entries;
};

// QMRL.LST as it is now, read without the lock: check never waits for a
// step or settles what one left.
ListAsItIs ReadListAsItIs() {
  ListAsItIs list;
  dos::File file;
  list.code = dos::OpenOwn(file, "QMRL.LST", dos::Access::ReadOnly, kEntryBytes);
  if (list.code != dos::kOk) return list;
  if (int64_t bytes = 0; dos::FileBytes(file, bytes) == dos::kOk) list.partial = bytes % kEntryBytes;
  int64_t count = 0;
  size_t got = 0;
  Outcome o = FlagCount(file, count);
  if (o.ok()) list.entries.resize(static_cast<size_t>(count));
  if (o.ok() && count > 0) o = ReadFlags(file, list.entries.data(), list.entries.size(), got);
  list.entries.resize(got);
  CliEndUnlessDone(o);
  CliEndUnlessDone(CloseFlagList(file));
  return list;
}

// The list and the two files of a clear: what a stopped clear left, a
// partial entry, and files that would make a command fail.
void CheckList(const ListAsItIs& list, Findings& findings) {
  const bool backup = Probe("QMRL.BAK", dos::Access::ReadOnly, kEntryBytes) == dos::kOk;
  const ClearLeftover leftover = FindClearLeftover();  // as the next command's settling will see it
  if (leftover == ClearLeftover::Unfinished)
    findings.push_back(
        "QMRL.LST is missing beside QMRL.BAK and QMRL.NEW: a clear stopped between its renames; "
        "the next command puts QMRL.NEW in place as QMRL.LST");
  else if (leftover == ClearLeftover::Linked)
    findings.push_back(
        "QMRL.NEW beside QMRL.LST and its backup QMRL.BAK: a clear stopped before putting its new "
        "list in place; the next command does it");
  else if (leftover == ClearLeftover::StaleScratch)
    findings.push_back(
        "QMRL.NEW beside QMRL.LST: the scratch copy of a clear that stopped; the next command removes it");
  if (list.code != dos::kOk && list.code != dos::kFileNotFound)
    findings.push_back("QMRL.LST does not open " + DosError(list.code) + ": it must be a plain file");
  if (list.code == dos::kOk && Probe("QMRL.LST", dos::Access::ReadWrite, kEntryBytes) == dos::kAccessDenied)
    findings.push_back(OpenFailureWords("QMRL.LST", dos::kAccessDenied, "adding and clearing fail", ""));
  if (list.partial != 0)
    findings.push_back("QMRL.LST ends with a partial entry of " + std::to_string(list.partial) +
                       " bytes: it is ignored, and the next entry added is written over it");
  if (backup && Probe("QMRL.BAK", dos::Access::ReadWrite, kEntryBytes) == dos::kAccessDenied)
    findings.push_back(
        OpenFailureWords("QMRL.BAK", dos::kAccessDenied, "a clear fails, as it cannot replace the backup", ""));
}

// A file to send that cannot be found: how many entries flag it, the first.
struct MissingFile {
  std::string name;
  int64_t entries = 0;
  size_t first = 0;  // its first entry's number
};

// The files to send of the entries that cannot be found through the drive
// mappings, each looked for once, in the order of their first entries.
std::vector<MissingFile> MissingFiles(const std::vector<FlagEntry>& entries) {
  std::vector<MissingFile> missing;
  std::map<std::string, size_t> looked;  // file: its place in missing, or npos where it was found
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string file(entries[i].FileToSend.view());
    auto [at, first_time] = looked.emplace(file, std::string::npos);
    if (first_time) {
      int64_t size = 0;
      const int code = dos::FindFileSize(file, size);
      if (code != dos::kFileNotFound && code != dos::kPathNotFound) continue;
      at->second = missing.size();
      missing.push_back(MissingFile{file, 0, i + 1});
    }
    if (at->second != std::string::npos) ++missing[at->second].entries;
  }
  return missing;
}

// "QMRL.LST: C:\QM\FILES\OLD.TXT, flagged in entry 3, cannot be found", with why
// where a drive is not mapped or the name is a short one an emulator made.
std::string MissingFileFinding(const MissingFile& file) {
  const std::string unmapped = UnmappedDriveWords("it", file.name);
  const std::string why = unmapped.empty() ? ShortNameAdvice(file.name) : unmapped;
  const std::string where = file.entries == 1 ? "entry " + std::to_string(file.first)
                                              : std::to_string(file.entries) + " entries (the first is entry " +
                                                    std::to_string(file.first) + ")";
  return "QMRL.LST: " + ShownText(file.name) + ", flagged in " + where + ", cannot be found" +
         (why.empty() ? "" : ": " + why);
}

// The files to send of the list's entries that cannot be found through the
// drive mappings, as the sending software will not find them either: one
// finding a file, then how many there are; none where the list did not
// open (a finding of its own) or is not there.
void CheckFilesToSend(const ListAsItIs& list, Findings& findings) {
  const std::vector<MissingFile> missing = MissingFiles(list.entries);
  if (missing.empty()) return;
  int64_t flagged = 0;
  for (const MissingFile& file : missing) {
    findings.push_back(MissingFileFinding(file));
    flagged += file.entries;
  }
  findings.push_back("QMRL.LST: " + std::to_string(missing.size()) +
                     (missing.size() == 1 ? " file to send cannot be found" : " files to send cannot be found") +
                     ", in " + std::to_string(flagged) + " of its " + std::to_string(list.entries.size()) + " entries");
}

// A board that cannot be locked is never changed (unless the sysop turned
// the lock off): every changing command would be refused.
void CheckBoardLock(Findings& findings) {
  const char* part = kLockFileName;
  const int err = ProbeLockFile(part);
  if (err == 0) return;
  const std::string where =
      "the board directory " + ShownText(CurrentDirectoryPath()) + " cannot be locked: " + LockTroubleWords(err, part);
  if (CliBoard().lock_off) {
    findings.push_back(where + "; QMPARCEL_LOCK=off works without the lock: only one copy of qmparcel may run here");
    return;
  }
  findings.push_back(where + "; every change is refused. Let this user make and write " + kLockFileName +
                     " (run as the board's user, or share its group), or set QMPARCEL_LOCK=off if only one copy "
                     "of qmparcel ever runs on this board");
}

// A file a change leases: one open elsewhere just now makes the next change
// wait; one that cannot be leased here is changed without waiting for a DOS
// program that has it open, told with the others in one finding.
void CheckLease(std::string_view name, Findings& findings, Unleased& unleased) {
  std::string host;
  if (dos::ResolveName(name, host) != dos::kOk || !dos::OwnFileExists(name)) return;
  const int err = ProbeLease(host);
  if (err == 0) return;
  if (err != EAGAIN) {
    unleased.emplace_back(std::string(name), err);
    return;
  }
  const std::string holders = FileHolders(host);
  findings.push_back(ShownText(name) + " is open in another program just now" +
                     (holders.empty() ? "" : " (" + PrintableAscii(holders) + ")") +
                     ": a change waits until it is closed");
}

// The whole of a group file's bytes; 0 or why it did not open.
int ReadGroupBytes(char group, std::string& bytes) {
  dos::File file;
  if (const int code = dos::OpenOwn(file, GroupFileName(group), dos::Access::ReadOnly, 1); code != dos::kOk)
    return code;
  char buffer[4096];
  for (size_t got = 1; got != 0;) {
    CliMust(dos::ReadBytes(file, buffer, sizeof buffer, got), Site{Subsystem::Shell, 0x46});
    bytes.append(buffer, got);
  }
  CliMust(dos::Close(file), Site{Subsystem::Shell, 0x47});
  return dos::kOk;
}

// One finding for each kind of line end other than CR LF, and for bytes a Ctrl-Z hides.
void CheckLineEnds(const std::string& name, std::string_view bytes, Findings& findings) {
  const size_t end = bytes.find('\x1A');
  if (end != std::string_view::npos && end + 1 < bytes.size())
    findings.push_back(name + ": a Ctrl-Z at offset " + std::to_string(end) + " ends the file; the " +
                       std::to_string(bytes.size() - end - 1) + " bytes after it are never read");
  bytes = bytes.substr(0, end);
  int64_t line = 1, bare_lf = 0, bare_cr = 0, first_lf = 0, first_cr = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c != '\r' && c != '\n') continue;
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      ++i;
    } else if (c == '\r') {
      if (bare_cr++ == 0) first_cr = line;
    } else if (bare_lf++ == 0) {
      first_lf = line;
    }
    ++line;
  }
  for (auto [count, first, what] : {std::tuple{bare_lf, first_lf, "LF"}, std::tuple{bare_cr, first_cr, "CR"}})
    if (count > 0)
      findings.push_back(name + ": " + std::to_string(count) + (count == 1 ? " line ends" : " lines end") +
                         " with a bare " + what + ", not CR LF (the first is line " + std::to_string(first) + ")");
}

// A finding for each line that G would flag for a name the board does not
// know, read from the group's bytes already in hand: opening the file again
// could wait for another copy's step.
void CheckMembers(char group, std::string_view bytes, const UserNames& users, Findings& findings) {
  TextReader reader;
  OpenTextMemory(reader, bytes);
  for (int64_t line = 1; !TextEnded(reader); ++line) {
    const std::string text = ReadTextLine(reader, 255);
    const std::string where = GroupFileName(group) + " line " + std::to_string(line);
    if (text.empty())
      findings.push_back(where + " is blank: G flags it for an empty name");
    else if (!users.contains(StoredName(text)))
      findings.push_back(where + ": " + ShownText(text) + " is not on the board");
  }
}

void CheckGroups(bool names_checkable, Findings& findings, Unleased& unleased) {
  UserNames users;  // the index read once for all five groups
  if (names_checkable) CliEndUnlessDone(ReadUserNames(CliBoard(), users));
  for (char group = '1'; group <= '5'; ++group) {
    std::string bytes;
    const int code = ReadGroupBytes(group, bytes);
    if (code == dos::kFileNotFound) continue;
    if (code != dos::kOk) {
      findings.push_back(GroupFileName(group) + " does not open " + DosError(code) + ": it must be a plain file");
      continue;
    }
    CheckLineEnds(GroupFileName(group), bytes, findings);
    CheckLease(GroupFileName(group), findings, unleased);
    if (names_checkable) CheckMembers(group, bytes, users, findings);
  }
}

// Where the history is and what it keeps, once a change has made it, as one
// line that is no finding (so a board where nothing was changed yet checks
// silent); and a finding for each thing that would make it fail or mislead.
std::string CheckHistory(Findings& findings) {
  const HistoryStatus history = LookAtHistory(CliBoard());
  const std::string place = PrintableAscii(history.place);
  if (history.off) return "history: off (QMPARCEL_HISTORY=off); no change is recorded";
  if (!history.unwritable.empty())
    findings.push_back("the history cannot be written (" + history.unwritable +
                       "): changes are made without their record");
  if (!history.bad_lines.empty())
    findings.push_back(std::to_string(history.bad_lines.size()) + " lines of " + place +
                       "/journal are no change (cut short or "
                       "edited by hand; the first is line " +
                       std::to_string(history.bad_lines.front()) + "): they are left out");
  for (int64_t number : history.missing)
    findings.push_back("the snapshot of change " + std::to_string(number) + " is missing from " + place +
                       ": it cannot be restored");
  if (history.pending)
    findings.push_back("a change stopped half way is still to be recorded: the next change settles it");
  if (!history.there) return {};
  char size[32];
  const bool large = history.bytes >= 1024 * 1024;
  std::snprintf(size, sizeof size, large ? "%.1f MiB" : "%.1f KiB",
                static_cast<double>(history.bytes) / (large ? 1024.0 * 1024.0 : 1024.0));
  return "history: " + place + ", " + std::to_string(history.snapshots) +
         (history.snapshots == 1 ? " snapshot of " : " snapshots of ") + size + " in all";
}

// The code page set for the board, as one line that is no finding (names
// the board's files hold in another code page would show and be matched
// wrong); nothing where none is set, so a board set up as it should be
// gives no line at all.
std::string CodePageLine() {
  if (CodePageVariable().empty()) return {};
  return "code page: " + std::to_string(BoardPage().number) + " (QMPARCEL_CODEPAGE)";
}

}  // namespace

int CheckCommand(const ParsedArgs&) {
  Findings findings;
  const bool names_checkable = CheckBoardFiles(findings);
  CheckWorkingDirectory(findings);
  const ListAsItIs list = ReadListAsItIs();
  CheckList(list, findings);
  CheckFilesToSend(list, findings);
  Unleased unleased;
  CheckLease("QMRL.LST", findings, unleased);
  CheckBoardLock(findings);
  CheckLockReach(findings);
  CheckGroups(names_checkable, findings, unleased);
  TellUnleased(unleased, findings);
  CheckBoardUserAccess(findings);
  const std::string history = CheckHistory(findings);
  for (const std::string& finding : findings) Out(finding + "\n");
  if (!history.empty()) Out(history + "\n");
  if (const std::string page = CodePageLine(); !page.empty()) Out(page + "\n");
  return findings.empty() ? kDone : kRefused;
}

constexpr std::string_view kCheckForms[] = {"check [--wait SECONDS]"};
constexpr CommandEntry kCheckEntry = {
    .name = "check",
    .forms = kCheckForms,
    .options = kWaitOnly,
    .min_words = 0,
    .max_words = 0,
    .run = CheckCommand,
    .help =
        "Looks the board over without changing anything and writes, one finding a line, what would make a "
        "command fail or give a wrong result; status 1 when something was found.",
    .example = "qmparcel check",
};
