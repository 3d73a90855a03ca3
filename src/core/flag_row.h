// One row of the flag list's table, as the view shows it and the command
// line's text listing prints it.
#pragma once
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/flag_list.h"

// "N) " + Name padded to 31 columns + DeleteFlag padded to 10 + FileToSend.
std::string FormatFlagRow(int64_t number, const FlagEntry& entry);

// The most bytes a row takes when put writes each stored byte as at most
// per_byte bytes.
constexpr size_t FlagRowRoom(size_t per_byte) {
  return 20 + 2 + 31 + 10 + per_byte * (kNameCapacity + kDeleteFlagCapacity + kFileCapacity);
}

// A field as it is stored, for PutFlagRow.
inline char* PutStored(char* out, std::string_view text) {
  return static_cast<char*>(std::memcpy(out, text.data(), text.size())) + text.size();
}

// The same row written at out, each text field through put (char* put(char*
// out, std::string_view text), which may show its bytes another way and
// returns the end); the padding counts the stored characters. The row's end.
template <typename Put>
char* PutFlagRow(char* out, int64_t number, const FlagEntry& entry, Put put) {
  auto blanks = [](char* at, size_t n) { return static_cast<char*>(std::memset(at, ' ', n)) + n; };
  out = std::to_chars(out, out + 20, number).ptr;
  *out++ = ')';
  *out++ = ' ';
  out = blanks(put(out, entry.Name.view()), 31 - entry.Name.view().size());
  out = blanks(put(out, entry.DeleteFlag.view()), 10 - entry.DeleteFlag.view().size());
  return put(out, entry.FileToSend.view());
}
