// Preloaded into the program by the end-to-end tests: it stops the process
// (SIGSTOP) at one chosen moment so a test can look at the files there, let a
// second copy run against them, or kill it exactly at that point. The moment
// comes from QMTEST_STOP: "rename-to:NAME" stops right after a rename (or a
// link) whose target is NAME, "unlink-of:NAME" right after NAME is deleted, "write-to:NAME"
// right before the first write to a file named NAME (the program writes its
// files only while it holds the board), with write or pwrite, and
// "write-to:NAME:N" right before the N-th.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The moment asked for, read once.
struct StopPlan {
  std::string event;  // "rename-to" or "write-to"
  std::string arg;
  int nth = 1;     // write-to: the write to stop before
  int writes = 0;  // writes to the file so far
  bool stopped = false;
  StopPlan() {
    const char* plan = std::getenv("QMTEST_STOP");
    if (plan == nullptr) return;
    std::string text(plan);
    size_t colon = text.find(':');
    event = text.substr(0, colon);
    if (colon != std::string::npos) arg = text.substr(colon + 1);
    const size_t count = arg.find(':');
    if (count != std::string::npos) {
      nth = std::atoi(arg.c_str() + count + 1);
      arg.resize(count);
    }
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
  if (result == 0 && target != nullptr && Plan().event == "rename-to" && Plan().arg == BaseName(target)) raise(SIGSTOP);
}

void AfterUnlink(int result, const char* path) {
  if (result == 0 && Plan().event == "unlink-of" && Plan().arg == BaseName(path)) raise(SIGSTOP);
}

// Before a write: stop once when the descriptor's file has the planned name.
void BeforeWrite(int fd) {
  if (Plan().event != "write-to" || Plan().stopped) return;
  char link[64], path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t len = readlink(link, path, sizeof path - 1);
  if (len <= 0) return;
  path[len] = '\0';
  if (Plan().arg != BaseName(path) || ++Plan().writes < Plan().nth) return;
  Plan().stopped = true;
  raise(SIGSTOP);
}

template <typename Fn>
Fn Next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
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

// A link makes its target appear as a rename does: a clear's QMRL.BAK, the
// old list's second name before the new list is renamed over it, and the
// link and unlink that stand in for a no-replace rename where there is none.
int link(const char* from, const char* to) {
  static auto real = Next<int (*)(const char*, const char*)>("link");
  int result = real(from, to);
  AfterRename(result, to);
  return result;
}

int unlink(const char* path) {
  static auto real = Next<int (*)(const char*)>("unlink");
  int result = real(path);
  AfterUnlink(result, path);
  return result;
}

ssize_t write(int fd, const void* buffer, size_t size) {
  static auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
  BeforeWrite(fd);
  return real(fd, buffer, size);
}

// The history's journal is written at an offset.
ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset) {
  static auto real = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  BeforeWrite(fd);
  return real(fd, buffer, size, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t size, off_t offset) {
  static auto real = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
  BeforeWrite(fd);
  return real(fd, buffer, size, offset);
}

}  // extern "C"
