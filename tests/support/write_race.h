#pragma once
// Two writers on one database file, interleaved on purpose: an operation on one store starts
// while a second store holds the file's write lock, and the second store's writes land while
// the operation waits for that lock. An operation that reads what decides its writes inside its
// own transaction sees those writes; one that read before taking the lock does not.

#include <functional>
#include <string_view>

#include "core/base/error.h"
#include "core/store/store.h"
#include "core/store/txn.h"

namespace brindo::testing {

// Runs `operation` on `store` in a thread of its own while `other` holds the write lock; as
// soon as the operation waits for the lock, `interleave` writes in `other`'s transaction (of
// `kind`), which commits, and the operation goes on. Gives the operation's result.
Status run_while_other_writes(Store& store, Store& other,
                              const std::function<Status(Store&)>& operation,
                              const std::function<void(Txn&)>& interleave,
                              TxnKind kind = TxnKind::Do);

}  // namespace brindo::testing
