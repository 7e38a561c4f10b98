#include "support/temp_store.h"

#include <cstdlib>
#include <iostream>

namespace brindo::testing {
namespace {

Store open_or_abort(const std::string& path, const WallClock& clock) {
  auto store = open_store(path, clock);
  if (!store) {
    std::cerr << "opening the test store failed: " << store.error().full() << "\n";
    std::abort();
  }
  return std::move(*store);
}

}  // namespace

TempStore::TempStore(std::int64_t now_ms) : clock_(now_ms), store_(open_or_abort(path(), clock_)) {}

void TempStore::reopen() {
  store_ = Store{};
  store_ = open_or_abort(path(), clock_);
}

}  // namespace brindo::testing
