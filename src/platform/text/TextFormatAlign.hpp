#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace platform::text {

// Paragraph alignment; START and END read as LEFT and RIGHT (left-to-right text only).
enum class TextFormatAlign { LEFT, CENTER, RIGHT, JUSTIFY, START, END };

// "left", "center", "right", "justify", "start", "end".
const char* textFormatAlignName(TextFormatAlign a);
// Case-insensitive; none for an unknown name.
std::optional<TextFormatAlign> parseTextFormatAlign(std::string_view name);

}  // namespace platform::text
