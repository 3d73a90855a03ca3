// The board's own programs (the DOS software under its emulator) run as the
// board directory's owner, so a file they cannot open for reading and
// writing is an error 5 there, whoever made it; each finding names the file
// as it stands and the one command that mends it.
#include "cli/sharing_findings.h"

#include <cstring>
#include <map>

#include "cli/access_words.h"
#include "cli/cli_text.h"
#include "core/group_file.h"
#include "platform/dos_file.h"
#include "platform/file_facts.h"
#include "platform/lock_file.h"
#include "platform/work_dir.h"

namespace {

// The command that lets the board's user read and write path: its own
// permission bits where it owns it, the group's where it is in the file's
// group, the board directory's group where it is in that one (with the
// directory's set-group-id bit, new files take that group by themselves),
// else the file given to it.
std::string MendCommand(const dos::BoardUse& use, const dos::BoardUser& user, const std::string& path) {
  const std::string bits = use.dir ? "rwx" : "rw";
  if (use.uid == user.uid) return "chmod u+" + bits + " " + path;
  if (dos::IsMember(user, use.gid)) return "chmod g+" + bits + " " + path;
  if (!dos::IsMember(user, user.dir_gid)) return "chown " + ShownText(user.name) + " " + path + " (as root)";
  std::string command = "chgrp " + ShownText(user.dir_group) + " " + path;
  const unsigned needed = use.dir ? 070 : 060;
  if ((use.mode & needed) != needed) command += " && chmod g+" + bits + " " + path;
  if (!user.setgid)
    command += "; chmod g+s " + ShownText(CurrentDirectoryPath()) + " gives the files made there its group";
  return command;
}

// The program's own files of the board as the file layer finds them.
std::vector<std::string> OwnFileNames() {
  std::vector<std::string> names = {"QMRL.LST", "QMRL.BAK"};
  for (char group = '1'; group <= '5'; ++group) names.push_back(GroupFileName(group));
  return names;
}

void CheckOwnFile(const std::string& name, const dos::BoardUser& user, Findings& findings) {
  const std::string path = WholePath(dos::HostPathOf(name));  // the commands work from any directory (-C)
  const dos::BoardUse use = dos::UseByBoardUser(path, user);
  // What this user cannot write of the list and its backup is told by the
  // list's own findings; a read-only file is the sysop's choice.
  const bool told = user.me && (name == "QMRL.LST" || name == "QMRL.BAK");
  if (!use.there || use.dir || use.usable || use.read_only || told) return;
  findings.push_back(ShownText(path) + " is not open to the board's user " + ShownText(user.name) +
                     " for reading and writing (" + Ownership(use.owner, use.group, use.mode) +
                     "): the board's programs, which run as " + ShownText(user.name) + ", get error 5 on it; " +
                     MendCommand(use, user, ShownText(path)));
}

// The directories and files under .qmparcel, the directory first.
std::vector<std::string> OwnDirectoryPaths() {
  std::vector<std::string> paths = {kLockDirName, kLockFileName, std::string(kLockDirName) + "/history"};
  for (const std::string& name : dos::NamesIn(paths.back())) paths.push_back(paths[2] + "/" + name);
  return paths;
}

// What of .qmparcel the board's user cannot use, in one finding however
// many snapshots there are: how many, who made them, the first of them.
void CheckOwnDirectory(const dos::BoardUser& user, Findings& findings) {
  std::map<std::string, int> makers;  // who made what the board's user cannot use, and how much
  std::string first, who;
  int count = 0;
  for (const std::string& path : OwnDirectoryPaths()) {
    const dos::BoardUse use = dos::UseByBoardUser(path, user);
    if (!use.there || use.usable) continue;
    ++makers[use.owner];
    ++count;
    if (first.empty()) first = ShownText(WholePath(path)) + " (" + Ownership(use.owner, use.group, use.mode) + ")";
  }
  if (count == 0) return;
  for (const auto& [maker, made] : makers)
    who += (who.empty() ? "" : ", ") + ShownText(maker) + " (" + std::to_string(made) + ")";
  const std::string place = ShownText(WholePath(kLockDirName));
  findings.push_back(place + " (the board lock and the history) holds " + std::to_string(count) +
                     (count == 1 ? " file or directory" : " files and directories") + " that the board's user " +
                     ShownText(user.name) + " cannot read and write, made by " + who + "; the first is " + first +
                     ": that user's changes are refused or go unrecorded; chown -R " + ShownText(user.name) + ":" +
                     ShownText(user.dir_group) + " " + place + " (as root)");
}

// The words for a mount that keeps the lock on this machine (or, for SMB,
// carries it only through the server), from the start that names it.
const char kLost[] =
    ", so copies of qmparcel on two machines can lose each other's entries; run it on one machine "
    "only, or ";

std::optional<std::string> NfsWords(const Mount& mount, const std::string& where) {
  for (const char* local : {"nolock", "local_lock=all", "local_lock=posix"})
    if (HasOption(mount.options, local))
      return where + ", mounted with " + local + ": the board lock stays on this machine" + kLost +
             "mount it without " + local + " (with the lock manager running)";
  return std::nullopt;
}

std::string SmbWords(const Mount& mount, const std::string& where) {
  if (HasOption(mount.options, "nobrl"))
    return where + ", mounted with nobrl: the board lock stays on this machine" + kLost + "mount it without nobrl";
  return where +
         ": the board lock reaches other machines only as the server's byte-range lock, so only copies "
         "that reach the board through this share wait for each other (and copies on the server where "
         "Samba maps those locks to its own, its posix locking); run every copy through the share";
}

}  // namespace

void CheckBoardUserAccess(Findings& findings) {
  const dos::BoardUser user = dos::BoardDirectoryUser();
  if (!user.known) return;
  for (const std::string& name : OwnFileNames()) CheckOwnFile(name, user, findings);
  CheckOwnDirectory(user, findings);
}

void TellUnleased(const Unleased& files, Findings& findings) {
  std::map<int, std::string> by_reason;
  std::string owner;  // of the first file this user may not lease as it is not theirs
  for (const auto& [name, err] : files) {
    const bool not_theirs = err == EPERM || err == EACCES;
    if (not_theirs && owner.empty()) owner = ShownText(dos::LookAt(name).owner);
    std::string& names = by_reason[not_theirs ? EACCES : err];
    names += (names.empty() ? "" : ", ") + ShownText(name);
  }
  for (const auto& [err, names] : by_reason) {
    const std::string unwatched =
        ": a change does not wait for a DOS program that has them open, so one that "
        "rewrites a file as it closes it can drop what was added meanwhile";
    if (err == EACCES)
      findings.push_back(names + " cannot be leased by this user, who does not own them" + unwatched +
                         "; run qmparcel as their owner (sudo -u " + owner + " -i) or as root");
    else
      findings.push_back(names + " cannot be leased here (" + std::strerror(err) + ")" + unwatched +
                         "; change the board while its DOS programs are not running");
  }
}

std::optional<std::string> LockReachWords(const std::string& table, const std::string& board) {
  const std::optional<Mount> mount = MountHolding(table, board);
  if (!mount) return std::nullopt;
  const std::string where = "the board directory " + ShownText(board) + " is on " + ShownText(mount->source) + " (" +
                            ShownText(mount->type) + " on " + ShownText(mount->point) + ")";
  const std::string& type = mount->type;
  if (type == "nfs" || type == "nfs4") return NfsWords(*mount, where);
  if (type == "cifs" || type == "smb3" || type == "smbfs") return SmbWords(*mount, where);
  if (type == "fuse.sshfs")
    return where + ": sshfs keeps the board lock on this machine, the server never sees it" + kLost +
           "share the board through NFS or SMB instead";
  if (type == "fuse" || type.starts_with("fuse."))
    return where + ": a FUSE file system keeps the board lock on this machine unless it carries locks itself" + kLost +
           "make sure it carries them";
  return std::nullopt;
}

void CheckLockReach(Findings& findings, const char* table_path) {
  const std::string board = CurrentDirectoryPath();
  if (board.empty()) return;
  if (std::optional<std::string> words = LockReachWords(ReadMountTable(table_path), board)) findings.push_back(*words);
}
