// The layout boxes: where children go, the box's size, alignment across, and how a change inside a child
// reaches the box.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/display/Graphics.hpp"
#include "platform/events/Event.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/VBox.hpp"

namespace boxes_test {

using com::corvix::components::Box;
using com::corvix::components::Component;
using com::corvix::components::HBox;
using com::corvix::components::makeWidget;
using com::corvix::components::VBox;
using platform::events::Event;
using platform::events::Listener;

struct Child {
  double width, height;
  bool visible = true;
};

struct Case {
  const char* name;
  std::vector<Child> children;
  std::vector<double> along;  // y in a vertical box, x in a horizontal one
  double width, height;
};

// Hidden children start at 99 on both axes, to show whether the box moves them.
template <class B>
std::shared_ptr<B> boxOf(const std::vector<Child>& children, std::vector<std::shared_ptr<Component>>& made) {
  auto box = B::create();
  for (const auto& c : children) {
    auto w = makeWidget<Component>(nullptr, 99, 99, c.width, c.height);
    w->set_visible(c.visible);
    box->addChild(w);
    made.push_back(w);
  }
  Component::drawAll();  // an empty box is laid out first here: it starts at 0 x 0
  return box;
}

TEST(BoxesTest, VerticalBoxStacksByHeightsAndCountsHiddenChildrenInGapsAndWidth) {
  const Case cases[] = {
      {"empty", {}, {}, 0, -5},
      {"three", {{10, 20}, {40, 30}, {25, 10}}, {0, 25, 60}, 40, 70},
      // The hidden child takes the next one's place, adds no height but one more gap; its width counts.
      {"hidden middle", {{10, 20}, {80, 30, false}, {25, 10}}, {0, 25, 25}, 80, 40},
      {"hidden last", {{10, 20}, {10, 30, false}}, {0, 25}, 10, 25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::shared_ptr<Component>> kids;
    auto box = boxOf<VBox>(c.children, kids);
    for (std::size_t i = 0; i < kids.size(); ++i) {
      EXPECT_DOUBLE_EQ(kids[i]->get_y(), c.along[i]) << i;
      EXPECT_DOUBLE_EQ(kids[i]->get_x(), 99) << "no alignment: x stays";
    }
    EXPECT_DOUBLE_EQ(box->get_width(), c.width);
    EXPECT_DOUBLE_EQ(box->get_height(), c.height);
  }
}

TEST(BoxesTest, HorizontalBoxLinesUpByWidthsAndSkipsHiddenChildren) {
  const Case cases[] = {
      {"empty", {}, {}, -5, 0},
      {"three", {{20, 10}, {30, 40}, {10, 25}}, {0, 25, 60}, 70, 40},
      // The hidden child keeps its x and its height does not count; the gap still does.
      {"hidden middle", {{20, 10}, {30, 80, false}, {10, 25}}, {0, 99, 25}, 40, 25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::shared_ptr<Component>> kids;
    auto box = boxOf<HBox>(c.children, kids);
    for (std::size_t i = 0; i < kids.size(); ++i) EXPECT_DOUBLE_EQ(kids[i]->get_x(), c.along[i]) << i;
    EXPECT_DOUBLE_EQ(box->get_width(), c.width);
    EXPECT_DOUBLE_EQ(box->get_height(), c.height);
  }
}

TEST(BoxesTest, AlignmentPlacesEveryChildAcrossWithTheBoxSizeBeforeGaps) {
  struct Align {
    bool vertical;
    std::string alignment;
    std::vector<double> across;  // x in a vertical box, y in a horizontal one
  };
  // Cross sizes 100, 40 and 45 (the last hidden, still aligned); starting cross position 7.
  const Align cases[] = {
      {true, VBox::LEFT, {0, 0, 0}},       {true, VBox::RIGHT, {0, 60, 55}},
      {true, VBox::CENTER, {0, 30, 28}},   // 27.5: the widget child rounds it
      {true, "CENTER", {7, 7, 7}},         {true, HBox::TOP, {7, 7, 7}},
      {true, Box::NONE, {7, 7, 7}},        {false, HBox::TOP, {0, 0, 0}},
      {false, HBox::BOTTOM, {0, 60, 55}},  {false, HBox::MIDDLE, {0, 30, 28}},
      {false, VBox::LEFT, {7, 7, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.vertical ? "vertical " : "horizontal ") + c.alignment);
    std::shared_ptr<Box> box;
    if (c.vertical) {
      box = VBox::create();
    } else {
      box = HBox::create();
    }
    box->set_alignment(c.alignment);
    std::vector<std::shared_ptr<Component>> kids;
    for (double size : {100.0, 40.0, 45.0}) {
      auto w = c.vertical ? makeWidget<Component>(nullptr, 7, 0, size, 10.0)
                          : makeWidget<Component>(nullptr, 0, 7, 10.0, size);
      kids.push_back(w);
    }
    kids[2]->set_visible(false);
    for (const auto& k : kids) box->addChild(k);
    for (std::size_t i = 0; i < kids.size(); ++i)
      EXPECT_DOUBLE_EQ(c.vertical ? kids[i]->get_x() : kids[i]->get_y(), c.across[i]) << i;
  }

  // A plain display object keeps the fraction.
  auto box = VBox::create();
  box->set_alignment(VBox::CENTER);
  auto wide = makeWidget<Component>(nullptr, 0, 0, 100.0, 10.0);
  auto shape = std::make_shared<platform::display::Sprite>();
  shape->get_graphics().beginFill(0xFFFFFF);
  shape->get_graphics().drawRect(0, 0, 45, 10);
  box->addChild(wide);
  box->addChild(shape);
  EXPECT_DOUBLE_EQ(shape->get_x(), 27.5);
}

TEST(BoxesTest, ChildResizeReachesTheBoxThroughTheRedrawPass) {
  auto outer = VBox::create();
  auto row = HBox::create();
  auto a = makeWidget<Component>(nullptr, 0, 0, 20.0, 10.0);
  row->addChild(a);
  outer->addChild(row);
  outer->addChild(makeWidget<Component>(nullptr, 0, 0, 5.0, 5.0));
  Component::drawAll();
  ASSERT_DOUBLE_EQ(outer->get_height(), 20);

  // A child grows inside the row: the row announces its next layout, the column follows in the same pass.
  a->setSize(20, 50);
  row->invalidate();
  Component::drawAll();
  EXPECT_DOUBLE_EQ(row->get_height(), 50);
  EXPECT_DOUBLE_EQ(outer->get_height(), 60);
  EXPECT_DOUBLE_EQ(outer->getChildAt(1)->get_y(), 55);
  EXPECT_TRUE(Component::needsDraw.empty());

  // Taken out, the row no longer reaches the column, which is laid out at once without it.
  outer->removeChild(row);
  EXPECT_DOUBLE_EQ(outer->get_height(), 5);
  Component::drawAll();
  row->dispatchEvent(std::make_shared<Event>(Event::RESIZE));
  EXPECT_TRUE(Component::needsDraw.empty());
}

TEST(BoxesTest, HorizontalBoxAnnouncesEveryLayoutAndABadIndexChangesNothing) {
  auto row = HBox::create();
  int resizes = 0;
  row->addEventListener(Event::RESIZE, Listener([&resizes](Event&) { ++resizes; }));
  row->draw();
  EXPECT_EQ(resizes, 1) << "an empty row announces too";

  // addChild lays out through the indexed add and once more itself; likewise removal by index.
  resizes = 0;
  auto a = makeWidget<Component>(nullptr, 0, 0, 20.0, 10.0);
  row->addChild(a);
  EXPECT_EQ(resizes, 2);
  resizes = 0;
  row->addChildAt(makeWidget<Component>(nullptr, 0, 0, 10.0, 10.0), 0);
  EXPECT_EQ(resizes, 1);
  EXPECT_DOUBLE_EQ(a->get_x(), 15);
  resizes = 0;
  row->removeChildAt(0);
  EXPECT_EQ(resizes, 2);
  EXPECT_DOUBLE_EQ(row->get_width(), 20);

  resizes = 0;
  auto b = makeWidget<Component>(nullptr, 0, 0, 20.0, 10.0);
  EXPECT_THROW(row->addChildAt(b, 3), std::out_of_range);
  EXPECT_EQ(resizes, 0);
  EXPECT_FALSE(b->hasEventListener(Event::RESIZE));
  EXPECT_EQ(row->get_numChildren(), 1);
}

TEST(BoxesTest, DebugOutlinesStayAfterDebugIsSwitchedOff) {
  auto box = VBox::create();
  box->debug = true;
  box->addChild(makeWidget<Component>(nullptr, 0, 0, 20.0, 10.0));
  const auto drawn = box->get_graphics().get_commands().size();
  EXPECT_GT(drawn, 0u);
  box->debug = false;
  box->addChild(makeWidget<Component>(nullptr, 0, 0, 20.0, 10.0));
  EXPECT_EQ(box->get_graphics().get_commands().size(), drawn);
}

}  // namespace boxes_test
