#pragma once
// How much memory a process holds, for tests that show a server gives back what a request took.

#include <sys/types.h>

#include <cstddef>

namespace brindo::testing {

// The resident memory of process `pid` (VmRSS of /proc/PID/status) in bytes, of this process
// when `pid` is 0. Fails the current test and gives 0 when it cannot be read.
std::size_t resident_bytes(pid_t pid = 0);
// The most resident memory process `pid` has held so far (VmHWM), as resident_bytes.
std::size_t peak_resident_bytes(pid_t pid = 0);

}  // namespace brindo::testing
