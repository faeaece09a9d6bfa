// The text tool's pop-up over a real sprite editor: what OK merges and where, the placeholder, the colour
// filter and when it is rebuilt, the sliders, the glyphs drawn into the edit buffer (through the renderer) and
// the tool column's part: opening, closing by another tool, the zoom, the editor closing, and a huge text.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/bitmapFont/BitmapTextField.hpp"
#include "base/events/BuilderEvent.hpp"
#include "editor/sprite/EditableBitmap2.hpp"
#include "editor/sprite/PixelOps.hpp"
#include "editor/sprite/SpriteToolsFixture.hpp"
#include "editor/sprite/TextPanel.hpp"
#include "model/DrawHistory.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/ColorMatrixFilter.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/render/Renderer.hpp"
#include "support/CodeFont.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/HUISlider.hpp"
#include "widgets/components/PushButton.hpp"
#include "widgets/components/TextArea.hpp"

namespace spritetoolstest {
namespace {

using platform::events::Event;
using ui::imageeditor::v2::TextPanel;

// Drives the text panel over a real editor, opened through the tool column as a user would. Text
// and colour go in through the panel's controls, are drawn into the canvas's edit buffer, and
// reach the picture only when the panel commits or closes. Each way of closing must merge once and
// send CLOSE once, which the fixture counts. Glyphs need the renderer, so tests about merging put
// marker pixels into the buffer by hand instead of typing.
class TextPanelTest : public SpriteToolsFixture {
 protected:
  void TearDown() override {
    // The drawer is shared by all bitmaps, so it must not outlive the test. Without the flag, a
    // test that never installed one would overwrite the current drawer with an empty function.
    if (drawerInstalled) platform::display::BitmapData::setDisplayObjectDrawer(std::move(previousDrawer));
    SpriteToolsFixture::TearDown();
  }

  // The editor with the text tool's panel open, the label's font already built.
  void openPanel() {
    // The font has to be cached before the panel creates its label, so that the label need not
    // wait for a load.
    testfonts::cacheCodeFont(TextPanel::DEFAULT_FONT);
    open();
    tools->pickText();
    // This second reference keeps the panel alive after the column lets go of it, so tests can
    // still inspect it once it is closed.
    panel = tools->textPanel;
    ASSERT_TRUE(panel);
    panel->addEventListener(TextPanel::CLOSE, platform::events::Listener([this](Event&) { ++closes; }));
  }

  // Glyph drawing needs the renderer (tile maps are not drawn on the CPU); false where there is no OpenGL.
  bool withRenderer() {
    // The result must be checked before expecting pixels: without a renderer nothing is installed
    // and typed text leaves the buffer empty.
    if (!platform::render::Renderer::current()) return false;
    previousDrawer = platform::render::Renderer::installBitmapDrawer();
    drawerInstalled = true;
    return true;
  }

  void type(const std::string& text) {
    panel->labelValue->set_text(text);
    // Setting the text from code stands in for the typing, and this event is what tells the panel
    // to read it.
    panel->labelValue->dispatchEvent(std::make_shared<Event>(Event::CHANGE));
  }
  void pickColor(std::uint32_t color) {
    // Sent as a double because a colour such as 0x80FF0000 does not fit a signed 32-bit integer,
    // while a double holds every 32-bit value exactly.
    events::BuilderEvent event("color", platform::Dynamic(double(color)));
    panel->updateColor(event);
  }

  const platform::display::BitmapData& buffer() const { return *canvas->bufferData; }
  // Looks for pixels whose alpha differs from 0: the mask keeps only the alpha byte, and false
  // asks for the pixels that do not match. An empty rectangle therefore means a fully transparent
  // buffer.
  bool bufferEmpty() const { return buffer().getColorBoundsRect(0xFF000000, 0, false).isEmpty(); }
  // The colour at the middle of what was drawn.
  std::uint32_t drawnMiddle() const {
    // The centre of the drawn bounds is used so that the test needs no glyph positions. It suits a
    // single "I", whose middle lies on the stroke.
    const auto bounds = buffer().getColorBoundsRect(0xFF000000, 0, false);
    return buffer().getPixel32(int(bounds.x + bounds.width / 2), int(bounds.y + bounds.height / 2));
  }

  std::shared_ptr<TextPanel> panel;
  int closes = 0;
  platform::display::BitmapData::DisplayObjectDrawer previousDrawer;
  bool drawerInstalled = false;
};

TEST_F(TextPanelTest, OkAtOnceLeavesThePictureAsItWasAndSaysCloseOnce) {
  openPanel();
  const auto entries = editor->history->history.size();
  panel->okBtn->dispatchEvent(std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::CLICK));
  // Nothing was typed, so merging the empty buffer must not alter a single pixel, although a step
  // is still recorded below.
  EXPECT_EQ(firstDifference(*picture(), *original), "");
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(panel->get_parent());
  EXPECT_TRUE(panel->container.expired());
  EXPECT_FALSE(panel->dragger);
  // The column let go of it, went back to the pencil and recorded a step.
  EXPECT_FALSE(tools->textPanel);
  EXPECT_EQ(tools->currentTool(), SpriteTools::PENCIL);
  EXPECT_EQ(editor->history->history.size(), entries + 1);
  // A second close merges nothing again and says nothing.
  canvas->bufferData->setPixel32(0, 0, 0xFFFF0000);
  panel->close();
  EXPECT_EQ(closes, 1);
  // The red pixel placed in the buffer would appear here if the second close merged again.
  EXPECT_EQ(picture()->getPixel32(0, 0), original->getPixel32(0, 0));
}

TEST_F(TextPanelTest, TheControlsStartAsLaidDown) {
  openPanel();
  EXPECT_EQ(panel->get_parent(), editor->get_parent());
  EXPECT_EQ(panel->labelValue->get_text(), TextPanel::DEFAULT_TEXT);
  // The input field shows the placeholder while the label stays empty, so the hint is never drawn
  // as text.
  EXPECT_EQ(panel->bmLabel->get_text(), "");
  EXPECT_FALSE(panel->bmLabel->get_parent());
  EXPECT_EQ(panel->bmLabel->get_fontName(), TextPanel::DEFAULT_FONT);
  const auto picked = panel->fontPicker->get_selectedItem();
  ASSERT_TRUE(picked.textPtr());
  EXPECT_EQ(*picked.textPtr(), TextPanel::DEFAULT_FONT);
  EXPECT_EQ(panel->fontPicker->get_numVisibleItems(), 7);
  EXPECT_DOUBLE_EQ(panel->fontSize->get_value(), 0.5);
  EXPECT_DOUBLE_EQ(panel->bmLabel->get_size(), 0.5);
  // This is opaque white: 0xFFFFFFFF read as a signed 32-bit number is -1.
  EXPECT_EQ(panel->selectedColor, -1);
  EXPECT_EQ(panel->get_width(), 210);
  EXPECT_EQ(panel->get_height(), 290);
  ASSERT_TRUE(panel->get_targetRect());
  EXPECT_EQ(*panel->get_targetRect(), platform::geom::Rectangle(100, 334, 32, 23));
  EXPECT_EQ(panel->filtersBuilt, 1);
  EXPECT_TRUE(bufferEmpty());
}

TEST_F(TextPanelTest, TheSlidersKeepTheirRangesAndSpacingTakesWholePixels) {
  openPanel();
  struct Case {
    bool size;
    double set;
    double value;
  };
  // Values beyond the ends are clamped: 5 becomes 3 and 0 becomes 0.1 for the size, while spacing
  // stops at -10 and 10.
  const Case cases[] = {{true, 5, 3}, {true, 0, 0.1}, {true, 1.5, 1.5}, {false, 20, 10}, {false, -20, -10}};
  for (const auto& c : cases) {
    auto& slider = c.size ? panel->fontSize : panel->kerning;
    slider->set_value(c.set);
    EXPECT_DOUBLE_EQ(slider->get_value(), c.value) << c.size << " " << c.set;
  }
  panel->fontSize->set_value(2);
  panel->updateFontSize();
  EXPECT_DOUBLE_EQ(panel->bmLabel->get_size(), 2);  // the font's scale, not a pixel height
  ASSERT_TRUE(panel->bmLabel->bmTextField);
  // Fractions are cut towards zero and not rounded down: -2.7 gives -2, where a floor would give
  // -3.
  for (const auto& [set, spacing] : std::vector<std::pair<double, int>>{{2.7, 2}, {-2.7, -2}, {10, 10}}) {
    panel->kerning->set_value(set);
    panel->updateKerning();
    EXPECT_EQ(panel->bmLabel->bmTextField->get_letterSpacing(), spacing) << set;
  }
}

TEST_F(TextPanelTest, OnlyAColourChangeRebuildsTheFilter) {
  openPanel();
  type("HI");
  // Kept to compare identity. Holding it also stops a rebuilt filter from reusing the same address
  // and passing as the old one.
  const auto first = panel->filter;
  panel->updateFontSize();
  panel->updateKerning();
  panel->pickedFont();
  panel->zoomUpdate(4, 0, 0);
  EXPECT_EQ(panel->filter, first);
  EXPECT_EQ(panel->filtersBuilt, 1);
  pickColor(0x80FF0000);
  EXPECT_EQ(panel->filtersBuilt, 2);
  EXPECT_EQ(panel->filter->get_matrix(), TextPanel::colorMatrix(0x80FF0000));
  EXPECT_EQ(panel->selectedColor, std::int32_t(0x80FF0000));
  // New text after a colour change must reuse the filter built for that colour.
  type("HIT");
  EXPECT_EQ(panel->filtersBuilt, 2);
}

TEST_F(TextPanelTest, TheColourMatrixMultipliesEachChannel) {
  const auto m = TextPanel::colorMatrix(0x80FF0000);
  // Four rows of five: red, green, blue and alpha out, each from the four inputs plus an offset.
  // Red 0xFF gives 255 / 255 = 1, green and blue give 0, and alpha 0x80 gives 128 / 255 in the
  // last row.
  const std::vector<double> expected{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 128 / 255.0, 0};
  EXPECT_EQ(m, expected);
  // White at full alpha leaves every channel alone, which is the identity matrix.
  EXPECT_EQ(TextPanel::colorMatrix(0xFFFFFFFF),
            (std::vector<double>{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}));
}

TEST_F(TextPanelTest, ThePlaceholderIsNeverTextAndFocusSwapsIt) {
  openPanel();
  // Only remembered, not required: the checks on text and focus hold without a renderer, and just
  // the one on drawn glyphs depends on it.
  const bool drawn = withRenderer();
  type("I");
  if (drawn) {
    EXPECT_FALSE(bufferEmpty());
  }
  // Typing exactly the placeholder counts as no text, so the letter drawn before has to vanish
  // from the buffer.
  type(TextPanel::DEFAULT_TEXT);
  EXPECT_EQ(panel->bmLabel->get_text(), "");
  EXPECT_TRUE(bufferEmpty());
  panel->onTextFocus();
  EXPECT_EQ(panel->labelValue->get_text(), "");
  panel->onTextBlur();
  EXPECT_EQ(panel->labelValue->get_text(), TextPanel::DEFAULT_TEXT);
  // Text of the user's own must survive both focus and blur, unlike the placeholder.
  panel->labelValue->set_text("x");
  panel->onTextFocus();
  panel->onTextBlur();
  EXPECT_EQ(panel->labelValue->get_text(), "x");
}

TEST_F(TextPanelTest, GlyphsLandInTheBufferInTheChosenColour) {
  openPanel();
  if (!withRenderer()) GTEST_SKIP() << "no OpenGL: glyph tiles are drawn by the renderer";
  panel->fontSize->set_value(1);
  panel->updateFontSize();
  type("I");
  ASSERT_FALSE(bufferEmpty());
  EXPECT_EQ(drawnMiddle(), 0xFFFFFFFFu);
  // The label's own place and display scale do not move the text in the buffer.
  const auto atOrigin = buffer().getColorBoundsRect(0xFF000000, 0, false);
  // The zoom changes only how the label is shown on screen. If it leaked into the buffer, the
  // bounds would grow threefold and move by (40, 50).
  panel->zoomUpdate(3, 40, 50);
  EXPECT_EQ(buffer().getColorBoundsRect(0xFF000000, 0, false), atOrigin);
  EXPECT_DOUBLE_EQ(panel->bmLabel->get_scaleX(), 3);
  EXPECT_DOUBLE_EQ(panel->bmLabel->get_x(), 40);
  // Each channel times the colour's: half-transparent red keeps red, drops green and blue, halves alpha; a
  // grey lands as that grey (the glyphs are not tinted before the filter as well).
  for (const std::uint32_t color : {0x80FF0000u, 0xFF808080u, 0xFF00FF00u}) {
    pickColor(color);
    // The white glyph takes the colour exactly once. Tinted twice, the grey 0x80 would come out at
    // about 128 × 128 / 255 = 64.
    EXPECT_EQ(drawnMiddle(), color) << std::hex << color;
  }
}

TEST_F(TextPanelTest, CommitMergesAtTheDraggersOffsetInImagePixels) {
  openPanel();
  // At zoom 4 the dragger's (10, 7) is 2.5 and 1.75 image pixels, cut to (2, 1). The marker at (5,
  // 3) therefore lands on (7, 4).
  canvas->set_zoom(4);
  editor->dragger->set_x(10);
  editor->dragger->set_y(7);
  canvas->bufferData->setPixel32(0, 0, 0xFFFF0000);
  canvas->bufferData->setPixel32(5, 3, 0xFF00FF00);
  // The expected picture is worked out before the commit, because the commit empties the buffer it
  // is made from.
  auto expected = original->clone();
  ui::imageeditor::v2::pixelops::merge(*expected, canvas->bufferData->clone(), 2, 1);
  panel->commit();
  EXPECT_EQ(picture()->getPixel32(2, 1), 0xFFFF0000u);
  EXPECT_EQ(picture()->getPixel32(7, 4), 0xFF00FF00u);
  EXPECT_EQ(firstDifference(*picture(), *expected), "");
  EXPECT_TRUE(bufferEmpty());
}

TEST_F(TextPanelTest, TextDraggedOverTheCanvasLandsWhereItWasLeft) {
  openPanel();
  canvas->bufferData->setPixel32(0, 0, 0xFFFF0000);
  // The drag runs from (1, 1) to (4, 3), an offset of (3, 2), so the marker at (0, 0) ends up at
  // (3, 2).
  stroke({{1, 1}, {2, 2}, {4, 3}});
  EXPECT_EQ(firstDifference(*picture(), *original), "");  // dragging paints nothing
  panel->close();
  EXPECT_EQ(picture()->getPixel32(3, 2), 0xFFFF0000u);
  EXPECT_EQ(picture()->getPixel32(0, 0), original->getPixel32(0, 0));
}

TEST_F(TextPanelTest, APickedFontKeepsTheSpacingTheSliderShows) {
  // Cached in advance so that picking the font takes effect at once, without a load in between.
  testfonts::cacheCodeFont("zombie");
  openPanel();
  panel->kerning->set_value(5);
  panel->updateKerning();
  panel->fontPicker->set_selectedItem(platform::Dynamic(std::string("zombie")));
  panel->pickedFont();
  EXPECT_EQ(panel->bmLabel->get_fontName(), "zombie");
  ASSERT_TRUE(panel->bmLabel->bmTextField);
  // Changing the font must not fall back to the default spacing while the slider still shows 5.
  EXPECT_EQ(panel->bmLabel->bmTextField->get_letterSpacing(), 5);
  // A font picked while the label was loading another is taken when the load reports in.
  panel->fontPicker->set_selectedItem(platform::Dynamic(std::string(TextPanel::DEFAULT_FONT)));
  // pickedFont is not called this time: the event alone has to make the label take the current
  // selection.
  panel->bmLabel->dispatchEvent(std::make_shared<Event>(ui::BitmapLabel::FONT_LOADED));
  EXPECT_EQ(panel->bmLabel->get_fontName(), TextPanel::DEFAULT_FONT);
}

TEST_F(TextPanelTest, AnotherToolCommitsTheTextAndRecordsIt) {
  openPanel();
  const auto entries = editor->history->history.size();
  canvas->bufferData->setPixel32(3, 3, 0xFFFF0000);  // text as the panel would have drawn it
  tools->pickEraser();
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(tools->textPanel);
  EXPECT_EQ(tools->currentTool(), SpriteTools::ERASER);
  EXPECT_EQ(picture()->getPixel32(3, 3), 0xFFFF0000u);
  EXPECT_EQ(editor->history->history.size(), entries + 1);
  // Undo takes back the merge, which shows that the recorded step covers the text and not just the
  // change of tool.
  keyDown('Z', CTRL);
  EXPECT_EQ(firstDifference(*picture(), *original), "");
}

TEST_F(TextPanelTest, TheTextButtonAgainClosesThePanelAndPicksThePencil) {
  openPanel();
  // The text button works as a switch: unlike another tool's button, which becomes the current
  // tool, it ends on the pencil.
  tools->pickText();
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(tools->textPanel);
  EXPECT_EQ(tools->currentTool(), SpriteTools::PENCIL);
}

TEST_F(TextPanelTest, KeysAreIgnoredAndTheZoomFollowsWhileOpen) {
  openPanel();
  keyDown('E');
  keyDown(32);
  // Keys belong to the text while the panel is open, so letters typed there cannot change the
  // tool.
  EXPECT_EQ(tools->currentTool(), SpriteTools::TEXT);
  editor->zoomIn();
  EXPECT_DOUBLE_EQ(panel->bmLabel->get_scaleX(), canvas->get_zoom());
  EXPECT_DOUBLE_EQ(panel->bmLabel->get_scaleY(), canvas->get_zoom());
  // The label sits on whole pixels, so the canvas position is compared with its fraction cut off.
  EXPECT_DOUBLE_EQ(panel->bmLabel->get_x(), std::trunc(canvas->get_x()));
  EXPECT_DOUBLE_EQ(panel->bmLabel->get_y(), std::trunc(canvas->get_y()));
}

TEST_F(TextPanelTest, ClosingTheEditorClosesThePanelWithItsText) {
  openPanel();
  canvas->bufferData->setPixel32(1, 2, 0xFF0000FF);
  platform::events::Event click(platform::events::MouseEvent::CLICK);
  tools->onClose(&click);
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(tools->textPanel);
  EXPECT_FALSE(panel->get_parent());
  // Read from the class's image and not from the editor's picture, so the text must have been
  // merged before the picture was handed over.
  EXPECT_EQ(cls->get_image()->get_bitmapData()->getPixel32(1, 2), 0xFF0000FFu);
}

TEST_F(TextPanelTest, AHugeTextIsCutTracedAndTheRestGoesOn) {
  openPanel();
  // The result is ignored on purpose, since the cut applies with or without drawn glyphs.
  withRenderer();
  type(std::string(100000, 'A'));
  EXPECT_TRUE(trace.contains("MAX_TEXT_TOOL_CHARS"));
  // Every "A" is a single byte, so the byte count equals the number of characters here.
  EXPECT_EQ(panel->bmLabel->get_text().size(), std::size_t(TextPanel::MAX_CHARS));
  EXPECT_EQ(panel->labelValue->get_text().size(), std::size_t(TextPanel::MAX_CHARS));
  EXPECT_EQ(firstDifference(*picture(), *original), "");  // nothing merged before OK
  // Characters are counted, not bytes, and never cut in half.
  const std::string accents = std::string(TextPanel::MAX_CHARS - 1, 'x') + "\xC3\xA9\xC3\xA9";
  type(accents);
  // The input has MAX_CHARS + 1 characters, because each accent takes two bytes. Cutting one
  // character removes the last two bytes and leaves the first accent whole; counting bytes would
  // have split or dropped it.
  EXPECT_EQ(panel->bmLabel->get_text(), accents.substr(0, accents.size() - 2));
  // Short text after the cut must go through unchanged, so the limit leaves no state behind.
  type("HI");
  EXPECT_EQ(panel->bmLabel->get_text(), "HI");
  panel->close();
  EXPECT_EQ(closes, 1);
}

}  // namespace
}  // namespace spritetoolstest
