// Standard output in large writes, so a list of thousands of entries is not
// written a line at a time, and the one form of a refusal.
#include "cli/cli_io.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/process.h"

namespace {

constexpr size_t kFlushAt = 64 * 1024;
// What is gathered: never more than kFlushAt bytes before a room is asked
// for, so the room always fits behind them.
char pending[kFlushAt + kMostOutRoom];
size_t used = 0;
bool output_failed = false;

}  // namespace

void Out(std::string_view text) {
  while (!text.empty()) {
    const size_t n = std::min(text.size(), kMostOutRoom);
    char* room = OutRoom(n);
    std::memcpy(room, text.data(), n);
    OutAdvance(room + n);
    text.remove_prefix(n);
  }
}

char* OutRoom(size_t) { return pending + used; }

void OutAdvance(char* end) {
  used = static_cast<size_t>(end - pending);
  if (used >= kFlushAt) FlushOut();
}

void FlushOut() {
  if (!output_failed && used > 0 && !WriteAllTo(1, std::string_view(pending, used))) output_failed = true;
  used = 0;
}

bool OutputFailed() { return output_failed; }

int Refuse(std::string_view what) {
  WriteStderr("qmparcel: " + std::string(what) + "\n");
  return kRefused;
}
