// The way out of the process and its standard streams: the cleanup (the
// terminal restore) runs once before the end, and tests may take over both
// the end and the streams.
#include "platform/process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/operator_notes.h"

namespace {

std::function<void(bool)> g_cleanup;
bool g_cleanup_done = false;
bool g_ending = false;  // ExitProgram is ending the process
std::function<void(int)> g_exit_hook;
std::function<void(std::string_view)> g_out_hook, g_err_hook;

}  // namespace

// Go on after partial writes and interruptions until all is out.
bool WriteAllTo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Open /dev/null until it lands above 2; each open takes the lowest free
// number, so it fills exactly the closed ones.
void GuardStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    const int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) close(opened);  // not expected: the lowest number is fd
  }
}

// Clean up, then end the process (or hand the status to the test hook).
void ExitProgram(int status) {
  g_ending = true;
  RunExitCleanup();
  WriteOperatorNotes();
  if (g_exit_hook) g_exit_hook(status);
  _exit(status);
}

// Run the cleanup unless it has run already, telling it whether the
// process is ending or something is still to be written.
void RunExitCleanup() {
  if (g_cleanup_done || !g_cleanup) return;
  g_cleanup_done = true;
  g_cleanup(g_ending);
}

// Register the cleanup; a new one will run even if an old one already did.
void SetExitCleanup(std::function<void(bool)> cleanup) {
  g_cleanup = std::move(cleanup);
  g_cleanup_done = false;
  g_ending = false;
}

// Tests: replace the final _exit.
void SetExitHook(std::function<void(int)> hook) { g_exit_hook = std::move(hook); }

// Standard output, straight to the OS unless a test captures it.
void WriteStdout(std::string_view text) {
  if (g_out_hook)
    g_out_hook(text);
  else
    WriteAllTo(1, text);
}

// Standard error, straight to the OS unless a test captures it.
void WriteStderr(std::string_view text) {
  if (g_err_hook)
    g_err_hook(text);
  else
    WriteAllTo(2, text);
}

// Tests: capture the standard streams (null to stop).
void SetStdStreamHooks(std::function<void(std::string_view)> out, std::function<void(std::string_view)> err) {
  g_out_hook = std::move(out);
  g_err_hook = std::move(err);
}
