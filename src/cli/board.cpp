// The host check and the settling of an interrupted clear for the command
// line: the screen's three start-up refusals become one line and status 3.
#include "cli/board.h"

#include "cli/cli_io.h"
#include "cli/cli_text.h"
#include "flags/flag_ops.h"
#include "host/user_index.h"
#include "platform/dos_file.h"
#include "shell/console.h"

std::string HostRefusalText(HostRefusal refusal) {
  const std::string node = ShownText(DataPath.str() + "\\QMNODE.DAT");
  switch (refusal) {
    case HostRefusal::None: break;
    case HostRefusal::NoQmPath: return "QMPATH is not set: set it to the board's main directory";
    case HostRefusal::NoNodeFile: return node + " not found (or read-only): QMPATH must name the board's QM directory";
    case HostRefusal::OldBoard: return node + " is not 512 bytes: only Quillmar 3.5 or later is supported";
  }
  return {};
}

int OpenBoard() {
  if (HostRefusal refusal = CheckHost(); refusal != HostRefusal::None) {
    Refuse("board check failed: " + HostRefusalText(refusal));
    return kBoardCheck;
  }
  // Only a scratch copy can mean a clear that stopped or one under way; a
  // board without one is read at once instead of waiting for the lock.
  if (dos::OwnFileExists("QMRL.NEW")) SettleInterruptedClear();
  return kDone;
}

bool MemberOnBoard(std::string_view group_line) { return UserExists(FoldUpper(group_line.substr(0, 30))); }
