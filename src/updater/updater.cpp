/*
 * Checks for updates and installs them. A check fetches the manifest, compares its version with
 * the running one and stores the outcome in PendingUpdate; an install repeats the check, takes the
 * stored offer, downloads it beside the program, verifies its signature, and only then hands it to
 * the installer and restarts. The pending update is the only state shared between the two.
 */
#include "updater/updater.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/base/atomic_file.h"
#include "core/base/regular_file.h"
#include "core/base/text.h"
#include "net/http_status.h"
#include "updater/https_get.h"
#include "updater/minisign.h"
#include "updater/semver.h"
#include "updater/update_endpoint.h"

namespace brindo {
namespace {

// Whether the manifest's version is newer than the running one. A running version that does
// not parse (a development build's) counts as older than any offer.
bool is_newer(const std::string& offered, const std::string& running) {
  // Only a strictly higher version is an offer: running 1.3.0-rc.1, 1.3.0 is newer, but 1.3.0
  // again or 1.2.9 is not.
  const auto offer = parse_semver(offered);
  const auto current = parse_semver(running);
  if (!offer) return false;
  return !current || compare_semver(*offer, *current) > 0;
}

// Runs `steps` on the downloaded package; when they fail, the package file (not installed) is
// removed.
template <class Steps>
Result<std::filesystem::path> with_package_removed_on_failure(const std::filesystem::path& package,
                                                              Steps steps) {
  auto installed = steps();
  if (!installed) ::unlink(package.c_str());
  return installed;
}

}  // namespace

Result<std::optional<Update>> check_for_update(const UpdaterSettings& settings,
                                               PendingUpdate& pending, bool test) {
  const std::string endpoint = BRINDO_TRY(update_endpoint(settings, test));
  const HttpsReply reply = BRINDO_TRY(https_get(endpoint, settings, kMaxManifestBytes));
  std::optional<Update> offered;
  // 204 means there is no update, so the body is not parsed and `offered` stays empty.
  if (reply.status != 204) {
    if (reply.status < 200 || reply.status > 299)
      return fail("update endpoint did not respond with a successful status code",
                  ErrorKind::kNetwork);
    Update update = BRINDO_TRY(read_update_manifest(reply.body));
    if (is_newer(update.version, settings.running_version)) offered = std::move(update);
  }
  // Reached only after a successful check. Failures return earlier and leave the previous offer in
  // place, while a check that finds nothing newer clears it.
  pending.set(offered);
  return offered;
}

Json update_info_json(const Update& update) {
  // Notes of white space alone are reported as null; other notes are passed on untrimmed.
  const bool blank = !update.notes || trim_white_space(*update.notes).empty();
  return Json{{"version", update.version}, {"notes", blank ? Json(nullptr) : Json(*update.notes)}};
}

Result<Json> update_check(const UpdaterSettings& settings, PendingUpdate& pending, bool test) {
  const auto offered = BRINDO_TRY(check_for_update(settings, pending, test));
  // A JSON null tells the caller that there is nothing newer.
  return offered ? update_info_json(*offered) : Json(nullptr);
}

Status update_install(const UpdaterSettings& settings, PendingUpdate& pending, bool test,
                      UpdateInstaller& installer, AppRestarter& restarter) {
  // Only brings the pending update up to date when the server can be reached.
  [[maybe_unused]] auto ignored = check_for_update(settings, pending, test);
  // Works on a copy, so a check running meanwhile cannot change the URL or signature halfway. If
  // the check above failed, this is the offer of an earlier one.
  const std::optional<Update> update = pending.get();
  if (!update) return fail("This is already the latest version", ErrorKind::kNotFound);
  BRINDO_TRY(installer.can_install());

  // The key and the address are checked before a file is created, so a bad setting or manifest
  // costs no download.
  const MinisignPublicKey key = BRINDO_TRY(read_minisign_public_key(settings.public_key));
  BRINDO_TRY(require_https(update->url, "the update's download address must use https"));
  const std::filesystem::path place = BRINDO_TRY(installer.package_place());
  const auto [fd, package] =
      BRINDO_TRY(naming_file(create_file_beside(place), place.parent_path()));
  const std::filesystem::path program =
      BRINDO_TRY(with_package_removed_on_failure(package, [&]() -> Result<std::filesystem::path> {
        // The result is held back, not returned at once, so that `fd` is closed on failure as
        // well.
        auto downloaded = https_download(update->url, settings, settings.max_package_bytes, fd);
        // errno is saved at once, before later calls can overwrite it.
        const int closed = ::close(fd) == 0 ? 0 : errno;
        const long status = BRINDO_TRY(std::move(downloaded));
        // The download succeeds for any status, so an error page may now be in the file; failing
        // here gets it removed.
        if (status < 200 || status > 299)
          return fail("Download request failed with status: " + http_status_text(status),
                      ErrorKind::kNetwork);
        // Closing can be the first to report a failed write. It is looked at last, so that a
        // download or status error is named first.
        if (closed != 0)
          return fail(file_error_text(std::generic_category().message(closed), package),
                      ErrorKind::kIo);
        // Opened anew because `fd` is closed and the hash must start at the first byte; a symbolic
        // link at the path is refused.
        const RegularFile file = BRINDO_TRY(open_regular_file(package, FinalLink::kRefuse));
        // Must come before the install: a failed hash or signature returns here, and the package
        // is removed without replacing the program.
        BRINDO_TRY(verify_minisign_hash(BRINDO_TRY(minisign_hash(file)), update->signature, key));
        return installer.install(package);
      }));
  // Reached only once the package is installed. Should the restart return, the install still
  // counts as a success.
  restarter.restart(program);
  return {};
}

}  // namespace brindo
