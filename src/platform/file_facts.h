// What stands at a name of the board, as the sysop needs to know it when a
// file does not open as the program opens it: what kind of thing, whose, its
// mode, whether this user may write it; and whether a name is the current
// directory.
#pragma once
#include <string>
#include <string_view>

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

}  // namespace dos
