/*
 * Reads task lists from outside sources, sums them up for the page and writes them to the store.
 * Google's path takes two calls: gtasks_read parks the lists in a holder, and gtasks_import takes
 * them out, filters them and writes them. The Apple and Microsoft To Do imports also start from a
 * holder, while import_mstodo reads a folder and writes it in one call. Taking empties a holder,
 * so the checks that can refuse a call come before it.
 */
#include "commands/import_commands.h"

#include <string>
#include <utility>

#include "commands/store_access/store_line.h"
#include "core/base/json_decode.h"
#include "imports/import_writer.h"
#include "imports/list_rule.h"
#include "imports/mstodo_folder.h"
#include "imports/takeout.h"

namespace brindo {
namespace {

Result<ListRules> decode_rules(const JsonNode& node) {
  if (node.type != JsonNode::Type::Object) return fail(json_invalid_type(node, "a map"));
  ListRules rules;
  for (std::size_t i = 0; i < node.items.size(); ++i) {
    // keys and items run in parallel, so index i pairs a list's key with its rule. A key met twice
    // keeps the later rule, and one bad rule rejects the whole map.
    rules.insert_or_assign(node.keys[i].first, BRINDO_TRY(decode_list_rule(node.items[i])));
  }
  return rules;
}

Result<ListRules> rules_arg(const CommandContext& ctx) {
  return ctx.args().value<ListRules>("rules", decode_rules);
}

// Completed tasks go unless `done`; then lists left without tasks go unless `empty`.
void filter_lists(std::vector<SourceList>& lists, bool done, bool empty) {
  // The order matters: with both flags false, a list of two completed tasks first loses both and
  // is then dropped itself. The other way round it would stay as an empty list.
  if (!done) {
    for (SourceList& list : lists) std::erase_if(list.tasks, is_completed_record);
  }
  if (!empty) {
    // This also drops lists that had no tasks when they were read.
    std::erase_if(lists, [](const SourceList& list) { return list.tasks.empty(); });
  }
}

// The step of every import of held lists: the writer runs on copies, so a busy retry starts
// again from the same lists.
Result<Json> write_lists(const CommandContext& ctx, int line, const std::vector<SourceList>& lists,
                         const ListRules& rules, std::string_view source, std::string_view label) {
  const ImportReport report = BRINDO_TRY(ctx.with_store_at(line, [&](Store& store) {
    return import_lists(store, lists, rules, source, label, ctx.stop_token());
  }));
  return import_report_json(report);
}

// gtasks_import and apple_import.
Result<Json> import_held_lists(const CommandContext& ctx, HeldLists ImportHolders::*holder,
                               std::string_view nothing_held, std::string_view source,
                               std::string_view label) {
  ImportHolders* imports = BRINDO_TRY(ctx.imports());
  // The result is not used. Without this check, absent application state would show only in the
  // store step, after the lists had left the holder.
  BRINDO_TRY(ctx.app());
  const ListRules rules = BRINDO_TRY(rules_arg(ctx));
  const bool done = BRINDO_TRY(ctx.args().flag("done"));
  const bool empty = BRINDO_TRY(ctx.args().flag("empty"));
  // Taken after the arguments are read, so a bad argument leaves the lists held for another try.
  // They are not put back: if the store step fails, the source must be read again.
  std::vector<SourceList> lists = BRINDO_TRY((imports->*holder).take());
  // Judged before filtering, so lists that the flags empty out still go on to import_lists instead
  // of giving this message.
  if (lists.empty()) return fail(std::string(nothing_held), ErrorKind::kNotFound);
  filter_lists(lists, done, empty);
  return write_lists(ctx, store_line::kListImport, lists, rules, source, label);
}

Result<Json> gtasks_read_command(const CommandContext& ctx) {
  ImportHolders* imports = BRINDO_TRY(ctx.imports());
  const std::string data = BRINDO_TRY(ctx.args().text("data"));
  // Counts bytes before any parsing; a text of exactly the limit passes.
  if (data.size() > kMaxTakeoutText)
    return fail(std::string(kTakeoutTooLarge), ErrorKind::kRefusedInput);
  std::vector<SourceList> lists = BRINDO_TRY(read_google_takeout(data));
  // The summary must be made before the lists are moved into the holder. A failed read returns
  // earlier still and leaves the holder's previous content in place.
  Json answer = summarize_lists(lists);
  BRINDO_TRY(imports->google.replace(std::move(lists)));
  return answer;
}

Result<Json> gtasks_import_command(const CommandContext& ctx) {
  return import_held_lists(ctx, &ImportHolders::google,
                           "Nothing to import: choose Google's file again.",
                           import_source::kGoogleTasks, "Import from Google Tasks");
}

Result<Json> apple_import_command(const CommandContext& ctx) {
  return import_held_lists(ctx, &ImportHolders::apple,
                           "Nothing to import: open Import from Apple Reminders again.",
                           import_source::kApple, "Import from Apple Reminders");
}

Result<Json> mstodo_import_command(const CommandContext& ctx) {
  ImportHolders* imports = BRINDO_TRY(ctx.imports());
  BRINDO_TRY(ctx.app());
  const ListRules rules = BRINDO_TRY(rules_arg(ctx));
  // No done or empty flag is read here, so the lists reach the writer unfiltered.
  const std::vector<SourceList> lists = BRINDO_TRY(imports->ms_todo.take());
  if (lists.empty()) return fail("Nothing to import: sign in again.", ErrorKind::kNotFound);
  const ImportReport report = BRINDO_TRY(ctx.with_store(
      [&](Store& store) { return import_mstodo_lists(store, lists, rules, ctx.stop_token()); }));
  return import_report_json(report);
}

Result<Json> import_mstodo_command(const CommandContext& ctx) {
  // Checked first so that a folder is not read when there is no store to write to.
  BRINDO_TRY(ctx.app());
  const std::string dir = BRINDO_TRY(ctx.args().text("dir"));
  // The folder is read whole before the store step, so its files never hold the store lock.
  const std::vector<SourceList> lists = BRINDO_TRY(read_mstodo_folder(dir));
  const ImportReport report = BRINDO_TRY(ctx.with_store([&](Store& store) {
    // The empty map means no list comes with a rule chosen by the user.
    return import_mstodo_lists(store, lists, ListRules{}, ctx.stop_token());
  }));
  return import_report_json(report);
}

}  // namespace

Json summarize_lists(const std::vector<SourceList>& lists) {
  Json out = Json::array();
  for (const SourceList& list : lists) {
    std::uint64_t done = 0;
    for (const Json& task : list.tasks) done += is_completed_record(task) ? 1 : 0;
    Json item = Json::object();
    item["name"] = list.name;
    // done counts a subset of the tasks, so the unsigned subtraction cannot wrap: 5 tasks with 2
    // completed give open 3 and done 2.
    item["open"] = static_cast<std::uint64_t>(list.tasks.size()) - done;
    item["done"] = done;
    // The suggestion depends on the list's name alone, not on its tasks.
    item["rule"] = list_rule_json(suggest_list_rule(list.name));
    out.push_back(std::move(item));
  }
  return out;
}

void register_import_commands(CommandRouter& router) {
  using enum CommandRun;
  router.add({"gtasks_read", Worker, 0, gtasks_read_command});
  // import_held_lists passes kListImport to its store step itself, so changing the label here
  // alone would not change the one the step uses. The same holds for apple_import.
  router.add({"gtasks_import", Worker, store_line::kListImport, gtasks_import_command});
  router.add({"mstodo_import", Worker, store_line::kMstodoImport, mstodo_import_command});
  router.add({"import_mstodo", Worker, store_line::kImportMstodo, import_mstodo_command});
  // Fails with a fixed text whatever the arguments, and has no store step, hence the 0.
  router.add({"apple_connect", Worker, 0, [](const CommandContext&) -> Result<Json> {
                return fail(std::string(kAppleOnPhone));
              }});
  router.add({"apple_import", Worker, store_line::kListImport, apple_import_command});
}

}  // namespace brindo
