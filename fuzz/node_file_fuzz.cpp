// Runs the start-up check of the board installation on a node file made from
// the input, with QMPATH and the file's name, attribute and size varied by
// the first byte: the check either returns with the user-file directory read
// from the record, or ends with status 0 after the refusal that fits. The
// check without the screen (the command line's) names that same refusal and
// leaves no file open; a read-only node file is told as such after the end.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/virtual_console.h"
#include "console/screen_board.h"
#include "core/host_setup.h"
#include "fuzz_common.h"
#include "platform/operator_notes.h"
#include "screen/check_host_setup.h"

namespace {

constexpr size_t kRecord = 512;

// What the first byte of the input asks for.
struct Setup {
  bool any_size;   // the node file is the rest verbatim, else cut or padded to 512
  bool no_qmpath;  // QMPATH is not set, or set empty
  bool empty_qmpath;
  bool read_only;     // the node file has no write permission
  bool lower_case;    // the node file is named qmnode.dat on disk
  bool trailing_sep;  // QMPATH ends with a backslash
};

Setup SetupFrom(uint8_t b) {
  return Setup{(b & 1) != 0, (b & 2) != 0, (b & 4) != 0, (b & 8) != 0, (b & 16) != 0, (b & 32) != 0};
}

// Put the node file and QMPATH in place.
void MakeBoard(const Setup& s, const std::string& node) {
  std::remove("QMNODE.DAT");
  std::remove("qmnode.dat");
  std::string name = s.lower_case ? "qmnode.dat" : "QMNODE.DAT";
  WriteScratchFile(name, node);
  if (s.read_only) chmod(name.c_str(), 0444);
  std::string qmpath = std::string(ScratchDir()) + (s.trailing_sep ? "\\" : "");
  if (s.no_qmpath)
    unsetenv("QMPATH");
  else
    setenv("QMPATH", s.empty_qmpath ? "" : qmpath.c_str(), 1);
}

// The refusal the setup calls for, as the check without the screen names it.
HostRefusal ExpectedKind(const Setup& s, size_t node_size) {
  if (s.no_qmpath || s.empty_qmpath) return HostRefusal::NoQmPath;
  if (s.read_only) return HostRefusal::NoNodeFile;
  if (node_size != kRecord) return HostRefusal::OldBoard;
  return HostRefusal::None;
}

// The refusal the setup calls for, or empty when the check must pass.
std::string ExpectedRefusal(const Setup& s, size_t node_size) {
  if (s.no_qmpath || s.empty_qmpath) return "Can't find QMPATH environment variable!!!";
  if (s.read_only) return "QMNODE.DAT Not Found!";
  if (node_size != kRecord) return "QMNODE.DAT not valid for QM 3.5! This version";
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Setup s = SetupFrom(data[0]);
  std::string node(reinterpret_cast<const char*>(data + 1), size - 1);
  if (!s.any_size) node.resize(kRecord, '\0');
  InScratchDir here;
  MakeBoard(s, node);
  VirtualConsole vc;
  std::string refusal = ExpectedRefusal(s, node.size());
  int free_fd = LowestFreeFd();
  HostRefusal kind = HostRefusal::None;
  Check(CheckHost(ScreenBoard(), kind).ok(), "the node file is read without a failure");
  TakeOperatorNotes();  // the refusal's cause, told at the end of a real run
  Check(s.trailing_sep || kind == ExpectedKind(s, node.size()), "the check without the screen names the refusal");
  Check(LowestFreeFd() == free_fd, "the check without the screen leaves no file open");
  try {
    CheckHostSetup();
  } catch (const ProcessExit& e) {
    Check(e.status == 0, "a refusal ends with status 0");
    Check(vc.out.empty(), "a refusal is no fatal report");
    const bool told = vc.err.starts_with("qmparcel: could not open ") && vc.err.find("read-only") != std::string::npos;
    Check(vc.err.empty() || told, "standard error holds at most why the node file did not open");
    Check(told == (kind == HostRefusal::NoNodeFile), "a node file refused for no write bit is told as read-only");
    Check(vc.bells == 1, "a refusal rings once");
    std::string screen = VirtualConsole::AllText();
    Check(s.trailing_sep || (!refusal.empty() && screen.find(refusal) != std::string::npos), "the refusal that fits");
    // The process would end here and the system close the node file; this one goes on.
    if (LowestFreeFd() != free_fd) {
      Check(screen.find("QMNODE.DAT not valid") != std::string::npos, "only the size refusal leaves a file open");
      close(free_fd);
    }
    Check(LowestFreeFd() == free_fd, "at most the node file was left open");
    return 0;
  }
  Check(LowestFreeFd() == free_fd, "the node file is closed");
  Check(s.trailing_sep || refusal.empty(), "the check passes only on a good board");
  Check(DataPath == std::string(ScratchDir()) + (s.trailing_sep ? "\\" : ""), "DataPath is QMPATH");
  Check(UserDataPath.view().size() <= 255, "UserDataPath fits its capacity");
  size_t len = static_cast<uint8_t>(node[18]);
  Check(UserDataPath == std::string_view(node).substr(19, len), "UserDataPath is the record's text");
  Check(vc.bells == 0 && VirtualConsole::AllText().find_first_not_of('\n') == std::string::npos,
        "a good board shows nothing");
  return 0;
}
