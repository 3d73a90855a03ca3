// The DOS file layer against a real temporary directory: name lookup in any
// letter case, the read-only attribute under root, rename that never
// replaces, record reads and writes, error numbers, and a genuinely full disk.
#include "platform/dos_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/test_dir.h"

namespace {

// Checks the DOS file layer by calling it with DOS-style names and then reading the directory
// directly through TestDir, so the layer is not its own witness. Calls return DOS error numbers
// with 0 for success, and LastFailure describes the latest failure, so it is read straight after
// the failing call. Lookup steps and injected faults are state shared by the whole process, and
// cases must end or clear them. Records are 71 bytes, which leaves a remainder in the file sizes
// used to test short reads and writes.
constexpr int32_t kRecord = 71;

// A whole record of one repeated byte, so a misplaced or torn record shows in a plain comparison.
std::string Record(char fill) { return std::string(kRecord, fill); }

class DosFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Enter();
    // Cleared before and after each case, because a fault still waiting would strike an operation
    // of whichever case runs next.
    dos::InjectFault(0, 0);
  }
  void TearDown() override {
    dos::InjectFault(0, 0);
    // Only the name lookup case sets this, but clearing it here also covers a case that stops
    // early.
    unsetenv("QMPARCEL_DRIVE_C");
  }
  TestDir dir_;
};

// Replace "%D" with the test directory and "%B" with it upper-cased, in backslashes.
std::string Expand(std::string text, const std::string& dir) {
  std::string dos_dir;
  // toupper needs a value in the unsigned char range, hence the inner cast.
  for (char c : dir) dos_dir += c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The search starts from the front again after each replacement, which relies on the path
  // holding no mark of its own.
  for (auto [mark, value] : {std::pair{"%D", dir}, std::pair{"%B", dos_dir}})
    for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, 2, value);
  return text;
}

TEST_F(DosFileTest, ResolvesNamesInAnyCaseThroughDrivesAndSeparators) {
  // Three files differ only in case, to tell an exact match from the fallback. Capitals sort
  // before small letters, so BOTH.TXT comes first in byte order.
  for (const char* name : {"Mixed.Txt", "sub/Inner.DAT", "Both.txt", "bOTH.TXT", "BOTH.TXT"}) dir_.Write(name, "x");
  // Drive C stands for the test directory. Q is left without one, so a name on it gives 3, path
  // not found.
  setenv("QMPARCEL_DRIVE_C", dir_.path().c_str(), 1);
  unsetenv("QMPARCEL_DRIVE_Q");
  // SUB, a backslash and 75 X make 79 characters, and the result stops there, with the X taken as
  // a new file's name. Used whole, the name would need a directory of that name and give 3.
  std::string long_name = "SUB\\" + std::string(75, 'X') + "\\INNER.DAT";  // cut inside the last component
  struct Case {
    std::string name;
    int code;
    std::string host;
  };
  // A missing last component is not an error, since the name may be for a file about to be
  // created; a missing directory, or a file used as one, gives 3. Doubled separators collapse, but
  // a .. stays in the result. C:FOO and C:\FOO are the same file.
  const std::vector<Case> cases = {
      {"mixed.txt", 0, "Mixed.Txt"},
      {"MIXED.TXT", 0, "Mixed.Txt"},
      {"bOTH.TXT", 0, "bOTH.TXT"},  // exact case wins over the first in order
      {"both.txt", 0, "BOTH.TXT"},  // else the first in byte order
      {"SUB\\INNER.DAT", 0, "sub/Inner.DAT"},
      {"sub/inner.dat", 0, "sub/Inner.DAT"},
      {"SUB\\\\INNER.DAT", 0, "sub/Inner.DAT"},
      {"SUB\\..\\MIXED.TXT", 0, "sub/../Mixed.Txt"},
      {"SUB\\NEW.FIL", 0, "sub/NEW.FIL"},  // a new file keeps its spelling
      {"MIXED.TXT ", 0, "MIXED.TXT "},     // a trailing blank is part of the name
      {"%B\\SUB\\INNER.DAT", 0, "%D/sub/Inner.DAT"},
      {"C:\\SUB\\INNER.DAT", 0, "%D/sub/Inner.DAT"},
      {"c:sub\\inner.dat", 0, "%D/sub/Inner.DAT"},
      {"C:FOO", 0, "%D/FOO"},
      {"C:\\FOO", 0, "%D/FOO"},
      {long_name, 0, "sub/" + std::string(75, 'X')},
      {"Q:\\FOO", 3, ""},
      {"NOPE\\INNER.DAT", 3, ""},
      {"MIXED.TXT\\INNER.DAT", 3, ""},
  };
  for (const Case& c : cases) {
    std::string name = Expand(c.name, dir_.path().string()), host = "unchanged";
    // The host name is compared only when the lookup succeeds, so a failing lookup is held to its
    // code alone.
    EXPECT_EQ(dos::ResolveName(name, host), c.code) << name;
    if (c.code == 0) {
      EXPECT_EQ(host, Expand(c.host, dir_.path().string())) << name;
    }
  }
}

// Under the board lock a name that a listing found in no spelling is not
// listed for again; that answer gives way to an entry this process makes
// under another spelling, and lasts only until the step ends.
TEST_F(DosFileTest, AMissAListingAnsweredStandsForTheStepOnly) {
  std::string host;
  dos::BeginLookupStep();
  // A name not found still resolves with 0 and keeps its own spelling, so the spelling in host is
  // what tells a hit from a miss.
  ASSERT_EQ(dos::ResolveName("GONE.TXT", host), 0);
  dir_.Write("gone.txt", "another program's");  // made meanwhile, not by this process
  ASSERT_EQ(dos::ResolveName("GONE.TXT", host), 0);
  EXPECT_EQ(host, "GONE.TXT") << "the step's answer stands";
  // The miss has to be recorded before the file is made; otherwise the lookup after CreateOwn
  // would prove nothing about replacing an old answer. The same order is used for qmrl.bak and
  // Rename below.
  ASSERT_EQ(dos::ResolveName("qmrl.new", host), 0);
  dos::File made;
  ASSERT_EQ(dos::CreateOwn(made, "QMRL.NEW", 1), 0);
  ASSERT_EQ(dos::Close(made), 0);
  ASSERT_EQ(dos::ResolveName("qmrl.new", host), 0);
  EXPECT_EQ(host, "QMRL.NEW") << "an entry made by this process is found";
  ASSERT_EQ(dos::ResolveName("qmrl.bak", host), 0);
  ASSERT_EQ(dos::Rename("QMRL.NEW", "QMRL.BAK"), 0);
  ASSERT_EQ(dos::ResolveName("qmrl.bak", host), 0);
  EXPECT_EQ(host, "QMRL.BAK") << "a rename's target is found";
  dos::EndLookupStep();
  ASSERT_EQ(dos::ResolveName("GONE.TXT", host), 0);
  EXPECT_EQ(host, "gone.txt") << "listed for afresh after the step";
}

// A step lists a directory once, at its first miss, under whatever spelling
// of the directory's path: later misses there are answered from that
// listing, which keeps what this process renames and deletes.
TEST_F(DosFileTest, AStepListsADirectoryOnceAndKeepsItsOwnChanges) {
  dir_.Write("Keep.Txt", "kept");
  std::string host;
  dos::BeginLookupStep();
  // This miss takes the listing, which holds Keep.Txt but not other.txt, written just after it.
  ASSERT_EQ(dos::ResolveName("NEW.TXT", host), 0);  // the listing
  dir_.Write("other.txt", "another program's");
  // The absolute path reaches the same directory by another spelling. A second listing made for it
  // would find other.txt and change the result.
  const std::string absolute = dir_.path().string() + "/OTHER.TXT";
  for (const std::string& name : {std::string("OTHER.TXT"), absolute}) {
    ASSERT_EQ(dos::ResolveName(name, host), 0);
    EXPECT_EQ(host, name) << "answered from the step's listing";
  }
  ASSERT_EQ(dos::ResolveName("KEEP.TXT", host), 0);
  EXPECT_EQ(host, "Keep.Txt");
  // A rename changes the kept listing twice: Keep.Txt goes out and MOVED.TXT comes in. The next
  // two lookups check one half each.
  ASSERT_EQ(dos::Rename("KEEP.TXT", "MOVED.TXT"), 0);
  ASSERT_EQ(dos::ResolveName("keep.txt", host), 0);
  EXPECT_EQ(host, "keep.txt") << "renamed away";
  ASSERT_EQ(dos::ResolveName("moved.txt", host), 0);
  EXPECT_EQ(host, "MOVED.TXT") << "renamed onto";
  ASSERT_EQ(dos::Delete("moved.txt"), 0);
  ASSERT_EQ(dos::ResolveName("Moved.Txt", host), 0);
  EXPECT_EQ(host, "Moved.Txt") << "deleted";
  dos::EndLookupStep();
  // With the step over, the directory is read afresh and the file written behind the layer's back
  // appears.
  ASSERT_EQ(dos::ResolveName("OTHER.TXT", host), 0);
  EXPECT_EQ(host, "other.txt");
}

// In a directory large beside the name's spellings, each spelling is looked
// up instead of the directory listed: the same answers, the first spelling
// in byte order winning, and a step keeping what it found and changed.
TEST_F(DosFileTest, ALargeDirectoryIsSearchedSpellingBySpelling) {
  // ab1 has two letters and so four spellings, far fewer than the 300 entries here, which makes
  // trying each spelling the shorter way.
  for (int i = 0; i < 300; ++i) dir_.Write("filler" + std::to_string(i), "");
  dir_.Write("aB1", "first");
  dir_.Write("Ab1", "second");
  std::string host;
  // Both aB1 and Ab1 match without being exact. A sorts before a, so Ab1 wins.
  ASSERT_EQ(dos::ResolveName("ab1", host), 0);
  EXPECT_EQ(host, "Ab1");
  dos::BeginLookupStep();
  // Records cd2 as missing, so that the rename below has an old answer to replace.
  ASSERT_EQ(dos::ResolveName("cd2", host), 0);
  EXPECT_EQ(host, "cd2");
  // AB1 stands for Ab1, the first match, so the contents moved are "second". After that aB1 is the
  // only match left, and the step must find it rather than repeat its earlier answer.
  ASSERT_EQ(dos::Rename("AB1", "CD2"), 0);
  EXPECT_EQ(dir_.Read("CD2"), "second");
  ASSERT_EQ(dos::ResolveName("cd2", host), 0);
  EXPECT_EQ(host, "CD2");
  ASSERT_EQ(dos::ResolveName("ab1", host), 0);
  EXPECT_EQ(host, "aB1");
  dos::EndLookupStep();
}

TEST_F(DosFileTest, ReadOnlyAttributeHoldsEvenForRoot) {
  dir_.Write("RO.DAT", "keep");
  dir_.Write("OTHER.DAT", "other");
  // Root is not held back by permission bits, so under root the refusals below have to come from
  // the layer itself.
  dir_.MakeReadOnly("RO.DAT");
  dos::File f;
  EXPECT_EQ(dos::Open(f, "ro.dat", dos::Access::ReadWrite, 1), dos::kAccessDenied);
  EXPECT_EQ(f.fd, -1);
  EXPECT_EQ(dos::Delete("RO.DAT"), dos::kAccessDenied);
  EXPECT_EQ(dos::Rename("OTHER.DAT", "RO.DAT"), dos::kAccessDenied);
  // A refused create must fail before it truncates, which the contents read back below confirm.
  EXPECT_EQ(dos::Create(f, "RO.DAT", 1), dos::kAccessDenied);
  EXPECT_EQ(dir_.Read("RO.DAT"), "keep");
  EXPECT_EQ(dir_.Read("OTHER.DAT"), "other");

  // The attribute blocks writing, deleting and replacing, but not reading.
  ASSERT_EQ(dos::Open(f, "RO.DAT", dos::Access::ReadOnly, 1), dos::kOk);
  EXPECT_EQ(dos::Close(f), dos::kOk);
  EXPECT_EQ(dos::Rename("RO.DAT", "MOVED.DAT"), dos::kOk);  // DOS let a read-only file be renamed
  EXPECT_EQ(dir_.Read("MOVED.DAT"), "keep");
}

TEST_F(DosFileTest, RenameNeverReplaces) {
  dir_.Write("QMRL.LST", "list");
  dir_.Write("QMRL.BAK", "backup");
  // The second spelling matches only through the case-blind lookup. A plain host rename would see
  // no such file and leave two names differing in case.
  for (const char* target : {"QMRL.BAK", "qmrl.bak"}) {
    EXPECT_EQ(dos::Rename("QMRL.LST", target), dos::kAccessDenied) << target;
    EXPECT_EQ(dos::LastFailure().operation, "rename");
  }
  EXPECT_EQ(dir_.Read("QMRL.LST"), "list");
  EXPECT_EQ(dir_.Read("QMRL.BAK"), "backup");

  EXPECT_EQ(dos::Rename("qmrl.lst", "QMRL.NEW"), dos::kOk);
  EXPECT_FALSE(dir_.Exists("QMRL.LST"));
  EXPECT_EQ(dir_.Read("QMRL.NEW"), "list");
  // The source was renamed away just above, so this is file not found. In the next call the source
  // exists but the target's directory does not, which is path not found, and the source stays.
  EXPECT_EQ(dos::Rename("QMRL.LST", "QMRL.OLD"), dos::kFileNotFound);
  EXPECT_EQ(dos::Rename("QMRL.NEW", "NOPE\\QMRL.LST"), dos::kPathNotFound);
  EXPECT_EQ(dir_.Read("QMRL.NEW"), "list");
}

TEST_F(DosFileTest, DeleteAndOpenReportDosNumbers) {
  dir_.Write("sub/A.DAT", "a");
  dos::File f;
  EXPECT_EQ(dos::Delete("MISSING.DAT"), dos::kFileNotFound);
  EXPECT_EQ(dos::LastFailure().code, dos::kFileNotFound);
  EXPECT_EQ(dos::LastFailure().operation, "delete");
  EXPECT_EQ(dos::LastFailure().name, "MISSING.DAT");
  EXPECT_EQ(dos::Delete("NOPE\\A.DAT"), dos::kPathNotFound);
  EXPECT_EQ(dos::Delete("SUB"), dos::kAccessDenied);
  EXPECT_EQ(dos::Open(f, "MISSING.DAT", dos::Access::ReadOnly, 1), dos::kFileNotFound);
  EXPECT_EQ(dos::Open(f, "NOPE\\A.DAT", dos::Access::ReadOnly, 1), dos::kPathNotFound);
  // The host system lets a directory be opened for reading, so the read-only refusal needs a check
  // of its own.
  for (dos::Access access : {dos::Access::ReadOnly, dos::Access::ReadWrite})
    EXPECT_EQ(dos::Open(f, "SUB", access, 1), dos::kAccessDenied);
  EXPECT_EQ(dos::Create(f, "SUB", 1), dos::kAccessDenied);
  EXPECT_EQ(f.fd, -1);
  EXPECT_EQ(dos::Delete("SUB\\a.dat"), dos::kOk);
  EXPECT_FALSE(dir_.Exists("sub/A.DAT"));
}

TEST_F(DosFileTest, ShortRecordReadAdvancesPastWhatWasRead) {
  std::string bytes;
  // 100 bytes are one record of 71 and a rest of 29. The count covers whole records only and is
  // therefore 1.
  for (int i = 0; i < 100; ++i) bytes += static_cast<char>('A' + i % 26);
  dir_.Write("SHORT.DAT", bytes);
  dos::File f;
  ASSERT_EQ(dos::Open(f, "SHORT.DAT", dos::Access::ReadOnly, kRecord), dos::kOk);
  int64_t count = -1;
  ASSERT_EQ(dos::RecordCount(f, count), dos::kOk);
  EXPECT_EQ(count, 1);
  std::string record(kRecord, '\0');
  EXPECT_EQ(dos::ReadRecord(f, record.data()), dos::kOk);
  EXPECT_EQ(record, bytes.substr(0, kRecord));
  // The 29 bytes are delivered together with the error, and the position moves past them, so the
  // next read is at the end.
  EXPECT_EQ(dos::ReadRecord(f, record.data()), dos::kShortRead);
  EXPECT_EQ(record.substr(0, 29), bytes.substr(kRecord));
  // Starts at a wrong value so that the 0 below must have been stored by the call. Reading at the
  // end is a success with no bytes, unlike a short record.
  size_t got = 99;
  EXPECT_EQ(dos::ReadBytes(f, record.data(), record.size(), got), dos::kOk);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(dos::Close(f), dos::kOk);
}

TEST_F(DosFileTest, WrittenRecordsAreCountedAndOverwrittenBySeek) {
  dir_.Write("LIST.DAT", "stale contents");
  dos::File f;
  ASSERT_EQ(dos::Create(f, "LIST.DAT", kRecord), dos::kOk);
  for (char c : {'a', 'b', 'c'}) ASSERT_EQ(dos::WriteRecord(f, Record(c).data()), dos::kOk);
  int64_t count = 0;
  ASSERT_EQ(dos::RecordCount(f, count), dos::kOk);
  EXPECT_EQ(count, 3);
  // Records count from 0, so this goes to byte 71, the start of the b record. Without the seek the
  // new record would be added as a fourth.
  ASSERT_EQ(dos::SeekRecord(f, 1), dos::kOk);
  ASSERT_EQ(dos::WriteRecord(f, Record('B').data()), dos::kOk);
  ASSERT_EQ(dos::Close(f), dos::kOk);
  EXPECT_EQ(dir_.Read("LIST.DAT"), Record('a') + Record('B') + Record('c'));
  // The first close marks the file as not open, so a second one is an error.
  EXPECT_EQ(dos::Close(f), dos::kFileNotOpen);
}

TEST_F(DosFileTest, EveryOperationOnAFileNotOpenGives103) {
  dos::File f;
  // Set by hand, since no open has filled it in, to show that a failure reports the name the file
  // carries.
  f.name = "QMRL.LST";
  char buffer[kRecord] = {};
  int64_t count = 0;
  size_t got = 0;
  // The text in each pair is the wording expected in LastFailure, not just a label, so the record
  // and byte forms of read and write share theirs.
  const std::vector<std::pair<const char*, std::function<int()>>> calls = {
      {"close", [&] { return dos::Close(f); }},
      {"get the size of", [&] { return dos::RecordCount(f, count); }},
      {"seek in", [&] { return dos::SeekRecord(f, 0); }},
      {"read", [&] { return dos::ReadRecord(f, buffer); }},
      {"write", [&] { return dos::WriteRecord(f, buffer); }},
      {"read", [&] { return dos::ReadBytes(f, buffer, sizeof buffer, got); }},
      {"write", [&] { return dos::WriteBytes(f, buffer, sizeof buffer); }},
      {"save", [&] { return dos::Sync(f); }},
  };
  for (const auto& [operation, call] : calls) {
    EXPECT_EQ(call(), dos::kFileNotOpen) << operation;
    EXPECT_EQ(dos::LastFailure().operation, operation);
    EXPECT_EQ(dos::LastFailure().name, "QMRL.LST");
  }
}

TEST_F(DosFileTest, FindFileSizeSeesRegularFilesOnly) {
  dir_.Write("QMNODE.DAT", std::string(512, 'n'));
  // Written only to bring the directory sub into being.
  dir_.Write("sub/X", "");
  int64_t size = 0;
  EXPECT_EQ(dos::FindFileSize("qmnode.dat", size), dos::kOk);
  EXPECT_EQ(size, 512);
  EXPECT_EQ(dos::FindFileSize("SUB", size), dos::kFileNotFound);
  // The device exists but is not a regular file, so it counts as not found, as the directory does.
  EXPECT_EQ(dos::FindFileSize("/dev/null", size), dos::kFileNotFound);
  EXPECT_EQ(dos::FindFileSize("NONE.DAT", size), dos::kFileNotFound);
  EXPECT_EQ(dos::FindFileSize("NOPE\\QMNODE.DAT", size), dos::kPathNotFound);
}

TEST_F(DosFileTest, InjectedFaultHitsTheChosenOperationOnly) {
  dir_.Write("QMRL.LST", Record('x') + Record('y'));
  dos::File f;
  int64_t count = 0;
  // The first argument counts operations from here: the open is the first and succeeds, the size
  // query is the second and fails. The fault is then spent, and the same query gives 2.
  dos::InjectFault(2, dos::kGeneralFailure);
  ASSERT_EQ(dos::Open(f, "QMRL.LST", dos::Access::ReadWrite, kRecord), dos::kOk);
  EXPECT_EQ(dos::RecordCount(f, count), dos::kGeneralFailure);
  EXPECT_EQ(dos::LastFailure().code, dos::kGeneralFailure);
  EXPECT_EQ(dos::LastFailure().operation, "get the size of");
  EXPECT_EQ(dos::LastFailure().name, "QMRL.LST");
  EXPECT_EQ(dos::RecordCount(f, count), dos::kOk);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(dos::Close(f), dos::kOk);

  dos::InjectFault(1, dos::kAccessDenied);  // fails before touching the file
  EXPECT_EQ(dos::Delete("QMRL.LST"), dos::kAccessDenied);
  EXPECT_TRUE(dir_.Exists("QMRL.LST"));
  EXPECT_EQ(dos::Delete("QMRL.LST"), dos::kOk);
}

TEST_F(DosFileTest, OwnFilesAreRegularFilesOnlyAndTheBoardsMayBeLinks) {
  TestDir outside;
  outside.Write("victim", "outside");
  ASSERT_EQ(symlink((outside / "victim").c_str(), "LINK.LST"), 0);
  ASSERT_EQ(symlink((outside / "none").c_str(), "DANGLING.LST"), 0);
  // The name must be refused by kind before it is used. Opening a pipe for reading would otherwise
  // wait for a writer and hang the case.
  ASSERT_EQ(mkfifo("FIFO.LST", 0666), 0);
  std::filesystem::create_directory("DIR.LST");
  // The words are looked for inside the failure's detail, which has to name what kind of thing
  // stood in the way.
  const struct {
    const char* name;
    const char* words;
  } cases[] = {{"LINK.LST", "symbolic link"},
               {"DANGLING.LST", "symbolic link"},
               {"FIFO.LST", "named pipe"},
               {"DIR.LST", "directory"}};
  dos::File f;
  for (const auto& c : cases) {
    const std::vector<std::pair<const char*, std::function<int()>>> calls = {
        {"open to read", [&] { return dos::OpenOwn(f, c.name, dos::Access::ReadOnly, 1); }},
        {"open to write", [&] { return dos::OpenOwn(f, c.name, dos::Access::ReadWrite, 1); }},
        {"create", [&] { return dos::CreateOwn(f, c.name, 1); }},
        {"delete", [&] { return dos::DeleteOwn(c.name); }},
    };
    for (const auto& [what, call] : calls) {
      EXPECT_EQ(call(), dos::kAccessDenied) << c.name << ", " << what;
      EXPECT_NE(dos::LastFailure().detail.find(c.words), std::string::npos) << c.name << ", " << what;
      EXPECT_EQ(f.fd, -1);
    }
    // The two questions differ on purpose in their answers: none of these is a file of the
    // program's own, yet each one occupies its name.
    EXPECT_FALSE(dos::OwnFileExists(c.name)) << c.name;
    EXPECT_TRUE(dos::NameTaken(c.name)) << c.name;
  }
  // Neither link was followed: the existing target is unchanged, and creating through the dangling
  // one made nothing.
  EXPECT_EQ(outside.Read("victim"), "outside");
  EXPECT_FALSE(outside.Exists("none"));
  // A board file or a file to send may be a link.
  ASSERT_EQ(dos::Open(f, "LINK.LST", dos::Access::ReadWrite, 1), dos::kOk);
  EXPECT_EQ(dos::Close(f), dos::kOk);
}

TEST_F(DosFileTest, CreatingOwnFilesNeverReusesOneAndFailuresCarryTheSystemsReason) {
  dir_.Write("QMRL.NEW", "stale");
  dos::File f;
  EXPECT_EQ(dos::CreateOwn(f, "QMRL.NEW", kRecord), dos::kAccessDenied);
  EXPECT_EQ(dos::LastFailure().err, EEXIST);
  EXPECT_EQ(dir_.Read("QMRL.NEW"), "stale");
  EXPECT_EQ(dos::Open(f, "NOPE\\A.DAT", dos::Access::ReadOnly, 1), dos::kPathNotFound);
  EXPECT_EQ(dos::LastFailure().err, 0);  // the layer's own lookup found no directory
  EXPECT_EQ(dos::Open(f, "MISSING.DAT", dos::Access::ReadOnly, 1), dos::kFileNotFound);
  EXPECT_EQ(dos::LastFailure().err, ENOENT);
  EXPECT_EQ(dos::Rename("MISSING.DAT", "OTHER.DAT"), dos::kFileNotFound);
  EXPECT_EQ(dos::LastFailure().name, "MISSING.DAT");
  EXPECT_EQ(dos::LastFailure().target, "OTHER.DAT");
}

TEST_F(DosFileTest, AFileSizeLimitIsAFullDisk) {
  // In a child: the limit and the ignored signal would outlive the test.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Ignored, the signal no longer kills the process, and a write past the limit returns an error
    // that the layer can report.
    signal(SIGXFSZ, SIG_IGN);
    // 1000 bytes hold 14 records, 994 bytes, and 6 bytes of the next. The fifteenth write must
    // therefore fall short after 14 full ones.
    rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    dos::File f;
    if (dos::Create(f, "LIMITED.LST", kRecord) != dos::kOk) _exit(1);
    int code = dos::kOk;
    int written = 0;
    for (; written < 20 && (code = dos::WriteRecord(f, Record('x').data())) == dos::kOk; ++written) {
    }
    // _exit leaves without running the test framework's exit handlers a second time in the child.
    // Status 1 means the create failed, 2 a wrong code or count.
    _exit(code == dos::kShortWrite && written == 1000 / kRecord ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child was killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The 6 bytes that fitted stay in the file, which makes it exactly as long as the limit.
  EXPECT_EQ(std::filesystem::file_size(dir_ / "LIMITED.LST"), 1000u);
}

// A 64 KiB tmpfs of its own, for a disk that really fills up.
class DosFileDiskTest : public DosFileTest {
 protected:
  void SetUp() override {
    DosFileTest::SetUp();
    std::filesystem::create_directory(dir_ / "disk");
    // Mounting needs privileges, so the case is skipped where they are lacking. TearDown still
    // runs then, and mounted_ tells it that there is nothing to unmount.
    if (mount("tmpfs", (dir_ / "disk").c_str(), "tmpfs", 0, "size=64k") != 0)
      GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    mounted_ = true;
  }
  void TearDown() override {
    // A detached unmount works even if a failed case left a file open on the disk. It comes before
    // the base class's own clean-up.
    if (mounted_) umount2((dir_ / "disk").c_str(), MNT_DETACH);
    DosFileTest::TearDown();
  }
  bool mounted_ = false;
};

TEST_F(DosFileDiskTest, FullDiskKeepsThePartialRecordAndFreedSpaceOverwritesIt) {
  // Takes up space that can be given back later, once the disk is full.
  dir_.Write("disk/FILLER", std::string(8192, 'f'));
  dos::File f;
  ASSERT_EQ(dos::Create(f, "DISK\\QMRL.LST", kRecord), dos::kOk);
  int code = dos::kOk;
  int64_t stored = 0;
  // 2000 records would need 142000 bytes, more than twice the disk, so a full disk ends the loop
  // first. The counter also moves on after the failed write.
  for (; stored < 2000 && code == dos::kOk; ++stored)
    code = dos::WriteRecord(f, Record(static_cast<char>('A' + stored % 26)).data());
  ASSERT_EQ(code, dos::kShortWrite);
  EXPECT_EQ(dos::LastFailure().operation, "write");
  --stored;  // the last attempt did not fit
  std::string bytes = dir_.Read("disk/QMRL.LST");
  ASSERT_GE(bytes.size(), static_cast<size_t>(stored * kRecord));
  // What follows the whole records is the part that fitted. It must be shorter than a record and
  // carry the letter of the attempt that failed.
  std::string partial = bytes.substr(static_cast<size_t>(stored * kRecord));
  EXPECT_LT(partial.size(), static_cast<size_t>(kRecord));
  EXPECT_EQ(partial, Record(static_cast<char>('A' + stored % 26)).substr(0, partial.size()));

  ASSERT_EQ(dos::Delete("DISK\\FILLER"), dos::kOk);
  int64_t count = 0;
  ASSERT_EQ(dos::RecordCount(f, count), dos::kOk);
  EXPECT_EQ(count, stored);
  // The count leaves out the partial record, so this seek lands on its first byte and the next
  // write covers it. The file then ends on a record boundary, one record longer than before.
  ASSERT_EQ(dos::SeekRecord(f, count), dos::kOk);
  ASSERT_EQ(dos::WriteRecord(f, Record('z').data()), dos::kOk);
  ASSERT_EQ(dos::Close(f), dos::kOk);
  bytes = dir_.Read("disk/QMRL.LST");
  EXPECT_EQ(bytes.size(), static_cast<size_t>((stored + 1) * kRecord));
  EXPECT_EQ(bytes.substr(bytes.size() - kRecord), Record('z'));
}

TEST_F(DosFileDiskTest, WriteProtectedDiskOpensForReadingAndTheFirstWriteGives150) {
  dir_.Write("disk/QMRL.LST", Record('a'));
  // Remounting changes the mounted disk in place, so the file written just before is kept.
  ASSERT_EQ(mount("tmpfs", (dir_ / "disk").c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0);
  dos::File f;
  EXPECT_EQ(dos::Create(f, "DISK\\QMRL.NEW", kRecord), dos::kWriteProtected);
  EXPECT_EQ(dos::CreateOwn(f, "DISK\\QMRL.NEW", kRecord), dos::kWriteProtected);
  EXPECT_EQ(dos::Delete("DISK\\QMRL.LST"), dos::kWriteProtected);
  for (bool own : {false, true}) {
    // Opening for writing succeeds here, through both ways of opening, and reading works. The
    // protection is reported only by the first change tried, a write or a truncate.
    ASSERT_EQ(own ? dos::OpenOwn(f, "DISK\\QMRL.LST", dos::Access::ReadWrite, kRecord)
                  : dos::Open(f, "DISK\\QMRL.LST", dos::Access::ReadWrite, kRecord),
              dos::kOk);
    std::string record(kRecord, '\0');
    EXPECT_EQ(dos::ReadRecord(f, record.data()), dos::kOk);
    EXPECT_EQ(record, Record('a'));
    EXPECT_EQ(dos::WriteRecord(f, Record('b').data()), dos::kWriteProtected);
    EXPECT_EQ(dos::Truncate(f, 0), dos::kWriteProtected);
    EXPECT_EQ(dos::Close(f), dos::kOk);
  }
  EXPECT_EQ(dir_.Read("disk/QMRL.LST"), Record('a'));
}

}  // namespace
