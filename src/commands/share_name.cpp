/*
 * Keeps the name a user shows to others, and gives commands the local date. Saving cleans, trims
 * and cuts the name before one store write; reading falls back from the stored name to the login
 * name, whose first character upper_first raises.
 */
#include "commands/share_name.h"

#include <unicode/ucasemap.h>

#include <memory>

#include "commands/store_access/store_line.h"
#include "commands/store_access/with_store.h"
#include "core/base/text.h"
#include "core/settings/environment.h"
#include "core/store/meta_keys.h"
#include "core/time/local_zone.h"

namespace brindo {

Result<std::string> save_share_name(AppState& state, std::string_view name) {
  const std::string clean = sanitize_utf8(name);
  // Trimming comes before the cut so that blanks don't use up the limit: two spaces and 60 letters
  // keep all 60 letters, where cutting first would leave 58.
  const std::string saved(take_code_points(trim_white_space(clean), kShareNameMaxChars));
  if (saved.empty()) return fail(std::string(kEmptyShareNameMessage), ErrorKind::kRefusedInput);
  BRINDO_TRY(with_store(state, store_line::kSaveShareName, [&saved](Store& store) {
    return meta_set(store, meta_key::kShareName, saved);
  }));
  return saved;
}

Result<std::string> default_share_name(Store& store) {
  if (auto stored = BRINDO_TRY(meta_get(store, meta_key::kShareName))) return *stored;
  auto login = env_text("USERNAME");
  if (!login) login = env_text("USER");
  return upper_first(login.value_or(""));
}

std::string upper_first(std::string_view text) {
  if (text.empty()) return {};
  std::size_t end = 0;
  // Here end becomes the byte length of the first character: for "émile" it is 2, so "é" becomes
  // "É" and "mile" is appended unchanged.
  next_code_point(text, end);
  const std::string_view first = text.substr(0, end);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UCaseMap, void (*)(UCaseMap*)> map(ucasemap_open("", 0, &status), ucasemap_close);
  if (U_FAILURE(status)) return std::string(text);
  // One character upper-cases to at most three, of at most four bytes each.
  std::string out(16, '\0');
  // ICU returns the length of the result in bytes, which can differ from the input's: "ı" takes
  // two bytes, its capital "I" one, so the buffer is then cut from 16 to 1.
  const int32_t n = ucasemap_utf8ToUpper(map.get(), out.data(), static_cast<int32_t>(out.size()),
                                         first.data(), static_cast<int32_t>(first.size()), &status);
  if (U_FAILURE(status) || n < 0) return std::string(text);
  out.resize(static_cast<std::size_t>(n));
  out += text.substr(end);
  return out;
}

std::string today_text(const WallClock& clock) { return local_today_text(clock); }

}  // namespace brindo
