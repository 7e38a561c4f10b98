#pragma once
// The one owner of a program's background threads: each is started through a ThreadGroup under
// the name of its job and what quitting does to it, gets the group's stop token, and counts as
// running until its body has returned and dropped what it held. Quitting (stop) asks every
// thread to stop, waits a bounded time for those it waits for, and names those still running.
//
// A thread that cannot be made is an error value of try_start, never an exception.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string_view>
#include <vector>

#include "core/base/error.h"

namespace brindo {

// What quitting does to a job.
enum class AtQuit : std::uint8_t {
  // Its waits and transfers end at the stop request and it returns at its next look at the
  // token; quitting waits for it.
  kStopped,
  // It ends once the work it has in hand is done (nothing of it is cut short); quitting waits
  // for it, within the same bound.
  kFinished,
  // Quitting neither waits for it nor names it: it must use nothing the quitting program frees,
  // and the process's end takes it.
  kAbandoned,
};

struct JobKind {
  std::string_view name;  // static storage: kept by the group
  AtQuit at_quit = AtQuit::kStopped;
};

// What a test clock learns of a group's threads (tests/shell/support/fake_shell_clock.h): the
// group tells it before and after each thread, so that it can wait for them to settle.
class ThreadWatch {
 public:
  virtual ~ThreadWatch() = default;
  // On the starting thread before the thread is made; an error refuses the start with it.
  [[nodiscard]] virtual Status starting() = 0;
  // On the starting thread: the thread announced by starting() could not be made.
  virtual void not_started() = 0;
  // On the new thread, first of all and last of all.
  virtual void begun() = 0;
  virtual void ended() = 0;
};

// What a ThreadGroup shares with its threads (thread_group.cpp): a thread left running after
// the group is gone still has it.
struct ThreadGroupState;

class ThreadGroup {
 public:
  using Body = std::function<void(std::stop_token)>;

  // `watch`, when given, must outlive every thread of the group.
  explicit ThreadGroup(ThreadWatch* watch = nullptr);
  ~ThreadGroup();
  ThreadGroup(const ThreadGroup&) = delete;
  ThreadGroup& operator=(const ThreadGroup&) = delete;

  // Starts `body` on a thread of its own (default stack, no name) with the group's stop token.
  // Fails with the system's message when no thread can be made (`body` is then dropped without
  // running). Any thread.
  [[nodiscard]] Status try_start(JobKind kind, Body body);
  // try_start for the threads the program cannot run without: a thread that cannot be made
  // stops the process with "failed to spawn thread".
  void start(JobKind kind, Body body);

  // The token every thread of the group gets; transfers and waits outside the group follow it
  // too.
  std::stop_token stop_token() const;
  bool stopping() const;

  // Asks every thread to stop (the stop callbacks on the token run on this thread), then waits
  // up to `bound` until no stopped or finished job runs. Gives the names of those still
  // running, one per thread (abandoned jobs are not among them). Again: waits again. Not from a
  // thread of the group.
  [[nodiscard]] std::vector<std::string_view> stop(std::chrono::milliseconds bound);

  // The names of the running threads' jobs, abandoned ones included, in no set order.
  std::vector<std::string_view> running() const;

 private:
  std::shared_ptr<ThreadGroupState> state_;
};

// "N background threads still running after B ms: name, name": the line quitting writes when
// stop() left threads running.
std::string threads_left_text(const std::vector<std::string_view>& left,
                              std::chrono::milliseconds bound);

}  // namespace brindo
