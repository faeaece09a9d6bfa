#pragma once
// The sprite editor window opened by its own road over a class of numbered pixels and cells of its own; strokes
// of pointer events on image pixels, and key presses as the key router hands them to the holder of the keys.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "assets/Image.hpp"
#include "core/EntityClass.hpp"
#include "editor/sprite/SpriteWindowFixture.hpp"
#include "editor/shell/EditorSession.hpp"
#include "editor/sprite/EditableBitmap2.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "editor/sprite/SpriteTools.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/events/KeyboardEvent.hpp"
#include "platform/events/MouseEvent.hpp"

namespace spritetoolstest {

using platform::display::BitmapData;
using platform::events::MouseEvent;
using ui::imageeditor::v2::EditableBitmap2;
using ui::imageeditor::v2::SpriteEdit;
using ui::imageeditor::v2::SpriteTools;

// Every pixel its own opaque colour, so a lost or misplaced pixel shows.
inline std::shared_ptr<BitmapData> numbered(std::int32_t width, std::int32_t height) {
  auto data = std::make_shared<BitmapData>(width, height, true, 0u);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) data->setPixel32(x, y, 0xFF000000u | std::uint32_t(y * 256 + x + 1));
  return data;
}

// The pixel that differs first, as text; empty when the two pictures are equal.
inline std::string firstDifference(const BitmapData& a, const BitmapData& b) {
  if (a.get_width() != b.get_width() || a.get_height() != b.get_height())
    return "size " + std::to_string(a.get_width()) + "x" + std::to_string(a.get_height()) + " against " +
           std::to_string(b.get_width()) + "x" + std::to_string(b.get_height());
  for (std::int32_t y = 0; y < a.get_height(); ++y)
    for (std::int32_t x = 0; x < a.get_width(); ++x)
      if (a.getPixel32(x, y) != b.getPixel32(x, y)) return "pixel " + std::to_string(x) + "," + std::to_string(y);
  return {};
}

class SpriteToolsFixture : public spritewindowtest::SpriteWindowTest {
 protected:
  // The editor over a class of cols x rows cells of numbered pixels, built once its icons are in.
  void open(std::int32_t cols = 1, std::int32_t rows = 1) {
    original = numbered(32 * cols, 32 * rows);
    cls = makeClass(5);
    cls->get_image()->set_bitmapData(original->clone());
    cls->setTileSize(cols, rows);
    cls->imageRect = {0, 0, 32.0 * cols, 32.0 * rows};
    editor = SpriteEdit::create(overlay, cls);
    ASSERT_TRUE(nettest::pumpUntil([&] { return editor->container && editor->spriteTools; }));
    tools = editor->spriteTools;
    canvas = editor->editableBitmap;
  }

  const std::shared_ptr<BitmapData>& picture() const { return canvas->get_bitmapData(); }

  void pointer(const char* type, double px, double py) { SpriteWindowTest::pointer(editor, type, px, py); }
  // A press on the first pixel, moves over the others, the release on the last.
  void stroke(std::initializer_list<std::pair<int, int>> pixels) {
    const auto* last = pixels.begin();
    pointer(MouseEvent::MOUSE_DOWN, last->first, last->second);
    for (const auto& pixel : pixels) {
      pointer(MouseEvent::MOUSE_MOVE, pixel.first, pixel.second);
      last = &pixel;
    }
    pointer(MouseEvent::MOUSE_UP, last->first, last->second);
  }

  // One key press or release as the key router hands it to the holder of the keys.
  enum Mod : unsigned { NONE = 0, CTRL = 1, SHIFT = 2 };
  void keyDown(std::uint32_t code, unsigned mods = NONE) { key(true, code, mods); }
  void keyUp(std::uint32_t code, unsigned mods = NONE) { key(false, code, mods); }
  void key(bool down, std::uint32_t code, unsigned mods) {
    platform::events::KeyboardEvent event(down ? platform::events::KeyboardEvent::KEY_DOWN
                                               : platform::events::KeyboardEvent::KEY_UP,
                                          true, false, 0, code, 0, (mods & CTRL) != 0, false, (mods & SHIFT) != 0);
    auto& keys = EditorSession::current()->keys;
    auto& slot = down ? keys.down : keys.up;
    ASSERT_TRUE(slot) << "nobody holds the keys";
    slot(event);
  }

  std::shared_ptr<BitmapData> original;
  std::shared_ptr<core::EntityClass> cls;
  std::shared_ptr<SpriteEdit> editor;
  std::shared_ptr<EditableBitmap2> canvas;
  std::shared_ptr<SpriteTools> tools;
};

}  // namespace spritetoolstest
