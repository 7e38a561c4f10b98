#pragma once
// The brindo-sync-server executable run as a child, its standard output on a pipe: for tests of
// the program itself and of what the process holds.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace brindo::sync_server::testing {

// With `shell`, a shell runs those commands first (limits, traps) and then becomes the server;
// with `errors`, standard error comes on a pipe too, for errors() (only for a process that
// says little there).
struct ProcessSetup {
  std::string shell = {};
  bool errors = false;
};

class ServerProcess {
 public:
  // Starts the executable with `args` after its path.
  explicit ServerProcess(std::vector<std::string> args, const ProcessSetup& setup = {}) {
    int out[2];
    int err[2] = {-1, -1};
    if (pipe(out) != 0 || (setup.errors && pipe(err) != 0)) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (setup.errors) {
      posix_spawn_file_actions_adddup2(&actions, err[1], 2);
      posix_spawn_file_actions_addclose(&actions, err[0]);
    }
    args.insert(args.begin(), BRINDO_SYNC_SERVER_EXE);
    if (!setup.shell.empty())
      args.insert(args.begin(), {"/bin/sh", "-c", setup.shell + "; exec \"$0\" \"$@\""});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    out_ = out[0];
    if (setup.errors) {
      close(err[1]);
      err_ = err[0];
    }
  }
  ~ServerProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
  }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  pid_t pid() const { return pid_; }

  // The first line of standard output, waiting up to 60 s for it (a start under the race
  // detector on busy cores took more than 20).
  std::string first_line() {
    std::string line;
    char c;
    while (true) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 60000) <= 0 || read(out_, &c, 1) != 1 || c == '\n') return line;
      line += c;
    }
  }
  // The exit status once the process has ended by itself, waiting up to `limit`; -1 when it did
  // not exit normally, -2 when it still runs (it is then left running).
  int exit_status(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) return -2;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // What the process has written on standard error so far (ProcessSetup::errors): all of it
  // once it has ended.
  std::string errors() {
    std::string text;
    if (err_ < 0) return text;
    fcntl(err_, F_SETFL, O_NONBLOCK);
    char buffer[4096];
    for (ssize_t n; (n = read(err_, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    return text;
  }
  // Sends `signal` and returns the exit status, -1 when it did not exit normally, or -2 when it
  // still ran 30 s later (it is then killed).
  int stop(int signal) {
    kill(pid_, signal);
    const int status = exit_status(std::chrono::seconds(30));
    if (status == -2) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    return status;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
};

}  // namespace brindo::sync_server::testing
