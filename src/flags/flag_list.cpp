// The flag list's few shared operations. Failures other than the open end
// the program through the fatal report.
#include "flags/flag_list.h"

#include "shell/fatal.h"

dos::File FlagList;
FlagEntry FlagRec;

namespace {
constexpr const char* kListName = "QMRL.LST";
}

void OpenFlagList() {
  if (dos::Open(FlagList, kListName, dos::Access::ReadWrite, sizeof(FlagEntry)) == dos::kOk) return;
  Must(dos::Create(FlagList, kListName, sizeof(FlagEntry)), Site{Subsystem::Flags, 1});
}

int64_t FlagCount() {
  int64_t count = 0;
  Must(dos::RecordCount(FlagList, count), Site{Subsystem::Flags, 2});
  return count;
}

void SeekFlag(int64_t index) { Must(dos::SeekRecord(FlagList, index), Site{Subsystem::Flags, 3}); }

void ReadFlag() { Must(dos::ReadRecord(FlagList, &FlagRec), Site{Subsystem::Flags, 4}); }

void WriteFlag(dos::File& file) { Must(dos::WriteRecord(file, &FlagRec), Site{Subsystem::Flags, 5}); }

void CloseFlagList() { Must(dos::Close(FlagList), Site{Subsystem::Flags, 6}); }

void FillFlag(std::string_view name, std::string_view file_to_send, uint8_t delete_answer) {
  FlagRec.Name.Assign(name);
  FlagRec.FileToSend.Assign(file_to_send);
  FlagRec.DeleteFlag.Assign(delete_answer == 'Y' || delete_answer == 'y' ? "YES" : "NO");
}
