// Runs the real binary as a script or cron would: no controlling terminal
// (a new session), standard input fed from bytes, standard output and error
// captured apart, and the exit status.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "other_user.h"

namespace cli {

struct Invocation {
#ifdef QM_BINARY
  std::string program = QM_BINARY;
#else
  std::string program;
#endif
  std::vector<std::string> args;           // argv[1..]
  std::map<std::string, std::string> env;  // the child's whole environment
  std::string cwd;                         // empty: the test's own
  std::string input;                       // standard input's bytes
  int uid = -1;                            // run as this user and group id (needs root); -1: as the test
  std::vector<gid_t> groups;               // with uid: the other groups it is in
  int umask = -1;                          // the child's umask; -1: inherited
};

struct Result {
  std::string out, err;
  int status = -1;  // the exit status, 128+signal when a signal ended it
};

namespace detail {

// The program's argv and environment, made before the fork: a test may run
// the program from a thread of its own, and after a fork in a process with
// threads the child may not allocate (another thread may hold the
// allocator's lock, and the child would wait for it for ever).
struct ChildArgs {
  std::string program;
  std::vector<std::string> env_text;
  std::vector<char*> argv, envp;
  explicit ChildArgs(const Invocation& run)
      : program(run.uid >= 0 ? e2e::ProgramForAnyUser(run.program) : run.program) {
    for (const auto& [name, value] : run.env) env_text.push_back(name + "=" + value);
    argv.push_back(program.data());
    for (const std::string& a : run.args) argv.push_back(const_cast<char*>(a.c_str()));
    for (std::string& e : env_text) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
  }
};

// The child's side: its own session (so no controlling terminal), the pipes
// as its standard streams, then the program. Only system calls from here.
[[noreturn]] inline void StartChild(const Invocation& run, const ChildArgs& args, int in, int out, int err) {
  setsid();
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  for (int fd = 3; fd < 256; ++fd) close(fd);
  if (!run.cwd.empty() && chdir(run.cwd.c_str()) != 0) _exit(126);
  if (run.umask >= 0) umask(static_cast<mode_t>(run.umask));
  if (run.uid >= 0 && !e2e::BecomeUser(run.uid, run.groups)) _exit(126);
  execve(args.program.c_str(), args.argv.data(), args.envp.data());
  _exit(127);
}

// Feed the input and gather both outputs until the child closes them.
inline void Pump(int in, int out, int err, const std::string& input, Result& result) {
  size_t fed = 0;
  if (input.empty()) close(in), in = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (out >= 0 || err >= 0) {
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the program did not end");
    pollfd fds[3] = {{out, POLLIN, 0}, {err, POLLIN, 0}, {in, POLLOUT, 0}};
    if (poll(fds, 3, 100) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0)
        (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
      else
        close(fds[i].fd), (i == 0 ? out : err) = -1;
    }
    if (in >= 0 && fds[2].revents != 0) {
      ssize_t n = write(in, input.data() + fed, input.size() - fed);
      if (n > 0) fed += static_cast<size_t>(n);
      if (n <= 0 || fed == input.size()) close(in), in = -1;
    }
  }
  if (in >= 0) close(in);
}

}  // namespace detail

// Run the program to its end.
inline Result Execute(const Invocation& run) {
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
    throw std::runtime_error("no pipes");
  signal(SIGPIPE, SIG_IGN);
  const detail::ChildArgs args(run);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("no fork");
  if (pid == 0) detail::StartChild(run, args, in[0], out[1], err[1]);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  Result result;
  try {
    detail::Pump(in[1], out[0], err[0], run.input, result);
  } catch (...) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    throw;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// Run the program with these arguments and environment, in cwd (empty: the
// test's own), standard input fed from input.
inline Result Execute(std::vector<std::string> args, std::map<std::string, std::string> env, std::string cwd = {},
                      std::string input = {}) {
  Invocation run;
  run.args = std::move(args);
  run.env = std::move(env);
  run.cwd = std::move(cwd);
  run.input = std::move(input);
  return Execute(run);
}

}  // namespace cli
