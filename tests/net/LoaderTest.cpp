/*
 * Follows pictures through net::Loader, from bytes in memory or from a URL, to a Bitmap that
 * becomes the loader's child. Each test attaches an EventLog to the loader's LoaderInfo before
 * loading, because that object sends the events, and then pumps until the log shows an end. The
 * tests compare the order of events with the content that is left: a bitmap on success, null after
 * a failure, an unload or a close.
 */
#include <gtest/gtest.h>

#include "NetTestSupport.hpp"
#include "support/TestServer.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/geom/Rectangle.hpp"
#include "platform/net/Loader.hpp"
#include "platform/system/Trace.hpp"

namespace loader_test {
using namespace platform;
using net::Loader;
using net::URLRequest;
using nettest::EventLog;
using nettest::pumpUntil;
using system::Bytes;

// Wider than tall, with an opaque red pixel at the top left and an opaque green one at the bottom
// right, so swapped axes or colour channels show up after decoding.
Bytes pngOf3x2() {
  display::BitmapData picture(3, 2, true, 0x00000000);
  picture.setPixel32(0, 0, 0xFFFF0000);
  picture.setPixel32(2, 1, 0xFF00FF00);
  return picture.encode(geom::Rectangle(0, 0, 3, 2));
}

// A loader that remembers what it was asked for, as the game's own loader subclass does.
class TaggedLoader : public Loader {
 public:
  explicit TaggedLoader(std::string t) : tag(std::move(t)) {}
  void load(const URLRequest& request, const net::LoaderContextPtr& context) override {
    url = request.url;
    // The base class does the actual loading, so without this call no event would follow.
    Loader::load(request, context);
  }
  std::string tag;
  std::string url;
};

TEST(LoaderTest, PngBytesBecomeABitmapChild) {
  auto loader = std::make_shared<Loader>();
  EventLog log;
  log.attach(*loader->get_contentLoaderInfo());
  loader->loadBytes(pngOf3x2(), std::make_shared<net::LoaderContext>(true));
  EXPECT_EQ(loader->get_content(), nullptr);  // not before pump()
  ASSERT_TRUE(pumpUntil([&] { return log.finished(); }));
  // Bytes already in memory give no open or httpStatus; the load from a URL further down has both.
  EXPECT_EQ(log.types, (std::vector<std::string>{"init", "complete"}));

  const auto& info = loader->get_contentLoaderInfo();
  auto bitmap = std::dynamic_pointer_cast<display::Bitmap>(loader->get_content());
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(info->get_content(), bitmap);
  EXPECT_EQ(info->get_loader(), loader);
  EXPECT_EQ(info->get_contentType(), "image/png");
  EXPECT_EQ(loader->get_numChildren(), 1);
  const auto& pixels = bitmap->get_bitmapData();
  ASSERT_EQ(pixels->get_width(), 3);
  ASSERT_EQ(pixels->get_height(), 2);
  EXPECT_EQ(pixels->getPixel32(0, 0), 0xFFFF0000u);
  EXPECT_EQ(pixels->getPixel32(2, 1), 0xFF00FF00u);

  // The unload event comes straight from this call: the log has it below without another pump.
  loader->unload();
  EXPECT_EQ(loader->get_content(), nullptr);
  EXPECT_EQ(loader->get_numChildren(), 0);
  EXPECT_EQ(log.types.back(), "unload");
}

TEST(LoaderTest, OnlyPngAndJpegAreDecoded) {
  system::TraceCapture trace;
  const Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, ';'};
  Bytes brokenPng = pngOf3x2();
  // Twenty bytes keep the 8-byte PNG signature but end inside the header chunk, so the data looks
  // like a PNG and still cannot be decoded.
  brokenPng.resize(20);
  const Bytes brokenJpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F'};
  const Bytes script = system::toBytes("<script>alert(1)</script>");
  // The empty buffer at the end is refused with an event like the others, so a listener is not
  // left waiting.
  for (const Bytes& bytes : {gif, brokenPng, brokenJpeg, script, Bytes{}}) {
    auto loader = std::make_shared<Loader>();
    EventLog log;
    log.attach(*loader->get_contentLoaderInfo());
    loader->loadBytes(bytes);
    ASSERT_TRUE(pumpUntil([&] { return log.finished(); }));
    EXPECT_EQ(log.types, std::vector<std::string>{"ioError"});
    EXPECT_NE(log.errorText.find("Error #2124"), std::string::npos) << log.errorText;
    EXPECT_EQ(loader->get_content(), nullptr);
  }
}

TEST(LoaderTest, LoadsFromAUrlThroughASubclass) {
  nettest::TestServer server;
  server.route("/img.png", [](const nettest::Request&) {
    return nettest::Response{200, system::toString(pngOf3x2()), {}, false};
  });
  server.route("/missing.png", [](const nettest::Request&) { return nettest::Response{404, "no", {}, false}; });
  auto context = std::make_shared<net::LoaderContext>(true);  // one context shared by every load

  auto good = std::make_shared<TaggedLoader>("atlas");
  EventLog goodLog;
  std::string completedTag;
  good->get_contentLoaderInfo()->addEventListener("complete", events::Listener([&](events::Event& e) {
                                                    // The event's target is the LoaderInfo, which leads
                                                    // back to the very loader that was asked; that is
                                                    // why the cast to TaggedLoader holds.
                                                    auto info = e.targetAs<net::LoaderInfo>();
                                                    completedTag =
                                                        std::static_pointer_cast<TaggedLoader>(info->get_loader())->tag;
                                                  }));
  goodLog.attach(*good->get_contentLoaderInfo());
  good->load(URLRequest(server.url("/img.png")), context);

  auto bad = std::make_shared<TaggedLoader>("icon");
  EventLog badLog;
  badLog.attach(*bad->get_contentLoaderInfo());
  bad->load(URLRequest(server.url("/missing.png")), context);

  // Both loads were started before any pump and either may end first, so the wait covers both.
  ASSERT_TRUE(pumpUntil([&] { return goodLog.finished() && badLog.finished(); }));
  EXPECT_EQ(goodLog.milestones(), (std::vector<std::string>{"open", "httpStatus", "init", "complete"}));
  EXPECT_EQ(completedTag, "atlas");
  EXPECT_EQ(good->url, server.url("/img.png"));
  ASSERT_NE(good->get_content(), nullptr);
  EXPECT_EQ(good->get_contentLoaderInfo()->get_width(), 3);

  EXPECT_EQ(badLog.milestones(), (std::vector<std::string>{"open", "httpStatus", "ioError"}));
  EXPECT_EQ(badLog.status, 404);
  EXPECT_EQ(bad->get_content(), nullptr);
}

TEST(LoaderTest, CloseDropsALoadInFlight) {
  auto loader = std::make_shared<Loader>();
  EventLog log;
  log.attach(*loader->get_contentLoaderInfo());
  loader->loadBytes(pngOf3x2());
  loader->close();
  // The second load starts after the closed one and is pumped to its end, which gives events of
  // the first their chance to appear. The empty log below therefore means more than that nobody
  // pumped.
  auto other = std::make_shared<Loader>();
  EventLog otherLog;
  otherLog.attach(*other->get_contentLoaderInfo());
  other->loadBytes(pngOf3x2());
  ASSERT_TRUE(pumpUntil([&] { return otherLog.finished(); }));
  EXPECT_TRUE(log.types.empty());
  EXPECT_EQ(loader->get_content(), nullptr);
}

}  // namespace loader_test
