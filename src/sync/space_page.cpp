#include "sync/space_page.h"

#include <charconv>
#include <unordered_map>

#include "core/store/clock_marks.h"

namespace brindo {
namespace {

// Below every clock text a device stamps, the same on every device.
constexpr std::string_view kLowestClock = "0000000000000-00000-00000000";

bool travels_in_space(EntityKind kind) {
  return kind == EntityKind::Project || kind == EntityKind::Task || kind == EntityKind::Member ||
         is_task_child(kind);
}

bool names(const Json& value, std::string_view text) {
  return value.is_string() && value.get_ref<const std::string&>() == text;
}

std::string newest(const std::optional<std::string>& kept, const std::string& clock) {
  return kept && compare_place_words(*kept, clock) >= 0 ? *kept : clock;
}

// What one change is, of a row of a kind that travels; none when it is dropped.
std::optional<Word> word_of(EntityKind kind, RemoteChange& change, const PageContext& context) {
  const ClockMark mark = split_mark(change.h).mark;
  if (change.f == "_out") {
    if (names(change.v, context.person_id)) return std::nullopt;
    // A person's deletion says so by its mark; a plain clock (a peer of the plain records, which
    // sends a move out and a deletion alike) counts as a move out, which a newer placement takes
    // back. A project never moves.
    if (mark != ClockMark::Deletion && kind != EntityKind::Project) return Word::Departure;
    // The deletion's own clock: the member that made it skips it as its own.
    change.h = std::string(split_mark(change.h).base);
    change.f = "deleted";
    change.v = 1;
    return Word::Field;
  }
  if (is_private_field(kind, change.f)) return std::nullopt;
  if (change.f == "deleted" && mark == ClockMark::Arrival)
    return change.v == 0 ? std::optional<Word>(Word::Arrival) : std::nullopt;
  if (change.f == "deleted" && mark == ClockMark::Departure)
    return change.v == 1 ? std::optional<Word>(Word::Departure) : std::nullopt;
  if (change.f == "deleted" && change.v == 0) return Word::Restore;
  const bool names_project = kind == EntityKind::Task || kind == EntityKind::Member;
  if (names_project && change.f == "project_id")
    return names(change.v, context.project_id) ? std::optional<Word>(Word::Placement)
                                               : std::nullopt;
  if (is_task_child(kind) && change.f == "task_id") return Word::Placement;
  // A task of the project is never in the Inbox: putting it there takes it out of the project,
  // which reaches a space as its departure, never as this change.
  if (kind == EntityKind::Task && change.f == "list" && change.v == "inbox") return std::nullopt;
  return Word::Field;
}

}  // namespace

std::int64_t clock_millis(std::string_view h) {
  std::string_view ms = h.substr(0, h.find('-'));
  if (!ms.empty() && ms.front() == '+') ms.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(ms.data(), ms.data() + ms.size(), value);
  if (ms.empty() || ec != std::errc() || end != ms.data() + ms.size()) return 0;
  return value;
}

SortedPage sort_space_page(std::span<const RemoteChange> page, const PageContext& context) {
  SortedPage out;
  std::unordered_map<std::string, std::size_t> index;  // "kind\0id" -> row
  for (std::size_t at = 0; at < page.size(); ++at) {
    const RemoteChange& original = page[at];
    if (clock_millis(original.h) > context.limit_ms) continue;
    const auto kind = parse_entity(original.e);
    if (!kind || !travels_in_space(*kind)) continue;
    RemoteChange change = original;
    const auto word = word_of(*kind, change, context);
    if (!word) continue;

    std::string key = change.e;
    key += '\0';
    key += change.i;
    auto [found, added] = index.try_emplace(std::move(key), out.rows.size());
    if (added) out.rows.push_back(PageRow{RowKey{change.e, change.i}, *kind, {}, std::nullopt});
    PageRow& row = out.rows[found->second];
    RowWords& words = row.words;
    switch (*word) {
      case Word::Departure:
        words.departure = newest(words.departure, change.h);
        break;
      case Word::Arrival:
      case Word::Placement:
        words.placement = newest(words.placement, change.h);
        break;
      case Word::Field:
      case Word::Restore:
        break;
    }
    if (*word == Word::Field || *word == Word::Placement || *word == Word::Restore)
      words.fields = true;
    if (*word == Word::Field || *word == Word::Restore)
      words.edited = words.edited.empty() ? change.h : newest(words.edited, change.h);
    words.whole = words.whole || change.f == "created_at";
    if (change.f == "task_id" && is_task_child(*kind))
      row.task = change.v.is_string() ? change.v.get<std::string>() : std::string();
    // A step, completion or attachment put under no task (the taking back of its adding) leaves
    // the project as a departure does.
    const bool off_every_task = change.f == "task_id" && is_task_child(*kind) && row.task->empty();
    words.last_is_departure = *word == Word::Departure || off_every_task ||
                              (change.f == "deleted" && original.f == "_out");
    // An earlier build sends an arriving row's "deleted" under the arrival mark alone: as the
    // lowest clock there is, it makes a row new here live, and no person's "deleted" yields to it.
    if (*word == Word::Arrival)
      out.changes.push_back(SortedChange{
          at, found->second, Word::Field,
          RemoteChange{std::string(kLowestClock), change.d, change.e, change.i, "deleted", 0}});
    // A task's or member's arrival puts it into the project under its clock: a change of its
    // "project_id", by last writer wins like the place field's own, so that where the row stands
    // and the clock that put it there stay one register.
    const bool names_project = *kind == EntityKind::Task || *kind == EntityKind::Member;
    if (names_project && *word == Word::Arrival)
      out.changes.push_back(
          SortedChange{at, found->second, Word::Placement,
                       RemoteChange{change.h, change.d, change.e, change.i, "project_id",
                                    std::string(context.project_id)}});
    if (names_project && *word == Word::Arrival) continue;
    out.changes.push_back(SortedChange{at, found->second, *word, std::move(change)});
  }
  return out;
}

}  // namespace brindo
