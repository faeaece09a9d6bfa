/*
 * Computes MD5 and CRC-32 digests and turns bytes into Base64 and back. The digests and the
 * encoder take either Bytes or a string view and pass its pointer and size to one shared helper,
 * so equal bytes give equal results whichever type holds them. MD5 and Base64 are worked out here,
 * while CRC-32 comes from zlib. Nothing but constant tables outlives a call, so calls need no
 * order. Only the decoder can refuse its input.
 */
#include "platform/system/Hash.hpp"

#include <zlib.h>

#include <cstdint>
#include <limits>

#include "platform/system/Trace.hpp"

namespace platform::system {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// MD5 (RFC 1321) of our own: OpenSSL's digest made every start-up load and initialise that library for
// the packaged answers' names alone.
struct Md5 {
  // Carries the digest from block to block; nothing sets it back, so each message needs a fresh
  // Md5.
  std::uint32_t h[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

  // The count must stay within 1 to 31, since shifting a 32-bit value by 32 is undefined; the
  // counts in S run from 4 to 23.
  static std::uint32_t rotl(std::uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

  // Reads exactly 64 bytes at p and folds them into h, so blocks must come in message order.
  void block(const unsigned char* p) {
    static constexpr std::uint32_t K[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
    static constexpr int S[16] = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};
    std::uint32_t m[16];
    // Words are built low byte first by shifts, so neither the host's byte order nor the alignment
    // of p matters.
    for (int i = 0; i < 16; ++i)
      m[i] = std::uint32_t(p[i * 4]) | (std::uint32_t(p[i * 4 + 1]) << 8) | (std::uint32_t(p[i * 4 + 2]) << 16) |
             (std::uint32_t(p[i * 4 + 3]) << 24);
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
    for (int i = 0; i < 64; ++i) {
      std::uint32_t f;
      int g;
      if (i < 16) {
        f = (b & c) | (~b & d);
        g = i;
      } else if (i < 32) {
        f = (d & b) | (~d & c);
        // The mask is a modulo 16: i = 16 gives 81 & 15 = 1, and i = 17 gives 6. The odd factor
        // makes the round use each word once.
        g = (5 * i + 1) & 15;
      } else if (i < 48) {
        f = b ^ c ^ d;
        g = (3 * i + 5) & 15;
      } else {
        f = c ^ (b | ~d);
        g = (7 * i) & 15;
      }
      // Each round of 16 steps cycles through its own four shifts: i = 21 takes S[4 + 1] = 9. The
      // sums rely on unsigned wrap-around.
      const std::uint32_t next = b + rotl(a + f + K[i] + m[g], S[(i / 16) * 4 + (i & 3)]);
      a = d;
      d = c;
      c = b;
      b = next;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
  }
};

std::string md5Of(const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  Md5 md5;
  std::size_t n = size;
  for (; n >= 64; n -= 64, p += 64) md5.block(p);
  // The tail, the 0x80 mark and the length in bits, in one or two last blocks.
  unsigned char last[128] = {};
  for (std::size_t i = 0; i < n; ++i) last[i] = p[i];
  last[n] = 0x80;
  // The mark and the length need 9 bytes: a tail of 55 still fits one block, a tail of 56 needs
  // two.
  const std::size_t blocks = n + 9 <= 64 ? 1 : 2;
  const std::uint64_t bits = static_cast<std::uint64_t>(size) * 8;
  for (int i = 0; i < 8; ++i) last[blocks * 64 - 8 + i] = static_cast<unsigned char>(bits >> (8 * i));
  for (std::size_t b = 0; b < blocks; ++b) md5.block(last + b * 64);
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(32);
  for (const std::uint32_t word : md5.h)
    for (int i = 0; i < 4; ++i) {
      // Low byte first again, so a word 0x67452301 prints as "01234567".
      const unsigned byte = (word >> (8 * i)) & 0xFF;
      out.push_back(hex[byte >> 4]);
      out.push_back(hex[byte & 15]);
    }
  return out;
}

std::string encode(const std::uint8_t* p, std::size_t n) {
  std::string out;
  out.reserve((n + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    // Three bytes make four 6-bit indexes: "Man" is 0x4D616E, which splits into 19, 22, 5, 46 and
    // gives "TWFu".
    std::uint32_t v = (std::uint32_t(p[i]) << 16) | (std::uint32_t(p[i + 1]) << 8) | p[i + 2];
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(kAlphabet[(v >> 6) & 63]);
    out.push_back(kAlphabet[v & 63]);
  }
  // One byte fills two characters, the second padded with zero bits: "M" gives "TQ==".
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
  // This call yields zlib's starting value, which is also the result for empty input.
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

// A length of 4k + 1 is refused because one spare character holds only 6 bits. "TQ" and "TQ=="
// pass, "TQ=" does not, and empty text gives empty Bytes rather than none.
std::optional<Bytes> base64Decode(std::string_view text) {
  std::size_t end = text.size();
  // At most two signs are stripped; a third stays in the text and fails in sextet.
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
    // At most 12 bits are unread at once, so older ones may shift out of the top. For "TQ", 19
    // then 16 make 1232, and 1232 >> 4 is 0x4D, "M"; the last 4 bits are dropped.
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
