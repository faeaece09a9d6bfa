#pragma once
// Fonts for the bitmap label's tests: made in code and put straight into the label's cache, or packaged
// from the definitions under tests/fixtures/fonts/ in a temporary asset library whose configuration
// points the asset server at a local test server.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "base/Config.hpp"
#include "base/bitmapFont/BitmapFont.hpp"
#include "platform/assets/Assets.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/geom/Rectangle.hpp"
#include "support/TestServer.hpp"
#include "widgets/AssetLoader.hpp"
#include "widgets/BitmapLabel.hpp"

namespace labeltest {

// Every capital letter 10 wide (its image 8), except B, whose image is 11 wide: "AAAB" measures 41.
// Space 4, line height 12.
inline std::shared_ptr<bitmapFont::BitmapFont> cacheFont(const std::string& name) {
  auto page = std::make_shared<platform::display::BitmapData>(26 * 12, 12, true, 0xFFFFFFFF);
  auto font = bitmapFont::BitmapFont::create(name, page);
  font->lineHeight = 12;
  font->size = 12;
  font->spaceWidth = 4;
  for (int code = 'A'; code <= 'Z'; ++code) {
    const double width = code == 'B' ? 11 : 8;
    font->addGlyphFrame(code, platform::geom::Rectangle((code - 'A') * 12, 0, width, 10), 0, 0, 10);
  }
  ui::BitmapLabel::fontCache[name] = font;
  return font;
}

inline std::string pngBytes(int width, int height) {
  const platform::display::BitmapData picture(width, height, true, 0xFFFFFFFF);
  const auto bytes = picture.encode(platform::geom::Rectangle(0, 0, width, height));
  return std::string(bytes.begin(), bytes.end());
}

inline std::string fixture(const std::string& file) {
  std::ifstream in(std::string(MOBRA_FIXTURES "/fonts/") + file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A packaged library of fonts, named as the label names them for the given asset server.
class FontLibrary {
 public:
  explicit FontLibrary(std::string assetURL) : assetURL_(std::move(assetURL)) {
    std::string pattern = (std::filesystem::temp_directory_path() / "mobra-fonts-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    add("assets/config/config.txt", "<config><assetURL>" + assetURL_ + "</assetURL></config>", "TEXT");
  }
  ~FontLibrary() {
    platform::assets::Assets::reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  // The page image of font `name` (any bytes: a page that is not a picture is packaged all the same).
  FontLibrary& page(const std::string& name, const std::string& bytes) {
    return add(util::AssetLoader::packagedId(ui::BitmapLabel::fontPath(name, "png")), bytes, "IMAGE");
  }
  FontLibrary& page(const std::string& name, int width, int height) { return page(name, pngBytes(width, height)); }
  FontLibrary& definition(const std::string& name, const std::string& text) {
    return add(ui::BitmapLabel::packagedDefinitionId(assetURL_ + ui::BitmapLabel::fontPath(name, "xml")), text, "TEXT");
  }

  // Writes the manifest, points the library at it and reads its configuration.
  bool install() {
    std::filesystem::create_directories(std::filesystem::path(root_) / "manifest");
    std::ofstream(std::filesystem::path(root_) / "manifest/default.json") << R"({"assets":[)" + entries_ + "]}";
    if (!platform::assets::Assets::init(root_)) return false;
    std::make_shared<util::Config>()->load();
    return util::Config::getKey("assetURL") == assetURL_;
  }

 private:
  FontLibrary& add(const std::string& id, const std::string& bytes, const char* type) {
    const auto path = std::filesystem::path(root_) / id;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    if (!entries_.empty()) entries_ += ",";
    entries_ += R"({"id":")" + id + R"(","path":")" + id + R"(","type":")" + type + R"("})";
    return *this;
  }

  std::string assetURL_;
  std::string root_;
  std::string entries_;
};

}  // namespace labeltest
