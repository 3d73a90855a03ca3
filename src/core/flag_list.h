// The flag list QMRL.LST: 71-byte entries that each say which file goes to
// which user and whether it is deleted after sending; read and written one
// entry at a time through the shared buffer FlagRec (reading is buffered).
// The list, its backup and its scratch copy are all flag files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/board.h"
#include "core/board_format.h"
#include "platform/bounded_text.h"
#include "platform/dos_file.h"

struct FlagEntry {
  BoundedText<kNameCapacity> Name;              // the user's name, upper case
  BoundedText<kFileCapacity> FileToSend;        // the file, as typed, upper case
  BoundedText<kDeleteFlagCapacity> DeleteFlag;  // "YES" or "NO"
};
static_assert(sizeof(FlagEntry) == kEntryBytes, "the entry is 71 bytes on disk");

// A file of flag entries with its own read-ahead, bound to the board whose
// face hears of its failures.
struct FlagFile {
  struct ReadAhead;
  dos::File file;
  Board* board = nullptr;
  std::unique_ptr<ReadAhead> ahead;
  FlagFile();
  ~FlagFile();
};

// The names of the list and of the two other files of a clear.
constexpr std::string_view kListName = "QMRL.LST";
constexpr std::string_view kBackupName = "QMRL.BAK";
constexpr std::string_view kScratchName = "QMRL.NEW";

extern FlagFile FlagList;
extern FlagEntry FlagRec;

// How a list that is not there is met.
enum class IfMissing {
  Report,       // the open gives 2
  Create,       // it is made empty, under the lock; a failure to make it is fatal
  TryToCreate,  // as Create, but a list that cannot be made is noted and gives 2
};
// The one way the list is opened: at entry 0, for reading only or for
// reading and writing. 0, or 2 for a list that is not there; any other
// failure is fatal, since creating over a list that failed to open for
// another reason (a device error, no handles left) would empty it.
int OpenList(Board& board, FlagFile& list, dos::Access access, IfMissing missing);

// Open QMRL.LST as FlagList for reading and writing, made when missing.
void OpenFlagList(Board& board);
// Create the scratch copy afresh: whatever has that name is removed first,
// and what cannot be removed the exclusive create refuses.
void CreateScratch(Board& board, FlagFile& scratch);

// Whole entries in the file (a trailing partial entry is not counted).
int64_t FlagCount(FlagFile& file);
// Position before entry index (0-based).
void SeekFlag(FlagFile& file, int64_t index);
// Read the entry at the position into FlagRec.
void ReadFlag(FlagFile& file);
// Read up to count entries at the position in one go; how many came whole.
size_t ReadFlags(FlagFile& file, FlagEntry* entries, size_t count);
// Read up to count entries from entry index on, as the file holds them now,
// in one read that leaves the position as it was; how many came whole (none
// past the end, and a partial entry there is not counted).
size_t ReadFlagsAt(FlagFile& file, int64_t index, FlagEntry* entries, size_t count);
// Write FlagRec at the position of file and advance.
void WriteFlag(FlagFile& file);
// Write count entries at the position in one go.
void WriteFlags(FlagFile& file, const FlagEntry* entries, size_t count);
// Close; what was written is on disk first.
void CloseFlags(FlagFile& file);

// The same on FlagList.
int64_t FlagCount();
void SeekFlag(int64_t index);
void ReadFlag();
void CloseFlagList();

// Fill FlagRec: name cut to 30, file to 35, "YES" for the key Y or y, else "NO".
void FillFlag(std::string_view name, std::string_view file_to_send, uint8_t delete_answer);
