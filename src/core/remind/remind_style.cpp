#include "core/remind/remind_style.h"
#include "core/store/meta_keys.h"

namespace brindo {

bool is_remind_style(std::string_view text) {
  return text == "stay" || text == "sound" || text == "silent" || text == "off";
}

std::string read_remind_style(Store& store) {
  auto value = meta_get(store, meta_key::kRemindStyle);
  if (value && *value && is_remind_style(**value)) return **value;
  return "stay";
}

}  // namespace brindo
