#pragma once
// A database SQLite's quick check finds damaged, made in a few statements: a NOT NULL column
// holding NULL (written before the constraint came, through the writable schema). A copy of it
// ("VACUUM INTO") carries the damage too.

namespace brindo::testing {

inline constexpr const char* kDamagedRowSql =
    "CREATE TABLE junk(a); INSERT INTO junk VALUES (NULL); PRAGMA writable_schema = ON;"
    "UPDATE sqlite_schema SET sql = 'CREATE TABLE junk(a NOT NULL)' WHERE name = 'junk';"
    "PRAGMA writable_schema = RESET;";
// What the quick check reports for it.
inline constexpr const char* kDamagedRowProblem = "NULL value in junk.a";

}  // namespace brindo::testing
