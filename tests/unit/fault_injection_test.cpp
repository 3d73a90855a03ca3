// Every writing command is run once per file operation it makes, with that
// one operation failing: the command must either handle the failure as its
// rules say or end with the fatal report, and never lose what was on disk.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

#include "board_test_fixture.h"
#include "console/screen_board.h"
#include "core/flag_list.h"
#include "core/flag_ops.h"
#include "core/settle.h"
#include "platform/dos_file.h"
#include "platform/operator_notes.h"
#include "screen/flag_commands.h"
#include "screen/group_commands.h"

namespace {

using Files = std::map<std::string, std::string>;
using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

constexpr int kFaultCodes[] = {5, 101, 162};
constexpr int kNormalReturn = -1;
constexpr int kKeysRanOut = -2;
constexpr int kFarAway = 1000;  // an operation number no command here reaches
constexpr int kMarker = dos::kGeneralFailure;

// What one run of a command left behind.
struct Outcome {
  int status = kNormalReturn;      // or the exit status
  std::string out, err, seen;      // standard output and error, every screen shown
  Files files;                     // the board directory afterwards
  dos::Failure last;               // the file layer's last failure
  std::string keys_used;           // the part of the script that was read
  int left_open = 0;               // descriptors still open on the board
  std::vector<std::string> notes;  // sentences kept for the end of the program
};

struct Scenario;
using Judge = AssertionResult (*)(const Scenario&, const Outcome&, int code);

// One command on one board, with the keys that drive it through every path a
// failure can open (unread keys are harmless: they would go to the menu).
struct Scenario {
  const char* name;
  void (*command)();
  Files board;  // the directory before the command
  std::string keys;
  Files done;                       // the directory after a run without faults
  std::vector<std::string> judged;  // files the judge rules on; the rest stay as they were
  Judge judge;
};

// A file's bytes after the run (empty when absent), whether it is there, and the same for a board.
std::string Get(const Outcome& o, const std::string& name) {
  auto it = o.files.find(name);
  return it == o.files.end() ? std::string() : it->second;
}
bool Has(const Outcome& o, const std::string& name) { return o.files.count(name) != 0; }
std::string At(const Files& files, const std::string& name) {
  auto it = files.find(name);
  return it == files.end() ? std::string() : it->second;
}

// True when the injected fault is the last failure the file layer saw, on that operation and file.
bool FaultWasOn(const Outcome& o, int code, std::string_view operation, std::string_view file) {
  return o.last.code == code && o.last.operation == operation && o.last.name == file;
}

// The number of a report line "Runtime error NNN at 000S:OOOO." CR LF, or -1
// when the line has another form.
int ReportNumber(const std::string& line) {
  static const std::string kForm = "Runtime error ddd at 000s:hhhh.\r\n";
  if (line.size() != kForm.size()) return -1;
  for (size_t i = 0; i < kForm.size(); ++i) {
    const char c = line[i];
    const bool ok = kForm[i] == 'd'   ? std::isdigit(static_cast<unsigned char>(c)) != 0
                    : kForm[i] == 's' ? c >= '1' && c <= '4'
                    : kForm[i] == 'h' ? std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F')
                                      : c == kForm[i];
    if (!ok) return -1;
  }
  return std::stoi(line.substr(14, 3));
}

// The fatal report: one line on stdout whose number is the exit status, and
// on stderr its sentence, then any sentence kept for the end, one per line.
AssertionResult ReportIsWellFormed(const Outcome& o) {
  const int number = ReportNumber(o.out);
  if (number < 0) return AssertionFailure() << "stdout is \"" << o.out << "\"";
  if (number != o.status) return AssertionFailure() << "report " << number << ", status " << o.status;
  if (o.err.empty() || o.err.back() != '\n') return AssertionFailure() << "stderr is \"" << o.err << "\"";
  for (size_t at = 0; at < o.err.size(); at = o.err.find('\n', at) + 1)
    if (o.err.compare(at, 10, "qmparcel: ") != 0)
      return AssertionFailure() << "stderr holds a line that is no sentence: \"" << o.err << "\"";
  return AssertionSuccess();
}

// A normal return must leave the screen untouched by any report and no file open.
AssertionResult ReturnedCleanly(const Outcome& o) {
  if (!o.out.empty() || !o.err.empty()) return AssertionFailure() << "output \"" << o.out << o.err << "\"";
  if (o.left_open != 0) return AssertionFailure() << o.left_open << " file(s) left open";
  return AssertionSuccess();
}

// A failure naming what went wrong, with the status, the last failure and the files.
AssertionResult Unexpected(const Outcome& o, const std::string& what) {
  AssertionResult r = AssertionFailure() << what << "; status " << o.status << ", last failure " << o.last.code << " "
                                         << o.last.operation << " " << o.last.name;
  for (const auto& [name, bytes] : o.files) r << "\n  " << name << ": " << bytes.size() << " bytes";
  return r << "\n  stdout: " << o.out << "  stderr: " << o.err;
}

// A and G append: the old list stays the list's head, and what follows is the
// start of the new entries, record by record.
AssertionResult JudgeAppend(const Scenario& s, const Outcome& o, int code) {
  const std::string old_list = At(s.board, "QMRL.LST"), full = At(s.done, "QMRL.LST");
  const std::string list = Get(o, "QMRL.LST");
  if (o.status == kNormalReturn) {
    if (AssertionResult r = ReturnedCleanly(o); !r) return r;
    if (list == full) return AssertionSuccess();
    if (list == old_list && FaultWasOn(o, code, "open", "QMRLGRP.2") &&
        o.seen.find("QMRLGRP.2 Not Found!") != std::string::npos)
      return AssertionSuccess();
    return Unexpected(o, "returned with a list of " + std::to_string(list.size()) + " bytes");
  }
  if (AssertionResult r = ReportIsWellFormed(o); !r) return r;
  // The index's open is not examined: when it fails, its count fails with 103.
  bool index_unopened = o.status == dos::kFileNotOpen && o.out.find(" at 0002:") != std::string::npos;
  if (o.status != code && !index_unopened) return Unexpected(o, "ended with another number");
  bool whole_prefix = list.size() >= old_list.size() && full.compare(0, list.size(), list) == 0 &&
                      (list.size() - old_list.size()) % sizeof(FlagEntry) == 0;
  return whole_prefix ? AssertionSuccess() : Unexpected(o, "the list is not the old one plus whole new entries");
}

// C replaces: QMRL.LST is there at every moment, the old list until the new
// one takes its name in one step, and the kept entries are complete in
// QMRL.NEW before that; the old backup stays until just before the old list
// gets the backup's name too. A clear that fails removes its scratch copy.
AssertionResult JudgeClear(const Scenario& s, const Outcome& o, int code) {
  const std::string old_list = At(s.board, "QMRL.LST"), kept = At(s.done, "QMRL.LST");
  const std::string stale_backup = At(s.board, "QMRL.BAK"), stale_scratch = At(s.board, "QMRL.NEW");
  const std::string list = Get(o, "QMRL.LST"), backup = Get(o, "QMRL.BAK"), scratch = Get(o, "QMRL.NEW");
  if (o.status == kNormalReturn) {
    if (AssertionResult r = ReturnedCleanly(o); !r) return r;
    if (list == kept && Has(o, "QMRL.BAK") && backup == old_list && !Has(o, "QMRL.NEW")) return AssertionSuccess();
    return Unexpected(o, "returned with an unexpected rotation");
  }
  if (AssertionResult r = ReportIsWellFormed(o); !r) return r;
  // A stale file the unexamined deletes could not remove makes the create
  // or the link refuse with 5.
  if (o.status != code && o.status != dos::kAccessDenied) return Unexpected(o, "ended with another number");
  if (!Has(o, "QMRL.LST")) return Unexpected(o, "the list's name went missing");
  const bool scratch_ok = !Has(o, "QMRL.NEW") || scratch == stale_scratch;
  const bool backup_ok = !Has(o, "QMRL.BAK") || backup == stale_backup || backup == old_list;
  if (list == old_list && scratch_ok && backup_ok) return AssertionSuccess();
  if (list == kept && backup == old_list && !Has(o, "QMRL.NEW")) return AssertionSuccess();  // failed once made
  return Unexpected(o, "ended in a state the replacing step never passes through");
}

// D: the list is deleted, or a failed delete says so and leaves it whole.
AssertionResult JudgeDelete(const Scenario& s, const Outcome& o, int) {
  if (o.status != kNormalReturn) return Unexpected(o, "deleting ended the program");
  if (AssertionResult r = ReturnedCleanly(o); !r) return r;
  if (!Has(o, "QMRL.LST") && o.seen.find("Flag File Deleted!") != std::string::npos) return AssertionSuccess();
  if (Get(o, "QMRL.LST") == At(s.board, "QMRL.LST") &&
      o.seen.find("QMRL.LST Not Found! Nothing to Delete,") != std::string::npos)
    return AssertionSuccess();
  return Unexpected(o, "the list and the message disagree");
}

// Settling a clear stopped between its renames: done, or nothing moved.
AssertionResult JudgeSettle(const Scenario& s, const Outcome& o, int code) {
  if (o.status == kNormalReturn) {
    if (AssertionResult r = ReturnedCleanly(o); !r) return r;
    return o.files == s.done ? AssertionSuccess() : Unexpected(o, "returned with the clear unfinished");
  }
  if (AssertionResult r = ReportIsWellFormed(o); !r) return r;
  return o.status == code && o.files == s.board ? AssertionSuccess() : Unexpected(o, "a failed settling moved a file");
}

// Names whose Enter the program had read, up to the empty line that ends the input.
int NamesTyped(const std::string& keys_used) {
  int names = 0;
  for (size_t start = 1, end; (end = keys_used.find('\r', start)) != std::string::npos; start = end + 1) {
    if (end == start) break;
    ++names;
  }
  return names;
}

// The first count lines of a CR LF text.
std::string FirstLines(const std::string& text, int count) {
  size_t end = 0;
  for (int i = 0; i < count; ++i) end = text.find("\r\n", end) + 2;
  return text.substr(0, end);
}

// N on a new group: each name typed before the failure is in the file, whole.
AssertionResult JudgeCreateNew(const Scenario& s, const Outcome& o, int code) {
  const std::string name = s.judged.front(), full = At(s.done, name);
  if (o.status == kNormalReturn) {
    if (AssertionResult r = ReturnedCleanly(o); !r) return r;
    return Get(o, name) == full ? AssertionSuccess() : Unexpected(o, "the group is not what was typed");
  }
  if (AssertionResult r = ReportIsWellFormed(o); !r) return r;
  if (o.status != code) return Unexpected(o, "ended with another number");
  int typed = NamesTyped(o.keys_used);
  if (!Has(o, name)) return typed == 0 ? AssertionSuccess() : Unexpected(o, "the group file is gone");
  // The name whose write failed was typed but cannot be there.
  const std::string group = Get(o, name);
  if (group == FirstLines(full, typed) || (typed > 0 && group == FirstLines(full, typed - 1)))
    return AssertionSuccess();
  return Unexpected(o, std::to_string(typed) + " names typed, the file holds \"" + group + "\"");
}

// N on a group that exists: nothing changes; an existence check that fails
// other than with "not found" ends in the report, never in an emptied group.
AssertionResult JudgeCreateExisting(const Scenario& s, const Outcome& o, int code) {
  const std::string name = s.judged.front(), group = Get(o, name), before = At(s.board, name);
  if (o.status == kNormalReturn) {
    if (AssertionResult r = ReturnedCleanly(o); !r) return r;
    if (group == before && o.seen.find("QMRLGRP2 Already Exists!") != std::string::npos) return AssertionSuccess();
    return Unexpected(o, "the existing group changed");
  }
  if (AssertionResult r = ReportIsWellFormed(o); !r) return r;
  return o.status == code && group == before ? AssertionSuccess() : Unexpected(o, "the existing group changed");
}

// P: the group is deleted, or a failed delete says "Was Not Found" and leaves it.
AssertionResult JudgePurge(const Scenario& s, const Outcome& o, int) {
  const std::string name = s.judged.front();
  if (o.status != kNormalReturn) return Unexpected(o, "purging ended the program");
  if (AssertionResult r = ReturnedCleanly(o); !r) return r;
  if (!Has(o, name) && o.seen.find(name + " Purged. . .") != std::string::npos) return AssertionSuccess();
  if (Get(o, name) == At(s.board, name) && o.seen.find(name + " Was Not Found. . .") != std::string::npos)
    return AssertionSuccess();
  return Unexpected(o, "the group and the message disagree");
}

// ---- The boards ----

const std::string kAlice1 = RawEntry("ALICE COOPER", "A.ZIP", "YES");
const std::string kBob = RawEntry("BOB MARLEY", "B.ZIP", "NO");
const std::string kAlice2 = RawEntry("ALICE COOPER", "C.ZIP", "NO");
const std::string kSysop = RawEntry("SYSOP", "D.ZIP", "YES");
const std::string kOldList = kAlice1 + kBob + kAlice2 + kSysop;

// The files every board has: the user-name index, a file to send, an unrelated group.
Files BaseBoard() {
  return {{"QMUSERS.PTR", RawIndex({"SYSOP", "Alice Cooper", "BOB MARLEY"})},
          {"HERE.ZIP", "zip"},
          {"QMRLGRP.5", "Other\r\n"}};
}

// The files with some added or replaced.
Files With(Files files, const Files& more) {
  for (const auto& [name, bytes] : more) files[name] = bytes;
  return files;
}

// Entries flagging HERE.ZIP, to be deleted after sending, for each name.
std::string ToHere(std::initializer_list<const char*> names) {
  std::string entries;
  for (const char* name : names) entries += RawEntry(name, "HERE.ZIP", "YES");
  return entries;
}

// The runs: each writing command, and the settling, on a board that has something to lose.
std::vector<Scenario> Scenarios() {
  const std::string partial = "tornrecord";  // a list that does not end on a record
  const std::string stale_backup = RawEntry("OLD", "OLD.ZIP", "NO");
  const std::string stale_scratch = RawEntry("STALE", "S.ZIP", "NO");
  const Files list = With(BaseBoard(), {{"QMRL.LST", kOldList}});
  const Files group2 = With(list, {{"QMRLGRP.2", "carol king\r\nDave\r\n\r\nEve"}});
  const Files for_clear =
      With(BaseBoard(), {{"QMRL.LST", kOldList + partial}, {"QMRL.BAK", stale_backup}, {"QMRL.NEW", stale_scratch}});
  const std::vector<std::string> flag_files = {"QMRL.LST", "QMRL.BAK", "QMRL.NEW"};
  return {
      {"AddUserFlag",
       AddUserFlag,
       list,
       "alice cooper\rhere.zip\ryy",
       With(list, {{"QMRL.LST", kOldList + ToHere({"ALICE COOPER"})}}),
       {"QMRL.LST"},
       JudgeAppend},
      {"AddGroupFlags",
       AddGroupFlags,
       group2,
       "2here.zip\rYYk",
       With(group2, {{"QMRL.LST", kOldList + ToHere({"CAROL KING", "DAVE", "", "EVE"})}}),
       {"QMRL.LST"},
       JudgeAppend},
      {"ClearUserFlags", ClearUserFlags, for_clear, "alice cooper\r",
       With(BaseBoard(), {{"QMRL.LST", kBob + kSysop}, {"QMRL.BAK", kOldList + partial}}), flag_files, JudgeClear},
      {"DeleteAllFlags", DeleteAllFlags, list, "yk", BaseBoard(), {"QMRL.LST"}, JudgeDelete},
      {"CreateGroupNew",
       CreateGroup,
       BaseBoard(),
       "3Ann\rbob smith\rCarol\r\rk",
       With(BaseBoard(), {{"QMRLGRP.3", "Ann\r\nbob smith\r\nCarol\r\n"}}),
       {"QMRLGRP.3"},
       JudgeCreateNew},
      {"CreateGroupExisting", CreateGroup, group2, "2\r\r", group2, {"QMRLGRP.2"}, JudgeCreateExisting},
      {"PurgeGroup", PurgeGroup, With(list, {{"QMRLGRP.4", "Zed\r\n"}}), "4k", list, {"QMRLGRP.4"}, JudgePurge},
      {"SettleInterruptedClear", [] { EndUnlessDone(SettleAtStart(ScreenBoard())); },
       With(BaseBoard(), {{"QMRL.BAK", kOldList}, {"QMRL.NEW", kBob + kSysop}}), "",
       With(BaseBoard(), {{"QMRL.BAK", kOldList}, {"QMRL.LST", kBob + kSysop}}), flag_files, JudgeSettle},
  };
}

// Test names and failure messages name the scenario, not its bytes.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

// ---- Running ----

// Every file of the directory, by name; the history's directory is left to
// the history's own tests.
Files Snapshot(const fs::path& dir) {
  Files files;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename() != ".qmparcel")
      files[entry.path().filename().string()] = board::ReadBytes(entry.path());
  return files;
}

// Close every descriptor still open on a file of dir, as the end of the
// process would; the number closed.
int CloseFilesLeftOpen(const fs::path& dir) {
  const std::string prefix = fs::canonical(dir).string() + "/";
  std::vector<int> open_here;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    fs::path target = fs::read_symlink(entry.path(), ec);
    if (!ec && target.string().rfind(prefix, 0) == 0) open_here.push_back(std::stoi(entry.path().filename()));
  }
  for (int fd : open_here) close(fd);
  return static_cast<int>(open_here.size());
}

class FaultInjection : public BoardTest, public ::testing::WithParamInterface<Scenario> {
 protected:
  void SetUp() override { BoardTest::SetUp(); }
  void TearDown() override { dos::InjectFault(0, 0); }

  // The removal of a stale scratch copy is not a delete whose failure a
  // command answers: a copy that stays makes the clear's exclusive create
  // refuse, and a settling
  // that cannot remove it ends in the report rather than leave it for a
  // later D to bring back as the list.
  static bool TestedDelete(const Outcome& o) { return o.last.operation == "delete" && o.last.name != "QMRL.NEW"; }

  // Put the board in place, arm the fault (n = 0: none) and run the command.
  // The fault stays armed if the command did not reach it.
  Outcome RunArmed(const Scenario& s, int n, int code) {
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
    for (const auto& [name, bytes] : s.board) WriteFile(name, bytes);
    vc.keys.clear();
    vc.screens.clear();
    vc.out.clear();
    vc.err.clear();
    vc.Type(s.keys);
    TakeOperatorNotes();
    ScreenBoard().history_told = false;  // each run is a run of its own, told of the history's failure afresh
    Outcome o;
    dos::InjectFault(n, code);
    try {
      s.command();
    } catch (const ProcessExit& e) {
      o.status = e.status;
    } catch (const KeyboardDry&) {
      o.status = kKeysRanOut;
    }
    o.left_open = CloseFilesLeftOpen(dir_);
    o.out = vc.out;
    o.err = vc.err;
    o.seen = vc.Seen() + VirtualConsole::AllText();
    o.files = Snapshot(dir_);
    o.last = dos::LastFailure();
    o.notes = TakeOperatorNotes();
    o.keys_used = s.keys.substr(0, s.keys.size() - vc.keys.size());
    return o;
  }

  // File operations of a run without faults: a fault is armed too far away to
  // be reached, then probes count how far away it still is.
  int CountOperations(const Scenario& s) {
    RunArmed(s, kFarAway, kMarker);
    int64_t size = 0;
    int probes = 1;
    while (dos::FindFileSize("NO-SUCH.FIL", size) != kMarker && probes < kFarAway) ++probes;
    dos::InjectFault(0, 0);
    return kFarAway - probes;
  }

  // The failures a command looks for (opening to learn whether a file is
  // there, deleting) are answered by the command, never by the fatal report. The
  // exceptions are the opens that would otherwise be answered by creating
  // the file, the list's and the new group's: only "not found" may lead there.
  static AssertionResult TestedFailureNotFatal(const Scenario& s, const Outcome& o) {
    bool creates = o.last.name == "QMRL.LST" || s.command == CreateGroup;
    bool tested = (o.last.operation == "open" && !creates) || TestedDelete(o);
    if (o.status >= 0 && o.last.code == o.status && tested)
      return AssertionFailure() << "the failed " << o.last.operation << " of " << o.last.name << " ended the program";
    return AssertionSuccess();
  }

  // A tested failure that the command answered is still told to the
  // operator at the end, with the file's name, unless it was a plain "not found".
  static AssertionResult AnsweredFailureTold(const Outcome& o, int code) {
    bool tested = o.last.operation == "open" || TestedDelete(o);
    if (o.status != kNormalReturn || !tested || o.last.code != code || code == dos::kFileNotFound)
      return AssertionSuccess();
    for (const std::string& note : o.notes)
      if (note.find(o.last.name) != std::string::npos) return AssertionSuccess();
    return AssertionFailure() << "the failed " << o.last.operation << " of " << o.last.name << " was not told";
  }

  // Files outside the judged ones are as they were, and none appeared.
  static AssertionResult OthersUntouched(const Scenario& s, const Outcome& o) {
    auto judged = [&](const std::string& name) {
      return std::find(s.judged.begin(), s.judged.end(), name) != s.judged.end();
    };
    for (const auto& [name, bytes] : s.board)
      if (!judged(name) && (!Has(o, name) || Get(o, name) != bytes)) return AssertionFailure() << name << " changed";
    for (const auto& [name, bytes] : o.files)
      if (!judged(name) && !s.board.count(name)) return AssertionFailure() << name << " appeared";
    return AssertionSuccess();
  }
};

TEST_P(FaultInjection, EachFileOperationFailingIsHandledOrReportedAndLosesNothing) {
  const Scenario& s = GetParam();
  Outcome clean = RunArmed(s, 0, 0);
  ASSERT_EQ(clean.status, kNormalReturn) << clean.out << clean.err;
  ASSERT_EQ(clean.files, s.done);
  ASSERT_TRUE(s.judge(s, clean, 0));

  const int operations = CountOperations(s);
  ASSERT_GT(operations, 0);
  for (int code : kFaultCodes) {
    for (int n = 1; n <= operations; ++n) {
      Outcome o = RunArmed(s, n, code);
      EXPECT_TRUE(s.judge(s, o, code)) << "operation " << n << " of " << operations << " failing with " << code;
      EXPECT_TRUE(OthersUntouched(s, o)) << "operation " << n << " failing with " << code;
      EXPECT_TRUE(TestedFailureNotFatal(s, o)) << "operation " << n << " failing with " << code;
      EXPECT_TRUE(AnsweredFailureTold(o, code)) << "operation " << n << " failing with " << code;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Command, FaultInjection, ::testing::ValuesIn(Scenarios()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
