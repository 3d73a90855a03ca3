// Standard output in large writes, so a list of thousands of entries is not
// written a line at a time, and the one form of a refusal.
#include "cli/cli_io.h"

#include "platform/process.h"

namespace {

constexpr size_t kFlushAt = 64 * 1024;
std::string pending;
bool output_failed = false;

}  // namespace

void Out(std::string_view text) {
  pending += text;
  OutFilled();
}

std::string& OutBuffer() { return pending; }

void OutFilled() {
  if (pending.size() >= kFlushAt) FlushOut();
}

void FlushOut() {
  if (!output_failed && !pending.empty() && !WriteAllTo(1, pending)) output_failed = true;
  pending.clear();
}

bool OutputFailed() { return output_failed; }

int Refuse(std::string_view what) {
  WriteStderr("qmparcel: " + std::string(what) + "\n");
  return kRefused;
}
