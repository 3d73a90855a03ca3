// The operator's sentence on standard error: the file as it was looked up,
// never able to drive the terminal, the system's reason or the variable to
// set, and the sentences kept for the end written after the report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/test_dir.h"
#include "common/virtual_console.h"
#include "console/fatal.h"
#include "console/screen_board.h"
#include "core/failure_words.h"
#include "platform/dos_file.h"
#include "platform/operator_notes.h"

namespace {

// Checks the sentence that explains a failed file operation and the list of sentences kept for the
// end. A failing dos::Open comes first; its code then goes to FailureSentence for the text, to
// NoteFailure to be kept, or through Checked to EndUnlessDone, which ends the program. The details
// behind the code are shared state describing the latest failure, so each code must be used before
// another operation fails.
class OperatorSentenceTest : public ::testing::Test {
 protected:
  // The kept sentences outlive a test, so they are drained here; a QMPARCEL_DRIVE_Q from the
  // environment would map the drive that the tests need unmapped.
  void SetUp() override {
    dir_.Enter();
    unsetenv("QMPARCEL_DRIVE_Q");
    TakeOperatorNotes();
  }
  // The sentence for opening name, which is not there.
  static std::string SentenceForMissing(const std::string& name) {
    dos::File f;
    // Opened in its own statement because C++ does not fix the order of arguments: inside the call
    // below, LastFailure could be read before the open had failed.
    int code = dos::Open(f, name, dos::Access::ReadOnly, 1);
    return FailureSentence(code, dos::LastFailure());
  }
  TestDir dir_;
};

// Bytes outside printable ASCII become a backslash, x and two hex digits, so ESC turns into four
// harmless characters while the "[2J" after it stays as text.
TEST_F(OperatorSentenceTest, NamesTheFileAsLookedUpWithEveryUnprintableByteEscaped) {
  const std::string long_name = std::string(90, 'L');
  const struct {
    std::string name, sentence;
  } cases[] = {
      {"GONE.ZIP", "qmparcel: could not open GONE.ZIP: file not found (error 2): No such file or directory.\n"},
      {"A\x1b[2J\x7f\x80\xff.ZIP",
       "qmparcel: could not open A\\x1B[2J\\x7F\\x80\\xFF.ZIP: file not found (error 2): No such file or directory.\n"},
      {long_name, "qmparcel: could not open " + std::string(79, 'L') +
                      " (cut to 79 of its 90 characters, as DOS cut every name): file not found (error 2): No such "
                      "file or directory.\n"},
      {"Q:\\FILES\\NEW.ZIP",
       "qmparcel: could not open Q:\\FILES\\NEW.ZIP: path not found (error 3): its drive is not mapped: set "
       "QMPARCEL_DRIVE_Q to the directory that holds it.\n"},
      {"NOPE\\NEW.ZIP", "qmparcel: could not open NOPE\\NEW.ZIP: path not found (error 3).\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(SentenceForMissing(c.name), c.sentence);
}

// The code alone does not decide: a missing directory and an unmapped drive both give error 3, yet
// only the drive is kept, since the operator can set its variable.
TEST_F(OperatorSentenceTest, OnlyFailuresOtherThanAMissingFileAreKeptAndEachOnce) {
  SentenceForMissing("GONE.ZIP");
  NoteFailure(ScreenBoard(), dos::kFileNotFound);
  SentenceForMissing("NOPE\\GONE.ZIP");
  NoteFailure(ScreenBoard(), dos::kPathNotFound);
  EXPECT_TRUE(TakeOperatorNotes().empty());

  SentenceForMissing("Q:\\GONE.ZIP");
  NoteFailure(ScreenBoard(), dos::kPathNotFound);
  dir_.Write("LOCKED.ZIP", "x");
  dir_.MakeReadOnly("LOCKED.ZIP");
  dos::File f;
  // The same failure twice adds one sentence, so with the one for drive Q there are two.
  for (int i = 0; i < 2; ++i) NoteFailure(ScreenBoard(), dos::Open(f, "LOCKED.ZIP", dos::Access::ReadWrite, 1));
  const std::vector<std::string> notes = TakeOperatorNotes();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_NE(notes[0].find("set QMPARCEL_DRIVE_Q"), std::string::npos) << notes[0];
  EXPECT_EQ(notes[1], "qmparcel: could not open LOCKED.ZIP: access denied (error 5): the file is read-only.\n");
}

// LOCKED.ZIP fails first but is written last: the error that ends the program leads, even a
// missing file, which would not be kept as a note.
TEST_F(OperatorSentenceTest, KeptSentencesFollowTheFatalReportsOwn) {
  VirtualConsole vc;
  dir_.Write("LOCKED.ZIP", "x");
  dir_.MakeReadOnly("LOCKED.ZIP");
  dos::File f;
  NoteFailure(ScreenBoard(), dos::Open(f, "LOCKED.ZIP", dos::Access::ReadWrite, 1));
  int code = dos::Open(f, "GONE.LST", dos::Access::ReadOnly, 1);
  try {
    EndUnlessDone(Checked(code, Site{Subsystem::Flags, 0x77}));
  } catch (const ProcessExit& e) {
    // The exit status is the DOS error number, also shown as 002 in the report.
    EXPECT_EQ(e.status, 2);
  }
  EXPECT_EQ(vc.out, "Runtime error 002 at 0003:0077.\r\n");
  EXPECT_EQ(vc.err,
            "qmparcel: could not open GONE.LST: file not found (error 2): No such file or directory.\n"
            "qmparcel: could not open LOCKED.ZIP: access denied (error 5): the file is read-only.\n");
  // Writing the kept sentences also empties the list, so none can appear twice.
  EXPECT_TRUE(TakeOperatorNotes().empty());
}

}  // namespace
