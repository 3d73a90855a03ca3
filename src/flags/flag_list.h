// The flag list QMRL.LST: 71-byte entries that each say which file goes to
// which user and whether it is deleted after sending; read and written one
// entry at a time through the shared buffer FlagRec (reading is buffered).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/dos_file.h"
#include "shell/bounded_text.h"

struct FlagEntry {
  BoundedText<30> Name;        // the user's name, upper case
  BoundedText<35> FileToSend;  // the file, as typed, upper case
  BoundedText<3> DeleteFlag;   // "YES" or "NO"
};
static_assert(sizeof(FlagEntry) == 71, "the entry is 71 bytes on disk");

extern dos::File FlagList;
extern FlagEntry FlagRec;

// Open QMRL.LST at entry 0, creating it empty when it is not there.
void OpenFlagList();
// Forget the entries read ahead, so the next ReadFlag reads the file as it
// is then (a reader does this before every wait for a key).
void DropFlagReadAhead();
// Whole entries in the list (a trailing partial entry is not counted).
int64_t FlagCount();
// Position before entry index (0-based).
void SeekFlag(int64_t index);
// Read the entry at the position into FlagRec.
void ReadFlag();
// Write FlagRec at the position of file (the list or its scratch copy).
void WriteFlag(dos::File& file);
// Write count entries at the position of file in one go (for a scratch copy
// built a block at a time; appends to the list use WriteFlag).
void WriteFlags(dos::File& file, const FlagEntry* entries, size_t count);
void CloseFlagList();
// Fill FlagRec: name cut to 30, file to 35, "YES" for the key Y or y, else "NO".
void FillFlag(std::string_view name, std::string_view file_to_send, uint8_t delete_answer);
