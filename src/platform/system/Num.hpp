#pragma once
// The number conversions and 32-bit integer arithmetic that the whole system shares.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::system::num {

// Float to integer: -2147483647..2147483647 truncates toward zero; beyond that the value is truncated to 64 bits
// and the low 32 bits are kept. NaN gives -2147483648; infinities and values beyond the 64-bit range give 0.
std::int32_t toInt(double value);

// Wrapping 32-bit arithmetic (two's complement, never undefined).
std::int32_t add(std::int32_t a, std::int32_t b);
std::int32_t sub(std::int32_t a, std::int32_t b);
std::int32_t mul(std::int32_t a, std::int32_t b);
std::int32_t neg(std::int32_t a);
std::int32_t shl(std::int32_t a, int count);   // count taken modulo 32
std::int32_t shr(std::int32_t a, int count);   // arithmetic, count modulo 32
std::int32_t ushr(std::int32_t a, int count);  // logical, count modulo 32
// Truncating division and remainder; a zero divisor gives 0, and -2147483648 / -1 wraps to -2147483648.
std::int32_t div(std::int32_t a, std::int32_t b);
std::int32_t mod(std::int32_t a, std::int32_t b);

// Text to integer: leading white space and one sign, then "0x"/"0X" unsigned hexadecimal or decimal digits up to
// the first non-digit, wrapping at 32 bits. No digit at all gives none.
std::optional<std::int32_t> parseInt(std::string_view text);
// parseInt with none turned into 0, for places that need an integer.
std::int32_t parseIntOr0(std::string_view text);

// The longest decimal number at the start (white space, sign, digits, fraction, exponent); NaN when there is none.
double parseFloat(std::string_view text);

// The standard text form of a float, as printf "%.15g" writes it in the C locale ("2", "2.5", "1e+15",
// "0.333333333333333"); NaN is "NaN" and the infinities "Infinity" and "-Infinity".
std::string numberToString(double value);
// The shortest text that reads back to exactly the same double; picks plain or exponent form, whichever is
// shorter ("100", "0.1", "1e+21"), with the same words for NaN and the infinities.
std::string numberToShortestString(double value);
std::string intToString(std::int64_t value);
// "true" or "false", as a flag joins a text.
inline const char* boolToString(bool value) { return value ? "true" : "false"; }

bool isWhole(double value);          // finite and without fraction
bool fitsInt(double value);          // whole and within the signed 32-bit range

}  // namespace platform::system::num
