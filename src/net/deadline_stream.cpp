/*
 * Asks the kernel for either end of the connection and turns it into numeric text for httplib.
 * When a call fails, the caller's ip and port keep the values they came with.
 */
#include "net/deadline_stream.h"

#include <netdb.h>
#include <sys/socket.h>

#include <cstdlib>

namespace brindo::net {
namespace {

void address_text(const sockaddr_storage& address, socklen_t size, std::string& ip, int& port) {
  char host[NI_MAXHOST] = {};
  char service[NI_MAXSERV] = {};
  // The numeric flags avoid a DNS or service-name lookup, so no name server can hold up the
  // serving thread and atoi gets digits.
  if (::getnameinfo(reinterpret_cast<const sockaddr*>(&address), size, host, sizeof host, service,
                    sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
    ip = host;
    port = std::atoi(service);
  }
}

}  // namespace

void DeadlineStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (::getpeername(socket_.fd(), reinterpret_cast<sockaddr*>(&address), &size) == 0)
    address_text(address, size, ip, port);
}

void DeadlineStream::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (::getsockname(socket_.fd(), reinterpret_cast<sockaddr*>(&address), &size) == 0)
    address_text(address, size, ip, port);
}

}  // namespace brindo::net
