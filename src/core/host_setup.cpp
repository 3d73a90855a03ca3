// The host installation check: the board must be of version 3.5 or later,
// which the 512-byte node file in the QMPATH directory shows.
#include "core/host_setup.h"

#include <cstdint>

#include "core/board_format.h"
#include "platform/dos_file.h"
#include "platform/env.h"
#include "platform/file_facts.h"
#include "platform/work_dir.h"

BoundedText<255> DataPath;
BoundedText<255> UserDataPath;

std::string NodeFileName() { return DataPath.str() + "\\QMNODE.DAT"; }

std::string BoardDirectoryPath() { return WholePath(dos::HostPathOf(DataPath.view())); }

std::string WorkingDirectoryPath() {
  const std::string path = CurrentDirectoryPath();
  return path.empty() ? std::string(".") : path;
}

namespace {

// Why the node file did not open is told after the program ends, unless it
// is simply not there. A name cut to 79 characters is told all the same: the
// cut, not a missing file, is then the cause.
void NoteNodeFailure(Board& board, int code, const std::string& name) {
  if (name.size() > dos::kMaxNameLength)
    board.callbacks->note(board.user, code, dos::LastFailure());
  else
    NoteFailure(board, code);
}

// UserDataPath from the node file's one record; the file is closed after it.
Outcome TakeUserDataPath(dos::File& node) {
  uint8_t record[kNodeRecordBytes];
  if (Outcome o = Checked(dos::ReadRecord(node, record), Site{Subsystem::Host, 1}); !o.ok()) return o;
  UserDataPath.Assign(
      std::string_view(reinterpret_cast<const char*>(record + kUserDirLengthOffset + 1), record[kUserDirLengthOffset]));
  return Checked(dos::Close(node), Site{Subsystem::Host, 2});
}

}  // namespace

Outcome CheckHost(Board& board, HostRefusal& refusal) {
  DataPath.Assign("");
  UserDataPath.Assign("");
  DataPath.Assign(FindEnvEntry("QMPATH").value_or(""));
  refusal = HostRefusal::NoQmPath;
  if (DataPath.empty()) return Outcome{};

  const std::string node_name = NodeFileName();
  dos::File node;
  refusal = HostRefusal::NoNodeFile;
  if (const int code = dos::Open(node, node_name, dos::Access::ReadWrite, kNodeRecordBytes); code != dos::kOk) {
    NoteNodeFailure(board, code, node_name);
    return Outcome{};
  }
  int64_t size = 0;
  dos::FindFileSize(node_name, size);  // its outcome is not examined: no size is not 512
  refusal = HostRefusal::OldBoard;
  if (size != kNodeRecordBytes) return Checked(dos::Close(node), Site{Subsystem::Host, 3});
  refusal = HostRefusal::None;
  const Outcome read = TakeUserDataPath(node);
  if (read.ok() && !dos::IsCurrentDirectory(DataPath.view())) refusal = HostRefusal::NotBoardDirectory;
  return read;
}
