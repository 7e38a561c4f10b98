/*
 * Builds the names of snapshots and of their temporary files, and recognises both by matching the
 * text between a fixed prefix and suffix against a shape. Builders and checks share the same
 * constants, so a change to one form must keep the two sides in step.
 */
#include "backups/backup_names.h"

#include <algorithm>
#include <optional>

namespace brindo {
namespace {

constexpr std::string_view kPrefix = "brindo-backup-";
constexpr std::string_view kSuffix = ".db";
constexpr std::string_view kPartialSuffix = ".partial";
constexpr std::string_view kDayShape = "dddd-dd-dd";
constexpr std::string_view kUniqueShape = "-aaaaaa";
static_assert(kPartialSuffix.size() == kPartialSuffixLength);

// `text` has `shape`'s form: 'd' a digit, 'a' a letter or digit, anything else itself.
bool has_shape(std::string_view text, std::string_view shape) {
  if (text.size() != shape.size()) return false;
  return std::ranges::equal(text, shape, [](char c, char s) {
    const bool digit = c >= '0' && c <= '9';
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (s == 'd') return digit;
    if (s == 'a') return digit || letter;
    return c == s;
  });
}

// The part of `name` between kPrefix and `suffix`, or nothing when it has not both.
std::optional<std::string_view> between(std::string_view name, std::string_view suffix) {
  // Keeps the prefix and suffix from overlapping and the subtraction below from wrapping. For
  // "brindo-backup-2024-05-01.db", 27 - 14 - 3 leaves the 10 characters of the day.
  if (name.size() < kPrefix.size() + suffix.size()) return std::nullopt;
  if (!name.starts_with(kPrefix) || !name.ends_with(suffix)) return std::nullopt;
  return name.substr(kPrefix.size(), name.size() - kPrefix.size() - suffix.size());
}

}  // namespace

std::string backup_file_name(std::string_view day) {
  std::string name(kPrefix);
  name += day;
  name += kSuffix;
  return name;
}

std::string partial_pattern(const std::filesystem::path& destination) {
  // The ".db" goes first: "brindo-backup-2024-05-01.db" gives
  // "brindo-backup-2024-05-01-XXXXXX.partial", the X's being the part to be made unique.
  return (std::filesystem::path(destination).replace_extension()).string() + "-XXXXXX" +
         std::string(kPartialSuffix);
}

bool is_backup_name(std::string_view name) {
  auto day = between(name, kSuffix);
  // Only the form is checked, not the calendar: "2024-99-99" passes.
  return day && has_shape(*day, kDayShape);
}

bool is_partial_name(std::string_view name) {
  auto middle = between(name, kPartialSuffix);
  if (!middle) return false;
  // A partial name without the unique part is accepted as well.
  if (has_shape(*middle, kDayShape)) return true;
  // The length, 10 + 7 = 17, is tested first so that both substr calls stay in range.
  return middle->size() == kDayShape.size() + kUniqueShape.size() &&
         has_shape(middle->substr(0, kDayShape.size()), kDayShape) &&
         has_shape(middle->substr(kDayShape.size()), kUniqueShape);
}

}  // namespace brindo
