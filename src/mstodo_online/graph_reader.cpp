/*
 * Reads lists, tasks and checklist items over HTTP and gathers them as JSON records. Control runs
 * down in layers: the sign-in hands a token to the list reader, which asks for each list's tasks,
 * and each of these reads goes through one paging loop that fetches page after page. The paging
 * loop checks the origin of an address before the token is sent there; the page fetcher below it
 * deals with retries, waits and status codes. Errors travel back up unchanged, except that a
 * failed expanded read of tasks is replaced by a plain one.
 */
#include "mstodo_online/graph_reader.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <string_view>

#include "mstodo_online/same_origin.h"
#include "mstodo_online/url_text.h"

namespace brindo {
namespace {

using std::chrono::seconds;

constexpr seconds kLongestWait{60};

// "Retry-After" as whole seconds: an optional "+" and decimal digits within 64 bits; anything
// else (a date, a negative number, nothing) is no number.
std::optional<std::uint64_t> retry_after_seconds(const HttpResponse& answer) {
  // A lone "+" or an empty header is no number, while "+5" gives 5.
  auto header = answer.header("Retry-After");
  if (!header) return std::nullopt;
  std::string_view text = *header;
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so the value cannot wrap. With 1844674407370955161 read so far, a
    // final 5 still fits and gives the 64-bit maximum, while a final 6 is turned away.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Without a usable header the pause grows with the try: 5 s after the first, 15 s after the third.
// A header of "120" is cut to 60 s. The minimum is taken on the unsigned number, before the
// conversion to seconds, so a huge header cannot turn into a negative pause.
seconds wait_before_retry(const HttpResponse& answer, int attempt) {
  const std::uint64_t wanted =
      retry_after_seconds(answer).value_or(5 * static_cast<std::uint64_t>(attempt));
  return seconds(std::min<std::uint64_t>(wanted, kLongestWait.count()));
}

// Gives "" whenever the body is not JSON or lacks a string at error.message, so the caller's text
// then simply ends after the status and colon.
std::string graph_error_message(const std::string& body) {
  auto json = parse_json(body);
  if (!json || !json->is_object()) return "";
  auto error = json->find("error");
  if (error == json->end() || !error->is_object()) return "";
  auto message = error->find("message");
  return message != error->end() && message->is_string() ? message->get<std::string>() : "";
}

// One page, tried again while Graph asks to wait.
Result<Json> get_page(const GraphSetup& setup, HttpTransport& http, const std::string& token,
                      const std::string& url) {
  // Redirects stay off because following one could carry the token past the origin check that
  // graph_get_all made for this URL.
  const HttpRequest request{
      .method = "GET",
      .url = url,
      .headers = {{"Authorization", "Bearer " + token}},
      .body = std::nullopt,
      .follow_redirects = false,
  };
  for (int attempt = 1;; ++attempt) {
    auto answer = http.send(request);
    // A stop keeps its own text and kind so that callers can tell it from a network failure.
    // Neither is tried again: only an answer with status 429 or from 500 up leads to another
    // round.
    if (!answer && answer.error().kind() == ErrorKind::kStopped) return fail(answer.error());
    if (!answer)
      return fail("Could not reach Microsoft: " + answer.error().message(), ErrorKind::kNetwork);
    if (answer->status < 400) {
      auto page = parse_json(answer->body);
      if (!page) return fail("Failed to read JSON: " + page.error().message(), ErrorKind::kCorrupt);
      return std::move(*page);
    }
    if (answer->status == 429 || answer->status >= 500) {
      const std::chrono::seconds pause = wait_before_retry(*answer, attempt);
      if (setup.wait) {
        setup.wait(pause);
      } else {
        // The mutex guards no data; the condition variable merely needs a lock to wait on. The
        // predicate is always false, so a spurious wakeup does not shorten the pause: it ends when
        // the time is up or a stop is asked for.
        std::mutex mutex;
        std::unique_lock lock(mutex);
        std::condition_variable_any().wait_for(lock, setup.stop, pause, [] { return false; });
      }
      // The wait does not report why it ended, so the token is asked here; otherwise a stopped
      // read would go on to send another request.
      if (setup.stop.stop_requested())
        return fail(std::string(kTransferStoppedMessage), ErrorKind::kStopped);
      if (attempt == kGraphTriesPerPage)
        return fail("Microsoft kept asking to wait; try again later", ErrorKind::kNetwork);
      continue;
    }
    return fail("Microsoft answered " + std::to_string(answer->status) + ": " +
                    graph_error_message(answer->body),
                ErrorKind::kNetwork);
  }
}

// A missing or non-string member and a value that is no object all read as "", so callers need no
// checks of their own.
std::string string_member(const Json& object, const char* key) {
  if (!object.is_object()) return "";
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

// The tasks of one list with their checklist items: in one expanded request per page when
// Graph serves it, else plainly with one checklist request per task.
Result<std::vector<Json>> read_tasks(const GraphSetup& setup, HttpTransport& http,
                                     const std::string& token, const std::string& tasks_url) {
  // If a later page of the expanded read fails, the tasks gathered so far are dropped with it. The
  // plain read then starts again at the first page, so no task is doubled.
  if (auto expanded = graph_get_all(setup, http, token, tasks_url + "?$expand=checklistItems")) {
    return std::move(*expanded);
  }
  auto tasks = BRINDO_TRY(graph_get_all(setup, http, token, tasks_url));
  for (Json& task : tasks) {
    const std::string items_url =
        tasks_url + "/" + percent_encode(string_member(task, "id")) + "/checklistItems";
    auto items = BRINDO_TRY(graph_get_all(setup, http, token, items_url));
    // The items are stored under the same key that the expanded request fills, so both routes hand
    // on records of one shape.
    if (task.is_object()) task["checklistItems"] = Json(std::move(items));
  }
  return tasks;
}

}  // namespace

Result<std::vector<Json>> graph_get_all(const GraphSetup& setup, HttpTransport& http,
                                        const std::string& token, const std::string& url) {
  std::vector<Json> all;
  std::string next = url;
  while (true) {
    // The token goes to the Graph address alone, whatever a page names as its successor.
    if (!same_origin(next, setup.base))
      return fail("Microsoft sent a next-page link to another address; nothing was imported.");
    const Json page = BRINDO_TRY(get_page(setup, http, token, next));
    // A page that is no object can name no successor, so it ends the read with what was gathered,
    // just as a missing link does.
    if (!page.is_object()) return all;
    if (auto value = page.find("value"); value != page.end() && value->is_array()) {
      for (const Json& element : *value) all.push_back(element);
    }
    auto link = page.find("@odata.nextLink");
    if (link == page.end() || !link->is_string()) return all;
    // The link is used whole, with nothing appended, and goes back to the origin check at the top
    // of the loop before it is requested.
    next = link->get<std::string>();
  }
}

Result<std::vector<SourceList>> read_mstodo_online(const GraphSetup& setup,
                                                   const std::string& token) {
  // One transport serves all requests of this read, from the list of lists down to the checklist
  // items.
  auto http = make_curl_transport(
      HttpClientOptions{.deadline = setup.request_deadline, .stop = setup.stop});
  const auto lists = BRINDO_TRY(graph_get_all(setup, *http, token, setup.base + "/me/todo/lists"));
  std::vector<SourceList> read;
  read.reserve(lists.size());
  for (std::size_t i = 0; i < lists.size(); ++i) {
    const Json& list = lists[i];
    std::string name = "Untitled";
    if (list.is_object()) {
      if (auto it = list.find("displayName"); it != list.end() && it->is_string())
        name = it->get<std::string>();
    }
    // An empty displayName is kept as it is and only mutes the progress text; the list is still
    // read. "Untitled" stands in when the name is missing or not a string.
    if (!name.empty()) {
      setup.progress("Reading list " + std::to_string(i + 1) + " of " +
                     std::to_string(lists.size()) + ": " + name);
    }
    const std::string tasks_url =
        setup.base + "/me/todo/lists/" + percent_encode(string_member(list, "id")) + "/tasks";
    // A failure here ends the whole read, so the caller gets all lists or an error, never a part.
    // The name is moved away, which is why the progress text is made earlier.
    read.push_back(
        SourceList{std::move(name), BRINDO_TRY(read_tasks(setup, *http, token, tasks_url))});
  }
  return read;
}

Result<std::vector<SourceList>> fetch_mstodo_lists(const SignInSetup& sign_in,
                                                   const GraphSetup& graph) {
  std::string token = BRINDO_TRY(mstodo_sign_in(sign_in));
  graph.progress("Signed in. Reading your lists...");
  // Kept as a Result, without BRINDO_TRY, so that a failed read also passes through the
  // overwriting of the token below.
  auto lists = read_mstodo_online(graph, token);
  std::fill(token.begin(), token.end(), '\0');
  return lists;
}

}  // namespace brindo
