#pragma once
// Sprite editor windows over a loaded level, with the local web service answering the editor's icons (from
// the configuration's asset address) and its requests: opening one, and pointer events at an image pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "base/Config.hpp"
#include "base/RunState.hpp"
#include "editor/level/GridFixture.hpp"
#include "editor/shell/EditorSession.hpp"
#include "editor/sprite/EditableBitmap2.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/events/MouseEvent.hpp"

namespace spritewindowtest {

// The PNG file of a width × height picture of one colour.
inline std::string pngOf(int width, int height, std::uint32_t color) {
  platform::display::BitmapData picture(width, height, true, color);
  const auto bytes = picture.encode(picture.get_rect());
  return std::string(bytes.begin(), bytes.end());
}

inline bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class SpriteWindowTest : public gridtest::GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    overlay = std::make_shared<platform::display::Sprite>();
    app_->stage()->addChild(overlay);
    RunState::overlay = overlay;
    EditorSession::current()->grid = grid;
    util::Config().loadText("<config><servicesURL>" + http.url("/api") + "</servicesURL><assetURL>" + http.url("") +
                            "</assetURL><platform>desktop</platform></config>");
    http.fallback([this](const nettest::Request& r) { return serve(r); });
  }

  // Every picture a 16 × 16 square but the missing one, every other request "{}". Not virtual: the service's
  // thread may still answer while the fixture is being destroyed.
  nettest::Response serve(const nettest::Request& r) const {
    if (!missingFile.empty() && endsWith(r.path, missingFile)) return {404, "", {}, false};
    if (endsWith(r.path, ".png")) return {200, pngOf(16, 16, 0xFF202020), {{"Content-Type", "image/png"}}, false};
    return {200, "{}", {}, false};
  }

  // A class of w × h pixels of one colour, opened and, once its icons are in, built.
  std::shared_ptr<ui::imageeditor::v2::SpriteEdit> open(bool allowResize = true, int w = 32, int h = 32,
                                                        std::uint32_t color = 0xFF8040C0) {
    auto c = makeClass(5);
    c->get_image()->set_bitmapData(std::make_shared<platform::display::BitmapData>(w, h, true, color));
    auto editor = ui::imageeditor::v2::SpriteEdit::create(overlay, c, allowResize);
    nettest::pumpUntil([&] { return editor->container != nullptr; });
    return editor;
  }

  // A pointer event on the picture at image pixel (px, py), as the drawing area's listener gets it.
  static void pointer(const std::shared_ptr<ui::imageeditor::v2::SpriteEdit>& editor, const char* type, double px,
                      double py) {
    const auto& canvas = editor->editableBitmap;
    const double zoom = canvas->get_zoom();
    editor->container->dispatchEvent(std::make_shared<platform::events::MouseEvent>(
        type, true, false, canvas->get_x() + (px + 0.5) * zoom, canvas->get_y() + (py + 0.5) * zoom));
  }

  std::shared_ptr<platform::display::Sprite> overlay;
  // The end of the path of a file the service does not have (set before opening).
  std::string missingFile;
};

}  // namespace spritewindowtest
