// Another user for the tests of a board that is not this user's: the child
// of a run drops root for that user just before exec, as `sudo -u` would.
#pragma once
#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

namespace e2e {

// nobody: a user that owns nothing a test makes.
inline constexpr int kOtherUid = 65534;

// In the child about to exec: become uid, its group the same number, no
// other groups. False when that is refused.
inline bool BecomeUser(int uid) {
  const auto id = static_cast<uid_t>(uid);
  return setgroups(0, nullptr) == 0 && setgid(static_cast<gid_t>(id)) == 0 && setuid(id) == 0;
}

// Only root can run a program as another user.
inline bool CanRunAsAnotherUser() { return geteuid() == 0; }

}  // namespace e2e
