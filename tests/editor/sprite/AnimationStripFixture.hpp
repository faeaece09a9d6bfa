#pragma once
// The sprite editor window with its animation strip built and open: animations made through the strip's own
// "New Animation" pop-up, frames painted each in a colour of their own so that a lost or swapped frame shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "assets/Animation.hpp"
#include "assets/Image.hpp"
#include "assets/SpriteSheet.hpp"
#include "editor/sprite/AnimationPanel.hpp"
#include "editor/sprite/EditableBitmap2.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "editor/sprite/SpriteWindowFixture.hpp"
#include "platform/display/BitmapData.hpp"
#include "widgets/components/InputText.hpp"

namespace animstriptest {

using ui::imageeditor::v2::AnimationPanel;
using ui::imageeditor::v2::SpriteEdit;

class AnimationStripTest : public spritewindowtest::SpriteWindowTest {
 protected:
  // Frame i of an animation is painted in colour(i).
  static std::uint32_t colour(std::int32_t i) { return 0xFF000010u + static_cast<std::uint32_t>(i) * 0x00102030u; }

  // The window over a 32 × 32 class, built, with the strip open.
  void openStrip() {
    editor = open();
    ASSERT_TRUE(editor);
    panel = editor->animationPanel;
    ASSERT_TRUE(panel) << "the window made no strip";
    panel->toggleAnimationPanel();
    ASSERT_TRUE(panel->open);
  }

  // The name typed into the pop-up and "OK".
  void make(const std::string& typed) {
    panel->showNewAnimationWindow(overlay);
    ASSERT_TRUE(panel->newAnimationName);
    panel->newAnimationName->set_text(typed);
    panel->addAnimationHandler();
  }

  // An animation of `count` frames, frame i painted in colour(i), current at frame 0.
  void makeFrames(const std::string& typed, std::int32_t count) {
    make(typed);
    for (std::int32_t i = 1; i < count; ++i) panel->addAnimationFrameHandler();
    auto& list = frames();
    for (std::size_t i = 0; i < list.size(); ++i)
      list[i]->fillRect(list[i]->get_rect(), colour(static_cast<std::int32_t>(i)));
    panel->setAnimationFrame(0);
  }

  std::shared_ptr<assets::Image> image() const { return editor->image; }
  std::shared_ptr<assets::Animation> current() const { return editor->image->currentAnimation; }
  std::int32_t frame() const { return current() ? current()->get_currentFrame() : -100; }
  std::vector<std::shared_ptr<platform::display::BitmapData>>& frames() {
    return image()->get_spriteSheet()->animationFrames[current()->get_name()];
  }
  // The colour the canvas shows at its top-left pixel.
  std::uint32_t shown() const { return editor->editableBitmap->get_bitmapData()->getPixel32(0, 0); }
  // The colour of each frame of the current animation, in order.
  std::vector<std::uint32_t> frameColours() {
    std::vector<std::uint32_t> out;
    for (const auto& f : frames()) out.push_back(f->getPixel32(0, 0));
    return out;
  }

  std::shared_ptr<SpriteEdit> editor;
  std::shared_ptr<AnimationPanel> panel;
};

}  // namespace animstriptest
