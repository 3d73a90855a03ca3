// The flag list's shared operations. Failures other than the open end the
// program through the face's fatal report. Reading goes through a read-ahead
// block of whole entries, so a reader of the whole list makes one system
// call per block rather than one per entry; writing stays one entry at a
// time straight into the file.
#include "core/flag_list.h"

#include <cstring>

#include "core/board_lock.h"
#include "core/file_lease.h"

FlagFile FlagList;
FlagEntry FlagRec;

namespace {

constexpr size_t kAheadEntries = 512;

}  // namespace

// Entries read ahead of the reader, and the reader's place: the file itself
// stands len - pos bytes beyond the entry at `position`. The bytes are left
// unset until a read fills them: zeroing 36 KB for every flag file (the
// list's own is made at start-up) cost nine page faults before the menu.
struct FlagFile::ReadAhead {
  char bytes[kAheadEntries * sizeof(FlagEntry)];
  size_t pos = 0, len = 0;
  int64_t position = 0;  // the entry the file is positioned before
  // Nothing read ahead, the file at its first entry.
  void Reset() {
    pos = len = 0;
    position = 0;
  }
};

FlagFile::FlagFile() : ahead(new ReadAhead) {}
// A file still open here is one a failure left behind while unwinding (the
// fatal report ends the program, but tests go on): it is closed, so no
// descriptor keeps the next step's lease waiting.
FlagFile::~FlagFile() {
  if (file.fd >= 0) dos::Close(file);
}

namespace {

// Forget what was read ahead; when the file stands beyond the reader's
// place, put it back there.
void DropReadAhead(FlagFile& f) {
  const bool beyond = f.ahead->len > f.ahead->pos;
  f.ahead->pos = f.ahead->len = 0;
  if (beyond) Must(*f.board, dos::SeekRecord(f.file, f.ahead->position), Site{Subsystem::Flags, 0x0A});
}

// Read the next block of the file; what came may end inside an entry.
void FillReadAhead(FlagFile& f) {
  f.ahead->pos = 0;
  Must(*f.board, dos::ReadBytes(f.file, f.ahead->bytes, sizeof f.ahead->bytes, f.ahead->len),
       Site{Subsystem::Flags, 0x0B});
}

// Make the list that is not there, under the lock, where it is looked for
// once more: another copy may have made it meanwhile.
int CreateList(Board& board, FlagFile& list, dos::Access access, IfMissing missing) {
  BoardLock lock(board);
  int code = dos::OpenOwn(list.file, kListName, access, sizeof(FlagEntry));
  if (code == dos::kOk) return code;
  if (code != dos::kFileNotFound) FatalIo(board, code, Site{Subsystem::Flags, 9});
  code = dos::CreateOwn(list.file, kListName, sizeof(FlagEntry));
  if (missing == IfMissing::Create) Must(board, code, Site{Subsystem::Flags, 1});
  NoteFailure(board, code);
  return code == dos::kOk ? code : dos::kFileNotFound;
}

}  // namespace

int OpenList(Board& board, FlagFile& list, dos::Access access, IfMissing missing) {
  list.board = &board;
  list.ahead->Reset();
  const int code = OpenBesideLeases(board, list.file, kListName, access, sizeof(FlagEntry));
  if (code == dos::kOk || (code == dos::kFileNotFound && missing == IfMissing::Report)) return code;
  if (code != dos::kFileNotFound) FatalIo(board, code, Site{Subsystem::Flags, 8});
  return CreateList(board, list, access, missing);
}

void OpenFlagList(Board& board) { OpenList(board, FlagList, dos::Access::ReadWrite, IfMissing::Create); }


void CreateScratch(Board& board, FlagFile& scratch) {
  scratch.board = &board;
  scratch.ahead->Reset();
  dos::DeleteOwn(kScratchName);
  Must(board, dos::CreateOwn(scratch.file, kScratchName, sizeof(FlagEntry)), Site{Subsystem::Flags, 0x30});
}

int64_t FlagCount(FlagFile& f) {
  int64_t count = 0;
  Must(*f.board, dos::RecordCount(f.file, count), Site{Subsystem::Flags, 2});
  return count;
}

void SeekFlag(FlagFile& f, int64_t index) {
  f.ahead->pos = f.ahead->len = 0;
  f.ahead->position = index;
  Must(*f.board, dos::SeekRecord(f.file, index), Site{Subsystem::Flags, 3});
}

// The entry comes from the read-ahead block. Where the block holds no whole
// entry (the end of the file, or a partial entry there), the entry is read
// from its own place in the file, which fails as a single short read would.
void ReadFlag(FlagFile& f) {
  FlagFile::ReadAhead& a = *f.ahead;
  if (a.pos == a.len) FillReadAhead(f);
  if (a.len - a.pos < sizeof(FlagEntry)) {
    DropReadAhead(f);
    Must(*f.board, dos::ReadRecord(f.file, &FlagRec), Site{Subsystem::Flags, 4});
  } else {
    std::memcpy(static_cast<void*>(&FlagRec), a.bytes + a.pos, sizeof(FlagEntry));
    a.pos += sizeof(FlagEntry);
  }
  ++a.position;
}

// Straight from the file, past the read-ahead: a reader of one page at a
// time reads only that page.
size_t ReadFlags(FlagFile& f, FlagEntry* entries, size_t count) {
  DropReadAhead(f);
  size_t got = 0;
  Must(*f.board, dos::ReadBytes(f.file, entries, count * sizeof(FlagEntry), got), Site{Subsystem::Flags, 0x0C});
  const size_t whole = got / sizeof(FlagEntry);
  f.ahead->position += static_cast<int64_t>(whole);
  if (whole * sizeof(FlagEntry) != got) SeekFlag(f, f.ahead->position);
  return whole;
}

size_t ReadFlagsAt(FlagFile& f, int64_t index, FlagEntry* entries, size_t count) {
  size_t got = 0;
  Must(*f.board, dos::ReadBytesAt(f.file, index * static_cast<int64_t>(sizeof(FlagEntry)), entries,
                                  count * sizeof(FlagEntry), got),
       Site{Subsystem::Flags, 0x0D});
  return got / sizeof(FlagEntry);
}

void WriteFlag(FlagFile& f) {
  DropReadAhead(f);
  Must(*f.board, dos::WriteRecord(f.file, &FlagRec), Site{Subsystem::Flags, 5});
  ++f.ahead->position;
}

void WriteFlags(FlagFile& f, const FlagEntry* entries, size_t count) {
  DropReadAhead(f);
  Must(*f.board, dos::WriteBytes(f.file, entries, count * sizeof(FlagEntry)), Site{Subsystem::Flags, 7});
  f.ahead->position += static_cast<int64_t>(count);
}

void CloseFlags(FlagFile& f) {
  f.ahead->pos = f.ahead->len = 0;
  Must(*f.board, dos::Close(f.file), Site{Subsystem::Flags, 6});
}

int64_t FlagCount() { return FlagCount(FlagList); }
void SeekFlag(int64_t index) { SeekFlag(FlagList, index); }
void ReadFlag() { ReadFlag(FlagList); }
void CloseFlagList() { CloseFlags(FlagList); }

void FillFlag(std::string_view name, std::string_view file_to_send, uint8_t delete_answer) {
  FlagRec.Name.Assign(name);
  FlagRec.FileToSend.Assign(file_to_send);
  FlagRec.DeleteFlag.Assign(delete_answer == 'Y' || delete_answer == 'y' ? "YES" : "NO");
}
