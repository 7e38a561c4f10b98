/*
 * Chooses each address separately between the build's value and a test override; the client id has
 * no override.
 */
#include "mstodo_online/mstodo_endpoints.h"

#include "core/settings/environment.h"

namespace brindo {
namespace {

std::string without_trailing_slash(std::string url) {
  while (url.ends_with('/')) url.pop_back();
  return url;
}

std::string test_override(const char* name, std::string built_in) {
  if (brindo_db_switch()) {
    if (auto url = env_switch(name)) return without_trailing_slash(*url);
  }
  // Only overrides have trailing slashes removed, so the build settings must be written without
  // one, as callers append paths beginning with "/".
  return built_in;
}

}  // namespace

MsTodoEndpoints mstodo_endpoints() {
  return MsTodoEndpoints{
      .authority = test_override("BRINDO_MSTODO_LOGIN_URL", BRINDO_MSTODO_AUTHORITY),
      .graph_base = test_override("BRINDO_MSTODO_GRAPH_URL", BRINDO_MSTODO_GRAPH_BASE),
      .client_id = BRINDO_MSTODO_CLIENT_ID,
  };
}

}  // namespace brindo
