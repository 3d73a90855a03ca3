// What another program appended to a file that a step of ours replaced or
// removed meanwhile: an open that waited for our lease on the old file gets
// the old file once the lease is let go, and writes there. Its whole
// entries (the list) or whole lines (a group) are carried over to the file
// that has the name now, so none of them is lost.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/board.h"
#include "platform/dos_file.h"

// The record size an own file is opened with: a flag entry for the list,
// a byte for a group file.
int32_t OwnRecordBytes(std::string_view file_name);
// The part of late bytes that another program wrote whole: whole 71-byte
// entries for the flag list, whole lines (up to the last line end) for a
// group file.
std::string_view WholePart(std::string_view file_name, std::string_view late);
// Append bytes (whole entries or lines) to the file that has the name now,
// made when there is none, leased and on disk.
Outcome AddToLive(Board& board, std::string_view file_name, std::string_view bytes);
