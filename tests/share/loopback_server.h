// Small servers on 127.0.0.1 for the object-storage client's tests: one that records a request
// and answers it, one that cuts the connection after a few bytes, hostile ones that answer
// without end (a trickle, or a flood) or never, one that accepts and never reads, and a port
// that refuses connections.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace riff::test {

// A TCP socket bound to a free loopback port; listening or not as asked.
class LoopbackSocket {
 public:
  explicit LoopbackSocket(bool listening) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        (listening && ::listen(fd_, 8) != 0)) {
      ::close(fd_);
      throw std::runtime_error("cannot bind a loopback port");
    }
    port_ = ntohs(address.sin_port);
  }
  ~LoopbackSocket() { ::close(fd_); }
  LoopbackSocket(const LoopbackSocket&) = delete;
  LoopbackSocket& operator=(const LoopbackSocket&) = delete;

  int fd() const { return fd_; }
  int port() const { return port_; }
  std::string endpoint() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Serves connections one at a time on its own thread until it is destroyed. In `answer` mode
// it reads a request (answering "Expect: 100-continue"), records it and sends `reply`; in `cut`
// mode it reads a few bytes and closes the connection with the rest unread. The hostile modes
// read and record the request as `answer` does, then: `trickle` sends a 200 answer's head and
// one byte of its body every 50 ms, `flood` a 200 answer's head and a body as fast as it can,
// `silent` nothing at all; each until the client goes or the server is destroyed.
class LoopbackServer {
 public:
  enum class Mode { answer, cut, trickle, flood, silent };

  LoopbackServer(Mode mode, std::string reply = {}) : socket_(true), mode_(mode), reply_(std::move(reply)) {
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackServer() {
    stop_ = true;
    thread_.join();
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return socket_.port(); }
  std::string endpoint() const { return socket_.endpoint(); }

  // The requests received so far, each as its header block and body.
  std::vector<std::string> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  // The value of header `name` (any letter case) in request `text`; empty when it has none.
  static std::string header(const std::string& text, const std::string& name) {
    std::size_t from = text.find("\r\n");
    while (from != std::string::npos && from + 2 < text.size()) {
      const std::size_t start = from + 2;
      const std::size_t end = text.find("\r\n", start);
      if (end == std::string::npos || end == start) break;
      const std::string line = text.substr(start, end - start);
      const std::size_t colon = line.find(':');
      if (colon != std::string::npos && lower(line.substr(0, colon)) == lower(name)) {
        std::size_t v = colon + 1;
        while (v < line.size() && line[v] == ' ') ++v;
        return line.substr(v);
      }
      from = end;
    }
    return {};
  }

 private:
  static std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }

  // Waits up to `ms` for `fd` to be readable.
  static bool readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
  }

  void serve() {
    while (!stop_) {
      if (!readable(socket_.fd(), 50)) continue;
      const int client = ::accept4(socket_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      if (mode_ == Mode::cut) {
        char few[16];
        if (readable(client, 5000)) (void)!::recv(client, few, sizeof few, 0);
      } else {
        answer(client);
      }
      ::close(client);
    }
  }

  void answer(int client) {
    std::string request;
    char buffer[4096];
    std::size_t headerEnd = std::string::npos;
    while (headerEnd == std::string::npos && readable(client, 5000)) {
      const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      request.append(buffer, static_cast<std::size_t>(n));
      headerEnd = request.find("\r\n\r\n");
    }
    if (headerEnd == std::string::npos) return;
    const std::string length = header(request, "Content-Length");
    const std::size_t bodyLength = length.empty() ? 0 : std::stoul(length);
    if (lower(header(request, "Expect")) == "100-continue" && request.size() == headerEnd + 4 &&
        bodyLength > 0)
      (void)!::send(client, "HTTP/1.1 100 Continue\r\n\r\n", 25, MSG_NOSIGNAL);
    while (request.size() < headerEnd + 4 + bodyLength && readable(client, 5000)) {
      const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request.append(buffer, static_cast<std::size_t>(n));
    }
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    if (mode_ == Mode::answer) {
      (void)!::send(client, reply_.data(), reply_.size(), MSG_NOSIGNAL);
      return;
    }
    if (mode_ != Mode::silent) {
      const std::string head =
          "HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nContent-Length: 1000000000\r\n\r\n";
      if (::send(client, head.data(), head.size(), MSG_NOSIGNAL) < 0) return;
    }
    const std::string chunk(mode_ == Mode::flood ? 16384 : 1, 'x');
    while (!stop_) {
      // Wakes for the client's going (readable at its end of file), for room to send a flood, or
      // every 50 ms; never blocks, so that the destructor's stop is seen.
      pollfd p{client, static_cast<short>(mode_ == Mode::flood ? POLLIN | POLLOUT : POLLIN), 0};
      if (::poll(&p, 1, 50) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        const ssize_t n = ::recv(client, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN)) return;
      }
      if (mode_ == Mode::silent || (mode_ == Mode::flood && (p.revents & POLLOUT) == 0)) continue;
      if (::send(client, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno != EAGAIN)
        return;
    }
  }

  LoopbackSocket socket_;
  Mode mode_;
  std::string reply_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// An HTTP answer with `status` (e.g. "200 OK"), a body and its length, closing the connection.
inline std::string httpReply(const std::string& status, const std::string& body = {},
                             const std::string& type = "application/xml") {
  return "HTTP/1.1 " + status + "\r\nContent-Type: " + type +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace riff::test
