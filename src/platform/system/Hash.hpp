#pragma once
// Digests and encodings of bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system/Bytes.hpp"

namespace platform::system {

std::string md5Hex(std::string_view data);  // 32 lower-case hexadecimal digits
std::string md5Hex(const Bytes& data);

// Standard alphabet with "=" padding.
std::string base64Encode(const Bytes& data);
std::string base64Encode(std::string_view data);
// Accepts the standard alphabet, with or without the padding; anything else is traced and gives none.
std::optional<Bytes> base64Decode(std::string_view text);

std::uint32_t crc32(const Bytes& data);
std::uint32_t crc32(std::string_view data);

}  // namespace platform::system
