// The import screen over a real sprite editor: the sprite size and the view's scale it starts with, the sliders
// and the new-size line, the outline's drag and the handle's stretch, and what OK and Cancel hand the editor in
// each mode.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/sprite/EditableBitmap2.hpp"
#include "editor/sprite/ImportScreen.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "editor/sprite/SpriteWindowFixture.hpp"
#include "model/DrawHistory.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"
#include "widgets/CustomButton.hpp"
#include "widgets/components/HUISlider.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/VUISlider.hpp"

namespace import_screen_test {

using com::corvix::components::Style;
using platform::display::BitmapData;
using platform::events::MouseEvent;
using platform::geom::Point;
using platform::system::TraceCapture;
using ui::imageeditor::v2::ImportScreen;
using ui::imageeditor::v2::SpriteEdit;

// Fully opaque ARGB values, so a pixel read with getPixel32 can be compared exactly, alpha
// included.
constexpr std::uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00;

std::shared_ptr<BitmapData> pictureOf(int w, int h, std::uint32_t color = kRed) {
  return std::make_shared<BitmapData>(w, h, true, color);
}

// Left of column `split` red, from it on blue.
std::shared_ptr<BitmapData> twoColumns(int w, int h, int split) {
  auto picture = pictureOf(w, h, kBlue);
  picture->fillRect(platform::geom::Rectangle(0, 0, split, h), kRed);
  return picture;
}

// The editor lives in the fixture, while the tests hold their own pointer to the screen. That
// pointer keeps the screen object alive after the editor has let go of it, so its state can still
// be read after OK or Cancel.
class ImportScreenTest : public spritewindowtest::SpriteWindowTest {
 protected:
  // An editor with a canvas of cw × ch and its import screen over the pictures (several: animation mode).
  std::shared_ptr<ImportScreen> importOver(std::vector<std::shared_ptr<BitmapData>> pictures, bool allowResize = true,
                                           int cw = 32, int ch = 32) {
    // Replaces the editor of an earlier call. The loops that open several editors therefore close
    // the current one at the end of a round, before the next round opens another.
    editor = open(allowResize, cw, ch);
    editor->importImage(pictures);
    return editor->importScreen;
  }

  // Goes through editor->importScreen, which is empty once OK or Cancel has closed the screen, so
  // call it while the screen is still up.
  std::uint32_t label2Color() const { return editor->importScreen->label2->get_textField()->get_textColor(); }

  // Dispatches straight at the given object, without a hit test, so that object is the event's
  // target whatever lies on top of it. x and y are in the target's own coordinates, and the event
  // bubbles.
  static void press(const std::shared_ptr<platform::events::EventDispatcher>& target, double x, double y) {
    target->dispatchEvent(std::make_shared<MouseEvent>(MouseEvent::MOUSE_DOWN, true, false, x, y));
  }
  // A move or release over the screen at a point of the container.
  static void onScreen(const std::shared_ptr<ImportScreen>& screen, const char* type, double cx, double cy) {
    // Goes through global coordinates and back, so callers can give points in picture units
    // whatever the view's scale. At scale 2, a step of 10 in the container becomes a step of 20 on
    // the screen.
    const auto local = screen->globalToLocal(screen->container->localToGlobal(Point(cx, cy)));
    screen->dispatchEvent(std::make_shared<MouseEvent>(type, true, false, local.x, local.y));
  }
  // The handle dragged to a point of the container.
  static void stretchTo(const std::shared_ptr<ImportScreen>& screen, double cx, double cy) {
    // The press has to come first, because a move stretches the picture only while the handle is
    // held. The release ends the stretch, so the next call starts from rest.
    press(screen->rsHandle, 0, 0);
    onScreen(screen, MouseEvent::MOUSE_MOVE, cx, cy);
    onScreen(screen, MouseEvent::MOUSE_UP, cx, cy);
  }

  std::shared_ptr<SpriteEdit> editor;
};

// The scale follows the longest side of picture and sprite together. A side of 2000 gives 512 /
// 2000 = 0.256. A 100 wide picture needs a 128 wide sprite, so it gives 256 / 128 = 2 and not
// 2.56. From 256 to 512 the scale stays 1.
TEST_F(ImportScreenTest, TheViewShowsTheLongerSideFrom256To512) {
  struct Case {
    int w, h;
    bool allowResize;
    int spriteW, spriteH;
    double scale;
    const char* trace;  // none: no scale line at all
  };
  // With resizing allowed, each side rounds up to whole 32 pixel cells: 300 becomes 320 and 60
  // becomes 64. 2000 would need 63 cells but stops at 1024. Without resizing the sprite keeps the
  // canvas's 32 x 32, and the picture alone decides the scale: 256 / 200 = 1.28.
  const Case cases[] = {
      {2000, 300, true, 1024, 320, 0.256, "too big, scale to:0.256"},
      {100, 60, true, 128, 64, 2, "too small, scale to:2"},
      {256, 40, true, 256, 64, 1, nullptr},
      {512, 512, true, 512, 512, 1, nullptr},
      {300, 20, false, 32, 32, 1, nullptr},
      {20, 200, false, 32, 32, 1.28, "too small, scale to:1.28"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    // Has to exist before importOver, since the scale line is written while the screen opens.
    // Being local to the round, it cannot satisfy a later case with an earlier case's line.
    TraceCapture trace;
    const auto screen = importOver({pictureOf(c.w, c.h)}, c.allowResize);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->spriteSizePx.get_w(), c.spriteW);
    EXPECT_EQ(screen->spriteSizePx.get_h(), c.spriteH);
    EXPECT_DOUBLE_EQ(screen->container->get_scaleX(), c.scale);
    EXPECT_DOUBLE_EQ(screen->container->get_scaleY(), c.scale);
    // The handle keeps its size on screen and sits on the picture's lower-right corner.
    EXPECT_DOUBLE_EQ(screen->rsHandle->get_scaleX() * c.scale, 1);
    EXPECT_DOUBLE_EQ(screen->rsHandle->get_x(), c.w);
    EXPECT_DOUBLE_EQ(screen->rsHandle->get_y(), c.h);
    if (c.trace)
      EXPECT_TRUE(trace.contains(c.trace));
    else
      EXPECT_FALSE(trace.contains("scale to:"));
    // The original size is that of the editor's canvas, 32 x 32 in each case here, and not that of
    // the picture.
    EXPECT_EQ(screen->label1->get_text(), "original sprite size: 32 x 32 pixels");
    EXPECT_EQ(screen->label2->get_text(), "new sprite size: " + std::to_string(c.spriteW) + " x " +
                                              std::to_string(c.spriteH) + " pixels");
    editor->close();
  }
}

TEST_F(ImportScreenTest, WithoutResizingBothSlidersAreOffAndOkTakesTheCanvasWindow) {
  // Only the top-left 32 x 32 quarter is green. Pixel (31, 31) of the canvas is then green if the
  // picture was cut at scale 1, but would be blue if the whole picture had been shrunk to fit.
  auto picture = pictureOf(64, 64, kBlue);
  picture->fillRect(platform::geom::Rectangle(0, 0, 32, 32), kGreen);
  const auto screen = importOver({picture}, false);
  EXPECT_FALSE(screen->tilesW->get_enabled());
  EXPECT_FALSE(screen->tilesH->get_enabled());
  EXPECT_EQ(screen->spriteSizePx.get_w(), 32);
  EXPECT_EQ(screen->spriteSizePx.get_h(), 32);
  EXPECT_EQ(label2Color(), static_cast<std::uint32_t>(Style::LABEL_TEXT) & 0xFFFFFF);
  TraceCapture trace;
  screen->onOK();
  EXPECT_TRUE(trace.contains("import sprite scale: 1,1 trns:0,0"));
  // Fetched after onOK, so that the checks look at the bitmap the editor holds now, even if the
  // import put a new one in place.
  const auto& canvas = editor->editableBitmap->get_bitmapData();
  EXPECT_EQ(canvas->get_width(), 32);
  EXPECT_EQ(canvas->get_height(), 32);
  EXPECT_EQ(canvas->getPixel32(31, 31), kGreen);
  // "close" took the screen down.
  EXPECT_FALSE(editor->importScreen);
  // The local pointer still holds the screen, so its missing parent shows that it was really taken
  // off the display and not just forgotten by the editor.
  EXPECT_FALSE(screen->get_parent());
}

TEST_F(ImportScreenTest, NewSizeLineIsHighlightedExactlyWhileTheSizeDiffers) {
  // If the two colours were equal, the checks below would pass whether or not the line was
  // highlighted, so the test stops here in that case.
  ASSERT_NE(Style::HIGHLIGHT1 & 0xFFFFFF, Style::LABEL_TEXT & 0xFFFFFF);
  const auto highlight = static_cast<std::uint32_t>(Style::HIGHLIGHT1) & 0xFFFFFF;
  const auto plain = static_cast<std::uint32_t>(Style::LABEL_TEXT) & 0xFFFFFF;
  const auto screen = importOver({pictureOf(64, 32)});
  EXPECT_EQ(screen->spriteSizePx.get_w(), 64);
  // The sliders count cells, not pixels: 64 / 32 = 2 columns.
  EXPECT_DOUBLE_EQ(screen->tilesW->get_value(), 2);
  EXPECT_TRUE(screen->tilesW->get_enabled());
  EXPECT_EQ(label2Color(), highlight);
  struct Step {
    double cols, rows;
    const char* text;
    bool highlighted;
    double scale;
  };
  // The steps run in order on one screen, so the plain colour must also come back after a
  // highlight and the other way round. The scale is 256 over the longest side of picture and
  // sprite: 256 / 64 = 4 as long as the sprite is no larger than the picture, and 256 / 96 once it
  // is three cells wide.
  const Step steps[] = {
      {1, 1, "new sprite size: 32 x 32 pixels", false, 4},  // the view fits the picture, 64 wide
      {0, 0, "new sprite size: 32 x 32 pixels", false, 4},  // no slider goes below the canvas's cells
      {3, 1, "new sprite size: 96 x 32 pixels", true, 256.0 / 96},
      {1, 2, "new sprite size: 32 x 64 pixels", true, 4},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.text);
    screen->tilesW->set_value(step.cols);
    screen->tilesH->set_value(step.rows);
    // Called once both sliders are set, so the checks see the two values of the step applied
    // together.
    screen->resizeTile();
    EXPECT_EQ(screen->label2->get_text(), step.text);
    EXPECT_EQ(label2Color(), step.highlighted ? highlight : plain);
    EXPECT_DOUBLE_EQ(screen->container->get_scaleX(), step.scale);
  }
}

// The outline covers 32 x 32 at the picture's top-left corner, so (5, 5) lies inside it and (60,
// 5) lies outside it but still on the picture. The last three cases use the inside point with
// another target, which shows that position alone does not start a drag.
TEST_F(ImportScreenTest, APressStartsTheOutlinesDragOnlyWithTheContainerAsTarget) {
  const auto screen = importOver({pictureOf(128, 64)}, false);
  const auto stage = app_->stage();
  struct Case {
    const char* what;
    std::shared_ptr<platform::events::EventDispatcher> target;
    double x, y;
    bool drags;
  };
  const Case cases[] = {
      {"the container, inside the outline", screen->container, 5, 5, true},
      {"the container, outside the outline", screen->container, 60, 5, false},
      {"the outline's drawing", screen->spriteIndicator, 5, 5, false},
      {"the shade", screen->overlay, 5, 5, false},
      {"the handle", screen->rsHandle, 5, 5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    press(c.target, c.x, c.y);
    EXPECT_EQ(stage->draggedSprite() == screen->spriteIndicator, c.drags);
    // The shade is hidden exactly while the outline is being dragged, and the release brings it
    // back.
    EXPECT_EQ(screen->overlay->get_visible(), !c.drags);
    // Sent for the cases without a drag as well: a release must do no harm then, and the next case
    // has to start with nothing held.
    onScreen(screen, MouseEvent::MOUSE_UP, 0, 0);
    EXPECT_FALSE(stage->draggedSprite());
    EXPECT_TRUE(screen->overlay->get_visible());
  }
}

TEST_F(ImportScreenTest, TheOutlineDraggedByThePointerStaysOnThePictureAndOkTakesItsWindow) {
  // Columns 0–95 red, 96–127 blue; the outline is one 32 × 32 cell, the view at scale 2.
  const auto screen = importOver({twoColumns(128, 64, 96)}, false);
  ASSERT_DOUBLE_EQ(screen->container->get_scaleX(), 2);
  frames();
  // The middle of the outline in stage coordinates, which is what the pointer works with.
  const auto at = screen->container->localToGlobal(Point(16, 16));
  GridTest::pointer->moveTo(static_cast<int>(at.x), static_cast<int>(at.y));
  GridTest::pointer->press();
  EXPECT_FALSE(screen->overlay->get_visible());
  // Pointer steps are stage pixels and the view is at scale 2, so this asks for 200 right and 5
  // down in picture units. The 200 is held at 128 - 32 = 96, while 5 is within the 64 - 32 = 32
  // allowed downwards.
  GridTest::pointer->moveTo(static_cast<int>(at.x) + 400, static_cast<int>(at.y) + 10);
  EXPECT_DOUBLE_EQ(screen->spriteIndicator->get_x(), 96);  // the picture's width less the sprite's
  EXPECT_DOUBLE_EQ(screen->spriteIndicator->get_y(), 5);
  GridTest::pointer->release();
  EXPECT_TRUE(screen->overlay->get_visible());
  TraceCapture trace;
  screen->onOK();
  // The translation is the outline's position negated, which brings the picture's point (96, 5) to
  // the canvas's origin. The window then covers columns 96 to 127, so both corners must be blue.
  EXPECT_TRUE(trace.contains("import sprite scale: 1,1 trns:-96,-5"));
  const auto& canvas = editor->editableBitmap->get_bitmapData();
  EXPECT_EQ(canvas->getPixel32(0, 0), kBlue);
  EXPECT_EQ(canvas->getPixel32(31, 31), kBlue);
}

TEST_F(ImportScreenTest, TheHandleSnapsOntoTheOutlineWithin8AndStopsOneCellFromItsCorner) {
  // A 64 × 64 sprite (two cells a side) over a 128 × 128 picture: its corner at (64, 64).
  const auto screen = importOver({pictureOf(128, 128)}, false, 64, 64);
  struct Case {
    double x, y;
    int w, h;
  };
  // Distances are in picture units and each axis is judged by itself. 71.9 and 56.1 are 7.9 away
  // from 64 and snap to it; 72 and 56 are exactly 8 away and stay. The fraction is dropped, so
  // 100.7 gives 100, and the lower limit is one cell of 32 even for a negative position.
  const Case cases[] = {
      {64 + 7.9, 64 - 7.9, 64, 64},  // both snap
      {72, 56, 72, 56},              // 8 away: neither
      {100.7, 90.2, 100, 90},        // whole units
      {10, -40, 32, 32},             // never closer than a cell to the outline's top-left corner
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    stretchTo(screen, c.x, c.y);
    // The stored size, the picture as drawn and the handle's position must agree after each
    // stretch, since the handle marks the picture's lower-right corner.
    EXPECT_EQ(screen->draggedSizeScreen.get_w(), c.w);
    EXPECT_EQ(screen->draggedSizeScreen.get_h(), c.h);
    EXPECT_DOUBLE_EQ(screen->imported->get_width(), c.w);
    EXPECT_DOUBLE_EQ(screen->imported->get_height(), c.h);
    EXPECT_DOUBLE_EQ(screen->rsHandle->get_x(), c.w);
    EXPECT_DOUBLE_EQ(screen->rsHandle->get_y(), c.h);
    EXPECT_FALSE(screen->resizing);
  }
  // Moves without a press on the handle stretch nothing; neither the outline nor the view moved.
  onScreen(screen, MouseEvent::MOUSE_MOVE, 120, 120);
  // 32 is the width the last case left behind.
  EXPECT_DOUBLE_EQ(screen->imported->get_width(), 32);
  EXPECT_DOUBLE_EQ(screen->spriteIndicator->get_x(), 0);
  EXPECT_DOUBLE_EQ(screen->container->get_scaleX(), 2);
}

TEST_F(ImportScreenTest, AHandleAtDoubleWidthImportsThePictureStretched) {
  // The picture is exactly one canvas in size, so the sprite stays 32 x 32 and only the handle
  // changes the result: 64 / 32 = 2 across and 32 / 32 = 1 down.
  const auto screen = importOver({twoColumns(32, 32, 16)});
  stretchTo(screen, 64, 32);
  EXPECT_DOUBLE_EQ(screen->imported->get_scaleX(), 2);
  EXPECT_DOUBLE_EQ(screen->imported->get_scaleY(), 1);
  TraceCapture trace;
  screen->onOK();
  EXPECT_TRUE(trace.contains("import sprite scale: 2,1 trns:0,0"));
  // The red left half now fills the sprite.
  const auto& canvas = editor->editableBitmap->get_bitmapData();
  // At double width, canvas column 31 shows picture column 15, the last red one. Without the
  // stretch it would show column 31, which is blue.
  EXPECT_EQ(canvas->getPixel32(0, 0), kRed);
  EXPECT_EQ(canvas->getPixel32(31, 16), kRed);
}

TEST_F(ImportScreenTest, AnimationModeWithASmallPictureOnlySendsClose) {
  // Both pictures fit into the 32 x 32 canvas, so there is nothing to grow and OK has no reason to
  // touch the sprite.
  const auto screen = importOver({pictureOf(16, 16), pictureOf(32, 8)});
  ASSERT_TRUE(screen->animationMode);
  EXPECT_FALSE(screen->cancelBtn);
  // A copy of the pointer, so comparing it later tells whether the editor still holds the very
  // same bitmap. The pixel check further down covers painting into that bitmap, which the pointer
  // would not reveal.
  const auto before = editor->editableBitmap->get_bitmapData();
  const auto entries = editor->history->history.size();
  bool closed = false;
  screen->addEventListener(ImportScreen::CLOSE, platform::events::Listener([&](platform::events::Event&) { closed = true; }));
  TraceCapture trace;
  screen->onOK();
  EXPECT_TRUE(closed);
  EXPECT_FALSE(trace.contains("-- SET NEW SPRITE --"));
  EXPECT_FALSE(trace.contains("-- RESIZE TILE --"));
  EXPECT_EQ(editor->editableBitmap->get_bitmapData(), before);
  EXPECT_EQ(before->getPixel32(0, 0), 0xFF8040C0u);
  // An unchanged count means that closing added no step to the history.
  EXPECT_EQ(editor->history->history.size(), entries);
  EXPECT_FALSE(editor->importScreen);
}

TEST_F(ImportScreenTest, AnimationModeGrowsTheTileToThePictureAndNeverShrinksIt) {
  struct Case {
    bool allowResize;
    int w, h;
    int cw, ch;
  };
  // The canvas starts at 32 x 64. A side grows to the picture's size rounded up to whole cells, 40
  // to 64 and 70 to 96, and a side that is already large enough keeps its size, as 64 does over a
  // picture 16 high.
  const Case cases[] = {
      {true, 64, 16, 64, 64},   // wider: the height stays two cells
      {true, 40, 70, 64, 96},   // whole cells
      {false, 64, 64, 32, 64},  // a picture that keeps its size is not grown
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    // The second picture is there to switch on animation mode. At 8 x 8 it is smaller than one
    // cell, so it cannot account for any growth.
    const auto screen = importOver({pictureOf(c.w, c.h), pictureOf(8, 8)}, c.allowResize, 32, 64);
    screen->onOK();
    const auto& canvas = editor->editableBitmap->get_bitmapData();
    EXPECT_EQ(canvas->get_width(), c.cw);
    EXPECT_EQ(canvas->get_height(), c.ch);
    editor->close();
  }
}

TEST_F(ImportScreenTest, CancelLeavesThePictureAsItWas) {
  // Twice the canvas on both sides, so the screen proposes a 64 x 64 sprite. A width still at 32
  // after Cancel shows that the proposal was dropped.
  const auto screen = importOver({pictureOf(64, 64)});
  ASSERT_TRUE(screen->cancelBtn);
  EXPECT_EQ(screen->cancelBtn->get_label(), "Cancel");
  EXPECT_EQ(screen->okBtn->get_label(), "OK");
  const auto before = editor->editableBitmap->get_bitmapData();
  TraceCapture trace;
  screen->onCancel();
  EXPECT_FALSE(trace.contains("-- SET NEW SPRITE --"));
  EXPECT_EQ(editor->editableBitmap->get_bitmapData(), before);
  EXPECT_EQ(before->get_width(), 32);
  EXPECT_FALSE(editor->importScreen);
  // Its pointer listeners went with it: a press on the handle starts nothing.
  press(screen->rsHandle, 0, 0);
  EXPECT_FALSE(screen->resizing);
}

}  // namespace import_screen_test
