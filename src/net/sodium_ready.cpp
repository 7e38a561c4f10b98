#include "net/sodium_ready.h"

#include <sodium.h>

namespace brindo {

void ensure_sodium() {
  // Thread-safe and idempotent; a failure only concerns sodium's own random source, which this
  // program does not use.
  [[maybe_unused]] static const int ready = sodium_init();
}

}  // namespace brindo
