// Capability strings made ready for the renderer: terminfo padding taken
// out as tputs would, and the ones with numbers formatted once per value
// and kept, so drawing a frame never formats a capability again.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The capability without its padding ($<5>, $<2*/>, $<1.5>), which tputs
// turns into a delay and never prints; anything else is kept as it is.
std::string WithoutPadding(std::string_view cap);

// A capability with one or two numbers, each value formatted on first use.
// Values run from 0 to firsts-1 and 0 to seconds-1; base is added to the
// first before formatting (rep's character). The results are kept packed in
// one string, so a table of every cursor address stays a few kilobytes.
class CapCache {
 public:
  CapCache() = default;
  CapCache(std::string cap, int firsts, int seconds = 1, int base = 0);
  bool Has() const { return !cap_.empty(); }
  // The formatted capability, or an empty one outside the value range. It
  // stays valid until the next call.
  std::string_view Get(int first, int second = 0) const {
    if (first < 0 || second < 0 || first >= firsts_ || second >= seconds_) return {};
    const uint32_t slot = slot_[static_cast<size_t>(first * seconds_ + second)];
    if (slot == 0) return Format(first, second);
    return std::string_view(pool_.data() + (slot >> 8), slot & 0xFF);
  }

 private:
  std::string_view Format(int first, int second) const;

  std::string cap_;
  int firsts_ = 0, seconds_ = 0, base_ = 0;
  mutable std::string pool_;            // every result formatted so far, one after another
  mutable std::vector<uint32_t> slot_;  // per value: offset << 8 | length, 0 when not yet formatted
};
