#pragma once
// A sprite that lays a text out in a bitmap font and draws every glyph as one tile of the font's tile
// set, with optional shadow or outline copies behind, tints and glyph-by-glyph fades. Setters only
// record what changed; the update chain runs at once while `updateImmediately` is on, so callers that
// change several properties turn it off and on again. Many fields may share one tile map (each keeps
// its own pair of containers in it and is placed with `move`).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bitmapFont/TextBorderStyle.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/events/Subscription.hpp"
#include "platform/geom/ColorTransform.hpp"
#include "platform/geom/Point.hpp"
#include "platform/geom/Rectangle.hpp"

namespace platform::display {
class Tilemap;
class TileContainer;
}  // namespace platform::display

namespace bitmapFont {

class BitmapFont;

class BitmapTextField : public platform::display::Sprite {
 public:
  using FontPtr = std::shared_ptr<BitmapFont>;
  using TilemapPtr = std::shared_ptr<platform::display::Tilemap>;

  // Builds, lays out and draws at once. No font: the built-in one. No tile map: the font's own, which
  // the field does not add to itself; a tile map given becomes the field's child when
  // `addTilemapAsChild`. (The original's ignored argument after the text is not kept.)
  static std::shared_ptr<BitmapTextField> create(const FontPtr& font = nullptr, const std::string& text = "",
                                                 bool smoothing = false, const TilemapPtr& tilemap = nullptr,
                                                 bool addTilemapAsChild = true);
  BitmapTextField();  // use create()
  ~BitmapTextField() override;

  // --- properties (each setter compares, flags, then runs checkImmediateChanges) ---
  const FontPtr& get_font() const { return font; }
  void set_font(const FontPtr& value);  // null ignored
  const std::optional<std::string>& get_text() const { return text; }
  void set_text(std::optional<std::string_view> value);  // null ignored
  const std::string& get_alignment() const { return alignment; }
  void set_alignment(const std::string& value);
  std::int32_t get_lineSpacing() const { return lineSpacing; }
  void set_lineSpacing(std::int32_t value);
  std::int32_t get_letterSpacing() const { return letterSpacing; }
  void set_letterSpacing(std::int32_t value);
  bool get_autoUpperCase() const { return autoUpperCase; }
  void set_autoUpperCase(bool value);
  bool get_wordWrap() const { return wordWrap; }
  void set_wordWrap(bool value);
  bool get_wrapByWord() const { return wrapByWord; }
  void set_wrapByWord(bool value);
  void set_autoSize(bool value);
  std::int32_t get_padding() const { return padding; }
  void set_padding(std::int32_t value);
  double get_size() const { return size; }
  void set_size(double value);  // absolute value taken
  std::int32_t get_maxWidth() const { return maxWidth; }
  void set_maxWidth(std::int32_t value);
  std::int32_t get_numSpacesInTab() const { return numSpacesInTab; }
  void set_numSpacesInTab(std::int32_t value);  // <= 0 ignored
  bool get_multiLine() const { return multiLine; }
  void set_multiLine(bool value);
  std::uint32_t get_textColor() const { return textColor; }
  void set_textColor(std::uint32_t value);
  bool get_useTextColor() const { return useTextColor; }
  void set_useTextColor(bool value);
  TextBorderStyle get_borderStyle() const { return borderStyle; }
  void set_borderStyle(TextBorderStyle value);
  std::uint32_t get_borderColor() const { return borderColor; }
  void set_borderColor(std::uint32_t value);
  double get_borderSize() const { return borderSize; }
  void set_borderSize(double value);
  double get_borderQuality() const { return borderQuality; }
  void set_borderQuality(double value);  // clamped to 0..1
  bool get_background() const { return background; }
  void set_background(bool value);
  std::int32_t get_backgroundColor() const { return backgroundColor; }
  void set_backgroundColor(std::int32_t value);
  bool get_smoothing() const { return smoothing; }
  void set_smoothing(bool value);
  bool get_updateImmediately() const { return updateImmediately; }
  void set_updateImmediately(bool value);  // turning it on runs the chain

  // Truncated, at least 1; sets the layout box, never scales the sprite.
  double set_width(double value) override;

  // --- the update chain ---
  void checkPendingChanges();
  void checkImmediateChanges();
  void forceGraphicUpdate();
  void updateTextGlyphs();
  void updateBorderGlyphs();
  void updateText();
  void updateGraphic();

  // --- measuring ---
  double textWidth();  // rebuilds _linesWidth
  double textHeight() const;
  double lineHeight() const;
  std::int32_t numLines() const { return static_cast<std::int32_t>(_lines.size()); }
  double getStringWidth(std::string_view s) const;
  double getLineWidth(std::int32_t index) const;
  void computeTextSize();

  // --- drawing ---
  void setBorderStyle(TextBorderStyle style, std::uint32_t color = 0xFFFFFFFF, double size = 1, double quality = 1);
  // Places both containers at (x, y) inside the tile map; the sprite does not move.
  void move(std::int32_t x, std::int32_t y);
  void updateAlpha(double alpha);
  void fadeIn(double step);
  void fadeOut(double step);
  // Whether a fade is running (its stage listener registered).
  bool fading() const { return fadeListening_; }
  // Releases the containers and stops a running fade; the field is not used again.
  void dispose();
  bool isDisposed() const { return disposed_; }

  // Public as the original's fields are: other parts read them (screenshots, captions).
  FontPtr font;
  std::optional<std::string> text = std::string();
  std::vector<std::string> _lines;
  std::vector<double> _linesWidth;
  std::string alignment = "left";
  std::int32_t lineSpacing = 0;
  std::int32_t letterSpacing = 0;
  bool autoUpperCase = false;
  bool wordWrap = true;
  bool wrapByWord = true;
  bool _autoSize = true;
  std::int32_t padding = 0;
  std::int32_t numSpacesInTab = 4;
  std::uint32_t textColor = 0xFFFFFFFF;
  std::optional<platform::geom::ColorTransform> textColorXform;
  bool useTextColor = false;
  TextBorderStyle borderStyle = TextBorderStyle::NONE;
  std::uint32_t borderColor = 0xFF000000;
  std::optional<platform::geom::ColorTransform> borderColorXform;
  double borderSize = 1;
  double borderQuality = 0;
  platform::geom::Point shadowOffset{1, 1};
  bool background = false;
  std::int32_t backgroundColor = 0;
  bool multiLine = true;
  double size = 1;
  std::int32_t maxWidth = 0;
  bool smoothing = false;
  bool updateImmediately = true;
  bool _pendingTextChange = true;
  bool _pendingGraphicChange = true;
  bool _pendingTextGlyphsChange = true;
  bool _pendingBorderGlyphsChange = false;
  std::int32_t _fieldWidth = 1;
  std::int32_t _fieldHeight = 1;
  double fadeIncr = 0;
  std::shared_ptr<platform::display::TileContainer> glyphTileContainer;
  std::shared_ptr<platform::display::TileContainer> borderTileContainer;
  platform::geom::Point offset{0, 0};
  platform::geom::Rectangle bounds{0, 0, 1, 1};
  TilemapPtr tilemap;

 private:
  using Pieces = std::vector<std::string_view>;

  // What a setter's change asks the chain to do again.
  enum Pending : unsigned { kNone = 0, kText = 1, kGraphic = 2, kTextGlyphs = 4, kBorderGlyphs = 8 };
  template <class T>
  void change(T& field, const T& value, unsigned pending);
  void raise(unsigned pending);

  // Breaking width of one character (unrounded) and where every line starts.
  double breakWidth(char32_t code) const;
  double startOffset() const;
  // The layout works on views into `laidOut_`; `_lines` is filled from them once, at the end.
  void cutLines();
  void wrap();
  void splitLineIntoWords(std::string_view line, Pieces& words) const;
  void wrapPieces(const Pieces& words, Pieces& lines, bool byCharacter) const;
  void useFontTileset();
  // Draws the tiles of one line into a container from index `next` on, left to right.
  void renderLine(std::string_view line, const std::optional<platform::geom::ColorTransform>& xform,
                  std::int32_t startX, std::int32_t startY, platform::display::TileContainer& container,
                  std::size_t& next);
  void placeTile(platform::display::TileContainer& container, std::size_t& next, std::int32_t id, double x, double y,
                 const std::optional<platform::geom::ColorTransform>& xform);
  void startFade(double alpha, double increment);
  void fadeStep();
  void stopFade();

  // Reused by every layout, so a steady-state redraw allocates no line buffers.
  std::string laidOut_;
  Pieces lineViews_;
  Pieces wrapped_;
  Pieces words_;

  bool fadeListening_ = false;
  bool disposed_ = false;
  platform::events::Subscription fadeSubscription_;
};

using BitmapTextFieldPtr = std::shared_ptr<BitmapTextField>;

}  // namespace bitmapFont
