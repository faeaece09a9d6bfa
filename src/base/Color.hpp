#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace util {

// A colour as one 32-bit ARGB integer (alpha in the top byte). A plain value: it converts to and from its
// integer freely. Channel values are not clamped: callers pass 0-255 (or 0.0-1.0), and an excess spills into
// the channels above, as the integer arithmetic gives it.
class Color {
 public:
  static constexpr std::int32_t TRANSPARENT = 0x00000000;
  static constexpr std::int32_t BLACK = static_cast<std::int32_t>(0xFF000000u);
  static constexpr std::int32_t WHITE = static_cast<std::int32_t>(0xFFFFFFFFu);
  static constexpr std::int32_t RED = static_cast<std::int32_t>(0xFFFF0000u);
  static constexpr std::int32_t GREEN = static_cast<std::int32_t>(0xFF00FF00u);
  static constexpr std::int32_t BLUE = static_cast<std::int32_t>(0xFF0000FFu);
  static constexpr std::int32_t CYAN = static_cast<std::int32_t>(0xFF00FFFFu);
  static constexpr std::int32_t MAGENTA = static_cast<std::int32_t>(0xFFFF00FFu);
  static constexpr std::int32_t YELLOW = static_cast<std::int32_t>(0xFFFFFF00u);

  constexpr Color(std::int32_t value = 0) : value(value) {}  // NOLINT: a colour is its integer
  static constexpr Color _new(std::int32_t value) { return Color(value); }
  constexpr operator std::int32_t() const { return value; }  // NOLINT

  // "0x"/"0X" then unsigned hexadecimal (saturating at 0xFFFFFFFF), else signed decimal (saturating at the
  // 32-bit limits); leading white space and one sign allowed. No digits, or no text, gives 0.
  static Color fromString(std::optional<std::string_view> text);
  static Color fromARGBi(std::int32_t a, std::int32_t r, std::int32_t g, std::int32_t b);
  // Each channel × 255, truncated toward zero.
  static Color fromARGBf(double a, double r, double g, double b);

  std::int32_t get_ai() const { return (value >> 24) & 0xFF; }
  std::int32_t get_ri() const { return (value >> 16) & 0xFF; }
  std::int32_t get_gi() const { return (value >> 8) & 0xFF; }
  std::int32_t get_bi() const { return value & 0xFF; }
  double get_af() const { return get_ai() / 255.0; }
  double get_rf() const { return get_ri() / 255.0; }
  double get_gf() const { return get_gi() / 255.0; }
  double get_bf() const { return get_bi() / 255.0; }

  // Each setter rebuilds the value from the other channels and v, and returns v.
  std::int32_t set_ai(std::int32_t v);
  std::int32_t set_ri(std::int32_t v);
  std::int32_t set_gi(std::int32_t v);
  std::int32_t set_bi(std::int32_t v);
  double set_af(double v);
  double set_rf(double v);
  double set_gf(double v);
  double set_bf(double v);

  std::int32_t value;
};

}  // namespace util
