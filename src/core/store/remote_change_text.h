#pragma once
// The compact JSON text of changes, written and read without building JSON values: a batch of
// thousands of changes runs to megabytes, and a tree of it costs more than the changes' SQL.
//
// The writer gives byte for byte what json_compact gives for remote_change_to_json. The reader
// takes only the form that writer gives for ordinary changes: an array of objects with the keys
// h, d, e, i, f and v in that order, no white space, strings of valid UTF-8 without escapes,
// and a v that is a string, a number, true, false or null. Every other text, valid or not, is
// the JSON reader's (remote_change.h), which also words the errors.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/remote_change.h"

namespace brindo {

// Appends the change's JSON object to `out`.
void append_remote_change_json(std::string& out, const RemoteChange& change);

// The changes of a batch in the writer's form, in order; nullopt for any other text.
std::optional<std::vector<RemoteChange>> read_compact_remote_changes(std::string_view text);

// One value as the writer gives a change's v (a string, a number, true, false or null), filling
// the whole text; nullopt for any other text.
std::optional<Json> read_compact_value(std::string_view text);

}  // namespace brindo
