// The host check and the settling of an interrupted clear for the command
// line (the screen's three start-up refusals become one line and status 3),
// and the board's files as every command opens them.
#include "cli/board.h"

#include "cli/cli_io.h"
#include "cli/cli_text.h"
#include "flags/flag_ops.h"
#include "host/user_index.h"
#include "platform/dos_file.h"
#include "shell/console.h"
#include "shell/fatal.h"

namespace {

// Why the node file was not found. When QMPATH is a DOS path on a drive
// that nothing maps, that is said: the screen's words would send the
// operator looking for a file that is there.
std::string NodeFileMissing(const std::string& node) {
  const std::string variable = dos::UnmappedDriveVariable(DataPath.view());
  if (variable.empty()) return node + " not found (or read-only): QMPATH must name the board's QM directory";
  return node + " not found: QMPATH names drive " + variable.back() + ":, but " + variable + " is not set";
}

}  // namespace

std::string HostRefusalText(HostRefusal refusal) {
  const std::string node = ShownText(DataPath.str() + "\\QMNODE.DAT");
  switch (refusal) {
    case HostRefusal::None: break;
    case HostRefusal::NoQmPath: return "QMPATH is not set: set it to the board's main directory";
    case HostRefusal::NoNodeFile: return NodeFileMissing(node);
    case HostRefusal::OldBoard: return node + " is not 512 bytes: only Quillmar 3.5 or later is supported";
  }
  return {};
}

int OpenBoard() {
  if (HostRefusal refusal = CheckHost(); refusal != HostRefusal::None) {
    Refuse("board check failed: " + HostRefusalText(refusal));
    return kBoardCheck;
  }
  SettleInterruptedClear();  // waits for the lock only when a scratch copy is there
  return kDone;
}

int OpenGroupOrFail(TextReader& reader, char group) {
  const int code = OpenGroupFile(reader, group);
  if (code != dos::kOk && code != dos::kFileNotFound) FatalIo(code, Site{Subsystem::Shell, 0x48});
  return code;
}

bool MemberOnBoard(std::string_view group_line) { return UserExists(FoldUpper(group_line.substr(0, 30))); }
