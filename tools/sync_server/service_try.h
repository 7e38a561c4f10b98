#pragma once
// Early returns inside SyncService calls, which answer Checked<...>.

#include "sync_server/sync_service.h"

// Yields the value of a Checked expression, or returns its refusal.
#define CHECK_TRY(expr)                                                         \
  ({                                                                            \
    auto&& check_try_ = (expr);                                                 \
    if (!check_try_) return ::std::unexpected(::std::move(check_try_).error()); \
    ::std::move(check_try_).value();                                            \
  })

// Yields the value of a database Result, or returns the storage failure reply.
#define STORE_TRY(expr)                                                                     \
  ({                                                                                        \
    auto&& store_try_ = (expr);                                                             \
    if (!store_try_)                                                                        \
      return ::std::unexpected(::brindo::sync_server::storage_failure(store_try_.error())); \
    ::std::move(store_try_).value();                                                        \
  })
