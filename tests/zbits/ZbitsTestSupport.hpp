#pragma once
// Byte helpers of the serializer's tests.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "zbits/Serializer.hpp"

namespace zbitstest {

inline std::string hexOf(const zbits::Bytes& bytes) {
  std::string text;
  char buf[4];
  for (std::uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, "%s%02X", text.empty() ? "" : " ", b);
    text += buf;
  }
  return text;
}

// "0A 0B" → the two bytes.
inline zbits::Bytes bytesOf(std::string_view text) {
  zbits::Bytes bytes;
  for (std::size_t i = 0; i < text.size(); i += 3)
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
  return bytes;
}

// A record type with these records.
inline zbits::PropType recordType(std::vector<std::optional<zbits::FieldRecord>> records) {
  return zbits::PropTypeDesc::PObj(
      std::make_shared<const std::vector<std::optional<zbits::FieldRecord>>>(std::move(records)));
}

}  // namespace zbitstest
