// The sprite editor's right column over a loaded level: its Browse toggle shows the sprite browser beside the
// editor while it is selected and takes it away when it is not; a picture the browser hands over shows in the
// tool column's thumbnail at once. The palette chooser over the local service's palette list, its cells, the
// remembered choice; the clipboard buttons following the canvas; cut, paste, undo and redo from the column.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

#include "editor/pickers/SpriteBrowserNew.hpp"
#include "base/math/Size.hpp"
#include "editor/sprite/EditableBitmap2.hpp"
#include "editor/sprite/RightPanel.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "editor/sprite/SpriteTools.hpp"
#include "editor/sprite/SpriteToolsFixture.hpp"
#include "editor/sprite/SpriteWindowFixture.hpp"
#include "editor/sprite/PalettePanel.hpp"
#include "editor/sprite/Swatch.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/ToolTip.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/VBox.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/events/MouseEvent.hpp"
#include "widgets/CustomButton.hpp"

namespace right_panel_test {

using platform::display::BitmapData;
using ui::imageeditor::v2::RightPanel;
using ui::imageeditor::v2::SpriteTools;

// Adds a pointer press to the shared window fixture, for tests that care about the Browse toggle's
// state.
class RightPanelTest : public spritewindowtest::SpriteWindowTest {
 protected:
  // A press and release over the toggle as the pointer gives them: the toggle flips, then its click.
  static void press(ui::CustomButton& button) {
    // The selected state has to flip before CLICK goes out, since the click's handler reads it.
    // Dispatched first, the click would be answered with the old state and the browser would do
    // the opposite.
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
  // Both corners are taken in global coordinates, so the comparison holds whatever containers lie
  // between the button and the column's content.
  const auto column = editor->rightPanel->content->localToGlobal({0, 0});
  EXPECT_EQ(at.x, column.x + 8);
  EXPECT_EQ(at.y, column.y);
  // The column is flush with the right edge of an area 960 wide, so its x follows from its own
  // width.
  EXPECT_EQ(editor->rightPanel->get_x(), 960 - RightPanel::WIDTH);

  press(*browse);
  ASSERT_TRUE(editor->spriteBrowser);
  EXPECT_EQ(editor->spriteBrowser->get_parent(), editor->get_parent()) << "beside the editor, in its parent";
  press(*browse);
  EXPECT_FALSE(editor->spriteBrowser);
  // The handler follows the toggle's state, not a count of its clicks.
  browse->dispatchEvent(std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::CLICK));
  // The bare click leaves the toggle unselected, as the second press left it. A handler that
  // merely alternated would have opened the browser here.
  EXPECT_FALSE(editor->spriteBrowser);
  press(*browse);
  EXPECT_TRUE(editor->spriteBrowser);
}

TEST_F(RightPanelTest, APictureFromTheBrowserIsDrawnIntoTheThumbnail) {
  const auto editor = open();
  ASSERT_TRUE(editor->spriteTools && editor->spriteTools->thumbHolder);
  auto& thumb = editor->spriteTools->thumbHolder->get_graphics();
  // Emptied first, so that a fill found below can only have been drawn by setNewSprite, not when
  // the editor opened.
  thumb.clear();
  editor->setNewSprite(std::make_shared<BitmapData>(32, 32, true, 0xFF00FF00), std::nullopt, std::nullopt);
  const auto& commands = thumb.get_commands();
  const auto& picture = editor->editableBitmap->get_bitmapData();
  // The fill is matched by the bitmap the editor holds after the change, wherever it stands among
  // the thumbnail's commands. A fill with the bitmap held before would not count.
  EXPECT_TRUE(std::any_of(commands.begin(), commands.end(), [&](const auto& command) {
    const auto* fill = std::get_if<platform::display::gfx::BeginBitmapFill>(&command);
    return fill && fill->bitmap == picture;
  })) << "the new picture is drawn into the thumbnail";
}

// The window of the tools' fixture, with the palette list the local service answers (set before opening).
class RightPanelColumnTest : public spritetoolstest::SpriteToolsFixture {
 protected:
  // The clipboard is static and outlives a window, so pixels copied by one test would enable the
  // paste button in the next. The route must stand before a test opens the editor, because opening
  // sends the palette request.
  void SetUp() override {
    SpriteToolsFixture::SetUp();
    SpriteTools::clipBoard.reset();
    // The reply is read when the request arrives, not when the route is set, so a test may still
    // replace it after SetUp.
    http.route("/api/assets/palettes.json", [this](const nettest::Request&) {
      std::lock_guard lock(replyMutex);
      return reply;
    });
  }
  // Call it before opening the editor; a request already answered does not see the new reply.
  void answer(nettest::Response response) {
    std::lock_guard lock(replyMutex);
    reply = std::move(response);
  }
  // The editor opened and its palette request answered.
  void openAnswered() {
    // The column lets go of paletteClient once the request is over, whether it succeeded or
    // failed, so an empty pointer is the sign to go on. A failed ASSERT leaves only this helper,
    // not the test that called it.
    open();
    ASSERT_TRUE(nettest::pumpUntil([&] { return !column()->paletteClient; }));
  }
  // Returns the editor's own pointer by reference. A test that looks at the column after closing
  // the editor takes a copy instead.
  const std::shared_ptr<RightPanel>& column() const { return editor->rightPanel; }
  // The chooser's items, as the list will hold them once opened.
  std::vector<std::string> items() const {
    std::vector<std::string> names;
    for (const auto& item : column()->palettePicker->get_pendingItems()) names.push_back(item.asText());
    return names;
  }
  // Walks the panel's rows from the top and each row from the left, so the index of a cell is the
  // index of its colour in the palette. Without rows the result is empty. The casts are unchecked:
  // they rely on the panel putting only HBox rows of Swatch cells there.
  std::vector<std::shared_ptr<ui::imageeditor::Swatch>> cells() const {
    std::vector<std::shared_ptr<ui::imageeditor::Swatch>> out;
    const auto& rows = column()->palettePanel->rows;
    for (int i = 0; rows && i < rows->get_numChildren(); ++i) {
      const auto row = std::static_pointer_cast<com::corvix::components::HBox>(rows->getChildAt(i));
      for (int j = 0; j < row->get_numChildren(); ++j)
        out.push_back(std::static_pointer_cast<ui::imageeditor::Swatch>(row->getChildAt(j)));
    }
    return out;
  }
  // The cast to unsigned lets an opaque colour such as 0xFFFF0000 compare equal to the literals in
  // the tests.
  std::vector<std::uint32_t> cellColors() const {
    std::vector<std::uint32_t> colors;
    for (const auto& cell : cells()) colors.push_back(static_cast<std::uint32_t>(cell->get_color()));
    return colors;
  }
  // Sends only the click and flips no state, which suits plain buttons and colour cells alike.
  static void click(platform::events::EventDispatcher& target) {
    target.dispatchEvent(std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::CLICK));
  }

  // Guards reply, which the test writes and the route's handler reads.
  std::mutex replyMutex;
  // Name A stands in both objects on purpose: the chooser lists A, B, C, A, while choosing A shows
  // ff0000 and 112233 together. The last field set to true would leave the request unanswered.
  nettest::Response reply{200, R"([{"A":["ff0000"],"B":["00ff00","0000ff"]},{"C":["ffffff"],"A":["112233"]}])", {}, false};
};

TEST_F(RightPanelColumnTest, ControlsSitWhereTheColumnPutsThemAndOnePaletteRequestGoesOut) {
  openAnswered();
  const auto& c = *column();
  ASSERT_TRUE(c.palettePicker && c.palettePanel && c.undoRow && c.clipboardRow);
  EXPECT_EQ(c.palettePicker->get_defaultLabel(), "Choose Palette");
  EXPECT_EQ(c.palettePicker->get_x(), 10);
  EXPECT_EQ(c.palettePicker->get_y(), 10);
  EXPECT_EQ(c.palettePicker->get_width(), 132);
  EXPECT_EQ(c.palettePicker->get_height(), 32);
  EXPECT_EQ(c.palettePanel->get_x(), 10);
  // The chooser's y of 10, its height of 32 and a gap of 10 make 52.
  EXPECT_EQ(c.palettePanel->get_y(), 52);
  EXPECT_EQ(c.get_height(), 620);
  EXPECT_EQ(c.palettePanel->totalH, 310);
  // The two rows at the bottom, 10 apart and 10 above the edge.
  EXPECT_EQ(c.undoRow->get_x(), 8);
  // 620 - 40 - 10 = 570 is the top of the undo row; the clipboard row is measured up from there,
  // which gives 520.
  EXPECT_EQ(c.undoRow->get_y(), 620 - 40 - 10);
  EXPECT_EQ(c.clipboardRow->get_x(), 8);
  EXPECT_EQ(c.clipboardRow->get_y(), 570 - 40 - 10);
  // Three buttons of 40 with two gaps of 7 fill 134 pixels, the width of the Browse button.
  EXPECT_EQ(c.clipboardRow->get_spacing(), 7);
  // The entries refer to the column's own pointers, so a button that was never built shows up as
  // null in the loop. A null tip means that no tooltip is checked.
  const struct {
    const std::shared_ptr<ui::IconButton>& button;
    double width;
    const char* tip;
  } buttons[] = {{c.undoBtn, 65, nullptr},       {c.redoBtn, 65, nullptr},
                 {c.cutBtn, 40, "cut selection"}, {c.copyBtn, 40, "copy selection"},
                 {c.pasteBtn, 40, "paste selection"}};
  for (const auto& b : buttons) {
    ASSERT_TRUE(b.button);
    EXPECT_EQ(b.button->get_width(), b.width);
    EXPECT_EQ(b.button->get_height(), 40);
    if (!b.tip) continue;
    ASSERT_TRUE(ui::ToolTip::messageOf(*b.button)) << b.tip;
    EXPECT_EQ(*ui::ToolTip::messageOf(*b.button), b.tip);
    EXPECT_EQ(ui::ToolTip::positionOf(*b.button), ui::TipPos::Left);
  }
  EXPECT_EQ(c.undoBtn->get_label(), "undo");
  EXPECT_EQ(c.redoBtn->get_label(), "redo");
  EXPECT_FALSE(c.cutBtn->get_enabled());
  EXPECT_FALSE(c.copyBtn->get_enabled());
  EXPECT_FALSE(c.pasteBtn->get_enabled()) << "nothing on the clipboard";
  EXPECT_EQ(http.count("/api/assets/palettes.json"), 1);
  EXPECT_TRUE(trace.contains("Palettes loaded"));
  EXPECT_FALSE(trace.contains("112233")) << "the raw reply is not traced";
  // No control asks for the download; asked, it names the class picture, as the desktop opens no browser.
  column()->onClickDownload();
  // The check stops at "?v=", so the value after it is left open.
  EXPECT_TRUE(trace.contains("img_asset_" + std::to_string(cls->get_id()) + ".png?v="));
}

TEST_F(RightPanelColumnTest, TheFirstPaletteShowsAndTheLastChoiceOpensTheNextWindow) {
  openAnswered();
  EXPECT_EQ(items(), (std::vector<std::string>{"A", "B", "C", "A"}));
  EXPECT_EQ(column()->palettePicker->get_selectedItem().asText(), "A");
  // Both objects' A, the first's first.
  EXPECT_EQ(cellColors(), (std::vector<std::uint32_t>{0xFFFF0000u, 0xFF112233u}));
  EXPECT_TRUE(RightPanel::paletteSetting.isNull()) << "the reply's own selection is no choice";

  // The item is set before SELECT is sent, because the handler takes the choice from the chooser.
  // The event then stores the name and redraws the cells.
  column()->palettePicker->set_selectedItem(platform::Dynamic("B"));
  column()->palettePicker->dispatchEvent(std::make_shared<platform::events::Event>(platform::events::Event::SELECT));
  EXPECT_EQ(RightPanel::paletteSetting.asText(), "B");
  EXPECT_EQ(cellColors(), (std::vector<std::uint32_t>{0xFF00FF00u, 0xFF0000FFu}));
  // A cell's colour goes to the tool palette.
  click(*cells().at(1));
  // B's second entry is 0000ff; the cell hands it on with full alpha.
  EXPECT_EQ(tools->currentColor, 0xFF0000FFu);

  // The choice is static and so survives the window. Clearing the trace after closing leaves only
  // the second window's messages to be counted.
  editor->close();
  trace.clear();
  openAnswered();
  EXPECT_EQ(column()->palettePicker->get_selectedItem().asText(), "B");
  EXPECT_EQ(cellColors(), (std::vector<std::uint32_t>{0xFF00FF00u, 0xFF0000FFu}));
  const auto shown = trace.messages();
  // rfind with position 0 matches only at the start of a message. The reopened window selects
  // twice: the list's first palette, then the remembered one.
  EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                          [](const std::string& m) { return m.rfind("Palette Selected:", 0) == 0; }),
            2)
      << "A first, then B";
}

TEST_F(RightPanelColumnTest, APackagedListAnsweredInsideTheSendStillShowsItsCells) {
  // A packaged export answers from its files before the send returns, while the column is still being built.
  pkg.addAnswer("assets", 0, "palettes.json", R"([{"Only":["102030","405060"]}])");
  pkg.use();
  // The service address still points at the test server, so a request that missed the package
  // would be counted there.
  util::Config().loadText("<config><servicesURL>" + http.url("/api") + "</servicesURL><assetURL>" + http.url("") +
                          "</assetURL><platform>desktop</platform></config>");
  open();
  // Nothing is pumped between opening and this check: the answer must already have been handled
  // inside open().
  EXPECT_FALSE(column()->paletteClient);
  EXPECT_EQ(http.count("/api/assets/palettes.json"), 0);
  EXPECT_EQ(items(), std::vector<std::string>{"Only"});
  EXPECT_EQ(cellColors(), (std::vector<std::uint32_t>{0xFF102030u, 0xFF405060u}));
}

// One case a test: a failed packaged answer stays failed for the rest of the run.
struct ColumnReplyCase {
  int status;
  const char* body;
  const char* traced;
};

// The fixture is a plain one, so the parameter interface is added beside it.
class RightPanelReplyTest : public RightPanelColumnTest, public ::testing::WithParamInterface<ColumnReplyCase> {};

TEST_P(RightPanelReplyTest, AFailedEmptyOrRefusedListLeavesTheChooserEmptyAndTheWindowWorking) {
  // Set before opening, so that the window's one request meets this case's reply.
  answer({GetParam().status, GetParam().body, {}, false});
  openAnswered();
  EXPECT_TRUE(trace.contains(GetParam().traced));
  EXPECT_TRUE(items().empty());
  EXPECT_EQ(column()->palettePicker->get_labelButton()->get_label(), "Choose Palette");
  EXPECT_FALSE(column()->palettePanel->rows) << "no cells";
  // The rest of the window goes on.
  stroke({{3, 3}});
  // The stroke changes the pixel, so the canvas still draws after the failed list.
  EXPECT_NE(picture()->getPixel32(3, 3), original->getPixel32(3, 3));
}

// In order: an error status, text that is no JSON, an empty body, an object where a list belongs,
// and a proper list whose single entry is no object. The last is accepted as a list but leaves no
// palette over.
INSTANTIATE_TEST_SUITE_P(
    Replies, RightPanelReplyTest,
    ::testing::Values(ColumnReplyCase{500, "", "ERROR - Unable to load palettes!"},
                      ColumnReplyCase{200, "not json", "ERROR - Unable to load palettes!"},
                      ColumnReplyCase{200, "", "Error loading palettes"},
                      ColumnReplyCase{200, R"({"A":["ff0000"]})", "the palette list is no list: Object, refused"},
                      ColumnReplyCase{200, R"(["ff0000"])", "1 entries of the palette list that are no objects, left out"}));

TEST_F(RightPanelColumnTest, ClipboardButtonsFollowTheSelectionAndPasteLandsAtTheDragger) {
  openAnswered();
  const auto& c = *column();
  // The right and bottom edges are exclusive: columns 2 to 17 and rows 2 to 5 are selected.
  canvas->selectRect(2, 2, 18, 6);
  canvas->onMouseUp();
  EXPECT_TRUE(c.cutBtn->get_enabled());
  EXPECT_TRUE(c.copyBtn->get_enabled());
  EXPECT_FALSE(c.pasteBtn->get_enabled());
  click(*c.copyBtn);
  ASSERT_TRUE(SpriteTools::clipBoard);
  EXPECT_TRUE(c.pasteBtn->get_enabled()) << "the clipboard event";
  canvas->clearSelection();
  EXPECT_FALSE(c.cutBtn->get_enabled());
  EXPECT_FALSE(c.copyBtn->get_enabled());
  EXPECT_TRUE(c.pasteBtn->get_enabled()) << "the clipboard still holds pixels";

  // Zoom 8, the dragger at (−100, 36): the offset (−12, 4), from the copy's corner (2, 2).
  canvas->set_zoom(8);
  // -100 / 8 = -12.5 and 36 / 8 = 4.5; both lose their fraction towards zero.
  editor->dragger->set_x(-100);
  editor->dragger->set_y(36);
  // A copy of the pixels, because the paste changes the picture and the undo is compared with this
  // state.
  const auto before = picture()->clone();
  click(*c.pasteBtn);
  // Source (12, 2) moves by (-12, 4) to (0, 6), and the copy's last pixel (17, 5) to (5, 9).
  // Columns 2 to 11 fall off the left edge. Column 6 is the first one right of the paste and must
  // keep its pixel.
  EXPECT_EQ(picture()->getPixel32(0, 6), original->getPixel32(12, 2));
  EXPECT_EQ(picture()->getPixel32(5, 9), original->getPixel32(17, 5));
  EXPECT_EQ(picture()->getPixel32(6, 6), original->getPixel32(6, 6));
  click(*c.undoBtn);
  EXPECT_EQ(spritetoolstest::firstDifference(*picture(), *before), "") << "the paste was recorded";
  click(*c.redoBtn);
  EXPECT_EQ(picture()->getPixel32(0, 6), original->getPixel32(12, 2));
}

TEST_F(RightPanelColumnTest, ACutFromTheColumnIsUndoneByItself) {
  openAnswered();
  // The stroke puts an earlier step into the history. An undo that went back too far would remove
  // it as well and differ from the copy taken next.
  stroke({{20, 20}});
  const auto drawn = picture()->clone();
  canvas->selectRect(2, 2, 6, 6);
  canvas->onMouseUp();
  click(*column()->cutBtn);
  EXPECT_EQ(picture()->getPixel32(3, 3), 0u);
  click(*column()->undoBtn);
  EXPECT_EQ(spritetoolstest::firstDifference(*picture(), *drawn), "") << "back to the picture before the cut";
  click(*column()->redoBtn);
  EXPECT_EQ(picture()->getPixel32(3, 3), 0u) << "the cut comes back";
}

TEST_F(RightPanelColumnTest, AWindowClosedBeforeTheReplyHearsNothingOfIt) {
  answer({200, "", {}, true});  // never answered
  open();
  // This copy keeps the column alive past close(), so its client and buttons can still be
  // examined.
  const auto column = editor->rightPanel;
  // Makes sure the request is still under way; otherwise the check after closing would prove
  // nothing.
  ASSERT_TRUE(column->paletteClient);
  editor->close();
  EXPECT_FALSE(column->paletteClient);
  // The same calls enable the cut button in an open window, so a button that stays disabled shows
  // that the column no longer listens.
  canvas->selectRect(2, 2, 6, 6);
  canvas->onMouseUp();
  EXPECT_FALSE(column->cutBtn->get_enabled()) << "the canvas's listeners are gone";
}

}  // namespace right_panel_test
