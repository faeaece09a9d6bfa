/*
 * Tests how a bitmap label gets a font that is not yet cached: page and definition from a packaged
 * asset library, or the definition fetched from a local test server. The fixture tests register
 * pages, definitions and routes first, library.install() then writes the manifest and loads the
 * configuration, and only after that does a label change its font. Results are read from
 * isLoading(), the traces, the static BitmapLabel::fontCache and the glyph tiles present after
 * Component::drawAll().
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <pugixml.hpp>

#include "base/bitmapFont/BitmapFont.hpp"
#include "base/bitmapFont/BitmapTextField.hpp"
#include "net/NetTestSupport.hpp"
#include "platform/assets/Assets.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/TileContainer.hpp"
#include "platform/events/Listener.hpp"
#include "platform/system/Hash.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/AssetLoader.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/BitmapLabelTestSupport.hpp"

namespace bitmap_label_load_test {

using com::corvix::components::Component;
using platform::system::TraceCapture;
using ui::BitmapLabel;

// Gives 0 both for a label with no field and for a field with no tile container, so it can be
// asked about a label whose font never arrived.
int glyphTiles(const BitmapLabel& l) {
  if (!l.bmTextField || !l.bmTextField->glyphTileContainer) return 0;
  return l.bmTextField->glyphTileContainer->get_numTiles();
}

class BitmapLabelLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.fallback([](const nettest::Request&) { return nettest::Response{404, "missing", {}}; });
    // The font every test falls back on, packaged whole.
    library.page("good", 32, 16).definition("good", labeltest::fixture("good.xml"));
  }

  // A label on a font made in code, listened to for "fontLoaded".
  std::shared_ptr<BitmapLabel> label(const std::string& text) {
    // The start font goes into the cache before the label is made, so the label begins with a font
    // and the load under test is the one a later set_fontName starts.
    labeltest::cacheFont("start");
    auto l = BitmapLabel::create(nullptr, 0, 0, text, nullptr, false, std::string("start"), 1);
    l->addEventListener(BitmapLabel::FONT_LOADED, platform::events::Listener([this](platform::events::Event&) { ++fontLoaded; }));
    return l;
  }

  // A later font change works and shows the text.
  void showsGoodFont(BitmapLabel& l) {
    // A label that is still loading ignores a new font name, so this also proves that the earlier
    // load has ended. The good font is packaged whole, so it is ready when set_fontName returns.
    l.set_fontName("good");
    EXPECT_FALSE(l.isLoading());
    Component::drawAll();
    EXPECT_EQ(glyphTiles(l), 2) << "O and K";
  }

  // The server is declared before the library because the library's initializer asks it for its
  // url. Destruction runs the other way: the library resets the assets and deletes its directory
  // while the server still exists.
  nettest::TestServer server;
  labeltest::FontLibrary library{server.url("")};
  int fontLoaded = 0;
};

TEST_F(BitmapLabelLoadTest, PackagedDefinitionBuildsTheFontWithNoRequestAndNoEvent) {
  ASSERT_TRUE(library.install());
  auto l = label("OK");
  TraceCapture cap;
  l->set_fontName("good");
  EXPECT_FALSE(l->isLoading());
  ASSERT_TRUE(BitmapLabel::fontCache.count("good"));
  EXPECT_EQ(fontLoaded, 0);
  const std::string url = server.url("/fonts/good/good.xml");
  EXPECT_EQ(BitmapLabel::definitionUrl("good"), url);
  EXPECT_TRUE(cap.contains("font for new fontname not cached:good"));
  // The packaged copy is looked up by the MD5 of the full url, server part included, so the
  // definition must be packaged under the same asset url that the configuration gives.
  EXPECT_TRUE(cap.contains("check cache :" + platform::system::md5Hex(url) + ".xml for url:" + url));
  const auto lines = cap.messages();
  const auto hit = std::find_if(lines.begin(), lines.end(),
                                [](const std::string& m) { return m.rfind("font xml cache hit:<?xml", 0) == 0; });
  ASSERT_NE(hit, lines.end());
  EXPECT_LT(hit->size(), 100u) << "the definition is not traced whole";
  EXPECT_TRUE(cap.contains("font init complete:good"));

  Component::drawAll();
  EXPECT_EQ(glyphTiles(*l), 2);
  // A second label of the font takes it from the cache.
  auto again = BitmapLabel::create(nullptr, 0, 0, "K", nullptr, false, std::string("good"), 1);
  EXPECT_TRUE(again->bmTextField);
  EXPECT_EQ(again->bmTextField->get_font(), BitmapLabel::fontCache["good"]);

  ASSERT_TRUE(nettest::drain(server));
  // No path but /drained is accepted, so a single request for the font's page or definition fails
  // the test.
  for (const auto& r : server.requests()) EXPECT_EQ(r.path, "/drained");
}

TEST_F(BitmapLabelLoadTest, NetworkDefinitionIsFetchedThenAnnounced) {
  // Only the page is packaged; the definition exists only as a server route, so the label has to
  // wait for it.
  library.page("remote", 32, 16);
  server.route("/fonts/remote/remote.xml", [](const nettest::Request&) {
    return nettest::Response{200, labeltest::fixture("good.xml"), {}};
  });
  ASSERT_TRUE(library.install());
  auto l = label("OK");
  TraceCapture cap;
  l->set_fontName("remote");
  EXPECT_TRUE(l->isLoading());
  EXPECT_TRUE(cap.contains("font xml cache miss:"));
  EXPECT_TRUE(cap.contains("font image loaded, loading font XML:" + server.url("/fonts/remote/remote.xml")));

  // While loading: other fonts are ignored, and a redraw only says why it draws nothing.
  EXPECT_EQ(l->set_fontName("good"), "good");
  // The setter returns the name it was given even when it ignores it, so only the getter shows
  // that the label still waits for remote.
  EXPECT_EQ(l->get_fontName(), "remote");
  EXPECT_FALSE(cap.contains("not cached:good"));
  Component::drawAll();
  EXPECT_TRUE(cap.contains("cannot draw: no font cached for bitmap font:remote this:[BitmapLabel](remote):OK"));
  EXPECT_FALSE(l->bmTextField);

  ASSERT_TRUE(nettest::pumpUntil([&] { return fontLoaded > 0; }));
  EXPECT_FALSE(l->isLoading());
  EXPECT_TRUE(cap.contains("font load complete, initializing bitmap font"));
  Component::drawAll();
  EXPECT_EQ(glyphTiles(*l), 2);
  EXPECT_EQ(fontLoaded, 1);
  EXPECT_EQ(server.count("/fonts/remote/remote.xml"), 1);
}

TEST_F(BitmapLabelLoadTest, LoadThatFailsIsTracedAndFreesTheLabel) {
  struct Case {
    const char* font;
    const char* trace;
  };
  library.page("nodefinition", 32, 16);                            // its definition: 404
  library.page("garbled", 32, 16);                                 // its definition arrives, unreadable
  library.definition("nopage", labeltest::fixture("nopage.xml"));  // its page: 404
  server.route("/fonts/garbled/garbled.xml", [](const nettest::Request&) {
    return nettest::Response{200, labeltest::fixture("notxml.xml"), {}};
  });
  ASSERT_TRUE(library.install());
  for (const Case& c : {Case{"nodefinition", "ERROR: unable to load font XML:[IOErrorEvent"},
                        Case{"garbled", "ERROR: font definition of garbled is not XML"},
                        Case{"nopage", "ERROR: unable to load font image:/fonts/nopage/nopage.png"}}) {
    TraceCapture cap;
    auto l = label("OK");
    l->set_fontName(c.font);
    // A failed load sends no fontLoaded event, so the wait ends on isLoading() instead.
    ASSERT_TRUE(nettest::pumpUntil([&] { return !l->isLoading(); })) << c.font;
    EXPECT_TRUE(cap.contains(c.trace)) << c.font;
    EXPECT_FALSE(BitmapLabel::fontCache.count(c.font));
    EXPECT_FALSE(bitmapFont::BitmapFont::get(c.font)) << "no font over the placeholder";
    EXPECT_EQ(fontLoaded, 0) << "no font, no announcement";
    showsGoodFont(*l);
  }
}

TEST_F(BitmapLabelLoadTest, BadPackagedDefinitionLeavesTheLabelEmpty) {
  struct Case {
    const char* font;
    std::string page;
    const char* trace;
  };
  const Case cases[] = {
      {"notxml", labeltest::pngBytes(32, 16), "ERROR: font definition of notxml is not XML"},
      {"noid", labeltest::pngBytes(32, 16), "Invalid font xml data!"},
      // A page that is not a picture: the loader hands out its 32 x 32 stand-in, which none of the
      // definition's rectangles fits.
      {"offpage", "not a picture", "bitmap font \"offpage\": dropped 3 glyphs off its 32 x 32 page"},
  };
  // All three fonts have both parts packaged, so what fails is their content, and the load is over
  // when set_fontName returns.
  for (const auto& c : cases) library.page(c.font, c.page).definition(c.font, labeltest::fixture(std::string(c.font) + ".xml"));
  ASSERT_TRUE(library.install());
  for (const auto& c : cases) {
    TraceCapture cap;
    auto l = label("OK");
    l->set_fontName(c.font);
    EXPECT_FALSE(l->isLoading()) << c.font;
    EXPECT_TRUE(cap.contains(c.trace)) << c.font;
    Component::drawAll();
    EXPECT_EQ(glyphTiles(*l), 0) << c.font;
    showsGoodFont(*l);
  }
  // The half-read font is not left in the fonts' own cache under its face.
  EXPECT_FALSE(bitmapFont::BitmapFont::get("noid"));
  // Nor is the page disposed: the asset library still hands out the same shared copy.
  const auto page = platform::assets::Assets::getBitmapData(util::AssetLoader::packagedId(BitmapLabel::fontPath("noid", "png")));
  ASSERT_TRUE(page);
  EXPECT_FALSE(page->isDisposed());
  EXPECT_FALSE(BitmapLabel::fontCache.count("noid"));
  EXPECT_FALSE(BitmapLabel::fontCache.count("notxml"));
}

// Every font the build packages with the game: a label takes page and definition from the package at once,
// and no glyph reaches below the line the definition gives.
TEST(BitmapLabelGameFontsTest, EveryPackagedFontBuildsWithNoRequestAndNoEvent) {
  ASSERT_TRUE(platform::assets::Assets::init(MOBRA_BUILD_DIR));
  {
    TraceCapture quiet;
    // Definition urls begin with the configured asset url, so the configuration has to be loaded
    // after the assets are set up and before the loop asks for definitionUrl.
    std::make_shared<util::Config>()->load();
  }
  labeltest::cacheFont("start");
  int fonts = 0;
  for (const auto& id : platform::assets::Assets::list(platform::assets::AssetType::TEXT)) {
    if (!id.ends_with(".xml")) continue;
    pugi::xml_document doc;
    // A text that cannot be had becomes an empty string, which pugixml does not accept as a
    // document, so the assertion stops at that id.
    ASSERT_TRUE(doc.load_string(platform::assets::Assets::getText(id).value_or("").c_str())) << id;
    const std::string name = doc.document_element().child("info").attribute("face").as_string();
    // The label finds a definition by font name alone, so the face written in the file has to lead
    // back to the id the file is packaged under.
    ASSERT_EQ(BitmapLabel::packagedDefinitionId(BitmapLabel::definitionUrl(name)), id);
    ++fonts;
    auto l = BitmapLabel::create(nullptr, 0, 0, "COINS 2", nullptr, false, std::string("start"), 1);
    int loaded = 0;
    l->addEventListener(BitmapLabel::FONT_LOADED, platform::events::Listener([&](platform::events::Event&) { ++loaded; }));
    TraceCapture cap;
    l->set_fontName(name);
    EXPECT_FALSE(l->isLoading()) << name;
    EXPECT_TRUE(cap.contains("font xml cache hit:<")) << name;
    EXPECT_FALSE(cap.contains("loading font XML")) << name;
    EXPECT_FALSE(cap.contains("dropped")) << name;
    EXPECT_EQ(loaded, 0) << name;
    ASSERT_TRUE(BitmapLabel::fontCache.count(name)) << name;
    EXPECT_EQ(BitmapLabel::fontCache[name]->lineHeight, doc.document_element().child("common").attribute("lineHeight").as_int())
        << name;
    Component::drawAll();
    // "COINS 2" has seven characters; the space gets no tile, which leaves six.
    EXPECT_EQ(glyphTiles(*l), 6) << name;
    EXPECT_EQ(l->toString(), "[BitmapLabel](" + name + "):COINS 2");
  }
  // The exact count keeps the loop from passing on an empty list, and has to be changed whenever a
  // font is added to or removed from the package.
  EXPECT_EQ(fonts, 101);
}

}  // namespace bitmap_label_load_test
