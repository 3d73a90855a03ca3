// Shared by the end-to-end tests of the program's files: a program stopped at
// a chosen moment by the preloaded stop library, scripted menu commands run
// step by step, a small tmpfs mounted for one test, and a plain model of what
// the flag list must hold after a series of commands.
#pragma once
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "board_session.h"

namespace files {

namespace fs = std::filesystem;

// Options that stop the program at the moment plan names ("rename-to:NAME",
// "unlink-of:NAME" or "write-to:NAME"); an empty plan loads nothing.
inline PtyOptions StopAt(PtyOptions options, const std::string& plan) {
  if (plan.empty()) return options;
  options.program = QM_PRELOADABLE_BINARY;  // the program itself may be linked statically
  options.env["LD_PRELOAD"] = QM_STOP_AT_LIB;
  options.env["QMTEST_STOP"] = plan;
  // A sanitized program wants its runtime first; the stop library is harmless before it.
  options.env["ASAN_OPTIONS"] = "verify_asan_link_order=0";
  return options;
}

// The process state letter from /proc (T when stopped), or 0 when it is gone.
inline char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  size_t paren = text.rfind(')');
  return paren == std::string::npos || paren + 2 >= text.size() ? '\0' : text[paren + 2];
}

// Wait until the program has stopped itself; the screen is in the message when it never does.
inline ::testing::AssertionResult Stopped(PtyProgram& p, milliseconds timeout = kDefaultTimeout) {
  ::testing::AssertionResult result =
      p.WaitUntil([&] { return ProcessState(p.Pid()) == 't' || ProcessState(p.Pid()) == 'T'; }, timeout);
  if (!result) result << "\nthe program never stopped at the planned moment";
  return result;
}

// One step of a scripted command: wait for text on the screen, then send keys.
struct Step {
  std::string wait;  // empty: the menu's prompt
  std::string keys;
};
// A command from the menu to its end, and how its end shows.
struct Script {
  std::vector<Step> steps;
  std::string done;  // text that shows the command has ended; empty: back at the menu
};

// Wait for a step's text: the menu's prompt, or text anywhere on the screen.
inline ::testing::AssertionResult Reached(PtyProgram& p, const std::string& wait,
                                          milliseconds timeout = kDefaultTimeout) {
  return wait.empty() ? e2e::AtMenu(p, timeout) : e2e::Shows(p, wait, timeout);
}

// Run steps [from, to) of a script.
inline ::testing::AssertionResult RunSteps(PtyProgram& p, const Script& s, size_t from, size_t to) {
  for (size_t i = from; i < to && i < s.steps.size(); ++i) {
    if (auto r = Reached(p, s.steps[i].wait); !r) return r << "\nwaiting before step " << i;
    p.Send(s.steps[i].keys);
  }
  return ::testing::AssertionSuccess();
}

// Run a script's steps as long as the program lets it: a program that ends
// before a step's prompt (a refusal at the command's start) stops the run.
inline ::testing::AssertionResult RunStepsUntilEnd(PtyProgram& p, const Script& s) {
  for (const Step& step : s.steps) {
    bool reached = false;
    if (auto r = p.WaitUntil([&] {
          reached = static_cast<bool>(Reached(p, step.wait, milliseconds{0}));
          return reached || !p.Running();
        });
        !r)
      return r;
    if (!reached) break;
    p.Send(step.keys);
  }
  return ::testing::AssertionSuccess();
}

// Run a script's steps until one does not come because the program shows
// the notice of a wait for the board instead; the index of the first step
// not sent (the number of steps when all were sent), or -1 when neither came.
inline long RunUntilWaiting(PtyProgram& p, const Script& s, const std::string& notice) {
  for (size_t i = 0; i < s.steps.size(); ++i) {
    bool reached = false;
    bool came = p.WaitUntil([&] {
      reached = static_cast<bool>(Reached(p, s.steps[i].wait, milliseconds{0}));
      return reached || p.FindRow(notice) >= 0;
    });
    if (!came) return -1;
    if (!reached) return static_cast<long>(i);
    p.Send(s.steps[i].keys);
  }
  return static_cast<long>(s.steps.size());
}

// Wait for the end of a command whose keys have all been sent; a pause is answered.
inline ::testing::AssertionResult Finished(PtyProgram& p, const Script& s, milliseconds timeout = kDefaultTimeout) {
  if (s.done.empty()) return Reached(p, "", timeout);
  if (auto r = Reached(p, s.done, timeout); !r) return r;
  p.Send(" ");
  return Reached(p, "", timeout);
}

// The scripts of the commands, with the operator's answers.
inline Script AddScript(const std::string& user, const std::string& file, const std::string& del,
                        bool file_missing = false) {
  Script s{{{"", "a"},
            {"Enter User Name: ", user + "\r"},
            {"File To Send: ", file + "\r"},
            {"Delete File After Sending? [y/N] ", del}},
           ""};
  if (file_missing) s.steps.push_back({"Do you wish to proceed anyway? (y/N) ", "y"});
  return s;
}
inline Script ClearScript(const std::string& user) {
  return {{{"", "c"}, {"Enter User Name to Delete Flags: ", user + "\r"}}, ""};
}
inline Script DeleteAllScript() { return {{{"", "d"}, {"[y/n]? ", "y"}}, "Press Any Key to Continue. . ."}; }
inline Script GroupFlagScript(char group, const std::string& file, const std::string& del) {
  return {{{"", "g"},
           {"Enter [1..5] ", std::string(1, group)},
           {"or <ENTER> to Return to Menu: ", file + "\r"},
           {"Delete File After Sending? [y/N] ", del}},
          "Press Any Key to Continue. . ."};
}
inline Script CreateGroupScript(char group, const std::vector<std::string>& names) {
  Script s{{{"", "n"}, {"Enter the Group File You Wish to Create: [1..5]? ", std::string(1, group)}},
           "Press Any Key to Continue. . ."};
  for (size_t i = 0; i < names.size(); ++i) s.steps.push_back({std::to_string(i + 1) + ": ", names[i] + "\r"});
  s.steps.push_back({std::to_string(names.size() + 1) + ": ", "\r"});
  return s;
}
// A creation whose group another copy purges after its first steps: the
// name typed next is not written, and N says so and pauses.
inline Script CreateGroupCutShort(char group, const std::vector<std::string>& names, size_t steps) {
  Script s = CreateGroupScript(group, names);
  s.steps.resize(steps);
  s.done = "Was Changed by Another Copy. Nothing More Written.";
  return s;
}
inline Script PurgeGroupScript(char group) {
  return {{{"", "p"}, {"Enter the Group File You Wish to Purge: [1..5]? ", std::string(1, group)}},
          "Press Any Key to Continue. . ."};
}
inline Script ViewScript() { return {{{"", "v"}}, "Press Any Key to Continue. . ."}; }

// ASCII letters folded to upper case.
inline std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// What the flag list and its backup must hold: the commands applied in the
// order they took effect.
struct ListModel {
  std::optional<std::string> lst, bak;

  void Add(const std::string& user, const std::string& file, const std::string& del) {
    lst =
        lst.value_or("") + e2e::Entry(Upper(user), Upper(file).substr(0, 35), del == "y" || del == "Y" ? "YES" : "NO");
  }
  void Clear(const std::string& user) {
    bak = lst.value_or("");
    std::string kept;
    for (size_t at = 0; at + 71 <= bak->size(); at += 71) {
      std::string entry = bak->substr(at, 71);
      if (entry.substr(1, static_cast<unsigned char>(entry[0])) != Upper(user)) kept += entry;
    }
    lst = kept;
  }
  void DeleteAll() { lst.reset(); }
};

// A file's bytes, or nothing when it is not there. Anything but a regular
// file is named instead of read, since a FIFO or a device may never end.
inline std::optional<std::string> Contents(const fs::path& path) {
  fs::file_status status = fs::symlink_status(path);
  if (!fs::exists(status)) return std::nullopt;
  if (!fs::is_regular_file(status)) return "<not a regular file>";
  return board::ReadBytes(path);
}

// A list's entries as "NAME/FILE" words, for failure messages; "absent" when there is none.
inline std::string Names(const std::optional<std::string>& list) {
  if (!list) return "absent";
  std::string names = std::to_string(list->size() / 71) + " entries:";
  for (size_t at = 0; at + 71 <= list->size() && at < 71 * 20; at += 71) {
    const char* e = list->data() + at;
    names += " " + std::string(e + 1, static_cast<unsigned char>(e[0]) % 31) + "/" +
             std::string(e + 32, static_cast<unsigned char>(e[31]) % 36);
  }
  return names + (list->size() % 71 ? " and a partial entry" : "");
}

// A tmpfs of the given size mounted on a fresh directory for one test and
// unmounted after it; Mounted() is false (with the reason) where mounting is refused.
class Tmpfs {
 public:
  explicit Tmpfs(const std::string& options) : where_(dir_.path() / "mnt") {
    fs::create_directory(where_);
    if (mount("tmpfs", where_.c_str(), "tmpfs", 0, options.c_str()) == 0) {
      mounted_ = true;
    } else {
      reason_ = std::strerror(errno);
    }
  }
  ~Tmpfs() {
    if (mounted_) umount2(where_.c_str(), MNT_DETACH);
  }
  Tmpfs(const Tmpfs&) = delete;
  Tmpfs& operator=(const Tmpfs&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Reason() const { return reason_; }
  const fs::path& path() const { return where_; }
  // Make the mount read-only; false when that is refused.
  bool RemountReadOnly() const { return mount("tmpfs", where_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

 private:
  TestDir dir_;
  fs::path where_;
  bool mounted_ = false;
  std::string reason_;
};

}  // namespace files
