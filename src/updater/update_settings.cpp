/*
 * Fills in the server and public key set at build time; other fields keep their defaults.
 */
#include "updater/update_settings.h"

namespace brindo {

UpdaterSettings default_updater_settings() {
  UpdaterSettings settings;
  settings.server = BRINDO_UPDATE_SERVER;
  settings.public_key = BRINDO_UPDATE_PUBKEY;
  return settings;
}

}  // namespace brindo
