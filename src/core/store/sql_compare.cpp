#include "core/store/sql_compare.h"

#include <algorithm>
#include <cstring>

namespace brindo {

SqlCell read_cell(const Statement& s, int col) {
  // One call into the statement for the column, then plain reads of the value it holds. The
  // value is of the kind SQLite calls unprotected, which is safe to read here because a
  // connection and its statements are used by one thread at a time.
  sqlite3_value* v = sqlite3_column_value(s.handle(), col);
  SqlCell c;
  const int type = sqlite3_value_type(v);
  switch (type) {
    case SQLITE_INTEGER:
      c.type = SqlType::Integer;
      c.i = sqlite3_value_int64(v);
      break;
    case SQLITE_FLOAT:
      c.type = SqlType::Real;
      c.d = sqlite3_value_double(v);
      break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
      c.type = type == SQLITE_TEXT ? SqlType::Text : SqlType::Blob;
      // Read as a blob, a text gives its bytes as stored (the database is UTF-8) without the
      // copy that adds a terminating zero.
      const auto* p = static_cast<const char*>(sqlite3_value_blob(v));
      const auto n = static_cast<std::size_t>(sqlite3_value_bytes(v));
      if (n > 0) c.bytes = std::string_view(p, n);
      break;
    }
    default:
      break;
  }
  return c;
}

Tri read_truth(const Statement& s, int col) {
  sqlite3_value* v = sqlite3_column_value(s.handle(), col);
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
      return Tri::Unknown;
    case SQLITE_INTEGER:
      return tri(sqlite3_value_int64(v) != 0);
    default:
      // As SQLite tests a value for truth: a real, or a text or blob read as a number.
      return tri(sqlite3_value_double(v) != 0);
  }
}

namespace {

int storage_rank(SqlType t) {
  switch (t) {
    case SqlType::Integer:
    case SqlType::Real:
      return 1;
    case SqlType::Text:
      return 2;
    default:
      return 3;
  }
}

template <class Test>
Tri compare(const SqlCell& a, const SqlCell& b, Test test) {
  if (a.null() || b.null()) return Tri::Unknown;
  return tri(test(sql_order(a, b)));
}

}  // namespace

int sql_order(const SqlCell& a, const SqlCell& b) {
  const int ra = storage_rank(a.type), rb = storage_rank(b.type);
  if (ra != rb) return ra < rb ? -1 : 1;
  if (ra == 1) {
    if (a.type == SqlType::Integer && b.type == SqlType::Integer)
      return a.i < b.i ? -1 : a.i > b.i ? 1 : 0;
    // A long double holds every 64-bit integer exactly, so mixed pairs compare exactly.
    const long double x = a.type == SqlType::Integer ? static_cast<long double>(a.i) : a.d;
    const long double y = b.type == SqlType::Integer ? static_cast<long double>(b.i) : b.d;
    return x < y ? -1 : x > y ? 1 : 0;
  }
  const std::size_t n = std::min(a.bytes.size(), b.bytes.size());
  if (n > 0)
    if (const int r = std::memcmp(a.bytes.data(), b.bytes.data(), n); r != 0) return r;
  return a.bytes.size() < b.bytes.size() ? -1 : a.bytes.size() > b.bytes.size() ? 1 : 0;
}

Tri sql_eq(const SqlCell& a, const SqlCell& b) {
  return compare(a, b, [](int r) { return r == 0; });
}
Tri sql_ne(const SqlCell& a, const SqlCell& b) {
  return compare(a, b, [](int r) { return r != 0; });
}
Tri sql_lt(const SqlCell& a, const SqlCell& b) {
  return compare(a, b, [](int r) { return r < 0; });
}
Tri sql_le(const SqlCell& a, const SqlCell& b) {
  return compare(a, b, [](int r) { return r <= 0; });
}
Tri sql_gt(const SqlCell& a, const SqlCell& b) {
  return compare(a, b, [](int r) { return r > 0; });
}

}  // namespace brindo
