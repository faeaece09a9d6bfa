#pragma once
// Byte helpers shared by the serializer's tests.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "base/zbits/Serializer.hpp"

namespace zbitstest {

// "0A 0B": the bytes as upper-case hexadecimal, one blank apart.
inline std::string hex(const zbits::Bytes& bytes) {
  std::string text;
  char buf[4];
  for (std::uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, "%s%02X", text.empty() ? "" : " ", b);
    text += buf;
  }
  return text;
}

// The bytes of "0A 0B".
inline zbits::Bytes bytes(const std::string& text) {
  zbits::Bytes out;
  for (std::size_t i = 0; i < text.size(); i += 3) out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return out;
}

// What `f` writes in one pass.
inline zbits::Bytes write(const std::function<void(zbits::Serializer&)>& f) {
  zbits::Serializer s;
  s.begin();
  f(s);
  return s.end();
}

}  // namespace zbitstest
