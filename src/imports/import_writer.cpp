/*
 * Writes the source's lists into the store one after the other through a single ImportRun. The
 * import snapshot and the name indexes are read before the transaction opens, and the commit comes
 * last, so an error on the way returns with nothing committed. Within a list the plain records are
 * written first, then the repeating ones, grouped by title. The snapshot stays fixed during the
 * run, while the report and the sort counter of each list advance as rows are made.
 */
#include "imports/import_writer.h"

#include <algorithm>
#include <map>

#include "core/base/stop_check.h"
#include "core/base/text.h"
#include "core/model/new_sort.h"
#include "core/recur/mstodo_pattern.h"
#include "core/store/import_map.h"
#include "core/store/txn.h"
#include "imports/imported_task.h"
#include "imports/name_index.h"
#include "imports/task_record.h"

namespace brindo {
namespace {

std::string source_id_of(const Json& record) {
  const std::string* id = string_member(record, "id");
  return id ? *id : std::string();
}

// The records of one repeating task within one list, in list order.
using Series = std::vector<const Json*>;

class ImportRun {
 public:
  ImportRun(Store& store, Txn& txn, std::string_view source, ImportSnapshot snapshot,
            NameIndex areas, NameIndex contexts, NameIndex projects, ImportReport& report,
            std::stop_token stop)
      : store_(store),
        txn_(txn),
        source_(source),
        snapshot_(std::move(snapshot)),
        areas_(std::move(areas)),
        contexts_(std::move(contexts)),
        projects_(std::move(projects)),
        report_(report),
        stop_(std::move(stop)) {}

  Status import_list(const SourceList& list, const ListRule& rule) {
    // Returns before the target is resolved, so a skipped list creates no area, context or project
    // and adds nothing to the skipped count.
    if (std::holds_alternative<list_rule::Skip>(rule)) return {};
    std::vector<const Json*> plain;
    std::map<std::string, Series> series;  // ordered by key, byte by byte
    for (const Json& record : list.tasks) {
      const auto recurrence = record.is_object() ? record.find("recurrence") : record.end();
      if (record.is_object() && recurrence != record.end() && recurrence->is_object())
        series[lowercase_unicode(trimmed_member(record, "title"))].push_back(&record);
      else
        plain.push_back(&record);
    }
    // Resolved once, before the records, so that the whole list shares one target. This happens
    // even when each record turns out to be known already.
    const ImportTarget target = BRINDO_TRY(resolve_target(list, rule));
    const bool as_projects = std::holds_alternative<list_rule::Projects>(rule);
    // Advances only for tasks and projects that are created. With three plain records of which the
    // second is known, the new ones get 1 and 2, and the first new series gets 3, since
    // import_series works on the same counter.
    double sort = 0;
    for (const Json* record : plain) {
      BRINDO_TRY(unless_stopped(stop_));
      const std::string source_id = source_id_of(*record);
      if (known(source_id)) {
        ++report_.skipped_existing;
        continue;
      }
      sort += 1;
      // Only plain records become projects. A repeating record stays a task under this rule too
      // and goes to the "next" list, the default of resolve_target.
      if (as_projects) {
        const auto id = BRINDO_TRY(import_task_as_project(txn_, *record, sort, report_));
        BRINDO_TRY(remember(source_id, ImportedAs::Project, id));
      } else {
        const auto id = BRINDO_TRY(import_task(txn_, *record, target, sort, std::nullopt, report_));
        BRINDO_TRY(remember(source_id, ImportedAs::Task, id));
      }
    }
    for (auto& [key, records] : series) {
      // Looked at once per series, so a series that has begun is written whole before a stop takes
      // effect.
      BRINDO_TRY(unless_stopped(stop_));
      BRINDO_TRY(import_series(list, target, records, sort));
    }
    return {};
  }

 private:
  // True for a record imported as a task or as a project, unlike known_task, which answers only
  // for tasks.
  bool known(const std::string& source_id) const {
    return !source_id.empty() && snapshot_.contains(source_id);
  }

  // The task an earlier import made of this record, when it made a task.
  const std::string* known_task(const std::string& source_id) const {
    if (source_id.empty()) return nullptr;
    const auto it = snapshot_.find(source_id);
    if (it == snapshot_.end() || it->second.as != ImportedAs::Task) return nullptr;
    return &it->second.id;
  }

  Status remember(const std::string& source_id, ImportedAs as, const std::string& id) {
    if (source_id.empty()) return {};
    return record_import(store_, source_, source_id, as, id);
  }

  Result<ImportTarget> resolve_target(const SourceList& list, const ListRule& rule) {
    ImportTarget target;
    // The default for the rules that name no list of their own: context, project, projects, and
    // area without someday.
    target.list = "next";
    if (std::holds_alternative<list_rule::Inbox>(rule)) {
      target.list = "inbox";
    } else if (std::holds_alternative<list_rule::Waiting>(rule)) {
      target.list = "waiting";
    } else if (const auto* context = std::get_if<list_rule::Context>(&rule)) {
      target.context_id =
          BRINDO_TRY(contexts_.find_or_create(txn_, EntityKind::Context, "name", context->name));
    } else if (const auto* project = std::get_if<list_rule::Project>(&rule)) {
      target.project_id = BRINDO_TRY(find_or_create_project(project->name));
    } else if (const auto* area = std::get_if<list_rule::Area>(&rule)) {
      // An area rule without a name uses the list's name.
      target.area_id = BRINDO_TRY(
          areas_.find_or_create(txn_, EntityKind::Area, "title", area->name.value_or(list.name)));
      if (area->someday) target.list = "someday";
    }
    return target;
  }

  Result<std::string> find_or_create_project(std::string_view name) {
    // Cleaned before the lookup, so that the name searched for is the same text that is stored and
    // indexed.
    const std::string title(trim_white_space(sanitize_utf8(name)));
    if (const std::string* id = projects_.find(title)) return *id;
    std::string id = BRINDO_TRY(
        insert_row(txn_, EntityKind::Project,
                   {{"title", title}, {"status", "active"}, {"sort", new_item_sort(store_)}}));
    ++report_.projects;
    // Lets a later list with the same project name find this project instead of creating a second
    // one.
    projects_.add(title, id);
    return id;
  }

  // Folds a series into one task. It takes the task of an earlier import or creates one from a
  // representative record, then goes through the records: those already tied to a task are
  // skipped, finished ones become completions, and surplus open ones give a warning.
  Status import_series(const SourceList& list, const ImportTarget& target, Series& records,
                       double& sort) {
    std::ranges::stable_sort(records,
                             [](const Json* a, const Json* b) { return completion_order(*a, *b); });
    // The task of an earlier import, from the first record it knows. A record that became a
    // project counts as unknown here: the series gets a task of its own.
    const std::string* existing = nullptr;
    for (const Json* record : records) {
      existing = known_task(source_id_of(*record));
      if (existing != nullptr) break;
    }

    std::size_t open_count = 0;
    const Json* representative = nullptr;
    for (const Json* record : records) {
      if (is_completed_record(*record)) continue;
      ++open_count;
      if (!representative) representative = record;
    }
    // With no open record the last in completion order stands for the series. A series is created
    // together with its first record, so back() has an element to return.
    if (!representative) representative = records.back();

    std::string task_id;
    bool created_from_representative = false;
    if (existing) {
      task_id = *existing;
      // A repeated import moves only the due date of the existing task, and only when the
      // representative has one that can be read; title, notes and the other fields stay as they
      // are in the store.
      const auto due_at = representative->find("dueDateTime");
      if (due_at != representative->end())
        if (const auto due = mstodo_due_date(*due_at))
          BRINDO_TRY(set_field(txn_, EntityKind::Task, task_id, "due", *due));
    } else {
      sort += 1;
      task_id = BRINDO_TRY(import_new_series(*representative, target, sort));
      created_from_representative = true;
    }

    for (const Json* record : records) {
      const std::string source_id = source_id_of(*record);
      if (known_task(source_id)) {
        ++report_.skipped_existing;
        continue;
      }
      const bool is_representative = record == representative;
      if (is_completed_record(*record)) {
        // A finished representative that has just become the task already carries its completion
        // there, and a row here would count it twice. Of three new finished records, the last
        // becomes a done task and the other two become completions; if the task existed before,
        // all three become completions.
        if (!(is_representative && created_from_representative))
          BRINDO_TRY(add_completion(task_id, *record));
      } else if (!is_representative && open_count >= 2) {
        // Three open records give two warnings. The surplus ones are still remembered below, so
        // the next import skips them without warning again.
        report_.warnings.push_back("\"" + title_text(*record) + "\" in " + list.name +
                                   " is open twice in To Do; kept one");
      }
      BRINDO_TRY(remember(source_id, ImportedAs::Task, task_id));
    }
    return {};
  }

  static std::string title_text(const Json& record) {
    const std::string* title = string_member(record, "title");
    return title ? *title : std::string();
  }

  Result<std::string> import_new_series(const Json& representative, ImportTarget target,
                                        double sort) {
    const auto rule = representative.find("recurrence");
    const Json* pattern =
        rule != representative.end() && rule->contains("pattern") ? &(*rule)["pattern"] : nullptr;
    // A pattern that cannot be converted does not stop the import: the task is created without a
    // repeat, a warning gives the reason, and it still counts as repeating in the report.
    auto recurrence = recurrence_from_mstodo(pattern ? *pattern : Json());
    std::optional<Recurrence> repeat;
    if (recurrence) {
      repeat = std::move(*recurrence);
    } else {
      const auto title = representative.find("title");
      const std::string title_json =
          title != representative.end() && title->is_string() ? json_compact(*title) : "null";
      report_.warnings.push_back(title_json + ": " + recurrence.error().message());
    }
    ++report_.repeating;
    // The target is a copy, so the plain tasks of the same list still go to the inbox.
    if (target.list == "inbox") target.list = "next";
    return import_task(txn_, representative, target, sort, repeat, report_);
  }

  Status add_completion(const std::string& task_id, const Json& record) {
    const auto completed_at = completed_date_time(record);
    const auto due_at = record.find("dueDateTime");
    const auto due = due_at != record.end() ? mstodo_due_date(*due_at) : std::nullopt;
    BRINDO_TRY(insert_row(txn_, EntityKind::Completion,
                          {{"task_id", task_id},
                           {"completed_at", optional_json(completed_at)},
                           {"due", optional_json(due)},
                           {"created_at", completed_at.value_or("")}}));
    ++report_.completions;
    return {};
  }

  Store& store_;
  Txn& txn_;
  std::string_view source_;
  // Const because known_task hands out pointers into it. Records remembered during this run
  // therefore do not become known until the next import.
  const ImportSnapshot snapshot_;
  NameIndex areas_;
  NameIndex contexts_;
  NameIndex projects_;
  ImportReport& report_;
  std::stop_token stop_;
};

}  // namespace

Result<ImportReport> import_lists(Store& store, const std::vector<SourceList>& lists,
                                  const ListRules& rules, std::string_view source,
                                  std::string_view label, std::stop_token stop) {
  ImportReport report;
  // Counts the lists passed in, the ones skipped by rule included.
  report.lists = lists.size();
  auto snapshot = BRINDO_TRY(read_import_snapshot(store, source));
  auto areas = BRINDO_TRY(NameIndex::areas(store));
  auto contexts = BRINDO_TRY(NameIndex::contexts(store));
  auto projects = BRINDO_TRY(NameIndex::active_projects(store));

  auto txn = BRINDO_TRY(begin_txn(store, label, TxnKind::Do));
  ImportRun run(store, txn, source, std::move(snapshot), std::move(areas), std::move(contexts),
                std::move(projects), report, std::move(stop));
  for (const SourceList& list : lists)
    BRINDO_TRY(run.import_list(list, rule_for_list(rules, list.name)));
  // Reached only when each list succeeded. The transaction is moved away here while the run still
  // refers to it, so the run must not be used afterwards.
  BRINDO_TRY(commit_txn(std::move(txn)));
  return report;
}

}  // namespace brindo
