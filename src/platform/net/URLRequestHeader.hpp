#pragma once
#include <string>

namespace platform::net {

// One extra header line of a request.
struct URLRequestHeader {
  std::string name;
  std::string value;
};

}  // namespace platform::net
