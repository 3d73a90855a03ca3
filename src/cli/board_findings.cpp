// Findings about the places of the board's files: each told in the words
// that fit its cause, with the paths as this system resolves them. Nothing
// that is not a regular file is ever opened (a named pipe would never answer).
#include "cli/board_findings.h"

#include "cli/access_words.h"
#include "cli/board.h"
#include "cli/cli_board.h"
#include "cli/cli_text.h"
#include "core/host_setup.h"
#include "platform/dos_file.h"
#include "platform/file_facts.h"
#include "platform/work_dir.h"

namespace {

constexpr const char* kAddFails = "adding a flag for one user fails (it is opened for reading and writing, as on DOS)";

// A user index whose name the 79 characters cut: A opens another name.
void TellCutIndex(const std::string& index, Findings& findings) {
  findings.push_back("QMNODE.DAT's user-file directory and QMUSERS.PTR make " + std::to_string(index.size()) +
                     " characters, and every name is cut to " + std::to_string(dos::kMaxNameLength) +
                     " as DOS did: adding a flag for one user opens " + ShownText(dos::HostPathOf(index)) +
                     "; a user-file directory named through a drive letter (C:\\...) keeps it short");
}

}  // namespace

void CheckWorkingDirectory(Findings& findings) {
  const std::string cwd = CurrentDirectoryPath();
  const std::string here = "the current directory, " + ShownText(cwd.empty() ? "." : cwd);
  if (!DataPath.empty() && dos::LookAt(DataPath.view()).standing == dos::Standing::Directory &&
      !dos::IsCurrentDirectory(DataPath.view()))
    findings.push_back(ElsewhereWords() + ": every other command refuses to work here");
  const dos::FileFacts facts = dos::LookAt(".");
  if (facts.standing == dos::Standing::Directory && !facts.writable)
    findings.push_back(here + ", is not yours to write (" + Ownership(facts.owner, facts.group, facts.mode) +
                       "): clearing, deleting, creating and "
                       "purging groups fail, and adding where there is no QMRL.LST yet; " +
                       OtherUserAdvice(facts));
}

bool CheckUserIndexFile(const std::string& index, Findings& findings) {
  if (index.size() > dos::kMaxNameLength) {
    TellCutIndex(index, findings);
    return false;
  }
  const dos::FileFacts facts = dos::LookAt(index);
  if (facts.standing == dos::Standing::Other || facts.standing == dos::Standing::Directory) {
    findings.push_back(ShownPath(index) + " is " + (facts.kind[0] != '\0' ? facts.kind : "a directory") +
                       ", not a file: adding a flag for one user fails");
    return false;
  }
  dos::File file;  // the board's file: opened as A opens it, a link allowed
  if (const int code = dos::Open(file, index, dos::Access::ReadWrite, 31); code != dos::kOk) {
    findings.push_back(OpenFailureWords(index, code, kAddFails, "adding a flag for one user fails"));
    return false;
  }
  CliMust(dos::Close(file), Site{Subsystem::Shell, 0x49});
  return true;
}
