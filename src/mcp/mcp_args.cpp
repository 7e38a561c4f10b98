#include "mcp/mcp_args.h"

#include <algorithm>

namespace brindo {

namespace {
constexpr std::size_t kMinTokenBytes = 24;
}

Result<std::optional<std::string>> switch_value(std::span<const std::string> args,
                                                std::string_view name) {
  auto it = std::find(args.begin(), args.end(), name);
  if (it == args.end()) return std::optional<std::string>();
  if (std::next(it) == args.end()) return fail(std::string(name) + " needs a value");
  return std::optional<std::string>(*std::next(it));
}

Result<std::optional<HttpOptions>> http_options(std::span<const std::string> args) {
  std::optional<std::string> address = BRINDO_TRY(switch_value(args, "--http"));
  if (!address) return std::optional<HttpOptions>();
  auto token = std::find(args.begin(), args.end(), "--token");
  if (token == args.end()) return fail("--http needs --token");
  if (std::next(token) == args.end()) return fail("--token needs a value");
  if (std::next(token)->size() < kMinTokenBytes) {
    return fail("the token must be at least 24 characters");
  }
  return std::optional<HttpOptions>(HttpOptions{std::move(*address), *std::next(token)});
}

bool wants_mcp_mode(std::span<const std::string> args) {
  return std::find(args.begin(), args.end(), "--mcp") != args.end();
}

}  // namespace brindo
