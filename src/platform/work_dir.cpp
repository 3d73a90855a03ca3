// Changing the current directory for the command line's -C option.
#include "platform/work_dir.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "platform/dos_internal.h"

int ChangeDirectory(std::string_view dir) {
  const std::string path(dir);
  if (chdir(path.c_str()) == 0) return 0;
  // A directory that is not there is DOS's "path not found", not "file not found".
  const int code = errno == ENOENT ? 3 : dos::internal::CodeFromErrno(errno);
  return dos::internal::Fail(code, "change to directory", dir);
}

std::string CurrentDirectoryPath() {
  char path[PATH_MAX];
  return getcwd(path, sizeof path) ? std::string(path) : std::string();
}

std::string WholePath(const std::string& path) {
  std::string whole = path.starts_with('/') ? path : CurrentDirectoryPath() + "/" + path;
  while (whole.size() > 1 && whole.back() == '/') whole.pop_back();
  if (whole.ends_with("/.") && whole.size() > 2) whole.resize(whole.size() - 2);
  return whole;
}
