#pragma once
// Reading the environment switches that change where and how the program runs (BRINDO_DB,
// BRINDO_UPDATE_URL, BRINDO_LINK_TEST). Values are read from the process environment on every
// call; nothing is cached. Safe to call from any thread as long as no thread changes the
// environment at the same time.

#include <optional>
#include <string>
#include <string_view>

namespace brindo {

// The value of a switch that counts only when it is present, valid UTF-8 and not empty
// (BRINDO_DB, BRINDO_UPDATE_URL); nullopt otherwise.
std::optional<std::string> env_switch(std::string_view name);

// True when the variable is present with a valid UTF-8 value, the empty text included
// (BRINDO_LINK_TEST).
bool env_present(std::string_view name);

// BRINDO_DB as a switch: the database path of a separate test instance.
std::optional<std::string> brindo_db_switch();

}  // namespace brindo
