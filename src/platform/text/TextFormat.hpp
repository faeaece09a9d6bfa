#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/text/TextFormatAlign.hpp"

namespace platform::text {

// Character and paragraph formatting. Every field may be unset: a text field applies only the set
// ones, and reports unset where a range mixes values. A plain value: assigning or passing it to a
// text field copies it, so later changes of the caller's format do not reach text already formatted.
struct TextFormat {
  TextFormat() = default;
  explicit TextFormat(std::optional<std::string> font, std::optional<double> size = std::nullopt,
                      std::optional<std::uint32_t> color = std::nullopt, std::optional<bool> bold = std::nullopt,
                      std::optional<bool> italic = std::nullopt, std::optional<bool> underline = std::nullopt,
                      std::optional<std::string> url = std::nullopt, std::optional<std::string> target = std::nullopt,
                      std::optional<TextFormatAlign> align = std::nullopt,
                      std::optional<double> leftMargin = std::nullopt, std::optional<double> rightMargin = std::nullopt,
                      std::optional<double> indent = std::nullopt, std::optional<double> leading = std::nullopt);

  std::optional<std::string> font;
  std::optional<double> size;            // pixels
  std::optional<std::uint32_t> color;    // RGB
  std::optional<bool> bold;
  std::optional<bool> italic;
  std::optional<bool> underline;
  std::optional<std::string> url;
  std::optional<std::string> target;
  std::optional<TextFormatAlign> align;  // paragraph
  std::optional<double> leftMargin;      // paragraph, pixels
  std::optional<double> rightMargin;     // paragraph, pixels
  std::optional<double> indent;          // paragraph: first line only
  std::optional<double> blockIndent;     // paragraph
  std::optional<double> leading;         // paragraph: extra space below each line
  std::optional<double> letterSpacing;   // pixels added after each character
  std::optional<bool> kerning;
  std::optional<bool> bullet;            // kept, not drawn

  // The formatting of a text field that was never given any: "_sans" 12 px black, left aligned.
  static TextFormat defaults();

  // Copies every field that `other` sets.
  void merge(const TextFormat& other);
  // Unsets every field whose value differs from `other`'s (what a range of mixed formats reports).
  void intersect(const TextFormat& other);
  // `defaults()` with this format merged over it: every field set.
  TextFormat resolved() const;

  bool operator==(const TextFormat& other) const = default;
};

}  // namespace platform::text
