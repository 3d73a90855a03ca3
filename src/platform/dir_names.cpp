// A directory read once with readdir(3); only names, nothing is opened in it.
#include "platform/dir_names.h"

#include <dirent.h>

#include <cerrno>

#include "platform/dos_file.h"

int ListDirectory(std::string_view dir, std::string& host_path, std::vector<std::string>& names) {
  names.clear();
  if (const int code = dos::ResolveName(dir, host_path); code != dos::kOk) return code;
  DIR* listing = opendir(host_path.empty() ? "." : host_path.c_str());
  if (listing == nullptr) return dos::ErrnoCode(errno);
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(listing);
  return dos::kOk;
}
