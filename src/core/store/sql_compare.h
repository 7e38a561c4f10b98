#pragma once
// SQLite's truth and comparison rules in C++, for code that reads rows once and tests a WHERE
// condition on them itself instead of running one statement per condition.
//
// A SqlCell is one column of the current row: NULL, a number, a text or a blob. Comparisons
// follow SQLite with the BINARY collation: NULL on either side gives Unknown; otherwise
// numbers < texts < blobs, numbers by value, texts and blobs byte by byte. No affinity is
// applied: callers compare columns with each other or with literals of the column's own class,
// where SQLite applies none either. Tri is SQL's three-valued logic; a WHERE clause keeps a row
// only when its condition is True.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/store/sqlite.h"

namespace brindo {

struct SqlCell {
  SqlType type = SqlType::Null;
  std::int64_t i = 0;
  double d = 0;
  std::string_view bytes;  // texts and blobs

  bool null() const { return type == SqlType::Null; }
};

// Column `col` of the statement's current row. Texts and blobs point into the statement and are
// valid until its next step or reset.
SqlCell read_cell(const Statement& s, int col);

inline SqlCell text_cell(std::string_view text) { return SqlCell{SqlType::Text, 0, 0, text}; }
inline SqlCell int_cell(std::int64_t v) { return SqlCell{SqlType::Integer, v, 0, {}}; }

// A cell that owns its bytes, for values kept past the step they were read in.
class OwnedCell {
 public:
  OwnedCell() = default;
  explicit OwnedCell(const SqlCell& c) : type_(c.type), i_(c.i), d_(c.d), bytes_(c.bytes) {}
  SqlCell cell() const { return SqlCell{type_, i_, d_, bytes_}; }

 private:
  SqlType type_ = SqlType::Null;
  std::int64_t i_ = 0;
  double d_ = 0;
  std::string bytes_;
};

enum class Tri { False, True, Unknown };

inline Tri tri(bool b) { return b ? Tri::True : Tri::False; }
inline Tri operator&&(Tri a, Tri b) {
  if (a == Tri::False || b == Tri::False) return Tri::False;
  return a == Tri::True && b == Tri::True ? Tri::True : Tri::Unknown;
}
inline Tri operator||(Tri a, Tri b) {
  if (a == Tri::True || b == Tri::True) return Tri::True;
  return a == Tri::False && b == Tri::False ? Tri::False : Tri::Unknown;
}
inline Tri operator!(Tri a) { return a == Tri::Unknown ? a : tri(a == Tri::False); }
// COALESCE(x, 0) of a truth value.
inline Tri known(Tri a) { return a == Tri::Unknown ? Tri::False : a; }

// The order of two non-NULL cells: <0, 0 or >0.
int sql_order(const SqlCell& a, const SqlCell& b);

Tri sql_eq(const SqlCell& a, const SqlCell& b);
Tri sql_ne(const SqlCell& a, const SqlCell& b);
Tri sql_lt(const SqlCell& a, const SqlCell& b);
Tri sql_le(const SqlCell& a, const SqlCell& b);
Tri sql_gt(const SqlCell& a, const SqlCell& b);
inline Tri is_null(const SqlCell& a) { return tri(a.null()); }
inline Tri not_null(const SqlCell& a) { return tri(!a.null()); }

// A column holding the value of a SQL truth expression (1, 0 or NULL) as Tri, with SQLite's
// rule for other values: NULL is Unknown, anything else True unless its numeric value is 0.
Tri read_truth(const Statement& s, int col);

// Hashing for maps keyed by std::string that are searched with a string_view, without a copy.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class V>
using TextMap = std::unordered_map<std::string, V, TextHash, std::equal_to<>>;

// The entry of `map` for `key`, made when missing.
template <class V>
V& text_slot(TextMap<V>& map, std::string_view key) {
  if (auto it = map.find(key); it != map.end()) return it->second;
  return map.emplace(std::string(key), V{}).first->second;
}

}  // namespace brindo
