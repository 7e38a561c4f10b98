#pragma once
// The arguments of one command call and their reading. The page sends one JSON object keyed by
// camelCase names (the bridge can also deliver a raw byte payload instead). A command reads its
// arguments one after the other in its own order and stops at the first failure, before any
// store access, with the argument error:
//   invalid args `<key>` for command `<command>`: <reason>
// where the reason is
//   command <command> missing required key <key>                      (absent, not optional)
//   command <command> expected a value for key <key> but the IPC call used a bytes payload
//   the JSON reader's message ("invalid type: integer `5`, expected a string", ...)
// An optional argument that is absent or null is none. Members the command does not read are
// ignored; a key written twice in the call's text counts once, with its last value, because
// the text is parsed into an object first (parse_json).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/base/error.h"
#include "core/base/json.h"
#include "core/base/json_reader.h"

namespace brindo {

using CommandBytes = std::vector<std::uint8_t>;
// What the bridge delivers as a call's arguments: a JSON value (normally an object) or bytes.
using CommandPayload = std::variant<Json, CommandBytes>;
// A file's content as a call carries it: Base64 text (a view into the call's payload), a list
// of numbers the call's reader kept as bytes (a view into the payload, JsonByteLists), or the
// bytes of a list of numbers read one by one.
using ByteContent = std::variant<std::string_view, std::span<const std::uint8_t>, CommandBytes>;

// The argument error (kind refused input).
Error command_arg_error(std::string_view command, std::string_view key, std::string_view reason);

class CommandArgs {
 public:
  // Borrows `payload`, which must outlive this object. A JSON value that is not an object has
  // no members.
  CommandArgs(std::string_view command, const CommandPayload& payload)
      : command_(command), payload_(&payload) {}

  std::string_view command() const { return command_; }

  // The simple kinds. Each fails with the argument error.
  [[nodiscard]] Result<std::string> text(std::string_view key) const;
  [[nodiscard]] Result<std::optional<std::string>> optional_text(std::string_view key) const;
  [[nodiscard]] Result<bool> flag(std::string_view key) const;
  [[nodiscard]] Result<std::optional<bool>> optional_flag(std::string_view key) const;
  // An array of strings; one element of another type rejects the whole list.
  [[nodiscard]] Result<std::vector<std::string>> texts(std::string_view key) const;
  // A JSON object, handed over unchanged.
  [[nodiscard]] Result<Json> changes(std::string_view key) const;
  // An array of integers 0 to 255 (or the bytes a call's reader kept of one). Read element by
  // element from the call's value, so a long list costs no more than its bytes.
  [[nodiscard]] Result<CommandBytes> byte_list(std::string_view key) const;
  // As byte_list, but a list of more than `limit` elements fails with `too_long` (a sentence
  // for the user, not an argument error) before any element is read.
  [[nodiscard]] Result<CommandBytes> byte_list(std::string_view key, std::size_t limit,
                                               std::string_view too_long) const;
  // A file's content: Base64 text, handed over as a view without being decoded or copied, the
  // bytes a call's reader kept of a list of numbers, handed over as a view too, or an array as
  // byte_list reads it. Either is refused with `too_long` when it holds more than
  // `limit` bytes, judged before any byte is read (for text, by its length). Text whose length
  // or padding is not Base64's fails with the argument error "invalid Base64 text"; its other
  // characters are checked only as it is decoded.
  [[nodiscard]] Result<ByteContent> byte_content(std::string_view key, std::size_t limit,
                                                 std::string_view too_long) const;
  [[nodiscard]] Result<std::int64_t> integer(std::string_view key) const;

  // A structured kind read by `read` (a reader of json_decode.h style); its error text becomes
  // the reason.
  template <class T>
  [[nodiscard]] Result<T> value(std::string_view key, Result<T> (*read)(const JsonNode&)) const {
    const JsonNode node = BRINDO_TRY(required(key));
    return with_reason(key, read(node));
  }
  // As value(), but absent or null gives none.
  template <class T>
  [[nodiscard]] Result<std::optional<T>> optional_value(std::string_view key,
                                                        Result<T> (*read)(const JsonNode&)) const {
    auto node = BRINDO_TRY(optional(key));
    if (!node) return std::optional<T>();
    return std::optional<T>(BRINDO_TRY(with_reason(key, read(*node))));
  }

 private:
  // The member as a position-less node, or the missing-key / bytes-payload error.
  Result<JsonNode> required(std::string_view key) const;
  // The member itself, or the same errors.
  Result<const Json*> present(std::string_view key) const;
  // nullopt for absent or null; the bytes-payload error for a byte payload.
  Result<std::optional<JsonNode>> optional(std::string_view key) const;
  Result<const Json*> find(std::string_view key) const;

  template <class T>
  Result<T> with_reason(std::string_view key, Result<T> result) const {
    if (result) return result;
    return fail(command_arg_error(command_, key, result.error().message()));
  }

  std::string_view command_;
  const CommandPayload* payload_;
};

}  // namespace brindo
