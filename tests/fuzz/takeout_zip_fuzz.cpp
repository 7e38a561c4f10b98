// The file the user picks for the Google Tasks import: a Takeout zip (or Tasks.json alone) as
// bytes, and the same input taken as the Base64 text the page sends. What reads is imported into
// a store in memory.

#include "fuzz_check.h"
#include "fuzz_import.h"
#include "imports/takeout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brindo;
  const std::string_view bytes = fuzz::as_text(data, size);
  (void)read_google_takeout(bytes);
  auto lists = read_tasks_zip(bytes);
  if (!lists) return 0;
  fuzz::import_twice(*lists, import_source::kGoogleTasks);
  return 0;
}
