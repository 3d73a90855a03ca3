// The existence test of a file to send. It opens for reading and writing as
// the sending software will need to delete it, so a read-only file counts as
// not found.
#include "flags/file_check.h"

#include "platform/dos_file.h"
#include "shell/console.h"
#include "shell/fatal.h"

bool AbandonMissingFile(std::string_view file_name) {
  dos::File file;
  if (dos::Open(file, file_name, dos::Access::ReadWrite, 1) == dos::kOk) {
    Must(dos::Close(file), Site{Subsystem::Flags, 0x20});
    return false;
  }
  SetForeground(12);
  Write(file_name);
  Write(" can't be found.\a");
  WriteLine();
  Write("Do you wish to proceed anyway? (y/N) ");
  char answer = FoldUpper(static_cast<char>(GetKey()));
  WriteLine();
  SetForeground(11);
  return answer != 'Y';
}
