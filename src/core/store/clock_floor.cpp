/*
 * Both functions find the side file from the database's own file name and compare its clock with
 * the store's. Keeping writes the later one to the file, while merging raises only the clock in
 * memory.
 */
#include "core/store/clock_floor.h"

#include <filesystem>
#include <optional>
#include <string>

#include "core/base/atomic_file.h"
#include "core/base/regular_file.h"

namespace brindo {
namespace {

// A floor holds one meta-form clock: a few dozen bytes.
constexpr std::size_t kFloorCap = 256;

std::optional<std::filesystem::path> floor_path(const Connection& conn) {
  const char* file = sqlite3_db_filename(conn.handle(), "main");
  if (file == nullptr || *file == '\0') return std::nullopt;
  return std::filesystem::path(std::string(file) + ".clock");
}

std::optional<Hlc> read_floor(const std::filesystem::path& path) {
  auto text = read_regular_file(path, kFloorCap);
  // Text that does not parse gives a zero clock, not nullopt, and merging ignores it.
  if (!text) return std::nullopt;
  return parse_clock(*text);
}

}  // namespace

Status keep_clock_floor(Store& store) {
  const auto path = floor_path(store.conn);
  if (!path) return {};
  // This comes before the copy below, so the floor also covers clocks stored by other writers.
  BRINDO_TRY(merge_stored_clock(store));
  const auto floor = read_floor(*path);
  Hlc kept = store.clock;
  if (floor) merge_clock(kept, *floor);
  if (floor && *floor == kept) return {};
  return with_context(write_file_atomically(*path, clock_meta_text(kept)),
                      "keeping the clock in " + path->string());
}

void merge_clock_floor(Store& store) {
  const auto path = floor_path(store.conn);
  if (!path) return;
  if (const auto floor = read_floor(*path)) merge_clock(store.clock, *floor);
}

}  // namespace brindo
