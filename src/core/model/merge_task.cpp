#include "core/model/merge_task.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/text.h"
#include "core/model/conversion_parts.h"
#include "core/model/nest_task.h"
#include "core/model/steps.h"
#include "core/model/undo_label.h"
#include "core/store/entity.h"
#include "core/store/txn.h"

namespace brindo {

namespace {

struct TitleNotes {
  std::string title;
  std::string notes;
};

struct Attachments {
  std::vector<std::string> ids;
  std::vector<std::string> names;
};

Result<TitleNotes> read_title_notes(Connection& conn, std::string_view id) {
  return conn.query_row(
      "SELECT title, notes FROM tasks WHERE id = ?1 AND deleted = 0", {id},
      [](const Statement& s) -> Result<TitleNotes> {
        return TitleNotes{BRINDO_TRY(s.get<std::string>(0)), BRINDO_TRY(s.get<std::string>(1))};
      });
}

Result<Attachments> read_attachments(Connection& conn, std::string_view task_id) {
  struct Row {
    std::string id, name;
  };
  const auto rows = BRINDO_TRY(conn.query_rows(
      "SELECT id, name FROM attachments WHERE task_id = ?1 AND deleted = 0", {task_id},
      [](const Statement& s) -> Result<Row> {
        return Row{BRINDO_TRY(s.get<std::string>(0)), BRINDO_TRY(s.get<std::string>(1))};
      }));
  Attachments out;
  for (const auto& row : rows) {
    out.ids.push_back(row.id);
    out.names.push_back(row.name);
  }
  return out;
}

// "<n> shared files", the title a batch of shared files gets: n is one or more digits,
// optionally led by "+", whose value fits in 64 bits.
bool is_shared_files_count(std::string_view title) {
  constexpr std::string_view kEnding = " shared files";
  if (!title.ends_with(kEnding)) return false;
  std::string_view number = title.substr(0, title.size() - kEnding.size());
  if (number.starts_with('+')) number.remove_prefix(1);
  if (number.empty() || !std::ranges::all_of(number, [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  return ec == std::errc() && end == number.data() + number.size();
}

// The title without the marks of a cut: every "..." at its end, then every "…", then white
// space.
std::string_view title_base(std::string_view title) {
  while (title.ends_with("...")) title.remove_suffix(3);
  while (title.ends_with("\u2026")) title.remove_suffix(std::string_view("\u2026").size());
  return trim_end_white_space(title);
}

// Whether the source's trimmed title says something the merge does not keep already.
bool title_gives_step(std::string_view title, std::string_view notes,
                      const Attachments& attachments) {
  if (title.empty()) return false;
  if (std::ranges::find(attachments.names, title) != attachments.names.end()) return false;
  if (title == "Shared file" || is_shared_files_count(title)) return false;
  // A title cut from the start of the notes repeats them. (Leading white space aside, trimming
  // the notes at the end too changes nothing: the base ends in other text.)
  const std::string_view base = title_base(title);
  return base.empty() || !trim_white_space(notes).starts_with(base);
}

}  // namespace

Status attach_into(Store& store, std::string_view source_id, std::string_view target_id) {
  if (source_id == target_id) return fail("that is the same task");
  auto txn = BRINDO_TRY(begin_txn(store, "", TxnKind::Do));
  const auto source = BRINDO_TRY(read_title_notes(store.conn, source_id));
  const auto target = BRINDO_TRY(read_title_notes(store.conn, target_id));
  const auto attachments = BRINDO_TRY(read_attachments(store.conn, source_id));

  const std::string_view title = trim_white_space(source.title);
  const std::string_view notes = trim_white_space(source.notes);
  const bool title_is_carried = notes.empty() && attachments.ids.empty();
  const std::string_view carried = !notes.empty() ? notes : title_is_carried ? title : "";
  const bool step = !title_is_carried && title_gives_step(title, source.notes, attachments);
  const double base = BRINDO_TRY(max_step_sort(store.conn, target_id));

  const std::string label =
      quoted_label("Attach", source.title) + " to \"" + shorten_title(target.title) + "\"";
  txn.relabel(label);
  for (const auto& id : attachments.ids)
    BRINDO_TRY(set_field(txn, EntityKind::Attachment, id, "task_id", std::string(target_id)));
  if (step)
    BRINDO_TRY(insert_row(
        txn, EntityKind::Step,
        {{"task_id", std::string(target_id)}, {"title", std::string(title)}, {"sort", base + 1}}));
  if (!carried.empty())
    BRINDO_TRY(set_field(txn, EntityKind::Task, target_id, "notes",
                         append_notes_block(target.notes, carried)));
  BRINDO_TRY(set_field(txn, EntityKind::Task, source_id, "deleted", 1));
  BRINDO_TRY(commit_txn(std::move(txn)));
  return {};
}

}  // namespace brindo
