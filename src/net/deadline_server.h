#pragma once
// An httplib server that gives every request a time budget and serves through a HeadWaiter
// (head_waiter.h): its own accept loop, on the thread that calls serve(), watches every
// connection until the head of its request has come and only then hands it to a serving thread
// of the task queue (new_task_queue), so a connection waiting for its head costs a socket, not
// a thread. The request line and headers must arrive within `head` of the moment the server
// starts waiting for them, the whole request (body included) within `request`; a client that
// trickles its request a byte at a time, or connects and sends nothing, is cut off when its
// budget runs out. A body may be held to a least pace as well (a byte a second is no body), and
// so may the answer, each write waiting at most the write time-out for room: a client that does
// not read its answer is cut off. Either budget of a whole may be left out, so that a large
// body or answer over a slow link is bounded only by its pace. At
// most as many connections wait for their heads as the process may open files (raised to the
// system's hard limit at the start) leaves room for, less a reserve; one past that is closed as
// soon as it is taken. Every per-read and per-write time-out set on the server still applies.
// A kept-alive connection
// goes back to waiting after its answer, for its next request's first byte at most the
// keep-alive time-out (and never past `head`). Accepted connections send without delay
// (TCP_NODELAY).
//
// The request line and headers are bounded as they are read (deadline_socket.h): a header line
// past 8 KiB is refused by httplib as soon as its first 8 KiB have come, a head past 64 KiB as
// well, and the connection closes after the answer, so a long line is never held in memory
// whole. A request line may take up the whole head: one longer than httplib's own 8 KiB reaches
// the handlers with its whole target and query values all the same.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "net/deadline_socket.h"
#include "net/head_waiter.h"

namespace brindo::net {

struct RequestBudget {
  std::chrono::milliseconds head{5000};
  std::chrono::milliseconds request{5000};  // the whole request, body included; 0: no bound
  std::chrono::milliseconds reply{60000};   // writing the answer, from its first byte; 0: none
  Pace body;                                // none unless set
  Pace answer;                              // none unless set
  // How long a write waits on for a client that has acknowledged nothing, once a wait for room
  // ended; 0: not past that wait (deadline_socket.h).
  std::chrono::milliseconds stall{0};
};

class DeadlineServer : public httplib::Server {
 public:
  explicit DeadlineServer(RequestBudget budget) : budget_(budget) {}
  ~DeadlineServer() override;

  // In place of listen_after_bind (after bind_to_port or bind_to_any_port): accepts and serves
  // until stop(). False when the listening socket failed or was never bound.
  bool serve();
  // Returns once serve(), called on another thread, has its serving threads and takes
  // connections (or has returned): a request sent from then on is answered without waiting for
  // threads to start, which takes seconds for 64 of them on a loaded machine under a sanitizer.
  void wait_until_serving();
  // Makes serve() return once the requests being answered are; any thread, also before serve()
  // (which then returns at once). Hides httplib's stop, which knows nothing of serve().
  void stop();
  bool listen_after_bind() = delete;
  bool listen(const std::string&, int, int) = delete;

  // Makes the connection that the calling thread is answering close after this answer, as
  // when a handler refused a body without reading all of it; what the client still sends is
  // read and dropped for up to 2 s (at most 1 MiB) first, so that the answer reaches it. The
  // head-waiting thread does that, not the serving one. Call from a handler.
  static void close_after_answer();
  // Holds the body of the request that the calling thread is answering to `pace` from now on,
  // counted from the end of its head, in place of the budget's: a handler that knows more of
  // who sends it (a stranger) asks for more. Call from a handler, before the body is read.
  static void hold_body_to(Pace pace);
  // True when the request being answered came with its whole body: a small one waits with its
  // head (head_waiter.h), so reading it holds up nothing. Call from a handler.
  static bool body_in_hand();
  // Runs `done` on the calling thread once the answer it is making has been written (or its
  // connection failed): what a handler holds for the whole exchange, the write included, is
  // let go there. Call from a handler (or a pre-routing handler); each call's `done` is kept
  // and all run, in the order given.
  static void when_answered(std::function<void()> done);

  // Parks the request the calling thread is answering instead of answering it now: what the
  // handler answers this time is dropped, and the connection waits without a thread
  // (HeadWaiter::park) until `state` is woken or `until` passes; the same request is then
  // served again, parked_state() giving the handler `state` back. A client that closes its
  // connection meanwhile lets `state` go at once. Call from a handler.
  static void park(std::shared_ptr<ParkedState> state, WaitingConnection::Clock::time_point until);
  // The state of a request served again after it was parked; nullptr on its first pass. Call
  // from a handler.
  static std::shared_ptr<ParkedState> parked_state();

 private:
  // Answers the request whose head `connection` holds, on a thread of the task queue.
  void answer(WaitingConnection connection);
  // Closes the listening socket so the port is free again.
  void close_listening(socket_t listening);

  // Marks serve() as serving or returned, for wait_until_serving(); with mutex_ held.
  void mark_serving();

  RequestBudget budget_;
  std::mutex mutex_;
  std::condition_variable serving_changed_;
  bool serving_ = false;
  bool stopped_ = false;
  std::unique_ptr<HeadWaiter> waiter_;
};

}  // namespace brindo::net
