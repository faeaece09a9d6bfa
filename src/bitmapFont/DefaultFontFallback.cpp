// Stands in for the built-in font until its reader is linked in (a weak definition: the real one wins);
// a field made without a font then has none and draws nothing. Delete this file once the reader is here.
#include "bitmapFont/BitmapFont.hpp"

namespace bitmapFont {

[[gnu::weak]] std::shared_ptr<BitmapFont> BitmapFont::getDefaultFont() { return nullptr; }

}  // namespace bitmapFont
