#pragma once
// A list of result rows as a JSON array, each row written by its own to_json, in list order.

#include <vector>

#include "core/base/json.h"

namespace brindo {

template <class Row>
Json json_rows(const std::vector<Row>& rows) {
  Json out = Json::array();
  for (const Row& row : rows) out.push_back(to_json(row));
  return out;
}

// The same, moving each row into its JSON where the row type allows it.
template <class Row>
Json json_rows(std::vector<Row>&& rows) {
  Json out = Json::array();
  out.get_ref<Json::array_t&>().reserve(rows.size());
  for (Row& row : rows) out.push_back(to_json(std::move(row)));
  return out;
}

}  // namespace brindo
