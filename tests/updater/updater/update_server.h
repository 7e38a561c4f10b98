#pragma once
// An https server on a loopback port that answers GET requests from a table of paths, counting
// the requests each path received. Paths not in the table answer 404.

#include <httplib.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "updater/updater/test_tls.h"

namespace brindo::testing {

class UpdateServer {
 public:
  explicit UpdateServer(const TestTls& tls);
  ~UpdateServer();
  UpdateServer(const UpdateServer&) = delete;
  UpdateServer& operator=(const UpdateServer&) = delete;

  // "https://127.0.0.1:<port><path>".
  std::string url(const std::string& path) const;
  void serve(const std::string& path, int status, std::string body);
  // Answers `path` with a Content-Length of `declared` and no byte of the body until the
  // server goes: only a client that refuses by the header gets an answer at once.
  void serve_held(const std::string& path, std::size_t declared);
  // Answers `path` with zeros without a Content-Length (chunked), without end.
  void serve_endless(const std::string& path);
  int hits(const std::string& path) const;

 private:
  struct Answer {
    int status = 404;
    std::string body;
    enum class Kind { kBody, kHeld, kEndless } kind = Kind::kBody;
    std::size_t declared = 0;
  };
  httplib::SSLServer server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<std::string, Answer> answers_;
  std::map<std::string, int> hits_;
  std::condition_variable released_;
  bool stopping_ = false;
};

}  // namespace brindo::testing
