#pragma once
// Loopback servers bind their port for themselves alone. httplib's default socket options add
// SO_REUSEPORT to SO_REUSEADDR, which lets a second server bind a port another process already
// listens on, and the kernel then splits the connections between the two; with SO_REUSEADDR
// alone that bind fails, as a busy port must.

#include <httplib.h>

namespace brindo::net {

// Gives `server` SO_REUSEADDR alone on the sockets it binds. Before bind_to_port or
// bind_to_any_port.
void bind_exclusively(httplib::Server& server);

}  // namespace brindo::net
