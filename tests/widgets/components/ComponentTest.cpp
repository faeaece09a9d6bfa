// The widget base on the event-free sprite: whole-pixel placement, indexed insertion and its refusals,
// and the redraw pass when draws wake other widgets.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/SimpleSprite.hpp"
#include "widgets/components/Component.hpp"

namespace component_test {

using com::corvix::components::Component;
using com::corvix::components::makeWidget;
using platform::display::DisplayObject;
using platform::display::DisplayObjectContainer;
using platform::events::Event;
using platform::events::Listener;
using platform::system::TraceCapture;

// Logs its draws and wakes the widgets in `wakes` from each one; may leave out the base's draw.
class Probe : public Component {
 public:
  Probe(std::string name, std::vector<std::string>& log, bool callsBase)
      : name_(std::move(name)), log_(log), callsBase_(callsBase) {}
  static std::shared_ptr<Probe> create(const std::string& name, std::vector<std::string>& log,
                                       bool callsBase = true) {
    return makeWidget<Probe>(nullptr, 0, 0, name, log, callsBase);
  }
  void draw() override {
    if (callsBase_) Component::draw();
    log_.push_back(name_);
    for (auto& w : wakes)
      if (auto other = w.lock()) other->invalidate();
  }
  std::vector<std::weak_ptr<Component>> wakes;

 private:
  std::string name_;
  std::vector<std::string>& log_;
  bool callsBase_;
};

TEST(ComponentTest, PositionRoundsHalvesUpAndTheSetterReturnsTheValueGiven) {
  struct Case {
    double given, whole;
  };
  const Case cases[] = {{3.4, 3}, {2.5, 3}, {-2.5, -2}, {-2.6, -3}, {10.5, 11}, {-0.4, 0}, {7, 7}};
  auto w = makeWidget<Component>(nullptr, 0, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_DOUBLE_EQ(w->set_x(c.given), c.given);
    EXPECT_DOUBLE_EQ(w->set_y(c.given), c.given);
    EXPECT_DOUBLE_EQ(w->get_x(), c.whole);
    EXPECT_DOUBLE_EQ(w->get_y(), c.whole);
  }
  w->move(10.5, -2.5);
  EXPECT_DOUBLE_EQ(w->get_x(), 11);
  EXPECT_DOUBLE_EQ(w->get_y(), -2);
  // Built at a fractional place: the construction steps move it through the same rounding.
  auto placed = makeWidget<Component>(nullptr, 0.5, 1.49, 30.0, 20.0);
  EXPECT_DOUBLE_EQ(placed->get_x(), 1);
  EXPECT_DOUBLE_EQ(placed->get_y(), 1);
  EXPECT_DOUBLE_EQ(placed->get_width(), 30);
  EXPECT_DOUBLE_EQ(placed->set_width(30), 30);
}

TEST(ComponentTest, EnablingDoesNotQueueARedraw) {
  std::vector<std::string> log;
  auto w = Probe::create("w", log);
  Component::drawAll();
  w->set_enabled(false);
  w->set_tag(4);
  EXPECT_TRUE(Component::needsDraw.empty());
  EXPECT_EQ(w->get_tag(), 4);
}

// Both kinds of event-free container take children the same way.
std::vector<std::shared_ptr<DisplayObjectContainer>> quietContainers() {
  return {std::make_shared<ui::SimpleSprite>(), makeWidget<Component>(nullptr, 0, 0)};
}

TEST(ComponentTest, IndexedInsertionAppendsAtTheEndAndRefusesOnePast) {
  for (const auto& box : quietContainers()) {
    auto a = std::make_shared<platform::display::Sprite>();
    auto b = std::make_shared<platform::display::Sprite>();
    box->addChildAt(a, 0);
    box->addChildAt(b, 1);  // the number of children: appends
    EXPECT_EQ(box->getChildIndex(b), 1);
    auto c = std::make_shared<platform::display::Sprite>();
    for (int bad : {3, -1}) {
      try {
        box->addChildAt(c, bad);
        ADD_FAILURE() << "index " << bad << " accepted";
      } catch (const std::out_of_range& e) {
        EXPECT_EQ(std::string(e.what()), "Invalid index position " + std::to_string(bad));
      }
    }
    EXPECT_EQ(box->get_numChildren(), 2);
    EXPECT_FALSE(c->get_parent());
    // Already here: moved within the list.
    box->addChildAt(b, 0);
    EXPECT_EQ(box->getChildAt(0), b);
  }
}

TEST(ComponentTest, NullSelfOrAncestorChildIsTracedAndRefused) {
  for (const auto& box : quietContainers()) {
    auto outer = std::make_shared<ui::SimpleSprite>();
    outer->addChild(box);
    TraceCapture traces;
    const std::shared_ptr<DisplayObject> refused[] = {nullptr, box, outer};
    for (const auto& child : refused) EXPECT_NO_THROW(box->addChild(child));
    EXPECT_EQ(traces.records().size(), 3u);
    EXPECT_EQ(box->get_numChildren(), 0);
    EXPECT_EQ(outer->getChildAt(0), box);
    EXPECT_EQ(box->get_parent(), outer);
  }
}

TEST(ComponentTest, AddingToAContainerOnTheStageSendsNothingAndGivesNoStage) {
  auto stage = platform::display::Stage::create(100, 100);
  auto holder = std::make_shared<ui::SimpleSprite>();
  stage->addChild(holder);  // an ordinary container: the holder gets the stage
  ASSERT_EQ(holder->get_stage(), stage);
  auto w = makeWidget<Component>(nullptr, 0, 0);
  std::vector<std::string> heard;
  for (const char* type : {Event::ADDED, Event::ADDED_TO_STAGE, Event::REMOVED, Event::REMOVED_FROM_STAGE})
    w->addEventListener(type, Listener([&heard, type](Event&) { heard.push_back(type); }));
  holder->addChild(w);
  EXPECT_EQ(w->get_parent(), holder);
  EXPECT_FALSE(w->get_stage());
  holder->removeChild(w);
  EXPECT_FALSE(w->get_parent());
  EXPECT_TRUE(heard.empty());
}

TEST(ComponentTest, PassDrawsWidgetsWokenDuringItAndClearsTheFlagOfDrawsThatSkipTheBase) {
  std::vector<std::string> log;
  auto a = Probe::create("a", log, /*callsBase=*/false);
  auto b = Probe::create("b", log);
  Component::drawAll();
  log.clear();
  EXPECT_FALSE(a->isDrawDirty());

  // b, drawn after a, wakes a again: a is drawn a second time in the same pass.
  a->invalidate();
  b->invalidate();
  b->wakes = {a};
  Component::drawAll();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "a"}));
  EXPECT_FALSE(a->isDrawDirty());
  EXPECT_TRUE(Component::needsDraw.empty());
}

TEST(ComponentTest, WidgetsThatKeepWakingEachOtherStopAtTheBoundAndGoOnNextFrame) {
  std::vector<std::string> log;
  auto a = Probe::create("a", log);
  auto b = Probe::create("b", log, /*callsBase=*/false);
  a->wakes = {b};
  b->wakes = {a};
  TraceCapture traces;
  Component::drawAll();
  const auto n = static_cast<std::size_t>(Component::kMaxDrawsPerPass);
  EXPECT_EQ(log.size(), 2 * n);
  EXPECT_EQ(traces.records().size(), 1u);
  // The one left waiting is queued once, flag up, so its own invalidations add nothing.
  ASSERT_EQ(Component::needsDraw.size(), 1u);
  EXPECT_EQ(Component::needsDraw[0], a);
  EXPECT_TRUE(a->isDrawDirty());
  a->invalidate();
  EXPECT_EQ(Component::needsDraw.size(), 1u);

  log.clear();
  Component::drawAll();
  EXPECT_EQ(log.size(), 2 * n);
  EXPECT_EQ(log.front(), "a");
  EXPECT_EQ(Component::needsDraw.size(), 1u);
  EXPECT_EQ(traces.records().size(), 1u) << "a lasting stall is traced once, not every frame";

  // Once the ping-pong ends the queue drains.
  b->wakes.clear();
  Component::drawAll();
  EXPECT_TRUE(Component::needsDraw.empty());
  EXPECT_FALSE(a->isDrawDirty());
  EXPECT_FALSE(b->isDrawDirty());
}

}  // namespace component_test
