#pragma once
// Peer-message bytes as spaced upper-case hexadecimal ("09 E3 AE"), both ways, for tests that pin encodings.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include "server/PeerMsg.hpp"
#include "zbits/Serializer.hpp"

namespace peermsgtest {

inline std::string hex(const zbits::Bytes& bytes) {
  std::string text;
  char buf[4];
  for (std::uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, "%s%02X", text.empty() ? "" : " ", b);
    text += buf;
  }
  return text;
}

inline zbits::Bytes bytes(const std::string& hexText) {
  zbits::Bytes out;
  std::istringstream in(hexText);
  unsigned v = 0;
  while (in >> std::hex >> v) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

// An object with a chosen uid, as tests pin them.
template <class T, class... Args>
std::shared_ptr<T> withUid(std::int32_t uid, Args&&... args) {
  auto o = std::make_shared<T>(std::forward<Args>(args)...);
  o->uid = uid;
  return o;
}

}  // namespace peermsgtest
