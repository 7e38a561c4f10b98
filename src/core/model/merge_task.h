#pragma once
// Merging one task into another, in one transaction of kind do labelled
// Attach "<source>" to "<target>".

#include <string_view>

#include "core/base/error.h"
#include "core/store/store.h"

namespace brindo {

// Merges the live source task into the live target and deletes the source:
//   - the source's live attachments move to the target (only their task_id changes; their
//     files stay where their path says);
//   - the target's notes (trailing white space dropped, then a blank line when any remain)
//     gain the source's trimmed notes, or, when those are empty and the source has no
//     attachment, its trimmed title; with nothing to carry they are not written;
//   - the source's trimmed title becomes a new, unticked last step of the target, unless it is
//     empty, equals an attachment's name byte for byte, reads "Shared file" or
//     "<number> shared files", is where the notes begin (after dropping trailing "...", "…" and
//     white space from the title), or went into the notes as the carried text.
// The source's steps, dates, contexts, repeat rule and other fields stay on it.
//
// Fails, writing nothing, with "that is the same task" for the same id (before any read) and
// with "Query returned no rows" for a missing or deleted source or target.
[[nodiscard]] Status attach_into(Store& store, std::string_view source_id,
                                 std::string_view target_id);

}  // namespace brindo
