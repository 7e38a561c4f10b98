#pragma once
// An httplib server that gives every request a time budget. The request line and headers must
// arrive within `head` of the moment the server starts waiting for them, the whole request
// (body included) within `request`; a client that trickles its request a byte at a time, or
// connects and sends nothing, is cut off when its budget runs out instead of holding a serving
// thread for as long as it keeps going. Every per-read and per-write time-out set on the server
// still applies; writing the answer has no budget of its own. Kept-alive connections wait for
// their next request at most the keep-alive time-out (and never past `head`).
//
// The request line and headers are bounded as they are read (deadline_socket.h): a line past
// 8 KiB is refused by httplib as soon as its first 8 KiB have come, a head past 64 KiB as well,
// and the connection closes after the answer, so a long line is never held in memory whole.
//
// How many connections are served at once is the task queue's business (new_task_queue).

#include <httplib.h>

#include <chrono>

namespace brindo::net {

struct RequestBudget {
  std::chrono::milliseconds head{5000};
  std::chrono::milliseconds request{5000};
};

class DeadlineServer : public httplib::Server {
 public:
  explicit DeadlineServer(RequestBudget budget) : budget_(budget) {}

  // Makes the connection that the calling thread is answering close after this answer, as
  // when a handler refused a body without reading all of it; what the client still sends is
  // read and dropped for up to 2 s (at most 1 MiB) first, so that the answer reaches it.
  // Call from a handler.
  static void close_after_answer();

 private:
  bool process_and_close_socket(socket_t sock) override;

  RequestBudget budget_;
};

}  // namespace brindo::net
