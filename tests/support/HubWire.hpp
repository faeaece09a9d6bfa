#pragma once
// The wire between the socket hub and its clients on 127.0.0.1: one JSON object per line.
//   client → hub: {"call":name,"args":[…]} (a page function), {"done":frame}, {"status":{…}}
//   hub → client: {"cb":name,"args":[…]} (a page callback), {"step":n}, {"key":name,"down":bool},
//                 {"ask":"status"}, {"quit":code}
// Every wait is bounded; a line longer than MAX_LINE ends the connection.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dynamic/Dynamic.hpp"
#include "platform/dynamic/Json.hpp"

namespace hubtest {

class LineSocket {
 public:
  static constexpr std::size_t MAX_LINE = 1 << 22;

  LineSocket() = default;
  explicit LineSocket(int fd) : fd_(fd) {
    const int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);  // one small line per frame: no batching delay
  }
  ~LineSocket() { close(); }
  LineSocket(LineSocket&& o) noexcept : fd_(std::exchange(o.fd_, -1)), in_(std::move(o.in_)) {}
  LineSocket& operator=(LineSocket&& o) noexcept {
    if (this != &o) {
      close();
      fd_ = std::exchange(o.fd_, -1);
      in_ = std::move(o.in_);
    }
    return *this;
  }

  // A connection to the hub at 127.0.0.1:port; closed (not open()) when there is none.
  static LineSocket connectTo(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      if (fd >= 0) ::close(fd);
      return LineSocket();
    }
    return LineSocket(fd);
  }

  bool open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  bool send(const platform::Dynamic& message) {
    std::string line = platform::dynamic::Json::stringify(message);
    line += '\n';
    std::size_t done = 0;
    while (fd_ >= 0 && done < line.size()) {
      const ssize_t n = ::send(fd_, line.data() + done, line.size() - done, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        close();
        return false;
      }
      done += static_cast<std::size_t>(n);
    }
    return fd_ >= 0;
  }

  // The next whole line parsed, waiting at most `timeoutMs` (0: only what has arrived). None on time-out, on a
  // closed connection (open() turns false) and for a line that is no JSON object (skipped).
  std::optional<platform::Dynamic> receive(int timeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (fd_ >= 0) {
      const auto end = in_.find('\n');
      if (end != std::string::npos) {
        const std::string line = in_.substr(0, end);
        in_.erase(0, end + 1);
        auto parsed = platform::dynamic::Json::parse(line);
        if (parsed && parsed->isObject()) return parsed;
        continue;
      }
      if (in_.size() > MAX_LINE) {
        close();
        break;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      pollfd p{fd_, POLLIN, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(0, left.count())));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return std::nullopt;
      char buffer[65536];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        close();
        break;
      }
      in_.append(buffer, static_cast<std::size_t>(n));
    }
    return std::nullopt;
  }

 private:
  int fd_ = -1;
  std::string in_;
};

inline platform::Dynamic wireMessage(std::initializer_list<platform::Dynamic::Field> fields) {
  return platform::Dynamic::record(fields);
}

inline platform::Dynamic wireList(const std::vector<platform::Dynamic>& items) {
  auto list = platform::Dynamic::list();
  for (const auto& item : items) list.push(item);
  return list;
}

}  // namespace hubtest
