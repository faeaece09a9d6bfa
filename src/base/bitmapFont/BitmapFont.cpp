/*
 * Keeps bitmap fonts by name and builds each on one page bitmap. The constructor makes a tileset
 * over the page and a tilemap the size of the stage; addGlyphFrame then registers page rectangles
 * as tiles, one for each character code. Taking a font out through remove or clearFonts also
 * disposes it and its page, so anyone still holding the font is left with an emptied one.
 */
#include "base/bitmapFont/BitmapFont.hpp"

#include <cmath>

#include "platform/app/Application.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/display/Tileset.hpp"
#include "platform/system/Resets.hpp"

namespace bitmapFont {

std::map<std::string, std::shared_ptr<BitmapFont>> BitmapFont::fonts;

namespace {

std::string defaultGlyphs() {
  std::string s;
  // The printable ASCII characters, from the space (32) to the tilde (126).
  for (char c = 32; c < 127; ++c) s += c;
  return s;
}

const platform::system::ResetRegistration resetOfFonts{"bitmapFont::BitmapFont", [] { BitmapFont::clearFonts(); }};

}  // namespace

const std::string BitmapFont::DEFAULT_GLYPHS = defaultGlyphs();

std::shared_ptr<BitmapFont> BitmapFont::create(const std::string& name, const BitmapPtr& page) {
  auto font = std::make_shared<BitmapFont>(name, page);
  store(name, font);
  return font;
}

BitmapFont::BitmapFont(const std::string& name, const BitmapPtr& page) : fontName(name), bitmap(page) {
  tileset = std::make_shared<platform::display::Tileset>(page);
  // Without a running application or a stage, the tilemap is made 0 by 0.
  int width = 0;
  int height = 0;
  if (auto* app = platform::app::Application::current(); app && app->stage()) {
    width = app->stage()->get_stageWidth();
    height = app->stage()->get_stageHeight();
  }
  tilemap = std::make_shared<platform::display::Tilemap>(width, height, tileset);
}

BitmapFont::~BitmapFont() = default;

void BitmapFont::addGlyphFrame(std::int32_t charCode, const platform::geom::Rectangle& rect, std::int32_t xoffset,
                               std::int32_t yoffset, std::int32_t xadvance) {
  // After dispose there is no tileset, so a disposed font takes no more glyphs.
  if (rect.width == 0 || rect.height == 0 || !tileset) return;
  // One search serves the check and the insertion.
  const auto at = glyphs.lower_bound(charCode);
  if (at != glyphs.end() && at->first == charCode) return;
  // shared_from_this needs the font to be owned by a shared_ptr already, so glyphs cannot be added
  // from the constructor.
  auto frame = std::make_shared<BitmapGlyphFrame>(shared_from_this());
  frame->charCode = charCode;
  frame->xoffset = xoffset;
  frame->yoffset = yoffset;
  frame->xadvance = xadvance;
  frame->rect = std::make_shared<platform::geom::Rectangle>(rect);
  frame->tileID = tileset->addRect(rect);
  // A raw pointer for quick lookup of low codes; the glyphs map owns the frame. It must be taken
  // before the move below, which leaves frame null.
  if (charCode >= 0 && charCode < kDirect) direct_[charCode] = frame.get();
  glyphs.emplace_hint(at, charCode, std::move(frame));
}

void BitmapFont::dispose() {
  if (bitmap) bitmap->dispose();
  bitmap.reset();
  tileset.reset();
  tilemap.reset();
  glyphs.clear();
  // These pointers went stale when glyphs was cleared, so the two are always emptied together.
  std::fill(std::begin(direct_), std::end(direct_), nullptr);
  fontName.clear();
}

void BitmapFont::store(const std::string& name, const std::shared_ptr<BitmapFont>& font) {
  // emplace leaves an existing entry alone: the first font stored under a name stays until it is
  // removed.
  fonts.emplace(name, font);
}

std::shared_ptr<BitmapFont> BitmapFont::get(const std::string& name) {
  auto it = fonts.find(name);
  return it == fonts.end() ? nullptr : it->second;
}

void BitmapFont::remove(const std::string& name) {
  auto it = fonts.find(name);
  if (it == fonts.end()) return;
  // This copy keeps the font alive once the map lets go of it, so it can still be disposed.
  auto font = it->second;
  fonts.erase(it);
  if (font) font->dispose();
}

void BitmapFont::clearFonts() {
  // The map is emptied first, so no lookup can find a font that is being disposed.
  auto old = std::move(fonts);
  fonts = {};
  for (auto& [name, font] : old)
    if (font) font->dispose();
}

}  // namespace bitmapFont
