/*
 * Reads the MCP switches from the argument list and settles where the HTTP token comes from.
 * http_options looks for --http first, then tries the token sources in order and stops at the
 * first that gives a token or an error. The length test comes last, so it holds for a token from
 * any source.
 */
#include "mcp/mcp_args.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "core/base/regular_file.h"
#include "core/settings/environment.h"

namespace brindo {

namespace {

constexpr std::size_t kMinTokenBytes = 24;
constexpr std::size_t kMaxTokenFileBytes = 4096;

// The token held in the file at `path`. The file must be a regular file of this user that no
// one else may read or write; it is opened without waiting and without following a final link.
Result<std::string> read_token_file(const std::string& path) {
  const RegularFile file = BRINDO_TRY(open_regular_file(path, FinalLink::kRefuse));
  // Any group or other permission bit refuses the file: mode 0600 passes, 0640 does not.
  if (file.info().st_uid != ::geteuid() || (file.info().st_mode & (S_IRWXG | S_IRWXO)) != 0)
    return fail("the file must be readable by its owner only (chmod 600)",
                ErrorKind::kRefusedInput);
  std::string text =
      BRINDO_TRY(read_capped(file, kMaxTokenFileBytes, "the file is too large for a token"));
  // Editors and echo leave a line break at the end, which would otherwise become part of the token
  // and of the endpoint path. Blanks at the start are kept.
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
    text.pop_back();
  return text;
}

Result<std::optional<std::string>> token_from_file_or_env(std::span<const std::string> args) {
  if (auto path = BRINDO_TRY(switch_value(args, "--token-file"))) {
    // Once a token file is named, a failure to read it is returned as an error; the environment
    // variable is not tried instead.
    return std::optional<std::string>(
        BRINDO_TRY(with_context(read_token_file(*path), "reading the token file " + *path)));
  }
  return env_switch(kTokenEnvVar);
}

}  // namespace

Result<std::optional<std::string>> switch_value(std::span<const std::string> args,
                                                std::string_view name) {
  auto it = std::find(args.begin(), args.end(), name);
  if (it == args.end()) return std::optional<std::string>();
  if (std::next(it) == args.end())
    return fail(std::string(name) + " needs a value", ErrorKind::kRefusedInput);
  return std::optional<std::string>(*std::next(it));
}

Result<std::optional<HttpOptions>> http_options(std::span<const std::string> args) {
  std::optional<std::string> address = BRINDO_TRY(switch_value(args, "--http"));
  // Without --http the token switches are not looked at, so a --token lacking its value is no
  // error then.
  if (!address) return std::optional<HttpOptions>();
  std::optional<std::string> token = BRINDO_TRY(switch_value(args, "--token"));
  if (!token) token = BRINDO_TRY(token_from_file_or_env(args));
  if (!token) return fail("--http needs --token", ErrorKind::kRefusedInput);
  // An empty token, such as one from a file holding only line breaks, is refused here too.
  if (token->size() < kMinTokenBytes)
    return fail("the token must be at least 24 characters", ErrorKind::kRefusedInput);
  return std::optional<HttpOptions>(HttpOptions{std::move(*address), std::move(*token)});
}

bool wants_mcp_mode(std::span<const std::string> args) {
  return std::find(args.begin(), args.end(), "--mcp") != args.end();
}

}  // namespace brindo
