#include "net/large_blocks.h"

#include <malloc.h>

namespace brindo::net {

void map_large_blocks_apart() {
  // Setting the threshold also stops glibc from moving it (and the trim threshold) later on.
  // Called at the start, before any thread: glibc's warning about mallopt is for later calls.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);  // NOLINT(concurrency-mt-unsafe)
}

}  // namespace brindo::net
