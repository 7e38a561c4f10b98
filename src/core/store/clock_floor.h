#pragma once
// The clock floor: the latest clock this device has let leave it, kept in a small file beside
// the database ("<database>.clock") rather than in it. A database put back from an older copy
// of itself forgets the clocks it stamped after the copy, though those changes may already be
// on the server; ticking on from the copy's clock would stamp new changes with the very clock
// texts of the lost ones, and two changes under one clock text never settle. Opening the store
// moves its clock past the floor, so whatever the copy, new changes are later than everything
// this device ever sent.

#include "core/base/error.h"
#include "core/store/store.h"

namespace brindo {

// Raises the floor to the store's clock and to the clock every writer of the file has committed
// under `meta` `hlc`; call it before changes stamped up to now leave the device. Nothing is
// done for a database without a file of its own (in memory). A floor already later is kept.
// Fails when the file cannot be written.
[[nodiscard]] Status keep_clock_floor(Store& store);

// Moves the store's clock up to the floor when the floor is later. A missing or unreadable
// floor leaves it as it is.
void merge_clock_floor(Store& store);

}  // namespace brindo
