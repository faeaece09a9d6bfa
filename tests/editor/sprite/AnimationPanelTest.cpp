// The animation strip under the sprite editor's canvas: where it sits collapsed and open, the canvas recentred,
// the room for the budget text, the sheet handed to the class's entities, the frame row and the reordering of
// frames by dragging their tiles, and the strip's part in the window's keys, resize labels and closing.
#include "editor/sprite/AnimationPanel.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "assets/Animation.hpp"
#include "assets/Image.hpp"
#include "assets/SpriteSheet.hpp"
#include "core/Entity.hpp"
#include "editor/sprite/AnimationFrame.hpp"
#include "editor/sprite/SpriteToolsFixture.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/Stage.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/PopUp.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/NumericStepper.hpp"
#include "widgets/components/ScrollPane.hpp"

namespace spritetoolstest {
namespace {

using ui::imageeditor::v2::AnimationFrame;
using ui::imageeditor::v2::AnimationPanel;

class AnimationPanelTest : public SpriteToolsFixture {
 protected:
  // The tile ground as large as the packaged one: the frame tiles keep its 10-pixel border only.
  void SetUp() override {
    SpriteToolsFixture::SetUp();
    http.fallback([this](const nettest::Request& r) -> nettest::Response {
      if (spritewindowtest::endsWith(r.path, "/addframe.png") && missingFile.empty())
        return {200, spritewindowtest::pngOf(80, 80, 0xFF506070), {{"Content-Type", "image/png"}}, false};
      return serve(r);
    });
  }

  void openStrip() {
    SpriteToolsFixture::open();
    strip = editor ? editor->animationPanel : nullptr;
    ASSERT_TRUE(strip);
  }

  // The strip open on the animation "spin", one frame of each colour, the first current and the row shown.
  void openAnimated(std::vector<std::uint32_t> colors) {
    openStrip();
    strip->toggleAnimationPanel();
    spin = std::make_shared<assets::Animation>("spin");
    cls->get_image()->addAnimation(spin);
    for (std::size_t i = 0; i < colors.size(); ++i) spin->addFrame();
    setColors(colors);
    strip->framesPanel->set_visible(true);
  }

  // The sheet's frames of "spin" in these colours, frame 0 current, the row rebuilt.
  void setColors(const std::vector<std::uint32_t>& colors) {
    assets::SpriteSheet::FrameList pictures;
    for (const auto color : colors) pictures.push_back(std::make_shared<BitmapData>(32, 32, true, color));
    cls->get_image()->get_spriteSheet()->setFrames(*spin, pictures);
    spin->goTo(1);
    strip->updateFrameList();
    strip->highlightCurrentFrame();
    frames(2);
  }

  // The first pixel of each frame of "spin": in the sheet, and as the row's tiles show them.
  std::vector<std::uint32_t> sheetColors() const {
    std::vector<std::uint32_t> out;
    for (const auto& picture : cls->get_image()->get_spriteSheet()->animationFrames.at("spin"))
      out.push_back(picture->getPixel32(0, 0));
    return out;
  }
  std::vector<std::uint32_t> rowColors() const {
    std::vector<std::uint32_t> out;
    for (const auto& tile : strip->frameButtons) out.push_back(tile->frame->get_bitmapData()->getPixel32(0, 0));
    return out;
  }

  platform::geom::Point centreOf(const platform::display::DisplayObject& object) const {
    const auto b = object.getBounds(app_->stage().get());
    return {b.x + b.width / 2, b.y + b.height / 2};
  }

  std::shared_ptr<AnimationPanel> strip;
  std::shared_ptr<assets::Animation> spin;
};

constexpr std::uint32_t kA = 0xFFAA0000, kB = 0xFF00BB00, kC = 0xFF0000CC;
constexpr std::uint32_t kLeft = 37, kRight = 39;
constexpr std::uint32_t kOnion = 0xFF123456;

TEST_F(AnimationPanelTest, OpensFromItsHeaderRowToItsFullHeightAndTheCanvasRecentres) {
  openStrip();
  EXPECT_EQ(strip->get_parent(), editor->get_parent());
  EXPECT_EQ(strip->get_x(), 140);
  EXPECT_EQ(strip->get_y(), 640 - 42);
  EXPECT_EQ(strip->get_width(), 960 - 292);
  EXPECT_EQ(strip->get_height(), 148);
  EXPECT_EQ(AnimationPanel::offset, 42);
  EXPECT_FALSE(strip->open);
  for (const platform::display::DisplayObject* hidden :
       {static_cast<platform::display::DisplayObject*>(strip->animPicker.get()),
        static_cast<platform::display::DisplayObject*>(strip->animDelay.get()),
        static_cast<platform::display::DisplayObject*>(strip->delayLabel.get()),
        static_cast<platform::display::DisplayObject*>(strip->animDelBtn.get()),
        static_cast<platform::display::DisplayObject*>(strip->onionsBtn.get()),
        static_cast<platform::display::DisplayObject*>(strip->bottomBox.get()),
        static_cast<platform::display::DisplayObject*>(strip->framesPanel.get()),
        static_cast<platform::display::DisplayObject*>(strip->frameStats.get())})
    EXPECT_FALSE(hidden->get_visible());
  EXPECT_TRUE(strip->toggleBtn->get_visible());
  const double collapsedY = canvas->get_y();

  strip->toggleAnimationPanel();
  EXPECT_TRUE(strip->open);
  EXPECT_EQ(strip->get_y(), 640 - 148);
  EXPECT_EQ(AnimationPanel::offset, 148);
  EXPECT_TRUE(strip->animPicker->get_visible());
  EXPECT_TRUE(strip->bottomBox->get_visible());
  // The row waits for an animation to be chosen; at 668 wide there is no room for the budget text.
  EXPECT_FALSE(strip->framesPanel->get_visible());
  EXPECT_FALSE(strip->frameStats->get_visible());
  EXPECT_DOUBLE_EQ(canvas->get_y(), collapsedY - (148 - 42) / 2.0);
  EXPECT_TRUE(cls->get_image()->get_spriteSheet());

  strip->toggleAnimationPanel();
  EXPECT_FALSE(strip->open);
  EXPECT_EQ(strip->get_y(), 640 - 42);
  EXPECT_EQ(AnimationPanel::offset, 42);
  EXPECT_FALSE(strip->animPicker->get_visible());
  EXPECT_DOUBLE_EQ(canvas->get_y(), collapsedY);
}

TEST_F(AnimationPanelTest, CollapsingCommitsAPendingShiftAndTakesTheOnionSkinAway) {
  openStrip();
  strip->toggleAnimationPanel();
  editor->updateOnionSkin(std::make_shared<BitmapData>(32, 32, true, kOnion));
  tools->pickShift();
  stroke({{10, 10}, {13, 10}});
  ASSERT_TRUE(tools->shiftBuffer);
  strip->toggleAnimationPanel();
  // A shift left pending would carry this picture's pixels into whatever the canvas shows next.
  EXPECT_FALSE(tools->shiftBuffer);
  EXPECT_NE(canvas->onionSkin->get_bitmapData()->getPixel32(0, 0), kOnion);
}

TEST_F(AnimationPanelTest, TheBudgetTextShowsOnlyOnAStripWiderThan730) {
  openStrip();
  const std::pair<std::int32_t, bool> cases[] = {{960, false}, {1022, false}, {1023, true}, {1280, true}};
  for (const auto& [stageWidth, shown] : cases) {
    RunState::WIDTH = stageWidth;
    const auto wide = AnimationPanel::create(editor);
    wide->populate(editor->loader);
    EXPECT_EQ(wide->get_width(), stageWidth - 292);
    wide->toggleAnimationPanel();
    EXPECT_EQ(wide->frameStats->get_visible(), shown) << stageWidth;
    wide->toggleAnimationPanel();
    EXPECT_FALSE(wide->frameStats->get_visible()) << stageWidth;
    wide->cleanup();
  }
}

TEST_F(AnimationPanelTest, AnImageOnlyWindowHasNoStrip) {
  auto c = makeClass(-1);
  auto window = ui::imageeditor::v2::SpriteEdit::create(overlay, c);
  ASSERT_TRUE(nettest::pumpUntil([&] { return window->container != nullptr; }));
  EXPECT_FALSE(window->animationPanel);
  for (int i = 0; i < overlay->get_numChildren(); ++i)
    EXPECT_FALSE(std::dynamic_pointer_cast<AnimationPanel>(overlay->getChildAt(i)));
  EXPECT_EQ(window->spriteTools->oldSize->get_y(), -50);
}

TEST_F(AnimationPanelTest, OpeningGivesTheNewSheetToTheClassesEntitiesInTheLevel) {
  openStrip();
  const auto other = makeClass(6, "Coin");
  const auto mine = place(cls, 1, 2, 2), theirs = place(other, 2, 4, 2);
  ASSERT_FALSE(cls->get_image()->get_spriteSheet());
  strip->toggleAnimationPanel();
  const auto& sheet = cls->get_image()->get_spriteSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(mine->get_image()->get_spriteSheet(), sheet);
  EXPECT_NE(theirs->get_image()->get_spriteSheet(), sheet);
  // The sheet's default frame is the picture on the canvas.
  EXPECT_EQ(firstDifference(*sheet->defaultFrame, *picture()), "");
}

TEST_F(AnimationPanelTest, WithoutACurrentLevelTheSheetIsMadeAndNoEntityWalked) {
  openStrip();
  world->set_level(nullptr);
  strip->toggleAnimationPanel();
  EXPECT_TRUE(cls->get_image()->get_spriteSheet());
  EXPECT_TRUE(strip->open);
  EXPECT_TRUE(trace.contains("no current level: the new sprite sheet is handed to no entity"));
}

TEST_F(AnimationPanelTest, TheRowHoldsATileAFrameNinetyApartAndTheAddTileLast) {
  openAnimated({kA, kB, kC});
  ASSERT_EQ(strip->frameButtons.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(strip->frameButtons[i]->index, static_cast<std::int32_t>(i));
    EXPECT_EQ(strip->frameButtons[i]->get_x(), 10 + 90.0 * i);
    EXPECT_EQ(strip->frameButtons[i]->get_active(), i == 0);
  }
  EXPECT_EQ(rowColors(), (std::vector<std::uint32_t>{kA, kB, kC}));
  const auto& content = strip->framesPanel->content;
  EXPECT_EQ(content->getChildAt(content->get_numChildren() - 1), strip->frameAddBtn);
  EXPECT_EQ(strip->frameAddBtn->get_x(), 280);
  // The tile ground keeps the add picture's border and loses its plus.
  EXPECT_EQ(AnimationPanel::frameBg->getPixel32(40, 40) >> 24, 0u);
  EXPECT_NE(AnimationPanel::frameBgPlus->getPixel32(40, 40) >> 24, 0u);
  EXPECT_EQ(AnimationPanel::frameBg->getPixel32(3, 40), AnimationPanel::frameBgPlus->getPixel32(3, 40));

  spin->goTo(3);
  strip->highlightCurrentFrame();
  EXPECT_FALSE(strip->frameButtons[0]->get_active());
  EXPECT_TRUE(strip->frameButtons[2]->get_active());
  // A rebuild keeps the highlighted tile.
  strip->updateFrameList();
  EXPECT_TRUE(strip->frameButtons[2]->get_active());

  // Closing the strip leaves no current animation, an empty row and the image's own picture on the canvas.
  strip->toggleAnimationPanel();
  EXPECT_TRUE(trace.contains("...deselect current animation"));
  EXPECT_FALSE(cls->get_image()->currentAnimation);
  EXPECT_TRUE(strip->frameButtons.empty());
  EXPECT_EQ(content->get_numChildren(), 0);
  EXPECT_EQ(picture(), cls->get_image()->get_bitmapData());
  EXPECT_FALSE(strip->framesPanel->get_visible());
}

TEST_F(AnimationPanelTest, WithoutTheTileGroundTheRowIsBuiltOnAPlainOne) {
  missingFile = "/addframe.png";
  openAnimated({kA, kB});
  EXPECT_TRUE(trace.contains("animation strip: no icon \"addframe\""));
  ASSERT_EQ(strip->frameButtons.size(), 2u);
  EXPECT_EQ(rowColors(), (std::vector<std::uint32_t>{kA, kB}));
  EXPECT_EQ(strip->frameAddBtn->get_x(), 190);
  EXPECT_EQ(AnimationPanel::frameBg->get_width(), 80);
}

TEST_F(AnimationPanelTest, DraggingATileMovesItsFrameAlongTheAnimation) {
  openAnimated({kA, kB, kC});
  struct Case {
    std::size_t tile;
    double dx;
    std::vector<std::uint32_t> order;
    std::int32_t current;
  };
  const Case cases[] = {
      {1, 30, {kA, kB, kC}, 1},     // a click: the pressed frame is current
      {0, 84, {kA, kB, kC}, 0},     // not far enough for one place
      {1, 85, {kA, kC, kB}, 2},     // one place right
      {0, 180, {kB, kC, kA}, 2},    // two places right
      {2, -90, {kA, kC, kB}, 1},    // one place left
      {2, -180, {kC, kA, kB}, 0},   // two places left
      {0, -150, {kA, kB, kC}, 0},   // the first frame held at its place, the release off the tile
      {1, 400, {kA, kC, kB}, 2},    // past the last frame: last
      {0, 700, {kB, kC, kA}, 2},    // held at the row's end, the release off the strip
  };
  for (const auto& c : cases) {
    setColors({kA, kB, kC});
    const auto from = centreOf(*strip->frameButtons[c.tile]);
    drag(from.x, from.y, from.x + c.dx, from.y);
    EXPECT_EQ(sheetColors(), c.order) << c.tile << " by " << c.dx;
    EXPECT_EQ(spin->get_currentFrame(), c.current) << c.tile << " by " << c.dx;
    // The row is built again in the new order, the tile left where the drag put it gone with the old row.
    EXPECT_EQ(rowColors(), c.order) << c.tile << " by " << c.dx;
    for (std::size_t i = 0; i < strip->frameButtons.size(); ++i) {
      EXPECT_EQ(strip->frameButtons[i]->get_x(), 10 + 90.0 * i) << c.tile << " by " << c.dx;
      EXPECT_EQ(strip->frameButtons[i]->get_active(), static_cast<std::int32_t>(i) == c.current) << c.tile << " by " << c.dx;
    }
  }
  EXPECT_EQ(strip->get_stage()->get_focus(), strip->get_stage());
}

TEST_F(AnimationPanelTest, TheResizeLabelsHangFromTheStrip) {
  openStrip();
  EXPECT_EQ(tools->oldSize->get_y(), 598 - 50);
  EXPECT_EQ(tools->currSize->get_y(), 598 - 30);
  strip->toggleAnimationPanel();
  EXPECT_EQ(tools->oldSize->get_y(), 492 - 50);
  EXPECT_EQ(tools->sizeWarn->get_y(), 492 - 30);
}

TEST_F(AnimationPanelTest, ResizingTheTileResizesEveryFrameAndRebuildsTheRow) {
  openAnimated({kA, kB});
  cls->get_image()->get_spriteSheet()->joined = false;
  tools->resizeTile(platform::geom::Point(2, 1));
  ASSERT_EQ(strip->frameButtons.size(), 2u);
  for (const auto& tile : strip->frameButtons) {
    EXPECT_EQ(tile->frame->get_bitmapData()->get_width(), 64);
    EXPECT_EQ(tile->frame->get_bitmapData()->get_height(), 32);
  }
  EXPECT_EQ(rowColors(), (std::vector<std::uint32_t>{kA, kB}));
}

TEST_F(AnimationPanelTest, TheArrowKeysStepTheFramesOfTheOpenStrip) {
  openAnimated({kA, kB, kC});
  keyDown(kRight);
  EXPECT_EQ(spin->get_currentFrame(), 1);
  keyDown(kLeft);
  keyDown(kLeft);
  EXPECT_EQ(spin->get_currentFrame(), 2);
  EXPECT_EQ(tools->currentTool(), SpriteTools::PENCIL);
}

TEST_F(AnimationPanelTest, KeysWaitWhileTheNewAnimationWindowIsOpen) {
  openStrip();
  strip->newAnimationWindow = ui::PopUp::create(overlay, 0, 0, "New Animation");
  keyDown('E');
  EXPECT_EQ(tools->currentTool(), SpriteTools::PENCIL);
  strip->newAnimationWindow = nullptr;
  keyDown('E');
  EXPECT_EQ(tools->currentTool(), SpriteTools::ERASER);
}

TEST_F(AnimationPanelTest, ClosingTheWindowClosesTheStripAndTakesItAway) {
  openAnimated({kA, kB});
  editor->close();
  EXPECT_FALSE(strip->get_parent());
  EXPECT_FALSE(strip->open);
  EXPECT_EQ(AnimationPanel::offset, 42);
  EXPECT_FALSE(cls->get_image()->currentAnimation);
  EXPECT_TRUE(strip->frameButtons.empty());
}

}  // namespace
}  // namespace spritetoolstest
