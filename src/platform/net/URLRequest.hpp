#pragma once
#include <string>
#include <vector>

#include "platform/net/URLData.hpp"
#include "platform/net/URLRequestHeader.hpp"
#include "platform/net/URLRequestMethod.hpp"

namespace platform::net {

// What to fetch and how. With GET, form fields or text in `data` are added to the URL's query; with
// the other methods `data` is the body. An empty contentType means the usual one for the data:
// "application/x-www-form-urlencoded" for fields and text, "application/octet-stream" for bytes.
struct URLRequest {
  std::string url;
  std::string method = URLRequestMethod::GET;
  std::string contentType;
  URLData data;
  std::vector<URLRequestHeader> requestHeaders;

  URLRequest() = default;
  explicit URLRequest(std::string u) : url(std::move(u)) {}

  // A form fit for a trace line: method, redacted URL, content type and body size (never the body).
  std::string toString() const;
};

}  // namespace platform::net
