/*
 * Reads and writes named text values in the settings table, with typed access on top for the
 * choice of where reminders show. Writes go through write_setting, which decides between changing
 * a live row and creating one. For reminders the stored value is read first, since the undo label
 * describes the difference between old and new.
 */
#include "core/model/synced_settings.h"

#include <array>

#include "core/store/txn.h"

namespace brindo {

Result<std::optional<std::string>> read_setting(Store& store, std::string_view id) {
  // The outer optional tells whether a live row exists, the inner one whether its value is
  // non-NULL. Callers get nullopt in both cases.
  const auto row = BRINDO_TRY(store.conn.query_optional_value<std::optional<std::string>>(
      "SELECT value FROM settings WHERE id = ?1 AND deleted = 0", {id}));
  if (!row) return std::optional<std::string>();
  return *row;
}

Status write_setting(Store& store, std::string_view id, std::string_view value,
                     std::string_view label) {
  auto txn = BRINDO_TRY(begin_txn(store, label, TxnKind::Do));
  // A deleted row counts as absent here and goes to insert_row_with_id, because setting only its
  // value would leave it deleted and invisible to read_setting.
  const bool live = BRINDO_TRY(store.conn.query_value<bool>(
      "SELECT EXISTS(SELECT 1 FROM settings WHERE id = ?1 AND deleted = 0)", {id}));
  if (live) {
    BRINDO_TRY(set_field(txn, EntityKind::Setting, id, "value", std::string(value)));
  } else {
    BRINDO_TRY(insert_row_with_id(txn, EntityKind::Setting, id, {{"value", std::string(value)}}));
  }
  BRINDO_TRY(commit_txn(std::move(txn)));
  return {};
}

Status set_home(Store& store, std::string_view cards, std::string_view label) {
  return write_setting(store, kHomeSetting, cards, label);
}

Result<RemindersShow> read_reminders_show(Store& store) {
  const auto text = BRINDO_TRY(read_setting(store, kRemindersShowSetting));
  if (!text) return RemindersShow{};
  return parse_reminders_show_json(*text).value_or(RemindersShow{});
}

std::string reminders_show_label(const RemindersShow& stored, const RemindersShow& wanted) {
  struct Option {
    bool old_value;
    bool new_value;
    const char* shown;
  };
  const std::array<Option, 3> options = {{{stored.today, wanted.today, "Today"},
                                          {stored.scheduled, wanted.scheduled, "Scheduled"},
                                          {stored.calendar, wanted.calendar, "the calendar"}}};
  // Holds the last difference found. It is read only when count is 1, so it is then not null and
  // points to the sole change.
  const Option* changed = nullptr;
  int count = 0;
  for (const auto& option : options) {
    if (option.old_value == option.new_value) continue;
    changed = &option;
    ++count;
  }
  // Going from Today alone to Today and the calendar is one difference and gives "Show reminders
  // on the calendar". Swapping Today for Scheduled is two and gets the general text.
  if (count != 1) return "Change where reminders show";
  return std::string(changed->new_value ? "Show reminders on " : "Take reminders off ") +
         changed->shown;
}

Status set_reminders_show(Store& store, const RemindersShow& show) {
  // This must come before the write, which would otherwise leave nothing to compare with. A
  // database error here returns before any write begins.
  const RemindersShow stored = BRINDO_TRY(read_reminders_show(store));
  return write_setting(store, kRemindersShowSetting, write_reminders_show_json(show),
                       reminders_show_label(stored, show));
}

}  // namespace brindo
