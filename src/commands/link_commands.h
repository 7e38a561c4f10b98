#pragma once
// Opening a link found in a note (or a page a dialog points to) outside the program.
//   open_link  url (text)  null once the link went to the desktop's opener; any other link is
//                          refused with "Only web, mail and phone links open from notes."
// Takes no store and no lock; a link whose opener cannot be started still answers null.

#include <optional>
#include <string>
#include <string_view>

#include "commands/command_router.h"

namespace brindo {

inline constexpr std::string_view kLinkRefused = "Only web, mail and phone links open from notes.";

// The link to hand to the opener, or nothing when it is refused: `url` without Unicode white
// space at either end, which must start with "http://", "https://", "mailto:", "tel:" or
// "googlevoice:" (ASCII letters in any case) and hold no control character (U+0000-U+001F,
// U+007F-U+009F) and no white space. The link keeps its letters as sent.
std::optional<std::string> openable_link(std::string_view url);

void register_link_commands(CommandRouter& router);

}  // namespace brindo
