#include "platform/system/Hash.hpp"

#include <openssl/evp.h>
#include <zlib.h>

#include <limits>

#include "platform/system/Trace.hpp"

namespace platform::system {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string md5Of(const void* data, std::size_t size) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(data, size, digest, &length, EVP_md5(), nullptr) != 1) {
    TRACE("ERROR: MD5 digest failed");
    return {};
  }
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    out.push_back(hex[digest[i] >> 4]);
    out.push_back(hex[digest[i] & 15]);
  }
  return out;
}

std::string encode(const std::uint8_t* p, std::size_t n) {
  std::string out;
  out.reserve((n + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    std::uint32_t v = (std::uint32_t(p[i]) << 16) | (std::uint32_t(p[i + 1]) << 8) | p[i + 2];
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(kAlphabet[(v >> 6) & 63]);
    out.push_back(kAlphabet[v & 63]);
  }
  if (n - i == 1) {
    std::uint32_t v = std::uint32_t(p[i]) << 16;
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out += "==";
  } else if (n - i == 2) {
    std::uint32_t v = (std::uint32_t(p[i]) << 16) | (std::uint32_t(p[i + 1]) << 8);
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(kAlphabet[(v >> 6) & 63]);
    out.push_back('=');
  }
  return out;
}

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// zlib takes lengths as uInt; feed large buffers in pieces.
std::uint32_t crcOf(const unsigned char* p, std::size_t n) {
  uLong crc = ::crc32(0L, Z_NULL, 0);
  constexpr std::size_t kChunk = std::numeric_limits<uInt>::max();
  while (n > 0) {
    std::size_t piece = n < kChunk ? n : kChunk;
    crc = ::crc32(crc, p, static_cast<uInt>(piece));
    p += piece;
    n -= piece;
  }
  return static_cast<std::uint32_t>(crc);
}
}  // namespace

std::string md5Hex(std::string_view data) { return md5Of(data.data(), data.size()); }
std::string md5Hex(const Bytes& data) { return md5Of(data.data(), data.size()); }

std::string base64Encode(const Bytes& data) { return encode(data.data(), data.size()); }
std::string base64Encode(std::string_view data) {
  return encode(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
}

std::optional<Bytes> base64Decode(std::string_view text) {
  std::size_t end = text.size();
  std::size_t padding = 0;
  while (end > 0 && text[end - 1] == '=' && padding < 2) --end, ++padding;
  // Padding, when present, must bring the text to a whole number of quads.
  bool bad = end % 4 == 1 || (padding > 0 && (end + padding) % 4 != 0);
  Bytes out;
  out.reserve(end / 4 * 3 + 2);
  std::uint32_t acc = 0;
  int bits = 0;
  for (std::size_t i = 0; i < end && !bad; ++i) {
    int v = sextet(text[i]);
    if (v < 0) {
      bad = true;
      break;
    }
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
    }
  }
  if (bad) {
    TRACE("ERROR: invalid Base64 text (" + std::to_string(text.size()) + " characters)");
    return std::nullopt;
  }
  return out;
}

std::uint32_t crc32(const Bytes& data) { return crcOf(data.data(), data.size()); }
std::uint32_t crc32(std::string_view data) {
  return crcOf(reinterpret_cast<const unsigned char*>(data.data()), data.size());
}

}  // namespace platform::system
