// Panels: children go into `content` above the face, raw children above `content`, and the panel clips to
// its own rectangle.
#include <gtest/gtest.h>

#include "platform/display/Sprite.hpp"
#include "platform/display/Tilemap.hpp"
#include "widgets/components/NineSlice.hpp"
#include "widgets/components/Panel.hpp"
#include "widgets/components/SlicedRect.hpp"
#include "widgets/components/Style.hpp"

namespace panel_test {

using com::corvix::components::Component;
using com::corvix::components::NineSlice;
using com::corvix::components::Panel;
using com::corvix::components::Style;
using platform::display::Sprite;

TEST(PanelTest, ChildrenGoIntoContentAboveTheFaceAndRawChildrenAboveContent) {
  // The theme is chosen before the panel is made, so the panel and the check below refer to the
  // same Style::medSlices object; the comparison is by pointer, not by look.
  Style::setStyle("zembrix");
  const auto panel = Panel::create(nullptr, 0, 0, 200, 120);
  ASSERT_TRUE(panel->slicedRect);
  EXPECT_EQ(panel->nineSlices, Style::medSlices);  // none given: the theme's medium slices
  // The panel itself has a single child, content, and the face's tilemap lives inside content at
  // index 0. Children added through the panel therefore start at index 1 of content, and nothing
  // added that way can fall behind the face.
  ASSERT_EQ(panel->get_numChildren(), 1);
  EXPECT_EQ(panel->getChildAt(0), panel->content);
  ASSERT_EQ(panel->content->get_numChildren(), 1);
  EXPECT_EQ(panel->content->getChildAt(0), panel->slicedRect->tilemap);

  // A widget made with the panel as its parent lands in content; removeChild on the panel leaves it there.
  const auto inner = Panel::create(panel, 5, 5, 20, 20);
  EXPECT_EQ(panel->content->getChildAt(1), inner);
  panel->removeChild(inner);
  // The parent is content, so taking such a child out again means calling removeChild on content.
  EXPECT_EQ(inner->get_parent().get(), panel->content.get());

  const auto raw = std::make_shared<Sprite>();
  panel->addRawChild(raw);
  EXPECT_EQ(panel->getChildAt(1), raw);
  const auto later = std::make_shared<Sprite>();
  // In content the face is 0, inner is 1 and this sprite becomes 2, while raw keeps index 1 of the
  // panel, after content as a whole.
  panel->addChild(later);
  EXPECT_EQ(panel->getChildAt(1), raw);  // still above everything in content
  EXPECT_EQ(panel->content->getChildAt(2), later);
}

TEST(PanelTest, DrawFitsTheFaceAndClipsToTheSize) {
  Style::setStyle("zembrix");
  struct Case {
    int width, height;
    bool render;
  };
  // A height of 0 is taken as given: the clip and the face both come out 0 high. With render false
  // no face is made, slicedRect stays null and content starts empty.
  for (const Case c : {Case{200, 120, true}, Case{100, 0, true}, Case{80, 40, false}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " render " << c.render);
    const auto panel = Panel::create(nullptr, 0, 0, c.width, c.height, nullptr, c.render);
    Component::drawAll();
    ASSERT_TRUE(panel->get_scrollRect());
    EXPECT_EQ(panel->get_scrollRect()->width, c.width);
    EXPECT_EQ(panel->get_scrollRect()->height, c.height);
    EXPECT_EQ(static_cast<bool>(panel->slicedRect), c.render);
    if (c.render) {
      EXPECT_EQ(panel->slicedRect->width, c.width);
      EXPECT_EQ(panel->slicedRect->height, c.height);
    } else {
      EXPECT_EQ(panel->content->get_numChildren(), 0);  // no face
    }
  }
}

TEST(PanelTest, TheFivePropertiesAreStoredAndOnlyAskForARedraw) {
  Style::setStyle("zembrix");
  const auto slices = std::make_shared<NineSlice>(0x336699, 8, 8);
  const auto panel = Panel::create(nullptr, 0, 0, 100, 50, slices);
  EXPECT_EQ(panel->nineSlices, slices);
  // This draw clears the mark left by creation, so the dirty flag seen after set_color comes from
  // that setter alone.
  Component::drawAll();
  panel->set_color(0xFF0000);
  EXPECT_TRUE(panel->isDrawDirty());
  Component::drawAll();
  EXPECT_EQ(panel->get_color(), 0xFF0000);
  EXPECT_EQ(panel->slicedRect->get_slices(), slices);  // same look
  // The panel was drawn just before, and it stays clean here: this call queues no redraw, unlike
  // set_color above. The flag seen after the grid setters is thus theirs.
  panel->set_shadow(false);
  EXPECT_FALSE(panel->isDrawDirty());
  EXPECT_FALSE(panel->get_shadow());
  panel->set_gridSize(4);
  panel->set_showGrid(true);
  panel->set_gridColor(0x123456);
  EXPECT_TRUE(panel->isDrawDirty());
  EXPECT_EQ(panel->get_gridSize(), 4);
  EXPECT_TRUE(panel->get_showGrid());
  EXPECT_EQ(panel->get_gridColor(), 0x123456);
}

}  // namespace panel_test
