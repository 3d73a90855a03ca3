// The file work of N and P with the answers passed in: creating a group,
// writing its names one by one, purging it. Each change is made under the
// board lock; a name whose write fails is taken out again.
#include "groups/group_ops.h"

#include <string>

#include "groups/group_file.h"
#include "platform/board_lock.h"
#include "shell/fatal.h"

namespace {

// A write that failed part-way leaves a cut name at the end of the file,
// which a reader would take for another, real user: cut the file back to
// its last whole line before the report. When even that fails, the report
// is of the cut-back, since that is what is left to mend.
[[noreturn]] void CutBackAndReport(dos::File& file, int64_t whole, int code, Site site) {
  Must(dos::Truncate(file, whole), Site{Subsystem::Groups, 9});
  Must(dos::Sync(file), Site{Subsystem::Groups, 10});
  FatalIo(code, site);
}

}  // namespace

GroupStart StartGroup(dos::File& file, char group) {
  BoardLock lock;
  TextReader probe;
  int code = OpenGroupFile(probe, group);
  if (code == dos::kOk) {
    CloseTextFile(probe);
    return GroupStart::Exists;
  }
  // Only a group that is not there is created: creating over one that failed
  // to open for another reason would empty it.
  if (code != dos::kFileNotFound) FatalIo(code, Site{Subsystem::Groups, 7});
  Must(dos::CreateOwn(file, GroupFileName(group), 1), Site{Subsystem::Groups, 3});
  return GroupStart::Created;
}

void AddGroupName(dos::File& file, std::string_view name) {
  BoardLock lock;
  int64_t whole = 0;
  Must(dos::RecordCount(file, whole), Site{Subsystem::Groups, 8});
  const std::string line = std::string(name.substr(0, 40)) + "\r\n";
  if (int code = dos::WriteBytes(file, line.data(), line.size()); code != dos::kOk)
    CutBackAndReport(file, whole, code, Site{Subsystem::Groups, 4});
  if (int code = dos::Sync(file); code != dos::kOk) CutBackAndReport(file, whole, code, Site{Subsystem::Groups, 5});
}

void FinishGroup(dos::File& file) { Must(dos::Close(file), Site{Subsystem::Groups, 6}); }

int PurgeGroupFile(char group) {
  BoardLock lock;
  return dos::DeleteOwn(GroupFileName(group));
}
