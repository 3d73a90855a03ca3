// The file work of N and P, each change one BoardChange. A name whose write
// fails is taken out again; a purge waits for any other program that has
// the group open.
#include "core/group_ops.h"

#include "core/board_change.h"
#include "core/board_format.h"
#include "core/group_file.h"
#include "core/history.h"

namespace {

// Where a group made whole is written before it takes its name.
constexpr std::string_view kGroupScratch = "QMRLGRP.NEW";

constexpr size_t kChunkBytes = 64 * 1024;

// A write that failed part-way leaves a cut name at the end of the file,
// which a reader would take for another, real user: cut the file back to
// its last whole line before the failure goes back. When even that fails,
// the failure is of the cut-back, since that is what is left to mend.
Outcome CutBack(dos::File& file, int64_t whole, const Outcome& failed) {
  if (Outcome o = Checked(dos::Truncate(file, whole), Site{Subsystem::Groups, 9}); !o.ok()) return o;
  if (Outcome o = Checked(dos::Sync(file), Site{Subsystem::Groups, 10}); !o.ok()) return o;
  return failed;
}

// A name as a group line, added to lines.
void AddGroupLine(std::string& lines, std::string_view name) {
  lines.append(name.substr(0, kTypedCapacity));
  lines += "\r\n";
}

// Write whole lines at the file's end, cutting back on a failure.
Outcome AppendLines(dos::File& file, int64_t& size, const std::string& lines, Site site) {
  if (Outcome o = Checked(dos::WriteBytes(file, lines.data(), lines.size()), site); !o.ok())
    return CutBack(file, size, o);
  size += static_cast<int64_t>(lines.size());
  return Outcome{};
}

// The names written into the scratch file in large pieces of whole lines,
// and put on disk once.
Outcome WriteNames(dos::File& file, const std::vector<std::string>& names) {
  int64_t size = 0;
  std::string chunk;
  chunk.reserve(kChunkBytes + kTypedCapacity + 2);
  for (size_t i = 0; i < names.size(); ++i) {
    AddGroupLine(chunk, names[i]);
    if (chunk.size() < kChunkBytes && i + 1 < names.size()) continue;
    if (Outcome o = AppendLines(file, size, chunk, Site{Subsystem::Groups, 0x0F}); !o.ok()) return o;
    chunk.clear();
  }
  if (Outcome o = Checked(dos::Sync(file), Site{Subsystem::Groups, 0x11}); !o.ok()) return CutBack(file, 0, o);
  return Outcome{};
}

// The history's words for a purged group: how many names it held.
std::string PurgedGroupText(const BoardChange& change) {
  const std::optional<int64_t> count = change.Count();
  return count ? "deleted, " + NamesText(*count) : "deleted";
}

// The group as N writes to it: opened to append, by name, and only when the
// name still leads to the file N made.
Outcome OpenOwnGroup(BoardChange& change, const NewGroup& created, NameWrite& result, bool& open) {
  int code = 0;
  open = false;
  result = NameWrite::GroupChanged;
  if (Outcome o = change.Begin(); !o.ok()) return o;
  code = dos::OpenOwn(change.file(), GroupFileName(created.group), dos::Access::ReadWrite, 1);
  if (code == dos::kFileNotFound) return Outcome{};  // purged meanwhile
  if (Outcome o = Checked(code, Site{Subsystem::Groups, 0x13}); !o.ok()) return o;
  if (!(dos::IdOf(change.file()) == created.id)) return Outcome{};  // purged and made anew meanwhile
  open = true;
  result = NameWrite::Written;
  return Outcome{};
}

}  // namespace

Outcome GroupThere(Board& board, char group, bool& there) {
  TextReader probe;
  int code = 0;
  there = false;
  if (Outcome o = OpenGroupFile(board, probe, group, code); !o.ok()) return o;
  if (code == dos::kFileNotFound) return Outcome{};
  if (code != dos::kOk) return Checked(code, Site{Subsystem::Groups, 7});
  there = true;
  return CloseTextFile(probe);
}

Outcome StartGroup(Board& board, char group, NewGroup& created, GroupStart& start) {
  BoardChange change(board, ChangeKind::CreateGroup, GroupFileName(group));
  bool there = false;
  start = GroupStart::Exists;
  if (Outcome o = change.Begin(); !o.ok()) return o;
  if (Outcome o = GroupThere(board, group, there); !o.ok() || there) return o;
  if (Outcome o = Checked(dos::CreateOwn(change.file(), GroupFileName(group), 1), Site{Subsystem::Groups, 3}); !o.ok())
    return o;
  created = NewGroup{group, dos::IdOf(change.file())};
  start = GroupStart::Created;
  return change.Commit("created");
}

Outcome AddGroupName(Board& board, const NewGroup& created, std::string_view name, NameWrite& result) {
  BoardChange change(board, ChangeKind::CreateGroup, GroupFileName(created.group));
  bool open = false;
  int64_t size = 0;
  if (Outcome o = OpenOwnGroup(change, created, result, open); !o.ok() || !open) return o;
  if (Outcome o = Checked(dos::FileBytes(change.file(), size), Site{Subsystem::Groups, 8}); !o.ok()) return o;
  if (Outcome o = Checked(dos::SeekRecord(change.file(), size), Site{Subsystem::Groups, 0x0C}); !o.ok()) return o;
  std::string line;
  AddGroupLine(line, name);
  if (Outcome o = AppendLines(change.file(), size, line, Site{Subsystem::Groups, 4}); !o.ok()) return o;
  if (Outcome o = Checked(dos::Sync(change.file()), Site{Subsystem::Groups, 5}); !o.ok())
    return CutBack(change.file(), size - static_cast<int64_t>(line.size()), o);
  return change.Commit("wrote the name " + std::string(name.substr(0, kTypedCapacity)));
}

// The lines go out in large pieces of whole lines into a scratch file that
// is put in place, whole, by one rename: a reader that takes no lock (G,
// L, add --group) sees the group whole or not at all.
Outcome CreateGroupWithNames(Board& board, char group, const std::vector<std::string>& names, GroupStart& start) {
  BoardChange change(board, ChangeKind::CreateGroup, GroupFileName(group));
  bool there = false;
  start = GroupStart::Exists;
  if (Outcome o = change.Begin(); !o.ok()) return o;
  if (Outcome o = GroupThere(board, group, there); !o.ok() || there) return o;
  dos::DeleteOwn(kGroupScratch);  // left by a creation that stopped; ours alone under the lock
  dos::File file;
  if (Outcome o = Checked(dos::CreateOwn(file, kGroupScratch, 1), Site{Subsystem::Groups, 0x0E}); !o.ok()) return o;
  Outcome o = WriteNames(file, names);
  const Outcome closed = Checked(dos::Close(file), Site{Subsystem::Groups, 0x12});
  if (o.ok()) o = closed;
  int code = dos::kOk;
  if (o.ok()) code = dos::Rename(kGroupScratch, GroupFileName(group));
  // Another program (the board's own, which takes no part in the lock) made
  // the group meanwhile: it is there, as when it was there at the start.
  if (code == dos::kAccessDenied && dos::OwnFileExists(GroupFileName(group))) {
    dos::DeleteOwn(kGroupScratch);
    return change.Commit();
  }
  if (o.ok()) o = Checked(code, Site{Subsystem::Groups, 0x14});
  if (!o.ok()) {
    dos::DeleteOwn(kGroupScratch);
    return o;
  }
  start = GroupStart::Created;
  return change.Commit("created with " + NamesText(static_cast<int64_t>(names.size())));
}

Outcome PurgeGroupFile(Board& board, char group, int& code) {
  BoardChange change(board, ChangeKind::Purge, GroupFileName(group));
  if (Outcome o = change.Begin(); !o.ok()) return o;
  if (Outcome o = change.Open(Opening::Remove, code); !o.ok() || code != dos::kOk) return o;
  if (Outcome o = change.Keep(PurgedGroupText(change)); !o.ok()) return o;
  if (Outcome o = change.Remove(code); !o.ok()) return o;
  return change.Commit();
}
