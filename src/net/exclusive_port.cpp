/*
 * Replaces httplib's default socket options callback, which httplib runs on a new socket before
 * binding it.
 */
#include "net/exclusive_port.h"

#include <sys/socket.h>

namespace brindo::net {

void bind_exclusively(httplib::Server& server) {
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
}

}  // namespace brindo::net
