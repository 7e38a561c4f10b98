/*
 * Turns a folder of exported list files into source lists and passes them to the import writer.
 * Names are filtered and paths sorted, then each file is read, checked, parsed and converted in
 * turn, with the first failure ending the run. Since the writer is called only once the whole
 * folder has been read, a bad last file prevents the good ones before it from being imported too.
 */
#include "imports/mstodo_folder.h"

#include <algorithm>
#include <system_error>

#include "core/base/regular_file.h"
#include "core/base/text.h"
#include "imports/import_writer.h"
#include "imports/task_record.h"

namespace brindo {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

Result<std::string> read_text_file(const std::filesystem::path& path) {
  std::string text = BRINDO_TRY(read_regular_file(path, kMaxListFileBytes));
  if (!is_valid_utf8(text)) return fail("stream did not contain valid UTF-8");
  return text;
}

SourceList list_from_file(const Json& value) {
  // "Untitled" stays when the root is not an object or when the display name is missing, empty or
  // not a string. A file holding just [] therefore gives an empty list, not an error.
  SourceList list{.name = "Untitled", .tasks = {}};
  if (!value.is_object()) return list;
  const auto meta = value.find("list");
  if (meta != value.end()) {
    const std::string* name = string_member(*meta, "displayName");
    if (name && !name->empty()) list.name = *name;
  }
  const auto tasks = value.find("tasks");
  if (tasks != value.end()) list.tasks = value_as_list(*tasks);
  return list;
}

}  // namespace

bool is_list_file(std::string_view name) {
  return is_valid_utf8(name) && name.starts_with("list_") && name.ends_with(".json");
}

Result<std::vector<std::filesystem::path>> list_files(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return fail(Error::wrap("reading " + folder.string(), Error(ec.message())));
  std::vector<std::filesystem::path> paths;
  // A failed increment makes the iterator equal to the end one, so the loop can finish with `ec`
  // set. The check after the loop tells this from a complete listing.
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (is_list_file(it->path().filename().string())) paths.push_back(it->path());
  }
  if (ec) return fail(Error::wrap("reading " + folder.string(), Error(ec.message())));
  return paths;
}

Result<std::vector<SourceList>> read_mstodo_folder(const std::filesystem::path& folder) {
  auto paths = BRINDO_TRY(list_files(folder));
  // Directory order is unspecified; sorting fixes the order of the lists and which bad file is
  // reported first. "list_10.json" comes before "list_2.json", as bytes are compared.
  std::ranges::sort(paths, [](const auto& a, const auto& b) { return a.string() < b.string(); });
  std::vector<SourceList> lists;
  for (const auto& path : paths) {
    auto text = with_context(read_text_file(path), "reading " + path.string());
    if (!text) return fail(std::move(text).error());
    // A view into `text`, moved past the marks without copying; it must not outlive this round of
    // the loop.
    std::string_view rest = *text;
    while (rest.starts_with(kByteOrderMark)) rest.remove_prefix(kByteOrderMark.size());
    auto value = with_context(parse_json(rest), "parsing " + path.string());
    if (!value) return fail(std::move(value).error());
    lists.push_back(list_from_file(*value));
  }
  return lists;
}

Result<ImportReport> import_mstodo_folder(Store& store, const std::filesystem::path& folder,
                                          const ListRules& rules) {
  auto lists = BRINDO_TRY(read_mstodo_folder(folder));
  return import_mstodo_lists(store, lists, rules);
}

Result<ImportReport> import_mstodo_lists(Store& store, const std::vector<SourceList>& lists,
                                         const ListRules& rules, std::stop_token stop) {
  // A default stop token can never report a stop, so the import started by import_mstodo_folder is
  // not stoppable this way.
  return import_lists(store, lists, rules, import_source::kMsTodo, kMsTodoImportLabel,
                      std::move(stop));
}

}  // namespace brindo
