// The user-name index lookup. The index is read in large blocks of whole
// records, since a board may have tens of thousands of users and every check
// scans the index from its start.
#include "host/user_index.h"

#include <cstdint>
#include <vector>

#include "host/host_setup.h"
#include "platform/dos_file.h"
#include "shell/bounded_text.h"
#include "shell/console.h"
#include "shell/fatal.h"

namespace {

using IndexRecord = BoundedText<30>;
static_assert(sizeof(IndexRecord) == 31);
constexpr int64_t kBlockRecords = 1024;

// True when the stored name, folded to upper case, equals name.
bool NameMatches(const IndexRecord& record, std::string_view name) {
  std::string_view stored = record.view();
  if (stored.size() != name.size()) return false;
  for (size_t i = 0; i < stored.size(); ++i)
    if (FoldUpper(stored[i]) != name[i]) return false;
  return true;
}

// Read count whole records into block; a short read is error 100.
void ReadBlock(dos::File& index, std::vector<IndexRecord>& block, int64_t count) {
  block.resize(static_cast<size_t>(count));
  size_t want = static_cast<size_t>(count) * sizeof(IndexRecord), have = 0;
  while (have < want) {
    size_t got = 0;
    Must(dos::ReadBytes(index, reinterpret_cast<char*>(block.data()) + have, want - have, got),
         Site{Subsystem::Host, 0x13});
    if (got == 0) FatalIo(dos::kShortRead, Site{Subsystem::Host, 0x14});
    have += got;
  }
}

}  // namespace

bool UserExists(std::string_view name) {
  dos::File index;
  // The open is not examined: an index that did not open fails at the count with 103.
  dos::Open(index, UserDataPath.str() + "QMUSERS.PTR", dos::Access::ReadWrite, sizeof(IndexRecord));
  int64_t count = 0;
  Must(dos::RecordCount(index, count), Site{Subsystem::Host, 0x11});
  Must(dos::SeekRecord(index, 0), Site{Subsystem::Host, 0x12});
  bool found = false;
  std::vector<IndexRecord> block;
  for (int64_t done = 0; done < count && !found; done += kBlockRecords) {
    ReadBlock(index, block, std::min(kBlockRecords, count - done));
    for (const IndexRecord& record : block)
      if ((found = NameMatches(record, name))) break;
  }
  Must(dos::Close(index), Site{Subsystem::Host, 0x15});
  return found;
}
