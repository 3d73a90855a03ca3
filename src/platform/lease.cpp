// A write lease is refused while the file is open elsewhere, and there is no
// waiting form of it: the wait watches the file with inotify, whose close
// events wake it, and tries again (also once a second, for what inotify
// cannot see). A lease that another open breaks is told with SIGURG, which
// the program does not act on as a signal: a long step asks between its
// writes whether its lease is being broken (the opener has then waited the
// kernel's lease-break time), and lets it go before the kernel takes it.
#include "platform/lease.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

namespace {

constexpr int kRetryMs = 1000;
constexpr unsigned kWatched = IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ATTRIB;

struct Attempt {
  int fd;
  int err = 0;  // the last refusal
};

// One try; a refusal other than "open elsewhere" ends the wait too.
bool TryLease(void* context) {
  auto* attempt = static_cast<Attempt*>(context);
  if (fcntl(attempt->fd, F_SETLEASE, F_WRLCK) == 0) {
    attempt->err = 0;
    return true;
  }
  attempt->err = errno;
  return errno != EAGAIN && errno != EBUSY;
}

// The command name of a process, from /proc/PID/comm (one line). Read
// with read(2): a file stream would bring the C++ locales into the program,
// and with them some sixty more symbols for the loader to bind at every start.
std::string CommandOf(const std::string& pid) {
  char name[64];
  const int fd = open(("/proc/" + pid + "/comm").c_str(), O_RDONLY | O_CLOEXEC);
  const ssize_t got = fd < 0 ? -1 : read(fd, name, sizeof name);
  if (fd >= 0) close(fd);
  const std::string_view line(name, got > 0 ? static_cast<size_t>(got) : 0);
  const std::string_view command = line.substr(0, line.find('\n'));
  return command.empty() ? "a process" : std::string(command);
}

// Whether some descriptor of process pid is open on the file (dev, ino).
// Each descriptor is looked at relative to the listed directory, not by a
// path of its own: a board runs among hundreds of processes.
bool HoldsFile(const std::string& pid, dev_t dev, ino_t ino) {
  DIR* fds = opendir(("/proc/" + pid + "/fd").c_str());
  if (fds == nullptr) return false;
  bool holds = false;
  while (const dirent* entry = readdir(fds)) {
    struct stat st;
    if (entry->d_name[0] != '.' && fstatat(dirfd(fds), entry->d_name, &st, 0) == 0 && st.st_dev == dev &&
        st.st_ino == ino) {
      holds = true;
      break;
    }
  }
  closedir(fds);
  return holds;
}

}  // namespace

int TakeWriteLease(int fd, const std::string& host_path, const WaitHooks& hooks) {
  fcntl(fd, F_SETSIG, SIGURG);  // never the default SIGIO, which would end the program
  Attempt attempt{fd};
  if (TryLease(&attempt)) return attempt.err;
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch >= 0) inotify_add_watch(watch, host_path.c_str(), kWatched);
  const WaitEnd end = WaitUntil(TryLease, &attempt, watch, kRetryMs, hooks);
  if (watch >= 0) close(watch);
  if (end != WaitEnd::Done) {
    if (attempt.err == 0) DropLease(fd);
    return end == WaitEnd::Ended ? EINTR : ETIMEDOUT;
  }
  return attempt.err;
}

int ProbeLease(const std::string& host_path) {
  const int fd = open(host_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = fcntl(fd, F_SETLEASE, F_WRLCK) == 0 ? 0 : errno;
  if (err == EBUSY) err = EAGAIN;
  if (err == 0) DropLease(fd);
  close(fd);
  return err;
}

// While a break is under way the kernel tells the lease it is being cut
// down to, no longer a write lease.
bool LeaseBreaking(int fd) { return fcntl(fd, F_GETLEASE) != F_WRLCK; }

void DropLease(int fd) { fcntl(fd, F_SETLEASE, F_UNLCK); }

std::string FileHolders(const std::string& host_path) {
  struct stat file;
  if (stat(host_path.c_str(), &file) != 0) return {};
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return {};
  const std::string self = std::to_string(getpid());
  std::string holders;
  while (const dirent* entry = readdir(proc)) {
    const std::string pid = entry->d_name;
    if (pid.find_first_not_of("0123456789") != std::string::npos || pid == self) continue;
    if (!HoldsFile(pid, file.st_dev, file.st_ino)) continue;
    holders += (holders.empty() ? "" : "; ") + CommandOf(pid) + ", process " + pid;
  }
  closedir(proc);
  return holders;
}
