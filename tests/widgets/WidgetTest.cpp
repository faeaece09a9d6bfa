// The widget base's deferred redraw and placement, and the small dialogs built on it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/sprite/ColorChoosePopup.hpp"
#include "game/World.hpp"
#include "platform/events/Event.hpp"
#include "widgets/ConfirmWindow.hpp"
#include "widgets/HUDWindow.hpp"
#include "widgets/components/Component.hpp"
#include "widgets/components/Label.hpp"

namespace widget_test {

using com::corvix::components::Component;
using platform::events::Event;
using platform::events::Listener;

// Logs its draws; may invalidate another widget from its draw, and draws into its own graphics.
class Probe : public Component {
 public:
  // The log is held by reference, so it must outlive the probe; the tests declare it before their
  // widgets.
  Probe(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
  static std::shared_ptr<Probe> create(const std::string& name, std::vector<std::string>& log) {
    return com::corvix::components::makeWidget<Probe>(nullptr, 0, 0, name, log);
  }
  void draw() override {
    Component::draw();
    log_.push_back(name_);
    get_graphics().clear();  // the platform calls invalidate for this: no second draw must follow
    // The other widget is queued from inside this draw, which is how a test gets a widget added
    // while drawAll is running. With nothing set, or the other widget gone, lock() gives null and
    // nothing happens.
    if (auto other = wakes.lock()) other->invalidate();
  }
  std::weak_ptr<Component> wakes;

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

TEST(WidgetTest, QueuedWidgetsDrawOncePerPassIncludingThoseQueuedDuringIt) {
  std::vector<std::string> log;
  auto a = Probe::create("a", log);
  auto b = Probe::create("b", log);
  // Neither probe was invalidated by hand: creating a widget queues its first draw, and the pass
  // follows the order of creation.
  Component::drawAll();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));

  log.clear();
  // Three calls must leave one entry in the queue. Drawing "a" then wakes "b", which was not
  // queued, and the same pass must pick it up, so the log reads a, b.
  a->invalidate();
  a->invalidate();
  a->invalidate();
  a->wakes = b;
  Component::drawAll();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(Component::needsDraw.empty());
  EXPECT_FALSE(a->isDrawDirty());

  log.clear();
  Component::drawAll();
  EXPECT_TRUE(log.empty());

  a->setSize(a->get_width(), a->get_height());  // unchanged: not queued
  EXPECT_TRUE(Component::needsDraw.empty());
  a->set_width(a->get_width());  // queued even when unchanged
  EXPECT_EQ(Component::needsDraw.size(), 1u);
}

// Halves round towards positive infinity, like floor(v + 0.5): 10.5 gives 11, -2.5 gives -2 and
// -2.6 gives -3. std::round would turn -2.5 into -3. Both move and the x setter round.
TEST(WidgetTest, PositionsAreWholePixelsAndDisabledIsHalfTransparent) {
  std::vector<std::string> log;
  auto w = Probe::create("w", log);
  EXPECT_EQ(w->get_tag(), -1);
  w->move(10.5, -2.5);
  EXPECT_DOUBLE_EQ(w->get_x(), 11);
  EXPECT_DOUBLE_EQ(w->get_y(), -2);
  w->set_x(-2.6);
  EXPECT_DOUBLE_EQ(w->get_x(), -3);

  w->set_enabled(false);
  EXPECT_DOUBLE_EQ(w->get_alpha(), 0.5);
  EXPECT_FALSE(w->get_mouseEnabled());
  EXPECT_FALSE(w->get_mouseChildren());
  // Enabling sets the alpha to full and does not bring back an earlier value: the 0.2 set while
  // disabled is lost.
  w->set_alpha(0.2);
  w->set_enabled(true);
  EXPECT_DOUBLE_EQ(w->get_alpha(), 1.0);
  EXPECT_TRUE(w->get_mouseEnabled());
}

TEST(WidgetTest, DialogsAnswerOnceAndLeaveTheirParent) {
  auto parent = std::make_shared<platform::display::Sprite>();
  std::vector<std::string> heard;
  // The listener copies the type pointer, since that parameter ends with this call, but refers to
  // the list, which lives as long as the test.
  const auto hear = [&](const char* type) { return Listener([&heard, type](Event&) { heard.push_back(type); }); };

  auto confirm = ui::ConfirmWindow::create(parent, 0, 0);
  EXPECT_EQ(confirm->get_message(), "This is permanent. Are you sure?");
  EXPECT_EQ(confirm->get_confirmLabel(), "Delete");
  confirm->addEventListener(ui::ConfirmWindow::CONFIRM, hear("confirm"));
  confirm->confirm();
  EXPECT_FALSE(confirm->get_parent());
  EXPECT_FALSE(confirm->isOpen);
  confirm->close();  // later closes do nothing

  // No pick can leave -1 here, so the value also shows whether the callback ran at all.
  int picked = -1;
  auto colours = ui::ColorChoosePopup::create(parent, "bar", 0xFF0000FF,
                                              [&](ui::ColorPickEvent& e) { picked = static_cast<int>(e.color); });
  colours->addEventListener(ui::ColorChoosePopup::CANCEL, hear("cancel"));
  colours->pick(0x00123456);
  EXPECT_EQ(picked, 0x123456);
  EXPECT_EQ(colours->get_parent(), parent) << "picking leaves closing to the owner";
  colours->cancel();
  EXPECT_FALSE(colours->get_parent());
  // One entry for each dialog, in order: the extra close() after confirming and the pick before
  // cancelling added nothing.
  EXPECT_EQ(heard, (std::vector<std::string>{"confirm", "cancel"}));
}

TEST(WidgetTest, WorldRedrawsWidgetsEveryStageFrameAndBuildsItsReturnWindow) {
  // The world is a single shared instance, so what is changed on it here, such as the label's
  // text, stays changed for whatever uses it later in the same process.
  auto world = game::World::get_instance();
  auto window = world->returnWindow;
  ASSERT_TRUE(window && world->returnLabel);
  EXPECT_DOUBLE_EQ(window->get_width(), 200);
  EXPECT_DOUBLE_EQ(window->get_height(), 100);
  EXPECT_EQ(window->get_title(), "");
  EXPECT_FALSE(window->get_visible());
  EXPECT_EQ(world->returnLabel->get_parent(), window->get_content());
  EXPECT_EQ(world->returnLabel->get_text(), "Press ESCAPE to open editor.");
  EXPECT_TRUE(world->returnLabel->get_autoSize());

  world->returnLabel->set_text("changed");
  // The new text must have queued a redraw; with an empty queue the check after the frame would
  // pass without proving anything.
  ASSERT_FALSE(Component::needsDraw.empty());
  // No level is loaded: the frame still redraws the widgets.
  world->dispatchEvent(std::make_shared<Event>(Event::ENTER_FRAME));
  EXPECT_TRUE(Component::needsDraw.empty());
}

}  // namespace widget_test
