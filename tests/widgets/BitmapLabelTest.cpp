/*
 * Tests a bitmap label on fonts that labeltest::cacheFont makes in code and puts in the cache, so
 * no font is loaded. A test makes a label, changes its settings and reads its bmTextField, often
 * on both sides of Component::drawAll(). Border settings, size and maximum width reach the field
 * at once, while the opaque text colour, alignment and a replacement field wait for the next draw.
 * Caching a font again under the same name replaces the entry, so tests can share the name t.
 */
#include <gtest/gtest.h>

#include "base/bitmapFont/BitmapTextField.hpp"
#include "platform/display/TileContainer.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/BitmapLabelTestSupport.hpp"
#include "widgets/components/Style.hpp"

namespace bitmap_label_test {

using com::corvix::components::Component;
using com::corvix::components::Style;
using platform::system::TraceCapture;
using ui::BitmapLabel;

// Makes a label with no parent that does not ask to share the font's tile map; ready is called for
// a field built later, not for the one made with the label.
std::shared_ptr<BitmapLabel> label(const std::string& font, const std::string& text, double size = 1,
                                   BitmapLabel::FontReady ready = nullptr) {
  return BitmapLabel::create(nullptr, 0, 0, text, std::move(ready), false, font, size);
}

int glyphTiles(const BitmapLabel& l) {
  if (!l.bmTextField || !l.bmTextField->glyphTileContainer) return 0;
  return l.bmTextField->glyphTileContainer->get_numTiles();
}

TEST(BitmapLabelTest, CachedFontGivesTheFieldAtOnceAndDescribesItself) {
  const auto font = labeltest::cacheFont("din_ui-2x");
  auto l = label("din_ui-2x", "OK");
  ASSERT_TRUE(l->bmTextField) << "a cached font's field is made with the label";
  EXPECT_EQ(l->bmTextField->get_parent(), l);
  // A tile map of its own on the font's tile set; sharing takes the font's.
  ASSERT_TRUE(l->tilemap);
  EXPECT_NE(l->tilemap, font->tilemap);
  EXPECT_EQ(l->tilemap->get_tileset(), font->tileset);
  auto shared = BitmapLabel::create(nullptr, 0, 0, "OK", nullptr, true, std::string("din_ui-2x"), 1);
  EXPECT_EQ(shared->tilemap, font->tilemap);
  // A second sharing label while the first shows the font's map: one of its own, so both texts draw where
  // their labels are.
  auto second = BitmapLabel::create(nullptr, 0, 0, "KO", nullptr, true, std::string("din_ui-2x"), 1);
  EXPECT_NE(second->tilemap, font->tilemap);
  EXPECT_EQ(second->tilemap->get_tileset(), font->tileset);
  EXPECT_TRUE(second->contains(second->tilemap));
  EXPECT_TRUE(shared->contains(font->tilemap));
  EXPECT_EQ(glyphTiles(*second), 2);
  EXPECT_FALSE(l->isLoading());
  EXPECT_EQ(l->toString(), "[BitmapLabel](din_ui-2x):OK");
  EXPECT_EQ(BitmapLabel::fontPath("din_ui-2x", "png"), "/fonts/din_ui-2x/din_ui-2x.png");

  TraceCapture cap;
  l->set_fontName("din_ui-2x");  // the current, cached name
  EXPECT_TRUE(l->bmTextField && !l->bmTextField->isDisposed());
  EXPECT_FALSE(cap.contains("not cached"));
}

TEST(BitmapLabelTest, ColourTakesFullAlphaAfterHandingTheFieldTheColourAsGiven) {
  labeltest::cacheFont("t");
  auto l = label("t", "A");
  Component::drawAll();
  EXPECT_EQ(l->set_color(0x336699), 0x336699u);
  // The label adds full alpha to what it stores, 0x336699 becoming 0xFF336699, while the field
  // keeps the plain value until the next draw passes on the stored one.
  EXPECT_EQ(l->get_color(), 0xFF336699u);
  EXPECT_EQ(l->bmTextField->get_textColor(), 0x336699u);
  EXPECT_TRUE(l->isDrawDirty());
  Component::drawAll();
  EXPECT_EQ(l->bmTextField->get_textColor(), 0xFF336699u);
  EXPECT_TRUE(l->bmTextField->get_useTextColor());
}

TEST(BitmapLabelTest, BorderStyleNamesAreExact) {
  labeltest::cacheFont("t");
  struct Case {
    const char* given;
    const char* read;
    bitmapFont::TextBorderStyle onField;
  };
  const Case cases[] = {
      {"Outline", "Outline", bitmapFont::TextBorderStyle::OUTLINE},
      {"Shadow", "Shadow", bitmapFont::TextBorderStyle::SHADOW},
      {"outline", "None", bitmapFont::TextBorderStyle::NONE},
      {"OUTLINE", "None", bitmapFont::TextBorderStyle::NONE},
      {"", "None", bitmapFont::TextBorderStyle::NONE},
  };
  for (const auto& c : cases) {
    auto l = label("t", "A");
    l->set_borderColor(0xFF00FF00);
    l->set_borderStyle(c.given);
    // Names are matched by exact case; one that does not match reads back as None instead of as
    // given.
    EXPECT_EQ(l->get_borderStyle(), c.read) << c.given;
    // Border settings reach the field at once, before any redraw.
    EXPECT_EQ(l->bmTextField->get_borderStyle(), c.onField) << c.given;
    if (c.onField != bitmapFont::TextBorderStyle::NONE) {
      EXPECT_EQ(l->bmTextField->get_borderColor(), 0xFF00FF00u) << c.given;
    }
  }
}

TEST(BitmapLabelTest, AlignmentPlacesTheTextAboutTheLabelsPosition) {
  labeltest::cacheFont("t");
  struct Case {
    const char* align;
    double x;
  };
  // "AAAB" is 41 wide: the fraction of half of it is dropped.
  for (const Case& c : {Case{"center", -20}, Case{"right", -41}, Case{"left", 0}}) {
    auto l = label("t", "AAAB");
    // Each case starts from right alignment, so left has to bring the field back from -41 to 0 and
    // cannot pass on a field that never moved.
    l->set_textAlign("right");
    Component::drawAll();
    l->set_textAlign(c.align);
    Component::drawAll();
    // Three A's advance 10 each and the last B's image is 11 wide: 30 + 11 = 41. Half is 20.5, cut
    // to 20, so center puts the field at -20 and right at -41.
    EXPECT_DOUBLE_EQ(l->get_width(), 41) << c.align;
    EXPECT_DOUBLE_EQ(l->bmTextField->get_x(), c.x) << c.align;
    // Any other alignment leaves the field where it is.
    l->set_textAlign("middle");
    Component::drawAll();
    EXPECT_DOUBLE_EQ(l->bmTextField->get_x(), c.x) << c.align;
  }
}

TEST(BitmapLabelTest, SizeFromTheCallerOrTheTheme) {
  labeltest::cacheFont("theme");
  // A label given no font name takes BITMAP_FONT, and size 0 stands for BITMAP_FONT_SIZE, so the
  // theme is set before the labels are made.
  Style::BITMAP_FONT = "theme";
  Style::BITMAP_FONT_SIZE = 0.5;
  Style::LABEL_TEXT = 0x123456;
  auto sized = BitmapLabel::create(nullptr, 0, 0, "A", nullptr, false, std::nullopt, 2);
  auto themed = BitmapLabel::create(nullptr, 0, 0, "A", nullptr, false, std::nullopt, 0);
  Component::drawAll();
  EXPECT_EQ(sized->get_fontName(), "theme");
  EXPECT_DOUBLE_EQ(sized->get_size(), 2);
  EXPECT_DOUBLE_EQ(sized->bmTextField->get_size(), 2);
  EXPECT_DOUBLE_EQ(themed->get_size(), 0.5);
  EXPECT_DOUBLE_EQ(themed->bmTextField->get_size(), 0.5);
  // The theme's colour is kept as given, without the full alpha that set_color adds.
  EXPECT_EQ(themed->get_color(), 0x123456u);
  // Height is the line height of 12 times the size: 24 at size 2, and 6 at size 0.5.
  EXPECT_DOUBLE_EQ(sized->get_height(), 24);
  EXPECT_DOUBLE_EQ(themed->get_height(), 6);

  // size redraws at once.
  themed->set_size(1);
  EXPECT_DOUBLE_EQ(themed->get_height(), 12);
  EXPECT_DOUBLE_EQ(themed->bmTextField->get_size(), 1);
}

TEST(BitmapLabelTest, FixedSizeKeepsItsWidthAndWrapsAtTheMaximum) {
  labeltest::cacheFont("t");
  auto fixed = label("t", "AB AB AB AB");
  auto free = label("t", "AB AB AB AB");
  Component::drawAll();
  EXPECT_EQ(free->bmTextField->numLines(), 1);
  // Three times A, B and space is 3 x 24 = 72, then A adds 10 and the last B's image 11, which
  // makes 93.
  EXPECT_DOUBLE_EQ(free->get_width(), 93);  // the last B's image reaches past its advance

  // Giving a size turns autoSize off, so the label goes on reporting 100 by 20 while its text, 93
  // wide on one line, has to wrap within 80.
  fixed->setSize(100, 20);
  EXPECT_FALSE(fixed->get_autoSize());
  fixed->set_maxWidth(80);  // draws at once
  EXPECT_DOUBLE_EQ(fixed->get_width(), 100);
  EXPECT_DOUBLE_EQ(fixed->get_height(), 20);
  EXPECT_GE(fixed->bmTextField->numLines(), 2);
  EXPECT_TRUE(fixed->bmTextField->get_wordWrap());
  EXPECT_EQ(fixed->bmTextField->get_maxWidth(), 80);
}

TEST(BitmapLabelTest, ChangingFontReplacesTheFieldAndCallsThePendingCallbackOnce) {
  auto first = labeltest::cacheFont("first");
  auto second = labeltest::cacheFont("second");
  std::vector<std::shared_ptr<bitmapFont::BitmapFont>> ready;
  auto l = label("first", "AB", 1, [&](const BitmapLabel::FontPtr& f) { ready.push_back(f); });
  Component::drawAll();
  EXPECT_TRUE(ready.empty()) << "a field made with the label is not the one the callback waits for";

  const auto old = l->bmTextField;
  l->set_fontName("second");
  EXPECT_TRUE(old->isDisposed());
  // The label has no field between the font change and the next draw, so code that reads
  // bmTextField in that gap must allow for null.
  EXPECT_FALSE(l->bmTextField);
  EXPECT_FALSE(l->contains(old)) << "the disposed field leaves the children";
  Component::drawAll();
  ASSERT_TRUE(l->bmTextField);
  EXPECT_EQ(l->bmTextField->get_font(), second);
  EXPECT_EQ(glyphTiles(*l), 2);
  EXPECT_EQ(l->get_numChildren(), 1);

  l->set_fontName("first");
  Component::drawAll();
  Component::drawAll();
  EXPECT_EQ(l->bmTextField->get_font(), first);
  // There is one entry although the font changed twice and was drawn three times since: the first
  // field built after creation uses the callback up.
  EXPECT_EQ(ready, (std::vector<std::shared_ptr<bitmapFont::BitmapFont>>{second}));
}

TEST(BitmapLabelTest, CleanedLabelStillQueuedDrawsNothing) {
  labeltest::cacheFont("t");
  auto parent = std::make_shared<platform::display::Sprite>();
  auto l = BitmapLabel::create(parent, 0, 0, "A", nullptr, false, std::string("t"), 1);
  Component::drawAll();
  const auto old = l->bmTextField;
  l->set_text("AB");
  ASSERT_TRUE(l->isDrawDirty());
  l->cleanup();
  EXPECT_TRUE(old->isDisposed());
  TraceCapture cap;
  Component::drawAll();
  // After a font change a draw builds the missing field again; after clean-up it must not, even
  // though the label was still queued, and it must trace nothing.
  EXPECT_FALSE(l->bmTextField);
  EXPECT_EQ(l->get_numChildren(), 0);
  EXPECT_EQ(l->get_parent(), parent) << "clean-up leaves the label where it is";
  EXPECT_TRUE(cap.messages().empty());
}

}  // namespace bitmap_label_test
