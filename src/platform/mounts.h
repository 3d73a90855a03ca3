// The mount that holds a directory, read from the mount table, so that check
// can tell what the board lock reaches where the board is on a network or
// FUSE file system.
#pragma once
#include <optional>
#include <string>
#include <string_view>

struct Mount {
  std::string point, type, source;
  std::string options;  // the mount's own and its file system's, comma-separated
};

// The mount that holds path (a whole path without links, as getcwd gives
// it) in a mount table's text, in the form of /proc/self/mountinfo or of
// /proc/mounts: the longest mount point that path is in, the last mounted
// where several stand at one point. None when no line fits.
std::optional<Mount> MountHolding(std::string_view table, std::string_view path);
// The whole text of a mount table (by default /proc/self/mountinfo, else
// /proc/mounts); empty when it cannot be read.
std::string ReadMountTable(const char* path = nullptr);
// True when the comma-separated options hold option as it is written
// ("nolock", "local_lock=all").
bool HasOption(std::string_view options, std::string_view option);
