// Preloaded into the program by the end-to-end tests: it stops the process
// (SIGSTOP) at one chosen moment so a test can look at the files there, let a
// second copy run against them, or kill it exactly at that point. The moment
// comes from QMTEST_STOP: "rename-to:NAME" stops right after a rename whose
// target is NAME, "lock:N" right after the N-th exclusive lock taken.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The moment asked for, read once.
struct StopPlan {
  std::string event;  // "rename-to" or "lock"
  std::string arg;
  int locks_seen = 0;
  StopPlan() {
    const char* plan = std::getenv("QMTEST_STOP");
    if (plan == nullptr) return;
    std::string text(plan);
    size_t colon = text.find(':');
    event = text.substr(0, colon);
    if (colon != std::string::npos) arg = text.substr(colon + 1);
  }
};

StopPlan& Plan() {
  static StopPlan plan;
  return plan;
}

// The last component of a path.
const char* BaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

void AfterRename(long result, const char* target) {
  if (result == 0 && target != nullptr && Plan().event == "rename-to" && Plan().arg == BaseName(target))
    raise(SIGSTOP);
}

void AfterExclusiveLock(long result) {
  if (result != 0 || Plan().event != "lock") return;
  int wanted = Plan().arg.empty() ? 1 : std::atoi(Plan().arg.c_str());
  if (++Plan().locks_seen == wanted) raise(SIGSTOP);
}

template <typename Fn>
Fn Next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// One fcntl call forwarded to the real one named; record locks noted.
int Fcntl(const char* name, int fd, int cmd, void* arg) {
  auto real = Next<int (*)(int, int, ...)>(name);
  int result = real(fd, cmd, arg);
  bool locking = cmd == F_SETLK || cmd == F_SETLKW;
#ifdef F_OFD_SETLK
  locking = locking || cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW;
#endif
  if (locking && static_cast<struct flock*>(arg)->l_type == F_WRLCK) AfterExclusiveLock(result);
  return result;
}

}  // namespace

extern "C" {

// The program renames through the raw system call to ask for no-replace.
long syscall(long number, ...) {
  va_list ap;
  va_start(ap, number);
  long a[6];
  for (long& x : a) x = va_arg(ap, long);
  va_end(ap);
  static auto real = Next<long (*)(long, ...)>("syscall");
  long result = real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
#ifdef SYS_renameat2
  if (number == SYS_renameat2) AfterRename(result, reinterpret_cast<const char*>(a[3]));
#endif
  return result;
}

int rename(const char* from, const char* to) {
  static auto real = Next<int (*)(const char*, const char*)>("rename");
  int result = real(from, to);
  AfterRename(result, to);
  return result;
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  static auto real = Next<int (*)(int, const char*, int, const char*)>("renameat");
  int result = real(from_dir, from, to_dir, to);
  AfterRename(result, to);
  return result;
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
  static auto real = Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  int result = real(from_dir, from, to_dir, to, flags);
  AfterRename(result, to);
  return result;
}

// Where no-replace renames are missing the program links and unlinks; the
// link is the moment the target appears.
int link(const char* from, const char* to) {
  static auto real = Next<int (*)(const char*, const char*)>("link");
  int result = real(from, to);
  AfterRename(result, to);
  return result;
}

int flock(int fd, int operation) {
  static auto real = Next<int (*)(int, int)>("flock");
  int result = real(fd, operation);
  if ((operation & LOCK_EX) != 0) AfterExclusiveLock(result);
  return result;
}

// The third argument is an int or a pointer; both travel in one register.
int fcntl(int fd, int cmd, ...) {
  va_list ap;
  va_start(ap, cmd);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  return Fcntl("fcntl", fd, cmd, arg);
}

int fcntl64(int fd, int cmd, ...) {
  va_list ap;
  va_start(ap, cmd);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  return Fcntl("fcntl64", fd, cmd, arg);
}

}  // extern "C"
