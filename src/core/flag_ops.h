// The file work of the flag commands with the operator's answers passed in:
// the menu procedures call these after their prompts, the command line after
// reading its arguments, so both faces share one core. Every change goes
// through one BoardChange (the lock, the lease on QMRL.LST, the history);
// every call returns its Outcome for the face to judge.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/board.h"
#include "core/flag_list.h"
#include "platform/block_memory.h"

// Whether the file to send opens for reading and writing, as the sending
// software will need to delete it; tested by the name as given. When it
// does not, why.
struct FileCheck {
  bool opens = false;
  int code = 0;
  dos::Failure failure;
};
FileCheck CheckFileToSend(std::string_view file_to_send);

// Make QMRL.LST, empty, when it is not there: A and G make it at their
// start, before their questions, and hold nothing open while they ask.
Outcome MakeFlagListIfMissing(Board& board);

enum class AppendResult { Written, NothingToWrite, ListFull };
// Append one entry (name cut to 30, file to 35, "YES" for the key Y or y,
// else "NO") to the QMRL.LST that exists at the moment of writing, at its end
// then, the list made when it is not there, all under one taking of the lock
// and one open. Nothing is written when the name or the file is empty, nor
// when the list holds 32,767 entries already.
Outcome AppendUserFlag(Board& board, std::string_view name, std::string_view file_to_send, uint8_t delete_answer,
                       AppendResult& result);

struct GroupAppend {
  int64_t written = 0;
  bool list_full = false;  // the names would not all fit: none was written
  int64_t free = 0;        // list_full: the entries the list still had room for
  bool stopped = false;    // the face asked to stop; the entries before stand
};
// Append one entry per name (each one's first 30 characters folded to upper
// case, blank ones included), all with the same file and delete answer, in
// large writes, or none when they would take the list past 32,767 entries.
// group, where given, is the group file the names came from, for the history.
Outcome AppendGroupFlags(Board& board, const std::vector<std::string>& names, std::string_view file_to_send,
                         uint8_t delete_answer, char group, GroupAppend& done);

// What a clear or a remove did.
struct ClearOutcome {
  int64_t removed = 0;   // entries of the user taken out
  bool rotated = false;  // the list was replaced and the old one is QMRL.BAK
};
// The entries a clear or a remove takes out: those of one user (a name as
// the list stores it), and only those of one file where it is given.
struct TakenEntries {
  BoundedText<kNameCapacity> name;
  std::optional<BoundedText<kFileCapacity>> file;
  bool Matches(const FlagEntry& entry) const;
};
// Remove every entry whose name is target (already folded, at most 30
// characters): the rest is written whole to QMRL.NEW, which takes the list's
// place, the list as it was staying as QMRL.BAK. With rotate_when_none false
// a list without such an entry is left exactly as it is, QMRL.BAK included,
// and a missing list is not made.
Outcome ClearUser(Board& board, std::string_view target, bool rotate_when_none, ClearOutcome& outcome);

// Remove the entries of target for file_to_send (both as the list stores
// them) the same way, and nothing else: a list without such an entry is left
// exactly as it is. Recorded as a remove, so a restore takes it back.
Outcome RemoveUserFile(Board& board, std::string_view target, std::string_view file_to_send, ClearOutcome& outcome);

// Delete QMRL.LST by name; code is 0, or the DOS error number of the failed
// delete.
Outcome DeleteFlagList(Board& board, int& code);

// The entries of a whole list, read into one block of memory.
struct FlagEntries {
  BlockMemory block;
  size_t count = 0;
  const FlagEntry& operator[](size_t i) const { return static_cast<const FlagEntry*>(block.data())[i]; }
};
// Every entry of the list, read before any is shown, so nothing holds the
// list open while the output waits for its reader; code is 0, or 2 when
// there is no list. A step of another copy that has the list leased is
// waited for, so its list is read rather than none.
Outcome ReadAllFlags(Board& board, FlagEntries& entries, int& code);

// For V: how many entries the list holds. A list that is not there is made
// empty, as the view always did; where none can be made (a read-only disk)
// the count is 0, and the operator is told why.
Outcome CountFlagsForView(Board& board, int64_t& count);
// For V: up to wanted entries from entry first (0-based) on, as the list
// holds them now (it may have been cut during a pause), read through one
// open and one read; got tells how many came.
Outcome ReadFlagPage(Board& board, int64_t first, FlagEntry* page, size_t wanted, size_t& got);
