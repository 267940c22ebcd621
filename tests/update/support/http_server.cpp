#include "http_server.hpp"

#include <fmt/format.h>

#include <atomic>
#include <cctype>
#include <random>

namespace zor::test {
namespace {

// Does not own the socket: serve() closes it after the stream is gone.
class PlainStream : public Stream {
 public:
  explicit PlainStream(net::Handle socket) : socket_(socket) {}
  long read(char* buffer, std::size_t size) override { return net::receive(socket_, buffer, size); }
  bool write(std::string_view bytes) override { return net::send_all(socket_, bytes); }

 private:
  net::Handle socket_;
};

std::string reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

// Gives the value of the first header with this name, ignoring case, or an empty string. The
// search begins at the first line end, so the request line itself is not looked at.
std::string header_value(std::string_view head, std::string_view name) {
  std::size_t at = 0;
  while ((at = head.find("\r\n", at)) != std::string_view::npos) {
    at += 2;
    // The last header has no line end, because serve() cuts the head before the blank line. find()
    // then gives npos, and substr() takes the rest.
    const std::string_view line = head.substr(at, head.find("\r\n", at) - at);
    // The strict size check makes the index valid, and the colon keeps a longer name that merely
    // begins the same from matching.
    if (line.size() > name.size() && line[name.size()] == ':') {
      bool same = true;
      for (std::size_t i = 0; i < name.size(); ++i)
        same = same && std::tolower(static_cast<unsigned char>(line[i])) ==
                           std::tolower(static_cast<unsigned char>(name[i]));
      if (same) {
        std::string_view value = line.substr(name.size() + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        return std::string(value);
      }
    }
  }
  return {};
}

SeenRequest parse_request(std::string_view head) {
  SeenRequest r;
  const auto first_space = head.find(' ');
  const auto second_space = head.find(' ', first_space + 1);
  if (first_space == std::string_view::npos || second_space == std::string_view::npos) return r;
  r.target = std::string(head.substr(first_space + 1, second_space - first_space - 1));
  std::string_view path = r.target;
  if (const auto scheme = path.find("://"); scheme != std::string_view::npos) {
    path.remove_prefix(scheme + 3);
    const auto slash = path.find('/');
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
  }
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  r.path = std::string(path);
  r.user_agent = header_value(head, "User-Agent");
  return r;
}

}  // namespace

std::unique_ptr<Stream> plain_stream(net::Handle socket) { return std::make_unique<PlainStream>(socket); }

// identity_ and listener_ must be set before the acceptor starts, since the threads read them
// without the lock. If no identity can be made, listener_ stays NO_SOCKET and running() is false.
HttpServer::HttpServer(Tls tls) : tls_(tls) {
  if (tls_ == Tls::SelfSigned) {
    static std::atomic<unsigned> counter{0};
    std::error_code ec;
    // The random number keeps test processes apart, the counter the servers within one process.
    certificate_file_ = std::filesystem::temp_directory_path(ec) /
                        fmt::format("zor-test-cert-{:08x}-{}.pem", std::random_device()(), counter++);
    identity_ = TlsIdentity::make(certificate_file_);
    if (!identity_) return;
  }
  listener_ = net::listen_local(port_);
  if (listener_ != net::NO_SOCKET) acceptor_ = std::thread([this] { accept_loop(); });
}

// Shutting the sockets wakes workers blocked in a read, and the signal wakes those held by a
// silent or stalled reply. The acceptor is joined first because it adds to workers_, which is then
// walked without the lock.
HttpServer::~HttpServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (net::Handle h : open_) net::shut(h);
  }
  stop_signal_.notify_all();
  if (acceptor_.joinable()) acceptor_.join();
  if (listener_ != net::NO_SOCKET) net::close(listener_);
  for (auto& t : workers_) t.join();
  if (!certificate_file_.empty()) {
    std::error_code ec;
    std::filesystem::remove(certificate_file_, ec);
  }
}

std::string HttpServer::base() const {
  return fmt::format("{}://127.0.0.1:{}/", tls_ == Tls::SelfSigned ? "https" : "http", port_);
}

void HttpServer::put(const std::string& path, Reply reply) {
  std::lock_guard lock(mutex_);
  replies_[path] = std::move(reply);
}

void HttpServer::serve_folder(platform::Path root) {
  std::lock_guard lock(mutex_);
  root_ = std::move(root);
}

std::vector<SeenRequest> HttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return seen_;
}

int HttpServer::connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

void HttpServer::accept_loop() {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    // Waiting in slices of 50 ms lets the loop notice stopping_ without anyone having to wake the
    // listener.
    if (!net::readable(listener_, 50)) continue;
    const net::Handle socket = net::accept_one(listener_);
    if (socket == net::NO_SOCKET) continue;
    std::lock_guard lock(mutex_);
    // The destructor may have gone through open_ since the check above. A socket added now would
    // not be shut, and its worker could block the join.
    if (stopping_) {
      net::close(socket);
      return;
    }
    ++connections_;
    open_.insert(socket);
    workers_.emplace_back([this, socket] { serve(socket); });
  }
}

// A reply from put() wins over the folder. The result is a copy, so put() can replace the entry
// while a worker is still sending.
Reply HttpServer::reply_for(const std::string& path) const {
  std::lock_guard lock(mutex_);
  if (const auto it = replies_.find(path); it != replies_.end()) return it->second;
  if (root_ && !path.empty() && path.find("..") == std::string::npos) {
    if (auto bytes = platform::read_file(*root_ / platform::path_from_utf8(path))) return Reply::with_body(std::move(*bytes));
  }
  return Reply::with_status(404, "not found\n");
}

void HttpServer::serve(net::Handle socket) {
  std::unique_ptr<Stream> stream = identity_ ? identity_->accept(socket) : plain_stream(socket);
  std::string buffer;
  while (stream) {
    std::size_t end;
    while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
      char chunk[16384];
      const long n = stream->read(chunk, sizeof chunk);
      if (n <= 0) {
        stream.reset();
        break;
      }
      buffer.append(chunk, static_cast<std::size_t>(n));
    }
    if (!stream) break;
    const SeenRequest request = parse_request(std::string_view(buffer).substr(0, end));
    // Bytes behind the blank line stay as the start of the next request. Requests must come
    // without a body, which would be taken for the next head.
    buffer.erase(0, end + 4);
    {
      std::lock_guard lock(mutex_);
      seen_.push_back(request);
    }
    if (!respond(*stream, reply_for(request.path))) break;
  }
  // The stream ends before its socket is closed. Erasing and closing under one lock keeps the
  // destructor from shutting a handle number that the system has already given out again.
  stream.reset();
  std::lock_guard lock(mutex_);
  if (open_.erase(socket)) net::close(socket);
}

// False when the connection must end after this reply.
bool HttpServer::respond(Stream& stream, const Reply& reply) {
  if (reply.hang_up) return false;
  if (reply.silent) {
    std::unique_lock lock(mutex_);
    stop_signal_.wait(lock, [this] { return stopping_; });
    return false;
  }
  std::string head = fmt::format("HTTP/1.1 {} {}\r\n", reply.status, reason(reply.status));
  if (!reply.close_delimited)
    head += fmt::format("Content-Length: {}\r\n", reply.declared_length.value_or(reply.body.size()));
  if (!reply.location.empty()) head += fmt::format("Location: {}\r\n", reply.location);
  const bool keep = !reply.close_delimited && !reply.stall_midway && !reply.declared_length;
  if (!keep) head += "Connection: close\r\n";
  head += "\r\n";
  // Head and body go out in one write: a second small send would wait for the client's delayed
  // ACK of the first, some 40 ms a response on a kept-alive connection.
  std::string response = std::move(head);
  if (reply.stall_midway) {
    response += std::string_view(reply.body).substr(0, reply.body.size() / 2);
    stream.write(response);
    std::unique_lock lock(mutex_);
    stop_signal_.wait(lock, [this] { return stopping_; });
    return false;
  }
  response += reply.body;
  return stream.write(response) && keep;
}

}  // namespace zor::test
