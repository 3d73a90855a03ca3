// What the fuzz targets share: stopping the run on a broken invariant, seeing
// a file left open, and one scratch directory per process that the targets
// work in, removed when the fuzzer ends normally.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

// Stop the run, naming the invariant, when it does not hold.
inline void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

// The lowest file descriptor not in use. A file left open by the code under
// test takes the lowest free number, so this changes exactly when one is.
inline int LowestFreeFd() {
  int fd = open("/dev/null", O_RDONLY);
  Check(fd >= 0, "a descriptor is free");
  close(fd);
  return fd;
}

// The process's scratch directory, created on first use.
inline const char* ScratchDir() {
  static char dir[] = "/tmp/qmfuzz.XXXXXX";  // a plain array outlives every exit handler
  static const bool made = [] {
    Check(mkdtemp(dir) != nullptr, "scratch directory created");
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    });
    return true;
  }();
  (void)made;
  return dir;
}

// The scratch directory is the current directory while one of these lives:
// the fuzzer itself must find its corpus and artifact paths where it left them.
class InScratchDir {
 public:
  InScratchDir() : old_(std::filesystem::current_path()) { std::filesystem::current_path(ScratchDir()); }
  ~InScratchDir() { std::filesystem::current_path(old_); }
  InScratchDir(const InScratchDir&) = delete;
  InScratchDir& operator=(const InScratchDir&) = delete;

 private:
  std::filesystem::path old_;
};

// Replace a file of the scratch directory with these bytes.
inline void WriteScratchFile(const std::string& name, std::string_view bytes) {
  std::string path = std::string(ScratchDir()) + "/" + name;
  std::remove(path.c_str());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  Check(out.good(), "scratch file written");
}
