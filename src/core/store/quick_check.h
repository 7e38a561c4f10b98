#pragma once
// SQLite's own look for damage in a database file ("PRAGMA quick_check": every page of every
// table and index read, the free list and the NOT NULL and CHECK constraints, but not whether
// each index matches its table).

#include <optional>
#include <string>

#include "core/base/error.h"
#include "core/store/sqlite.h"

namespace brindo {

// Nothing when the database behind `conn` passes; else the first problem SQLite reports, on one
// line (a page SQLite cannot even read counts, with its message). Runs in a read transaction of
// its own, so another connection's writes go on meanwhile. Fails only when the check cannot run
// (the file cannot be read, another connection holds it past the busy timeout).
[[nodiscard]] Result<std::optional<std::string>> quick_check(Connection& conn);

}  // namespace brindo
