// The one waiting loop of the program's file work: poll(2) over the event
// that ends the wait, the signals' wake pipe and the keyboard, so a wait of
// any length costs a handful of wake-ups and no polling of its own.
#include "platform/wait.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/signals.h"

namespace {

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Read whatever the event descriptor holds, so it does not wake the next poll.
void DrainEvent(int fd) {
  char bytes[4096];
  while (read(fd, bytes, sizeof bytes) > 0) {
  }
}

// How long to sleep: until the notice is due, or the next retry, or for good.
int SleepMs(int64_t start, bool told, int retry_ms) {
  int sleep = retry_ms > 0 ? retry_ms : -1;
  if (!told) {
    const int to_notice = static_cast<int>(std::max<int64_t>(0, start + kWaitNoticeMs - NowMs()));
    sleep = sleep < 0 ? to_notice : std::min(sleep, to_notice);
  }
  return sleep;
}

// Sleep until something may have changed; wakes the keyboard's owner first
// when keys came, so a Ctrl-Break among them is noted before the next look.
void Sleep(int event_fd, int wake_fd, int sleep_ms, const WaitHooks& hooks) {
  pollfd fds[3] = {{event_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}, {hooks.keyboard_fd, POLLIN, 0}};
  if (poll(fds, 3, sleep_ms) <= 0) return;  // negative descriptors are passed over
  if (fds[0].revents != 0) DrainEvent(event_fd);
  if (fds[1].revents != 0) DrainSignalWake();
  if ((fds[1].revents != 0 || fds[2].revents != 0) && hooks.look) hooks.look(hooks.user);
}

}  // namespace

WaitEnd WaitUntil(bool (*attempt)(void*), void* context, int event_fd, int retry_ms, const WaitHooks& hooks) {
  const int64_t start = NowMs();
  // Before the first look at the signals: one noted after that look wakes the sleep.
  const int wake_fd = SignalWakeFd();
  bool told = false;
  WaitEnd end = WaitEnd::Done;
  while (!attempt(context)) {
    if (hooks.look) hooks.look(hooks.user);
    if (hooks.ending && hooks.ending(hooks.user)) {
      end = WaitEnd::Ended;
      break;
    }
    if (!told && NowMs() - start >= kWaitNoticeMs) {
      told = true;
      if (hooks.notice) hooks.notice(hooks.user, true);
      continue;
    }
    Sleep(event_fd, wake_fd, SleepMs(start, told, retry_ms), hooks);
  }
  if (told && hooks.notice) hooks.notice(hooks.user, false);
  return end;
}
