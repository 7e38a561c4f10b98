#include "core/base/json_reader.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "core/base/text.h"

namespace brindo {

std::string json_error_text(std::string_view reason, JsonPos pos) {
  if (pos.line == 0) return std::string(reason);
  return std::string(reason) + " at line " + std::to_string(pos.line) + " column " +
         std::to_string(pos.column);
}

Json JsonNode::to_json() const& {
  switch (type) {
    case Type::Null:
      return Json(nullptr);
    case Type::Bool:
      return Json(boolean);
    case Type::Int:
      return Json(int_value);
    case Type::Uint:
      return Json(uint_value);
    case Type::Float:
      return Json(float_value);
    case Type::String:
      return Json(text);
    case Type::Array: {
      Json out = Json::array();
      for (const auto& item : items) out.push_back(item.to_json());
      return out;
    }
    case Type::Object: {
      Json out = Json::object();
      for (std::size_t i = 0; i < items.size(); ++i) out[keys[i].first] = items[i].to_json();
      return out;
    }
  }
  return Json(nullptr);
}

Json JsonNode::to_json() && {
  switch (type) {
    case Type::String:
      return Json(std::move(text));
    case Type::Array: {
      Json out = Json::array();
      out.get_ref<Json::array_t&>().reserve(items.size());
      for (auto& item : items) out.push_back(std::move(item).to_json());
      return out;
    }
    case Type::Object: {
      Json out = Json::object();
      for (std::size_t i = 0; i < items.size(); ++i)
        out[std::move(keys[i].first)] = std::move(items[i]).to_json();
      return out;
    }
    default:
      return std::as_const(*this).to_json();
  }
}

JsonNode JsonNode::from_json(const Json& value) {
  JsonNode node;
  node.begin = node.end = JsonPos{0, 0};
  switch (value.type()) {
    case Json::value_t::boolean:
      node.type = Type::Bool;
      node.boolean = value.get<bool>();
      break;
    case Json::value_t::number_unsigned:
      node.type = Type::Uint;
      node.uint_value = value.get<std::uint64_t>();
      break;
    case Json::value_t::number_integer:
      node.int_value = value.get<std::int64_t>();
      if (node.int_value >= 0) {
        node.type = Type::Uint;
        node.uint_value = static_cast<std::uint64_t>(node.int_value);
      } else {
        node.type = Type::Int;
      }
      break;
    case Json::value_t::number_float:
      node.type = Type::Float;
      node.float_value = value.get<double>();
      break;
    case Json::value_t::string:
      node.type = Type::String;
      node.text = value.get<std::string>();
      break;
    case Json::value_t::array:
      node.type = Type::Array;
      for (const auto& item : value) node.items.push_back(from_json(item));
      break;
    case Json::value_t::object:
      node.type = Type::Object;
      for (const auto& [key, item] : value.items()) {
        node.keys.emplace_back(key, JsonPos{0, 0});
        node.items.push_back(from_json(item));
      }
      break;
    default:
      break;
  }
  return node;
}

namespace {

constexpr int kMaxDepth = 128;

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  Result<JsonNode> value() { return parse_value(kMaxDepth); }
  std::size_t index() const { return index_; }

 private:
  // Line and column of the byte before index i (the column counts bytes from 1). Positions are
  // asked for in increasing order, so the line count is carried forward from the last answer.
  JsonPos position_of(std::size_t i) const {
    if (i < scanned_) {
      scanned_ = 0;
      line_ = 1;
      line_start_ = 0;
    }
    for (; scanned_ < i && scanned_ < text_.size(); ++scanned_)
      if (text_[scanned_] == '\n') {
        ++line_;
        line_start_ = scanned_ + 1;
      }
    return {line_, i - line_start_};
  }
  JsonPos position() const { return position_of(index_); }
  JsonPos peek_position() const { return position_of(std::min(index_ + 1, text_.size())); }

  std::unexpected<Error> error(std::string_view reason) const {
    return fail(json_error_text(reason, position()));
  }
  std::unexpected<Error> peek_error(std::string_view reason) const {
    return fail(json_error_text(reason, peek_position()));
  }

  bool at_end() const { return index_ >= text_.size(); }
  char peek() const { return text_[index_]; }
  void skip_space() {
    while (!at_end() && is_json_space(peek())) ++index_;
  }

  Result<JsonNode> parse_value(int depth) {
    skip_space();
    if (at_end()) return peek_error("EOF while parsing a value");
    JsonNode node;
    node.begin = position();
    const char c = peek();
    switch (c) {
      case 'n':
        ++index_;
        BRINDO_TRY(parse_ident("ull"));
        node.type = JsonNode::Type::Null;
        break;
      case 't':
        ++index_;
        BRINDO_TRY(parse_ident("rue"));
        node.type = JsonNode::Type::Bool;
        node.boolean = true;
        break;
      case 'f':
        ++index_;
        BRINDO_TRY(parse_ident("alse"));
        node.type = JsonNode::Type::Bool;
        break;
      case '"':
        ++index_;
        node.type = JsonNode::Type::String;
        node.text = BRINDO_TRY(parse_string());
        break;
      case '[':
      case '{': {
        if (depth - 1 == 0) return peek_error("recursion limit exceeded");
        ++index_;
        BRINDO_TRY(c == '[' ? parse_array(node, depth - 1) : parse_object(node, depth - 1));
        break;
      }
      default:
        if (c == '-' || (c >= '0' && c <= '9')) {
          BRINDO_TRY(parse_number(node));
          break;
        }
        return peek_error("expected value");
    }
    node.end = position();
    return node;
  }

  Status parse_ident(std::string_view rest) {
    for (const char want : rest) {
      if (at_end()) return error("EOF while parsing a value");
      const char got = text_[index_++];
      if (got != want) return error("expected ident");
    }
    return {};
  }

  Status parse_number(JsonNode& node) {
    const std::size_t start = index_;
    const bool negative = peek() == '-';
    if (negative) ++index_;
    if (at_end()) return peek_error("EOF while parsing a value");
    if (peek() == '0') {
      ++index_;
      if (!at_end() && peek() >= '0' && peek() <= '9') return peek_error("invalid number");
    } else if (peek() >= '1' && peek() <= '9') {
      while (!at_end() && peek() >= '0' && peek() <= '9') ++index_;
    } else {
      return peek_error("invalid number");
    }
    bool is_float = false;
    if (!at_end() && peek() == '.') {
      is_float = true;
      ++index_;
      if (at_end()) return peek_error("EOF while parsing a value");
      if (!(peek() >= '0' && peek() <= '9')) return peek_error("invalid number");
      while (!at_end() && peek() >= '0' && peek() <= '9') ++index_;
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      is_float = true;
      ++index_;
      if (!at_end() && (peek() == '+' || peek() == '-')) ++index_;
      if (at_end()) return peek_error("EOF while parsing a value");
      if (!(peek() >= '0' && peek() <= '9')) return peek_error("invalid number");
      while (!at_end() && peek() >= '0' && peek() <= '9') ++index_;
    }
    const std::string literal(text_.substr(start, index_ - start));
    if (!is_float) {
      errno = 0;
      if (negative) {
        const long long v = std::strtoll(literal.c_str(), nullptr, 10);
        if (errno != ERANGE) {
          node.type = JsonNode::Type::Int;
          node.int_value = v;
          return {};
        }
      } else {
        const unsigned long long v = std::strtoull(literal.c_str(), nullptr, 10);
        if (errno != ERANGE) {
          node.type = JsonNode::Type::Uint;
          node.uint_value = v;
          return {};
        }
      }
    }
    errno = 0;
    const double d = std::strtod(literal.c_str(), nullptr);
    if (!std::isfinite(d)) return error("number out of range");
    node.type = JsonNode::Type::Float;
    node.float_value = d;
    return {};
  }

  Result<unsigned> parse_hex4() {
    unsigned v = 0;
    for (int k = 0; k < 4; ++k) {
      if (at_end()) return error("EOF while parsing a string");
      const char h = text_[index_++];
      v <<= 4;
      if (h >= '0' && h <= '9')
        v |= static_cast<unsigned>(h - '0');
      else if (h >= 'a' && h <= 'f')
        v |= static_cast<unsigned>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F')
        v |= static_cast<unsigned>(h - 'A' + 10);
      else
        return error("invalid escape");
    }
    return v;
  }

  // After the opening quote; consumes the closing one.
  Result<std::string> parse_string() {
    std::string raw;
    for (;;) {
      // A run of plain bytes goes over in one piece: a long text (a file's Base64) costs one
      // copy of itself, not a copy grown byte by byte.
      const std::size_t run = plain_run();
      raw.append(text_.substr(index_, run));
      index_ += run;
      if (at_end()) return error("EOF while parsing a string");
      const char c = text_[index_++];
      if (c == '"') break;
      if (static_cast<unsigned char>(c) < 0x20)
        return error("control character (\\u0000-\\u001F) found while parsing a string");
      if (at_end()) return error("EOF while parsing a string");
      const char e = text_[index_++];
      switch (e) {
        case '"':
          raw += '"';
          break;
        case '\\':
          raw += '\\';
          break;
        case '/':
          raw += '/';
          break;
        case 'b':
          raw += '\b';
          break;
        case 'f':
          raw += '\f';
          break;
        case 'n':
          raw += '\n';
          break;
        case 'r':
          raw += '\r';
          break;
        case 't':
          raw += '\t';
          break;
        case 'u': {
          unsigned cp = BRINDO_TRY(parse_hex4());
          if (cp >= 0xDC00 && cp <= 0xDFFF) return error("lone leading surrogate in hex escape");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (index_ + 1 >= text_.size() || text_[index_] != '\\' || text_[index_ + 1] != 'u')
              return error("unexpected end of hex escape");
            index_ += 2;
            const unsigned low = BRINDO_TRY(parse_hex4());
            if (low < 0xDC00 || low > 0xDFFF) return error("lone leading surrogate in hex escape");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          append_utf8(raw, static_cast<char32_t>(cp));
          break;
        }
        default:
          return error("invalid escape");
      }
    }
    if (!is_valid_utf8(raw)) return sanitize_utf8(raw);
    return raw;
  }

  // The number of bytes from the current one on that a string holds as they are: up to the
  // first quote, backslash or control character.
  std::size_t plain_run() const {
    std::size_t i = index_;
    while (i < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[i]);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++i;
    }
    return i - index_;
  }

  Status parse_array(JsonNode& node, int depth) {
    node.type = JsonNode::Type::Array;
    skip_space();
    if (at_end()) return peek_error("EOF while parsing a list");
    if (peek() == ']') {
      ++index_;
      return {};
    }
    for (;;) {
      node.items.push_back(BRINDO_TRY(parse_value(depth)));
      skip_space();
      if (at_end()) return peek_error("EOF while parsing a list");
      const char c = peek();
      if (c == ']') {
        ++index_;
        return {};
      }
      if (c != ',') return peek_error("expected `,` or `]`");
      ++index_;
      skip_space();
      if (!at_end() && peek() == ']') return peek_error("trailing comma");
    }
  }

  Status parse_object(JsonNode& node, int depth) {
    node.type = JsonNode::Type::Object;
    skip_space();
    if (at_end()) return peek_error("EOF while parsing an object");
    if (peek() == '}') {
      ++index_;
      return {};
    }
    for (;;) {
      skip_space();
      if (at_end()) return peek_error("EOF while parsing an object");
      if (peek() != '"') return peek_error("key must be a string");
      ++index_;
      std::string key = BRINDO_TRY(parse_string());
      const JsonPos key_end = position();
      skip_space();
      if (at_end()) return peek_error("EOF while parsing an object");
      if (peek() != ':') return peek_error("expected `:`");
      ++index_;
      node.keys.emplace_back(std::move(key), key_end);
      node.items.push_back(BRINDO_TRY(parse_value(depth)));
      skip_space();
      if (at_end()) return peek_error("EOF while parsing an object");
      const char c = peek();
      if (c == '}') {
        ++index_;
        return {};
      }
      if (c != ',') return peek_error("expected `,` or `}`");
      ++index_;
      skip_space();
      if (!at_end() && peek() == '}') return peek_error("trailing comma");
    }
  }

  std::string_view text_;
  std::size_t index_ = 0;
  mutable std::size_t scanned_ = 0, line_ = 1, line_start_ = 0;
};

}  // namespace

Result<JsonNode> read_json_prefix(std::string_view text, std::size_t& end) {
  Reader reader(text);
  auto node = reader.value();
  end = reader.index();
  return node;
}

Status check_json_trailing(std::string_view text, std::size_t offset) {
  while (offset < text.size() && is_json_space(text[offset])) ++offset;
  if (offset >= text.size()) return {};
  std::size_t line = 1, line_start = 0;
  for (std::size_t k = 0; k < offset; ++k)
    if (text[k] == '\n') {
      ++line;
      line_start = k + 1;
    }
  return fail(json_error_text("trailing characters", {line, offset + 1 - line_start}));
}

Result<JsonNode> read_json(std::string_view text) {
  std::size_t end = 0;
  auto node = BRINDO_TRY(read_json_prefix(text, end));
  BRINDO_TRY(check_json_trailing(text, end));
  return node;
}

}  // namespace brindo
