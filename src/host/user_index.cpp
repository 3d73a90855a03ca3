// The user-name index lookup. The index is read in large blocks of whole
// records, since a board may have tens of thousands of users and every check
// scans the index from its start.
#include "host/user_index.h"

#include <algorithm>
#include <cstdint>

#include "host/host_setup.h"
#include "platform/dos_file.h"
#include "platform/operator_notes.h"
#include "shell/console.h"
#include "shell/fatal.h"

namespace {

constexpr size_t kRecordBytes = 31;  // a length byte and a 30-byte slot
constexpr size_t kBlockRecords = 8192;

// The block the index is read into: big enough that a board of tens of
// thousands of users takes a handful of reads, small enough to stay in the
// processor's cache while its names are compared. Reused from call to call;
// only the buffer is kept, never what it held.
char block[kBlockRecords * kRecordBytes];

// True when the stored record's name, folded to upper case, equals name.
bool NameMatches(const char* record, std::string_view name) {
  const size_t len = std::min<size_t>(static_cast<uint8_t>(record[0]), 30);
  if (len != name.size()) return false;
  for (size_t i = 0; i < len; ++i)
    if (FoldUpper(record[1 + i]) != name[i]) return false;
  return true;
}

// Read count whole records into the block; a short read is error 100.
void ReadBlock(dos::File& index, size_t count) {
  const size_t want = count * kRecordBytes;
  size_t have = 0;
  while (have < want) {
    size_t got = 0;
    Must(dos::ReadBytes(index, block + have, want - have, got), Site{Subsystem::Host, 0x13});
    if (got == 0) FatalIo(dos::kShortRead, Site{Subsystem::Host, 0x14});
    have += got;
  }
}

// True when one of the first count records of the block holds name.
bool BlockHolds(size_t count, std::string_view name) {
  for (size_t i = 0; i < count; ++i)
    if (NameMatches(block + i * kRecordBytes, name)) return true;
  return false;
}

}  // namespace

bool UserExists(std::string_view name) {
  dos::File index;
  // The open is not examined: an index that did not open fails at the count
  // with 103. That report cannot say why, so the open's own reason (an
  // unmapped drive, a wrong directory, no permission) follows it.
  if (int opened = dos::Open(index, UserDataPath.str() + "QMUSERS.PTR", dos::Access::ReadWrite, kRecordBytes);
      opened != dos::kOk)
    AddOperatorNote(FailureSentence(opened));
  int64_t count = 0;
  Must(dos::RecordCount(index, count), Site{Subsystem::Host, 0x11});
  Must(dos::SeekRecord(index, 0), Site{Subsystem::Host, 0x12});
  bool found = false;
  for (int64_t done = 0; done < count && !found; done += kBlockRecords) {
    const size_t records = static_cast<size_t>(std::min<int64_t>(kBlockRecords, count - done));
    ReadBlock(index, records);
    found = BlockHolds(records, name);
  }
  Must(dos::Close(index), Site{Subsystem::Host, 0x15});
  return found;
}
