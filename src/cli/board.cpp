// The host check and the start-up settling for the command line (the
// screen's four start-up refusals become one line and status 3), and the
// group files as the commands read them.
#include "cli/board.h"

#include "cli/access_words.h"
#include "cli/cli_board.h"
#include "cli/cli_io.h"
#include "cli/cli_text.h"
#include "core/group_file.h"
#include "core/settle.h"
#include "platform/dos_file.h"
#include "platform/operator_notes.h"

namespace {

// Why the node file did not open, from the failure of its open. When QMPATH
// is a DOS path on a drive that nothing maps, that is said: the screen's
// words would send the operator looking for a file that is there.
std::string NodeFileRefusal() {
  if (const std::string unmapped = UnmappedDriveWords("QMPATH", DataPath.view()); !unmapped.empty())
    return ShownText(NodeFileName()) + " not found: " + unmapped;
  std::string missing = "QMPATH must name the board's QM directory";
  if (NodeFileName().size() > dos::kMaxNameLength)
    missing +=
        "; a shorter QMPATH keeps the name whole (a drive letter mapped to the board: QMPATH=Q:\\ and "
        "QMPARCEL_DRIVE_Q=" +
        ShownText(DataPath.view()) + ")";
  return OpenFailureWords(NodeFileName(), dos::LastFailure().code, "it is opened for reading and writing, as on DOS",
                          missing);
}

}  // namespace

std::string ElsewhereWords() {
  const std::string board = ShownText(BoardDirectoryPath());
  return "the current directory, " + ShownText(WorkingDirectoryPath()) + ", is not the board's directory " + board +
         " (QMPATH), where the board reads the flag list and the group files; cd " + board + " first, or use -C " +
         board;
}

std::string HostRefusalText(HostRefusal refusal) {
  switch (refusal) {
    case HostRefusal::None: break;
    case HostRefusal::NoQmPath: return "QMPATH is not set: set it to the board's main directory";
    case HostRefusal::NoNodeFile: return NodeFileRefusal();
    case HostRefusal::OldBoard:
      return ShownPath(NodeFileName()) + " is not 512 bytes: only Quillmar 3.5 or later is supported";
    case HostRefusal::NotBoardDirectory: return ElsewhereWords();
  }
  return {};
}

int OpenBoard() {
  HostRefusal refusal = HostRefusal::None;
  CliEndUnlessDone(CheckHost(CliBoard(), refusal));
  if (refusal != HostRefusal::None) {
    TakeOperatorNotes();  // the refusal's own line tells the cause
    Refuse("board check failed: " + HostRefusalText(refusal));
    return kBoardCheck;
  }
  CliEndUnlessDone(SettleAtStart(CliBoard()));  // waits for the lock only when there is something to settle
  return kDone;
}

bool ReadGroupOrRefuse(char group, size_t capacity, std::string_view command, std::vector<std::string>& lines) {
  int code = 0;
  CliEndUnlessDone(ReadGroupNames(CliBoard(), group, capacity, lines, code));
  if (code == dos::kOk) return true;
  if (code != dos::kFileNotFound) CliMust(code, Site{Subsystem::Shell, 0x48});
  Refuse(std::string(command) + " refused: " + GroupFileName(group) + " not found");
  return false;
}
