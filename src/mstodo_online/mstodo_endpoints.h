#pragma once
// Where the online To Do import signs in and reads. The three values are build settings
// (BRINDO_MSTODO_AUTHORITY, BRINDO_MSTODO_GRAPH_BASE, BRINDO_MSTODO_CLIENT_ID in CMake). A test
// instance (BRINDO_DB set) may point the two addresses elsewhere with the environment
// variables BRINDO_MSTODO_LOGIN_URL and BRINDO_MSTODO_GRAPH_URL, as it may the update URL;
// without BRINDO_DB those variables are ignored.

#include <string>

namespace brindo {

struct MsTodoEndpoints {
  std::string authority;   // the OAuth 2.0 base for personal accounts, no trailing "/"
  std::string graph_base;  // the Graph v1.0 service root, no trailing "/"
  std::string client_id;   // the public client's registration id
};

// The endpoints in force for this process, read from the environment on each call.
MsTodoEndpoints mstodo_endpoints();

}  // namespace brindo
