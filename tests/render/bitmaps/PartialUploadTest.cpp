// A picture changed in part sends only that part to its texture: what is drawn, the texture's texels and
// the parts it is drawn by come out as after a fresh upload of the whole picture.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/render/Texture.hpp"
#include "render/RenderTestSupport.hpp"

namespace partial_upload_test {

using platform::display::Bitmap;
using platform::display::BitmapData;
using platform::display::BitmapDataPtr;
using platform::geom::Rectangle;
using platform::render::Texture;

// The tests send a whole picture to a texture, change some pixels, send an area to the same
// texture and compare the result with a texture or render that took the final pixels in one go.
// One goes through Bitmap and the renderer, whose lastStats() tells a partial upload from a full
// one; the others call Texture::upload directly and check its returned texel count, the texels or
// the parts. The full upload must come first, since a new texture takes the whole picture whatever
// area is passed.
class PartialUploadTest : public rendertest::RenderTest {};

// A transparent picture with a pattern of colours and alphas, so that a texel in the wrong place shows.
BitmapDataPtr uploadPattern(int w, int h) {
  // Texels where the modulo gives 0, such as (0, 0), stay clear; the others get an alpha of 1 to
  // 255, so (1, 0) has alpha 38 and red 2. Red is x * 2, so a width above 128 would spill into the
  // alpha bits.
  auto bd = std::make_shared<BitmapData>(w, h, true, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((x * 7 + y * 3) % 5 != 0)
        bd->setPixel32(x, y, (std::uint32_t((x * 37 + y) % 255 + 1) << 24) | std::uint32_t(x * 2) << 16 |
                                 std::uint32_t(y * 2) << 8 | 0x40);
  return bd;
}

std::string partsText(const Texture& t) {
  // A known but empty list gives an empty string, so it must not read the same as unknown parts.
  // The order of the parts counts in the comparison too.
  if (!t.partsKnown()) return "unknown";
  std::string out;
  for (const auto& p : t.parts())
    out += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.width) + "," +
           std::to_string(p.height) + ")";
  return out;
}

// The texture's texels as the GPU holds them.
std::vector<std::uint8_t> texels(const Texture& t) {
  std::vector<std::uint8_t> out(std::size_t(t.width()) * std::size_t(t.height()) * 4);
  glBindTexture(GL_TEXTURE_2D, t.id());
  // RGBA rows are multiples of four bytes, so this alignment adds no padding and the buffer's size
  // is exact.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  return out;
}

TEST_F(PartialUploadTest, APictureChangedInACornerDrawsAsAFreshUpload) {
  auto bd = uploadPattern(100, 70);
  auto bitmap = std::make_shared<Bitmap>(bd);
  ASSERT_TRUE(rendertest::renderToBitmap(*bitmap, 100, 70, 0xFF204060));
  EXPECT_EQ(rendertest::renderer()->lastStats().texelsUploaded, 100 * 70);

  bd->fillRect({95, 66, 10, 10}, 0x80FF8000);
  bd->setPixel32(99, 69, 0xFF00FFFF);
  bd->setPixel32(96, 64, 0);
  auto drawn = rendertest::renderToBitmap(*bitmap, 100, 70, 0xFF204060);
  ASSERT_TRUE(drawn);
  EXPECT_EQ(rendertest::renderer()->lastStats().textureUploads, 1);
  // The fill is clipped to x 95 to 99 and y 66 to 69; the pixel cleared at (96, 64) stretches the
  // area up to y 64, giving 5 columns by 6 rows.
  EXPECT_EQ(rendertest::renderer()->lastStats().texelsUploaded, 5 * 6);

  // The clone is uploaded whole, as the count below confirms, so it shares no texels with the
  // partly updated texture.
  auto fresh = rendertest::renderToBitmap(*std::make_shared<Bitmap>(bd->clone()), 100, 70, 0xFF204060);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(rendertest::renderer()->lastStats().texelsUploaded, 100 * 70);
  EXPECT_EQ(drawn->pixels(), fresh->pixels());
  EXPECT_TRUE(rendertest::pixelNear(*drawn, 99, 69, 0xFF00FFFF, 0));
}

TEST_F(PartialUploadTest, AnAreaOfAPremultipliedPictureIsReadInPlace) {
  for (const bool premultiplied : {false, true}) {
    auto bd = uploadPattern(70, 50);
    Texture partial(0, 0);
    partial.upload(*bd, premultiplied);
    bd->fillRect({30, 10, 7, 3}, 0x80402010);
    bd->setPixel32(69, 49, 0xFF0000FF);
    // Columns 30 to 69 and rows 10 to 49 take in both changes. The area is narrower than the
    // picture, so reading its rows with the wrong stride would misplace texels.
    const Rectangle area(30, 10, 40, 40);
    EXPECT_EQ(partial.upload(*bd, area, premultiplied), 40u * 40u);
    Texture fresh(0, 0);
    fresh.upload(*bd, premultiplied);
    EXPECT_EQ(texels(partial), texels(fresh)) << (premultiplied ? "premultiplied" : "straight");
  }
  // The unpacking state is left as other uploads expect it.
  GLint rowLength = -1, skipPixels = -1, skipRows = -1;
  glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
  glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &skipPixels);
  glGetIntegerv(GL_UNPACK_SKIP_ROWS, &skipRows);
  EXPECT_EQ(rowLength, 0);
  EXPECT_EQ(skipPixels, 0);
  EXPECT_EQ(skipRows, 0);
}

TEST_F(PartialUploadTest, AnAreaOutsideOrEmptySendsNothingAndAnotherSizeSendsAll) {
  auto bd = uploadPattern(64, 64);
  Texture t(0, 0);
  EXPECT_EQ(t.upload(*bd, Rectangle(10, 10, 2, 2)), 64u * 64u);  // a new texture takes the whole picture
  EXPECT_EQ(t.upload(*bd, Rectangle()), 0u);
  EXPECT_EQ(t.upload(*bd, Rectangle(70, 0, 5, 5)), 0u);
  // Clipping leaves x 0 to 7, and y 62.5 is widened outwards to row 62, so 7 columns of 2 rows are
  // sent.
  EXPECT_EQ(t.upload(*bd, Rectangle(-3, 62.5, 10, 10)), 7u * 2u);
  auto larger = uploadPattern(80, 64);
  EXPECT_EQ(t.upload(*larger, Rectangle(0, 0, 1, 1)), 80u * 64u);
  EXPECT_EQ(t.width(), 80);
}

struct PartsCase {
  const char* name;
  std::function<void(BitmapData&)> before;
  std::function<void(BitmapData&)> change;
};

TEST_F(PartialUploadTest, PartsAfterAnAreaUploadAreThePartsOfAFreshUpload) {
  const std::vector<PartsCase> cases = {
      {"paint into an empty square", [](BitmapData& bd) { bd.setPixel32(5, 5, 0xFFFFFFFF); },
       [](BitmapData& bd) { bd.setPixel32(70, 75, 0xFFFFFFFF); }},
      {"clear the only painted square", [](BitmapData& bd) { bd.fillRect({64, 64, 10, 10}, 0xFF00FF00); },
       [](BitmapData& bd) { bd.fillRect({64, 64, 10, 10}, 0); }},
      {"paint at a square's corner", [](BitmapData& bd) { bd.setPixel32(5, 5, 0xFFFFFFFF); },
       [](BitmapData& bd) { bd.setPixel32(63, 64, 0x10FFFFFF); }},
      {"clear a pixel at a square's edge that showed in the square beside",
       [](BitmapData& bd) {
         bd.setPixel32(31, 40, 0xFFFFFFFF);
         // This pixel stays painted after the change clears (31, 40).
         bd.setPixel32(10, 40, 0xFFFFFFFF);
       },
       [](BitmapData& bd) { bd.setPixel32(31, 40, 0); }},
      {"paint the picture's last pixel", [](BitmapData&) {},
       [](BitmapData& bd) { bd.setPixel32(bd.get_width() - 1, bd.get_height() - 1, 0xFF000001); }},
      {"join a run to the one above", [](BitmapData& bd) { bd.fillRect({0, 0, 64, 30}, 0xFFFFFFFF); },
       [](BitmapData& bd) { bd.fillRect({0, 32, 64, 20}, 0xFFFFFFFF); }},
  };
  for (const auto& c : cases) {
    BitmapData bd(150, 130, true, 0);
    c.before(bd);
    Texture partial(0, 0);
    partial.upload(bd);
    // Taken after the upload and before the change, so that changedSince() reports only what the
    // texture lacks.
    const auto uploaded = bd.get_version();
    bd.settleChanges();
    c.change(bd);
    const Rectangle area = bd.changedSince(uploaded);
    ASSERT_FALSE(area.isEmpty()) << c.name;
    // An area as large as the picture would make this a full upload and prove nothing about
    // updating parts.
    EXPECT_LT(area.width * area.height, 150.0 * 130) << c.name;
    partial.upload(bd, area);
    Texture fresh(0, 0);
    fresh.upload(bd);
    EXPECT_EQ(partsText(partial), partsText(fresh)) << c.name;
  }
}

}  // namespace partial_upload_test
