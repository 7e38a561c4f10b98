/*
 * Converts changes between the struct, a JSON value and the compact array text. Writing appends
 * each change straight to one string, with no JSON tree in between. Reading tries the strict
 * compact reader first; when that gives nothing, the whole text is parsed again into nodes and
 * each item is decoded by itself. Error messages come from this second path alone.
 */
#include "core/store/remote_change.h"

#include "core/base/json_decode.h"
#include "core/store/remote_change_text.h"

namespace brindo {

bool operator==(const RemoteChange& a, const RemoteChange& b) {
  return a.h == b.h && a.d == b.d && a.e == b.e && a.i == b.i && a.f == b.f && json_equal(a.v, b.v);
}

Json remote_change_to_json(const RemoteChange& change) {
  Json out = Json::object();
  out["h"] = change.h;
  out["d"] = change.d;
  out["e"] = change.e;
  out["i"] = change.i;
  out["f"] = change.f;
  out["v"] = change.v;
  return out;
}

std::string write_remote_changes(const std::vector<RemoteChange>& changes) {
  std::string out = "[";
  for (std::size_t k = 0; k < changes.size(); ++k) {
    if (k > 0) out += ',';
    append_remote_change_json(out, changes[k]);
  }
  out += ']';
  return out;
}

Result<RemoteChange> read_remote_change(const JsonNode& node) {
  RemoteChange out;
  // The inner lambda refers to the field of `out` itself, not to the parameter, so it stays valid
  // after `text` returns, for as long as `out` lives.
  auto text = [](std::string& target) {
    return [&target](const JsonNode& n) -> Status {
      target = BRINDO_TRY(decode_string(n));
      return {};
    };
  };
  BRINDO_TRY(decode_struct(node, "struct RemoteChange",
                           {
                               {"h", true, text(out.h)},
                               {"d", true, text(out.d)},
                               {"e", true, text(out.e)},
                               {"i", true, text(out.i)},
                               {"f", true, text(out.f)},
                               {"v", true,
                                [&out](const JsonNode& n) -> Status {
                                  out.v = n.to_json();
                                  return {};
                                }},
                           }));
  return out;
}

Result<std::vector<RemoteChange>> read_remote_changes(std::string_view text) {
  // An empty result says only that the text is not in the compact form, so broken JSON also goes
  // on to the reader below.
  if (auto compact = read_compact_remote_changes(text)) return std::move(*compact);
  const JsonNode root = BRINDO_TRY(read_json(text));
  if (root.type != JsonNode::Type::Array) return fail(json_invalid_type(root, "a sequence"));
  std::vector<RemoteChange> out;
  out.reserve(root.items.size());
  // The first item that fails ends the reading, and the changes read before it are dropped.
  for (const auto& item : root.items) out.push_back(BRINDO_TRY(read_remote_change(item)));
  return out;
}

}  // namespace brindo
