/*
 * Derives and checks an attachment's names by plain text work, touching neither disk nor store.
 * The display name comes first, and the disk name is made from it by swapping single characters,
 * which is also the form whose length is checked.
 */
#include "core/attach/attachment_name.h"

#include <array>

#include "core/base/text.h"

namespace brindo {
namespace {

// Only `a` is folded, so `b` must already be lower case: "Image" matches "image", but nothing
// matches "Image" as `b`.
bool equals_ascii_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (x != b[i]) return false;
  }
  return true;
}

}  // namespace

std::string attachment_display_name(std::string_view file_name, const LocalDateTime& at) {
  static constexpr std::array<std::string_view, 4> kPictureWords = {"image", "photo", "picture",
                                                                    "screenshot"};
  const auto dot = file_name.rfind('.');
  // A leading dot starts no extension: ".png" is all stem, while "a.tar.gz" splits into "a.tar"
  // and ".gz".
  const bool has_extension = dot != std::string_view::npos && dot != 0;
  const std::string_view stem = has_extension ? file_name.substr(0, dot) : file_name;
  const std::string_view extension = has_extension ? file_name.substr(dot) : std::string_view();

  const std::string clean_stem = sanitize_utf8(stem);
  const std::string_view trimmed = trim_white_space(clean_stem);
  for (const std::string_view word : kPictureWords) {
    if (!equals_ascii_ci(trimmed, word)) continue;
    std::string name(word);
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    name += ' ';
    // Dots in the time keep out colons, which the disk name would have to replace.
    name += format_date_time(at, '.');
    name += extension;
    return name;
  }
  return std::string(file_name);
}

std::string attachment_file_name(std::string_view display_name) {
  std::string name(display_name);
  for (char& c : name) {
    // One byte replaces one byte, so the length stays the same, and UTF-8 sequences stay whole
    // because their bytes all lie above ASCII.
    if (c == '\\' || c == ':') c = '_';
  }
  return name;
}

Status check_attachment_name(std::string_view name) {
  // NAME_MAX of the file systems this runs on.
  constexpr std::size_t kMaxFileNameBytes = 255;
  if (name.find('\0') != std::string_view::npos)
    return fail(std::string(kNameHoldsNul), ErrorKind::kRefusedInput);
  if (attachment_file_name(name).size() > kMaxFileNameBytes)
    return fail(std::string(kNameTooLong), ErrorKind::kRefusedInput);
  return {};
}

std::string shorten_attachment_title(std::string_view text) {
  std::string clean = sanitize_utf8(text);
  // Exactly 40 code points stay whole; 41 become 40 and three dots, 43 in all.
  if (code_point_count(clean) <= kAttachLabelTitleLength) return clean;
  std::string cut(take_code_points(clean, kAttachLabelTitleLength));
  cut += "...";
  return cut;
}

}  // namespace brindo
