// The file work of the flag commands with the operator's answers passed in:
// the menu procedures call these after their prompts, the command line after
// reading its arguments, so both faces share one core. Every change is made
// under the board lock and, beside the board's own programs, with a lease on
// QMRL.LST, so no other program has the list open while it changes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/flag_list.h"
#include "core/board.h"
#include "platform/block_memory.h"

// What a clear that stopped half way left: Unfinished, QMRL.BAK and
// QMRL.NEW without QMRL.LST (it stopped between its renames); StaleScratch,
// a QMRL.NEW beside QMRL.LST. Only the program's own regular files count.
enum class ClearLeftover { None, Unfinished, StaleScratch };
ClearLeftover FindClearLeftover();

// With the lock held: finish a clear that stopped between its renames
// (QMRL.NEW becomes QMRL.LST) or remove a stale scratch copy. The board
// lock does this at every outermost taking.
void SettleHeldBoard(Board& board);
// At start-up: settle, taking the lock only when there is a scratch copy or
// a change of the history left half recorded.
void SettleInterruptedClear(Board& board);

// Whether the file to send opens for reading and writing, as the sending
// software will need to delete it; tested as the list will hold its name
// (its first 35 characters). When it does not, why.
struct FileCheck {
  bool opens = false;
  int code = 0;
  dos::Failure failure;
};
FileCheck CheckFileToSend(Board& board, std::string_view file_to_send);

enum class AppendResult { Written, NothingToWrite, ListFull };
// Append one entry (name cut to 30, file to 35, "YES" for the key Y or y,
// else "NO") to the QMRL.LST that exists at the moment of writing, at its end
// then. Nothing is written when the name or the file is empty, nor when the
// list holds 32,767 entries already.
AppendResult AppendUserFlag(Board& board, std::string_view name, std::string_view file_to_send,
                            uint8_t delete_answer);

struct GroupAppend {
  int64_t written = 0;
  bool list_full = false;  // the names would not all fit: none was written
  bool stopped = false;    // the face asked to stop; the entries before stand
};
// Append one entry per name (each one's first 30 characters folded to upper
// case, blank ones included), all with the same file and delete answer, or
// none when they would take the list past 32,767 entries. group, where
// given, is the group file the names came from, for the history.
GroupAppend AppendGroupFlags(Board& board, const std::vector<std::string>& names, std::string_view file_to_send,
                             uint8_t delete_answer, char group = 0);

// What a clear did.
struct ClearOutcome {
  int64_t removed = 0;   // entries of the user taken out
  bool rotated = false;  // the list went through QMRL.NEW and the old one is QMRL.BAK
};
// Remove every entry whose name is target (already folded, at most 30
// characters) by copying the rest to QMRL.NEW and rotating, so the list as it
// was stays as QMRL.BAK. With rotate_when_none false a list without such an
// entry is left exactly as it is, QMRL.BAK included, and a missing list is
// not made.
ClearOutcome ClearUser(Board& board, std::string_view target, bool rotate_when_none);

// Delete QMRL.LST by name: 0, or the DOS error number of the failed delete.
int DeleteFlagList(Board& board);

// The entries of a whole list, read into one block of memory.
struct FlagEntries {
  BlockMemory block;
  size_t count = 0;
  const FlagEntry& operator[](size_t i) const { return static_cast<const FlagEntry*>(block.data())[i]; }
};
// Every entry of the list, read before any is shown, so nothing holds the
// list open while the output waits for its reader: 0, or 2 when there is no
// list. A clear that stands between its renames is waited for, so its list
// is read rather than none.
int ReadAllFlags(Board& board, FlagEntries& entries);
