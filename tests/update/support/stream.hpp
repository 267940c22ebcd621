#pragma once
// One accepted connection of the test server, plain or TLS.
#include <memory>
#include <string_view>

#include "platform/platform.hpp"
#include "socket.hpp"

namespace zor::test {

class Stream {
 public:
  virtual ~Stream() = default;
  // Bytes read; 0 at the end, negative on error.
  virtual long read(char* buffer, std::size_t size) = 0;
  virtual bool write(std::string_view bytes) = 0;
};

std::unique_ptr<Stream> plain_stream(net::Handle socket);

// A self-signed certificate for 127.0.0.1 with its key, made fresh for one server (POSIX only;
// elsewhere make() gives nothing).
class TlsIdentity {
 public:
  // Writes the certificate in PEM form to `certificate_file`, so a client can be told to trust it.
  static std::unique_ptr<TlsIdentity> make(const platform::Path& certificate_file);
  virtual ~TlsIdentity() = default;
  // The TLS side of an accepted socket; empty when the client broke off the handshake.
  virtual std::unique_ptr<Stream> accept(net::Handle socket) = 0;
};

}  // namespace zor::test
