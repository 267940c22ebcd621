/*
 * Turns Linux socket calls into plain handles and return values. A listener comes from
 * listen_local, readable waits on it with a time limit, accept_one takes a connection, and receive
 * and send_all move its bytes. No state is kept here: the caller owns each handle and ends it with
 * close.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "socket.hpp"

namespace zor::test::net {

Handle listen_local(std::uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return NO_SOCKET;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The zeroed address asks for port 0, so bind picks a free one; getsockname must come after it
  // to read the real number back.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    return NO_SOCKET;
  }
  port = ntohs(addr.sin_port);
  return fd;
}

bool readable(Handle handle, int ms) {
  pollfd p{static_cast<int>(handle), POLLIN, 0};
  return ::poll(&p, 1, ms) > 0;
}

Handle accept_one(Handle listener) {
  const int fd = ::accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return NO_SOCKET;
  // A response's last small segment leaves at once, not after the ACK of the one before.
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

long receive(Handle handle, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::recv(static_cast<int>(handle), buffer, size, 0);
    if (n < 0 && errno == EINTR) continue;
    return static_cast<long>(n);
  }
}

bool send_all(Handle handle, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL makes a hung-up client a false return instead of a SIGPIPE. A send may be
    // partial: if 4 of 10 bytes go out, the loop continues with 6.
    const ssize_t n = ::send(static_cast<int>(handle), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void shut(Handle handle) { ::shutdown(static_cast<int>(handle), SHUT_RDWR); }

void close(Handle handle) {
  shut(handle);
  ::close(static_cast<int>(handle));
}

}  // namespace zor::test::net
