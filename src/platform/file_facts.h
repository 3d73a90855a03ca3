// What stands at a name of the board, as the sysop needs to know it when a
// file does not open as the program opens it: what kind of thing, whose, its
// mode, whether this user may write it; whether a name is the current
// directory; and for check, the board directory's owner with its groups,
// what it may do with a file of the board, and the names in a directory.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace dos {

enum class Standing { Missing, Blocked, Regular, Directory, Other };

struct FileFacts {
  Standing standing = Standing::Missing;
  std::string host_path;     // the name as this system resolves it (HostPathOf)
  std::string blocked;       // Blocked: the directory on the way this user may not enter
  const char* kind = "";     // Other: "a named pipe", "a character device", ...
  unsigned mode = 0;         // permission bits (the blocked directory's, for Blocked)
  std::string owner, group;  // their names, or numbers where the system has none
  bool read_only = false;    // no write bit at all: the DOS read-only attribute
  bool writable = false;     // its permissions let this user write it (root: any; a read-only
                             // file system counts as yes); read_only is apart from this
  bool mine = false;         // its owner (the blocked directory's, for Blocked) is this user
};

// The facts of the file a DOS name leads to, links followed; nothing is opened.
FileFacts LookAt(std::string_view name);
// True when the DOS name leads (links followed) to the current directory:
// the same device and inode.
bool IsCurrentDirectory(std::string_view name);

// The board directory's owner (the current directory's), as the board's own
// programs run: the user, its name, every group it is in (its own from
// /etc/passwd, the others from /etc/group), and the directory's group.
struct BoardUser {
  bool known = false;   // the current directory could be looked at
  bool me = false;      // this process runs as that user
  bool setgid = false;  // the directory gives what is made in it its group
  unsigned uid = 0, dir_gid = 0;
  std::string name, dir_group;
  std::vector<unsigned> groups;
};
BoardUser BoardDirectoryUser();
// A file or directory of the board, by its path from the board directory
// (links not followed), as the board's user meets it.
struct BoardUse {
  bool there = false, dir = false;
  bool usable = false;     // the board's user may read and write it (and search it, a directory)
  bool read_only = false;  // a file without any write bit: the DOS read-only attribute
  unsigned uid = 0, gid = 0, mode = 0;
  std::string owner, group;  // where not usable, their names (or numbers where the system has none), for a finding
};
BoardUse UseByBoardUser(const std::string& path, const BoardUser& user);
// True when the board's user is in group gid.
bool IsMember(const BoardUser& user, unsigned gid);
// The names in a directory (its path from the current directory), "." and
// ".." left out; none when it is not a directory that can be read.
std::vector<std::string> NamesIn(const std::string& dir);

}  // namespace dos
