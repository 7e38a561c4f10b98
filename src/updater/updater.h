#pragma once
// The program's own updater: asks the channel's endpoint for the update manifest, offers a
// version newer than the running one, and installs it after its minisign signature checked out.
//
// The shell keeps one `PendingUpdate` for the process and calls, each on a worker thread:
//   update_check(settings, pending, test)                      -> the command's answer
//   update_install(settings, pending, test, installer, restarter)
// Nothing here touches the store. Any defect of the manifest, the signature or the package
// refuses the update before anything is written to the install location.

#include <optional>

#include "core/base/error.h"
#include "core/base/json.h"
#include "updater/pending_update.h"
#include "updater/update_installer.h"
#include "updater/update_settings.h"

namespace brindo {

// Manifests larger than this are refused (packages: UpdaterSettings::max_package_bytes).
inline constexpr std::size_t kMaxManifestBytes = 1u << 20;

// Asks the endpoint of the channel (`test` true: the test channel). On success `pending` holds
// the offered update, or nothing when no newer version is offered (a 204 answer or a manifest
// whose version is not newer); on failure it stays as it was. Failures: the endpoint's errors
// (update_endpoint.h), curl's text for no connection, "update endpoint did not respond with a
// successful status code", and the manifest's errors (update_manifest.h).
[[nodiscard]] Result<std::optional<Update>> check_for_update(const UpdaterSettings& settings,
                                                             PendingUpdate& pending, bool test);

// The update as the page shows it: {"version", "notes"}, `notes` null when absent or blank.
Json update_info_json(const Update& update);

// The command `update_check`: null or the update's info.
[[nodiscard]] Result<Json> update_check(const UpdaterSettings& settings, PendingUpdate& pending,
                                        bool test);

// The command `update_install`: checks again (a failed check is ignored and an update found
// earlier is installed), then downloads the pending update into a file beside the installer's
// package place (streamed: the package is never held in memory, and one whose Content-Length
// or download passes the settings' max_package_bytes is refused), verifies the file against
// the settings' public key, hands it to `installer` and asks `restarter` to start the
// installed program. A file not installed is removed. The update stays pending on every
// failure, so a later call tries again. Fails with "This is
// already the latest version" when nothing is pending, the installer's `can_install` message,
// "Download request failed with status: 404 Not Found" and the like, or the signature's and the
// installer's messages. Returns only when the restarter returns.
[[nodiscard]] Status update_install(const UpdaterSettings& settings, PendingUpdate& pending,
                                    bool test, UpdateInstaller& installer, AppRestarter& restarter);

}  // namespace brindo
