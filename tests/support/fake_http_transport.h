#pragma once
// An HTTP transport that records every request and answers from a script, for tests of code
// that talks to the sync server.

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "net/http_transport.h"

namespace brindo::testing {

class FakeHttpTransport final : public HttpTransport {
 public:
  // Answers the next request with `status` and `body`.
  void reply(long status, std::string body = "") {
    replies_.push_back(HttpResponse{status, std::move(body)});
  }
  // Makes the next request fail without a status.
  void fail_transport(std::string description) {
    replies_.push_back(std::unexpected(Error(std::move(description))));
  }
  // Answers every request that has no scripted reply.
  void answer_with(std::function<Result<HttpResponse>(const HttpRequest&)> handler) {
    handler_ = std::move(handler);
  }

  Result<HttpResponse> send(const HttpRequest& request) override {
    requests.push_back(request);
    if (!replies_.empty()) {
      auto next = std::move(replies_.front());
      replies_.pop_front();
      return next;
    }
    if (handler_) return handler_(request);
    return fail("no reply scripted for " + request.method + " " + request.url);
  }

  std::vector<HttpRequest> requests;

 private:
  std::deque<Result<HttpResponse>> replies_;
  std::function<Result<HttpResponse>(const HttpRequest&)> handler_;
};

}  // namespace brindo::testing
