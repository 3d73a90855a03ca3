// The flag list's few shared operations. Failures other than the open end
// the program through the fatal report. Reading goes through a read-ahead
// block of whole entries, so a reader of the whole list makes one system
// call per block rather than one per entry; writing stays one entry at a
// time straight into the file.
#include "flags/flag_list.h"

#include <cstring>

#include "flags/flag_ops.h"
#include "platform/board_lock.h"
#include "shell/fatal.h"

dos::File FlagList;
FlagEntry FlagRec;

namespace {

constexpr const char* kListName = "QMRL.LST";
constexpr size_t kAheadEntries = 512;

// Entries read from FlagList ahead of the reader, and the reader's place:
// the file itself stands len - pos bytes beyond the entry at `position`.
struct ReadAhead {
  char bytes[kAheadEntries * sizeof(FlagEntry)];
  size_t pos = 0, len = 0;
  int64_t position = 0;  // the entry the list is positioned before
};
ReadAhead ahead;

// Forget what was read ahead; when the file stands beyond the reader's
// place, put it back there.
void DropReadAhead() {
  const bool beyond = ahead.len > ahead.pos;
  ahead.pos = ahead.len = 0;
  if (beyond) Must(dos::SeekRecord(FlagList, ahead.position), Site{Subsystem::Flags, 0x0A});
}

// Read the next block of the list; what came may end inside an entry.
void FillReadAhead() {
  ahead.pos = 0;
  Must(dos::ReadBytes(FlagList, ahead.bytes, sizeof ahead.bytes, ahead.len), Site{Subsystem::Flags, 0x0B});
}

// Open the list for reading and writing: 0 or the DOS error number.
int OpenListReadWrite() { return dos::OpenOwn(FlagList, kListName, dos::Access::ReadWrite, sizeof(FlagEntry)); }

}  // namespace

// Only a list that is not there is created: creating over one that failed to
// open for another reason (a device error, no handles left) would empty it.
// The creation is a change to the board, so it is made under the lock, and
// the list is looked for once more there: another copy may have made it.
void OpenFlagList() {
  ahead = ReadAhead{};
  int code = OpenListReadWrite();
  if (code == dos::kOk) return;
  if (code != dos::kFileNotFound) FatalIo(code, Site{Subsystem::Flags, 8});
  BoardLock lock;
  code = OpenListReadWrite();
  if (code == dos::kOk) return;
  if (code != dos::kFileNotFound) FatalIo(code, Site{Subsystem::Flags, 9});
  Must(dos::CreateOwn(FlagList, kListName, sizeof(FlagEntry)), Site{Subsystem::Flags, 1});
}

int OpenFlagListToRead() {
  ahead = ReadAhead{};
  return dos::OpenOwn(FlagList, kListName, dos::Access::ReadOnly, sizeof(FlagEntry));
}

void DropFlagReadAhead() {
  if (FlagList.fd >= 0) DropReadAhead();
}

int64_t FlagCount() {
  int64_t count = 0;
  Must(dos::RecordCount(FlagList, count), Site{Subsystem::Flags, 2});
  return count;
}

void SeekFlag(int64_t index) {
  ahead.pos = ahead.len = 0;
  ahead.position = index;
  Must(dos::SeekRecord(FlagList, index), Site{Subsystem::Flags, 3});
}

// The entry comes from the read-ahead block. Where the block holds no whole
// entry (the end of the file, or a partial entry there), the entry is read
// from its own place in the file, which fails as a single short read would.
void ReadFlag() {
  if (ahead.pos == ahead.len) FillReadAhead();
  if (ahead.len - ahead.pos < sizeof(FlagEntry)) {
    DropReadAhead();
    Must(dos::ReadRecord(FlagList, &FlagRec), Site{Subsystem::Flags, 4});
  } else {
    std::memcpy(static_cast<void*>(&FlagRec), ahead.bytes + ahead.pos, sizeof(FlagEntry));
    ahead.pos += sizeof(FlagEntry);
  }
  ++ahead.position;
}

void WriteFlag(dos::File& file) {
  if (&file == &FlagList) DropReadAhead();
  Must(dos::WriteRecord(file, &FlagRec), Site{Subsystem::Flags, 5});
  if (&file == &FlagList) ++ahead.position;
}

void WriteFlags(dos::File& file, const FlagEntry* entries, size_t count) {
  if (&file == &FlagList) DropReadAhead();
  Must(dos::WriteBytes(file, entries, count * sizeof(FlagEntry)), Site{Subsystem::Flags, 7});
  if (&file == &FlagList) ahead.position += static_cast<int64_t>(count);
}

void CloseFlagList() {
  ahead.pos = ahead.len = 0;
  Must(dos::Close(FlagList), Site{Subsystem::Flags, 6});
}

void FillFlag(std::string_view name, std::string_view file_to_send, uint8_t delete_answer) {
  FlagRec.Name.Assign(name);
  FlagRec.FileToSend.Assign(file_to_send);
  FlagRec.DeleteFlag.Assign(delete_answer == 'Y' || delete_answer == 'y' ? "YES" : "NO");
}
