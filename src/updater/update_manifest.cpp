/*
 * Turns the manifest's JSON into an Update. Field handlers first collect the top-level values and
 * remember where `platforms` lies; only after that is the download chosen, either from this
 * platform's entry or from the top level. JSON defects are reported under one common prefix, while
 * a missing platform has a message of its own.
 */
#include "updater/update_manifest.h"

#include "core/base/json_decode.h"
#include "core/base/json_reader.h"
#include "updater/semver.h"

namespace brindo {
namespace {

struct Download {
  std::optional<std::string> url;
  std::optional<std::string> signature;
};

// Makes a field handler that stores a string in `out`, or leaves `out` as it was on null. The
// handler keeps a reference, so `out` must live until decode_struct has run.
std::function<Status(const JsonNode&)> into(std::optional<std::string>& out) {
  return [&out](const JsonNode& node) -> Status {
    if (node.type == JsonNode::Type::Null) return {};
    out = BRINDO_TRY(decode_string(node));
    return {};
  };
}

Status read_download(const JsonNode& node, Download& out) {
  return decode_struct(node, "struct ReleaseManifestPlatform",
                       {{"url", true, into(out.url)}, {"signature", true, into(out.signature)}});
}

// The platform's entry, the install format's own entry first; nullptr when neither is there.
const JsonNode* find_platform(const JsonNode& platforms) {
  // Gives "linux-x86_64-appimage", which is tried before plain "linux-x86_64".
  const std::string specific =
      std::string(kUpdatePlatform) + "-" + std::string(kUpdateInstallFormat);
  for (const std::string_view name : {std::string_view(specific), kUpdatePlatform}) {
    // The last of repeated keys counts, as everywhere else.
    for (std::size_t i = platforms.keys.size(); i-- > 0;)
      if (platforms.keys[i].first == name) return &platforms.items[i];
  }
  return nullptr;
}

std::unexpected<Error> unreadable(const Error& error) {
  return fail("failed to deserialize update response: " + error.message());
}

}  // namespace

Result<Update> read_update_manifest(std::string_view text) {
  auto root = read_json(text);
  if (!root) return unreadable(root.error());

  Update update;
  // Will point into `root`, so the parsed tree must stay alive until the entry has been read.
  const JsonNode* platforms = nullptr;
  Download chosen;
  const Status fields =
      decode_struct(*root, "struct RemoteRelease",
                    {{"version", true,
                      [&](const JsonNode& node) -> Status {
                        update.version = BRINDO_TRY(decode_string(node));
                        // The parse only validates; the version is kept as the text the manifest
                        // wrote.
                        if (!parse_semver(update.version))
                          return fail(json_custom_error(node, "invalid semantic version"));
                        return {};
                      }},
                     {"notes", false, into(update.notes)},
                     {"pub_date", false, into(update.pub_date)},
                     {"platforms", false,
                      [&](const JsonNode& node) -> Status {
                        // Null is refused here too, unlike for `notes` and `pub_date`: a
                        // `platforms` key that is present must hold an object.
                        if (node.type != JsonNode::Type::Object)
                          return fail(json_invalid_type(node, "a map"));
                        // Only noted for now, because the fields may come in any order and the
                        // choice below needs them all.
                        platforms = &node;
                        return {};
                      }},
                     {"url", false, into(chosen.url)},
                     {"signature", false, into(chosen.signature)}});
  if (!fields) return unreadable(fields.error());

  // When `platforms` is there it decides alone: top-level `url` and `signature` are not a fallback
  // for a platform it does not list.
  if (platforms != nullptr) {
    const JsonNode* entry = find_platform(*platforms);
    if (entry == nullptr)
      return fail("the platform `" + std::string(kUpdatePlatform) +
                  "` was not found in the update's `platforms` object");
    // Drops the top-level values so that none of them mixes with the entry's.
    chosen = {};
    if (auto read = read_download(*entry, chosen); !read) return unreadable(read.error());
  } else if (!chosen.url || !chosen.signature) {
    // A null counts as missing, since the handler leaves the field empty. When both are absent,
    // `url` is the one named.
    return unreadable(
        json_custom_error(*root, chosen.url ? "missing field `signature`" : "missing field `url`"));
  }
  update.url = *chosen.url;
  update.signature = *chosen.signature;
  return update;
}

}  // namespace brindo
