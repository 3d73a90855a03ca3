// The flag list's shared operations: whole entries in and out, each call one
// system call for as many entries as the caller hands it.
#include "core/flag_list.h"

// Case is left to the caller: AppendBlocks folds each name to upper case before it comes here.
FlagEntry FillFlag(std::string_view name, std::string_view file_to_send, uint8_t delete_answer) {
  FlagEntry entry;
  entry.Name.Assign(name);
  entry.FileToSend.Assign(file_to_send);
  entry.DeleteFlag.Assign(delete_answer == 'Y' || delete_answer == 'y' ? "YES" : "NO");
  return entry;
}

Outcome FlagCount(dos::File& list, int64_t& count) {
  count = 0;
  return Checked(dos::RecordCount(list, count), Site{Subsystem::Flags, 2});
}

Outcome ReadFlags(dos::File& list, FlagEntry* entries, size_t count, size_t& got) {
  size_t bytes = 0;
  const int code = dos::ReadBytes(list, entries, count * sizeof(FlagEntry), bytes);
  // The division drops a partial entry: 150 bytes read give 2 entries, and the 8 bytes over are
  // not counted.
  got = bytes / sizeof(FlagEntry);
  return Checked(code, Site{Subsystem::Flags, 0x0C});
}

Outcome ReadFlagsAt(dos::File& list, int64_t index, FlagEntry* entries, size_t count, size_t& got) {
  size_t bytes = 0;
  got = 0;
  // The cast keeps the product signed and 64 bits wide, as sizeof is unsigned; entry 3 starts at
  // byte 213.
  const int code = dos::ReadBytesAt(list, index * static_cast<int64_t>(sizeof(FlagEntry)), entries,
                                    count * sizeof(FlagEntry), bytes);
  got = bytes / sizeof(FlagEntry);
  return Checked(code, Site{Subsystem::Flags, 0x0D});
}

Outcome WriteFlags(dos::File& list, const FlagEntry* entries, size_t count) {
  // A count of 0 comes up in normal use: CopyAllBut passes an empty block when it keeps none of
  // the entries it read.
  return Checked(dos::WriteBytes(list, entries, count * sizeof(FlagEntry)), Site{Subsystem::Flags, 7});
}

Outcome CloseFlagList(dos::File& list) { return Checked(dos::Close(list), Site{Subsystem::Flags, 6}); }
