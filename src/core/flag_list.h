// The flag list QMRL.LST: 71-byte entries that each say which file goes to
// which user and whether it is deleted after sending, read and written in
// whole entries through the descriptor a step opened. The list, its backup
// and its scratch copy are all files of flag entries.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/board_format.h"
#include "core/outcome.h"
#include "platform/bounded_text.h"
#include "platform/dos_file.h"

struct FlagEntry {
  BoundedText<kNameCapacity> Name;              // the user's name, upper case
  BoundedText<kFileCapacity> FileToSend;        // the file, as typed, upper case
  BoundedText<kDeleteFlagCapacity> DeleteFlag;  // "YES" or "NO"
};
static_assert(sizeof(FlagEntry) == kEntryBytes, "the entry is 71 bytes on disk");

// The names of the list and of the two other files of a clear.
constexpr std::string_view kListName = "QMRL.LST";
constexpr std::string_view kBackupName = "QMRL.BAK";
constexpr std::string_view kScratchName = "QMRL.NEW";
// True when the bare name a change gives its file is the list's.
constexpr bool IsListName(std::string_view file) { return file == kListName; }

// An entry: name cut to 30, file to 35, "YES" for the key Y or y, else "NO".
FlagEntry FillFlag(std::string_view name, std::string_view file_to_send, uint8_t delete_answer);

// Whole entries in the file (a trailing partial entry is not counted).
Outcome FlagCount(dos::File& list, int64_t& count);
// Read up to count entries at the position in one go; got tells how many
// came whole (a partial entry at the end is not counted).
Outcome ReadFlags(dos::File& list, FlagEntry* entries, size_t count, size_t& got);
// Read up to count entries from entry index on, as the file holds them now,
// in one read that leaves the position as it was; got tells how many came
// whole (none past the end).
Outcome ReadFlagsAt(dos::File& list, int64_t index, FlagEntry* entries, size_t count, size_t& got);
// Write count entries at the position in one go (at the end of a file
// opened to append, whatever the position).
Outcome WriteFlags(dos::File& list, const FlagEntry* entries, size_t count);
// Close; what was written is on disk first.
Outcome CloseFlagList(dos::File& list);
