#pragma once
// A desktop that records what the commands ask of it instead of doing it.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "commands/desktop_actions.h"

namespace brindo::testing {

class RecordingDesktop final : public DesktopActions {
 public:
  Status open(std::string_view target) override {
    std::lock_guard hold(lock_);
    opened_.emplace_back(target);
    return {};
  }
  void show_sample_reminder(RemindStyle style) override {
    std::lock_guard hold(lock_);
    samples_.emplace_back(remind_style_name(style));
  }
  void emit(std::string_view name, const Json& payload) override {
    std::lock_guard hold(lock_);
    events_.emplace_back(std::string(name) + " " + json_compact(payload));
  }
  std::vector<std::string> opened() const {
    std::lock_guard hold(lock_);
    return opened_;
  }
  // "<name> <payload as compact JSON>", in the order sent.
  std::vector<std::string> events() const {
    std::lock_guard hold(lock_);
    return events_;
  }
  std::vector<std::string> samples() const {
    std::lock_guard hold(lock_);
    return samples_;
  }

 private:
  mutable std::mutex lock_;
  std::vector<std::string> opened_;
  std::vector<std::string> samples_;
  std::vector<std::string> events_;
};

}  // namespace brindo::testing
