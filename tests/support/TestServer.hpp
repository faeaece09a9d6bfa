#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the transfer tests and the editor launcher: canned routes,
// one thread per connection, every request recorded. Tests wait on what it has seen (requests, finished
// connections) rather than on the clock. It never waits longer than a few seconds for anything, takes a
// bounded number of connections, and stops with the object.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace nettest {

struct Request {
  std::string method;
  std::string target;  // path and query
  std::string path;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  std::string header(const std::string& name) const {
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

struct Response {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  bool hang = false;  // read the request, then never answer (until the client goes away)
};

class TestServer {
 public:
  using Handler = std::function<Response(const Request&)>;

  TestServer() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw std::runtime_error("no socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listener_, 64) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      close(listener_);
      throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
  }

  ~TestServer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    acceptor_.join();
    for (auto& c : connections_) c.thread.join();
    close(listener_);
  }

  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  void route(const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(handler);
  }
  // Answers every path that has no route of its own (without one: 404).
  void fallback(Handler handler) {
    std::lock_guard lock(mutex_);
    fallback_ = std::move(handler);
  }

  std::string url(const std::string& target) const { return "http://127.0.0.1:" + std::to_string(port_) + target; }

  std::vector<Request> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  int count(const std::string& path) const {
    std::lock_guard lock(mutex_);
    return countLocked(path);
  }

  // Waits until `n` requests to the path have arrived; false when they do not within the cap.
  bool waitForCount(const std::string& path, int n, std::chrono::milliseconds cap = kPatience) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, cap, [&] { return countLocked(path) >= n; });
  }

  // Waits until every connection accepted so far has ended: answered and closed by the client, or
  // dropped by it. A client that has closed its connection has seen the whole exchange.
  bool waitUntilIdle(std::chrono::milliseconds cap = kPatience) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, cap, [&] { return open_ == 0; });
  }

 private:
  static constexpr auto kPatience = std::chrono::seconds(5);
  static constexpr std::size_t kMaxOpen = 256;             // connections served at once
  static constexpr std::size_t kMaxConnections = 100'000;  // in all; then it accepts no more

  struct Connection {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };

  int countLocked(const std::string& path) const {
    return static_cast<int>(
        std::count_if(requests_.begin(), requests_.end(), [&](const Request& r) { return r.path == path; }));
  }

  bool stopping() const {
    std::lock_guard lock(mutex_);
    return stopping_;
  }

  // Joins the threads of the connections that have ended.
  void reap() {
    std::erase_if(connections_, [](Connection& c) {
      if (!*c.finished) return false;
      c.thread.join();
      return true;
    });
  }

  void acceptLoop() {
    for (std::size_t accepted = 0; !stopping() && accepted < kMaxConnections;) {
      reap();
      if (connections_.size() >= kMaxOpen) {
        poll(nullptr, 0, 20);
        continue;
      }
      pollfd p{listener_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      ++accepted;
      {
        std::lock_guard lock(mutex_);
        ++open_;
      }
      auto finished = std::make_shared<std::atomic<bool>>(false);
      connections_.push_back({std::thread([this, fd, finished] {
                                serve(fd);
                                close(fd);
                                {
                                  std::lock_guard lock(mutex_);
                                  --open_;
                                }
                                changed_.notify_all();
                                *finished = true;
                              }),
                              finished});
    }
  }

  // Reads until `done` says the buffer is complete; false on a closed connection, a time-out or stop.
  bool readUntil(int fd, std::string& buffer, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    char chunk[4096];
    while (!done()) {
      if (stopping() || std::chrono::steady_clock::now() > deadline || buffer.size() > (1u << 20)) return false;
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      buffer.append(chunk, static_cast<std::size_t>(n));
    }
    return true;
  }

  void serve(int fd) {
    std::string buffer;
    if (!readUntil(fd, buffer, [&] { return buffer.find("\r\n\r\n") != std::string::npos; })) return;
    Request request;
    const std::size_t headEnd = buffer.find("\r\n\r\n");
    std::size_t lineEnd = buffer.find("\r\n");
    const std::string first = buffer.substr(0, lineEnd);
    const std::size_t s1 = first.find(' '), s2 = first.rfind(' ');
    if (s1 == std::string::npos || s2 == s1) return;
    request.method = first.substr(0, s1);
    request.target = first.substr(s1 + 1, s2 - s1 - 1);
    request.path = request.target.substr(0, request.target.find('?'));
    for (std::size_t at = lineEnd + 2; at < headEnd; at = lineEnd + 2) {
      lineEnd = buffer.find("\r\n", at);
      const std::string line = buffer.substr(at, lineEnd - at);
      const std::size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string name = line.substr(0, colon);
      std::transform(name.begin(), name.end(), name.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      std::size_t v = colon + 1;
      while (v < line.size() && line[v] == ' ') ++v;
      request.headers[name] = line.substr(v);
    }
    const std::size_t length =
        request.headers.count("content-length") ? std::stoul(request.headers["content-length"]) : 0;
    const std::size_t bodyStart = headEnd + 4;
    if (!readUntil(fd, buffer, [&] { return buffer.size() >= bodyStart + length; })) return;
    request.body = buffer.substr(bodyStart, length);

    Handler handler;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
      const auto it = routes_.find(request.path);
      handler = it != routes_.end() ? it->second : fallback_;
    }
    changed_.notify_all();
    Response response = handler ? handler(request) : Response{404, "not found", {}, false};
    std::string rest;
    if (response.hang) {
      readUntil(fd, rest, [] { return false; });  // until the client gives up
      return;
    }
    std::string out = "HTTP/1.1 " + std::to_string(response.status) + " Canned\r\n";
    out += "Content-Length: " + std::to_string(response.body.size()) + "\r\nConnection: close\r\n";
    for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
    out += "\r\n" + response.body;
    for (std::size_t sent = 0; sent < out.size();) {
      const ssize_t n = send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
    shutdown(fd, SHUT_WR);
    // Let the client read everything before the socket goes.
    readUntil(fd, rest, [] { return false; });
  }

  int listener_ = -1;
  int port_ = 0;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;  // a request arrived, a connection ended, or stop
  bool stopping_ = false;
  int open_ = 0;  // accepted connections not yet ended
  std::map<std::string, Handler> routes_;
  Handler fallback_;
  std::vector<Request> requests_;
  std::thread acceptor_;
  std::vector<Connection> connections_;  // acceptor thread only, until joined
};

}  // namespace nettest
