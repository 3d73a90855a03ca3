// The file work of N and P. Each change is made under the board lock; a
// name whose write fails is taken out again, and a purge waits for any
// other program that has the group open.
#include "core/group_ops.h"

#include <optional>

#include "core/group_file.h"
#include "core/board_format.h"
#include "core/board_lock.h"
#include "core/file_lease.h"
#include "core/history.h"
#include "platform/private_dir.h"

namespace {

// Where a group made whole is written before it takes its name.
constexpr std::string_view kGroupScratch = "QMRLGRP.NEW";

constexpr size_t kChunkBytes = 64 * 1024;

// A write that failed part-way leaves a cut name at the end of the file,
// which a reader would take for another, real user: cut the file back to
// its last whole line before the report. When even that fails, the report
// is of the cut-back, since that is what is left to mend.
[[noreturn]] void CutBackAndReport(Board& board, dos::File& file, int64_t whole, int code, Site site) {
  Must(board, dos::Truncate(file, whole), Site{Subsystem::Groups, 9});
  Must(board, dos::Sync(file), Site{Subsystem::Groups, 10});
  FatalIo(board, code, site);
}

// Append bytes (whole lines) at the end of the file, cutting back on a failure.
void AppendLines(Board& board, dos::File& file, int64_t& size, const std::string& lines, Site site) {
  if (int code = dos::WriteBytes(file, lines.data(), lines.size()); code != dos::kOk)
    CutBackAndReport(board, file, size, code, site);
  size += static_cast<int64_t>(lines.size());
}

// A name as a group line, added to lines.
void AddGroupLine(std::string& lines, std::string_view name) {
  lines.append(name.substr(0, kTypedCapacity));
  lines += "\r\n";
}

// The history's words for a purged group: how many names it held, read
// through the descriptor the purge holds (a second open would break its lease).
std::string PurgedGroupText(const dos::File* file) {
  std::string bytes;
  if (file == nullptr || private_dir::ReadOpen(file->fd, bytes) != 0) return "deleted";
  return "deleted, " + NamesText(CountTextLines(bytes));
}

}  // namespace

bool GroupThere(Board& board, char group) {
  TextReader probe;
  const int code = OpenGroupFile(board, probe, group);
  if (code == dos::kOk) CloseTextFile(probe);
  else if (code != dos::kFileNotFound) FatalIo(board, code, Site{Subsystem::Groups, 7});
  return code == dos::kOk;
}


GroupStart StartGroup(Board& board, char group, NewGroup& created) {
  BoardLock lock(board);
  if (GroupThere(board, group)) return GroupStart::Exists;
  dos::File file;
  Must(board, dos::CreateOwn(file, GroupFileName(group), 1), Site{Subsystem::Groups, 3});
  created = NewGroup{group, dos::IdOf(file)};
  Must(board, dos::Close(file), Site{Subsystem::Groups, 6});
  RecordChange(board, ChangeKind::CreateGroup, GroupFileName(group), "created");
  return GroupStart::Created;
}

NameWrite AddGroupName(Board& board, const NewGroup& created, std::string_view name) {
  BoardLock lock(board);
  dos::File file;
  const std::string file_name = GroupFileName(created.group);
  const int opened = dos::OpenOwn(file, file_name, dos::Access::ReadWrite, 1);
  if (opened == dos::kFileNotFound) return NameWrite::GroupChanged;  // purged meanwhile
  Must(board, opened, Site{Subsystem::Groups, 0x13});
  if (!(dos::IdOf(file) == created.id)) {  // purged and made anew meanwhile
    Must(board, dos::Close(file), Site{Subsystem::Groups, 0x0B});
    return NameWrite::GroupChanged;
  }
  int64_t size = 0;
  Must(board, dos::RecordCount(file, size), Site{Subsystem::Groups, 8});
  Must(board, dos::SeekRecord(file, size), Site{Subsystem::Groups, 0x0C});
  const int64_t whole = size;
  std::string line;
  AddGroupLine(line, name);
  AppendLines(board, file, size, line, Site{Subsystem::Groups, 4});
  if (int code = dos::Sync(file); code != dos::kOk) CutBackAndReport(board, file, whole, code, Site{Subsystem::Groups, 5});
  Must(board, dos::Close(file), Site{Subsystem::Groups, 0x0D});
  RecordChange(board, ChangeKind::CreateGroup, file_name, "wrote the name " + std::string(name.substr(0, kTypedCapacity)));
  return NameWrite::Written;
}

// The lines go out in large pieces of whole lines into a scratch file that
// is put in place, whole, by one rename: a reader that takes no lock (G,
// L, add --group) sees the group whole or not at all. The file and its
// directory reach the disk at the end, before the rename.
GroupStart CreateGroupWithNames(Board& board, char group, const std::vector<std::string>& names) {
  BoardLock lock(board);
  if (GroupThere(board, group)) return GroupStart::Exists;
  dos::DeleteOwn(kGroupScratch);  // left by a creation that stopped; ours alone under the lock
  dos::File file;
  Must(board, dos::CreateOwn(file, kGroupScratch, 1), Site{Subsystem::Groups, 0x0E});
  int64_t size = 0;
  std::string chunk;
  chunk.reserve(kChunkBytes + kTypedCapacity + 2);
  for (const std::string& name : names) {
    AddGroupLine(chunk, name);
    if (chunk.size() < kChunkBytes) continue;
    AppendLines(board, file, size, chunk, Site{Subsystem::Groups, 0x0F});
    chunk.clear();
  }
  if (!chunk.empty()) AppendLines(board, file, size, chunk, Site{Subsystem::Groups, 0x10});
  if (int code = dos::Sync(file); code != dos::kOk) CutBackAndReport(board, file, 0, code, Site{Subsystem::Groups, 0x11});
  Must(board, dos::Close(file), Site{Subsystem::Groups, 0x12});
  Must(board, dos::Rename(kGroupScratch, GroupFileName(group)), Site{Subsystem::Groups, 0x14});
  RecordChange(board, ChangeKind::CreateGroup, GroupFileName(group), "created with " + NamesText(static_cast<int64_t>(names.size())));
  return GroupStart::Created;
}

int PurgeGroupFile(Board& board, char group) {
  BoardLock lock(board);
  std::optional<KeptChange> kept;
  const std::string name = GroupFileName(group);
  const int code = DeleteLeased(board, name, [&](const dos::File* file) {
    kept.emplace(board, ChangeKind::Purge, name, file, PurgedGroupText(file));
  });
  if (kept) kept->Finish();
  return code;
}
