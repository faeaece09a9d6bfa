#include "base/UUID.hpp"

#include "platform/system/Clock.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Random.hpp"
#include "platform/system/Resets.hpp"

namespace util {

namespace num = platform::system::num;

std::int32_t UUID::id = -1;

namespace {
const platform::system::ResetRegistration resetOfUUID{"util::UUID", [] { UUID::id = -1; }};
}  // namespace

std::string UUID::uuid() { return uuidAt(platform::system::Clock::wallTime()); }

std::string UUID::uuidAt(double millis) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(16);

  // Clock digits: the low 32 bits of the reading, unsigned, padded to eight.
  auto clock = static_cast<std::uint32_t>(num::toInt(millis));
  std::string clockDigits;
  do {
    clockDigits.insert(clockDigits.begin(), kDigits[clock & 0xF]);
    clock >>= 4;
  } while (clock != 0);
  out.append(8 - clockDigits.size(), '0');
  out += clockDigits;

  // Random digits; the seventh marks the identifier's kind and is always 4.
  for (int k = 0; k < 8; ++k) {
    if (k == 6) {
      out += '4';
      continue;
    }
    int digit = static_cast<int>(platform::system::Random::random() * 16) & 0xF;
    out += kDigits[digit ^ 8];
  }
  return out;
}

std::int32_t UUID::nextTransientId() {
  id = num::sub(id, 1);
  return id;
}

}  // namespace util
