#pragma once

namespace platform::text {

// DYNAMIC: changed by code only; INPUT: the user can type into it.
enum class TextFieldType { DYNAMIC, INPUT };

// How a text field sizes its box to its text: NONE keeps the box; LEFT, CENTER and RIGHT fit it to
// the text, keeping the left edge, the centre or the right edge where it was.
enum class TextFieldAutoSize { NONE, LEFT, CENTER, RIGHT };

}  // namespace platform::text
