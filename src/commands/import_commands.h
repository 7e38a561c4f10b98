#pragma once
// The import dialog's commands. A read command keeps the lists it read in the source's holder
// (held_lists.h) and answers one ImportList per list; the matching import takes them out and
// writes them in one store step through the import writer, answering the ImportReport.
//   gtasks_read     data (text: the picked file in Base64)   [ImportList]; at most
//                   kMaxTakeoutText characters, else kTakeoutTooLarge before decoding
//   gtasks_import   rules (object), done, empty (flags)       ImportReport
//   mstodo_import   rules (object)                            ImportReport
//   import_mstodo   dir (text: an export folder)              ImportReport; every list by its
//                                                             suggested rule; a folder or file
//                                                             that does not read fails with
//                                                             "reading <path>", a list file
//                                                             that is not JSON with "parsing
//                                                             <path>"
//   apple_connect   no arguments    always kAppleOnPhone
//   apple_import    rules, done, empty                        ImportReport (nothing is ever
//                   held on the desktop: "Nothing to import: open Import from Apple Reminders
//                   again.")
// ImportList: {"name", "open", "done", "rule"}, `rule` the suggestion for the name.
// `rules` maps list names to rules; members naming no list are ignored.
// With `done` false completed tasks are dropped, then with `empty` false lists left empty.

#include <cstddef>
#include <string_view>
#include <vector>

#include "commands/command_router.h"
#include "imports/source_list.h"

namespace brindo {

// 64 MiB of file in Base64 text.
inline constexpr std::size_t kMaxTakeoutText = ((std::size_t{64} << 20) + 2) / 3 * 4;
inline constexpr std::string_view kTakeoutTooLarge =
    "This file is larger than 64 MB, far more than any Tasks export. Make a new export at "
    "takeout.google.com and pick only Tasks.";
inline constexpr std::string_view kAppleOnPhone =
    "Apple Reminders are imported on the iPhone: Settings there, Import from Apple Reminders.";

// One ImportList per list, in order.
Json summarize_lists(const std::vector<SourceList>& lists);

void register_import_commands(CommandRouter& router);

}  // namespace brindo
