/*
 * Turns the server's command line into a ServerOptions, or into an error that says what was wrong.
 * parse_command_line starts from the struct's defaults and walks the arguments once, overwriting
 * one field per flag; numbers go through number_arg and the listen address through parse_listen.
 * Only after the last argument does validate_options look at the result as a whole, so limits that
 * depend on each other hold whatever the order of the flags.
 */
#include "sync_server/server_options.h"

#include <charconv>
#include <functional>
#include <map>

namespace brindo::sync_server {
namespace {

// Accepts `text` only when all of it is one decimal number within `low` to `high`, both included.
// The error repeats the flag, the range and the text.
Result<std::int64_t> number_arg(std::string_view flag, std::string_view text, std::int64_t low,
                                std::int64_t high) {
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars stops at the first character that does not fit, so "80x" parses as 80 and is
  // refused because `end` falls short of the text's end. Empty text and numbers too large for 64
  // bits come back in `ec`.
  if (ec != std::errc() || end != text.data() + text.size() || v < low || v > high)
    return fail(std::string(flag) + " needs a whole number from " + std::to_string(low) + " to " +
                std::to_string(high) + ", not \"" + std::string(text) + "\"");
  return v;
}

// "HOST:PORT", "[IPV6]:PORT" or a bare "PORT" (loopback).
Status parse_listen(std::string_view text, ServerOptions& options) {
  // A bare port keeps the host already in `options`: the default, or the one an earlier --listen
  // gave.
  std::string_view host = options.host;
  std::string_view port = text;
  if (text.starts_with("[")) {
    // For "[::1]:8787" `close` is 4, so the host is the 3 characters "::1" and the port starts at
    // 6. The brackets keep the address's own colons apart from the one before the port.
    const auto close = text.find("]:");
    if (close == std::string_view::npos) return fail("--listen needs [ADDRESS]:PORT");
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else if (const auto colon = text.rfind(':'); colon != std::string_view::npos) {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  // Catches ":8787" and "[]:8787".
  if (host.empty()) return fail("--listen needs an address before the port");
  options.port = static_cast<int>(BRINDO_TRY(number_arg("--listen", port, 0, 65535)));
  // `host` may still view options.host itself, so the copy is made before the assignment.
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
  // Zero passes for the four byte limits; only the invite lifetime must be at least 1 ms.
  if (o.file_quota_bytes < 0 || o.change_quota_bytes < 0 || o.min_free_bytes < 0 ||
      o.new_account_bytes < 0 || o.invite_ttl_ms < 1)
    return fail("limits must be positive");
  if (o.threads < 2) return fail("the server needs at least 2 threads");
  if (o.polls_per_account < 1) return fail("each account needs at least one long poll");
  if (o.requests_per_account < 1) return fail("each account needs at least one request");
  // A request deadline of 0 means none and is exempt from the comparison. With the default head
  // deadline of 10000 ms, a request deadline of 5000 is refused unless the head deadline is
  // lowered too.
  if (o.head_deadline.count() < 1 ||
      (o.request_deadline.count() != 0 && o.request_deadline < o.head_deadline))
    return fail("a request needs time for its headers, and its body no less");
  if (o.clock == nullptr) return fail("the server needs a clock");
  return {};
}

Result<ServerOptions> parse_command_line(std::span<const std::string_view> args) {
  ServerOptions o;
  // Flags that take a whole number: the accepted range and where the number goes.
  struct NumberFlag {
    std::int64_t low;
    std::int64_t high;
    std::function<void(std::int64_t)> set;
  };
  // The setters capture `o` by reference, so the table must not outlive this call. The ranges also
  // guard the conversions: no negative number reaches a cast to size_t, and the longest invite
  // lifetime, 315,360,000 s, still fits once multiplied into milliseconds.
  const std::map<std::string_view, NumberFlag, std::less<>> numbers{
      {"--hold-ms",
       {0, kMaxHold.count(), [&](std::int64_t v) { o.hold = std::chrono::milliseconds(v); }}},
      {"--page-bytes", {1, INT64_MAX, [&](std::int64_t v) { o.page_bytes = v; }}},
      {"--page-items", {1, 1000000, [&](std::int64_t v) { o.page_items = v; }}},
      {"--max-body-bytes",
       {1, std::int64_t{1} << 40,
        [&](std::int64_t v) { o.max_body_bytes = static_cast<std::size_t>(v); }}},
      {"--file-quota-bytes", {0, INT64_MAX, [&](std::int64_t v) { o.file_quota_bytes = v; }}},
      {"--invite-ttl-s",
       {1, 10LL * 365 * 86400, [&](std::int64_t v) { o.invite_ttl_ms = v * 1000; }}},
      {"--change-quota-bytes", {0, INT64_MAX, [&](std::int64_t v) { o.change_quota_bytes = v; }}},
      {"--min-free-bytes", {0, INT64_MAX, [&](std::int64_t v) { o.min_free_bytes = v; }}},
      {"--new-account-bytes", {0, INT64_MAX, [&](std::int64_t v) { o.new_account_bytes = v; }}},
      {"--accounts-per-address",
       {0, 1'000'000,
        [&](std::int64_t v) { o.accounts_per_address = static_cast<std::size_t>(v); }}},
      {"--threads", {2, 4096, [&](std::int64_t v) { o.threads = static_cast<std::size_t>(v); }}},
      {"--polls-per-account",
       {1, 4096, [&](std::int64_t v) { o.polls_per_account = static_cast<std::size_t>(v); }}},
      {"--polls-per-address",
       {0, 4096, [&](std::int64_t v) { o.polls_per_address = static_cast<std::size_t>(v); }}},
      {"--requests-per-account",
       {1, 4096, [&](std::int64_t v) { o.requests_per_account = static_cast<std::size_t>(v); }}},
      {"--head-deadline-ms",
       {1, 3'600'000, [&](std::int64_t v) { o.head_deadline = std::chrono::milliseconds(v); }}},
      {"--request-deadline-ms",
       {0, 3'600'000, [&](std::int64_t v) { o.request_deadline = std::chrono::milliseconds(v); }}},
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--test-faults") {
      o.test_faults = true;
    } else if (arg == "--log") {
      o.log_requests = true;
    } else if (arg == "--forget-missing-blobs") {
      o.forget_missing_blobs = true;
    } else if (arg == "--listen" || arg == "--db" || numbers.contains(arg)) {
      if (i + 1 >= args.size()) return fail(std::string(arg) + " needs a value");
      // Takes the next argument as the value whatever it looks like, and moves `i` past it so that
      // it is not read as a flag. A flag given twice keeps its last value.
      const std::string_view value = args[++i];
      if (arg == "--listen") {
        BRINDO_TRY(parse_listen(value, o));
      } else if (arg == "--db") {
        o.db_path = std::string(value);
      } else {
        // The branch condition leaves only names found in the table here, so find cannot miss.
        const NumberFlag& flag = numbers.find(arg)->second;
        flag.set(BRINDO_TRY(number_arg(arg, value, flag.low, flag.high)));
      }
    } else {
      // --help ends here too, as it is not among the flags known to this loop.
      return fail("unknown argument \"" + std::string(arg) + "\"");
    }
  }
  // An empty command line fails here, for want of --db.
  BRINDO_TRY(validate_options(o));
  return o;
}

// The flags and the default address are written out by hand, so a change to the table above or to
// the defaults in ServerOptions must be repeated here.
std::string_view usage_text() {
  return "usage: brindo-sync-server --db PATH [--listen [HOST:]PORT] [--hold-ms N]\n"
         "                          [--page-bytes N] [--page-items N] [--max-body-bytes N]\n"
         "                          [--file-quota-bytes N] [--change-quota-bytes N]\n"
         "                          [--min-free-bytes N] [--new-account-bytes N]\n"
         "                          [--accounts-per-address N]\n"
         "                          [--invite-ttl-s N] [--threads N] [--polls-per-account N]\n"
         "                          [--polls-per-address N] [--requests-per-account N]\n"
         "                          [--head-deadline-ms N] [--request-deadline-ms N]\n"
         "                          [--forget-missing-blobs] [--test-faults] [--log]\n"
         "Listens on 127.0.0.1:8787 unless --listen says otherwise; port 0 picks a free port.\n"
         "The bound port is printed on standard output as the first line.\n";
}

}  // namespace brindo::sync_server
