// brindo-sync-server: serves the sync protocol until SIGINT or SIGTERM.

#include <csignal>
#include <cstdio>
#include <string_view>
#include <vector>

#include "net/large_blocks.h"
#include "sync_server/sync_server.h"

// Parses the arguments, starts the server and sleeps in sigwait until a stop signal arrives, then
// stops the server and returns 0. A command line that does not parse returns 2 and a failed start
// returns 1, both with the reason on stderr. Once the server runs, stdout carries only the port
// number, for a program that started this one to read.
int main(int argc, char** argv) {
  using namespace brindo::sync_server;
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(usage_text().data(), stdout);
    return 0;
  }
  auto options = parse_command_line(args);
  if (!options) {
    std::fprintf(stderr, "brindo-sync-server: %s\n%s", options.error().full().c_str(),
                 usage_text().data());
    return 2;
  }

  brindo::net::map_large_blocks_apart();
  // Block the stop signals before any thread starts, so only sigwait below receives them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  auto server = SyncServer::start(*options);
  if (!server) {
    std::fprintf(stderr, "brindo-sync-server: %s\n", server.error().full().c_str());
    return 1;
  }
  std::printf("%d\n", (*server)->port());
  // Stdout to a pipe is buffered in full, so without the flush a reader would wait for the port as
  // long as sigwait sleeps.
  std::fflush(stdout);
  std::fprintf(stderr, "brindo-sync-server: serving %s%s\n", (*server)->base_url().c_str(),
               options->test_faults ? " with test faults" : "");

  int signal = 0;
  sigwait(&stop_signals, &signal);
  (*server)->stop();
  return 0;
}
