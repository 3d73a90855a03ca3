// A set of user names of at most 30 bytes, kept in one flat table of
// fixed-size slots: made once from the whole user index (tens of thousands
// of names) and then asked about each name of a group.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/board_format.h"

class NameSet {
 public:
  NameSet() = default;
  // Room for about expected names without growing.
  explicit NameSet(size_t expected);
  // Add a name (cut to 30 bytes); a name that is there already is kept once.
  void insert(std::string_view name);
  bool contains(std::string_view name) const;
  size_t size() const { return count_; }

 private:
  struct Slot {
    uint8_t stored = 0;  // the name's length plus one; 0 for an empty slot
    char name[kNameCapacity];
  };
  // The slot that holds name, or the empty one where it would go.
  size_t Find(std::string_view name) const;
  void Grow();

  std::vector<Slot> slots_;
  size_t count_ = 0;
};
