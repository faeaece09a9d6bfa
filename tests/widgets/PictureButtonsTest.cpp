// The picture buttons and the spinner: where a picture, an atlas cell and a caption land, how a picture is
// scaled to the grid cell, URL pictures before and after they arrive, atlas tints, the custom button's
// slices and the spinner's ring.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/RunState.hpp"
#include "base/math/Size.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/geom/ColorTransform.hpp"
#include "platform/geom/Rectangle.hpp"
#include "platform/render/Renderer.hpp"
#include "platform/system/Trace.hpp"
#include "support/WidgetKitTest.hpp"
#include "widgets/AssetLoader.hpp"
#include "widgets/AtlasButton.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/CustomButton.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/Spinner.hpp"
#include "widgets/components/Component.hpp"
#include "widgets/components/SlicedRect.hpp"
#include "widgets/components/Style.hpp"

namespace picture_buttons_test {

using com::corvix::components::Component;
using com::corvix::components::Style;
using platform::display::BitmapData;
using platform::display::Sprite;
using platform::events::Event;
using platform::events::MouseEvent;
using ui::IconButton;
using ui::IconButtonAlign;

// A bitmap in one opaque colour, so that pixel checks can tell the picture from the face and from
// empty ground.
std::shared_ptr<BitmapData> picture(int w, int h) { return std::make_shared<BitmapData>(w, h, true, 0xFF336699); }

// The holder drawn by the GPU on transparent black; none without headless OpenGL.
std::shared_ptr<BitmapData> render(Sprite& holder, int w, int h) {
  // Null when there is no renderer, so callers assert on the result before reading pixels. Ground
  // left unpainted reads 0.
  auto* renderer = platform::render::Renderer::current();
  return renderer ? renderer->renderToNewBitmap(holder, w, h, 0) : nullptr;
}

// The parent is not on a stage, so nothing here depends on an application or pointer. Buttons made
// in one test stay children of it together.
class PictureButtonsTest : public testsupport::WidgetKitTest {
 protected:
  std::shared_ptr<Sprite> parent_ = std::make_shared<Sprite>();
};

TEST_F(PictureButtonsTest, IconButtonGrowsAroundItsPictureAndPlacesTheCaption) {
  struct Case {
    const char* what;
    int picW, picH;
    IconButtonAlign align;
    int w, h;
    int fixW, fixH;  // setIconSize, 0: none
    int cell;        // the game's cell size, 0: none set yet
    double buttonW, buttonH, picX, picY, shownW, shownH, captionX, captionY;
  };
  // The button grows to the picture plus 4 on either side but does not shrink: 16 + 8 = 24, 64 + 8
  // = 72, while 10 + 8 = 18 stays at 20. The picture is centred in the height, (20 − 10) / 2 = 5.
  // A caption on the right starts at 4 + picture + 4, so 28 for a width of 20, and sits at half
  // the height less 8: 72 / 2 − 8 = 28.
  const Case cases[] = {
      {"16 x 16, caption right", 16, 16, IconButtonAlign::LabelRight, 100, 20, 0, 0, 0, 100, 24, 4, 4, 16, 16, 24, 4},
      {"48 x 48 scaled to the 32 cell", 48, 48, IconButtonAlign::LabelRight, 100, 20, 0, 0, 0, 100, 40, 4, 4, 32, 32, 40, 12},
      {"48 x 48 on a 16 cell", 48, 48, IconButtonAlign::LabelRight, 100, 20, 0, 0, 16, 100, 24, 4, 4, 16, 16, 24, 4},
      {"20 x 10 keeps its size", 20, 10, IconButtonAlign::LabelRight, 100, 20, 0, 0, 0, 100, 20, 4, 5, 20, 10, 28, 2},
      {"20 x 10 fixed at 64 x 64", 20, 10, IconButtonAlign::LabelRight, 100, 20, 64, 64, 0, 100, 72, 4, 4, 64, 64, 72, 28},
      {"caption below", 16, 16, IconButtonAlign::LabelBottom, 100, 60, 0, 0, 0, 100, 60, 42, 6, 16, 16, 50, 46},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The cell size is global and is set before the button exists. Rows with 0 leave it unset, and
    // the 48-pixel picture is then shown at 32.
    if (k.cell) RunState::setCellSize(k.cell);
    auto button = IconButton::create(parent_, picture(k.picW, k.picH), 0, 0, "", nullptr, true, 4, 16, k.w, k.h);
    button->set_labelAlign(k.align);
    // Alignment and icon size are given after creation but before the draw pass, which then lays
    // everything out once with the final values.
    if (k.fixW) button->setIconSize(k.fixW, k.fixH);
    EXPECT_EQ(button->get_width(), k.w) << "the size waits for the redraw";
    Component::drawAll();
    EXPECT_EQ(button->get_width(), k.buttonW);
    EXPECT_EQ(button->get_height(), k.buttonH);
    EXPECT_EQ(button->icon->get_x(), k.picX);
    EXPECT_EQ(button->icon->get_y(), k.picY);
    // The shown size comes from scaling the bitmap, 48 down to 32 for example, which may not be
    // exact in floating point.
    EXPECT_NEAR(button->icon->get_width(), k.shownW, 1e-9);
    EXPECT_NEAR(button->icon->get_height(), k.shownH, 1e-9);
    EXPECT_EQ(button->getLabelRef()->get_x(), k.captionX);
    EXPECT_EQ(button->getLabelRef()->get_y(), k.captionY);
    // With the caption below, the text is centred on its x, so 50 in the table is the middle of
    // the 100-wide button and not a left edge.
    EXPECT_EQ(button->getLabelRef()->get_textAlign(), k.align == IconButtonAlign::LabelRight ? "left" : "center");
    EXPECT_EQ(button->slicedRect->width, k.buttonW) << "the face follows";
    EXPECT_EQ(button->get_parent(), parent_);
    // getChildIndex gives −1 for an object that is not a child.
    EXPECT_EQ(parent_->getChildIndex(button->icon) , -1) << "the picture is the button's own";
    EXPECT_EQ(button->getChildIndex(button->icon), button->get_numChildren() - 1) << "on top";
    // Puts the global back, or the rows after the 16 cell would be scaled to that cell too. The
    // checks above are non-fatal, so this line is reached even when one fails.
    RunState::setCellSize(0);
  }
}

TEST_F(PictureButtonsTest, IconButtonShowsItsPictureOnItsFace) {
  auto holder = std::make_shared<Sprite>();
  auto button = IconButton::create(holder, picture(16, 16), 10, 10);
  // Lays out the button; before this it is still 20 high and the picture has not been placed.
  Component::drawAll();
  const auto shot = render(*holder, 120, 40);
  ASSERT_TRUE(shot) << "no headless OpenGL on this machine";
  // The picture covers (14, 14) … (29, 29); the face shows round it.
  EXPECT_EQ(shot->getPixel32(14, 14), 0xFF336699u);
  EXPECT_EQ(shot->getPixel32(29, 29), 0xFF336699u);
  // Two pixels right of the picture's last column, so a picture drawn too wide would be caught
  // here.
  EXPECT_NE(shot->getPixel32(31, 20), 0xFF336699u);
  EXPECT_NE(shot->getPixel32(60, 20), 0u) << "the face";
  // The button starts at y 10 and is 24 high, so its last row is 33 and row 36 must be empty.
  EXPECT_EQ(shot->getPixel32(60, 36), 0u) << "below the 24-pixel button";
}

TEST_F(PictureButtonsTest, IconButtonDefaultsOffsetsHiddenCaptionAndFaintBackground) {
  auto button = IconButton::create(parent_, picture(16, 16));
  EXPECT_EQ(button->nineSlices, Style::medSlices);
  EXPECT_EQ(button->get_labelAlign(), IconButtonAlign::LabelRight);
  // Read before any draw pass, so these are the default sizes and not yet the 24 that the 16-pixel
  // picture leads to.
  EXPECT_EQ(button->get_width(), 100);
  EXPECT_EQ(button->get_height(), 20);

  auto plain = IconButton::create(parent_, picture(16, 16), 0, 0, "Go", nullptr, false, 4, 16, 100, 20, Style::darkSlices);
  // Plain fields that redraw nothing by themselves; the draw pass below picks them up, so they are
  // set before it.
  plain->drawLabel = false;
  plain->iconOffset = {3, -2};
  int clicks = 0;
  // The listener refers to a local variable while parent_ keeps the button alive for longer, so no
  // click may be sent once the test body has ended.
  plain->addEventListener(MouseEvent::CLICK, platform::events::Listener([&clicks](Event&) { ++clicks; }));
  Component::drawAll();
  EXPECT_EQ(plain->nineSlices, Style::darkSlices);
  EXPECT_FALSE(plain->getLabelRef()->get_visible());
  EXPECT_DOUBLE_EQ(plain->slicedRect->tilemap->get_alpha(), 0.01) << "almost invisible, still under the pointer";
  // Without its caption the picture moves to the middle: (100 − 16) / 2 = 42 across and (24 − 16)
  // / 2 = 4 down, to which the offset of 3 and −2 is added.
  EXPECT_EQ(plain->icon->get_x(), 42 + 3) << "centred, then shifted";
  EXPECT_EQ(plain->icon->get_y(), 4 - 2);
  // Sent straight to the button, so neither stage nor pointer is needed.
  plain->dispatchEvent(std::make_shared<MouseEvent>(MouseEvent::CLICK));
  EXPECT_EQ(clicks, 1);

  // The height of 40 is valid, but the width of 0 is not, and iconW keeps the 0 that means no
  // fixed size.
  plain->setIconSize(0, 40);
  EXPECT_EQ(plain->iconW, 0) << "a side below 1 changes nothing";
}

TEST_F(PictureButtonsTest, IconButtonWithoutAPictureLaysOutAndTakesOneLater) {
  // std::monostate stands for no picture: the icon stays null and the layout has to cope with
  // that, keeping the size at 100 × 20.
  auto button = IconButton::create(parent_, std::monostate{}, 0, 0, "Text");
  EXPECT_FALSE(button->icon);
  Component::drawAll();
  EXPECT_EQ(button->get_width(), 100);
  EXPECT_EQ(button->get_height(), 20);
  button->setIconData(picture(24, 24));
  ASSERT_TRUE(button->icon);
  Component::drawAll();
  // 24 + 2 · 4 = 32, so a picture that arrives after the first layout makes the button grow as
  // well.
  EXPECT_EQ(button->get_height(), 32);
  // Holds the pointer to compare identity: code that kept a reference to the icon goes on working
  // after the data is exchanged.
  const auto shown = button->icon;
  button->setIconData(picture(8, 8));
  EXPECT_EQ(button->icon, shown) << "the same display object shows the new data";
}

TEST_F(PictureButtonsTest, UrlPictureShowsAPlaceholderUntilTheLoaderCompletes) {
  const std::string cached = "/assets/icons/test-cached.png";
  // Both static tables are filled for this path, which makes the loader treat the picture as
  // already there. They are shared by the whole program, hence a path used for nothing else.
  util::AssetLoader::cachedUrls[cached] = true;
  util::AssetLoader::cachedAssets[cached] = picture(20, 20);
  auto ready = IconButton::create(parent_, cached);
  EXPECT_FALSE(ready->loader) << "a cached picture completes at once and the loader goes";
  ASSERT_TRUE(ready->icon);
  // The same BitmapData object as in the cache, not a copy, so whoever draws into it changes every
  // user of the picture.
  EXPECT_EQ(ready->icon->get_bitmapData(), util::AssetLoader::cachedAssets[cached]);
  EXPECT_EQ(ready->iconPath, cached);

  platform::system::TraceCapture trace;
  // The last argument is the side of the placeholder, 12 here, which is checked just below.
  auto waiting = IconButton::create(parent_, std::string("/assets/icons/never-there.png"), 0, 0, "", nullptr, true, 4, 12);
  // Fatal, because the loader and the icon are dereferenced next.
  ASSERT_TRUE(waiting->loader);
  ASSERT_TRUE(waiting->icon);
  const auto placeholder = waiting->icon->get_bitmapData();
  EXPECT_EQ(placeholder->get_width(), 12);
  EXPECT_EQ(placeholder->getPixel32(5, 5), 0u) << "transparent";
  // A picture that never comes: the loader completes all the same and the stand-in shows.
  waiting->loader->dispatchEvent(std::make_shared<Event>(util::AssetLoader::LOAD_COMPLETE));
  // The button lets go of its loader while handling the loader's own event.
  EXPECT_FALSE(waiting->loader);
  EXPECT_EQ(waiting->icon->get_bitmapData()->getPixel32(0, 0), 0xFFFF0000u);
  Component::drawAll();
  EXPECT_EQ(waiting->get_height(), 40) << "32 x 32 red square";

  // A placeholder side of −3 cannot make a bitmap, so the default side is used and the bad value
  // is traced.
  auto odd = IconButton::create(parent_, std::string("/x.png"), 0, 0, "", nullptr, true, 4, -3);
  EXPECT_EQ(odd->icon->get_bitmapData()->get_width(), IconButton::kDefaultPlaceholder);
  EXPECT_TRUE(trace.contains("placeholder of -3"));
}

TEST_F(PictureButtonsTest, AtlasButtonDrawsOnlyItsCellCentred) {
  // Four 32 x 32 cells in a row, each its own colour.
  auto atlas = std::make_shared<BitmapData>(128, 32, true, 0);
  // Neighbouring cells differ in colour, so a picture that is shifted or not clipped shows up as a
  // wrong colour.
  const std::uint32_t cells[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
  for (int c = 0; c < 4; ++c) atlas->fillRect(platform::geom::Rectangle(c * 32, 0, 32, 32), cells[c]);

  struct Case {
    int w, h, cellX;
    double buttonW, buttonH, x, y;
  };
  // A 32-pixel cell in a width of 50 starts at (50 − 32) / 2 = 9. The height of 32 grows to 32 + 2
  // · 4 = 40, which puts y at 4. The second case picks the cell at x 64, number 64 / 32 = 2.
  for (const Case& k : {Case{50, 32, 0, 50, 40, 9, 4}, Case{40, 40, 64, 40, 40, 4, 4}}) {
    SCOPED_TRACE(k.cellX);
    auto button = ui::AtlasButton::create(parent_, 0, 0, "", {}, false, 4, k.w, k.h);
    button->setAtlas(atlas, k.cellX, 0, math::Size(32, 32), math::Size(32, 32));
    Component::drawAll();
    EXPECT_EQ(button->get_width(), k.buttonW);
    EXPECT_EQ(button->get_height(), k.buttonH);
    platform::geom::Rectangle bounds;
    // The cell is drawn into the button's own graphics and not into a child, so the bounds of
    // those graphics are the picture's place.
    ASSERT_TRUE(button->get_graphics().getBounds(bounds));
    EXPECT_EQ(bounds.x, k.x);
    EXPECT_EQ(bounds.y, k.y);
    EXPECT_EQ(bounds.width, 32);
    // Read back: the chosen cell's colour fills the rectangle and nothing of the neighbours shows.
    auto holder = std::make_shared<Sprite>();
    auto only = std::make_shared<platform::display::Shape>();
    // Copies just the button's own drawing. Face and caption are children and would otherwise mix
    // into the pixels read below.
    only->get_graphics().copyFrom(button->get_graphics());
    holder->addChild(only);
    const auto shot = render(*holder, static_cast<int>(k.buttonW), static_cast<int>(k.buttonH));
    ASSERT_TRUE(shot) << "no headless OpenGL on this machine";
    // One pixel inside the near corner, then one inside the far corner (+30 of 0 … 31), away from
    // any blended edge.
    EXPECT_EQ(shot->getPixel32(static_cast<int>(k.x) + 1, static_cast<int>(k.y) + 1), cells[k.cellX / 32]);
    EXPECT_EQ(shot->getPixel32(static_cast<int>(k.x) + 30, static_cast<int>(k.y) + 30), cells[k.cellX / 32]);
    EXPECT_EQ(shot->getPixel32(static_cast<int>(k.x) - 1, static_cast<int>(k.y) + 5), 0u) << "clipped to the cell";
    EXPECT_DOUBLE_EQ(button->slicedRect->tilemap->get_alpha(), 0.01);
    EXPECT_FALSE(button->getLabelRef()->get_visible());
  }
}

TEST_F(PictureButtonsTest, AtlasButtonTintFollowsHoverAndSelection) {
  // Multipliers of 0 with offsets replace every colour by one flat colour and leave the alpha
  // alone.
  const platform::geom::ColorTransform tint(0, 0, 0, 1, 0x47, 0xAF, 0xF8);
  const auto neutral = platform::geom::ColorTransform();
  auto button = ui::AtlasButton::create(parent_);
  EXPECT_FALSE(button->highlightOnRollover);
  // The handlers are called directly with events made by hand, so the tint logic runs without
  // pointer or stage.
  MouseEvent over(MouseEvent::ROLL_OVER), out(MouseEvent::ROLL_OUT);

  button->set_colorTransform(tint);
  button->onMouseOver(over);
  button->onMouseOut(out);
  EXPECT_EQ(button->get_colorTransform(), tint) << "no highlight: the owner's tint stays";
  // With toggle off the call returns false, yet it still resets the tint, including one that the
  // owner had set.
  EXPECT_FALSE(button->set_selected(true)) << "not a toggle";
  EXPECT_EQ(button->get_colorTransform(), neutral);

  // Setting hlXform is enough to make hover tint the button and leaving undo it.
  button->hlXform = tint;
  button->onMouseOver(over);
  EXPECT_EQ(button->get_colorTransform(), tint);
  button->onMouseOut(out);
  EXPECT_EQ(button->get_colorTransform(), neutral);

  button->set_toggle(true);
  EXPECT_TRUE(button->set_selected(true));
  EXPECT_TRUE(button->isDown());
  button->onMouseOver(over);
  button->onMouseOut(out);
  EXPECT_EQ(button->get_colorTransform(), tint) << "a selected toggle keeps its tint";
  // Setting the flag repaints nothing; the next set_selected applies it, even with the value that
  // is already set.
  button->suppressToggleHighlight = true;
  button->set_selected(true);
  EXPECT_EQ(button->get_colorTransform(), neutral);
}

TEST_F(PictureButtonsTest, CustomButtonUsesTheButtonSlicesUnlessGivenOthers) {
  auto plain = ui::CustomButton::create(parent_, 5, 6, "OK");
  EXPECT_EQ(plain->nineSlices, Style::buttonSlices);
  // The slices have to reach the face as well as the button's own field.
  EXPECT_EQ(plain->slicedRect->get_slices(), Style::buttonSlices);
  EXPECT_EQ(plain->get_width(), 100);
  EXPECT_EQ(plain->get_height(), 20);
  auto dark = ui::CustomButton::create(parent_, 0, 0, "", {}, 60, 30, Style::darkSlices);
  EXPECT_EQ(dark->slicedRect->get_slices(), Style::darkSlices);
  EXPECT_EQ(dark->get_width(), 60);
}

// Renders the spinner around (50, 50) and reads the colour at an angle on the ring.
class SpinnerRing {
 public:
  // Moves the spinner and takes the picture once, in a holder that lives no longer than this
  // constructor. Later changes to the spinner do not show, so it must be drawn and turned
  // beforehand.
  explicit SpinnerRing(const std::shared_ptr<ui::Spinner>& spinner) {
    auto holder = std::make_shared<Sprite>();
    spinner->set_x(50);
    spinner->set_y(50);
    holder->addChild(spinner);
    shot_ = render(*holder, 100, 100);
  }
  // To be asserted before at(), which dereferences the picture without a check.
  bool ok() const { return static_cast<bool>(shot_); }
  // The stage's y grows downward, so angles run clockwise from the right: 90 is straight below the
  // centre, at (50, 70). The alpha is masked off to compare plain RGB, and undrawn ground reads 0.
  std::uint32_t at(double degrees, double r = 20) const {
    const double a = degrees * M_PI / 180;
    return shot_->getPixel32(static_cast<int>(std::lround(50 + r * std::cos(a))),
                             static_cast<int>(std::lround(50 + r * std::sin(a)))) & 0xFFFFFF;
  }

 private:
  std::shared_ptr<BitmapData> shot_;
};

TEST_F(PictureButtonsTest, SpinnerRingColoursAndTurns) {
  struct Case {
    const char* what;
    std::optional<std::vector<std::int32_t>> colors;
    std::uint32_t first, second;
  };
  const Case cases[] = {
      {"default grey then white", std::nullopt, 0x999999, 0xFFFFFF},
      {"one colour: the second stretch is black", std::vector<std::int32_t>{0xFF0000}, 0xFF0000, 0x000000},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    auto spinner = ui::Spinner::create(20, 6, 0, 0, k.colors);
    EXPECT_EQ(spinner->container->get_parent().get(), spinner.get());
    EXPECT_EQ(spinner->circle->get_parent(), spinner->container);
    const SpinnerRing ring(spinner);
    ASSERT_TRUE(ring.ok()) << "no headless OpenGL on this machine";
    // Straight below the centre and far from any boundary between two stretches.
    EXPECT_EQ(ring.at(90), k.first);
    // Round caps of the one-degree steps spill about 3 pixels (8 degrees) across the 257-degree boundary.
    EXPECT_EQ(ring.at(240), k.first);
    EXPECT_EQ(ring.at(280), k.second);
    EXPECT_EQ(ring.at(350), k.second);
    // The line is 6 wide about radius 20, so it covers about 17 to 23 and radius 10 falls in the
    // hole.
    EXPECT_EQ(ring.at(90, 10), 0u) << "a ring, not a disc";
  }
  auto spinner = ui::Spinner::create(20);
  // Each spin turns by 10 degrees, so three give 30; the loop after it goes on from 3 to make 36
  // in all.
  for (int i = 0; i < 3; ++i) spinner->spin();
  EXPECT_NEAR(spinner->container->get_rotation(), 30, 1e-9);
  for (int i = 3; i < 36; ++i) spinner->spin();
  // The remainder accepts a rotation kept as 360 as well as one wrapped to 0, and the tolerance
  // allows for rounding added up over the steps.
  EXPECT_NEAR(std::remainder(spinner->container->get_rotation(), 360), 0, 1e-6) << "a full turn in 36 steps";
  EXPECT_EQ(spinner->get_rotation(), 0) << "only the container turns";
}

TEST_F(PictureButtonsTest, SpinnerThirdStretch) {
  auto spinner = ui::Spinner::create(20, 6, 0, 0, std::vector<std::int32_t>{0xFF0000, 0x00FF00, 0x0000FF});
  // Draws again with boundaries at 0, 90 and 180, and must come before SpinnerRing takes its
  // picture. The angles read below are the middles of the three stretches: 45, 135 and 270.
  spinner->draw(6, 0, 90, 180);
  const SpinnerRing ring(spinner);
  ASSERT_TRUE(ring.ok()) << "no headless OpenGL on this machine";
  EXPECT_EQ(ring.at(45), 0xFF0000u);
  EXPECT_EQ(ring.at(135), 0x00FF00u);
  EXPECT_EQ(ring.at(270), 0x0000FFu);
}

}  // namespace picture_buttons_test
