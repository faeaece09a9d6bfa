#pragma once
// A request body of the web-API client: raw bytes or form fields.
#include <memory>

#include "platform/net/URLVariables.hpp"
#include "platform/system/Bytes.hpp"

namespace server {

class PostData {
 public:
  platform::system::Bytes bytes;           // sent when isBinary
  platform::net::URLVariables urlVars;     // sent otherwise
  bool isBinary = false;

  PostData() = default;

  static std::shared_ptr<PostData> fromBytes(platform::system::Bytes bytes) {
    auto data = std::make_shared<PostData>();
    data->bytes = std::move(bytes);
    data->isBinary = true;
    return data;
  }
  static std::shared_ptr<PostData> fromUrlVars(platform::net::URLVariables vars) {
    auto data = std::make_shared<PostData>();
    data->urlVars = std::move(vars);
    return data;
  }
};

}  // namespace server
