// The multiplayer debug overlay: its panel of status lines, the texts its setters show, the marks on a peer's
// strip and their scrolling, only while shown, and where the strips stand as peers come and go.
#include "util/NetworkDebugDraw.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "app/Main.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "widgets/components/Label.hpp"

namespace {

using util::NetworkDebugDraw;

class NetworkDebugDrawTest : public ::testing::Test {
 protected:
  // The member below is initialised before SetUp runs, so the panel is made before this layer is
  // set and needs it only once enabled.
  void SetUp() override { Main::overlay = std::make_shared<platform::display::Sprite>(); }
  // A plain reference: it relies on get_instance keeping the object alive for the whole test.
  NetworkDebugDraw& overlay = *NetworkDebugDraw::get_instance();
};

TEST_F(NetworkDebugDrawTest, APanelOfSevenStatusLinesOverABlackBackground) {
  EXPECT_FALSE(overlay.get_enabled());
  EXPECT_EQ(overlay.get_parent(), nullptr);  // made, but not shown
  const std::pair<std::shared_ptr<com::corvix::components::Label>, const char*> lines[] = {
      {overlay.rtc, "RTC: <none>"},   {overlay.uid, "UID: <none>"},   {overlay.signal, "Signal: <none>"},
      {overlay.channel, "Channel: <none>"}, {overlay.host, "Host: <none>"}, {overlay.peers, "Peers: <none>"},
      {overlay.io, "I/O: <none>"}};
  // Seven lines from y 10 in steps of 12 put the last one at 82. The background height of 104 is
  // 10 + 7 * 12 + 10, so another line would need a taller background.
  double y = 10;
  for (const auto& [label, text] : lines) {
    ASSERT_TRUE(label);
    EXPECT_EQ(label->get_text(), text);
    EXPECT_EQ(label->get_x(), 10);
    EXPECT_EQ(label->get_y(), y) << text;
    EXPECT_EQ(label->get_parent().get(), &overlay);
    y += 12;
  }
  const auto background = overlay.getChildAt(0);
  EXPECT_EQ(background->get_width(), 200);
  EXPECT_EQ(background->get_height(), 104);

  EXPECT_TRUE(overlay.set_enabled(true));
  EXPECT_EQ(overlay.get_parent(), Main::overlay);
  // Enabling again brings it to the front of the layer.
  Main::overlay->addChild(std::make_shared<platform::display::Sprite>());
  overlay.set_enabled(true);
  EXPECT_EQ(Main::overlay->getChildIndex(NetworkDebugDraw::get_instance()), Main::overlay->get_numChildren() - 1);
  overlay.set_enabled(false);
  EXPECT_EQ(overlay.get_parent(), nullptr);
}

TEST_F(NetworkDebugDrawTest, SettersShowTheirPrefixEvenWhileHidden) {
  overlay.setRtcState("server.Connected");
  overlay.setHostState("host (bully)");
  overlay.setSignalState("open");
  overlay.setUID("u5_x");
  overlay.setPeers("u1, u9");
  overlay.setChannel("{}");
  // The figure shown is the argument times eight over a thousand: 1500 gives 12, 3000 gives 24 and
  // 1 gives 0.008.
  overlay.setIo(1500, 0);
  EXPECT_EQ(overlay.rtc->get_text(), "RTC: server.Connected");
  EXPECT_EQ(overlay.host->get_text(), "Host: host (bully)");
  EXPECT_EQ(overlay.signal->get_text(), "Signal: open");
  EXPECT_EQ(overlay.uid->get_text(), "UID: u5_x");
  EXPECT_EQ(overlay.peers->get_text(), "Peers: u1, u9");
  EXPECT_EQ(overlay.channel->get_text(), "Channel: {}");
  EXPECT_EQ(overlay.io->get_text(), "I/O: 12Kb in, 0Kb out");
  overlay.setIo(1, 3000);
  EXPECT_EQ(overlay.io->get_text(), "I/O: 0.008Kb in, 24Kb out");
}

TEST_F(NetworkDebugDrawTest, MarksColourTheirPartOfTheColumnAndScrollLeftOnlyWhileShown) {
  // Joining makes the strip even while the overlay is hidden; only marks and scrolling wait until
  // it is shown.
  overlay.peerJoined("p");
  const auto strip = overlay.graphs.at("p")->get_bitmapData();
  // Reads one pixel from the upper part and one from the lower part of a column, since a mark may
  // colour just one of them.
  const auto column = [&](int x) { return std::make_pair(strip->getPixel32(x, 3), strip->getPixel32(x, 20)); };
  constexpr std::uint32_t black = 0xFF000000;
  // Paints the whole strip black, so that a mark from the case before cannot pass for the new one.
  const auto clear = [&] { strip->fillRect(platform::geom::Rectangle(0, 0, 200, 30), black); };

  struct Case {
    const char* what;
    std::function<void()> mark;
    std::uint32_t top, bottom;
  };
  // An event coming in colours both parts, the state marks leave the top alone and a handled event
  // leaves the bottom alone. Outcome 5 gets the same grey as 0.
  const Case cases[] = {
      {"an event in", [&] { overlay.eventIn("p"); }, 0xFFFF0000, 0xFFFF0000},
      {"a state applied", [&] { overlay.stateIn("p", 0); }, black, 0xFF666666},
      {"a state skipped", [&] { overlay.stateIn("p", 1); }, black, 0xFFFFA500},
      {"an older state", [&] { overlay.stateIn("p", 2); }, black, 0xFF0000FF},
      {"any other outcome", [&] { overlay.stateIn("p", 5); }, black, 0xFF666666},
      {"an event handled", [&] { overlay.eventHandled(std::string("p")); }, 0xFF00FF00, black},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clear();
    c.mark();  // hidden: nothing
    // New marks land in column 198, and the check of 197 further down shows that they do not spill
    // to the left.
    EXPECT_EQ(column(198), std::make_pair(black, black));
    overlay.set_enabled(true);
    c.mark();
    EXPECT_EQ(column(198), std::make_pair(c.top, c.bottom));
    EXPECT_EQ(column(197), std::make_pair(black, black));
    overlay.set_enabled(false);
  }
  // Another peer, or none, leaves every strip alone.
  clear();
  overlay.set_enabled(true);
  overlay.eventIn("q");
  overlay.stateIn("q", 2);
  overlay.eventHandled(std::nullopt);
  overlay.eventHandled(std::string("q"));
  EXPECT_EQ(column(198), std::make_pair(black, black));

  overlay.eventIn("p");
  overlay.set_enabled(false);
  overlay.think();  // hidden: no scroll
  EXPECT_EQ(column(198).first, 0xFFFF0000u);
  overlay.set_enabled(true);
  overlay.think();
  EXPECT_EQ(column(197).first, 0xFFFF0000u);
  EXPECT_EQ(column(198).first, black);
  // One frame has already moved the mark from 198 to 197. These 197 further frames bring it to
  // column 0.
  for (int i = 1; i < 198; ++i) overlay.think();
  EXPECT_EQ(column(0).first, 0xFFFF0000u);
  overlay.think();  // the 199th frame takes it off the strip
  for (int x = 0; x < 200; ++x) ASSERT_EQ(column(x).first, black) << x;
}

TEST_F(NetworkDebugDrawTest, StripsStackBelowThePanelInPeerOrderAndCloseUpWhenOneLeaves) {
  // Collects the height of each strip next to that of its name, so that the two are seen to move
  // together.
  const auto ys = [&] {
    std::map<std::string, std::pair<double, double>> out;
    for (const auto& [peer, graph] : overlay.graphs) out[peer] = {graph->get_y(), overlay.labels.at(peer)->get_y()};
    return out;
  };
  using Ys = std::map<std::string, std::pair<double, double>>;
  overlay.peerJoined("u9");
  overlay.peerJoined("u1");
  // Strips stand 35 apart, starting at 122, which is 18 below the 104 high background. When u1
  // joins, u9 has to move down from the first place to the second.
  EXPECT_EQ(ys(), (Ys{{"u1", {122, 122}}, {"u9", {157, 157}}}));  // the map's order, not the joining order
  overlay.peerJoined("u5");
  EXPECT_EQ(ys(), (Ys{{"u1", {122, 122}}, {"u5", {157, 157}}, {"u9", {192, 192}}}));
  EXPECT_EQ(overlay.labels.at("u5")->get_text(), "u5");
  // Each peer adds two children, a strip and a name, so a leaving peer must lower this count by
  // exactly two.
  const int children = overlay.get_numChildren();

  overlay.peerLeft("u1");
  EXPECT_EQ(ys(), (Ys{{"u5", {122, 122}}, {"u9", {157, 157}}}));
  EXPECT_EQ(overlay.get_numChildren(), children - 2);
  overlay.peerLeft("nobody");
  EXPECT_EQ(overlay.get_numChildren(), children - 2);
  // A peer that comes back gets one strip and one name, not a second pair.
  overlay.peerJoined("u5");
  EXPECT_EQ(overlay.get_numChildren(), children - 2);
  // Made for u9, u1, u5 and u5 again: the count does not go down when a strip is removed. The
  // exact figure needs an overlay that starts without peers from other tests.
  EXPECT_EQ(overlay.graphCount, 4);  // strips ever made
}

}  // namespace
