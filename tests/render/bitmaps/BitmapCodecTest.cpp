/*
 * Checks the picture codec in both directions and the asset lookup built on it. Pictures made
 * pixel by pixel are encoded to PNG and read back, and a small embedded JPEG is decoded within a
 * tolerance. Damaged, foreign and oversized inputs must give a null picture and a trace that names
 * the reason. The last test writes such files to a temporary folder with a manifest and reads them
 * through Assets, which keeps global state and is therefore reset at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/assets/Assets.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/system/Hash.hpp"
#include "platform/system/Trace.hpp"

using platform::display::BitmapData;
using platform::geom::Rectangle;
using platform::system::Bytes;
using platform::system::TraceCapture;

namespace {

// 16 × 16 baseline JPEG, quality 90, no chroma subsampling: quadrants red, blue / green, white.
const Bytes kJpeg = {
0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01,
0x00, 0x01, 0x00, 0x00, 0xff, 0xdb, 0x00, 0x43, 0x00, 0x03, 0x02, 0x02, 0x03, 0x02, 0x02, 0x03,
0x03, 0x03, 0x03, 0x04, 0x03, 0x03, 0x04, 0x05, 0x08, 0x05, 0x05, 0x04, 0x04, 0x05, 0x0a, 0x07,
0x07, 0x06, 0x08, 0x0c, 0x0a, 0x0c, 0x0c, 0x0b, 0x0a, 0x0b, 0x0b, 0x0d, 0x0e, 0x12, 0x10, 0x0d,
0x0e, 0x11, 0x0e, 0x0b, 0x0b, 0x10, 0x16, 0x10, 0x11, 0x13, 0x14, 0x15, 0x15, 0x15, 0x0c, 0x0f,
0x17, 0x18, 0x16, 0x14, 0x18, 0x12, 0x14, 0x15, 0x14, 0xff, 0xdb, 0x00, 0x43, 0x01, 0x03, 0x04,
0x04, 0x05, 0x04, 0x05, 0x09, 0x05, 0x05, 0x09, 0x14, 0x0d, 0x0b, 0x0d, 0x14, 0x14, 0x14, 0x14,
0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14,
0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14,
0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0xff, 0xc0,
0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x10, 0x03, 0x01, 0x11, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11,
0x01, 0xff, 0xc4, 0x00, 0x16, 0x00, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 0x07, 0x08, 0xff, 0xc4, 0x00, 0x14, 0x10, 0x01, 0x00,
0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff,
0xc4, 0x00, 0x17, 0x01, 0x01, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
0x00, 0x00, 0x00, 0x00, 0x09, 0x08, 0x07, 0x0a, 0xff, 0xc4, 0x00, 0x14, 0x11, 0x01, 0x00, 0x00,
0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xda,
0x00, 0x0c, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3f, 0x00, 0xce, 0x8c, 0x30, 0xa9,
0xa0, 0x47, 0x18, 0x3a, 0x14, 0x37, 0x39, 0x88, 0x68, 0x8c, 0x2e, 0x02, 0x3a, 0xff, 0xd9, 
};

// Gives a new 5 × 3 picture with the same pixels on each call, so a test can compare against a
// second copy. The alphas differ from pixel to pixel and run from 15 at (0, 0) to 205 at (4, 1).
// Low alphas with exact colours show up any loss from premultiplying: a channel of 16 at alpha 15
// would be stored as 1 and come back as 17.
std::shared_ptr<BitmapData> sample() {
  auto bd = std::make_shared<BitmapData>(5, 3, true, 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      bd->setPixel32(x, y, (std::uint32_t(40 * x + 30 * y + 15) << 24) | std::uint32_t(0x102030 * (x + 1) + y));
  // Replaces the pixel of alpha 235 with a fully transparent one. Its colour is zero as well, so
  // the exact comparison does not depend on colour hidden under zero alpha.
  bd->setPixel32(4, 2, 0);
  return bd;
}

TEST(BitmapCodec, PngRoundTripKeepsEveryPixel) {
  auto bd = sample();
  // The option may change how the file is packed but not its pixels, so both settings must pass
  // the same comparison.
  for (bool fast : {false, true}) {
    Bytes png = bd->encode(bd->get_rect(), {fast});
    ASSERT_GT(png.size(), 8u);
    auto back = BitmapData::fromBytes(png);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->get_transparent());
    EXPECT_EQ(back->get_width(), 5);
    EXPECT_EQ(back->pixels(), bd->pixels());
  }

  // A part of an opaque picture.
  auto opaque = std::make_shared<BitmapData>(4, 4, false, 0x123456);
  opaque->setPixel32(2, 1, 0xFFABCDEF);
  // The rectangle asks for rows 1 to 10 of a picture 4 high and is cut to rows 1 to 3, hence the
  // height of 3. Pixel (1, 0) of the part is (2, 1) of the source, and the opaque picture's
  // background comes back with alpha 0xFF.
  auto part = BitmapData::fromBytes(opaque->encode(Rectangle(1, 1, 2, 10)));
  ASSERT_TRUE(part);
  EXPECT_EQ(part->get_width(), 2);
  EXPECT_EQ(part->get_height(), 3);
  EXPECT_EQ(part->getPixel32(1, 0), 0xFFABCDEFu);
  EXPECT_EQ(part->getPixel32(0, 2), 0xFF123456u);

  TraceCapture cap;
  // The rectangle starts beyond the 5 × 3 picture, so nothing is left after clipping: the result
  // is empty bytes and a trace, not a PNG without pixels.
  EXPECT_TRUE(bd->encode(Rectangle(10, 10, 5, 5)).empty());
  EXPECT_TRUE(cap.contains("encode: the rectangle holds no pixels"));
}

TEST(BitmapCodec, DecodesJpeg) {
  auto bd = BitmapData::fromBytes(kJpeg);
  ASSERT_TRUE(bd);
  EXPECT_FALSE(bd->get_transparent());
  EXPECT_EQ(bd->get_width(), 16);
  EXPECT_EQ(bd->get_height(), 16);
  // JPEG is lossy, so each of the four channels may be off by up to 12. The channels are cast to
  // int before subtracting because an unsigned difference would wrap instead of going negative.
  auto near = [](std::uint32_t actual, std::uint32_t expected) {
    for (int shift : {0, 8, 16, 24})
      if (std::abs(int((actual >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > 12) return false;
    return true;
  };
  // The four points lie well inside their quadrants, away from the borders at 8 where colours
  // could bleed into each other.
  EXPECT_PRED2(near, bd->getPixel32(3, 3), 0xFFFF0000u);
  EXPECT_PRED2(near, bd->getPixel32(12, 3), 0xFF0000FFu);
  EXPECT_PRED2(near, bd->getPixel32(3, 12), 0xFF00FF00u);
  EXPECT_PRED2(near, bd->getPixel32(12, 12), 0xFFFFFFFFu);
}

// A small PNG file whose header declares the given size: its chunks are well formed, its image
// data empty.
Bytes pngDeclaring(std::uint32_t w, std::uint32_t h) {
  Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // PNG stores its integers with the highest byte first: 20000 is written as 00 00 4E 20.
  auto put32 = [&b](std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(std::uint8_t(v >> s));
  };
  // Writes length, type, data and checksum in that order. The length counts the data alone, while
  // the checksum covers type and data, so both are put together in one body first. A wrong
  // checksum could get the file refused for that instead of for its size.
  auto chunk = [&](const char* type, const Bytes& data) {
    put32(std::uint32_t(data.size()));
    Bytes body(type, type + 4);
    for (std::uint8_t byte : data) body.push_back(byte);
    for (std::uint8_t byte : body) b.push_back(byte);
    put32(platform::system::crc32(body));
  };
  Bytes ihdr;
  for (std::uint32_t v : {w, h})
    for (int s = 24; s >= 0; s -= 8) ihdr.push_back(std::uint8_t(v >> s));
  // These five bytes follow the width and height and complete the 13-byte header.
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  chunk("IHDR", ihdr);
  chunk("IDAT", {});
  chunk("IEND", {});
  return b;
}

TEST(BitmapCodec, RefusesAnythingButWholePngOrJpeg) {
  Bytes png = sample()->encode(Rectangle(0, 0, 5, 3));
  // A 64 × 64 grey picture whose scan stops at a marker after a few bytes: refused at the first row it lacks, so
  // that a few bytes claiming millions of pixels do not cost their decode.
  const Bytes shortScan = platform::system::toBytes(std::string(
      "\xff\xd8\xff\xdb\x00\x43\x00\x06\x01\x21\x01\x44\x44\x44\x44\x44\x44\x44\x44\x01\x01\x01\x01\x01\x01"
      "\x01\x01\x01\x24\x01\x01\x01\x01\x01\xff\xd8\xff\xdb\x00\x43\x00\x06\x01\x01\x01\x01\x01\x01\x01\x01"
      "\x01\x01\x01\x21\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x03\x01\x01\x01\x01\x01\xff\xc0\x00\x0b"
      "\x08\x00\x40\x00\x40\x01\x01\x11\x00\x00\x00\xff\xda\x00\x08\x01\x01\x00\x00\x00\x00\x00\x00\x00\x0e"
      "\xff\x3f\xff\xd9",
      104));
  // A 16 × 16 arithmetic-coded picture of a few bytes: its scan may stop anywhere and decode on from zeros, so
  // the same bytes could claim the largest size.
  const Bytes arithmetic = platform::system::toBytes(std::string(
      "\xff\xd8\xff\xdb\x00\x43\x00\x01\x01\x01\x00\x01\x01\x01\x01\x05\x01\x01\x01\x01\x01\x01\xfe\xfe\xfe"
      "\xfe\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01"
      "\x01\x01\x01\x01\x01\x00\x00\x00\x00\x00\x00\x03\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\xff\xc9"
      "\x00\x0b\x08\x00\x10\x00\x10\x01\x01\x11\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\xda\x00\x08"
      "\x01\x01\x39\x39\x33\x33\x33\x33\x33\x33\x33\xd0\xff\xd9",
      112));
  // The trace is a part of the expected message. It ties each input to its own reason, so a
  // picture refused for another cause still fails the test. The two byte strings above are built
  // with an explicit length because they contain zero bytes, at which a plain C string would end.
  struct Case {
    const char* name;
    Bytes bytes;
    const char* trace;
  };
  const Case cases[] = {
      {"empty", {}, "not PNG or JPEG"},
      {"gif", platform::system::toBytes("GIF89a\x01\x00\x01\x00\x80\x00\x00"), "not PNG or JPEG"},
      {"bmp", platform::system::toBytes("BM\x3a\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00"), "not PNG or JPEG"},
      {"text", platform::system::toBytes("<svg></svg>"), "not PNG or JPEG"},
      {"truncated png", Bytes(png.begin(), png.begin() + long(png.size() / 2)), "cannot decode PNG"},
      {"truncated jpeg", Bytes(kJpeg.begin(), kJpeg.begin() + long(kJpeg.size() * 2 / 3)), "cannot decode JPEG"},
      {"jpeg marker only", {0xFF, 0xD8, 0xFF}, "cannot decode JPEG"},
      {"jpeg scan stopping at a marker", shortScan, "cannot decode JPEG: the data ends early"},
      {"arithmetic-coded jpeg", arithmetic, "cannot decode JPEG: arithmetic coding is not supported"},
      {"huge png", pngDeclaring(20000, 20000), "too large"},
      {"wide png", pngDeclaring(BitmapData::kMaxSide + 1, 1), "too large"},
  };
  // The two size cases carry no image data, so the "too large" trace shows that the declared size
  // was judged before the missing data. 20000 × 20000 claims 400 million pixels; the wide one has
  // few pixels and breaks only the limit on a side.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TraceCapture cap;
    EXPECT_FALSE(BitmapData::fromBytes(c.bytes));
    // On failure the first captured message is printed. The check for an empty list is needed
    // because front() on an empty vector is undefined.
    EXPECT_TRUE(cap.contains(c.trace)) << (cap.messages().empty() ? "" : cap.messages().front());
  }
}

TEST(BitmapCodec, AssetsDecodeImagesOncePerId) {
  namespace fs = std::filesystem;
  // The process id keeps test runs going on at the same time out of each other's folders.
  fs::path root = fs::temp_directory_path() / ("bitmap-assets-" + std::to_string(::getpid()));
  fs::create_directories(root / "manifest");
  fs::create_directories(root / "assets");
  // The stream is a temporary, destroyed at the end of the statement, so each file is flushed and
  // closed before Assets reads it.
  auto write = [&](const fs::path& p, const Bytes& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  };
  write(root / "assets/a.png", sample()->encode(Rectangle(0, 0, 5, 3)));
  write(root / "assets/b.jpg", kJpeg);
  // Listed as an image in the manifest though its bytes are text, so the lookup finds the entry
  // and only the decoding fails.
  write(root / "assets/c.png", platform::system::toBytes("not an image"));
  write(root / "manifest/default.json",
        platform::system::toBytes(R"({"assets":[{"id":"a","path":"assets/a.png","type":"IMAGE"},)"
                                  R"({"id":"b","path":"assets/b.jpg","type":"IMAGE"},)"
                                  R"({"id":"c","path":"assets/c.png","type":"IMAGE"}]})"));
  using platform::assets::Assets;
  ASSERT_TRUE(Assets::init(root.string()));
  auto a = Assets::getBitmapData("a");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->pixels(), sample()->pixels());
  EXPECT_EQ(Assets::getBitmapData("a"), a);  // the same object
  // Passing false goes past the shared picture and gives a separate object, which matters to a
  // caller that wants to draw on it.
  EXPECT_NE(Assets::getBitmapData("a", false), a);
  ASSERT_TRUE(Assets::getBitmapData("b"));
  EXPECT_EQ(Assets::getBitmapData("b")->get_width(), 16);
  {
    // Both failures return null, and only the traces tell an undecodable file from an id that the
    // manifest does not have.
    TraceCapture cap;
    EXPECT_FALSE(Assets::getBitmapData("c"));
    EXPECT_FALSE(Assets::getBitmapData("missing"));
    EXPECT_TRUE(cap.contains("c is not a PNG or JPEG image"));
    EXPECT_TRUE(cap.contains("no asset with id \"missing\""));
  }
  // Assets is reached through static calls, so it is reset before the folder it was set up with is
  // deleted.
  Assets::reset();
  fs::remove_all(root);
}

}  // namespace
