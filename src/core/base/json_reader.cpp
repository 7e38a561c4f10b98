/*
 * Reads JSON text by recursive descent and converts between the position-carrying JsonNode tree
 * and plain Json. One Reader template serves both results: parse_value looks at the first byte and
 * calls the parser for that kind of value, and arrays and objects call back into it with one level
 * less of depth. All parsers share `index_`, the offset of the next unread byte, and the first
 * error ends the whole read. A Reader stops right after one value, so the functions at the end
 * check separately that only white space follows.
 */
#include "core/base/json_reader.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <type_traits>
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
      // Assigning by key means a repeated key keeps its first place and takes its last value, just
      // as when text is read straight into Json.
      for (std::size_t i = 0; i < items.size(); ++i) out[keys[i].first] = items[i].to_json();
      return out;
    }
  }
  return Json(nullptr);
}

// Moves strings and keys out instead of copying them, so the node must not be used for its
// contents afterwards.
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
      // The remaining types own no text or children worth moving, so the copying overload handles
      // them.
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
      // A Json built from a signed C++ integer is stored as signed even when it is 3. Such values
      // become Uint, as the reader makes them from text; otherwise decode_unsigned would refuse
      // them.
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
    // Each byte becomes its own Uint node, so the bytes 1 and 255 look the same as the list
    // [1,255].
    case Json::value_t::binary:
      node.type = Type::Array;
      node.items.reserve(value.get_binary().size());
      for (const std::uint8_t byte : value.get_binary()) {
        JsonNode& item = node.items.emplace_back();
        item.begin = item.end = JsonPos{0, 0};
        item.type = Type::Uint;
        item.uint_value = byte;
      }
      break;
    default:
      break;
  }
  return node;
}

namespace {

// Bounds the recursion, and with it the stack used on hostile nesting. The outermost value starts
// at 128 and the 128th nested bracket is refused, so 127 levels can be open at once.
constexpr int kMaxDepth = 128;

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A number as the text wrote it: a negative or non-negative integer that fits, else a real.
struct Number {
  JsonNode::Type type = JsonNode::Type::Uint;
  std::int64_t int_value = 0;
  std::uint64_t uint_value = 0;
  double float_value = 0;
};

// Reads values into `V`: JsonNode (with the position of every value, for the typed readers'
// error texts) or Json (nothing but the value: a tenth of the memory for a long list).
template <class V>
class Reader {
  static constexpr bool kNodes = std::is_same_v<V, JsonNode>;

 public:
  Reader(std::string_view text, bool byte_lists) : text_(text), byte_lists_(byte_lists) {}

  Result<V> value() { return parse_value(kMaxDepth); }
  std::size_t index() const { return index_; }

 private:
  // Line and column of the byte before index i (the column counts bytes from 1). Positions are
  // asked for in increasing order, so the line count is carried forward from the last answer.
  JsonPos position_of(std::size_t i) const {
    // Going backwards drops the remembered line and counts again from the start. Going forwards
    // scans only the new bytes, which keeps marking every node's position linear in the length of
    // the text.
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
  // Points at the next unread byte, where position() points at the last one consumed. In "[1,]"
  // the "]" is still unread at index 3, so the trailing comma is reported at column 4. The cap
  // keeps an error at the end of the text on its last byte.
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

  // Wraps a null, boolean or string for either result type; numbers go through number(), which has
  // to pick among three fields.
  static V scalar(JsonNode::Type type, auto value) {
    if constexpr (kNodes) {
      JsonNode node;
      node.type = type;
      if constexpr (std::is_same_v<decltype(value), bool>) node.boolean = value;
      if constexpr (std::is_same_v<decltype(value), std::string>) node.text = std::move(value);
      return node;
    } else {
      if constexpr (std::is_same_v<decltype(value), std::nullptr_t>) return Json(nullptr);
      return Json(std::move(value));
    }
  }

  static V number(const Number& n) {
    if constexpr (kNodes) {
      JsonNode node;
      node.type = n.type;
      node.int_value = n.int_value;
      node.uint_value = n.uint_value;
      node.float_value = n.float_value;
      return node;
    } else {
      if (n.type == JsonNode::Type::Int) return Json(n.int_value);
      if (n.type == JsonNode::Type::Uint) return Json(n.uint_value);
      return Json(n.float_value);
    }
  }

  // Reads one value after optional white space and leaves `index_` just past it. `depth` is how
  // many levels remain, counting this one.
  Result<V> parse_value(int depth) {
    skip_space();
    if (at_end()) return peek_error("EOF while parsing a value");
    // Json results carry no positions, so the line counting is skipped until an error needs it.
    const JsonPos begin = kNodes ? position() : JsonPos{};
    V out;
    const char c = peek();
    switch (c) {
      case 'n':
        ++index_;
        BRINDO_TRY(parse_ident("ull"));
        out = scalar(JsonNode::Type::Null, nullptr);
        break;
      case 't':
        ++index_;
        BRINDO_TRY(parse_ident("rue"));
        out = scalar(JsonNode::Type::Bool, true);
        break;
      case 'f':
        ++index_;
        BRINDO_TRY(parse_ident("alse"));
        out = scalar(JsonNode::Type::Bool, false);
        break;
      case '"':
        ++index_;
        out = scalar(JsonNode::Type::String, BRINDO_TRY(parse_string()));
        break;
      case '[':
      case '{': {
        // Checked while the bracket is still unread, so the error points at the bracket that goes
        // too deep.
        if (depth - 1 == 0) return peek_error("recursion limit exceeded");
        ++index_;
        out = BRINDO_TRY(c == '[' ? parse_array(depth - 1) : parse_object(depth - 1));
        break;
      }
      default:
        if (c == '-' || (c >= '0' && c <= '9')) {
          out = number(BRINDO_TRY(parse_number()));
          break;
        }
        return peek_error("expected value");
    }
    if constexpr (kNodes) {
      out.begin = begin;
      out.end = position();
    }
    return out;
  }

  // Takes the rest of a word whose first letter is already consumed. Each byte is consumed before
  // it is compared, so "nulx" is reported at column 4, on the "x". What follows the word is left
  // to the caller.
  Status parse_ident(std::string_view rest) {
    for (const char want : rest) {
      if (at_end()) return error("EOF while parsing a value");
      const char got = text_[index_++];
      if (got != want) return error("expected ident");
    }
    return {};
  }

  // Walks the JSON number grammar first and converts afterwards, because the C functions accept
  // forms that JSON forbids, such as "+1", hex or "inf".
  Result<Number> parse_number() {
    const std::size_t start = index_;
    const bool negative = peek() == '-';
    if (negative) ++index_;
    if (at_end()) return peek_error("EOF while parsing a value");
    if (peek() == '0') {
      ++index_;
      // A leading zero may only stand alone or before a fraction or exponent, so "01" fails at its
      // second digit.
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
    // The C conversions need a terminating null, which a string_view into the text doesn't give.
    const std::string literal(text_.substr(start, index_ - start));
    Number n;
    if (!is_float) {
      errno = 0;
      if (negative) {
        const long long v = std::strtoll(literal.c_str(), nullptr, 10);
        // An integer too large for its type is not an error: it falls through to strtod.
        // 18446744073709551615 stays a Uint, while 18446744073709551616 becomes a real.
        if (errno != ERANGE) {
          n.type = JsonNode::Type::Int;
          n.int_value = v;
          return n;
        }
      } else {
        const unsigned long long v = std::strtoull(literal.c_str(), nullptr, 10);
        if (errno != ERANGE) {
          n.type = JsonNode::Type::Uint;
          n.uint_value = v;
          return n;
        }
      }
    }
    errno = 0;
    const double d = std::strtod(literal.c_str(), nullptr);
    // 1e400 overflows to infinity and is refused; a number too small for a double comes out finite
    // and is accepted.
    if (!std::isfinite(d)) return error("number out of range");
    n.type = JsonNode::Type::Float;
    n.float_value = d;
    return n;
  }

  // Reads exactly four hex digits in either case, shifting each into the low four bits: "00e9"
  // gives 0xE9.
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
      // Only a backslash can get here: plain_run stops at a quote, a backslash or a control
      // character, and the other two have been dealt with.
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
          // The second half of a surrogate pair means nothing without a first half before it.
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
    // Malformed bytes don't fail the read; the cleaned text is returned instead. It runs over the
    // whole string, after the escapes are decoded.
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

  // After the "[" of a list that holds only integers from 0 to 255 written plainly, each
  // followed by "," or the closing "]" (white space between them allowed): calls `each` with
  // every number and gives the offset just after the "]". Anything else (another value, a sign,
  // a fraction, a leading zero, a trailing comma, the end of the text) gives nothing, and the
  // list is read as any other.
  template <class F>
  std::optional<std::size_t> scan_byte_list(F&& each) const {
    std::size_t i = index_;
    const auto space = [&] {
      while (i < text_.size() && is_json_space(text_[i])) ++i;
    };
    for (;;) {
      space();
      unsigned value = 0;
      std::size_t digits = 0;
      // Up to four digits are taken, one more than allowed, so a number that is too long is
      // noticed while `value` can't overflow however many digits follow.
      while (i < text_.size() && text_[i] >= '0' && text_[i] <= '9' && digits < 4) {
        value = value * 10 + static_cast<unsigned>(text_[i] - '0');
        ++digits;
        ++i;
      }
      // Refuses an empty list or a trailing comma (no digits), 1000, 256 and 07, but takes a lone
      // 0.
      if (digits == 0 || digits > 3 || value > 255 || (digits > 1 && text_[i - digits] == '0'))
        return std::nullopt;
      space();
      if (i >= text_.size()) return std::nullopt;
      // Called before the separator is checked, so `each` may have seen numbers of a list that is
      // then refused; its results count only when an offset comes back.
      each(static_cast<std::uint8_t>(value));
      if (text_[i] == ']') return i + 1;
      if (text_[i] != ',') return std::nullopt;
      ++i;
    }
  }

  // A long list of byte values as one binary value (kCompactByteListMin): the bytes counted in
  // a first pass, then written into a buffer of exactly that size.
  std::optional<Json> byte_list() {
    std::size_t count = 0;
    const auto end = scan_byte_list([&](std::uint8_t) { ++count; });
    // Nothing has been consumed yet, so on refusal parse_array reads the same list again from its
    // start, value by value.
    if (!end || count < kCompactByteListMin) return std::nullopt;
    Json::binary_t::container_type bytes;
    bytes.reserve(count);
    (void)scan_byte_list([&](std::uint8_t b) { bytes.push_back(b); });
    // Moved only after the second pass, which must start from the same place as the first.
    index_ = *end;
    return Json::binary(std::move(bytes));
  }

  void append(V& list, V item) {
    if constexpr (kNodes) {
      list.items.push_back(std::move(item));
    } else {
      list.push_back(std::move(item));
    }
  }

  Result<V> parse_array(int depth) {
    V list;
    if constexpr (kNodes) {
      list.type = JsonNode::Type::Array;
    } else {
      // Only Json results can hold a binary value; a JsonNode list is always kept as separate
      // items.
      if (byte_lists_) {
        if (auto bytes = byte_list()) return std::move(*bytes);
      }
      list = Json::array();
    }
    skip_space();
    if (at_end()) return peek_error("EOF while parsing a list");
    if (peek() == ']') {
      ++index_;
      return list;
    }
    for (;;) {
      append(list, BRINDO_TRY(parse_value(depth)));
      skip_space();
      if (at_end()) return peek_error("EOF while parsing a list");
      const char c = peek();
      if (c == ']') {
        ++index_;
        return list;
      }
      if (c != ',') return peek_error("expected `,` or `]`");
      ++index_;
      skip_space();
      // Caught here so that the message names the comma; parse_value would only say "expected
      // value". If the text ends after the comma, the next parse_value reports the end.
      if (!at_end() && peek() == ']') return peek_error("trailing comma");
    }
  }

  Result<V> parse_object(int depth) {
    V object;
    if constexpr (kNodes) {
      object.type = JsonNode::Type::Object;
    } else {
      object = Json::object();
    }
    skip_space();
    if (at_end()) return peek_error("EOF while parsing an object");
    if (peek() == '}') {
      ++index_;
      return object;
    }
    for (;;) {
      skip_space();
      if (at_end()) return peek_error("EOF while parsing an object");
      if (peek() != '"') return peek_error("key must be a string");
      ++index_;
      std::string key = BRINDO_TRY(parse_string());
      // Taken right after the closing quote, because decode_struct reports a duplicate field at
      // this place.
      const JsonPos key_end = kNodes ? position() : JsonPos{};
      skip_space();
      if (at_end()) return peek_error("EOF while parsing an object");
      if (peek() != ':') return peek_error("expected `:`");
      ++index_;
      if constexpr (kNodes) {
        // `keys` and `items` grow in step, so index i means the same member in both. Repeated keys
        // are all kept here, which lets decode_struct detect them.
        object.keys.emplace_back(std::move(key), key_end);
        object.items.push_back(BRINDO_TRY(parse_value(depth)));
      } else {
        // A repeated key keeps its first place and its last value.
        object[std::move(key)] = BRINDO_TRY(parse_value(depth));
      }
      skip_space();
      if (at_end()) return peek_error("EOF while parsing an object");
      const char c = peek();
      if (c == '}') {
        ++index_;
        return object;
      }
      if (c != ',') return peek_error("expected `,` or `}`");
      ++index_;
      skip_space();
      if (!at_end() && peek() == '}') return peek_error("trailing comma");
    }
  }

  std::string_view text_;
  bool byte_lists_ = false;
  std::size_t index_ = 0;
  // How far position_of has counted, the line it reached and the offset where that line starts.
  // Mutable because const error helpers move them on.
  mutable std::size_t scanned_ = 0, line_ = 1, line_start_ = 0;
};

}  // namespace

// Reads one value and leaves what follows unchecked. `end` is set on failure too, to the offset
// where reading stopped.
Result<JsonNode> read_json_prefix(std::string_view text, std::size_t& end) {
  Reader<JsonNode> reader(text, false);
  auto node = reader.value();
  end = reader.index();
  return node;
}

// Accepts only white space from `offset` to the end. Lines are counted from the start of the text,
// and only once an error is certain.
Status check_json_trailing(std::string_view text, std::size_t offset) {
  while (offset < text.size() && is_json_space(text[offset])) ++offset;
  if (offset >= text.size()) return {};
  std::size_t line = 1, line_start = 0;
  for (std::size_t k = 0; k < offset; ++k)
    if (text[k] == '\n') {
      ++line;
      line_start = k + 1;
    }
  // The column counts from 1 and points at the first extra byte: for "1 x" the offset is 2 and the
  // column 3.
  return fail(json_error_text("trailing characters", {line, offset + 1 - line_start}));
}

Result<JsonNode> read_json(std::string_view text) {
  std::size_t end = 0;
  auto node = BRINDO_TRY(read_json_prefix(text, end));
  BRINDO_TRY(check_json_trailing(text, end));
  return node;
}

// Builds the Json without a node tree in between, with the same grammar and error texts as
// read_json.
Result<Json> read_json_value(std::string_view text, JsonByteLists byte_lists) {
  Reader<Json> reader(text, byte_lists == JsonByteLists::kBinary);
  auto value = BRINDO_TRY(reader.value());
  BRINDO_TRY(check_json_trailing(text, reader.index()));
  return value;
}

}  // namespace brindo
