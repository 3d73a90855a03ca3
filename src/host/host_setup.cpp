// The host installation check: the board must be of version 3.5 or later,
// which the 512-byte node file in the QMPATH directory shows.
#include "host/host_setup.h"

#include <cstdint>

#include "platform/dos_file.h"
#include "platform/env.h"
#include "platform/process.h"
#include "shell/console.h"
#include "shell/fatal.h"

BoundedText<255> DataPath;
BoundedText<255> UserDataPath;

namespace {

constexpr int32_t kNodeRecord = 512;
constexpr int kDirLengthOffset = 18;

// Leave after a refusal: its messages are on the screen, the status is 0.
[[noreturn]] void Halt() {
  FlushConsole();
  ExitProgram(0);
}

[[noreturn]] void RefuseNoQmPath() {
  WriteLine("Can't find QMPATH environment variable!!!");
  WriteLine("Make sure you have the SET QMPATH= variable specified in your AUTOEXEC.BAT");
  Write("QMPARCEL Halting!\a");
  WriteLine();
  Halt();
}

[[noreturn]] void RefuseNoNodeFile() {
  Write("QMNODE.DAT Not Found!\a");
  WriteLine();
  WriteLine("QMPARCEL Must Be Executed From Your QM Directory.");
  WriteLine("QMPARCEL Terminating. . .");
  Halt();
}

[[noreturn]] void RefuseOldBoard() {
  WriteLine("QMNODE.DAT not valid for QM 3.5! This version");
  WriteLine("Of QMPARCEL will only work on Quillmar 3.5+!!!");
  Write("QMPARCEL Halting!!!!\a");
  WriteLine();
  Halt();
}

}  // namespace

HostRefusal CheckHost() {
  DataPath.Assign("");
  UserDataPath.Assign("");
  DataPath.Assign(FindEnvEntry("QMPATH").value_or(""));
  if (DataPath.empty()) return HostRefusal::NoQmPath;

  std::string node_name = DataPath.str() + "\\QMNODE.DAT";
  dos::File node;
  if (dos::Open(node, node_name, dos::Access::ReadWrite, kNodeRecord) != dos::kOk) return HostRefusal::NoNodeFile;
  int64_t size = 0;
  dos::FindFileSize(node_name, size);  // its outcome is not examined: no size is not 512
  if (size != kNodeRecord) {
    Must(dos::Close(node), Site{Subsystem::Host, 3});
    return HostRefusal::OldBoard;
  }
  uint8_t record[kNodeRecord];
  Must(dos::ReadRecord(node, record), Site{Subsystem::Host, 1});
  UserDataPath.Assign(std::string_view(reinterpret_cast<const char*>(record + kDirLengthOffset + 1),
                                       record[kDirLengthOffset]));
  Must(dos::Close(node), Site{Subsystem::Host, 2});
  return HostRefusal::None;
}

void CheckHostSetup() {
  switch (CheckHost()) {
    case HostRefusal::None: return;
    case HostRefusal::NoQmPath: RefuseNoQmPath();
    case HostRefusal::NoNodeFile: RefuseNoNodeFile();
    case HostRefusal::OldBoard: RefuseOldBoard();
  }
}
