#pragma once
// The database layout: seventeen tables and ten indexes, created by one batch of
// "IF NOT EXISTS" statements, then brought up to date by seven add-column migrations, each
// guarded by a look at the table's columns, and then the read indexes of the task lists.
// Running all of it again on the same database changes nothing.

#include <string>

#include "core/base/error.h"
#include "core/store/sqlite.h"

namespace brindo {

// The layout version this code writes.
inline constexpr int kSchemaVersion = 9;

// The creation batch: every statement begins "CREATE TABLE IF NOT EXISTS" or
// "CREATE INDEX IF NOT EXISTS".
const std::string& schema_creation_batch();

// Runs the creation batch on `conn`; SQLite's error on failure.
[[nodiscard]] Status create_schema(Connection& conn);

// The "CREATE INDEX IF NOT EXISTS" statements of the indexes that only speed up reading the
// task lists (results do not depend on them); run after the migrations.
const std::string& read_index_batch();

// Runs the migrations in order, drops the read indexes whose definition has changed since the
// database was made, runs read_index_batch, then makes the search's text index when it is
// missing (text_index.h); the first failing guard or statement ends it with its error.
[[nodiscard]] Status migrate_schema(Connection& conn);

}  // namespace brindo
