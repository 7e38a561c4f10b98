#pragma once
// A map keyed by text or blob values with SQL's equality: a text never equals a blob. Numbers
// and NULL find nothing (the TEXT columns used as keys hold neither numbers nor, for a match,
// NULL). Lookups take the cell as read, without copying its bytes.
//
// It serves passes that look up a key for each of tens of thousands of rows: the entries lie in
// one array searched by open addressing and the keys' bytes in one buffer, so a lookup hashes
// the bytes once, eight at a time, and touches one or two slots, with no allocation per entry
// and no division.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/sql_compare.h"

namespace brindo {

// A hash of a key's bytes and kind (text or blob).
inline std::uint64_t cell_key_hash(std::string_view bytes, bool blob) {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = (bytes.size() + (blob ? 0x5bd1e995ull : 0)) * kMul;
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    h = (h ^ word) * kMul;
    h ^= h >> 29;
  }
  std::uint64_t tail = 0;
  if (i < bytes.size()) std::memcpy(&tail, bytes.data() + i, bytes.size() - i);
  h = (h ^ tail) * kMul;
  return h ^ (h >> 32);
}

template <class V>
class CellMap {
 public:
  const V* find(const SqlCell& key) const {
    if (!is_key(key) || entries_ == 0) return nullptr;
    const std::uint64_t hash = cell_key_hash(key.bytes, key.type == SqlType::Blob);
    const Slot& s = slots_[position(hash, key)];
    return s.used ? &s.value : nullptr;
  }

  // The entry for `key`, made when missing; keys that find nothing are not stored. The pointer
  // is valid until the next call of slot.
  V* slot(const SqlCell& key) {
    if (!is_key(key)) return nullptr;
    if (2 * (entries_ + 1) > slots_.size()) grow();
    const std::uint64_t hash = cell_key_hash(key.bytes, key.type == SqlType::Blob);
    Slot& s = slots_[position(hash, key)];
    if (!s.used) {
      s = Slot{hash,
               static_cast<std::uint32_t>(bytes_.size()),
               static_cast<std::uint32_t>(key.bytes.size()),
               key.type == SqlType::Blob,
               true,
               V{}};
      bytes_.append(key.bytes);
      ++entries_;
    }
    return &s.value;
  }

  std::size_t size() const { return entries_; }

  // Calls visit(cell, value) for every entry, in no particular order.
  template <class F>
  void for_each(F&& visit) const {
    for (const Slot& s : slots_)
      if (s.used)
        visit(SqlCell{s.blob ? SqlType::Blob : SqlType::Text, 0, 0, key_bytes(s)}, s.value);
  }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t offset = 0, size = 0;  // the key's bytes in bytes_
    bool blob = false;
    bool used = false;
    V value{};
  };

  static bool is_key(const SqlCell& c) {
    return c.type == SqlType::Text || c.type == SqlType::Blob;
  }

  std::string_view key_bytes(const Slot& s) const {
    return std::string_view(bytes_).substr(s.offset, s.size);
  }

  // The slot holding `key`, or the empty slot where it would go.
  std::size_t position(std::uint64_t hash, const SqlCell& key) const {
    const std::size_t mask = slots_.size() - 1;
    const bool blob = key.type == SqlType::Blob;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (!s.used || (s.hash == hash && s.blob == blob && key_bytes(s) == key.bytes)) return i;
    }
  }

  // Doubles the slots (at least 16), keeping at most half of them used.
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 16 : 2 * old.size(), Slot{});
    const std::size_t mask = slots_.size() - 1;
    for (Slot& s : old) {
      if (!s.used) continue;
      std::size_t i = s.hash & mask;
      while (slots_[i].used) i = (i + 1) & mask;
      slots_[i] = std::move(s);
    }
  }

  std::vector<Slot> slots_;
  std::string bytes_;
  std::size_t entries_ = 0;
};

}  // namespace brindo
