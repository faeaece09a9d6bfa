/*
 * Covers a profiler that adds up measured times by name and turns them into per-frame figures once
 * every sixty frames, and the overlay that draws them over the game world. Measurements collect in
 * static fields; gathering moves them to the results and raises resultsReady, and the overlay's
 * next frame shows them and lowers the flag. A manual clock supplies the time, so expected figures
 * can be worked out by hand. Profiling must be enabled before anything is measured, and the
 * overlay needs its world before it is shown.
 */
#include "util/Profiler.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/RunState.hpp"
#include "base/bitmapFont/BitmapFont.hpp"
#include "base/bitmapFont/BitmapTextField.hpp"
#include "game/World.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Tile.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Trace.hpp"
#include "support/CodeFont.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/components/Style.hpp"

namespace {

using platform::system::Clock;
using platform::system::TraceCapture;
using util::Profiler;

class ProfilerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Clock::setManual(true);
    Profiler::enabled = true;
  }
  // Advances the manual clock to the next whole millisecond plus ms.
  static void wait(double ms) { Clock::advance(ms); }
  // The start and end must carry the same name, otherwise the measurement is dropped. The clock
  // moves only during the wait, so exactly ms milliseconds are added to the name, stored as
  // seconds.
  static void measure(const std::string& name, double ms) {
    Profiler::startBehavior(name);
    wait(ms);
    Profiler::endBehavior(name);
  }
};

TEST_F(ProfilerTest, DisabledRecordsNothing) {
  Profiler::enabled = false;
  measure("A", 5);
  Profiler::startPhysics();
  wait(5);
  Profiler::endPhysics();
  // More calls than one round of sixty. Had they been counted, the frame would now be 40 and
  // results would be ready.
  for (int k = 0; k < 100; ++k) Profiler::think();
  EXPECT_TRUE(Profiler::behaviorStats.empty());
  EXPECT_EQ(Profiler::physicsElapsed, 0);
  EXPECT_EQ(Profiler::frame, 0);
  EXPECT_FALSE(Profiler::resultsReady);
}

TEST_F(ProfilerTest, OverlappingMeasurements) {
  TraceCapture cap;
  Profiler::startBehavior("A");  // the first one after enabling: no error
  EXPECT_TRUE(cap.records().empty());
  Profiler::startBehavior("A");  // the same name again is ignored
  EXPECT_TRUE(cap.records().empty());
  wait(4);
  // Starting B drops the open A together with its 4 ms, and B becomes the open measurement.
  Profiler::startBehavior("B");
  EXPECT_EQ(cap.messages(),
            std::vector<std::string>{"Error! started new profile 'B' before completing previous: A"});
  wait(3);
  Profiler::endBehavior("B");
  Profiler::endBehavior("A");  // nothing open any more: silent, nothing recorded
  EXPECT_EQ(cap.records().size(), 1u);
  EXPECT_EQ(Profiler::behaviorStats.count("A"), 0u);
  // Only the 3 ms after B's start count, kept in seconds.
  EXPECT_NEAR(Profiler::behaviorStats["B"], 0.003, 1e-9);

  cap.clear();
  Profiler::startBehavior("B");
  Profiler::endBehavior("A");
  EXPECT_EQ(cap.messages(), std::vector<std::string>{"Error! ending the wrong profile: A vs B"});
  // The wrong name still closes the open measurement, so one mistake does not block those that
  // follow.
  EXPECT_FALSE(Profiler::profiling.has_value());
}

TEST_F(ProfilerTest, GatheringEverySixtyFrames) {
  measure("slow", 720);   // 0.72 s over 60 frames: 12 ms a frame
  measure("half", 750);   // 12.5
  // The names n0 to n9 take 1 to 10 ms. With the two above that makes twelve, two more than the
  // results hold.
  for (int k = 0; k < 10; ++k) measure("n" + std::to_string(k), 1 + k);
  Profiler::startPhysics();
  wait(300);
  Profiler::endPhysics();

  for (int k = 0; k < 59; ++k) Profiler::think();
  EXPECT_FALSE(Profiler::resultsReady);
  // The sixtieth call gathers the results and starts the frame count again at 0.
  Profiler::think();
  EXPECT_TRUE(Profiler::resultsReady);
  EXPECT_EQ(Profiler::frame, 0);

  ASSERT_EQ(Profiler::behaviorResults.size(), 10u);  // only the ten slowest of twelve
  EXPECT_EQ(Profiler::behaviorResults[0].name, "half");
  EXPECT_EQ(Profiler::behaviorResults[0].time, 12.5);
  EXPECT_EQ(Profiler::behaviorResults[1].time, 12);
  EXPECT_EQ(Profiler::behaviorResults[2].name, "n9");
  EXPECT_EQ(Profiler::behaviorResults[2].time, 0.17);  // 10 ms / 60, two decimals
  // The total covers all twelve names: 24.5 + (1+…+10)/60 rounded per name.
  EXPECT_NEAR(Profiler::behaviorsTotal, 24.5 + 0.02 + 0.03 + 0.05 + 0.07 + 0.08 + 0.1 + 0.12 + 0.13 + 0.15 + 0.17,
              1e-9);
  // 300 ms spread over 60 frames.
  EXPECT_EQ(Profiler::physicsResults, 5);
  EXPECT_EQ(Profiler::physicsElapsed, 0);
  // Gathering sets the times to zero but keeps the names, so a known name can appear in later
  // results with a time of 0.
  for (const auto& [name, seconds] : Profiler::behaviorStats) EXPECT_EQ(seconds, 0) << name;

  // A later gathering with fewer names leaves the rows beyond them as they were.
  measure("only", 60);
  // Called directly, with no frame counted since the last round, and still it divides by 60: 60 ms
  // becomes 1.
  Profiler::gatherResults();
  EXPECT_EQ(Profiler::behaviorResults[0].name, "only");
  EXPECT_EQ(Profiler::behaviorResults[0].time, 1);
  EXPECT_EQ(Profiler::behaviorResults[1].time, 0);  // a known name that took no time this round
  EXPECT_EQ(Profiler::behaviorResults.size(), 10u);
}

TEST_F(ProfilerTest, MarkEndTracesMillisecondsEvenWhenDisabled) {
  Profiler::enabled = false;
  TraceCapture cap;
  // The start time is handed back by the caller, so this pair shares nothing with the open
  // behaviour measurement and works while profiling is off.
  double start = Profiler::markStart();
  wait(7);
  Profiler::markEnd(start, "merged collisions");
  EXPECT_EQ(cap.messages(), std::vector<std::string>{"merged collisions in 7ms"});
}

// The overlay, built over a world of its own.
class ProfilerOverlayTest : public ProfilerTest {
 protected:
  // The order matters: the overlay attaches itself to the world when shown and builds its labels
  // only if the font is already in the cache.
  void SetUp() override {
    ProfilerTest::SetUp();
    world = game::World::get_instance();
    testfonts::cacheCodeFont(com::corvix::components::Style::BITMAP_FONT);
    overlay = Profiler::get_instance();
    overlay->show();
    ASSERT_TRUE(overlay->visible);
  }
  // Calls the handler directly, so a test decides exactly when the overlay sees a frame.
  void frame() {
    platform::events::Event e(platform::events::Event::ENTER_FRAME);
    overlay->onEnterFrame(e);
  }
  void click() {
    platform::events::MouseEvent e(platform::events::MouseEvent::CLICK);
    overlay->onClick(e);
  }
  // Lengths of the bars drawn on the charts.
  std::vector<double> bars() const {
    // Each bar is drawn as a move to its left end followed by a line to its right end, so the
    // length is the difference of the two x values.
    std::vector<double> out;
    double fromX = 0;
    for (const auto& cmd : overlay->charts->get_graphics().get_commands()) {
      if (auto* m = std::get_if<platform::display::gfx::MoveTo>(&cmd)) fromX = m->x;
      if (auto* l = std::get_if<platform::display::gfx::LineTo>(&cmd)) out.push_back(l->x - fromX);
    }
    return out;
  }
  // Measures what is actually drawn on the background, so the result includes the 10 added by the
  // rounded corner.
  double panelHeight() const {
    platform::geom::Rectangle r;
    overlay->bg->get_graphics().getBounds(r, false);
    return r.height;
  }
  std::vector<bool> shown(const std::vector<std::shared_ptr<platform::display::Tile>>& dots) const {
    std::vector<bool> out;
    for (const auto& d : dots) out.push_back(d->get_visible());
    return out;
  }

  std::shared_ptr<game::World> world;
  std::shared_ptr<Profiler> overlay;
};

TEST_F(ProfilerOverlayTest, ShowsOnTopOfTheWorldAndHides) {
  ASSERT_TRUE(overlay->display);
  EXPECT_EQ(world->getChildAt(world->get_numChildren() - 1), overlay->display);
  // The click area has to be the topmost child, or another child could take its clicks.
  EXPECT_EQ(overlay->display->getChildAt(overlay->display->get_numChildren() - 1), overlay->toggle);
  EXPECT_EQ(overlay->fpsLabel->get_text(), "60");
  EXPECT_EQ(overlay->entitiesLabel->get_text(), "Total Objects: 0");
  EXPECT_EQ(overlay->dots1.size(), 12u);
  EXPECT_EQ(overlay->behaviorLabels.size(), 10u);
  EXPECT_EQ(panelHeight(), 170);  // 160 and the rounded corner

  overlay->show();  // already shown: nothing new
  auto first = overlay->display;
  overlay->hide();
  EXPECT_FALSE(overlay->visible);
  EXPECT_FALSE(world->contains(first));
  overlay->show();  // rebuilt from the kept atlas
  // Hiding throws the display away, so pointers to it from before must not be used after the next
  // show.
  EXPECT_NE(overlay->display, first);
  EXPECT_TRUE(world->contains(overlay->display));
}

// The texts share one tile map on the theme font's tile set, above the bars and below the click area; each
// draws its glyphs there, not into a map of its own.
TEST_F(ProfilerOverlayTest, LabelsDrawIntoOneTileMapOfTheThemeFont) {
  const auto& font = ui::BitmapLabel::fontCache.at(com::corvix::components::Style::BITMAP_FONT);
  ASSERT_TRUE(overlay->textMap);
  EXPECT_EQ(overlay->textMap->get_tileset(), font->tileset);
  EXPECT_EQ(overlay->textMap->get_width(), Profiler::WIDTH);
  // Counted from the top, the click area is at n - 1, the texts are at n - 2 and the bars at n -
  // 3.
  const auto n = overlay->display->get_numChildren();
  EXPECT_EQ(overlay->display->getChildAt(n - 2), overlay->textMap);
  EXPECT_EQ(overlay->display->getChildIndex(overlay->charts), n - 3);
  for (const auto& label : {overlay->fpsLabel, overlay->entitiesLabel, overlay->behaviorLabels[9]}) {
    EXPECT_EQ(label->tilemap, overlay->textMap);
    EXPECT_FALSE(label->contains(overlay->textMap));
    EXPECT_EQ(label->get_size(), com::corvix::components::Style::BITMAP_FONT_SIZE);
  }
  EXPECT_EQ(overlay->fpsLabel->get_alignment(), "center");
  EXPECT_EQ(overlay->fpsLabel->glyphTileContainer->get_x(), 32);
  EXPECT_EQ(overlay->entitiesLabel->glyphTileContainer->get_y(), 64 + 20);
  // Rows are 20 apart, so the tenth starts 9 * 20 = 180 below the first.
  EXPECT_EQ(overlay->behaviorLabels[9]->glyphTileContainer->get_y(), 64 + 140 + 180);
  // The mask drops whatever stands above the 24 colour bits, which the constant does not have.
  EXPECT_EQ(overlay->physicsLabel->get_textColor() & 0xFFFFFFu, static_cast<std::uint32_t>(Profiler::COLOR_PHYSICS));
}

// Without the theme's font the overlay is built and measures on, without texts; the missing font is traced
// once for the build, not every frame.
TEST_F(ProfilerOverlayTest, AMissingFontLeavesTheTextsOutAndTheRestWorks) {
  // SetUp has already built the labels, so the overlay must be hidden and shown again to be built
  // without the font.
  overlay->hide();
  ui::BitmapLabel::fontCache.clear();
  TraceCapture cap;
  overlay->show();
  ASSERT_TRUE(overlay->visible);
  EXPECT_FALSE(overlay->textMap);
  EXPECT_FALSE(overlay->fpsLabel);
  EXPECT_TRUE(overlay->behaviorLabels.empty());
  // 0.6 s over 60 frames is 10 ms, enough for a full bar and a warning mark, neither of which
  // needs a label.
  Profiler::behaviorStats = {{"slow", 0.6}};
  Profiler::gatherResults();
  frame();
  // The second frame would raise the count below if the missing font were traced per frame.
  frame();
  EXPECT_EQ(bars().size(), 1u);
  EXPECT_TRUE(overlay->bangs[0]->get_visible());
  click();  // minimised and back, without labels to blank
  click();
  EXPECT_EQ(panelHeight(), 160 + 10);
  std::size_t traced = 0;
  for (const auto& line : cap.messages()) traced += line.find("profiler font not loaded") != std::string::npos;
  EXPECT_EQ(traced, 1u);
}

TEST_F(ProfilerOverlayTest, HighDensityAtlasIsDrawnAtHalfScale) {
  EXPECT_EQ(overlay->atlas->get_width(), 143);
  EXPECT_EQ(overlay->headerTile->get_scaleX(), 1);
  overlay->hide();
  // The atlas is kept from one show to the next, so a changed density only takes effect in a new
  // instance.
  Profiler::resetInstance();
  RunState::screenDensity = 2.0;
  overlay = Profiler::get_instance();
  overlay->show();
  EXPECT_EQ(overlay->atlas->get_width(), 286);
  EXPECT_EQ(overlay->headerTile->get_scaleX(), 0.5);
  EXPECT_EQ(overlay->headerTile->get_width(), 143);  // both atlases look the same size
}

TEST_F(ProfilerOverlayTest, RowsColoursAndBars) {
  // Seconds per round, so each is divided by 60: 0.15 gives 2.5 ms, 0.3 gives 5, 0.0006 gives
  // 0.01, 0.3006 gives 5.01 and 0.6 gives 10. Together that is the 22.52 ms expected below.
  Profiler::behaviorStats = {{"ok", 0.15}, {"warn", 0.3}, {"edge", 0.0006}, {"danger", 0.3006}, {"long", 0.6}};
  Profiler::physicsElapsed = 0.06;
  Profiler::smart = 3;
  Profiler::entities = 4;
  Profiler::gatherResults();
  frame();
  EXPECT_FALSE(Profiler::resultsReady);
  EXPECT_EQ(overlay->physicsLabel->get_text(), "Physics: 1 ms");
  EXPECT_EQ(overlay->behaviorTotalLabel->get_text(), "Behaviors: 22.52 ms");
  EXPECT_EQ(overlay->entitiesLabel->get_text(), "Total Objects: 4");
  EXPECT_EQ(overlay->viewLabel->get_text(), "Smart Objects: 3");

  struct Row {
    const char* text;
    std::uint32_t color;
    bool bang;
  };
  // Rows come slowest first. Exactly 5 ms is still a warning and 5.01 is already danger, so the
  // limit itself belongs to the lower level; only danger shows the mark.
  const Row rows[] = {{"long 10 ms", Profiler::COLOR_DANGER, true},
                      {"danger 5.01 ms", Profiler::COLOR_DANGER, true},
                      {"warn 5 ms", Profiler::COLOR_WARN, false},
                      {"ok 2.5 ms", Profiler::COLOR_OK, false},
                      {"edge 0.01 ms", Profiler::COLOR_OK, false}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(overlay->behaviorLabels[i]->get_text(), rows[i].text);
    EXPECT_EQ(overlay->behaviorLabels[i]->get_textColor(), rows[i].color) << rows[i].text;
    EXPECT_EQ(overlay->bangs[i]->get_visible(), rows[i].bang) << rows[i].text;
  }
  EXPECT_EQ(overlay->behaviorLabels[5]->get_text(), "");
  auto lengths = bars();
  ASSERT_EQ(lengths.size(), 5u);
  EXPECT_EQ(lengths[0], 118);  // 10 ms is past a full bar
  EXPECT_EQ(lengths[4], 1);    // 0.01 ms gets the shortest bar
  EXPECT_TRUE(overlay->behaviorTile->get_visible());
  // The panel grows with its rows: the fifth starts at 64 + 140 + 20 * 4 = 284, and 18 + 5 + 10
  // below that make 317.
  EXPECT_EQ(panelHeight(), 64 + 140 + 20 * 4 + 18 + 5 + 10);
}

TEST_F(ProfilerOverlayTest, RingOfDots) {
  // Both arguments are end angles measured from the same start, at 180 degrees for 5 ms. Equal
  // angles therefore leave nothing for behaviours. With twelve dots, 30 degrees apart, 180 degrees
  // light six.
  overlay->drawGraph(5.0 / 5 * 180, 5.0 / 5 * 180);  // physics 5 ms, behaviours 0
  std::vector<bool> half = {true, true, true, true, true, true, false, false, false, false, false, false};
  EXPECT_EQ(shown(overlay->dots1), half);
  EXPECT_EQ(shown(overlay->dots2), std::vector<bool>(12, false));
  // The third set shows the rest of the ring, the exact opposite of the first while the second is
  // empty. A vector<bool> hands out proxy objects, which a plain auto& could not bind to.
  for (auto&& v : half) v = !v;
  EXPECT_EQ(shown(overlay->dots3), half);
  // The first dot stands at the top of a circle of radius 20 around 28, 50, that is at about 28,
  // 30.
  EXPECT_DOUBLE_EQ(overlay->dots1[0]->get_x(), 28 + 20 * std::cos(-90 * 0.0174532925));
  EXPECT_DOUBLE_EQ(overlay->dots1[0]->get_y(), 50 - 20 * std::sin(90 * 0.0174532925));

  overlay->drawGraph(0, 10.0 / 5 * 180);  // behaviours 10 ms: the whole ring
  EXPECT_EQ(shown(overlay->dots2), std::vector<bool>(12, true));
  EXPECT_EQ(shown(overlay->dots1), std::vector<bool>(12, false));
}

TEST_F(ProfilerOverlayTest, ClickMinimisesAndRestores) {
  Profiler::behaviorStats = {{"a", 0.06}};
  Profiler::gatherResults();
  frame();
  ASSERT_EQ(overlay->behaviorLabels[0]->get_text(), "a 1 ms");

  TraceCapture cap;
  click();
  EXPECT_TRUE(cap.contains("Profiler Toggle - minimized: true"));
  EXPECT_TRUE(overlay->plus->get_visible());
  EXPECT_FALSE(overlay->minus->get_visible());
  EXPECT_EQ(panelHeight(), 76 + 10);
  EXPECT_EQ(overlay->behaviorLabels[0]->get_text(), "");
  EXPECT_EQ(overlay->physicsLabel->get_text(), "");
  // Minimising wipes the bars at once, without waiting for the next frame.
  EXPECT_TRUE(bars().empty());

  Profiler::gatherResults();
  frame();  // minimised: results wait, labels stay blank
  // The flag stays up while minimised, so the gathered figures are not lost and can be drawn after
  // restoring.
  EXPECT_TRUE(Profiler::resultsReady);
  EXPECT_EQ(overlay->viewLabel->get_text(), "");

  click();
  EXPECT_TRUE(cap.contains("Profiler Toggle - minimized: false"));
  // The same height as right after show: no frame has drawn the row yet.
  EXPECT_EQ(panelHeight(), 160 + 10);
  EXPECT_FALSE(overlay->plus->get_visible());
}

TEST_F(ProfilerOverlayTest, FrameRateOverOneSecond) {
  // Starts the measured second now, so that time from before the loop does not count.
  overlay->fpsStartTime = Clock::getTimer();
  for (int k = 0; k < 30; ++k) {
    // Thirty waits of 33.34 ms make 1000.2 ms, just over a second; with 33 ms each they would stop
    // at 990 and the label would not be due.
    wait(33.34);
    frame();
  }
  frame();
  EXPECT_EQ(overlay->fpsLabel->get_text(), "30");
}

}  // namespace
