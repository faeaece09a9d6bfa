#pragma once
// The widget kit's label drawn with a bitmap font. The first label that needs a font loads its page image
// and AngelCode definition (from the packaged library in an export, else from the asset server), builds
// the font and keeps it in `fontCache` for the whole run; later labels of that font take it from there.
// Window titles, button captions and the in-game Label block draw their text through it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/bitmapFont/TextBorderStyle.hpp"
#include "widgets/components/Label.hpp"

namespace bitmapFont {
class BitmapFont;
class BitmapTextField;
}  // namespace bitmapFont
namespace platform::display {
class Tilemap;
}
namespace platform::events {
class Event;
}
namespace platform::net {
class URLLoader;
}
namespace util {
class AssetLoader;
}

namespace ui {

class BitmapLabel : public com::corvix::components::Label {
 public:
  using FontPtr = std::shared_ptr<bitmapFont::BitmapFont>;
  using FontReady = std::function<void(const FontPtr&)>;

  static constexpr const char* BORDER_STYLE_NONE = "None";
  static constexpr const char* BORDER_STYLE_OUTLINE = "Outline";
  static constexpr const char* BORDER_STYLE_SHADOW = "Shadow";
  static constexpr const char* FONT_LOADED = "fontLoaded";
  // Every font a label has built, by name; read also by the profiler, the level and block captions.
  static std::map<std::string, FontPtr> fontCache;

  // No font name: the theme's bitmap font. Size above 0 overrides the theme's text scale.
  static std::shared_ptr<BitmapLabel> create(
      const std::shared_ptr<platform::display::DisplayObjectContainer>& parent = nullptr, double xpos = 0,
      double ypos = 0, const std::string& text = "", FontReady fontReadyCallback = nullptr, bool sharedTilemap = true,
      const std::optional<std::string>& fontName = std::nullopt, double size = 0);
  BitmapLabel(const std::string& text, FontReady fontReadyCallback, bool sharedTilemap,
              const std::optional<std::string>& fontName, double size);  // use create()
  ~BitmapLabel() override;

  // "/fonts/" + name + "/" + name + "." + extension.
  static std::string fontPath(const std::string& name, const std::string& extension);
  // The packaged text asset that stands for a definition URL: "assets/" + MD5(url) + ".xml".
  static std::string packagedDefinitionId(const std::string& url);
  // The definition's URL: the configuration's asset server, then fontPath(name, "xml").
  static std::string definitionUrl(const std::string& name);

  const std::string& get_fontName() const { return _fontName; }
  std::string set_fontName(const std::string& name);
  std::uint32_t get_color() const { return _color; }
  std::uint32_t set_color(std::uint32_t c);
  std::string get_borderStyle() const;
  std::string set_borderStyle(const std::string& s);
  std::uint32_t get_borderColor() const { return _borderColor; }
  std::uint32_t set_borderColor(std::uint32_t c);
  double get_size() const { return _size; }
  double set_size(double s);
  double get_borderSize() const { return _borderSize; }
  double set_borderSize(double s);
  const std::string& get_textAlign() const { return _textAlign; }
  std::string set_textAlign(const std::string& a);
  std::int32_t get_maxWidth() const { return _maxWidth; }
  std::int32_t set_maxWidth(std::int32_t w);

  double get_width() const override;
  double get_height() const override;
  void setSize(double w, double h) override;
  void draw() override;
  // Stops a pending load and releases the text field; the label stays in the display list.
  void cleanup();
  std::string toString() const;
  bool isLoading() const { return loading; }

  void loadFontDef(platform::events::Event& event);
  void fontDefLoadHandler(platform::events::Event& event);
  // A definition or page that did not come: traced, and the label free to load another font.
  void errorHandler(platform::events::Event& event);
  // Builds the font from a definition text; a definition it cannot read is traced and not cached.
  // Whether a font was built.
  // `source`: the definition's file or address, for the traces.
  bool buildFont(const std::string& definition, const std::string& source);
  void updateBorderStyle();

  std::shared_ptr<bitmapFont::BitmapTextField> bmTextField;
  std::shared_ptr<platform::display::Tilemap> tilemap;
  FontReady fontReadyCallback;
  bool sharedTilemap = true;

 protected:
  void addChildren() override;

 private:
  // The tile map and text field on a font (the field not yet a child).
  void makeTextField(const FontPtr& font);
  // Disposes the text field and takes it out of the children.
  void releaseTextField();
  // Ends a load that will not build a font.
  void abandonLoad();
  void dropLoaders();

  std::string _fontName;
  std::string _textAlign = "left";
  std::uint32_t _borderColor = 0xFFFFFF;
  bitmapFont::TextBorderStyle _borderStyle = bitmapFont::TextBorderStyle::NONE;
  double _size = 1;
  double _borderSize = 1.0;
  std::shared_ptr<util::AssetLoader> assetLoader;
  std::shared_ptr<platform::net::URLLoader> fontDefLoader;
  bool loading = false;
  std::uint32_t _color = 0;
  std::int32_t _maxWidth = 0;
  // Set by cleanup: a label still queued for a redraw draws nothing.
  bool cleaned_ = false;
};

}  // namespace ui
