// Open-file-description locks (F_OFD_SETLK) where the file system takes
// them, else classic record locks (F_SETLK; an SMB mount refuses the
// others). A classic lock is the process's and goes with the close of any
// descriptor of the file, so the lock file is opened once per process and
// never a second time while it is held.
//
// A lock cannot be waited for in poll(2), so a wait runs in a helper thread
// that sleeps in the blocking F_OFD_SETLKW or F_SETLKW and writes an eventfd
// when it returns; the program meanwhile sleeps in the one waiting loop
// (wait.h), where signals and typed keys reach it. A wait that is ended
// interrupts the helper with SIGURG, sent to that thread alone. The same
// signal tells of a broken lease (lease.cpp), which nothing acts on as a
// signal: the handler does nothing for either, and the helper, interrupted
// without being asked to stop, waits again. Neither is taken for the other.
#include "platform/lock_file.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "platform/dos_internal.h"

namespace {

constexpr int kInterruptSignal = SIGURG;
constexpr const char kLockName[] = "lock";

int Base(int board_dir) { return board_dir >= 0 ? board_dir : AT_FDCWD; }

// .qmparcel opened, made first (with the board's owners) when make says so
// and it is missing; its making is put on disk through the board directory.
int OpenLockDir(int board_dir, bool make) {
  int fd = -1;
  bool made = false;
  if (const int err = private_dir::internal::OpenDir(Base(board_dir), kLockDirName, make, fd, made); err != 0) {
    errno = err;
    return -1;
  }
  if (made && board_dir >= 0) fsync(board_dir);
  return fd;
}

// The lock file of dir, made when make says so and it is missing.
int OpenLock(int dir, bool make) {
  return private_dir::internal::OpenRegular(dir, kLockName, O_RDWR | (make ? O_CREAT : 0), 0666);
}

// The whole file, from its first byte to any end.
struct flock WholeFile(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return lock;
}

// Which lock a file system takes: the open file description's, or where it
// refuses that kind, the classic one.
struct LockKind {
  int try_cmd, wait_cmd;
};
constexpr LockKind kOfd{F_OFD_SETLK, F_OFD_SETLKW};
constexpr LockKind kClassic{F_SETLK, F_SETLKW};

bool Refused(int err) { return err == EINVAL || err == EOPNOTSUPP; }
bool HeldElsewhere(int err) { return err == EAGAIN || err == EACCES; }

// One try with cmd: 0 or errno.
int Try(int fd, int cmd, short type) {
  struct flock lock = WholeFile(type);
  return fcntl(fd, cmd, &lock) == 0 ? 0 : errno;
}

// One try without waiting, the kind that works chosen: 0, or errno with kind
// the one the file system took (EAGAIN or EACCES: another holds it).
int TryEither(int fd, const LockKind*& kind) {
  kind = &kOfd;
  int err = Try(fd, kOfd.try_cmd, F_WRLCK);
  if (!Refused(err)) return err;
  kind = &kClassic;
  return Try(fd, kClassic.try_cmd, F_WRLCK);
}

// A handler that does nothing: the signal is sent only to make the
// helper's wait return with EINTR.
extern "C" void OnInterrupt(int) {}

// The handler, without SA_RESTART, installed before the first helper runs.
void InstallInterrupt() {
  static const bool installed = [] {
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    return sigaction(kInterruptSignal, &sa, nullptr) == 0;
  }();
  (void)installed;
}

// The helper's side: a blocking wait for the lock, given up only when asked.
struct Waiter {
  int fd;
  int wait_cmd;
  int event;
  std::atomic<bool> stop{false};
  std::atomic<int> result{-1};  // -1 while the wait has not returned for good

  void Run() {
    int r = 0;
    for (;;) {
      struct flock lock = WholeFile(F_WRLCK);
      if (fcntl(fd, wait_cmd, &lock) == 0) break;
      if (errno != EINTR || stop) {
        r = errno;
        break;
      }
    }
    result = r;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(event, &one, sizeof one);
  }
};

bool HelperDone(void* context) { return static_cast<Waiter*>(context)->result >= 0; }

// End the helper: interrupt its wait until it has returned (a signal sent
// just before it enters fcntl would be lost, so it is sent again).
void StopHelper(Waiter& waiter, std::thread& helper) {
  waiter.stop = true;
  while (waiter.result < 0) {
    pthread_kill(helper.native_handle(), kInterruptSignal);
    pollfd pfd{waiter.event, POLLIN, 0};
    poll(&pfd, 1, 10);
  }
  helper.join();
}

// Whether the lock file could be made where it is not there yet: 0, or why not.
int MakeTrouble(const char*& part) {
  struct stat st;
  if (fstatat(AT_FDCWD, kLockDirName, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    part = kLockDirName;
    return faccessat(AT_FDCWD, ".", W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
  }
  if (!S_ISDIR(st.st_mode)) {
    part = kLockDirName;
    return S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR;
  }
  part = kLockFileName;
  return faccessat(AT_FDCWD, kLockDirName, W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

}  // namespace

int OpenBoardDirectory() { return open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

int OpenLockFile(int board_dir, bool make, const char*& part) {
  part = kLockDirName;
  const int dir = OpenLockDir(board_dir, make);
  if (dir < 0) return -1;
  part = kLockFileName;
  const int fd = OpenLock(dir, make);
  const int err = errno;
  close(dir);
  errno = err;
  return fd;
}

bool LockFileStillNamed(int board_dir, int fd) {
  struct stat named, held;
  return fstatat(Base(board_dir), kLockFileName, &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &held) == 0 &&
         named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

bool ReadOnlyBoard(int board_dir) {
  struct statvfs vfs;
  const int done = board_dir >= 0 ? fstatvfs(board_dir, &vfs) : statvfs(".", &vfs);
  return done == 0 && (vfs.f_flag & ST_RDONLY) != 0;
}

int LockFile(int fd, const WaitHooks& hooks) {
  const LockKind* kind = nullptr;
  const int first = TryEither(fd, kind);
  if (first == 0) return 0;
  if (!HeldElsewhere(first) && first != EINTR) return first;
  InstallInterrupt();
  Waiter waiter{fd, kind->wait_cmd, eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
  if (waiter.event < 0) return errno;
  std::thread helper(&Waiter::Run, &waiter);
  const WaitEnd end = WaitUntil(HelperDone, &waiter, waiter.event, -1, hooks);
  if (end != WaitEnd::Done)
    StopHelper(waiter, helper);
  else
    helper.join();
  close(waiter.event);
  if (end == WaitEnd::Done) return waiter.result;
  if (waiter.result == 0) Try(fd, kind->try_cmd, F_UNLCK);  // it came just as the wait was ended
  return end == WaitEnd::Ended ? EINTR : ETIMEDOUT;
}

void CloseLockDescriptor(int fd) {
  if (fd >= 0) close(fd);
}

// Nothing is changed on a read-only board, so no lock is missed there.
int ProbeLockFile(const char*& part) {
  const int fd = OpenLockFile(-1, false, part);
  const int trouble = fd >= 0 ? 0 : errno == ENOENT ? MakeTrouble(part) : errno;
  if (fd < 0) return trouble == EROFS && ReadOnlyBoard(-1) ? 0 : trouble;
  struct flock lock = WholeFile(F_WRLCK);
  int err = fcntl(fd, F_OFD_GETLK, &lock) == 0 ? 0 : errno;
  if (Refused(err)) {
    lock = WholeFile(F_WRLCK);
    err = fcntl(fd, F_GETLK, &lock) == 0 ? 0 : errno;
  }
  close(fd);
  return err;
}
