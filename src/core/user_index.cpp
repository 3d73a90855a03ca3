// The user-name index lookup. The index is read in large blocks of whole
// records, since a board may have tens of thousands of users and every check
// scans the index from its start.
#include "core/user_index.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/board_format.h"
#include "core/host_setup.h"
#include "platform/dos_file.h"
#include "platform/text.h"

namespace {

constexpr size_t kRecordBytes = kUserRecordBytes;
constexpr size_t kBlockRecords = 8192;

// The block the index is read into: big enough that a board of tens of
// thousands of users takes a handful of reads, small enough to stay in the
// processor's cache while its names are compared. Reused from call to call;
// only the buffer is kept, never what it held.
char block[kBlockRecords * kRecordBytes];

// True when the stored record's name, folded to upper case, equals name.
bool NameMatches(const char* record, std::string_view name) {
  const size_t len = std::min<size_t>(static_cast<uint8_t>(record[0]), kNameCapacity);
  if (len != name.size()) return false;
  for (size_t i = 0; i < len; ++i)
    if (FoldUpper(record[1 + i]) != name[i]) return false;
  return true;
}

// True when the record's name equals name with every letter as its capital in page.
bool SameInCapitals(const char* record, std::string_view name, const CodePage& page) {
  const size_t len = std::min<size_t>(static_cast<uint8_t>(record[0]), kNameCapacity);
  if (len != name.size()) return false;
  for (size_t i = 0; i < len; ++i)
    if (page.upper[static_cast<uint8_t>(record[1 + i])] != page.upper[static_cast<uint8_t>(name[i])]) return false;
  return true;
}

// Read count whole records into the block; a short read is error 100.
Outcome ReadBlock(dos::File& index, size_t count) {
  const size_t want = count * kRecordBytes;
  size_t have = 0;
  while (have < want) {
    size_t got = 0;
    if (Outcome o = Checked(dos::ReadBytes(index, block + have, want - have, got), Site{Subsystem::Host, 0x13});
        !o.ok())
      return o;
    if (got == 0) return Checked(dos::kShortRead, Site{Subsystem::Host, 0x14});
    have += got;
  }
  return Outcome{};
}

// True when one of the first count records of the block holds name.
bool BlockHolds(size_t count, std::string_view name) {
  for (size_t i = 0; i < count; ++i)
    if (NameMatches(block + i * kRecordBytes, name)) return true;
  return false;
}

// Add the stored record's name, folded to upper case, to names.
void AddRecordName(const char* record, UserNames& names) {
  const size_t len = std::min<size_t>(static_cast<uint8_t>(record[0]), kNameCapacity);
  char folded[kNameCapacity];
  for (size_t i = 0; i < len; ++i) folded[i] = FoldUpper(record[1 + i]);
  names.insert(std::string_view(folded, len));
}

// Open the index and count its records. The open is not examined: an index
// that did not open fails at the count with 103. That report cannot say why,
// so the open's own reason (an unmapped drive, a wrong directory, no
// permission) goes before it.
Outcome OpenIndex(Board& board, dos::File& index, int64_t& count) {
  if (int opened = dos::Open(index, UserDataPath.str() + "QMUSERS.PTR", dos::Access::ReadWrite, kRecordBytes);
      opened != dos::kOk)
    board.callbacks->note(board.user, opened, dos::LastFailure());
  if (Outcome o = Checked(dos::RecordCount(index, count), Site{Subsystem::Host, 0x11}); !o.ok()) return o;
  return Checked(dos::SeekRecord(index, 0), Site{Subsystem::Host, 0x12});
}

// Read the whole index a block at a time, handing each block (its records,
// and those of the whole index) to take until it says it has found what it
// looks for.
template <typename Take>
Outcome ScanIndex(Board& board, Take take) {
  dos::File index;
  int64_t count = 0;
  Outcome o = OpenIndex(board, index, count);
  bool done_scanning = false;
  for (int64_t done = 0; o.ok() && done < count && !done_scanning; done += kBlockRecords) {
    const size_t records = static_cast<size_t>(std::min<int64_t>(kBlockRecords, count - done));
    if ((o = ReadBlock(index, records)).ok()) done_scanning = take(records, count);
  }
  if (!o.ok()) return o;
  return Checked(dos::Close(index), Site{Subsystem::Host, 0x15});
}

}  // namespace

Outcome UserExists(Board& board, std::string_view name, bool& found) {
  found = false;
  return ScanIndex(board, [&](size_t records, int64_t) { return found = BlockHolds(records, name); });
}

Outcome SpellingInIndex(Board& board, std::string_view name, const CodePage& page, std::optional<std::string>& found) {
  found.reset();
  return ScanIndex(board, [&](size_t records, int64_t) {
    for (size_t i = 0; i < records && !found; ++i)
      if (const char* record = block + i * kRecordBytes; SameInCapitals(record, name, page))
        found = std::string(record + 1, std::min<size_t>(static_cast<uint8_t>(record[0]), kNameCapacity));
    return found.has_value();
  });
}

Outcome ReadUserNames(Board& board, UserNames& names) {
  bool sized = false;
  return ScanIndex(board, [&](size_t records, int64_t total) {
    if (!std::exchange(sized, true)) names = UserNames(static_cast<size_t>(total));  // made once, at its full size
    for (size_t i = 0; i < records; ++i) AddRecordName(block + i * kRecordBytes, names);
    return false;
  });
}

Outcome ReadUserNameList(Board& board, std::vector<std::string>& names) {
  names.clear();
  return ScanIndex(board, [&](size_t records, int64_t total) {
    if (names.empty()) names.reserve(static_cast<size_t>(total));
    for (size_t i = 0; i < records; ++i) {
      const char* record = block + i * kRecordBytes;
      names.emplace_back(record + 1, std::min<size_t>(static_cast<uint8_t>(record[0]), kNameCapacity));
    }
    return false;
  });
}
