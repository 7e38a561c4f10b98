/*
 * Writes changes as compact JSON directly into a string and reads that same narrow form back with
 * a cursor that moves over the text. Each reading step advances on a match and gives false
 * otherwise; read_change chains the steps, so the first mismatch ends the attempt. The two public
 * readers turn a false into nullopt and also demand that the text is used up. The key literals and
 * their order in the writer and in read_change must stay equal, or written batches no longer pass
 * the compact reader.
 */
#include "core/store/remote_change_text.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "core/base/text.h"

namespace brindo {
namespace {

// As the JSON library writes a string: quotation mark, reverse solidus and control characters
// escaped, everything else as it is. Text that is not UTF-8 goes through the library, which
// replaces what does not decode.
void append_json_string(std::string& out, std::string_view text) {
  if (!is_valid_utf8(text)) {
    out += json_compact(Json(std::string(text)));
    return;
  }
  out += '"';
  append_escaped(out, text, ControlEscape::kJson);
  out += '"';
}

void append_json_value(std::string& out, const Json& value) {
  if (value.is_string())
    append_json_string(out, value.get_ref<const std::string&>());
  else if (value.is_number_unsigned())
    out += std::to_string(value.get<std::uint64_t>());
  else if (value.is_number_integer())
    out += std::to_string(value.get<std::int64_t>());
  else
    out += json_compact(value);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads the writer's form from the start; every method gives false where the text leaves it.
class CompactReader {
 public:
  explicit CompactReader(std::string_view text) : text_(text) {}

  bool at_end() const { return at_ == text_.size(); }

  bool literal(std::string_view expected) {
    // The position never passes the end of the text, so substr cannot throw; near the end it gives
    // a shorter view, which does not match.
    if (text_.substr(at_, expected.size()) != expected) return false;
    at_ += expected.size();
    return true;
  }

  bool string(std::string& out) {
    if (at_ >= text_.size() || text_[at_] != '"') return false;
    std::size_t end = at_ + 1;
    // The cast matters where char is signed: bytes of multi-byte UTF-8 characters would be
    // negative there and count as control characters.
    for (; end < text_.size() && text_[end] != '"'; ++end)
      if (text_[end] == '\\' || static_cast<unsigned char>(text_[end]) < 0x20) return false;
    if (end >= text_.size()) return false;
    const std::string_view body = text_.substr(at_ + 1, end - at_ - 1);
    if (!is_valid_utf8(body)) return false;
    // Output and position change only after every check, so a false leaves both as they were. For
    // "ab" with its quotes at position 0, `end` is 3, the body is the 2 bytes from 1, and reading
    // goes on at 4.
    out.assign(body);
    at_ = end + 1;
    return true;
  }

  bool value(Json& out) {
    if (at_ >= text_.size()) return false;
    if (text_[at_] == '"') {
      std::string text;
      if (!string(text)) return false;
      out = Json(std::move(text));
      return true;
    }
    if (literal("null")) {
      out = Json(nullptr);
      return true;
    }
    if (literal("true")) {
      out = Json(true);
      return true;
    }
    if (literal("false")) {
      out = Json(false);
      return true;
    }
    // Arrays and objects end up here too and are refused at their first character. A false from
    // number can leave the position moved, so the caller has to give up the text, not try another
    // form.
    return number(out);
  }

 private:
  // The JSON number grammar, read into the same kinds as the JSON reader gives: a negative
  // integer as signed, another integer as unsigned, while it fits; any other number as double.
  bool number(Json& out) {
    const std::size_t start = at_;
    const bool negative = literal("-");
    if (at_ >= text_.size()) return false;
    if (text_[at_] == '0') {
      ++at_;
      // JSON allows no leading zeros: 0 and 0.5 pass, 01 does not.
      if (at_ < text_.size() && is_digit(text_[at_])) return false;
    } else if (is_digit(text_[at_])) {
      while (at_ < text_.size() && is_digit(text_[at_])) ++at_;
    } else {
      return false;
    }
    bool is_float = false;
    if (literal(".")) {
      is_float = true;
      if (at_ >= text_.size() || !is_digit(text_[at_])) return false;
      while (at_ < text_.size() && is_digit(text_[at_])) ++at_;
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      is_float = true;
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
      if (at_ >= text_.size() || !is_digit(text_[at_])) return false;
      while (at_ < text_.size() && is_digit(text_[at_])) ++at_;
    }
    // The C conversion functions need a terminating zero, which a view into the middle of the text
    // does not have.
    const std::string number_text(text_.substr(start, at_ - start));
    if (!is_float) {
      // A successful conversion leaves errno alone, so an old ERANGE would look like an overflow
      // here. A real overflow falls through to double: 18446744073709551616 is one above the
      // unsigned range and is read as a double.
      errno = 0;
      if (negative) {
        const long long v = std::strtoll(number_text.c_str(), nullptr, 10);
        if (errno != ERANGE) {
          out = Json(static_cast<std::int64_t>(v));
          return true;
        }
      } else {
        const unsigned long long v = std::strtoull(number_text.c_str(), nullptr, 10);
        if (errno != ERANGE) {
          out = Json(static_cast<std::uint64_t>(v));
          return true;
        }
      }
    }
    const double d = std::strtod(number_text.c_str(), nullptr);
    // A number such as 1e400 becomes infinity, which JSON cannot express, so the text is refused.
    if (!std::isfinite(d)) return false;
    out = Json(d);
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// On false `change` may be partly filled and must be dropped.
bool read_change(CompactReader& in, RemoteChange& change) {
  return in.literal(R"({"h":)") && in.string(change.h) && in.literal(R"(,"d":)") &&
         in.string(change.d) && in.literal(R"(,"e":)") && in.string(change.e) &&
         in.literal(R"(,"i":)") && in.string(change.i) && in.literal(R"(,"f":)") &&
         in.string(change.f) && in.literal(R"(,"v":)") && in.value(change.v) && in.literal("}");
}

}  // namespace

void append_remote_change_json(std::string& out, const RemoteChange& change) {
  const std::pair<std::string_view, const std::string*> texts[] = {{R"({"h":)", &change.h},
                                                                   {R"(,"d":)", &change.d},
                                                                   {R"(,"e":)", &change.e},
                                                                   {R"(,"i":)", &change.i},
                                                                   {R"(,"f":)", &change.f}};
  for (const auto& [key, text] : texts) {
    out += key;
    append_json_string(out, *text);
  }
  out += R"(,"v":)";
  append_json_value(out, change.v);
  out += '}';
}

std::optional<std::vector<RemoteChange>> read_compact_remote_changes(std::string_view text) {
  CompactReader in(text);
  std::vector<RemoteChange> out;
  if (!in.literal("[")) return std::nullopt;
  if (!in.literal("]")) {
    // About a hundred bytes a change.
    out.reserve(text.size() / 100);
    // A change must follow each comma, so a trailing comma before the closing bracket is refused.
    do {
      RemoteChange change;
      if (!read_change(in, change)) return std::nullopt;
      out.push_back(std::move(change));
    } while (in.literal(","));
    if (!in.literal("]")) return std::nullopt;
  }
  // Even a line feed after the closing bracket makes the result nullopt.
  if (!in.at_end()) return std::nullopt;
  return out;
}

std::optional<Json> read_compact_value(std::string_view text) {
  CompactReader in(text);
  Json value;
  // The value reader stops after one value, so 1,2 would pass as 1 without the check for the end.
  if (!in.value(value) || !in.at_end()) return std::nullopt;
  return value;
}

}  // namespace brindo
