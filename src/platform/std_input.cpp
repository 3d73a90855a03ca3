// Reading all of standard input, going on after interruptions.
#include "platform/std_input.h"

#include <unistd.h>

#include <cerrno>

#include "platform/dos_internal.h"

int ReadStandardInput(std::string& bytes) {
  char buffer[4096];
  for (;;) {
    ssize_t n = read(0, buffer, sizeof buffer);
    if (n == 0 || (n < 0 && errno == EBADF)) return 0;  // a closed standard input holds nothing
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return dos::internal::FailErrno(errno, "read", "standard input");
    bytes.append(buffer, static_cast<size_t>(n));
  }
}
