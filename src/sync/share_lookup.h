#pragma once
// The small lookups every share operation leans on: a shared project's title, the active share
// of a project, who made a share, a project's members, and a share's space key checked against
// its id. All run on a store the caller holds.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/store/store.h"
#include "sync/sync_key.h"
#include "sync/sync_settings.h"

namespace brindo {

inline constexpr const char* kShareNeedsSync = "Turn on sync first: shared projects go through it.";
inline constexpr const char* kProjectGone = "That project is gone";

// The account's sync settings; shared projects go through them, so with sync off every share
// operation stops here with kShareNeedsSync.
[[nodiscard]] Result<SyncSettings> share_sync_settings(Store& store);

// The live project's title; "That project is gone" when it is missing or deleted.
[[nodiscard]] Result<std::string> shared_project_title(Store& store, std::string_view project_id);

// The id of the project's live share in the state "on", if any.
[[nodiscard]] Result<std::optional<std::string>> active_share_of_project(
    Store& store, std::string_view project_id);

// Whether this user made the share (its owner flag is 1); nullopt when this device holds no share
// of that id (ended ones count as held).
[[nodiscard]] Result<std::optional<bool>> share_made_here(Store& store, std::string_view space);

// One live member of a shared project: the person's id and the name they chose (empty when
// stored NULL).
struct ShareMember {
  std::string person;
  std::string name;
};

// The project's live members, oldest first (equal times by person).
[[nodiscard]] Result<std::vector<ShareMember>> share_members(Store& store,
                                                             std::string_view project_id);

// The space key of a share (ended ones too). "a shared project has no key" over the store's error
// when the row or its text is missing; "a shared project's key is damaged" when the text is not
// a 32-byte code; "a shared project's key does not match it" when the key derives another id.
[[nodiscard]] Result<SyncKey> space_key_of_share(Store& store, std::string_view space);

}  // namespace brindo
