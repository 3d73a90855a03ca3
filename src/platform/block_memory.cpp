// A private anonymous mapping with MAP_POPULATE: the kernel makes all its
// pages in one call, which costs about half of taking a fault for each page
// while a read of tens of megabytes fills them.
#include "platform/block_memory.h"

#include <sys/mman.h>

#include <new>
#include <utility>

BlockMemory::BlockMemory(size_t bytes) : size_(bytes) {
  if (bytes == 0) return;
  data_ = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (data_ == MAP_FAILED) {
    data_ = nullptr;
    size_ = 0;
    throw std::bad_alloc();
  }
}

BlockMemory::~BlockMemory() {
  if (data_ != nullptr) munmap(data_, size_);
}

BlockMemory::BlockMemory(BlockMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

BlockMemory& BlockMemory::operator=(BlockMemory&& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
  return *this;
}
