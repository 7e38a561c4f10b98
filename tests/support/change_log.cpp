/*
 * Queries the changes table directly, so a test can note the last seq, make a call and read only
 * what that call logged.
 */
#include "support/change_log.h"

namespace brindo::testing {

std::vector<std::string> change_rows(Store& store, std::int64_t after_seq) {
  return store.conn
      .query_column<std::string>(
          "SELECT entity || ' ' || field || ' ' || old || ' ' || new FROM changes "
          "WHERE seq > ?1 ORDER BY seq",
          {after_seq})
      .value();
}

std::int64_t last_change_seq(Store& store) {
  return store.conn.query_value<std::int64_t>("SELECT IFNULL(MAX(seq), 0) FROM changes").value();
}

}  // namespace brindo::testing
