#pragma once

namespace platform::net {

// The request methods a URLRequest may name.
struct URLRequestMethod {
  static constexpr const char* GET = "GET";
  static constexpr const char* POST = "POST";
  static constexpr const char* PUT = "PUT";
  static constexpr const char* DELETE = "DELETE";
  static constexpr const char* HEAD = "HEAD";
  static constexpr const char* OPTIONS = "OPTIONS";
};

}  // namespace platform::net
