#pragma once
// The copies a bitmap text field draws behind its glyphs.
#include <string>

namespace bitmapFont {

enum class TextBorderStyle { NONE = 0, SHADOW = 1, OUTLINE = 2, OUTLINE_FAST = 3 };

// "TextBorderStyle." followed by the value's name.
std::string toString(TextBorderStyle style);

}  // namespace bitmapFont
