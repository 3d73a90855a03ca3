// Memory for a large file read whole: its pages made in one go, rather than
// one fault at a time as the read fills them, and given back whole.
#pragma once
#include <cstddef>

class BlockMemory {
 public:
  BlockMemory() = default;
  // Room for bytes (none for 0); std::bad_alloc when there is not enough.
  explicit BlockMemory(size_t bytes);
  ~BlockMemory();
  BlockMemory(BlockMemory&& other) noexcept;
  BlockMemory& operator=(BlockMemory&& other) noexcept;

  void* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  void* data_ = nullptr;
  size_t size_ = 0;
};
