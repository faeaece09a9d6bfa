/*
 * Holds the theme colours in one compile-time table and builds text labels. Colour lookups scan
 * that table by id, and the list of ids is derived from it, so the two cannot drift apart. Labels
 * share one text format, created by the first label with the face found at that moment; each label
 * rewrites the format's size and alignment, then takes a copy with its own colour. A reset drops
 * the format.
 */
#include "widgets/UITheme.hpp"

#include "platform/assets/Assets.hpp"
#include "platform/system/Resets.hpp"
#include "platform/text/Font.hpp"
#include "platform/text/TextField.hpp"
#include "widgets/components/Style.hpp"

namespace ui::hud {

using com::corvix::components::Style;
using platform::text::TextFormat;

std::optional<TextFormat> UITheme::_format;

namespace {

// With the format gone, the next makeLabel asks fontName again; until then the face found first
// stays in use.
const platform::system::ResetRegistration resetOfFormat{"ui::hud::UITheme", [] { UITheme::_format.reset(); }};

struct Theme {
  std::string_view id;
  UITheme::Palette colours;
};

// In display order.
constexpr std::array<Theme, UITheme::THEME_COUNT> kThemes{{
    {UITheme::ZEMBRIX, {0x3B4252, 0x74B9FF, 0xFFFFFF, 0x74B9FF, 0x2E3440, 0x171D28}},
    {UITheme::LIGHT, {0xD8DEE9, 0xFFFFFF, 0x171D28, 0x74B9FF, 0xECEFF4, 0x9098A7}},
    {UITheme::RED, {0x70272A, 0xF2545B, 0xFFFFFF, 0xF2545B, 0x903539, 0x000000}},
    {UITheme::YELLOW, {0x828070, 0xFCC973, 0x171513, 0xFCC973, 0x93917E, 0x828070}},
    {UITheme::GREEN, {0x5C6B48, 0xA2D954, 0xF3EFF5, 0xA2D954, 0x798E5D, 0x454955}},
    {UITheme::OIL, {0x8B6D9C, 0xF2D3AB, 0xFBF5EF, 0xC69FA5, 0x494D7E, 0x272744}},
    {UITheme::BLESSING, {0xFFB3CB, 0x74569B, 0x74569B, 0x74569B, 0x96FBC7, 0xFFB3CB}},
    {UITheme::SUNSET, {0x4A7A96, 0x4A7A96, 0xFBBBAD, 0xEE8695, 0x333F58, 0x292831}},
    {UITheme::INK, {0xD03791, 0x87286A, 0x452459, 0x87286A, 0xFE6C90, 0xD03791}},
    {UITheme::CRYPTIC, {0x443F7B, 0x69809E, 0x95C5AC, 0x69809E, 0x3F2C5F, 0x2A173B}},
    {UITheme::MIDNIGHT, {0x070810, 0x52A5DE, 0xEBF9FF, 0x52A5DE, 0x18284A, 0x070810}},
    {UITheme::JUNGLE, {0x32535F, 0x4AA881, 0xECF3B0, 0x4AA881, 0x0A777A, 0x32535F}},
    {UITheme::SLIME, {0x1A644E, 0xD1CB95, 0xD1CB95, 0xD1CB95, 0x40985E, 0x1A644E}},
}};

// THEME_COUNT and the table must change together: a surplus row does not compile, but a missing
// one would leave a blank entry at the end of both lists.
constexpr std::array<std::string_view, UITheme::THEME_COUNT> kIds = [] {
  std::array<std::string_view, UITheme::THEME_COUNT> ids{};
  for (std::size_t i = 0; i < kThemes.size(); ++i) ids[i] = kThemes[i].id;
  return ids;
}();

}  // namespace

// The pointer leads into the static table, so it stays valid for the whole run and is not the
// caller's to free.
const UITheme::Palette* UITheme::palette(std::string_view id) {
  for (const Theme& theme : kThemes)
    if (theme.id == id) return &theme.colours;
  return nullptr;
}

const std::array<std::string_view, UITheme::THEME_COUNT>& UITheme::themeList() { return kIds; }

std::string UITheme::fontName() {
  // The product face is not packaged with this build; a packaged narrow face stands in for it, else the
  // kit's own font, without a warning on every run.
  using platform::assets::Assets;
  using platform::assets::AssetType;
  std::shared_ptr<platform::text::Font> font;
  // The first face found ends the search. An asset that exists but yields no font leaves the
  // pointer null, so the next id still gets its turn.
  for (const char* id : {FONT_ASSET, STAND_IN_FONT_ASSET})
    if (!font && Assets::exists(id, AssetType::FONT)) font = platform::text::Font::fromAsset(id);
  if (!font) font = platform::text::Font::getDefault();
  return font ? font->get_fontName() : std::string("_sans");
}

std::shared_ptr<platform::text::TextField> UITheme::makeLabel(const std::string& text, std::int32_t size,
                                                              std::int32_t color, std::int32_t width,
                                                              std::int32_t height, bool center) {
  auto field = std::make_shared<platform::text::TextField>();
  field->set_width(width);
  field->set_height(height);
  field->set_embedFonts(Style::embedFonts);
  field->set_selectable(false);
  field->set_mouseEnabled(false);
  if (!_format)
    _format = TextFormat(fontName(), size, static_cast<std::uint32_t>(Style::LABEL_TEXT) & 0xFFFFFF);
  // Both are set on every call, since the shared format still holds the previous label's values.
  _format->size = size;
  _format->align = center ? platform::text::TextFormatAlign::CENTER : platform::text::TextFormatAlign::LEFT;
  // The colour goes in with the format the text takes (the shared format keeps the kit's): setting format or
  // colour again afterwards would lay the text out once more each, for the same field.
  TextFormat format = *_format;
  // The mask keeps the low 24 bits: 0xFF3B4252 becomes 0x3B4252, and -1 becomes white.
  format.color = static_cast<std::uint32_t>(color) & 0xFFFFFF;
  field->set_defaultTextFormat(format);
  field->set_text(text);
  return field;
}

}  // namespace ui::hud
