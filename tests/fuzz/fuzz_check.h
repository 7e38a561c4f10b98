#pragma once
// What the fuzz targets share: the entry point every fuzzing engine calls, and a check that
// stops the run loudly so the engine keeps the input that broke a promise.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace brindo::fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

[[noreturn]] inline void broken(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: broken promise: %s\n", file, line, what);
  std::abort();
}

}  // namespace brindo::fuzz

#define FUZZ_CHECK(condition) \
  ((condition) ? (void)0 : ::brindo::fuzz::broken(#condition, __FILE__, __LINE__))
