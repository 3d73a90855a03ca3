// The history trusts nothing it did not write: a pending record or journal
// line planted by someone who may write the history names no file outside
// the board, a history every user may write is not used, a restore never
// gives a file another owner than the board's, and a journal cut, saved
// with CR LF or given absurd numbers still numbers every change once.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli_board.h"

namespace {

namespace fs = std::filesystem;

const std::string kBob = E("BOB MARLEY", "FILES/NEWS.TXT", "NO");
const std::string kEvil = E("EVIL", "EVIL.ZIP", "YES");

// A pending record as a run that stopped half way would leave it, naming file.
std::string PendingNaming(const std::string& file, const fs::path& of) {
  struct stat st {};
  stat(of.c_str(), &st);
  return "2026-12-23T10:15:02Z\t1\troot\tcli\trestore\t" + file + "\tput back; snapshot stored\n" +
         std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":0\n";
}

uid_t OwnerOf(const fs::path& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
}

class HistoryTrust : public cli::Board {
 protected:
  void Plant(const std::string& name, const std::string& bytes) const { dir.Write(".qmparcel/history/" + name, bytes); }
  TestDir outside;
};

// The next command of root or the sysop, even a listing, settles a pending
// record: one that names anything but the program's own file by its bare
// name is dropped, and its restore copy goes nowhere.
TEST_F(HistoryTrust, APlantedPendingRecordPutsNothingOutsideTheBoard) {
  dir.Write("QMRL.LST", kBob);
  const std::string target = (outside.path() / "QMRL.LST").string();
  const std::vector<std::string> names = {target,           "../QMRL.LST", "..\\QMRL.LST",
                                          "FILES/QMRL.LST", "QMUSERS.PTR", "QMRL.LST/.."};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Plant("pending", PendingNaming(name, dir / "QMRL.LST"));
    Plant("restore.new", kEvil);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"list"}, {"add", "sysop", "files/news.txt"}})
      EXPECT_EQ(RunHere(command).status, 0);
    EXPECT_TRUE(fs::is_empty(outside.path()));
    EXPECT_FALSE(dir.Exists("QMUSERS.PTR.new"));
    EXPECT_EQ(dir.Read("QMRL.LST").substr(0, kBob.size()), kBob) << "the list is the board's own";
    EXPECT_EQ(dir.Read(".qmparcel/history/pending").size(), 1u) << "the record is cleared";
  }
}

// A journal line and snapshot forged by another user: a restore puts the
// bytes back (anyone who may write the history may write the list too), but
// the list keeps the board's owner, not the snapshot's.
TEST_F(HistoryTrust, ARestoreGivesTheListTheBoardsOwnerNotTheSnapshots) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give files away";
  dir.Write("QMRL.LST", kBob);
  ASSERT_EQ(chown((dir / "QMRL.LST").c_str(), 4242, 4242), 0);
  ASSERT_EQ(RunHere({"add", "sysop", "files/news.txt"}).status, 0);  // the history made
  Plant("000007.LST", kEvil);
  ASSERT_EQ(chown((dir / ".qmparcel/history/000007.LST").c_str(), 31337, 31337), 0);
  dir.Write(".qmparcel/history/journal",
            dir.Read(".qmparcel/history/journal") +
                "2026-12-23T10:15:02Z\t7\tbbs\tcli\tclear\tQMRL.LST\tremoved; snapshot stored\n");
  const cli::Result r = RunHere({"restore", "7", "--yes"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.Read("QMRL.LST"), kEvil);
  EXPECT_EQ(OwnerOf(dir / "QMRL.LST"), 4242u);
}

// A history that every user may write could be steered by anyone: it is not
// used, that is said once, and the change is made all the same.
TEST_F(HistoryTrust, AHistoryEveryUserMayWriteIsNotUsed) {
  ASSERT_EQ(RunHere({"add", "sysop", "files/news.txt"}).status, 0);
  const std::string before = dir.Read(".qmparcel/history/journal");
  for (const char* part : {".qmparcel", ".qmparcel/history", ".qmparcel/history/journal"}) {
    SCOPED_TRACE(part);
    const fs::path path = dir / part;
    const auto mode = fs::status(path).permissions();
    fs::permissions(path, fs::perms::others_write, fs::perm_options::add);
    const cli::Result r = RunHere({"add", "sysop", "files/news.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("may be written by every user, so"), std::string::npos) << r.err;
    EXPECT_EQ(dir.Read(".qmparcel/history/journal"), before);
    fs::permissions(path, mode);
  }
}

// A restore with a history every user may write is refused with the words
// its preview gives, and nothing is said to go on without its record: a
// restore that is not recorded could not be taken back.
TEST_F(HistoryTrust, ARestoreIsRefusedAsItsPreviewSaysWhenEveryUserMayWriteTheHistory) {
  dir.Write("QMRL.LST", kBob);
  ASSERT_EQ(RunHere({"clear", "bob marley"}).status, 0);  // change 1, the list kept as it was
  fs::permissions(dir / ".qmparcel/history/journal", fs::perms::others_write, fs::perm_options::add);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"restore", "1"}, {"restore", "1", "--yes"}}) {
    SCOPED_TRACE(args.back());
    const cli::Result r = RunHere(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "qmparcel: restore refused: .qmparcel/history/journal may be written by every user, so the history is "
              "not used (chmod o-w .qmparcel/history/journal mends it): a restore that is not recorded could not be "
              "taken back, so nothing was changed\n");
  }
  EXPECT_EQ(dir.Read("QMRL.LST"), "");
}

// The journal's own faults: a last line cut short, lines ending CR LF, a
// number past any this program gives. Every change gets a number no other
// line or snapshot has, and each restore finds its own change.
TEST_F(HistoryTrust, EveryChangeIsNumberedOnceWhateverTheJournalsEnd) {
  dir.Write("QMRL.LST", kBob);
  ASSERT_EQ(RunHere({"group", "create", "1", "Carol King"}).status, 0);  // change 1
  ASSERT_EQ(RunHere({"group", "purge", "1"}).status, 0);                 // change 2, with a snapshot
  const std::string journal = dir.Read(".qmparcel/history/journal");
  const size_t last = journal.rfind('\n', journal.size() - 2) + 1;
  int faults = 0;
  for (size_t cut = last + 1; cut < journal.size(); ++cut) {
    dir.Write(".qmparcel/history/journal", journal.substr(0, cut));
    dir.Write("QMRL.LST", kBob);
    ASSERT_EQ(RunHere({"clear", "bob marley"}).status, 0);  // change 3 whatever the cut
    // A line cut short may be lost as a change; but no number is given twice,
    // so restore 2 finds the purge, or no change 2 at all, never the clear.
    const cli::Result restore = RunHere({"restore", "2"});
    faults += restore.err.find("replaced no file") != std::string::npos ||
              e2e::Occurrences(RunHere({"history", "--format", "csv"}).out, "\n3,") != 1;
    fs::remove_all(dir / ".qmparcel/history/000003.LST");
  }
  EXPECT_EQ(faults, 0) << "of " << journal.size() - last - 1 << " cut offsets";

  std::string crlf;
  for (size_t at = 0, end; (end = journal.find('\n', at)) != std::string::npos; at = end + 1)
    crlf += journal.substr(at, end - at) + "\r\n";
  dir.Write(".qmparcel/history/journal", crlf);
  EXPECT_NE(RunHere({"history"}).out.find("(snapshot kept)"), std::string::npos) << "a CR LF journal keeps its marks";

  dir.Write(".qmparcel/history/journal",
            journal + "2026-12-23T10:15:02Z\t9223372036854775807\troot\tcli\tadd\tQMRL.LST\tadded 1 entry\n");
  ASSERT_EQ(RunHere({"add", "sysop", "files/news.txt"}).status, 0);
  const cli::Result history = RunHere({"history", "--format", "csv"});
  EXPECT_NE(history.out.find("\n3,"), std::string::npos) << history.out;
  EXPECT_EQ(history.out.find("-9223372036854775808"), std::string::npos);
}

}  // namespace
