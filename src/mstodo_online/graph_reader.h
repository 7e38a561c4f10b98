#pragma once
// Reading the signed-in user's To Do lists from Microsoft Graph v1.0: every list, its tasks and
// each task's checklist items, handed on as the lists the import writer takes (the task records
// exactly as Graph sent them, "checklistItems" included).
//
// Runs on the caller's thread (a thread for blocking work) and takes no lock. The bearer token
// goes only to the configured Graph address: a next-page link that points elsewhere stops the
// read. Nothing is kept after the call.

#include <chrono>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/base/json.h"
#include "imports/source_list.h"
#include "mstodo_online/sign_in.h"
#include "net/http_transport.h"

namespace brindo {

struct GraphSetup {
  std::string base;  // the Graph v1.0 service root, no trailing "/"
  // Waits before the next try of a throttled page; tests record. When empty (the program's), a
  // wait that `stop` ends early.
  std::function<void(std::chrono::seconds)> wait = {};
  // Once its stop is asked for (the program quits), a request or wait in flight ends and the
  // read fails with the HTTP client's "the transfer was stopped".
  std::stop_token stop = {};
  // Receives the "mstodo-progress" texts; a failure to pass one on is the receiver's to drop.
  std::function<void(const std::string&)> progress = [](const std::string&) {};
  std::chrono::milliseconds request_deadline{60'000};
};

inline constexpr int kGraphTriesPerPage = 6;

// Every element of the "value" arrays of all pages from `url` on, in order. Throttled (429)
// and server-error (500 and above) answers are tried again up to 6 times per page after
// "Retry-After" seconds (else 5 s times the try), at most 60 s. Errors:
//   "Could not reach Microsoft: <the HTTP client's text>"
//   "Failed to read JSON: <the reader's text>"           a success answer that is not JSON
//   "Microsoft kept asking to wait; try again later"      six throttled answers for one page
//   "Microsoft answered <status>: <error.message or nothing>"
//   "Microsoft sent a next-page link to another address; nothing was imported."
//   kTransferStoppedMessage (kind kStopped)               the stop was asked for
[[nodiscard]] Result<std::vector<Json>> graph_get_all(const GraphSetup& setup, HttpTransport& http,
                                                      const std::string& token,
                                                      const std::string& url);

// One list per Graph list, in Graph's order. A list whose expanded tasks request fails in any
// way is read again plainly, with one checklist request per task.
[[nodiscard]] Result<std::vector<SourceList>> read_mstodo_online(const GraphSetup& setup,
                                                                 const std::string& token);

// Sign in, announce it ("Signed in. Reading your lists..."), read the lists. The token is
// dropped afterwards, never stored.
[[nodiscard]] Result<std::vector<SourceList>> fetch_mstodo_lists(const SignInSetup& sign_in,
                                                                 const GraphSetup& graph);

}  // namespace brindo
