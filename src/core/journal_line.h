// One line of the history's journal: the change's time, number, user, face,
// command, file and what changed, tab-separated, every byte that is not
// printable ASCII written as \xNN. The words of a change that kept a
// snapshot end in a mark that pruning overwrites in place, word for word.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What a change kept of the file it replaced or removed.
enum class SnapshotMark {
  None,          // nothing: it only added, or no snapshot could be kept
  Stored,        // the snapshot is kept beside the journal
  Pruned,        // the snapshot was removed by the retention
  NoFileBefore,  // a restore that put a file where there was none
};

// The largest number a change may have: a line that claims more was not
// written by this program (a million changes a day would take millennia).
inline constexpr int64_t kMaxChangeNumber = 999'999'999'999;

struct JournalLine {
  std::string time;  // "2026-12-23T10:15:02Z"
  int64_t number = 0;
  std::string user, face, command, file;
  std::string change;  // the words without the mark
  SnapshotMark mark = SnapshotMark::None;
};

// A journal line's fields where they stand in the journal's text, still
// escaped: for reading many lines without a copy of each field. They are
// valid while that text is.
struct JournalFields {
  std::string_view time, user, face, command, file;
  int64_t number = 0;
  std::string_view change;  // without the mark
  SnapshotMark mark = SnapshotMark::None;
};

// The line as the journal holds it, its LF at the end.
std::string FormatJournalLine(const JournalLine& line);
// A journal line (without its LF) taken apart, the bytes as they were; none
// when it is no journal line (cut short, or edited by hand).
std::optional<JournalLine> ParseJournalLine(std::string_view text);
// The same, its fields left where they are.
std::optional<JournalFields> SplitJournalLine(std::string_view text);
// The change's number of a journal line (or of its start, where a line was
// cut short after it), read from its second field alone, as a whole line
// gives it; 0 when that field is not there whole or is no change's number.
// Looks through the whole journal use it, as parsing every line would cost
// more than the rest of a change.
int64_t LineNumber(std::string_view text);
// A field's bytes, each \xNN of a byte that is not printable read back: the
// field itself when it has nothing escaped, else its bytes put in scratch.
std::string_view Unescaped(std::string_view field, std::string& scratch);
// The fields as a line of their own.
JournalLine LineOf(const JournalFields& fields);
// Where the word "stored" of a Stored mark begins in a formatted line; npos
// when the line has none. Pruning writes kPrunedWord there.
size_t StoredWordAt(std::string_view text);
inline constexpr std::string_view kPrunedWord = "pruned";
