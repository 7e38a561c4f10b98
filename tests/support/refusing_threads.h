#pragma once
// A thread group's watch that refuses every start with EAGAIN, as the system does when no
// thread can be made.

#include <cerrno>

#include "core/base/thread_group.h"

namespace brindo::testing {

class RefusingThreads final : public ThreadWatch {
 public:
  Status starting() override { return fail_errno(EAGAIN); }
  void not_started() override {}
  void begun() override {}
  void ended() override {}
};

}  // namespace brindo::testing
