/*
 * Builds and reads the link that carries a server address and a sync code, and draws such a link
 * as an SVG QR picture. sync_qr_svg passes the settings through sync_link and then qr_svg, while
 * parse_sync_link goes the other way, from scanned or pasted text to settings. A bare code is
 * accepted too, and default_sync_url supplies the address whenever the text names none.
 */
#include "sync/sync_link.h"

#include <qrcodegen.hpp>

#include <optional>
#include <string>

#include "core/base/text.h"
#include "core/settings/environment.h"
#include "sync/sync_client.h"

namespace brindo {
namespace {

constexpr std::string_view kLinkPrefix = "brindo://sync?";
// Light border on each side, counted in modules; scanners need it to find the symbol.
constexpr int kQuietZone = 4;
constexpr int kMinPicture = 220;

}  // namespace

std::string_view default_sync_url() {
  // Built on the first call and kept until the program ends, so the returned view stays valid and
  // later changes to the environment have no effect.
  static const std::string url = [] {
    const auto named = env_switch("BRINDO_SYNC_URL");
    if (!named) return std::string(BRINDO_DEFAULT_SYNC_URL);
    return std::string(trim_trailing_slashes(*named));
  }();
  return url;
}

std::string sync_link(std::string_view url, const SyncKey& secret) {
  // The address is not percent-encoded and parse_sync_link does not decode it, so it must not
  // contain "&".
  return std::string(kLinkPrefix) + "url=" + std::string(url) + "&code=" + format_sync_code(secret);
}

Result<SyncSettings> parse_sync_link(std::string_view text) {
  // Every view below points into this string, which therefore has to outlive them.
  const std::string clean = sanitize_utf8(text);
  const std::string_view trimmed = trim_white_space(clean);
  if (!trimmed.starts_with(kLinkPrefix)) {
    const SyncKey secret = BRINDO_TRY(parse_sync_code(trimmed));
    return SyncSettings{std::string(default_sync_url()), secret};
  }
  std::optional<std::string_view> url;
  std::optional<std::string_view> code;
  std::string_view query = trimmed.substr(kLinkPrefix.size());
  // Parts without "=" and unknown keys are skipped, and a repeated key takes its last value.
  // Splitting at the first "=" leaves later ones in the value.
  while (true) {
    const std::size_t amp = query.find('&');
    const std::string_view part = query.substr(0, amp);
    const std::size_t eq = part.find('=');
    if (eq != std::string_view::npos) {
      const std::string_view key = part.substr(0, eq);
      if (key == "url")
        url = part.substr(eq + 1);
      else if (key == "code")
        code = part.substr(eq + 1);
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  if (!code) return fail("That QR code is not a Brindo sync code", ErrorKind::kRefusedInput);
  const SyncKey secret = BRINDO_TRY(parse_sync_code(*code));
  return SyncSettings{std::string(url ? *url : default_sync_url()), secret};
}

Result<std::string> qr_svg(std::string_view text) {
  using qrcodegen::QrCode;
  std::optional<QrCode> qr;
  try {
    // makeSegments reads a C string, and a string_view need not end in a zero byte.
    const std::string owned(text);
    qr.emplace(QrCode::encodeSegments(qrcodegen::QrSegment::makeSegments(owned.c_str()),
                                      QrCode::Ecc::MEDIUM, 1, 40, -1, /*boostEcl=*/false));
  } catch (const qrcodegen::data_too_long&) {
    return fail("data too long");
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  const int modules = qr->getSize() + 2 * kQuietZone;
  // Rounds up so that the side reaches at least kMinPicture with whole-unit modules: 21 modules
  // plus the border make 29, the scale becomes 248 / 29 = 8, and the side is 232.
  const int scale = std::max(1, (kMinPicture + modules - 1) / modules);
  const std::string side = std::to_string(modules * scale);
  const std::string step = std::to_string(scale);
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
      side + "\" height=\"" + side + "\" viewBox=\"0 0 " + side + " " + side +
      "\" shape-rendering=\"crispEdges\">"
      "<rect x=\"0\" y=\"0\" width=\"" +
      side + "\" height=\"" + side +
      "\" fill=\"#fff\"/>"
      "<path fill=\"#000\" d=\"";
  for (int y = 0; y < qr->getSize(); ++y) {
    for (int x = 0; x < qr->getSize(); ++x) {
      // Each dark module becomes one closed square in the single path; at scale 8 the module at 0,
      // 0 is "M32 32h8v8h-8z".
      if (!qr->getModule(x, y)) continue;
      svg.append("M")
          .append(std::to_string((x + kQuietZone) * scale))
          .append(" ")
          .append(std::to_string((y + kQuietZone) * scale))
          .append("h")
          .append(step)
          .append("v")
          .append(step)
          .append("h-")
          .append(step)
          .append("z");
    }
  }
  svg += "\"/></svg>\n";
  return svg;
}

// The picture contains the sync secret itself, so it must be handled as carefully as the code.
Result<std::string> sync_qr_svg(const SyncSettings& settings) {
  return qr_svg(sync_link(settings.url, settings.secret));
}

}  // namespace brindo
