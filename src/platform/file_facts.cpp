// What stands at a name: stat(2) and access(2) over the DOS name's host path,
// owners by name from /etc/passwd and /etc/group.
#include "platform/file_facts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos_file.h"
#include "platform/dos_internal.h"

namespace dos {
namespace {

// The name of an id in a database of the passwd form ("name:x:id:..."), read
// directly: the program is linked statically, where the C library's look-ups
// would need its shared modules. "#id" when the file does not name it.
std::string NameOf(const char* database, unsigned id) {
  std::FILE* file = std::fopen(database, "re");
  std::string name(1, '#');
  name += std::to_string(id);  // not "#" + ...: GCC 12 warns falsely of an overlap there at -O3
  if (file == nullptr) return name;
  char* line = nullptr;
  size_t capacity = 0;
  while (getline(&line, &capacity, file) > 0) {
    char* first = std::strchr(line, ':');
    char* second = first != nullptr ? std::strchr(first + 1, ':') : nullptr;
    if (second == nullptr || second[1] == ':' || std::strtoul(second + 1, nullptr, 10) != id) continue;
    name.assign(line, first);
    break;
  }
  std::free(line);
  std::fclose(file);
  return name;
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
  facts.owner = NameOf("/etc/passwd", st.st_uid);
  facts.group = NameOf("/etc/group", st.st_gid);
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

}  // namespace dos
