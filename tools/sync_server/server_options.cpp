#include "sync_server/server_options.h"

#include <charconv>
#include <functional>
#include <map>

namespace brindo::sync_server {
namespace {

Result<std::int64_t> number_arg(std::string_view flag, std::string_view text, std::int64_t low,
                                std::int64_t high) {
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < low || v > high)
    return fail(std::string(flag) + " needs a whole number from " + std::to_string(low) + " to " +
                std::to_string(high) + ", not \"" + std::string(text) + "\"");
  return v;
}

// "HOST:PORT", "[IPV6]:PORT" or a bare "PORT" (loopback).
Status parse_listen(std::string_view text, ServerOptions& options) {
  std::string_view host = options.host;
  std::string_view port = text;
  if (text.starts_with("[")) {
    const auto close = text.find("]:");
    if (close == std::string_view::npos) return fail("--listen needs [ADDRESS]:PORT");
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else if (const auto colon = text.rfind(':'); colon != std::string_view::npos) {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  if (host.empty()) return fail("--listen needs an address before the port");
  options.port = static_cast<int>(BRINDO_TRY(number_arg("--listen", port, 0, 65535)));
  options.host = std::string(host);
  return {};
}

}  // namespace

Status validate_options(const ServerOptions& o) {
  if (o.db_path.empty()) return fail("--db is required");
  if (o.hold.count() < 0 || o.hold > kMaxHold)
    return fail("the hold must be from 0 to " + std::to_string(kMaxHold.count()) + " ms");
  if (o.page_bytes < 1 || o.page_items < 1) return fail("a pull page must allow some bytes");
  if (o.max_body_bytes < 1) return fail("the request body limit must be positive");
  if (o.file_quota_bytes < 0 || o.invite_ttl_ms < 1) return fail("limits must be positive");
  if (o.threads < 2) return fail("the server needs at least 2 threads");
  if (o.clock == nullptr) return fail("the server needs a clock");
  return {};
}

Result<ServerOptions> parse_command_line(std::span<const std::string_view> args) {
  ServerOptions o;
  using Setter = std::function<Status(std::string_view)>;
  const std::map<std::string_view, Setter, std::less<>> with_value{
      {"--listen", [&](std::string_view v) { return parse_listen(v, o); }},
      {"--db",
       [&](std::string_view v) -> Status {
         o.db_path = std::string(v);
         return {};
       }},
      {"--hold-ms",
       [&](std::string_view v) -> Status {
         o.hold =
             std::chrono::milliseconds(BRINDO_TRY(number_arg("--hold-ms", v, 0, kMaxHold.count())));
         return {};
       }},
      {"--page-bytes",
       [&](std::string_view v) -> Status {
         o.page_bytes = BRINDO_TRY(number_arg("--page-bytes", v, 1, INT64_MAX));
         return {};
       }},
      {"--page-items",
       [&](std::string_view v) -> Status {
         o.page_items = BRINDO_TRY(number_arg("--page-items", v, 1, 1000000));
         return {};
       }},
      {"--max-body-bytes",
       [&](std::string_view v) -> Status {
         o.max_body_bytes = static_cast<std::size_t>(
             BRINDO_TRY(number_arg("--max-body-bytes", v, 1, std::int64_t{1} << 40)));
         return {};
       }},
      {"--file-quota-bytes",
       [&](std::string_view v) -> Status {
         o.file_quota_bytes = BRINDO_TRY(number_arg("--file-quota-bytes", v, 0, INT64_MAX));
         return {};
       }},
      {"--invite-ttl-s",
       [&](std::string_view v) -> Status {
         o.invite_ttl_ms =
             BRINDO_TRY(number_arg("--invite-ttl-s", v, 1, 10LL * 365 * 86400)) * 1000;
         return {};
       }},
      {"--threads",
       [&](std::string_view v) -> Status {
         o.threads = static_cast<std::size_t>(BRINDO_TRY(number_arg("--threads", v, 2, 4096)));
         return {};
       }},
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--test-faults") {
      o.test_faults = true;
    } else if (arg == "--log") {
      o.log_requests = true;
    } else if (const auto it = with_value.find(arg); it != with_value.end()) {
      if (i + 1 >= args.size()) return fail(std::string(arg) + " needs a value");
      BRINDO_TRY(it->second(args[++i]));
    } else {
      return fail("unknown argument \"" + std::string(arg) + "\"");
    }
  }
  BRINDO_TRY(validate_options(o));
  return o;
}

std::string_view usage_text() {
  return "usage: brindo-sync-server --db PATH [--listen [HOST:]PORT] [--hold-ms N]\n"
         "                          [--page-bytes N] [--page-items N] [--max-body-bytes N]\n"
         "                          [--file-quota-bytes N] [--invite-ttl-s N] [--threads N]\n"
         "                          [--test-faults] [--log]\n"
         "Listens on 127.0.0.1:8787 unless --listen says otherwise; port 0 picks a free port.\n"
         "The bound port is printed on standard output as the first line.\n";
}

}  // namespace brindo::sync_server
