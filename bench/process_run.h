// A program run to its end as a shell would run it, for the command-line
// benchmarks: its standard streams from and to files, its directory and
// environment set, and its wall time, CPU time and wake-ups taken.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace bench {

struct Run {
  std::vector<std::string> argv;
  std::string cwd;
  std::map<std::string, std::string> env;
  std::string in = "/dev/null";   // standard input from this file
  std::string out = "/dev/null";  // standard output to this file (made afresh)
};

struct Ran {
  int status = -1;     // the exit status, or -1 when it did not exit
  double seconds = 0;  // from the spawn to the end
  double cpu_ms = 0;   // user and system time of all its threads
  long wake_ups = 0;   // voluntary context switches: each sleep it woke from
};

// Start the run without waiting for it: its process id (abort on failure).
inline pid_t Start(const Run& run) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, run.in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, run.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (!run.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, run.cwd.c_str());
  std::vector<std::string> env_text;
  for (const auto& [key, value] : run.env) env_text.push_back(key + "=" + value);
  std::vector<char*> argv, envp;
  for (const std::string& a : run.argv) argv.push_back(const_cast<char*>(a.c_str()));
  for (std::string& e : env_text) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) std::abort();
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Wait for a started run; seconds are left to the caller.
inline Ran Finish(pid_t pid) {
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) std::abort();
  Ran ran;
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ran.cpu_ms = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  ran.wake_ups = usage.ru_nvcsw;
  return ran;
}

// Run to the end.
inline Ran RunToEnd(const Run& run) {
  const auto start = std::chrono::steady_clock::now();
  Ran ran = Finish(Start(run));
  ran.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return ran;
}

}  // namespace bench
