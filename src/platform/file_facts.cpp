// What stands at a name: stat(2) and access(2) over the DOS name's host path,
// owners by name from /etc/passwd and /etc/group; what the board directory's
// owner may do with a file, from the permission bits; a directory's names.
#include "platform/file_facts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/dos_file.h"
#include "platform/dos_internal.h"
#include "platform/identity.h"
#include "platform/text.h"

namespace dos {
namespace {

// What stands for an id that the account file does not name: "#id".
std::string Numbered(unsigned id) {
  std::string name(1, '#');
  name += std::to_string(id);  // not "#" + ...: GCC 12 warns falsely of an overlap there at -O3
  return name;
}

// The name of an id in an account file, else Numbered(id).
std::string NameOf(const char* database, unsigned id) { return AccountName(database, id).value_or(Numbered(id)); }

// The user's name and own group (passwd's fourth field), from its first
// entries that give them, in one reading of the file.
void TakeAccount(BoardUser& user) {
  bool named = false, grouped = false;
  ForEachAccount(kPasswdFile, [&](const std::vector<std::string_view>& f) {
    if (AccountId(f) != user.uid) return false;
    if (!named) user.name = std::string(f[0]);
    if (!grouped && f.size() >= 4) user.groups.push_back(static_cast<unsigned>(AccountNumber(f[3])));
    named = true;
    grouped = grouped || f.size() >= 4;
    return grouped;
  });
  if (!named) user.name = Numbered(user.uid);
}

// The directory's group's name and every other group whose member list
// names the user, in one reading of the file.
void TakeGroups(BoardUser& user) {
  std::optional<std::string> dir_group;
  ForEachAccount(kGroupFile, [&](const std::vector<std::string_view>& f) {
    if (!dir_group && AccountId(f) == user.dir_gid) dir_group = std::string(f[0]);
    if (f.size() < 4 || f[2].empty()) return false;
    for (const std::string_view member : SplitAt(f[3], ','))
      if (!member.empty() && member == user.name) user.groups.push_back(static_cast<unsigned>(AccountNumber(f[2])));
    return false;
  });
  user.dir_group = dir_group.value_or(Numbered(user.dir_gid));
}

// The kind of a file that is neither regular nor a directory, in words.
const char* KindWords(mode_t mode) {
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// Owner, group and mode of path into facts; false when it cannot be looked at.
bool TakeStat(const std::string& path, FileFacts& facts, struct stat& st) {
  if (stat(path.c_str(), &st) != 0) return false;
  facts.mode = st.st_mode & 07777;
  facts.owner = NameOf(kPasswdFile, st.st_uid);
  facts.group = NameOf(kGroupFile, st.st_gid);
  facts.mine = st.st_uid == geteuid();
  return true;
}

// This user may write path (by its mode and who asks; root may write anything
// that has a write bit). A read-only file system says no to everyone alike.
bool MayWrite(const std::string& path) {
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 || errno == EROFS;
}

}  // namespace

FileFacts LookAt(std::string_view name) {
  FileFacts facts;
  facts.host_path = HostPathOf(name);
  std::string path;
  struct stat st;
  if (internal::Resolve(name, path, facts.blocked) == kAccessDenied) {
    facts.standing = Standing::Blocked;
    TakeStat(facts.blocked, facts, st);
    return facts;
  }
  if (path.empty() || !TakeStat(path, facts, st)) return facts;
  facts.standing = S_ISREG(st.st_mode)   ? Standing::Regular
                   : S_ISDIR(st.st_mode) ? Standing::Directory
                                         : Standing::Other;
  if (facts.standing == Standing::Other) facts.kind = KindWords(st.st_mode);
  facts.read_only = internal::IsReadOnlyMode(st.st_mode);
  facts.writable = MayWrite(path);
  return facts;
}

bool IsCurrentDirectory(std::string_view name) {
  std::string path;
  struct stat there, here;
  if (ResolveName(name, path) != kOk || stat(path.empty() ? "." : path.c_str(), &there) != 0) return false;
  return stat(".", &here) == 0 && there.st_dev == here.st_dev && there.st_ino == here.st_ino;
}

BoardUser BoardDirectoryUser() {
  BoardUser user;
  struct stat st;
  if (stat(".", &st) != 0) return user;
  user.known = true;
  user.uid = st.st_uid;
  user.dir_gid = st.st_gid;
  user.me = geteuid() == st.st_uid;
  user.setgid = (st.st_mode & S_ISGID) != 0;
  TakeAccount(user);
  TakeGroups(user);
  return user;
}

bool IsMember(const BoardUser& user, unsigned gid) {
  return std::find(user.groups.begin(), user.groups.end(), gid) != user.groups.end();
}

// Judged by the permission bits alone, as the kernel judges an open: the
// owner's bits for the owner, the group's for a member, the others' else;
// root may do anything (a file without write bits is the read-only
// attribute, which binds root too, and is told apart).
BoardUse UseByBoardUser(const std::string& path, const BoardUser& user) {
  BoardUse use;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return use;
  use.there = true;
  use.dir = S_ISDIR(st.st_mode);
  use.uid = st.st_uid;
  use.gid = st.st_gid;
  use.mode = st.st_mode & 07777;
  use.read_only = !use.dir && internal::IsReadOnlyMode(st.st_mode);
  const unsigned bits = st.st_uid == user.uid       ? (use.mode >> 6) & 7
                        : IsMember(user, st.st_gid) ? (use.mode >> 3) & 7
                                                    : use.mode & 7;
  const unsigned needed = use.dir ? 7 : 6;
  use.usable = user.uid == 0 || (bits & needed) == needed;
  if (!use.usable) {  // the names go only into a finding's words
    use.owner = NameOf(kPasswdFile, st.st_uid);
    use.group = NameOf(kGroupFile, st.st_gid);
  }
  return use;
}

std::vector<std::string> NamesIn(const std::string& dir) {
  std::vector<std::string> names;
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  DIR* listing = fd >= 0 ? fdopendir(fd) : nullptr;
  if (listing == nullptr) {
    if (fd >= 0) close(fd);
    return names;
  }
  while (const dirent* entry = readdir(listing))
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
  closedir(listing);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace dos
