#pragma once
// The page host's backend events: numbered from 0 in the order sent, kept for the life of the
// host, handed to each page's long poll.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "core/base/json.h"

namespace brindo {

class EventQueue {
 public:
  void push(const std::string& name, const Json& payload) {
    std::lock_guard lock(lock_);
    Json event = Json::object();
    event["seq"] = events_.size();
    event["name"] = name;
    event["payload"] = payload;
    events_.push_back(std::move(event));
    changed_.notify_all();
  }

  // The events numbered above `after`, waiting up to `wait` for the first one.
  Json after(long long after, std::chrono::milliseconds wait) {
    std::unique_lock lock(lock_);
    const auto first = static_cast<std::size_t>(after + 1);
    changed_.wait_for(lock, wait, [&] { return events_.size() > first; });
    Json out = Json::array();
    for (std::size_t i = first; i < events_.size(); ++i) out.push_back(events_[i]);
    return out;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Json> events_;
};

}  // namespace brindo
