#pragma once
// Checks of the rules the headers state but the types cannot hold ("Main thread.", "Once.").
// In builds with BRINDO_CHECKS (every Debug build, the test builds among them) a check that
// fails writes its condition and place to standard error and aborts the process; in the others
// it compiles to nothing and its condition is not evaluated, so a check must not have effects.

namespace brindo {

// Writes "check failed: <condition> at <file>:<line>" to standard error and aborts.
[[noreturn]] void check_failed(const char* condition, const char* file, int line);

}  // namespace brindo

#ifdef BRINDO_CHECKS
#define BRINDO_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::brindo::check_failed(#condition, __FILE__, __LINE__))
#else
// Still compiled, so a check names only what exists, but never run.
#define BRINDO_CHECK(condition) static_cast<void>(sizeof(static_cast<bool>(condition)))
#endif

// True in builds whose checks run (for tests of the checks themselves).
#ifdef BRINDO_CHECKS
#define BRINDO_CHECKS_ON 1
#else
#define BRINDO_CHECKS_ON 0
#endif
