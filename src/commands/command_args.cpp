/*
 * Reads a command's named arguments out of its payload, which holds either JSON or raw bytes.
 * Lookups start in find, which refuses a bytes payload; present turns an absent key into an error,
 * while optional lets it through as empty. The typed readers pair a key with a decoder, and the
 * byte readers look at the JSON value directly so that large content need not pass through a
 * JsonNode.
 */
#include "commands/command_args.h"

#include <limits>

#include "core/base/base64.h"
#include "core/base/json_decode.h"

namespace brindo {
namespace {

// The type is tested before converting back to Json, so a list or a string is refused with a
// message that says a map was expected.
Result<Json> decode_map(const JsonNode& node) {
  if (node.type != JsonNode::Type::Object) return fail(json_invalid_type(node, "a map"));
  return node.to_json();
}

}  // namespace

// For key "size" of set_badge the text begins "invalid args `size` for command `set_badge`: " and
// ends with the reason. The kind is kRefusedInput.
Error command_arg_error(std::string_view command, std::string_view key, std::string_view reason) {
  std::string out = "invalid args `";
  out += key;
  out += "` for command `";
  out += command;
  out += "`: ";
  out += reason;
  return Error(std::move(out), ErrorKind::kRefusedInput);
}

// A null pointer means the key is absent or the JSON payload is not an object; neither is an error
// here. A key that holds JSON null gives a non-null pointer. The pointer refers into the payload,
// so it must not be used after the payload is gone.
Result<const Json*> CommandArgs::find(std::string_view key) const {
  if (std::holds_alternative<CommandBytes>(*payload_)) {
    std::string reason = "command " + std::string(command_) + " expected a value for key " +
                         std::string(key) + " but the IPC call used a bytes payload";
    return fail(command_arg_error(command_, key, reason));
  }
  const Json& object = std::get<Json>(*payload_);
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// A key holding JSON null counts as present, so on success callers may dereference the pointer but
// must still check the type.
Result<const Json*> CommandArgs::present(std::string_view key) const {
  const Json* value = BRINDO_TRY(find(key));
  if (value == nullptr) {
    std::string reason =
        "command " + std::string(command_) + " missing required key " + std::string(key);
    return fail(command_arg_error(command_, key, reason));
  }
  return value;
}

Result<JsonNode> CommandArgs::required(std::string_view key) const {
  return JsonNode::from_json(*BRINDO_TRY(present(key)));
}

// An absent key and an explicit null both give an empty optional.
Result<std::optional<JsonNode>> CommandArgs::optional(std::string_view key) const {
  const Json* value = BRINDO_TRY(find(key));
  if (value == nullptr || value->is_null()) return std::optional<JsonNode>();
  return std::optional<JsonNode>(JsonNode::from_json(*value));
}

Result<std::string> CommandArgs::text(std::string_view key) const {
  return value(key, decode_string);
}
Result<std::optional<std::string>> CommandArgs::optional_text(std::string_view key) const {
  return optional_value(key, decode_string);
}
Result<bool> CommandArgs::flag(std::string_view key) const { return value(key, decode_bool); }
Result<std::optional<bool>> CommandArgs::optional_flag(std::string_view key) const {
  return optional_value(key, decode_bool);
}
Result<std::vector<std::string>> CommandArgs::texts(std::string_view key) const {
  return value(key, decode_string_list);
}
Result<Json> CommandArgs::changes(std::string_view key) const { return value(key, decode_map); }
Result<CommandBytes> CommandArgs::byte_list(std::string_view key) const {
  // The largest size_t serves as the limit, so the empty message is never used.
  return byte_list(key, std::numeric_limits<std::size_t>::max(), {});
}

// Accepts a binary value or an array of numbers and returns its own copy. The limit counts bytes
// or elements and is tested before copying or reserving, so an oversized list costs no allocation
// here.
Result<CommandBytes> CommandArgs::byte_list(std::string_view key, std::size_t limit,
                                            std::string_view too_long) const {
  const Json* list = BRINDO_TRY(present(key));
  if (list->is_binary()) {
    if (list->get_binary().size() > limit)
      return fail(std::string(too_long), ErrorKind::kRefusedInput);
    return CommandBytes(list->get_binary().begin(), list->get_binary().end());
  }
  if (!list->is_array()) {
    return with_reason(key, Result<CommandBytes>(
                                fail(json_invalid_type(JsonNode::from_json(*list), "a sequence"))));
  }
  if (list->size() > limit) return fail(std::string(too_long), ErrorKind::kRefusedInput);
  CommandBytes out;
  out.reserve(list->size());
  for (const Json& item : *list) {
    // Numbers stored as unsigned and at most 255 are taken directly. Others, such as 256 or a
    // string, go to decode_u8, whose error ends the read.
    if (item.is_number_unsigned() && item.get<std::uint64_t>() <= 255) {
      out.push_back(static_cast<std::uint8_t>(item.get<std::uint64_t>()));
      continue;
    }
    // Only a faulty element pays for a node, for the reader's message.
    out.push_back(BRINDO_TRY(with_reason(key, decode_u8(JsonNode::from_json(item)))));
  }
  return out;
}
// Binary and text results are views into the payload, which must outlive them; only an array is
// copied into bytes of its own. Text is returned still encoded, so the caller has to decode it.
Result<ByteContent> CommandArgs::byte_content(std::string_view key, std::size_t limit,
                                              std::string_view too_long) const {
  const Json* value = BRINDO_TRY(present(key));
  if (value->is_binary()) {
    const auto& bytes = value->get_binary();
    if (bytes.size() > limit) return fail(std::string(too_long), ErrorKind::kRefusedInput);
    return ByteContent(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
  }
  if (!value->is_string()) return ByteContent(BRINDO_TRY(byte_list(key, limit, too_long)));
  const std::string& text = value->get_ref<const std::string&>();
  // The limit applies to the decoded size, worked out from the text before any decoding, so text
  // longer than the limit can still pass when its content fits.
  const auto size = base64_decoded_size(text);
  if (!size) return fail(command_arg_error(command_, key, "invalid Base64 text"));
  if (*size > limit) return fail(std::string(too_long), ErrorKind::kRefusedInput);
  return ByteContent(std::string_view(text));
}

Result<std::int64_t> CommandArgs::integer(std::string_view key) const {
  return value(key, decode_i64);
}

}  // namespace brindo
