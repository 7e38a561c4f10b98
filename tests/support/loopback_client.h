#pragma once
// A raw TCP client for tests of servers on 127.0.0.1: sends bytes exactly as given and reads
// the whole answer, so tests can check status lines and headers byte for byte.

#include <string>
#include <string_view>
#include <vector>

namespace brindo::testing {

// Connects to 127.0.0.1:`port` (from the loopback address `source` when given, as another
// host), sends `request`, then reads until the server closes the connection (or 10 s pass) and
// returns everything read. Fails the current test on a connection error.
std::string loopback_exchange(int port, std::string_view request, const char* source = nullptr);

// Everything the server sends on `fd` until it closes the connection, or nothing comes for 10 s.
std::string read_until_closed(int fd);

// `count` exchanges of the same `request`, `at_once` of them at a time on threads of their own,
// as loopback_exchange: the answers in the order of the connections.
std::vector<std::string> loopback_exchanges(int port, std::string_view request, int count,
                                            int at_once);

// True when something accepts connections on 127.0.0.1:`port` (connects and closes at once).
bool loopback_accepts(int port);

// A connection to 127.0.0.1:`port`, its receive buffer set to `receive_buffer` bytes when not 0
// (a client that reads little); the caller closes it. Fails the current test when it cannot.
int loopback_connect(int port, int receive_buffer = 0);

// A connection to 127.0.0.1:`port`, from the loopback address `source` when not null
// (127.0.0.2 shows the server another host); -1, the current test failed, when it cannot be
// made.
int loopback_connect_from(const char* source, int port);

// A port on 127.0.0.1 that nothing listens on at the moment of the call.
int free_loopback_port();

}  // namespace brindo::testing
