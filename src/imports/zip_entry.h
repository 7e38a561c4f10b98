#pragma once
// A small reader of zip archives held whole in memory: it walks the central directory once,
// picks one entry by its name and unpacks only that entry (stored or DEFLATE), checked against
// the CRC-32 and size the central directory records. Nothing is written to disk. No ZIP64;
// an encrypted entry is refused, never read as if plain.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/base/error.h"

namespace brindo {

// What unpacking an entry may produce at most; a larger entry fails with kZipEntryTooLarge.
inline constexpr std::uint64_t kZipEntryLimit = 64ull << 20;

// The messages of a zip that cannot be read.
inline constexpr std::string_view kNotAZip = "This is not a zip file.";
inline constexpr std::string_view kZipDamaged =
    "This zip is damaged. Download it from Google again.";
inline constexpr std::string_view kZipCutShort =
    "The zip is cut short. Download it from Google again.";
inline constexpr std::string_view kZipEntryEncrypted =
    "This zip is locked with a password. Download it from Google again.";
inline constexpr std::string_view kZipEntryTooLarge =
    "The Tasks.json in this zip unpacks to more than 64 MB, far more than any Tasks export. "
    "Download it from Google again.";

// How much an entry name is wanted: 0 never, else the entry with the highest value wins and,
// among equals, the one earlier in the central directory.
using ZipEntryPreference = std::function<int(std::string_view name)>;

struct ZipEntryChoice {
  bool found = false;   // false: the directory is empty or no name was wanted
  std::string content;  // the unpacked entry
};

// Finds the end record (the one whose comment reaches exactly the end of the data, else the
// last signature), walks the central directory and unpacks the preferred entry. Errors:
// kNotAZip (under 22 bytes, no end record), kZipDamaged (a header out of place or without its
// signature, a CRC-32 or size that does not match), kZipCutShort (a header or the entry's data
// running past the end), kZipEntryEncrypted (the entry's central or local header flags it as
// encrypted), "This zip is packed in a way Brindo cannot read (method N).",
// kZipEntryTooLarge, or the inflater's own message for a broken DEFLATE stream.
[[nodiscard]] Result<ZipEntryChoice> read_zip_entry(std::string_view data,
                                                    const ZipEntryPreference& preference);

}  // namespace brindo
