// Builds a small board on disk from raw bytes, without the code under test:
// the node file that names the user-file directory and the user-name index
// of 31-byte records, plus plain helpers to write and read a file's bytes.
#pragma once
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/test_dir.h"

namespace board {

namespace fs = std::filesystem;

// Write bytes to a file, replacing it and making its directories.
inline void WriteBytes(const fs::path& path, std::string_view bytes) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A file's bytes; empty when it cannot be read.
inline std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One length-prefixed text of capacity cap, the unused slot filled with pad.
inline std::string LengthPrefixed(std::string_view text, size_t cap, char pad) {
  if (text.size() > cap) throw std::invalid_argument("text longer than its slot");
  std::string field(1, static_cast<char>(text.size()));
  field += text;
  return field + std::string(cap - text.size(), pad);
}

// The node file's one 512-byte record: byte 18 the length of the user-file
// directory, bytes 19.. its text, the board's own bytes around it as filler.
inline std::string NodeRecord(std::string_view user_dir, char filler = '\0') {
  if (user_dir.size() > 255) throw std::invalid_argument("user-file directory over 255 characters");
  std::string record(512, filler);
  record[18] = static_cast<char>(static_cast<unsigned char>(user_dir.size()));
  record.replace(19, user_dir.size(), user_dir);
  return record;
}

// A user-name index: one 31-byte record (length byte, 30-byte slot) per name.
inline std::string UserIndex(const std::vector<std::string>& names, char pad = ' ') {
  std::string index;
  for (const std::string& name : names) index += LengthPrefixed(name, 30, pad);
  return index;
}

inline const std::vector<std::string>& DemoNames() {
  static const std::vector<std::string> names = {"SYSOP", "Alice Cooper", "BOB MARLEY", "Carol King"};
  return names;
}

struct Layout {
  std::vector<std::string> names = DemoNames();
  // The node file's user-file directory text; unset means the board directory and "/".
  std::optional<std::string> user_dir{};
  // Where QMUSERS.PTR is written; unset means the board directory.
  std::optional<fs::path> index_dir{};
  // The node file's name on disk, to try the case-insensitive lookup.
  std::string node_name = "QMNODE.DAT";
};

// Write a board into dir: the node file and the user-name index.
inline void WriteBoard(const fs::path& dir, const Layout& layout = {}) {
  std::string user_dir = layout.user_dir.value_or(dir.string() + "/");
  WriteBytes(dir / layout.node_name, NodeRecord(user_dir));
  WriteBytes(layout.index_dir.value_or(dir) / "QMUSERS.PTR", UserIndex(layout.names));
}

}  // namespace board
