// A temporary directory for one test, removed with everything in it when the
// test ends, and raw-byte helpers to build and inspect files in it without
// the code under test.
#pragma once
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

class TestDir {
 public:
  TestDir() {
    char pattern[] = "/tmp/qmtest.XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    root_ = pattern;
  }
  ~TestDir() {
    if (!old_cwd_.empty()) std::filesystem::current_path(old_cwd_);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TestDir(const TestDir&) = delete;
  TestDir& operator=(const TestDir&) = delete;

  // The directory itself, and a name inside it.
  const std::filesystem::path& path() const { return root_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return root_ / name; }

  // Make it the current directory until the test ends.
  void Enter() {
    if (old_cwd_.empty()) old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(root_);
  }

  // Write a file (relative to the directory) from raw bytes, making its directories.
  void Write(const std::filesystem::path& name, std::string_view bytes) const {
    std::filesystem::path full = root_ / name;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // A file's bytes; empty when it cannot be read.
  std::string Read(const std::filesystem::path& name) const {
    std::ifstream in(root_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::filesystem::path& name) const { return std::filesystem::exists(root_ / name); }
  // Clear every write bit: the DOS read-only attribute.
  void MakeReadOnly(const std::filesystem::path& name) const { chmod((root_ / name).c_str(), 0444); }

 private:
  std::filesystem::path root_;
  std::filesystem::path old_cwd_;
};
