// Length-prefixed text of a fixed capacity, laid out as on disk: one length
// byte, then a slot of exactly Cap bytes of which the first `len` count.
// Every record field and every bounded value of the program uses it.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

template <int Cap>
struct BoundedText {
  static_assert(Cap > 0 && Cap <= 255, "a length byte holds at most 255");
  uint8_t len = 0;
  char slot[Cap] = {};

  BoundedText() = default;
  BoundedText(std::string_view text) { Assign(text); }  // NOLINT: texts convert like strings
  // Keep the first Cap characters of text, silently; the rest of the slot is blanked.
  void Assign(std::string_view text) {
    len = static_cast<uint8_t>(std::min<size_t>(text.size(), Cap));
    std::memcpy(slot, text.data(), len);
    std::memset(slot + len, 0, Cap - len);
  }
  // The significant characters; a stored length above the capacity counts as the capacity.
  std::string_view view() const { return std::string_view(slot, std::min<int>(len, Cap)); }
  std::string str() const { return std::string(view()); }
  bool empty() const { return view().empty(); }
  // Equal when the lengths and the characters are the same.
  bool operator==(const BoundedText& other) const { return view() == other.view(); }
  bool operator==(std::string_view other) const { return view() == other; }
};
