// flock(2) cannot be polled, so a wait for it runs in a helper thread that
// sleeps in a blocking flock and writes an eventfd when it returns; the
// program meanwhile sleeps in the one waiting loop (wait.h), where signals
// and typed keys reach it. A wait that is ended interrupts the helper with
// SIGURG, which nothing else in the program uses.
#include "platform/dir_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace {

constexpr int kInterruptSignal = SIGURG;

// A handler that does nothing: the signal is sent only to make the
// helper's flock return with EINTR.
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

// The helper's side: a blocking flock, given up only when asked.
struct Waiter {
  int fd;
  int event;
  std::atomic<bool> stop{false};
  std::atomic<int> result{-1};  // -1 while flock has not returned for good

  void Run() {
    int r = 0;
    while (flock(fd, LOCK_EX) != 0) {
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

// End the helper: interrupt its flock until it has returned (a signal sent
// just before it enters flock would be lost, so it is sent again).
void StopHelper(Waiter& waiter, std::thread& helper) {
  waiter.stop = true;
  while (waiter.result < 0) {
    pthread_kill(helper.native_handle(), kInterruptSignal);
    pollfd pfd{waiter.event, POLLIN, 0};
    poll(&pfd, 1, 10);
  }
  helper.join();
}

}  // namespace

int OpenCurrentDirectory() { return open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

int LockDirectory(int fd, const WaitHooks& hooks) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
  if (errno != EWOULDBLOCK && errno != EINTR) return errno;
  InstallInterrupt();
  Waiter waiter{fd, eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
  if (waiter.event < 0) return errno;
  std::thread helper(&Waiter::Run, &waiter);
  const WaitEnd end = WaitUntil(HelperDone, &waiter, waiter.event, -1, hooks);
  if (end != WaitEnd::Done) StopHelper(waiter, helper);
  else helper.join();
  close(waiter.event);
  if (end == WaitEnd::Done) return waiter.result;
  if (waiter.result == 0) flock(fd, LOCK_UN);  // it came just as the wait was ended
  return end == WaitEnd::Ended ? EINTR : ETIMEDOUT;
}

int ProbeDirectoryLock() {
  const int fd = OpenCurrentDirectory();
  if (fd < 0) return errno;
  int err = flock(fd, LOCK_SH | LOCK_NB) == 0 ? 0 : errno;
  if (err == EWOULDBLOCK) err = 0;  // held by another copy: it can be locked
  close(fd);
  return err;
}
