#include "backups/backup_names.h"

#include <algorithm>

namespace brindo {
namespace {

constexpr std::string_view kPrefix = "brindo-backup-";
constexpr std::string_view kSuffix = ".db";
constexpr std::string_view kDayShape = "dddd-dd-dd";

bool is_day(std::string_view text) {
  if (text.size() != kDayShape.size()) return false;
  return std::ranges::equal(text, kDayShape, [](char c, char shape) {
    return shape == 'd' ? (c >= '0' && c <= '9') : c == shape;
  });
}

}  // namespace

std::string backup_file_name(std::string_view day) {
  std::string name(kPrefix);
  name += day;
  name += kSuffix;
  return name;
}

std::filesystem::path partial_path(const std::filesystem::path& destination) {
  return std::filesystem::path(destination).replace_extension(".partial");
}

bool is_backup_name(std::string_view name) {
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return false;
  if (name.size() < kPrefix.size() + kSuffix.size()) return false;
  return is_day(name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size()));
}

}  // namespace brindo
