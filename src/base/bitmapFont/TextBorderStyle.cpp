/*
 * Turns a border style into readable text by using its numeric value as an index into a name
 * table.
 */
#include "base/bitmapFont/TextBorderStyle.hpp"

namespace bitmapFont {

std::string toString(TextBorderStyle style) {
  // Order must match the enum's values: OUTLINE is 2 and picks the third name.
  static constexpr const char* kNames[] = {"NONE", "SHADOW", "OUTLINE", "OUTLINE_FAST"};
  const auto index = static_cast<unsigned>(style);
  // The unsigned cast makes a negative value large, so one comparison catches both ends; a value
  // of 7 gives "TextBorderStyle.?".
  return std::string("TextBorderStyle.") + (index < 4 ? kNames[index] : "?");
}

}  // namespace bitmapFont
