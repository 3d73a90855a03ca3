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

// The times a wait sleeps towards; -1 for none.
struct Times {
  int64_t start, last_try;
  bool told;
  int retry_ms, limit_ms;
  // The last ten tries, oldest first in the ring from `next`: a try is made
  // at once when the event comes, unless ten came within the last second.
  int64_t tries[kMostTriesPerSecond] = {};
  int next = 0;
};

// When the next try may be made: now, or a second after the oldest of the
// last ten.
int64_t NextTryAt(const Times& t) { return t.tries[t.next] == 0 ? 0 : t.tries[t.next] + 1000; }

void NoteTry(Times& t, int64_t now) {
  t.last_try = now;
  t.tries[t.next] = now;
  t.next = (t.next + 1) % kMostTriesPerSecond;
}

// How long to sleep: until the notice is due, the next retry or the end of
// the limit, whichever comes first, or for good.
int SleepMs(const Times& t, int64_t now) {
  int64_t until = t.retry_ms > 0 ? t.last_try + t.retry_ms : -1;
  auto sooner = [&until](int64_t at) { until = until < 0 ? at : std::min(until, at); };
  if (!t.told) sooner(t.start + kWaitNoticeMs);
  if (t.limit_ms >= 0) sooner(t.start + t.limit_ms);
  return until < 0 ? -1 : static_cast<int>(std::max<int64_t>(0, until - now));
}

// Sleep until something may have changed; wakes the keyboard's owner first
// when keys came, so a Ctrl-Break among them is noted before the next look.
void Sleep(int event_fd, int wake_fd, int sleep_ms, const WaitHooks& hooks) {
  pollfd fds[3] = {{event_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}, {hooks.keyboard_fd, POLLIN, 0}};
  if (poll(fds, 3, sleep_ms) <= 0) return;  // negative descriptors are passed over
  if (fds[1].revents != 0) DrainSignalWake();
  if ((fds[1].revents != 0 || fds[2].revents != 0) && hooks.look) hooks.look(hooks.user);
}

}  // namespace

WaitEnd WaitUntil(bool (*attempt)(void*), void* context, int event_fd, int retry_ms, const WaitHooks& hooks) {
  Times t{NowMs(), 0, false, retry_ms, hooks.limit_ms};
  // Before the first look at the signals: one noted after that look wakes the sleep.
  const int wake_fd = SignalWakeFd();
  WaitEnd end = WaitEnd::Done;
  for (;;) {
    NoteTry(t, NowMs());
    if (attempt(context)) break;
    if (event_fd >= 0) DrainEvent(event_fd);  // what came before this try is answered by it
    if (hooks.look) hooks.look(hooks.user);
    if (hooks.ending && hooks.ending(hooks.user)) {
      end = WaitEnd::Ended;
      break;
    }
    if (t.limit_ms >= 0 && NowMs() - t.start >= t.limit_ms) {
      end = WaitEnd::TimedOut;
      break;
    }
    if (!t.told && NowMs() - t.start >= kWaitNoticeMs) {
      t.told = true;
      if (hooks.notice) hooks.notice(hooks.user, true, WaitEnd::Done);
    }
    Sleep(event_fd, wake_fd, SleepMs(t, NowMs()), hooks);
    // However often the event fires, the tries keep to ten a second: the
    // event is not looked at again until a try is due (a signal or a key is).
    const int64_t pause = NextTryAt(t) - NowMs();
    if (pause > 0) Sleep(-1, wake_fd, static_cast<int>(pause), hooks);
  }
  if (t.told && hooks.notice) hooks.notice(hooks.user, false, end);
  return end;
}
