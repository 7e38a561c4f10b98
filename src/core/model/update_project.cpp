/*
 * Checks a map of field edits against a table of accepted columns, then writes them and a derived
 * completion time in one transaction. Both checks finish before the transaction opens, so a
 * refused key or value has nothing to undo. The old title is read ahead of the writes because the
 * label quotes it, and completed_at comes last, derived from the status in the same edit.
 */
#include "core/model/update_project.h"

#include <array>
#include <utility>

#include "core/model/undo_label.h"
#include "core/store/txn.h"

namespace brindo {

namespace {

constexpr std::array<std::pair<std::string_view, FieldValueType>, 6> kProjectFields = {{
    {"area_id", FieldValueType::TextOrNull},
    {"due", FieldValueType::TextOrNull},
    {"notes", FieldValueType::Text},
    {"sort", FieldValueType::Number},
    {"status", FieldValueType::Text},
    {"title", FieldValueType::Text},
}};

const FieldValueType* project_field_type(std::string_view key) {
  // The binding has to stay a reference: the returned address points into the static table, and
  // the address of a copy would dangle.
  for (const auto& [name, type] : kProjectFields)
    if (name == key) return &type;
  return nullptr;
}

std::string project_label(const FieldChanges& changes, std::string_view title) {
  const auto status = changes.find("status");
  if (status != changes.end() && status->second.is_string()) {
    const auto& text = status->second.get_ref<const std::string&>();
    if (text == "done") return quoted_label("Complete project", title);
    if (text == "active") return quoted_label("Activate project", title);
    if (text == "someday") return quoted_label("Move project", title) + " to Someday";
    if (text == "dropped") return quoted_label("Drop project", title);
  }
  return quoted_label("Edit project", title);
}

}  // namespace

Status update_project(Store& store, std::string_view project_id, const FieldChanges& changes) {
  for (const auto& [key, value] : changes)
    if (!project_field_type(key)) return fail("project field " + key + " is not editable");
  // The type lookup is dereferenced unchecked here, which holds only because the loop above has
  // already returned for a key outside the table.
  for (const auto& [key, value] : changes)
    BRINDO_TRY(check_field_value("project", key, *project_field_type(key), value));

  auto txn = BRINDO_TRY(begin_txn(store, "", TxnKind::Do));
  const std::string title =
      BRINDO_TRY(read_text_field(store, EntityKind::Project, project_id, "title"));
  txn.relabel(project_label(changes, title));
  for (const auto& [key, value] : changes)
    BRINDO_TRY(set_field(txn, EntityKind::Project, project_id, key, value));

  const auto status = changes.find("status");
  if (status != changes.end() && status->second.is_string()) {
    const Json completed_at = status->second == "done" ? Json(store.now_rfc3339()) : Json(nullptr);
    BRINDO_TRY(set_field(txn, EntityKind::Project, project_id, "completed_at", completed_at));
  }
  BRINDO_TRY(commit_txn(std::move(txn)));
  return {};
}

}  // namespace brindo
