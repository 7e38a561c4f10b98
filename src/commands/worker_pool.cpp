#include "commands/worker_pool.h"

#include <cstdio>
#include <exception>
#include <string>

namespace brindo {

namespace {

// Writes `e` and every exception nested inside it, outermost first, one per line.
void write_chain(const std::exception& e, int depth) {
  std::fprintf(stderr, "%s%s\n",
               depth == 0 ? "worker pool: unit of work failed: " : "  caused by: ", e.what());
  try {
    std::rethrow_if_nested(e);
  } catch (const std::exception& inner) {
    write_chain(inner, depth + 1);
  } catch (...) {
    std::fprintf(stderr, "  caused by: an unknown exception\n");
  }
}

// Runs one unit of work so that nothing it throws (the work itself or the reply callback it calls)
// leaves the worker thread: the failure goes to standard error and the thread keeps serving.
void run_guarded(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& e) {
    write_chain(e, 0);
  } catch (...) {
    std::fprintf(stderr, "worker pool: unit of work failed: an unknown exception\n");
  }
  std::fflush(stderr);
}

}  // namespace

WorkerPool::WorkerPool(std::size_t threads) {
  if (threads == 0) threads = 1;
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { loop(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(lock_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void WorkerPool::spawn(std::function<void()> work) {
  {
    std::lock_guard lock(lock_);
    queue_.push_back(std::move(work));
  }
  ready_.notify_one();
}

void WorkerPool::loop() {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock lock(lock_);
      ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    run_guarded(work);
  }
}

}  // namespace brindo
