#include "net/large_blocks.h"

#include <malloc.h>

namespace brindo::net {

void map_large_blocks_apart() {
  // Setting the threshold also stops glibc from moving it (and the trim threshold) later on.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
}

}  // namespace brindo::net
