#pragma once
// Trading the sign-in's authorization code for an access token at the token endpoint.

#include <string>

#include "core/base/error.h"
#include "net/http_transport.h"

namespace brindo {

struct TokenRequest {
  std::string token_endpoint;
  std::string client_id;
  std::string code;
  std::string redirect_uri;
  std::string verifier;
};

// POSTs the form (client_id, grant_type, code, redirect_uri, code_verifier, scope) and gives
// the "access_token" exactly as sent. Errors: see mstodo_sign_in.
[[nodiscard]] Result<std::string> exchange_code(HttpTransport& http, const TokenRequest& request);

}  // namespace brindo
