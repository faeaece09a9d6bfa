// Accordions: sections sharing the height the closed title bars leave, the height drop per added section,
// presses that open, toggle or run a callback, and sizes that are not numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/events/MouseEvent.hpp"
#include "platform/system/Trace.hpp"
#include "support/WidgetKitTest.hpp"
#include "widgets/components/Accordion.hpp"
#include "widgets/components/CornerStyle.hpp"
#include "widgets/components/Panel.hpp"
#include "widgets/components/SlicedRect.hpp"
#include "widgets/components/VBox.hpp"
#include "widgets/components/WindowComponent.hpp"

namespace accordion_test {

using com::corvix::components::Accordion;
using com::corvix::components::Component;
using com::corvix::components::CornerStyle;
using com::corvix::components::WindowComponent;
using platform::events::Event;
using platform::events::Listener;
using platform::events::MouseEvent;
using platform::system::TraceCapture;

// Each test builds its own accordion and presses sections to open them, because new ones start
// closed. Positions after a press can be read at once, while size changes are laid out only by the
// next Component::drawAll().
class AccordionTest : public testsupport::WidgetKitTest {
 protected:
  // Titles run from "A" upwards, so order can be checked by name. Adding sections lowers the
  // accordion's starting height of 120, which is why tests that need a known size call setSize
  // after this.
  static std::shared_ptr<Accordion> withSections(int count, bool autoSize = true) {
    auto accordion = Accordion::create(nullptr, 0, 0, autoSize);
    for (int i = 0; i < count; ++i) accordion->addWindow(std::string(1, static_cast<char>('A' + i)));
    return accordion;
  }
  // Sends the mouse-down straight to the title bar, so a press needs no stage, pointer position or
  // drawn layout.
  static void press(const std::shared_ptr<WindowComponent>& section) {
    section->get_titleBar()->dispatchEvent(std::make_shared<MouseEvent>(MouseEvent::MOUSE_DOWN));
  }
  // The index of every open section.
  static std::vector<int> openSections(const Accordion& accordion) {
    std::vector<int> open;
    // Walking by index gives the open sections in ascending order, and an empty vector when all
    // are closed, so results compare directly with lists such as {1} or {}.
    for (int i = 0; i < accordion.getWindowCount(); ++i)
      if (!accordion.getWindowAt(i)->get_minimized()) open.push_back(i);
    return open;
  }
};

TEST_F(AccordionTest, SectionsShareTheHeightTheClosedTitleBarsLeave) {
  // ys needs one entry per section, since the loop below indexes it up to sections − 1. With
  // section 1 open at 240, section 2 starts at 20 + 240 = 260 and section 3 at 280.
  struct Case {
    const char* name;
    int sections;
    double width, height;
    int open;
    double sectionHeight;
    std::vector<double> ys;
    double stackHeight;
  };
  const Case cases[] = {
      // 300 − 3 × 20: the open section's body is 220 under its title, the closed ones take 60.
      {"four on 200 x 300", 4, 200, 300, 1, 240, {0, 20, 260, 280}, 300},
      // (n − 1) × 20 is more than the height: every section is a title bar high, and the stack overflows.
      {"ten on 150", 10, 120, 150, 0, 20, {0, 20, 40, 60, 80, 100, 120, 140, 160, 180}, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto accordion = withSections(c.sections);
    accordion->setSize(c.width, c.height);
    press(accordion->getWindowAt(c.open));
    Component::drawAll();
    // In the second case the share would be 150 − 9 × 20 = −30, so the height is held at one title
    // bar, 20.
    EXPECT_EQ(accordion->getWindowHeight(), c.sectionHeight);
    // The accordion reports the height it was given even when the stack inside is taller: 150 here
    // against a stack of 200.
    EXPECT_EQ(accordion->get_height(), c.height);
    for (int i = 0; i < c.sections; ++i) {
      SCOPED_TRACE(i);
      const auto& section = accordion->getWindowAt(i);
      EXPECT_EQ(section->get_width(), c.width);
      EXPECT_EQ(section->get_y(), c.ys[i]);
      EXPECT_EQ(section->get_height(), i == c.open ? c.sectionHeight : 20);
      // Closed sections have their panels sized as well, to the body an open one would show: 240 −
      // 20 = 220 in the first case and 20 − 20 = 0 in the second.
      EXPECT_EQ(section->get_panel()->get_height(), c.sectionHeight - 20);
    }
    EXPECT_EQ(accordion->get_vbox()->get_height(), c.stackHeight);
  }
}

TEST_F(AccordionTest, EveryAddedSectionLowersTheAccordionByTheTitleBarsBeforeIt) {
  const auto accordion = Accordion::create();
  EXPECT_EQ(accordion->get_width(), 100);
  EXPECT_EQ(accordion->get_height(), 120);
  // Section i takes off i × 20 as it is added: 120 − 0 = 120, then 120 − 20 = 100, then 100 − 40 =
  // 60. The loss accumulates, so the third section costs more than the second.
  const double heights[] = {120, 100, 60};
  for (int i = 0; i < 3; ++i) {
    accordion->addWindow("S");
    EXPECT_EQ(accordion->get_height(), heights[i]) << "after section " << i + 1;
  }
  EXPECT_EQ(accordion->get_winHeight(), 20);  // 60 − 2 × 20

  // Width and height sets lay the sections out in the next pass.
  accordion->set_width(150);
  accordion->set_height(200);
  // The shared height follows the new size before any draw: 200 − 2 × 20 = 160. Only the sections
  // themselves wait for the pass, which is why the accordion must still be dirty here.
  EXPECT_EQ(accordion->getWindowHeight(), 160);
  EXPECT_TRUE(accordion->isDrawDirty());
  Component::drawAll();
  EXPECT_EQ(accordion->getWindowAt(2)->get_width(), 150);
  // Section 2 was never opened, yet its panel is kept at the open size, 160 − 20 = 140.
  EXPECT_EQ(accordion->getWindowAt(2)->get_panel()->get_height(), 140);
}

TEST_F(AccordionTest, NewSectionsStartClosedWithTheAccordionsTitleBar) {
  const auto accordion = Accordion::create();
  accordion->categoryH = 30;
  accordion->categoryMargin = 7;
  const auto section = accordion->addWindow("CATS");
  // Set before the window built its title bar: its title sits at the margin before any draw.
  EXPECT_EQ(section->titleBarH, 30);
  EXPECT_EQ(section->get_titleLabel()->get_x(), 7);
  EXPECT_EQ(section->get_panel()->get_y(), 30);
  EXPECT_TRUE(section->get_minimized());
  EXPECT_FALSE(section->get_draggable());
  // A closed section is as high as its own title bar, so the 30 set above replaces the usual 20.
  EXPECT_EQ(section->get_height(), 30);
  EXPECT_EQ(section->get_panel()->slicedRect->corners.bottomLeft, CornerStyle::Square);
  // Sections hang in the inner box that stacks them, so code walking up from a section meets that
  // box before the accordion.
  EXPECT_EQ(section->get_parent(), accordion->get_vbox());
  EXPECT_EQ(accordion->getOpenWindow(), nullptr);
}

TEST_F(AccordionTest, InsertionIndexIsClampedIntoTheList) {
  const auto accordion = withSections(2);  // A, B
  // −5 becomes 0 and gives F, A, B; 99 becomes the end and gives F, A, B, L; index 2 is in range
  // and puts M before B.
  accordion->addWindowAt("F", -5);
  accordion->addWindowAt("L", 99);
  accordion->addWindowAt("M", 2);
  const char* order[] = {"F", "A", "M", "B", "L"};
  ASSERT_EQ(accordion->getWindowCount(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(*accordion->getWindowAt(i)->get_title(), order[i]) << i;
    // The box's children must keep the same order as the section list, or sections would be
    // stacked in a different order from their indexes.
    EXPECT_EQ(accordion->get_vbox()->getChildAt(i), accordion->getWindowAt(i)) << i;
  }
  // Reading is not clamped as inserting is: an index outside 0 to 4 gives null, so a caller has to
  // check the result.
  for (int outside : {-1, 5, 99}) EXPECT_EQ(accordion->getWindowAt(outside), nullptr) << outside;
}

TEST_F(AccordionTest, PressesOpenOneSectionOrToggleItAndAreHeardFromTheAccordion) {
  struct Case {
    const char* name;
    bool toggle;
    std::vector<int> presses;
    std::vector<std::vector<int>> openAfter;
  };
  // The second press on section 1 is what tells the modes apart: normally it stays open, with the
  // toggle it closes. Pressing a different section moves the opening in both modes.
  const Case cases[] = {
      {"normal", false, {1, 1, 2, 0}, {{1}, {1}, {2}, {0}}},
      {"toggle", true, {1, 1, 2, 0}, {{1}, {}, {2}, {0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto accordion = withSections(3);
    accordion->setSize(100, 200);
    accordion->categoryToggle = c.toggle;
    // The accordion's "select" comes after the sections have changed.
    std::vector<std::vector<int>> heard;
    // The target has to be the accordion and not the pressed section, so one listener here serves
    // every section. Recording the open sections inside the handler proves that the event follows
    // the change.
    accordion->addEventListener(WindowComponent::SELECT, Listener([&](Event& e) {
                                  EXPECT_EQ(e.get_target(), accordion);
                                  heard.push_back(openSections(*accordion));
                                }));
    // No draw is run between or after these presses. The last one opens section 0 at 200 − 2 × 20
    // = 160, which is where section 1 must then start.
    for (int section : c.presses) press(accordion->getWindowAt(section));
    EXPECT_EQ(heard, c.openAfter);
    // Laid out at once: the open section's full height pushes the next ones down.
    EXPECT_EQ(accordion->getWindowAt(1)->get_y(), 160);
  }
  const auto accordion = withSections(3);
  accordion->categoryToggle = true;
  press(accordion->getWindowAt(0));
  press(accordion->getWindowAt(0));
  EXPECT_EQ(accordion->getOpenWindow(), nullptr);
}

TEST_F(AccordionTest, CallbackRunsInPlaceOfOpeningAndClosesEverySection) {
  const auto accordion = Accordion::create();
  const auto open = accordion->addWindow("A");
  const auto tied = accordion->addWindow("A");  // same title: sections are told apart by identity
  int first = 0, second = 0, selects = 0;
  // Callbacks are held one per section, so the second addCallback for the same section replaces
  // the first and the map ends with a single entry.
  accordion->addCallback(tied, [&] { ++first; });
  accordion->addCallback(tied, [&] { ++second; });  // replaces the first
  accordion->addEventListener(WindowComponent::SELECT, Listener([&](Event&) { ++selects; }));

  press(open);
  EXPECT_EQ(accordion->getOpenWindow(), open);
  EXPECT_EQ(selects, 1);
  // The first press on the tied section must also close the one opened before it; with both
  // closed, the tied one sits at y 20, right under the other's title bar.
  press(tied);
  press(tied);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 2);
  EXPECT_EQ(accordion->getOpenWindow(), nullptr);
  EXPECT_EQ(selects, 1);  // no event for a callback press
  EXPECT_EQ(tied->get_y(), 20);
  EXPECT_EQ(accordion->callbacks.size(), 1u);
}

TEST_F(AccordionTest, WithoutAutoSizeSectionsKeepTheirSizeAndOnlyStack) {
  const auto accordion = withSections(3, false);
  accordion->setSize(200, 300);
  press(accordion->getWindowAt(0));
  Component::drawAll();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(accordion->getWindowAt(i)->get_width(), 10) << i;  // a window's default
  // Without auto size an open section shows its own height of 10, less than the 20 of a closed
  // one. The stack is therefore 10 + 20 = 30 down to section 2.
  EXPECT_EQ(accordion->getWindowAt(0)->get_height(), 10);
  EXPECT_EQ(accordion->getWindowAt(1)->get_y(), 10);
  EXPECT_EQ(accordion->getWindowAt(2)->get_y(), 30);
  accordion->closeAll();
  EXPECT_EQ(accordion->getOpenWindow(), nullptr);
  // Closing section 0 brings it back to 20, so section 2 moves down from 30 to 20 + 20 = 40, with
  // no draw needed.
  EXPECT_EQ(accordion->getWindowAt(2)->get_y(), 40);
}

TEST_F(AccordionTest, SizesThatAreNotNumbersAreTracedAndIgnored) {
  const auto accordion = withSections(3);
  accordion->setSize(200, 300);
  press(accordion->getWindowAt(1));
  Component::drawAll();
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; each puts the bad
    // value into one argument and keeps the other valid.
    void (*apply)(Accordion&, double);
    double value;
  };
  const Case cases[] = {
      {"size NaN wide", [](Accordion& a, double v) { a.setSize(v, 300); }, nan},
      {"size NaN high", [](Accordion& a, double v) { a.setSize(200, v); }, nan},
      {"size infinitely wide", [](Accordion& a, double v) { a.setSize(v, 300); }, inf},
      {"size negative width", [](Accordion& a, double v) { a.setSize(v, 300); }, -1},
      {"size huge height", [](Accordion& a, double v) { a.setSize(200, v); }, 1e12},
      {"width NaN", [](Accordion& a, double v) { a.set_width(v); }, nan},
      {"width huge", [](Accordion& a, double v) { a.set_width(v); }, 1e12},
      {"height infinite", [](Accordion& a, double v) { a.set_height(v); }, -inf},
  };
  // All cases share one accordion, so each must leave 200 x 300 untouched for the next. The
  // expected heights stay 300 − 2 × 20 = 260 and 260 − 20 = 240.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh capture in each round makes every case produce its own trace, so an earlier message
    // cannot satisfy a later check.
    TraceCapture cap;
    c.apply(*accordion, c.value);
    Component::drawAll();
    EXPECT_TRUE(cap.contains("Accordion:"));
    EXPECT_EQ(accordion->get_width(), 200);
    EXPECT_EQ(accordion->get_height(), 300);
    EXPECT_EQ(accordion->getWindowHeight(), 260);
    EXPECT_EQ(accordion->getWindowAt(1)->get_panel()->get_height(), 240);
  }

  // A height below the closed title bars is the accordion's own doing as sections are added: the
  // sections stay a title bar high, and nothing downstream complains.
  TraceCapture cap;
  // Unlike the width of −1 above, a negative height is accepted. The share would be −50 − 2 × 20 =
  // −90, so it is held at 20, which leaves the panel 20 − 20 = 0.
  accordion->setSize(200, -50);
  Component::drawAll();
  EXPECT_TRUE(cap.records().empty());
  EXPECT_EQ(accordion->getWindowHeight(), 20);
  EXPECT_EQ(accordion->getWindowAt(1)->get_panel()->get_height(), 0);
}

}  // namespace accordion_test
