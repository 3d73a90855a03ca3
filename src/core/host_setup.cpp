// The host installation check: the board must be of version 3.5 or later,
// which the 512-byte node file in the QMPATH directory shows.
#include "core/host_setup.h"

#include <cstdint>

#include "core/board_format.h"
#include "platform/dos_file.h"
#include "platform/env.h"

BoundedText<255> DataPath;
BoundedText<255> UserDataPath;

std::string NodeFileName() { return DataPath.str() + "\\QMNODE.DAT"; }

namespace {

// Why the node file did not open is told after the program ends, unless it
// is simply not there. A name cut to 79 characters is told all the same: the
// cut, not a missing file, is then the cause.
void NoteNodeFailure(Board& board, int code, const std::string& name) {
  if (name.size() > dos::kMaxNameLength) board.callbacks->note(board.user, code, dos::LastFailure());
  else NoteFailure(board, code);
}

// UserDataPath from the node file's one record; the file is closed after it.
void TakeUserDataPath(Board& board, dos::File& node) {
  uint8_t record[kNodeRecordBytes];
  Must(board, dos::ReadRecord(node, record), Site{Subsystem::Host, 1});
  UserDataPath.Assign(std::string_view(reinterpret_cast<const char*>(record + kUserDirLengthOffset + 1),
                                       record[kUserDirLengthOffset]));
  Must(board, dos::Close(node), Site{Subsystem::Host, 2});
}

}  // namespace

HostRefusal CheckHost(Board& board) {
  DataPath.Assign("");
  UserDataPath.Assign("");
  DataPath.Assign(FindEnvEntry("QMPATH").value_or(""));
  if (DataPath.empty()) return HostRefusal::NoQmPath;

  const std::string node_name = NodeFileName();
  dos::File node;
  if (const int code = dos::Open(node, node_name, dos::Access::ReadWrite, kNodeRecordBytes); code != dos::kOk) {
    NoteNodeFailure(board, code, node_name);
    return HostRefusal::NoNodeFile;
  }
  int64_t size = 0;
  dos::FindFileSize(node_name, size);  // its outcome is not examined: no size is not 512
  if (size != kNodeRecordBytes) {
    Must(board, dos::Close(node), Site{Subsystem::Host, 3});
    return HostRefusal::OldBoard;
  }
  TakeUserDataPath(board, node);
  return HostRefusal::None;
}
