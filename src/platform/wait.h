// Waiting without spinning for another process to let go of something: the
// wait sleeps until an event descriptor, a signal or a typed key wakes it,
// and tells a wait of about a second once.
#pragma once

// How a wait ended: what it waited for came (Done), hooks.ending ended it
// (Ended), or hooks.limit_ms ran out (TimedOut).
enum class WaitEnd { Done, Ended, TimedOut };

// What a wait needs from the one who waits.
struct WaitHooks {
  void* user = nullptr;
  // Told with true once the wait has lasted about a second, and with false
  // when such a wait is over, with how it ended. May be null.
  void (*notice)(void* user, bool waiting, WaitEnd end) = nullptr;
  // Readable when keys have been typed (-1: no keyboard), and what takes
  // them in, so that a Ctrl-Break among them is noted. look may be null.
  int keyboard_fd = -1;
  void (*look)(void* user) = nullptr;
  // True when the wait is to end with nothing done: an ending signal or a
  // Ctrl-Break has been noted. May be null (the wait never ends early).
  bool (*ending)(void* user) = nullptr;
  // How long the wait may last before it gives up (TimedOut); -1: for ever.
  int limit_ms = -1;
};

// Wait until attempt(context) says yes. The wait sleeps in poll(2) on
// event_fd (read empty after each try that failed, so what came before a try
// is answered by it; -1 for none), the signals' wake descriptor and the
// keyboard; retry_ms > 0 tries again at least that often as well, and never
// more than kMostTriesPerSecond times in a second, however often the event
// fires (another program opening and closing a file in a tight loop).
// Ended when hooks.ending said so first; TimedOut once hooks.limit_ms passed.
WaitEnd WaitUntil(bool (*attempt)(void* context), void* context, int event_fd, int retry_ms, const WaitHooks& hooks);

// About how long a wait lasts before it is told.
constexpr int kWaitNoticeMs = 1000;
// The most tries, and so wake-ups, a wait makes in any one second.
constexpr int kMostTriesPerSecond = 10;
