/*
 * Sends HTTP requests through libcurl, one at a time, and gathers each reply under a byte cap.
 * send() sets up one reused easy handle afresh and points curl's callbacks at a ReplyBuffer on its
 * own stack; perform() then drives the transfer, while on_header and on_data fill that buffer or
 * cut the transfer short. Afterwards the buffer's flags and curl's result code decide between a
 * reply and an error. No lock guards the handles, so one transport must not run two sends at once;
 * a stop request may come from another thread.
 */
#include <curl/curl.h>

#include <cctype>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>

#include "net/http_transport.h"

namespace brindo {
namespace {

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// State of one transfer, shared by send() and the callbacks. `taken` counts body bytes whether
// they go to `body` or to the request's sink, so the cap holds for both.
struct ReplyBuffer {
  const HttpRequest* request = nullptr;
  std::size_t max_bytes = 0;
  std::size_t taken = 0;
  std::string body = {};
  std::vector<std::pair<std::string, std::string>> headers = {};
  bool too_large = false;
  bool refused = false;  // the request's body sink stopped the transfer
};

std::string_view trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// One header line; a status line starts the headers of the next reply (after a redirect or an
// interim "100 Continue"), so only the final reply's stay.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* reply = static_cast<ReplyBuffer*>(user);
  const size_t n = size * count;
  std::string_view line(data, n);
  if (line.starts_with("HTTP/")) {
    reply->headers.clear();
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    reply->headers.emplace_back(std::string(trim(line.substr(0, colon))),
                                std::string(trim(line.substr(colon + 1))));
  }
  return n;
}

size_t on_data(char* data, size_t size, size_t count, void* user) {
  auto* reply = static_cast<ReplyBuffer*>(user);
  const size_t n = size * count;
  // Checked before the piece is taken, so nothing past the cap is stored or passed on: with a cap
  // of 100 and 60 taken, 40 more bytes pass and 41 end the transfer.
  if (reply->taken + n > reply->max_bytes) {
    reply->too_large = true;
    return 0;  // makes curl abort the transfer
  }
  const std::string_view piece(data, n);
  if (reply->request->body_sink) {
    if (!reply->request->body_sink(piece)) {
      // curl reports a write error for this stop too; the flag makes send() return the status and
      // headers as a reply instead of failing.
      reply->refused = true;
      return 0;
    }
  } else {
    reply->body.append(piece);
  }
  reply->taken += n;
  return n;
}

bool starts_with_http(std::string_view url) {
  if (url.size() < 7) return false;
  std::string scheme;
  for (char c : url.substr(0, 7))
    scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme == "http://";
}

class CurlTransport final : public HttpTransport {
 public:
  explicit CurlTransport(HttpClientOptions options) : options_(std::move(options)) {
    init_curl_once();
    handle_ = curl_easy_init();
    multi_ = curl_multi_init();
  }
  ~CurlTransport() override {
    if (multi_ != nullptr) curl_multi_cleanup(multi_);
    if (handle_ != nullptr) curl_easy_cleanup(handle_);
  }
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  Result<HttpResponse> send(const HttpRequest& request) override {
    if (handle_ == nullptr || multi_ == nullptr) return fail("could not start the HTTP client");
    if (stopped()) return fail(std::string(kTransferStoppedMessage), ErrorKind::kStopped);
    CURL* h = handle_;
    curl_easy_reset(h);  // keeps the open connections

    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers)
      headers = curl_slist_append(headers, (name + ": ").append(value).c_str());
    // A header without a value makes curl leave out its own Expect, so a larger POST body is sent
    // without first waiting for "100 Continue".
    headers = curl_slist_append(headers, "Expect:");

    ReplyBuffer reply{.request = &request, .max_bytes = options_.max_reply_bytes};
    char error_text[CURL_ERROR_SIZE] = {0};
    // A redirect may lead to plain http only when the request itself began there; from https, or
    // from an address without a scheme, it can lead to https alone.
    const bool plain_http = !options_.https_only && starts_with_http(request.url);
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, options_.https_only ? "https" : "http,https");
    curl_easy_setopt(h, CURLOPT_DEFAULT_PROTOCOL, "https");  // an address without a scheme
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, plain_http ? "http,https" : "https");
    if (options_.deadline.count() > 0)
      curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.deadline.count()));
    if (options_.connect_timeout.count() > 0)
      curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT,
                       static_cast<long>(options_.connect_timeout.count()));
    if (options_.stall_timeout.count() > 0) {
      // Ends a transfer that stays below one byte a second for stall_timeout seconds. The deadline
      // above differs: it bounds the whole transfer even while bytes flow.
      curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
      curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME,
                       static_cast<long>(options_.stall_timeout.count()));
    }
    if (!options_.user_agent.empty())
      curl_easy_setopt(h, CURLOPT_USERAGENT, options_.user_agent.c_str());
    if (options_.ca_file) {
      curl_easy_setopt(h, CURLOPT_CAINFO, options_.ca_file->c_str());
      // Clears curl's default certificate directory, so that it is not consulted beside the given
      // file.
      curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
    }
    // Keeps curl from using signals for its time-outs, which would not suit a program with several
    // threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // A declared Content-Length above the cap ends the transfer before its body is read.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(options_.max_reply_bytes));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_data);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &reply);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
    if (request.method == "POST") {
      // curl keeps only a pointer to POSTFIELDS, so the bytes must outlive perform(): they belong
      // to the request or to empty_. A POST without a body still needs a non-null pointer, or curl
      // would ask its read callback for data.
      const std::string& body = request.body ? *request.body : empty_;
      curl_easy_setopt(h, CURLOPT_POST, 1L);
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    } else if (request.method == "GET") {
      curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else {
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    bool stopped_here = false;
    const CURLcode rc = perform(h, stopped_here);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // Detached before it is freed, so the reused handle never holds a pointer to a dead list.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);

    // The order matters: a stopped transfer leaves rc at CURLE_OK and would otherwise pass for a
    // whole reply, and a body over the cap should give the configured message, not curl's write
    // error.
    if (stopped_here) return fail(std::string(kTransferStoppedMessage), ErrorKind::kStopped);
    if (reply.too_large || rc == CURLE_FILESIZE_EXCEEDED)
      return fail(options_.too_large_message, ErrorKind::kNetwork);
    if (rc != CURLE_OK && !reply.refused)
      return fail(
          error_text[0] != '\0' ? std::string(error_text) : std::string(curl_easy_strerror(rc)),
          ErrorKind::kNetwork);
    return HttpResponse{status, std::move(reply.body), std::move(reply.headers)};
  }

 private:
  bool stopped() const { return options_.stop.stop_requested(); }

  // curl_easy_perform's loop, on the transport's multi handle so that a stop request wakes its
  // wait at once; `stopped_here` tells a transfer the stop ended.
  CURLcode perform(CURL* h, bool& stopped_here) {
    if (curl_multi_add_handle(multi_, h) != CURLM_OK) return CURLE_FAILED_INIT;
    std::optional<std::stop_callback<std::function<void()>>> watch;
    // If the stop has already been requested, the callback runs right here. A wake-up sent before
    // the poll below is not lost: it makes the next poll return at once.
    watch.emplace(options_.stop, [m = multi_] { curl_multi_wakeup(m); });
    CURLcode rc = CURLE_OK;
    for (;;) {
      int running = 0;
      if (curl_multi_perform(multi_, &running) != CURLM_OK) {
        rc = CURLE_FAILED_INIT;
        break;
      }
      // Tested before the stop, so a transfer that has just finished keeps its result even if a
      // stop came meanwhile. The result arrives only through the message queue, as
      // curl_multi_perform's own code does not tell how a transfer ended.
      if (running == 0) {
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
          if (msg->msg == CURLMSG_DONE && msg->easy_handle == h) rc = msg->data.result;
        }
        break;
      }
      if (stopped()) {
        stopped_here = true;
        break;
      }
      // One second is only the upper bound of a wait: socket activity, curl's own timers or the
      // wake-up end it sooner.
      if (curl_multi_poll(multi_, nullptr, 0, 1000, nullptr) != CURLM_OK) {
        rc = CURLE_FAILED_INIT;
        break;
      }
    }
    // Destroying the callback waits for a call still running on another thread, so no wake-up from
    // this transfer can come after perform() returns.
    watch.reset();
    // Reached on every way out of the loop. It ends a transfer that was stopped midway, and the
    // next send could not add the handle while it was still attached.
    curl_multi_remove_handle(multi_, h);
    return rc;
  }

  HttpClientOptions options_;
  CURL* handle_ = nullptr;
  CURLM* multi_ = nullptr;
  const std::string empty_;
};

}  // namespace

std::unique_ptr<HttpTransport> make_curl_transport(const HttpClientOptions& options) {
  return std::make_unique<CurlTransport>(options);
}

// Sets the deadline alone; the other options keep the defaults of HttpClientOptions.
std::unique_ptr<HttpTransport> make_curl_transport(std::chrono::milliseconds deadline) {
  return make_curl_transport(HttpClientOptions{.deadline = deadline});
}

}  // namespace brindo
