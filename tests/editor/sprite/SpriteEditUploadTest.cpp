// What a frame of the sprite editor sends to the GPU after a one-pixel pencil stroke on a large picture:
// the few pixels the stroke changed, not the picture and its stroke buffer again.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "editor/sprite/EditableBitmap2.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "editor/sprite/SpriteWindowFixture.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/render/Renderer.hpp"
#include "render/RenderTestSupport.hpp"
#include "widgets/components/Component.hpp"

namespace sprite_edit_upload_test {

using platform::events::MouseEvent;

class SpriteEditUploadTest : public spritewindowtest::SpriteWindowTest {
 protected:
  // One frame of the window: the widgets' draw pass, then the stage rendered.
  const platform::render::RenderStats& frame() {
    com::corvix::components::Component::drawAll();
    auto* renderer = rendertest::renderer();
    renderer->renderStage(*app_->stage(), 960, 640);
    return renderer->lastStats();
  }
};

TEST_F(SpriteEditUploadTest, AOnePixelStrokeOnALargePictureSendsAFewPixels) {
  if (!rendertest::renderer()) GTEST_SKIP() << "no headless OpenGL on this machine";
  constexpr std::uint32_t kColour = 0xFF336699;
  auto editor = open(true, 1024, 1024, kColour);
  ASSERT_TRUE(editor->editableBitmap);
  const auto& canvas = editor->editableBitmap;
  canvas->set_zoom(2);
  frame();
  frame();
  const auto picture = canvas->get_bitmapData();
  const auto before = picture->pixels();

  pointer(editor, MouseEvent::MOUSE_DOWN, 100, 100);
  pointer(editor, MouseEvent::MOUSE_UP, 100, 100);
  const auto& stats = frame();
  EXPECT_GE(stats.textureUploads, 1);
  EXPECT_LE(stats.texelsUploaded, 64) << "uploads: " << stats.textureUploads;

  // The stroke is on the picture (the pencil's square of a few pixels), the rest as it was, the buffer clear again.
  ASSERT_EQ(canvas->get_bitmapData(), picture);
  const std::uint32_t painted = picture->getPixel32(100, 100);
  EXPECT_NE(painted, kColour);
  int changed = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (picture->pixels()[i] == before[i]) continue;
    ++changed;
    const auto x = int(i % 1024), y = int(i / 1024);
    EXPECT_TRUE(std::abs(x - 100) <= 4 && std::abs(y - 100) <= 4 && picture->pixels()[i] == painted)
        << "changed at " << x << ", " << y;
  }
  EXPECT_GE(changed, 1);
  EXPECT_LE(stats.texelsUploaded, 2 * changed);
  EXPECT_TRUE(canvas->bufferData->getColorBoundsRect(0xFFFFFFFF, 0, false).isEmpty());

  // A frame with nothing new sends nothing.
  EXPECT_EQ(frame().texelsUploaded, 0);
}

TEST_F(SpriteEditUploadTest, ALinePreviewSendsWhatItClearedAndDrewAndItsReleaseMergesIt) {
  if (!rendertest::renderer()) GTEST_SKIP() << "no headless OpenGL on this machine";
  constexpr std::uint32_t kColour = 0xFF336699, kInk = 0xFFFF0000;
  auto editor = open(true, 1024, 1024, kColour);
  ASSERT_TRUE(editor->editableBitmap);
  const auto& canvas = editor->editableBitmap;
  const auto& buffer = canvas->bufferData;
  canvas->showLine(10, 10, 20, 10, kInk, 1);
  frame();
  const auto picture = canvas->get_bitmapData()->pixels();

  // The line moves: the old one is cleared and the new one drawn, a box of 11 x 3 pixels of the buffer.
  canvas->showLine(10, 10, 20, 12, kInk, 1);
  EXPECT_EQ(frame().texelsUploaded, 11 * 3);
  EXPECT_EQ(buffer->getPixel32(10, 10), kInk);
  EXPECT_EQ(buffer->getPixel32(20, 10), 0u);
  EXPECT_EQ(buffer->getPixel32(20, 12), kInk);
  const auto preview = buffer->pixels();

  // The release puts the preview on the picture and clears the buffer: the same box of each.
  canvas->onMouseUp();
  EXPECT_EQ(frame().texelsUploaded, 2 * 11 * 3);
  const auto& merged = canvas->get_bitmapData()->pixels();
  ASSERT_EQ(merged.size(), preview.size());
  int drawn = 0;
  for (std::size_t i = 0; i < merged.size(); ++i) {
    drawn += preview[i] != 0;
    ASSERT_EQ(merged[i], preview[i] != 0 ? preview[i] : picture[i]) << "at " << i % 1024 << ", " << i / 1024;
  }
  EXPECT_EQ(drawn, 11);
  EXPECT_TRUE(buffer->getColorBoundsRect(0xFFFFFFFF, 0, false).isEmpty());
}

}  // namespace sprite_edit_upload_test
