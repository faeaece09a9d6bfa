// The sprite editor's right column over a loaded level: its Browse toggle shows the sprite browser beside the
// editor while it is selected and takes it away when it is not.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editor/level/GridFixture.hpp"
#include "editor/pickers/SpriteBrowserNew.hpp"
#include "editor/shell/EditorSession.hpp"
#include "editor/sprite/RightPanel.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/MouseEvent.hpp"
#include "widgets/CustomButton.hpp"

namespace right_panel_test {

using platform::display::BitmapData;
using ui::imageeditor::v2::RightPanel;
using ui::imageeditor::v2::SpriteEdit;

class RightPanelTest : public gridtest::GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    overlay = std::make_shared<platform::display::Sprite>();
    app_->stage()->addChild(overlay);
    RunState::overlay = overlay;
    EditorSession::current()->grid = grid;
    // Every picture asked for (the editor's icons, the browser's thumbnails) is a small opaque square.
    http.fallback([](const nettest::Request& r) -> nettest::Response {
      if (r.path.size() > 4 && r.path.substr(r.path.size() - 4) == ".png") {
        BitmapData picture(8, 8, true, 0xFF336699);
        const auto bytes = picture.encode(picture.get_rect());
        return {200, std::string(bytes.begin(), bytes.end()), {{"Content-Type", "image/png"}}, false};
      }
      return {200, "{}", {}, false};
    });
  }

  std::shared_ptr<SpriteEdit> open() {
    auto c = makeClass(5);
    c->get_image()->set_bitmapData(std::make_shared<BitmapData>(32, 32, true, 0xFF8040C0));
    auto editor = SpriteEdit::create(overlay, c);
    nettest::pumpUntil([&] { return editor->container != nullptr; });
    return editor;
  }

  // A press and release over the toggle as the pointer gives them: the toggle flips, then its click.
  static void press(ui::CustomButton& button) {
    button.set_selected(!button.get_selected());
    button.dispatchEvent(std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::CLICK));
  }

  std::shared_ptr<platform::display::Sprite> overlay;
};

TEST_F(RightPanelTest, BrowseShowsTheSpriteBrowserBesideTheEditorWhileSelected) {
  const auto editor = open();
  ASSERT_TRUE(editor->rightPanel);
  const auto& browse = editor->rightPanel->browseBtn;
  ASSERT_TRUE(browse) << "built when the picture has loaded";
  EXPECT_EQ(browse->get_label(), "Browse");
  EXPECT_TRUE(browse->get_toggle());
  EXPECT_EQ(browse->get_width(), 134);
  EXPECT_EQ(browse->get_height(), 30);
  // 8 pixels into the column's content, at its top.
  const auto at = browse->localToGlobal({0, 0});
  const auto column = editor->rightPanel->content->localToGlobal({0, 0});
  EXPECT_EQ(at.x, column.x + 8);
  EXPECT_EQ(at.y, column.y);
  EXPECT_EQ(editor->rightPanel->get_x(), 960 - RightPanel::WIDTH);

  press(*browse);
  ASSERT_TRUE(editor->spriteBrowser);
  EXPECT_EQ(editor->spriteBrowser->get_parent(), editor->get_parent()) << "beside the editor, in its parent";
  press(*browse);
  EXPECT_FALSE(editor->spriteBrowser);
  // The handler follows the toggle's state, not a count of its clicks.
  browse->dispatchEvent(std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::CLICK));
  EXPECT_FALSE(editor->spriteBrowser);
  press(*browse);
  EXPECT_TRUE(editor->spriteBrowser);
}

}  // namespace right_panel_test
