/*
 * Decides whether a header value names the server by splitting it into host and port and comparing
 * both with the server's own address. The origin check strips the scheme and leaves the rest to
 * the host check, so both accept the same hosts. Anything that does not parse counts as foreign.
 */
#include "net/own_origin.h"

#include <charconv>

namespace brindo::net {
namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Equal texts, ASCII letters compared without regard to case.
bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// "HOST", "HOST:PORT", "[V6]" or "[V6]:PORT" split at the port; false when malformed.
bool split_host(std::string_view text, std::string_view& host, std::string_view& port) {
  // "[::1]:8080" gives host "::1" and port "8080"; text after the bracket must start with a colon.
  if (text.starts_with('[')) {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return false;
    host = text.substr(1, close - 1);
    text.remove_prefix(close + 1);
    if (text.empty()) return true;
    if (!text.starts_with(':')) return false;
    port = text.substr(1);
    return true;
  }
  const std::size_t colon = text.find(':');
  host = text.substr(0, colon);
  if (colon == std::string_view::npos) return true;
  port = text.substr(colon + 1);
  // A second colon is refused, so an IPv6 address without brackets, such as "::1", does not pass.
  return port.find(':') == std::string_view::npos;
}

bool is_port(std::string_view text, int port) {
  if (text.empty()) return port == 80;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must reach the end of the text, so "80x" fails, and at most five characters are
  // taken, so "000080" fails too.
  return error == std::errc() && end == text.data() + text.size() && text.size() <= 5 &&
         value == port;
}

}  // namespace

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

bool is_own_host(std::string_view text, const OwnAddress& own) {
  std::string_view host;
  std::string_view port;
  if (!split_host(text, host, port)) return false;
  return (same_letters(host, own.host) || same_letters(host, "localhost")) &&
         is_port(port, own.port);
}

bool is_own_origin(std::string_view origin, const OwnAddress& own) {
  constexpr std::string_view kScheme = "http://";
  // substr() shortens to what is there, so "null" merely compares unequal; past this check the
  // origin is long enough for the substr() below.
  if (!same_letters(origin.substr(0, kScheme.size()), kScheme)) return false;
  return is_own_host(origin.substr(kScheme.size()), own);
}

}  // namespace brindo::net
