// Another user for the tests of a board that is not this user's: the child
// of a run drops root for that user just before exec, as `sudo -u` would.
#pragma once
#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace e2e {

// nobody: a user that owns nothing a test makes.
inline constexpr int kOtherUid = 65534;

// In the child about to exec: become uid, its group the same number, and
// these other groups (none by default). False when that is refused.
inline bool BecomeUser(int uid, const std::vector<gid_t>& groups = {}) {
  const auto id = static_cast<uid_t>(uid);
  return setgroups(groups.size(), groups.data()) == 0 && setgid(static_cast<gid_t>(id)) == 0 && setuid(id) == 0;
}

// Only root can run a program as another user.
inline bool CanRunAsAnotherUser() { return geteuid() == 0; }

// True when any user may reach and run path: every directory above it
// searchable by others, the file executable by others.
inline bool AnyUserMayRun(const std::filesystem::path& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
  for (std::filesystem::path dir = path.parent_path(); !dir.empty(); dir = dir.parent_path()) {
    if (stat(dir.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
    if (dir == dir.root_path()) break;
  }
  return true;
}

// The program as another user can run it: itself, or, in a checkout
// another user may not enter (a clone into a directory of mktemp -d), a copy
// in a directory of its own that anyone may enter, made once and removed
// when the tests end.
inline const std::string& ProgramForAnyUser(const std::string& program) {
  struct Copies {
    std::map<std::string, std::string> by_program;
    std::filesystem::path dir;
    ~Copies() {
      std::error_code ec;
      if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
  };
  static Copies copies;
  auto [it, added] = copies.by_program.try_emplace(program, program);
  if (!added || AnyUserMayRun(program)) return it->second;
  if (copies.dir.empty()) {
    char dir[] = "/tmp/qmprogram.XXXXXX";
    if (mkdtemp(dir) == nullptr) return it->second;
    copies.dir = dir;
    chmod(dir, 0755);
  }
  const std::filesystem::path copy = copies.dir / std::to_string(copies.by_program.size());
  std::error_code ec;
  std::filesystem::copy_file(program, copy, ec);
  if (!ec) {
    chmod(copy.c_str(), 0755);
    it->second = copy.string();
  }
  return it->second;
}

}  // namespace e2e
