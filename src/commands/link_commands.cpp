/*
 * Checks a link from the page and hands it to the desktop's opener. The handler opens the string
 * openable_link returns, not the raw argument, so what was checked is exactly what is opened.
 */
#include "commands/link_commands.h"

#include <array>

#include "core/base/text.h"

namespace brindo {
namespace {

constexpr std::array<std::string_view, 5> kLinkSchemes = {"http://", "https://",
                                                          "mailto:", "tel:", "googlevoice:"};

bool has_link_scheme(std::string_view link) {
  for (const std::string_view scheme : kLinkSchemes) {
    if (link.size() < scheme.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < scheme.size() && same; ++i) {
      char c = link[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      same = c == scheme[i];
    }
    if (same) return true;
  }
  return false;
}

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

Result<Json> open_link_command(const CommandContext& ctx) {
  const std::string url = BRINDO_TRY(ctx.args().text("url"));
  const std::optional<std::string> link = openable_link(url);
  if (!link) return fail(std::string(kLinkRefused), ErrorKind::kRefusedInput);
  DesktopActions* desktop = BRINDO_TRY(ctx.desktop());
  // Whether an opener started is not the page's concern: the link was let through.
  (void)desktop->open(*link);
  return Json(nullptr);
}

}  // namespace

std::optional<std::string> openable_link(std::string_view url) {
  // Must come first: the loop below decodes code points and relies on well-formed text.
  if (!is_valid_utf8(url)) return std::nullopt;
  const std::string_view link = trim_white_space(url);
  if (link.empty() || !has_link_scheme(link)) return std::nullopt;
  // next_code_point moves `pos` past the character it read, which is why the loop has no step of
  // its own.
  for (std::size_t pos = 0; pos < link.size();) {
    const char32_t c = next_code_point(link, pos);
    if (is_control(c) || is_unicode_white_space(c)) return std::nullopt;
  }
  return std::string(link);
}

void register_link_commands(CommandRouter& router) {
  router.add({"open_link", CommandRun::Worker, 0, open_link_command});
}

}  // namespace brindo
