/*
 * Draws a label's text with a bitmap font and loads that font when the shared cache lacks it.
 * set_fontName finds the font in `fontCache` or starts a load that runs in steps: page image, XML
 * definition, then buildFont, which caches the result and invalidates the label. The text field is
 * made only once the font is cached, so a label can exist, take settings and be asked to draw
 * before then. `loading` admits one load per label at a time, so success and failure both clear
 * it.
 */
#include "widgets/BitmapLabel.hpp"

#include <cmath>
#include <exception>
#include <pugixml.hpp>

#include "base/Config.hpp"
#include "base/Limits.hpp"
#include "base/RunState.hpp"
#include "base/bitmapFont/BitmapFont.hpp"
#include "base/bitmapFont/BitmapTextField.hpp"
#include "platform/assets/Assets.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/Listener.hpp"
#include "platform/net/IOErrorEvent.hpp"
#include "platform/net/Redact.hpp"
#include "platform/net/SecurityErrorEvent.hpp"
#include "platform/net/URLLoader.hpp"
#include "platform/net/URLRequest.hpp"
#include "platform/system/Hash.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "platform/system/Utf8.hpp"
#include "widgets/AssetLoader.hpp"
#include "widgets/components/Style.hpp"

namespace ui {

using com::corvix::components::Style;
using platform::events::Event;
using platform::events::Listener;

// Keyed by the name a label asked for. BitmapFont keeps a registry of its own, keyed by the face
// named in the definition, and the two names may differ.
std::map<std::string, BitmapLabel::FontPtr> BitmapLabel::fontCache;

namespace {

// Stands below fontCache on purpose: objects of one source file are constructed in order, so the
// map exists before the hook that clears it is registered.
const platform::system::ResetRegistration resetOfFontCache{"ui::BitmapLabel", [] { BitmapLabel::fontCache.clear(); }};

// The page image is queued under this tag and fetched back by it, so enqueue, hasBitmapData and
// getBitmapData must agree on it.
constexpr const char* kFontTag = "font";
// How much of a packaged definition its trace shows: enough to recognise it.
constexpr std::size_t kTracedDefinitionChars = 60;

// A pointer dynamic_cast gives null on a mismatch instead of throwing, so an event of another
// class falls through to its bare type name.
std::string describeFailure(const Event& event) {
  if (auto* e = dynamic_cast<const platform::net::IOErrorEvent*>(&event)) return e->toString();
  if (auto* e = dynamic_cast<const platform::net::SecurityErrorEvent*>(&event)) return e->toString();
  return "[Event type=\"" + event.get_type() + "\"]";
}

}  // namespace

std::shared_ptr<BitmapLabel> BitmapLabel::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                                 double xpos, double ypos, const std::string& text,
                                                 FontReady fontReadyCallback, bool sharedTilemap,
                                                 const std::optional<std::string>& fontName, double size) {
  auto label = com::corvix::components::makeWidget<BitmapLabel>(parent, xpos, ypos, text, std::move(fontReadyCallback),
                                                                sharedTilemap, fontName, size);
  // The constructor has already stored this same name. With the font cached the call returns at
  // once; otherwise it starts the load.
  label->set_fontName(fontName.value_or(Style::BITMAP_FONT));
  if (size > 0) label->_size = size;
  return label;
}

BitmapLabel::BitmapLabel(const std::string& text, FontReady fontReadyCallback_, bool sharedTilemap_,
                         const std::optional<std::string>& fontName, double size)
    : Label(text, 1, true),
      fontReadyCallback(std::move(fontReadyCallback_)),
      sharedTilemap(sharedTilemap_),
      _fontName(fontName.value_or(Style::BITMAP_FONT)),
      _size(size > 0 ? size : Style::BITMAP_FONT_SIZE),
      _color(static_cast<std::uint32_t>(Style::LABEL_TEXT)) {}

BitmapLabel::~BitmapLabel() = default;

std::string BitmapLabel::fontPath(const std::string& name, const std::string& extension) {
  return "/fonts/" + name + "/" + name + "." + extension;
}

// The hash covers the whole URL, server part included, so a packaged definition is found only if
// its id was made with the same assetURL.
std::string BitmapLabel::packagedDefinitionId(const std::string& url) {
  return "assets/" + platform::system::md5Hex(url) + ".xml";
}

// Without a configured assetURL the result is the bare path, such as "/fonts/abc/abc.xml" for the
// name "abc".
std::string BitmapLabel::definitionUrl(const std::string& name) {
  return util::Config::getKey("assetURL").value_or("") + fontPath(name, "xml");
}

void BitmapLabel::makeTextField(const FontPtr& font) {
  // The font's one tile map can sit under one label only: taking it from a label that shows it would draw that
  // label's text here, and this label's where it goes next. A label shares it only while no other holds it.
  const bool share = sharedTilemap && font->tilemap && !font->tilemap->get_parent();
  // A map of the label's own starts at the label's size cut to whole pixels (120.7 becomes 120);
  // draw() sets the size again after layout.
  tilemap = share ? font->tilemap
                  : std::make_shared<platform::display::Tilemap>(static_cast<int>(std::trunc(_width)),
                                                                 static_cast<int>(std::trunc(_height)), font->tileset);
  bmTextField = bitmapFont::BitmapTextField::create(font, get_text(), true, tilemap);
}

void BitmapLabel::releaseTextField() {
  if (!bmTextField) return;
  bmTextField->dispose();
  // A disposed field left among the children would stay in the display list for good.
  if (contains(bmTextField)) removeChild(bmTextField);
  // Reset last, because the calls above still need the pointer. An empty pointer is what tells
  // draw() to make a new field on the current font.
  bmTextField.reset();
}

// With the font not cached yet this adds nothing, and draw() makes the field after the load.
void BitmapLabel::addChildren() {
  const auto it = fontCache.find(_fontName);
  if (it == fontCache.end()) return;
  makeTextField(it->second);
  bmTextField->set_size(_size);
  bmTextField->set_maxWidth(_maxWidth);
  addChild(bmTextField);
}

// A request during a load is dropped, not queued, though its name is still returned. The current
// name passes the test when its font is not cached: that is how create() starts the first load and
// how a failed one can be tried again.
std::string BitmapLabel::set_fontName(const std::string& name) {
  if (loading || (name == _fontName && fontCache.count(_fontName))) return name;
  // The old field belongs to the old font, so it goes at once; the label shows no text until the
  // new font is drawn.
  releaseTextField();
  _fontName = name;
  if (fontCache.count(name)) {
    invalidate();
    updateBorderStyle();
    return name;
  }
  TRACE("font for new fontname not cached:" + name);
  if (assetLoader) assetLoader->cleanup();
  assetLoader = std::make_shared<util::AssetLoader>();
  assetLoader->enqueue(fontPath(name, "png"), std::string(kFontTag));
  assetLoader->addEventListener(util::AssetLoader::LOAD_COMPLETE, Listener::method(this, &BitmapLabel::loadFontDef));
  // Set before load(): a load that finishes inside that call clears the flag, and setting it
  // afterwards would leave it on.
  loading = true;
  // A packaged page completes inside load().
  const auto loader = assetLoader;
  // Called through the local copy, so the loader lives until load() returns even if a handler run
  // inside it resets or replaces assetLoader.
  loader->load();
  return name;
}

// Runs when the page image is done. A bundled run looks for a packaged definition first and falls
// back to the download; other runs go straight to the download.
void BitmapLabel::loadFontDef(Event&) {
  if (!assetLoader) return;
  if (!assetLoader->hasBitmapData(kFontTag)) {
    // The loader would hand out its placeholder: a font over it would stay cached under this name.
    TRACE("ERROR: unable to load font image:" + fontPath(_fontName, "png"));
    abandonLoad();
    return;
  }
  const std::string url = definitionUrl(_fontName);
  // The full URL serves the request and the hash; the traces get only the redacted form.
  const std::string tracedUrl = platform::net::redactUrl(url);
  if (RunState::bundled) {
    const std::string assetId = packagedDefinitionId(url);
    // The traces name the file, the library's id has the folder in front.
    const std::string id = assetId.substr(assetId.find('/') + 1);
    TRACE("check cache :" + id + " for url:" + tracedUrl);
    std::optional<std::string> text;
    if (platform::assets::Assets::exists(assetId, platform::assets::AssetType::TEXT))
      text = platform::assets::Assets::getText(assetId);
    if (text) {
      TRACE("font xml cache hit:" + platform::system::Utf8::sub(*text, 0, kTracedDefinitionChars));
      // A hit builds the font within this call and without a FONT_LOADED event, which only
      // fontDefLoadHandler sends.
      buildFont(*text, assetId);
      return;
    }
    TRACE("font xml cache miss:" + id + " => null");
  }
  TRACE("font image loaded, loading font XML:" + tracedUrl);
  fontDefLoader = std::make_shared<platform::net::URLLoader>();
  fontDefLoader->addEventListener(Event::COMPLETE, Listener::method(this, &BitmapLabel::fontDefLoadHandler));
  fontDefLoader->addEventListener(platform::net::IOErrorEvent::IO_ERROR,
                                  Listener::method(this, &BitmapLabel::errorHandler));
  fontDefLoader->addEventListener(platform::net::SecurityErrorEvent::SECURITY_ERROR,
                                  Listener::method(this, &BitmapLabel::errorHandler));
  // A failure can arrive in two ways, as an event to errorHandler or as an exception out of load()
  // itself, and both have to end in abandonLoad.
  try {
    fontDefLoader->load(platform::net::URLRequest(url));
  } catch (const std::exception&) {
    TRACE("Unable to load font def.");
    abandonLoad();
  }
}

void BitmapLabel::fontDefLoadHandler(Event&) {
  if (!fontDefLoader) return;
  TRACE("font load complete, initializing bitmap font");
  // The event goes out after the font is cached and `loading` is cleared, so a listener can use
  // the font or choose another one.
  if (buildFont(fontDefLoader->dataText(), platform::net::redactUrl(definitionUrl(_fontName))))
    dispatchEvent(std::make_shared<Event>(FONT_LOADED));
}

void BitmapLabel::errorHandler(Event& event) {
  TRACE("ERROR: unable to load font XML:" + describeFailure(event));
  abandonLoad();
}

// The name and the cache stay as they are: the label draws no text, and set_fontName with the same
// name starts a new load.
void BitmapLabel::abandonLoad() {
  // Without this every later font change on the label would be ignored.
  loading = false;
}

// Checks in order the size, the XML and the font read from it. Each failure ends the load and
// returns false before fontCache is touched, so an entry there is a font that was read to the end.
bool BitmapLabel::buildFont(const std::string& definition, const std::string& source) {
  // Its document would take several times its size: a definition beyond any font is not parsed.
  if (!core::limits::within(core::limits::FONT_DEFINITION_BYTES, static_cast<std::int64_t>(definition.size()),
                            "bitmap font definition of " + _fontName + " (" + source + ")")) {
    abandonLoad();
    return false;
  }
  pugi::xml_document document;
  // load_buffer parses a copy, so the const text stays unchanged. The result tests false on a
  // parse error.
  const auto parsed = document.load_buffer(definition.data(), definition.size());
  if (!parsed) {
    TRACE("ERROR: font definition of " + _fontName + " is not XML: " + parsed.description());
    abandonLoad();
    return false;
  }
  // The method is public and may run with no loader, in which case the placeholder image stands in
  // for the page.
  const auto page = assetLoader ? assetLoader->getBitmapData(kFontTag) : util::AssetLoader::placeholder();
  // The reader caches its font under the definition's face before it reads the glyphs.
  const std::string face = document.document_element().child("info").attribute("face").as_string();
  // Remembered so that the failure branch can tell a font registered by this attempt from one that
  // was already there under the same face and must stay.
  const auto cachedBefore = bitmapFont::BitmapFont::get(face);
  FontPtr font;
  try {
    font = bitmapFont::BitmapFont::fromAngelCode(page, document, source);
  } catch (const std::exception& e) {
    TRACE("ERROR: cannot read font definition of " + _fontName + ": " + e.what());
    const auto cachedNow = bitmapFont::BitmapFont::get(face);
    // Uncached without dispose: the page may be the asset library's shared copy, which others still draw.
    if (cachedNow && cachedNow != cachedBefore) bitmapFont::BitmapFont::fonts.erase(face);
    abandonLoad();
    return false;
  }
  if (!font) {
    TRACE("ERROR: no font read from the definition of " + _fontName);
    abandonLoad();
    return false;
  }
  // Loads are tracked per label, so two labels may load one name at the same time; the later one
  // replaces the entry.
  fontCache[_fontName] = font;
  loading = false;
  TRACE("font init complete:" + _fontName);
  invalidate();
  updateBorderStyle();
  return true;
}

void BitmapLabel::draw() {
  if (cleaned_) return;
  const auto it = fontCache.find(_fontName);
  if (it == fontCache.end()) {
    TRACE("cannot draw: no font cached for bitmap font:" + _fontName + " this:" + toString());
    return;
  }
  if (!bmTextField) {
    makeTextField(it->second);
    addChild(bmTextField);
    if (fontReadyCallback) {
      // Cleared first: the callback may change the label.
      const auto callback = std::move(fontReadyCallback);
      // A moved-from std::function has an unspecified state, so it is emptied explicitly; this way
      // the callback runs at most once.
      fontReadyCallback = nullptr;
      callback(it->second);
    }
  }
  const auto field = bmTextField;
  // Immediate updates are off while the settings change, so they are laid out together rather than
  // one by one.
  field->set_updateImmediately(false);
  field->set_maxWidth(_maxWidth);
  field->set_textColor(_color);
  field->set_useTextColor(true);
  field->set_size(_size);
  updateBorderStyle();
  field->set_text(get_text());
  // Applies the pending layout once, so that the text's size is known below.
  field->set_updateImmediately(true);
  field->set_updateImmediately(false);
  // An auto-sized label takes its size from the text just measured. Otherwise the label's own size
  // is imposed on the field, and wrapping is turned on if a maximum width is set.
  if (_autoSize) {
    _width = field->textWidth();
    _height = field->textHeight();
    if (field->tilemap) {
      field->tilemap->set_width(_width);
      field->tilemap->set_height(_height);
    }
  } else {
    if (field->tilemap) {
      field->tilemap->set_width(_width);
      field->tilemap->set_height(_height);
    }
    if (_maxWidth > 0) field->set_wordWrap(true);
    field->set_autoSize(false);
    field->set_width(_width);
    field->set_height(_height);
  }
  field->set_updateImmediately(true);

  // The field is shifted left of the label's origin, so the label's x marks the text's left edge,
  // centre or right edge. A width of 101 gives -50 for "center" (50.5 cut to a whole pixel) and
  // -101 for "right". An unknown alignment leaves x alone.
  if (_textAlign == "center") {
    field->set_x(-std::trunc(get_width() / 2));
  } else if (_textAlign == "left") {
    field->set_x(0);
  } else if (_textAlign == "right") {
    field->set_x(-std::trunc(get_width()));
  }
}

// Without a field this does nothing, so the border setters can be called before the font is there;
// draw() applies the stored values later.
void BitmapLabel::updateBorderStyle() {
  if (!bmTextField) return;
  bmTextField->setBorderStyle(_borderStyle, _borderColor, _borderSize, 1);
}

// The listeners are bound to this label, and a loader may outlive the pointer dropped here, so
// they are removed before the reset. Removal relies on a listener made anew from the same object
// and method matching the one added.
void BitmapLabel::dropLoaders() {
  if (assetLoader)
    assetLoader->removeEventListener(util::AssetLoader::LOAD_COMPLETE, Listener::method(this, &BitmapLabel::loadFontDef));
  if (fontDefLoader) {
    fontDefLoader->removeEventListener(Event::COMPLETE, Listener::method(this, &BitmapLabel::fontDefLoadHandler));
    fontDefLoader->removeEventListener(platform::net::IOErrorEvent::IO_ERROR,
                                       Listener::method(this, &BitmapLabel::errorHandler));
    fontDefLoader->removeEventListener(platform::net::SecurityErrorEvent::SECURITY_ERROR,
                                       Listener::method(this, &BitmapLabel::errorHandler));
  }
  assetLoader.reset();
  fontDefLoader.reset();
}

void BitmapLabel::cleanup() {
  dropLoaders();
  releaseTextField();
  cleaned_ = true;
}

std::string BitmapLabel::toString() const { return "[BitmapLabel](" + _fontName + "):" + get_text(); }

std::string BitmapLabel::get_borderStyle() const {
  switch (_borderStyle) {
    case bitmapFont::TextBorderStyle::SHADOW:
      return BORDER_STYLE_SHADOW;
    case bitmapFont::TextBorderStyle::OUTLINE:
      return BORDER_STYLE_OUTLINE;
    default:
      return BORDER_STYLE_NONE;
  }
}

// An unknown name counts as no border. The argument is returned as given, while get_borderStyle
// reports the style actually stored.
std::string BitmapLabel::set_borderStyle(const std::string& s) {
  auto style = bitmapFont::TextBorderStyle::NONE;
  if (s == BORDER_STYLE_OUTLINE) {
    style = bitmapFont::TextBorderStyle::OUTLINE;
  } else if (s == BORDER_STYLE_SHADOW) {
    style = bitmapFont::TextBorderStyle::SHADOW;
  }
  if (style == _borderStyle) return s;
  _borderStyle = style;
  updateBorderStyle();
  invalidate();
  return s;
}

std::uint32_t BitmapLabel::set_color(std::uint32_t c) {
  if (c == _color) return c;
  _color = c;
  if (bmTextField) bmTextField->set_textColor(c);
  // Stored with full alpha: after set_color(0x00FF00) get_color returns 0xFF00FF00, and draw()
  // passes that value to the field.
  _color |= 0xFF000000u;
  invalidate();
  return c;
}

std::uint32_t BitmapLabel::set_borderColor(std::uint32_t c) {
  if (c == _borderColor) return c;
  _borderColor = c;
  updateBorderStyle();
  invalidate();
  return c;
}

std::string BitmapLabel::set_textAlign(const std::string& a) {
  if (a == _textAlign) return a;
  _textAlign = a;
  invalidate();
  return a;
}

// Draws at once instead of invalidating, as set_size does, so with the font cached an auto-sized
// label's new measurements are stored when the call returns.
std::int32_t BitmapLabel::set_maxWidth(std::int32_t w) {
  _maxWidth = w;
  if (bmTextField) bmTextField->set_maxWidth(w);
  draw();
  return _maxWidth;
}

double BitmapLabel::set_size(double s) {
  _size = s;
  if (bmTextField) bmTextField->set_size(s);
  draw();
  return _size;
}

double BitmapLabel::set_borderSize(double s) {
  _borderSize = s;
  if (bmTextField) updateBorderStyle();
  return _borderSize;
}

void BitmapLabel::setSize(double w, double h) { Label::setSize(w, h); }

// An auto-sized label asks its field directly, so the result does not wait for draw() to copy it
// into _width. With no field yet the stored width is returned.
double BitmapLabel::get_width() const {
  if (bmTextField && _autoSize) return bmTextField->textWidth();
  return _width;
}

double BitmapLabel::get_height() const {
  if (bmTextField && _autoSize) return bmTextField->textHeight();
  return _height;
}

}  // namespace ui
