// Keys C and D. C copies the list without one user's entries into QMRL.NEW
// and rotates the files, so the list before the command survives as
// QMRL.BAK; D deletes the whole list after a confirmation.
#include <string>
#include <vector>

#include "flags/flag_commands.h"
#include "flags/flag_list.h"
#include "platform/dos_file.h"
#include "shell/console.h"
#include "shell/fatal.h"

namespace {
constexpr const char* kList = "QMRL.LST";
constexpr const char* kBackup = "QMRL.BAK";
constexpr const char* kScratch = "QMRL.NEW";
constexpr size_t kBlockEntries = 512;

// Copy every entry whose name is not target into scratch, a block of kept
// entries per write rather than one write per entry.
void CopyAllBut(const BoundedText<30>& target, dos::File& scratch) {
  std::vector<FlagEntry> block;
  block.reserve(kBlockEntries);
  const int64_t count = FlagCount();
  for (int64_t i = 0; i < count; ++i) {
    ReadFlag();
    if (FlagRec.Name == target) continue;
    block.push_back(FlagRec);
    if (block.size() == kBlockEntries) {
      WriteFlags(scratch, block.data(), block.size());
      block.clear();
    }
  }
  if (!block.empty()) WriteFlags(scratch, block.data(), block.size());
}

}  // namespace

void ClearUserFlags() {
  ClearWindow();
  Write("Enter User Name to Delete Flags: ");
  BoundedText<30> target(FoldUpper(ReadLine(30)));
  dos::Delete(kBackup);  // a missing backup is normal; the outcome is not examined
  OpenFlagList();
  dos::File scratch;
  Must(dos::Create(scratch, kScratch, sizeof(FlagEntry)), Site{Subsystem::Flags, 0x30});
  CopyAllBut(target, scratch);
  Must(dos::Close(scratch), Site{Subsystem::Flags, 0x31});
  CloseFlagList();
  Must(dos::Rename(kList, kBackup), Site{Subsystem::Flags, 0x32});
  Must(dos::Rename(kScratch, kList), Site{Subsystem::Flags, 0x33});
}

void DeleteAllFlags() {
  ClearWindow();
  WriteLine("Preparing to Delete ALL Files Flagged to ALL users.");
  WriteLine("Press Y to continue, or any other key to quit . . .");
  Write("[y/n]? ");
  uint8_t key = GetKey();
  WriteLine();
  if (key == 'y' || key == 'Y') {
    if (dos::Delete(kList) != dos::kOk) {
      Write(kList);
      Write(" Not Found! Nothing to Delete,");
      WriteLine();
    } else {
      WriteLine("Flag File Deleted!");
    }
  }
  PressAnyKey();
}
