#pragma once
// The facts a row's arrival in a space and its departure from it are stamped from
// (place_rules.h, SendFacts), read from its place register and the clock of its person's
// "deleted", and a task's child's also from its task's.

#include <map>
#include <optional>
#include <string>

#include "core/base/error.h"
#include "core/store/store.h"
#include "sync/place_rules.h"
#include "sync/shared_rows.h"

namespace brindo {

// Read as seen from the share of `project`, for the rows of one batch while the store does not
// change: the facts of a task, which its steps, completions and attachments read again, and the
// clock of a project's "deleted", which every task of it reads, are read once.
class SendFactsReader {
 public:
  SendFactsReader(Store& store, std::string_view project) : store_(store), project_(project) {}

  // Errors: the store's, and parse_entity's for a row of an unknown kind.
  [[nodiscard]] Result<SendFacts> read(const RowKey& row);
  // The clock a departure of `row` goes under (place_rules.h, departure_clock); none when the
  // row has no word of its place (nothing this device could say of where it went: a row a page
  // made here and never placed).
  [[nodiscard]] Result<std::optional<std::string>> departure(const RowKey& row);

  // Where a row stands, as read for its facts.
  struct Place {
    std::string placed;
    std::optional<std::string> left;
    bool deleted = false;
    std::string deleted_clock;
    std::string parent;  // its task's or project's id
  };

 private:
  Result<Place> place(EntityKind kind, const std::string& id);
  Result<std::string> project_deleted_clock(const std::string& project);

  Store& store_;
  std::string project_;
  std::map<std::string, Place> tasks_;
  std::map<std::string, std::string> projects_;
};

}  // namespace brindo
