/*
 * Creates areas, contexts and projects as new database rows. The public functions trim the text,
 * build the fields and the undo label, and hand them to create_row, which inserts one row inside
 * one transaction. Where a name can be refused, that happens before the transaction opens.
 */
#include "core/model/containers.h"

#include "core/base/text.h"
#include "core/model/new_sort.h"
#include "core/model/undo_label.h"
#include "core/store/txn.h"

namespace brindo {
namespace {

Result<std::string> create_row(Store& store, std::string_view label, EntityKind kind,
                               const FieldValues& fields) {
  // An error below returns before the commit, and txn going out of scope rolls the insert back.
  auto txn = BRINDO_TRY(begin_txn(store, label, TxnKind::Do));
  std::string id = BRINDO_TRY(insert_row(txn, kind, fields));
  BRINDO_TRY(commit_txn(std::move(txn)));
  return id;
}

}  // namespace

Result<std::string> create_area(Store& store, std::string_view title) {
  const std::string trimmed(trim_white_space(title));
  return create_row(store, quoted_label("Add area", title), EntityKind::Area,
                    {{"title", trimmed}, {"sort", new_item_sort(store)}});
}

Result<std::string> create_context(Store& store, std::string_view name) {
  std::string trimmed(trim_white_space(name));
  // Tested before the prefix goes on, since "@" alone would no longer be empty.
  if (trimmed.empty()) return fail("empty name");
  // home becomes @home, while @home stays as it is.
  if (!trimmed.starts_with('@')) trimmed.insert(0, "@");
  return create_row(store, "Add context " + trimmed, EntityKind::Context,
                    {{"name", trimmed}, {"sort", new_item_sort(store)}});
}

Result<std::string> create_project(Store& store, std::string_view title,
                                   std::optional<std::string_view> area_id) {
  const std::string trimmed(trim_white_space(title));
  if (trimmed.empty()) return fail("A project needs a name");
  FieldValues fields = {{"title", trimmed}, {"status", "active"}, {"sort", new_item_sort(store)}};
  if (area_id) fields.emplace_back("area_id", std::string(*area_id));
  return create_row(store, quoted_label("Add project", trimmed), EntityKind::Project, fields);
}

}  // namespace brindo
