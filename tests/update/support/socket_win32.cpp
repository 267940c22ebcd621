/*
 * Gives the Winsock calls the same shape as the handle functions in socket.hpp. listen_local also
 * starts Winsock, so it has to run before the other calls, which work on the handles that it and
 * accept_one return. The caller owns those handles and ends them with close.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <mutex>

#include "socket.hpp"

namespace zor::test::net {
namespace {

void start_winsock() {
  // Local static and call_once: several servers, even on different threads, start Winsock a single
  // time per process.
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
  });
}

// SOCKET is unsigned and Handle signed but equally wide, so the cast back restores the value;
// INVALID_SOCKET, all bits set, corresponds to NO_SOCKET (-1).
SOCKET sock(Handle h) { return static_cast<SOCKET>(h); }

}  // namespace

Handle listen_local(std::uint16_t& port) {
  start_winsock();
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return NO_SOCKET;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int len = sizeof addr;
  if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s, 64) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::closesocket(s);
    return NO_SOCKET;
  }
  port = ntohs(addr.sin_port);
  return static_cast<Handle>(s);
}

bool readable(Handle handle, int ms) {
  WSAPOLLFD p{sock(handle), POLLRDNORM, 0};
  return ::WSAPoll(&p, 1, ms) > 0;
}

Handle accept_one(Handle listener) {
  const SOCKET s = ::accept(sock(listener), nullptr, nullptr);
  if (s == INVALID_SOCKET) return NO_SOCKET;
  // A response's last small segment leaves at once, not after the ACK of the one before.
  const BOOL on = TRUE;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  return static_cast<Handle>(s);
}

long receive(Handle handle, char* buffer, std::size_t size) {
  return ::recv(sock(handle), buffer, static_cast<int>(size), 0);
}

bool send_all(Handle handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const int n = ::send(sock(handle), bytes.data(), static_cast<int>(bytes.size()), 0);
    // SOCKET_ERROR is -1, so this ends the loop on failure; otherwise only the bytes taken are
    // dropped and the rest is sent next.
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void shut(Handle handle) { ::shutdown(sock(handle), SD_BOTH); }

void close(Handle handle) {
  shut(handle);
  ::closesocket(sock(handle));
}

}  // namespace zor::test::net
