/*
 * Runs each job on a detached thread and keeps count of them in a state block that the group and
 * its threads share. A start lists the job first and then makes the thread; the thread runs the
 * body, drops it, takes its entry off the list and wakes whoever waits in stop(). Destroying the
 * group neither requests a stop nor waits, so an orderly end has to call stop() first.
 */
#include "core/base/thread_group.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace brindo {

struct ThreadGroupState {
  explicit ThreadGroupState(ThreadWatch* w) : watch(w) {}
  ThreadWatch* const watch;
  std::stop_source stop;
  std::mutex mutex;
  // Told when a thread ends.
  std::condition_variable ended;
  // The jobs of the running threads (guarded by mutex).
  std::list<JobKind> running;

  // The caller holds the mutex. Abandoned jobs are left out, so they cannot hold up stop().
  std::size_t waited_for_locked() const {
    std::size_t n = 0;
    for (const JobKind& job : running) n += job.at_quit != AtQuit::kAbandoned ? 1 : 0;
    return n;
  }
};

ThreadGroup::ThreadGroup(ThreadWatch* watch) : state_(std::make_shared<ThreadGroupState>(watch)) {}

ThreadGroup::~ThreadGroup() = default;

Status ThreadGroup::try_start(JobKind kind, Body body) {
  ThreadWatch* watch = state_->watch;
  if (watch != nullptr) BRINDO_TRY(watch->starting());
  std::list<JobKind>::iterator entry;
  {
    std::lock_guard lock(state_->mutex);
    // Listed before the thread exists, so that a stop() in between already waits for it. A list
    // keeps the iterator valid while other entries come and go.
    entry = state_->running.insert(state_->running.end(), kind);
  }
  try {
    std::thread([state = state_, entry, body = std::move(body)]() mutable {
      if (state->watch != nullptr) state->watch->begun();
      // What the body holds goes before the thread counts as ended.
      {
        // Moved into this inner scope so that its captures are destroyed before the entry goes;
        // otherwise stop() could return while they were still being freed.
        Body work = std::move(body);
        work(state->stop.get_token());
      }
      if (state->watch != nullptr) state->watch->ended();
      std::lock_guard lock(state->mutex);
      state->running.erase(entry);
      state->ended.notify_all();
    }).detach();
  } catch (const std::system_error& e) {
    {
      std::lock_guard lock(state_->mutex);
      // No thread will erase the entry, so it is taken back here; left in, it would make every
      // later stop() wait its full bound.
      state_->running.erase(entry);
    }
    if (watch != nullptr) watch->not_started();
    return fail(e.code().message());
  }
  return {};
}

void ThreadGroup::start(JobKind kind, Body body) {
  if (!try_start(kind, std::move(body))) {
    std::fputs("failed to spawn thread\n", stderr);
    std::abort();
  }
}

std::stop_token ThreadGroup::stop_token() const { return state_->stop.get_token(); }

bool ThreadGroup::stopping() const { return state_->stop.stop_requested(); }

std::vector<std::string_view> ThreadGroup::stop(std::chrono::milliseconds bound) {
  // Requested before the mutex is taken, because stop callbacks run inside this call and may
  // themselves need the mutex, through running() for instance.
  state_->stop.request_stop();
  std::unique_lock lock(state_->mutex);
  state_->ended.wait_for(lock, bound, [this] { return state_->waited_for_locked() == 0; });
  std::vector<std::string_view> left;
  // The lock is held again after the wait, timed out or not, so the names match the list at one
  // moment.
  for (const JobKind& job : state_->running) {
    if (job.at_quit != AtQuit::kAbandoned) left.push_back(job.name);
  }
  return left;
}

std::vector<std::string_view> ThreadGroup::running() const {
  std::lock_guard lock(state_->mutex);
  std::vector<std::string_view> names;
  names.reserve(state_->running.size());
  for (const JobKind& job : state_->running) names.push_back(job.name);
  return names;
}

std::string threads_left_text(const std::vector<std::string_view>& left,
                              std::chrono::milliseconds bound) {
  std::string text = std::to_string(left.size()) + " background threads still running after " +
                     std::to_string(bound.count()) + " ms";
  for (std::size_t i = 0; i < left.size(); ++i) {
    text += i == 0 ? ": " : ", ";
    text += left[i];
  }
  return text;
}

}  // namespace brindo
