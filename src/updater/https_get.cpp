#include "updater/https_get.h"

#include <curl/curl.h>

#include <functional>
#include <span>
#include <string_view>

#include <memory>
#include <mutex>

#include "core/attach/durable_file.h"

namespace brindo {
namespace {

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

// Where a reply's body goes, piece by piece; `take` answers false to stop the transfer.
struct Sink {
  std::function<bool(std::string_view)> take;
  std::size_t max_bytes = 0;
  std::size_t taken = 0;
  bool too_large = false;
  bool refused = false;  // `take` stopped it
};

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t n = size * count;
  if (sink->taken + n > sink->max_bytes) {
    sink->too_large = true;
    return 0;  // aborts the transfer
  }
  if (!sink->take(std::string_view(data, n))) {
    sink->refused = true;
    return 0;
  }
  sink->taken += n;
  return n;
}

// One GET of `url` into `sink`; gives the status.
Result<long> perform(const std::string& url, const UpdaterSettings& settings, Sink& sink) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
  if (!handle) return fail("could not start the HTTP client");
  CURL* h = handle.get();

  const std::string user_agent = "Brindo/" + settings.running_version;
  const std::string ca_file = settings.ca_file ? settings.ca_file->string() : std::string();
  char error_text[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, user_agent.c_str());
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(settings.connect_timeout.count()));
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings.stall_timeout.count()));
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // A declared Content-Length above the cap ends the transfer before its body is read.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sink.max_bytes));
  if (!ca_file.empty()) {
    curl_easy_setopt(h, CURLOPT_CAINFO, ca_file.c_str());
    curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
  }
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);

  const CURLcode rc = curl_easy_perform(h);
  if (sink.too_large || rc == CURLE_FILESIZE_EXCEEDED)
    return fail(std::string(kReplyTooLarge), ErrorKind::kNetwork);
  if (rc != CURLE_OK && !sink.refused)
    return fail(
        error_text[0] != '\0' ? std::string(error_text) : std::string(curl_easy_strerror(rc)),
        ErrorKind::kNetwork);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

}  // namespace

Result<HttpsReply> https_get(const std::string& url, const UpdaterSettings& settings,
                             std::size_t max_bytes) {
  HttpsReply reply;
  Sink sink{[&](std::string_view piece) {
              reply.body.append(piece);
              return true;
            },
            max_bytes};
  reply.status = BRINDO_TRY(perform(url, settings, sink));
  return reply;
}

Result<long> https_download(const std::string& url, const UpdaterSettings& settings,
                            std::size_t max_bytes, int into) {
  int write_error = 0;
  Sink sink{[&](std::string_view piece) {
              const int error = write_all(
                  into,
                  std::span(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()));
              write_error = error;
              return error == 0;
            },
            max_bytes};
  const long status = BRINDO_TRY(perform(url, settings, sink));
  if (write_error != 0) return fail_errno(write_error);
  return status;
}

std::string http_status_text(long status) {
  static constexpr std::pair<long, const char*> kReasons[] = {
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {204, "No Content"},
      {206, "Partial Content"},
      {300, "Multiple Choices"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Payload Too Large"},
      {414, "URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"},
      {418, "I'm a teapot"},
      {421, "Misdirected Request"},
      {425, "Too Early"},
      {426, "Upgrade Required"},
      {428, "Precondition Required"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
      {507, "Insufficient Storage"},
      {508, "Loop Detected"},
      {511, "Network Authentication Required"}};
  std::string text = std::to_string(status);
  for (const auto& [code, reason] : kReasons)
    if (code == status) return text + " " + reason;
  return text;
}

}  // namespace brindo
