#pragma once
// How the servers' processes allocate large blocks.

namespace brindo::net {

// Makes every block of 1 MiB or more a mapping of its own, given back to the system when it is
// freed. By default glibc raises that threshold to the size of the first large block freed and
// serves later ones, up to 32 MiB, from the arena of the thread that asks, which keeps them once
// freed: every serving thread would hold on to the largest request it read. Call once at the
// start of a server process.
void map_large_blocks_apart();

}  // namespace brindo::net
