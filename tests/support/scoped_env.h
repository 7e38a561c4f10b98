#pragma once
// Sets or removes one environment variable for the life of the object and puts back what was
// there before (value or absence) when it goes away. Not for tests that run threads reading
// the environment meanwhile.

#include <optional>
#include <string>

namespace brindo::testing {

class ScopedEnv {
 public:
  // `value` nullopt removes the variable.
  ScopedEnv(std::string name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

}  // namespace brindo::testing
