#pragma once
// A real HTTP/1.1 server on 127.0.0.1 for the update client's tests and benchmarks. Besides
// plain files it misbehaves on request: wrong lengths, a stalled body, errors, redirects.
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.hpp"
#include "socket.hpp"
#include "stream.hpp"

namespace zor::test {

struct Reply {
  int status = 200;
  std::string body;
  // A Content-Length that differs from the body; the connection closes after the body.
  std::optional<std::uint64_t> declared_length;
  // No Content-Length at all: the body ends where the connection closes.
  bool close_delimited = false;
  std::string location;       // sent as "Location" (redirects)
  bool stall_midway = false;  // half the body, then silence until the server stops
  bool silent = false;        // the request is read and never answered until the server stops
  bool hang_up = false;       // the connection closes without an answer

  static Reply with_body(std::string body) {
    Reply r;
    r.body = std::move(body);
    return r;
  }
  static Reply with_status(int status, std::string body = "") {
    Reply r = with_body(std::move(body));
    r.status = status;
    return r;
  }
  static Reply redirect(std::string location) {
    Reply r = with_status(302);
    r.location = std::move(location);
    return r;
  }
  Reply declaring(std::uint64_t length) && {
    declared_length = length;
    return std::move(*this);
  }
  Reply ended_by_close() && {
    close_delimited = true;
    return std::move(*this);
  }
  Reply stalling() && {
    stall_midway = true;
    return std::move(*this);
  }
  static Reply no_answer() {
    Reply r;
    r.silent = true;
    return r;
  }
  static Reply hung_up() {
    Reply r;
    r.hang_up = true;
    return r;
  }
};

struct SeenRequest {
  std::string target;  // as on the request line (absolute when it came through a proxy)
  std::string path;    // relative to the server root, without the leading "/"
  std::string user_agent;
};

class HttpServer {
 public:
  enum class Tls { Off, SelfSigned };
  explicit HttpServer(Tls tls = Tls::Off);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // False when the server could not start (or TLS is not available on this system).
  bool running() const { return listener_ != net::NO_SOCKET; }
  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:{port}/" or "https://..."
  std::string base() const;
  // The self-signed certificate in PEM form (TLS only).
  const platform::Path& certificate_file() const { return certificate_file_; }

  // Answers GET /path with the reply; "path" has no leading "/".
  void put(const std::string& path, Reply reply);
  void put_file(const std::string& path, std::string bytes) { put(path, Reply::with_body(std::move(bytes))); }
  // Paths without a reply of their own are served from this folder; the rest get 404.
  void serve_folder(platform::Path root);

  std::vector<SeenRequest> requests() const;
  int connections() const;

 private:
  void accept_loop();
  void serve(net::Handle socket);
  bool respond(Stream& stream, const Reply& reply);
  Reply reply_for(const std::string& path) const;

  Tls tls_;
  platform::Path certificate_file_;
  std::unique_ptr<TlsIdentity> identity_;
  net::Handle listener_ = net::NO_SOCKET;
  std::uint16_t port_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable stop_signal_;
  bool stopping_ = false;
  std::map<std::string, Reply> replies_;
  std::optional<platform::Path> root_;
  std::vector<SeenRequest> seen_;
  int connections_ = 0;
  std::set<net::Handle> open_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

}  // namespace zor::test
