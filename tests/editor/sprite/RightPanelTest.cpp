// The sprite editor's right column over a loaded level: its Browse toggle shows the sprite browser beside the
// editor while it is selected and takes it away when it is not; a picture the browser hands over shows in the
// tool column's thumbnail at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <variant>

#include "editor/pickers/SpriteBrowserNew.hpp"
#include "editor/sprite/EditableBitmap2.hpp"
#include "editor/sprite/RightPanel.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "editor/sprite/SpriteTools.hpp"
#include "editor/sprite/SpriteWindowFixture.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/events/MouseEvent.hpp"
#include "widgets/CustomButton.hpp"

namespace right_panel_test {

using platform::display::BitmapData;
using ui::imageeditor::v2::RightPanel;

class RightPanelTest : public spritewindowtest::SpriteWindowTest {
 protected:
  // A press and release over the toggle as the pointer gives them: the toggle flips, then its click.
  static void press(ui::CustomButton& button) {
    button.set_selected(!button.get_selected());
    button.dispatchEvent(std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::CLICK));
  }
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

TEST_F(RightPanelTest, APictureFromTheBrowserIsDrawnIntoTheThumbnail) {
  const auto editor = open();
  ASSERT_TRUE(editor->spriteTools && editor->spriteTools->thumbHolder);
  auto& thumb = editor->spriteTools->thumbHolder->get_graphics();
  thumb.clear();
  editor->setNewSprite(std::make_shared<BitmapData>(32, 32, true, 0xFF00FF00), std::nullopt, std::nullopt);
  const auto& commands = thumb.get_commands();
  const auto& picture = editor->editableBitmap->get_bitmapData();
  EXPECT_TRUE(std::any_of(commands.begin(), commands.end(), [&](const auto& command) {
    const auto* fill = std::get_if<platform::display::gfx::BeginBitmapFill>(&command);
    return fill && fill->bitmap == picture;
  })) << "the new picture is drawn into the thumbnail";
}

}  // namespace right_panel_test
