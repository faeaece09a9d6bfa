/*
 * Exercises bitmap fonts from the glyph frames cut out of a page up to the scaled, tinted images a
 * glyph collection builds from them. Small synthetic pages supply pixels whose values can be
 * predicted, so size, origin and colour are checked exactly. BitmapFont keeps a static cache by
 * name that outlives a single test: a font created under a name already held still works but is
 * not cached. Tests that look fonts up or count disposals therefore depend on which names earlier
 * code removed or cleared.
 */
#include <gtest/gtest.h>

#include <array>

#include "base/bitmapFont/BitmapFont.hpp"
#include "base/bitmapFont/BitmapGlyphCollection.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Tileset.hpp"

using bitmapFont::BitmapFont;
using bitmapFont::BitmapGlyphCollection;
using platform::display::BitmapData;
using platform::geom::Rectangle;

// A namespace of its own: the package's test files share unity batches.
namespace bitmapFontTest {
namespace {

// A page whose every pixel is distinct, so a copied pixel shows where it came from.
std::shared_ptr<BitmapData> numberedPage(int width = 10, int height = 10) {
  auto page = std::make_shared<BitmapData>(width, height, true, 0);
  // The row goes in bits 8 and up, the column in the low byte: (5, 8) becomes 0xFF000805. Pixels
  // stay distinct only while width and height are at most 256.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) page->setPixel32(x, y, 0xFF000000u | std::uint32_t(y << 8 | x));
  return page;
}

TEST(BitmapFontTest, KeepsTheFirstFrameOfACodeAndDropsEmptyRectangles) {
  auto font = BitmapFont::create("f", numberedPage());
  font->addGlyphFrame(65, Rectangle(1, 2, 3, 4), -1, 2, 5);
  // The repeated code is ignored as a whole: it replaces neither the rectangle nor the offsets,
  // and adds no tile, which is why the tileset count below is 2 for codes 65 and 300.
  font->addGlyphFrame(65, Rectangle(5, 5, 3, 3));
  font->addGlyphFrame(66, Rectangle(0, 0, 0, 5));
  font->addGlyphFrame(67, Rectangle(0, 0, 5, 0));
  font->addGlyphFrame(300, Rectangle(4, 4, 2, 2));
  EXPECT_EQ(font->glyphs.size(), 2u);
  EXPECT_EQ(font->tileset->get_numRects(), 2);
  const auto* a = font->glyph(65);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, font->glyphs.at(65).get());
  EXPECT_EQ(*a->rect, Rectangle(1, 2, 3, 4));
  EXPECT_EQ((std::array{a->charCode, a->xoffset, a->yoffset, a->xadvance}), (std::array{65, -1, 2, 5}));
  EXPECT_EQ(font->tileset->getRect(a->tileID), Rectangle(1, 2, 3, 4));
  EXPECT_EQ(font->tileset->getRect(font->glyph(300)->tileID), Rectangle(4, 4, 2, 2));
  // 66 and 67 were dropped for a zero width or height, 68 was never added, and a negative code is
  // looked up like any other; each gives null.
  for (int code : {66, 67, 68, -1}) EXPECT_EQ(font->glyph(code), nullptr) << code;
}

TEST(BitmapFontTest, TheCacheKeepsTheFirstFontUntilRemoved) {
  auto first = BitmapFont::create("a", numberedPage());
  auto second = BitmapFont::create("a", numberedPage());
  EXPECT_EQ(BitmapFont::get("a"), first);
  EXPECT_EQ(second->fontName, "a");  // usable, not cached

  // dispose releases everything but leaves the font cached
  first->addGlyphFrame(65, Rectangle(0, 0, 2, 2));
  // Held separately because dispose nulls the font's own pointer, and the page's disposal could
  // not be checked afterwards.
  auto page = first->bitmap;
  first->dispose();
  EXPECT_TRUE(first->isDisposed());
  EXPECT_TRUE(page->isDisposed());
  EXPECT_EQ(first->bitmap, nullptr);
  EXPECT_EQ(first->tilemap, nullptr);
  EXPECT_EQ(first->glyph(65), nullptr);
  EXPECT_TRUE(first->glyphs.empty());
  EXPECT_EQ(first->fontName, "");
  EXPECT_EQ(BitmapFont::get("a"), first);

  // Removing also disposes, as b shows below, so it has to accept a font that is already disposed.
  BitmapFont::remove("a");
  EXPECT_EQ(BitmapFont::get("a"), nullptr);
  BitmapFont::remove("a");  // not cached: nothing happens
  auto b = BitmapFont::create("b", numberedPage());
  BitmapFont::remove("b");
  EXPECT_TRUE(b->isDisposed());
  // The second "a" never entered the cache, so removing that name leaves it alone.
  EXPECT_FALSE(second->isDisposed());
}

TEST(BitmapFontTest, ClearFontsDisposesEveryCachedFont) {
  // These references outlive the cache entries, so disposal can be checked once the map is empty.
  // The three names must be uncached at the start, or a new font would stay out of the cache and
  // not be disposed.
  std::vector<std::shared_ptr<BitmapFont>> made;
  for (const char* name : {"a", "b", "c"}) made.push_back(BitmapFont::create(name, numberedPage()));
  BitmapFont::clearFonts();
  EXPECT_TRUE(BitmapFont::fonts.empty());
  for (const auto& font : made) EXPECT_TRUE(font->isDisposed());
  auto again = BitmapFont::create("a", numberedPage());
  EXPECT_EQ(BitmapFont::get("a"), again);
}

TEST(BitmapFontTest, FrameImageIsCutOnceAtWholeSize) {
  auto font = BitmapFont::create("f", numberedPage());
  // The fractional size rounds up to a 6 x 8 image, but only 5 x 7 whole pixels are copied. Image
  // pixel (4, 6) comes from page pixel (1 + 4, 2 + 6), hence 0xFF000805, while the last column and
  // row stay transparent.
  font->addGlyphFrame(65, Rectangle(1, 2, 5.5, 7.2));
  auto& frame = *font->glyphs.at(65);
  auto image = frame.get_bitmap();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->get_width(), 6);
  EXPECT_EQ(image->get_height(), 8);
  EXPECT_EQ(image->getPixel32(0, 0), 0xFF000201u);
  EXPECT_EQ(image->getPixel32(4, 6), 0xFF000805u);
  EXPECT_EQ(image->getPixel32(5, 7), 0u);  // the part of a pixel the rectangle holds is not copied
  EXPECT_EQ(frame.get_bitmap(), image);
  // Painting the page white would show up in a second cut; the old value proves the first image is
  // reused.
  font->bitmap->fillRect(font->bitmap->get_rect(), 0xFFFFFFFF);
  EXPECT_EQ(frame.get_bitmap()->getPixel32(0, 0), 0xFF000201u);  // kept, not cut again

  frame.dispose();
  EXPECT_EQ(frame.rect, nullptr);
  EXPECT_TRUE(image->isDisposed());
}

// ---- glyph collections ----

// A font with one 4 x 6 glyph at (2, 2) of a page, the glyph's pixels given.
std::shared_ptr<BitmapFont> oneGlyphFont(std::uint32_t glyphPixel, std::int32_t xoffset = 0, std::int32_t yoffset = 0,
                                         std::int32_t xadvance = 0) {
  // The glyph fills columns 2 to 5 and rows 2 to 7, leaving a transparent margin all round.
  auto page = std::make_shared<BitmapData>(8, 10, true, 0);
  page->fillRect(Rectangle(2, 2, 4, 6), glyphPixel);
  auto font = BitmapFont::create("g", page);
  font->addGlyphFrame(65, Rectangle(2, 2, 4, 6), xoffset, yoffset, xadvance);
  return font;
}

TEST(BitmapGlyphCollectionTest, ScalesSizesOffsetsAndAdvancesOnce) {
  struct Case {
    double scale;
    int width, height;
    std::int32_t xoffset, yoffset, xadvance;
  };
  // Glyph offsets 3 and -3, advance 5, font minOffsetX -3, space 3.
  const Case cases[] = {
      {1, 4, 6, 3, -3, 5},
      {2, 8, 12, 6, -6, 10},
      {1.5, 6, 9, 5, -4, 8},  // ceil(4.5), ceil(-4.5), ceil(7.5)
      {0.1, 1, 1, 1, 0, 1},   // sizes never below one pixel
  };
  for (const auto& c : cases) {
    auto font = oneGlyphFont(0xFFFFFFFF, 3, -3, 5);
    font->minOffsetX = -3;
    font->spaceWidth = 3;
    BitmapGlyphCollection collection(font, c.scale, 0xFFFFFFFF, true, false);
    // The font-wide metrics are scaled without rounding, unlike the glyph's integers: at 1.5
    // minOffsetX is -4.5, while a glyph offset of -3 becomes -4.
    EXPECT_DOUBLE_EQ(collection.minOffsetX, -3 * c.scale);
    EXPECT_DOUBLE_EQ(collection.spaceWidth, 3 * c.scale);
    ASSERT_EQ(collection.glyphs.size(), 1u);
    const auto& glyph = *collection.glyphs[0];
    EXPECT_EQ(collection.glyphMap.at(65).get(), &glyph);
    EXPECT_EQ(glyph.charCode, 65);
    EXPECT_EQ(glyph.bitmap->get_width(), c.width) << c.scale;
    EXPECT_EQ(glyph.bitmap->get_height(), c.height) << c.scale;
    EXPECT_EQ(glyph.rect, Rectangle(0, 0, c.width, c.height));
    EXPECT_EQ((std::array{glyph.offsetX, glyph.offsetY, glyph.xAdvance}),
              (std::array{c.xoffset, c.yoffset, c.xadvance}))
        << c.scale;
    // An opaque far corner shows that the drawing was scaled along with the bitmap: at 1.5 that
    // corner is (5, 8), outside the unscaled 4 x 6 glyph.
    if (c.scale >= 1) {
      EXPECT_EQ(glyph.bitmap->getPixel32(c.width - 1, c.height - 1), 0xFFFFFFFFu) << c.scale;
    }
    // Each pass creates its font as "g" again, so the name is freed here for the next one.
    BitmapFont::clearFonts();
  }
}

TEST(BitmapGlyphCollectionTest, TintsByTheColourMultipliersAlphaIncluded) {
  struct Case {
    std::uint32_t glyphPixel, color;
    bool useColor;
    std::uint32_t result;
  };
  // Each channel of a white glyph comes out as the colour's own, so the expected result equals the
  // colour. With zero alpha the red, green and blue read back as zero too. The last row passes
  // black, which would wipe out the 0xFF and 0x40 channels if it were applied.
  const Case cases[] = {
      {0xFFFFFFFF, 0xFF804020, true, 0xFF804020},
      {0xFFFFFFFF, 0x80FFFFFF, true, 0x80FFFFFF},
      {0xFFFFFFFF, 0x00FFFFFF, true, 0x00000000},  // the alpha multiplier is the top byte
      {0x80FF4000, 0xFF000000, false, 0x80FF4000},  // colour not used: pixels kept as they are
  };
  for (const auto& c : cases) {
    BitmapGlyphCollection collection(oneGlyphFont(c.glyphPixel), 1, c.color, c.useColor, false);
    // An unused colour is recorded as opaque white, the multiplier that changes nothing, not as
    // the value passed in.
    EXPECT_EQ(collection.color, c.useColor ? c.color : 0xFFFFFFFFu);
    EXPECT_EQ(collection.glyphs[0]->bitmap->getPixel32(1, 1), c.result) << std::hex << c.color;
    BitmapFont::clearFonts();
  }
}

TEST(BitmapGlyphCollectionTest, DisposeReleasesTheGlyphImagesButNotTheFont) {
  auto font = oneGlyphFont(0xFFFFFFFF);
  BitmapGlyphCollection collection(font, 1, 0xFFFFFFFF);
  // Image and glyph are fetched first, since dispose empties the list and clears the glyph's
  // bitmap pointer.
  auto image = collection.glyphs[0]->bitmap;
  auto glyph = collection.glyphs[0];
  collection.dispose();
  EXPECT_TRUE(image->isDisposed());
  EXPECT_EQ(glyph->bitmap, nullptr);
  EXPECT_TRUE(collection.glyphs.empty());
  EXPECT_TRUE(collection.glyphMap.empty());
  EXPECT_EQ(collection.font, nullptr);
  // The collection only drops its reference; the font can still serve other collections.
  EXPECT_FALSE(font->isDisposed());
}

}  // namespace
}  // namespace bitmapFontTest
