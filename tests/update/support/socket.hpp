#pragma once
// The few socket calls the test HTTP server needs, over BSD sockets or Winsock.
#include <cstdint>
#include <string_view>

namespace zor::test::net {

using Handle = std::intptr_t;
inline constexpr Handle NO_SOCKET = -1;

// A listening TCP socket on 127.0.0.1 with a port chosen by the system.
Handle listen_local(std::uint16_t& port);
// True when `handle` has something to read (or a connection to accept) within `ms`.
bool readable(Handle handle, int ms);
Handle accept_one(Handle listener);
// Bytes read; 0 at the end of the stream, negative on error.
long receive(Handle handle, char* buffer, std::size_t size);
bool send_all(Handle handle, std::string_view bytes);
// Ends both directions, which wakes a thread blocked on the socket.
void shut(Handle handle);
void close(Handle handle);

}  // namespace zor::test::net
