/*
 * Translates between styles and their stored names through one table, which the read from `meta`
 * uses as well.
 */
#include "core/remind/remind_style.h"

#include <array>
#include <utility>

#include "core/store/meta_keys.h"

namespace brindo {
namespace {

// Rows stand in enum order because remind_style_name indexes by the enumerator's value: Silent is
// 2, so "silent" must stay the third row.
constexpr std::array<std::pair<RemindStyle, std::string_view>, 4> kStyleNames = {{
    {RemindStyle::Stay, "stay"},
    {RemindStyle::Sound, "sound"},
    {RemindStyle::Silent, "silent"},
    {RemindStyle::Off, "off"},
}};

}  // namespace

std::string_view remind_style_name(RemindStyle style) {
  return kStyleNames[static_cast<std::size_t>(style)].second;
}

std::optional<RemindStyle> parse_remind_style(std::string_view text) {
  for (const auto& [style, name] : kStyleNames)
    if (name == text) return style;
  return std::nullopt;
}

RemindStyle read_remind_style(Store& store) {
  auto value = meta_get(store, meta_key::kRemindStyle);
  // `!value` is a failed read, `!*value` a missing key.
  if (!value || !*value) return RemindStyle::Stay;
  return parse_remind_style(**value).value_or(RemindStyle::Stay);
}

}  // namespace brindo
