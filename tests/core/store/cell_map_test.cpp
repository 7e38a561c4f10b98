// CellMap against a plain map of (kind, bytes) keys: what it finds, makes and lists, with SQL's
// equality of text and blob keys, through many growths of its slots.

#include "core/store/cell_map.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <utility>

namespace brindo {
namespace {

SqlCell blob_cell(std::string_view bytes) { return SqlCell{SqlType::Blob, 0, 0, bytes}; }

TEST(CellMapTest, FindsTextsAndBlobsApartAndNeverNumbersOrNull) {
  CellMap<int> map;
  EXPECT_EQ(map.find(text_cell("a")), nullptr);  // empty
  *map.slot(text_cell("a")) = 1;
  *map.slot(blob_cell("a")) = 2;
  *map.slot(text_cell("")) = 3;
  EXPECT_EQ(map.slot(int_cell(7)), nullptr);
  EXPECT_EQ(map.slot(SqlCell{}), nullptr);

  const std::pair<SqlCell, int> present[] = {
      {text_cell("a"), 1}, {blob_cell("a"), 2}, {text_cell(""), 3}};
  for (const auto& [key, value] : present) {
    ASSERT_NE(map.find(key), nullptr) << key.bytes;
    EXPECT_EQ(*map.find(key), value) << key.bytes;
  }
  for (const SqlCell& key : {blob_cell(""), text_cell("b"), text_cell("a "), int_cell(0),
                             SqlCell{SqlType::Real, 0, 1.5, {}}, SqlCell{}})
    EXPECT_EQ(map.find(key), nullptr) << key.bytes;
  EXPECT_EQ(map.size(), 3u);
  // A second slot for a key gives the same entry.
  ++*map.slot(text_cell("a"));
  EXPECT_EQ(*map.find(text_cell("a")), 2);
  EXPECT_EQ(map.size(), 3u);
}

TEST(CellMapTest, AgreesWithAPlainMapThroughManyGrowths) {
  CellMap<long> map;
  std::map<std::pair<bool, std::string>, long> plain;
  std::mt19937 rng(11);
  // Keys of every length up to 40 bytes (the hash reads eight at a time), many sharing prefixes,
  // some with zero bytes, as texts and as blobs.
  auto random_key = [&] {
    std::string key(std::uniform_int_distribution<int>(0, 40)(rng), 'x');
    for (char& c : key) c = "ab\0-9"[std::uniform_int_distribution<int>(0, 4)(rng)];
    return std::pair(std::uniform_int_distribution<int>(0, 3)(rng) == 0, key);
  };
  auto cell = [](const std::pair<bool, std::string>& key) {
    return key.first ? blob_cell(key.second) : text_cell(key.second);
  };
  for (int i = 0; i < 20000; ++i) {
    const auto key = random_key();
    if (i % 3 == 0) {
      const long* found = map.find(cell(key));
      const auto it = plain.find(key);
      ASSERT_EQ(found == nullptr, it == plain.end()) << key.second;
      if (found) {
        EXPECT_EQ(*found, it->second);
      }
    } else {
      *map.slot(cell(key)) += i;
      plain[key] += i;
    }
  }
  ASSERT_EQ(map.size(), plain.size());
  std::map<std::pair<bool, std::string>, long> listed;
  map.for_each([&](const SqlCell& key, long value) {
    listed[{key.type == SqlType::Blob, std::string(key.bytes)}] = value;
  });
  EXPECT_EQ(listed, plain);
}

}  // namespace
}  // namespace brindo
