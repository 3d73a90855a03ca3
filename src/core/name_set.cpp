// Open addressing with linear probing in a table at most half full: a
// look-up is a hash of the name and, nearly always, one compare. No name
// has a node or a string of its own.
#include "core/name_set.h"

#include <algorithm>
#include <cstring>

namespace {

// FNV-1a over the name's bytes.
size_t HashOf(std::string_view name) {
  uint64_t hash = 14695981039346656037ull;
  for (char c : name) hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  return static_cast<size_t>(hash ^ (hash >> 29));
}

// The smallest power of two that keeps n names at most half the table.
size_t TableSize(size_t n) {
  size_t size = 16;
  while (size < 2 * n) size *= 2;
  return size;
}

}  // namespace

NameSet::NameSet(size_t expected) : slots_(TableSize(expected)) {}

size_t NameSet::Find(std::string_view name) const {
  const size_t mask = slots_.size() - 1;
  for (size_t i = HashOf(name) & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.stored == 0) return i;
    if (slot.stored == name.size() + 1 && std::memcmp(slot.name, name.data(), name.size()) == 0) return i;
  }
}

void NameSet::Grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(TableSize(count_ + 1) * 2, Slot{});
  count_ = 0;
  for (const Slot& slot : old)
    if (slot.stored != 0) insert(std::string_view(slot.name, slot.stored - 1u));
}

void NameSet::insert(std::string_view name) {
  name = name.substr(0, kNameCapacity);
  if (2 * (count_ + 1) > slots_.size()) Grow();
  Slot& slot = slots_[Find(name)];
  if (slot.stored != 0) return;
  slot.stored = static_cast<uint8_t>(name.size() + 1);
  std::memcpy(slot.name, name.data(), name.size());
  ++count_;
}

bool NameSet::contains(std::string_view name) const {
  return name.size() <= kNameCapacity && !slots_.empty() && slots_[Find(name)].stored != 0;
}
