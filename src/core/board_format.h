// The record sizes and the capacities of the board's files, in one place:
// what the flag list, the user-name index, the node file and the group
// files hold, and what a typed answer may be.
#pragma once
#include <cstddef>
#include <cstdint>

// A user's name in the flag list and in the user-name index.
constexpr int kNameCapacity = 30;
// The file to send in a flag entry.
constexpr int kFileCapacity = 35;
// The delete flag, "YES" or "NO".
constexpr int kDeleteFlagCapacity = 3;
// A typed user name or file name (the screen's line answers), and a line
// that the group command writes.
constexpr int kTypedCapacity = 40;
// A group file line as the list of its names shows it.
constexpr int kGroupLineCapacity = 255;

// One flag entry: three length-prefixed texts.
constexpr int32_t kEntryBytes = 1 + kNameCapacity + 1 + kFileCapacity + 1 + kDeleteFlagCapacity;
// One record of the user-name index: a length byte and a name slot.
constexpr int32_t kUserRecordBytes = 1 + kNameCapacity;
// The node file: one record; byte 18 is the length of the user-file directory.
constexpr int32_t kNodeRecordBytes = 512;
constexpr size_t kUserDirLengthOffset = 18;

// The board's own programs count entries in a signed 16-bit number.
constexpr int64_t kMaxEntries = 32767;

static_assert(kEntryBytes == 71 && kUserRecordBytes == 31, "the records as the board's programs read them");
