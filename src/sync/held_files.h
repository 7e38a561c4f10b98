#pragma once
// Files pulled from a space whose rows wait there. A page may bring a task moved into the shared
// project together with its file while the task stands here in another shared project: the move
// waits for that project's departure (space_memory.h), and the file, which may not be stored
// before its row is in place, waits with it in the device-local table `held_files`. The file
// is written once its row stands in a shared project here, and forgotten when its row no
// longer waits: the space's log has moved past it, and nobody would send it again.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "core/base/error.h"
#include "core/store/store.h"
#include "sync/payload_records.h"
#include "sync/shared_rows.h"

namespace brindo {

// What becomes of a file pulled from a space.
enum class PulledFile {
  Write,     // its row stands in a shared project here (space_file_matches), or it fills a gap
             // (space_file_fills_gap)
  Hold,      // its row waits here (file_row_waits): the file waits with it
  PassOver,  // nothing here is its row
};
[[nodiscard]] Result<PulledFile> pulled_file_fate(Store& store, const ActiveShare& share,
                                                  const std::filesystem::path& folder,
                                                  const FileBlob& blob);

// Whether the attachment `id`, or its task here, is part of a move that waits for `space`.
[[nodiscard]] Result<bool> file_row_waits(Store& store, std::string_view space,
                                          std::string_view id);

// Keeps a file pulled from `space` (in a blob of the given seq) until its row's wait ends.
[[nodiscard]] Status hold_file(Store& store, std::string_view space, const FileBlob& blob,
                               std::int64_t seq);

// Writes the held files of `share` that pulled_file_fate now says to write (marking each as
// received from the space), keeps those whose rows still wait and forgets the rest, and those
// of shares no longer active. Gives the number written.
[[nodiscard]] Result<std::uint64_t> settle_held_files(Store& store, const ActiveShare& share,
                                                      const std::filesystem::path& folder);

}  // namespace brindo
