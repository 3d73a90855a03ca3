// Feeds the key decoder arbitrary bytes at arbitrary times and checks what
// must always hold: every key is a real key, no byte yields two keys, time
// resolves everything pending outside a paste, a pasted character is always
// a printable one, and how the bytes are split does not matter.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/key_decoder.h"

namespace {

// A table like a real terminal's, plus entries that make the matching work
// hard: one sequence that is a prefix of another, and one that is not an
// escape sequence at all (it must be left out).
const std::vector<KeySequence>& FuzzTable() {
  static const std::vector<KeySequence> table = BuildKeyTable({{"kf1", "\x1bOP"},
                                                               {"kf13", "\x1b[1;2P"},
                                                               {"kf5", "\x1b[15~"},
                                                               {"khome", "\x1b[1~"},
                                                               {"kf2", "\x1b[2"},
                                                               {"kf3", "\x1b[25;2~"},
                                                               {"kcub1", "\b"},
                                                               {"kf4", "\x1b"},
                                                               {"kf6", "\x1bx"}},
                                                              "xterm");
  return table;
}

// Stop the run when an invariant is broken.
void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

// The input is a series of chunks: a time step in milliseconds (its top bit:
// the bytes were waiting to be read, so they are in time), a length, and
// that many bytes fed at once. A second decoder gets the same bytes one at a
// time at the same moments, and must give the same keys.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KeyDecoder whole(FuzzTable()), bytewise(FuzzTable());
  std::vector<PcKey> a, b;
  int64_t now = 0;
  size_t fed = 0, i = 0;
  while (i + 2 <= size) {
    now += data[i] % 64;
    size_t len = data[i + 1] % 32;
    const bool waiting = (data[i] & 0x80) != 0;
    i += 2;
    if (len > size - i) len = size - i;
    if (waiting) {
      whole.StillInTime(now);
      bytewise.StillInTime(now);
    }
    whole.Feed(data + i, len, now, a);
    bytewise.Tick(now, b);  // as Feed does, even for an empty chunk
    for (size_t k = 0; k < len; ++k) bytewise.Feed(data + i + k, 1, now, b);
    i += len;
    fed += len;
    int64_t deadline = whole.Deadline();
    Check(deadline == -1 || deadline > now);  // what is due has been resolved
    Check(deadline == bytewise.Deadline());
  }
  int64_t end = now + KeyDecoder::kDefaultEscTimeoutMs;
  whole.Tick(end, a);
  bytewise.Tick(end, b);
  Check(whole.Deadline() == -1 && bytewise.Deadline() == -1);
  Check(a == b);
  Check(a.size() <= fed);
  for (const PcKey& key : a) {
    Check(key.ch != 0 || key.scan != 0);
    // Pasted text carries no control character: it can only be typed into a line.
    if (key.kind == KeyKind::kPasted) Check(key.ch >= 0x20 && key.scan == 0);
    if (key.kind == KeyKind::kBreak) Check(key == BreakKey());
    if (key.kind == KeyKind::kRepaint) Check(key == RepaintKey());
  }
  return 0;
}
