// The file work of the flag commands with the operator's answers passed in:
// the menu procedures call these after their prompts, the command line after
// reading its arguments, so both faces share one core. Every change to the
// board's files is made under the board lock (platform/board_lock.h).
#pragma once
#include <cstdint>
#include <string_view>

struct TextReader;

// What a clear that stopped half way left: Unfinished, QMRL.BAK and
// QMRL.NEW without QMRL.LST (it stopped between its renames); StaleScratch,
// a QMRL.NEW beside QMRL.LST. Only the program's own regular files count.
enum class ClearLeftover { None, Unfinished, StaleScratch };
ClearLeftover FindClearLeftover();

// Settle a clear that stopped half way, under the lock: QMRL.BAK and QMRL.NEW
// without QMRL.LST is finished (QMRL.NEW becomes QMRL.LST); a QMRL.NEW beside
// QMRL.LST is a stale scratch copy and is removed. Run at start-up; from then
// on every taking of the lock settles first, so a copy that waited for one
// killed in mid-clear finds the list whole.
void SettleInterruptedClear();

// True when the file to send opens for reading and writing, as the sending
// software will need to delete it; tested as the list will hold its name.
bool FileToSendOpens(std::string_view file_to_send);

// Append one entry (name cut to 30, file to 35, "YES" for the key Y or y,
// else "NO") to the QMRL.LST that exists at the moment of writing, at its end
// then. Nothing is written when the name or the file is empty; true when an
// entry was written.
bool AppendUserFlag(std::string_view name, std::string_view file_to_send, uint8_t delete_answer);

// Append one entry per line of the open group file (each line's first 30
// characters folded to upper case, blank lines included), all with the same
// file and delete answer; the number of entries written.
int64_t AppendGroupFlags(TextReader& group, std::string_view file_to_send, uint8_t delete_answer);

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
ClearOutcome ClearUser(std::string_view target, bool rotate_when_none);

// Delete QMRL.LST by name: 0, or the DOS error number of the failed delete.
int DeleteFlagList();

// Open QMRL.LST only to read it, at entry 0, so FlagCount and ReadFlag work
// and CloseFlagList ends it: 0, or the DOS error number (2 when there is no
// list). Nothing is created and no lock is taken.
int OpenFlagListToRead();
