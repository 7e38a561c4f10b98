// Tasks.json of a Google Takeout export: read into lists with names of their own and tasks with
// titles, then imported into a store in memory.

#include <set>
#include <string>

#include "core/base/json.h"
#include "fuzz_check.h"
#include "fuzz_import.h"
#include "imports/google_tasks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brindo;
  auto value = parse_json(fuzz::as_text(data, size));
  if (!value) return 0;
  auto lists = read_google_tasks_json(*value);
  if (!lists) return 0;
  std::set<std::string> names;
  for (const auto& list : *lists) {
    FUZZ_CHECK(!list.name.empty());
    FUZZ_CHECK(names.insert(list.name).second);
    for (const auto& record : list.tasks) {
      auto title = record.find("title");
      FUZZ_CHECK(title != record.end() && title->is_string() && !title->get<std::string>().empty());
    }
  }
  fuzz::import_twice(*lists, import_source::kGoogleTasks);
  return 0;
}
