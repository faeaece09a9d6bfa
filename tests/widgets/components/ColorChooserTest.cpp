// The colour chooser: the hexadecimal field and swatch, where the palette opens, browsing and choosing on it
// with SDL mouse events, and text that is no colour.
#include <gtest/gtest.h>

#include <string>

#include "platform/app/Application.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/geom/Rectangle.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"
#include "support/SdlKeyboard.hpp"
#include "support/SdlPointer.hpp"
#include "support/WidgetKitTest.hpp"
#include "widgets/components/ColorChooser.hpp"
#include "widgets/components/Component.hpp"
#include "widgets/components/InputText.hpp"

namespace color_chooser_test {

using com::corvix::components::ColorChooser;
using com::corvix::components::ColorChooserAlign;
using com::corvix::components::Component;
using platform::display::Bitmap;
using platform::display::BitmapData;
using platform::display::Sprite;
using platform::events::Event;
using platform::events::Listener;
using platform::events::MouseEvent;
using platform::system::TraceCapture;

// A 50 × 20 picture: 0x112233 on the left half, 0x445566 on the right.
std::shared_ptr<Sprite> twoColourModel() {
  auto data = std::make_shared<BitmapData>(50, 20, false, 0xFF112233);
  // The split falls at x = 25, so palette points such as (10, 8) and (40, 8) land clearly in
  // different colours.
  data->fillRect(platform::geom::Rectangle(25, 0, 25, 20), 0xFF445566);
  auto model = std::make_shared<Sprite>();
  model->addChild(std::make_shared<Bitmap>(data));
  return model;
}

// Places a chooser in an offset holder, so that mistaking local for stage coordinates shows up in
// the palette's position. app_ comes before pointer_ because the pointer is built from it.
class ColorChooserTest : public testsupport::WidgetKitTest {
 protected:
  // A chooser at stage (100, 200), inside a holder at (40, 150), counting its "change" events.
  std::shared_ptr<ColorChooser> onStage() {
    holder_ = std::make_shared<Sprite>();
    holder_->set_x(40);
    holder_->set_y(150);
    app_.stage()->addChild(holder_);
    // The listener keeps a pointer to the fixture, so the chooser must not send changes after the
    // test object is gone.
    auto c = ColorChooser::create(holder_, 60, 50, 0xFF0000, Listener([this](Event&) { ++changes_; }));
    Component::drawAll();
    return c;
  }
  static std::string shown(const ColorChooser& c) { return c.get_input()->get_text(); }
  // Replaces the whole text and sends the change event by hand, past the field's own limits on
  // keys and pasting. That lets a test hand the chooser text such as "zz12", which typing would
  // not let through.
  static void type(ColorChooser& c, const std::string& text) {
    const auto& field = c.get_input()->get_textField();
    field->set_text(text);
    field->dispatchEvent(std::make_shared<Event>(Event::CHANGE));
  }
  // The palette object exists whether shown or not; having a parent is what counts as open.
  bool paletteOpen(const ColorChooser& c) const { return c.get_colorsContainer()->get_parent() != nullptr; }

  platform::app::Application app_{platform::app::Application::headlessConfig()};
  testsupport::SdlPointer pointer_{app_};
  std::shared_ptr<Sprite> holder_;
  int changes_ = 0;
};

TEST_F(ColorChooserTest, AFieldAndASwatchOfTheColour) {
  const auto c = onStage();
  EXPECT_EQ(c->get_width(), 81);
  EXPECT_EQ(c->get_height(), 32);
  EXPECT_EQ(shown(*c), "FF0000");
  EXPECT_EQ(c->get_value(), 0xFF0000);
  const auto& swatch = c->get_swatch();
  // The swatch's position is its own x and y plus the chooser's swatchX and swatchY. On the stage
  // it covers x 156 to 180 and y 204 to 228, so the clicks at (168, 216) in later tests hit its
  // centre.
  EXPECT_EQ(swatch->get_x() + c->swatchX, 56);
  EXPECT_EQ(swatch->get_y() + c->swatchY, 4);
  EXPECT_EQ(swatch->get_width(), 24);
  EXPECT_EQ(swatch->get_height(), 24);
  EXPECT_FALSE(c->get_usePopup());

  struct Case {
    std::int32_t value;
    const char* text;
  };
  // Short values are padded to six digits, and a longer one is neither cut nor masked: 0x1FFFFFF
  // shows seven digits. Values set by code send no change event.
  for (const Case& k : {Case{0xABC, "000ABC"}, Case{0, "000000"}, Case{0x1FFFFFF, "1FFFFFF"}}) {
    c->set_value(k.value);
    EXPECT_EQ(shown(*c), k.text);
    EXPECT_EQ(c->get_value(), k.value);
  }
  EXPECT_EQ(changes_, 0);
}

TEST_F(ColorChooserTest, TypedHexadecimalBecomesTheColourInCapitals) {
  const auto c = onStage();
  // Each call stands for one keystroke and sends one change. Typed text is put in capitals but not
  // padded, so it reads "ABC" where set_value(0xABC) shows "000ABC".
  for (const char* typed : {"a", "ab", "abc"}) type(*c, typed);
  EXPECT_EQ(shown(*c), "ABC");
  EXPECT_EQ(c->get_value(), 0xABC);
  EXPECT_EQ(changes_, 3);
  // An empty field counts as colour 0 and not as bad text, so it still sends a change.
  type(*c, "");
  EXPECT_EQ(c->get_value(), 0);
  EXPECT_EQ(changes_, 4);
}

TEST_F(ColorChooserTest, TheFieldTakesSixHexadecimalDigitsTypedOrPasted) {
  const auto c = onStage();
  // This is (20, 16) inside the chooser, left of the swatch that starts at 56.
  pointer_.click(120, 216);  // the field takes the focus
  ASSERT_EQ(app_.stage()->get_focus(), c->get_input()->get_textField());
  // Selecting all makes the first key replace "FF0000"; otherwise the six-digit limit would leave
  // no room for typing.
  testsupport::sdlCtrlKey(app_, SDLK_a);
  for (const char* key : {"a", "b", "c"}) testsupport::sdlType(app_, key);
  EXPECT_EQ(shown(*c), "ABC");
  EXPECT_EQ(c->get_value(), 0xABC);
  EXPECT_EQ(changes_, 3);
  // Pasted text: only hexadecimal digits get in, and no more than six in all.
  testsupport::sdlCtrlKey(app_, SDLK_a);
  testsupport::sdlPaste(app_, "zz12");
  EXPECT_EQ(shown(*c), "12");
  EXPECT_EQ(c->get_value(), 0x12);
  // Nothing is selected this time, so the paste joins "12": the g is dropped and the digits stop
  // at six, giving "123456". The two pastes bring the count from 3 to 5.
  testsupport::sdlPaste(app_, "g3456789");
  EXPECT_EQ(shown(*c), "123456");
  EXPECT_EQ(c->get_value(), 0x123456);
  EXPECT_EQ(changes_, 5);
}

TEST_F(ColorChooserTest, TextThatIsNoColourIsTracedAndTheColourStays) {
  const auto c = onStage();
  c->set_value(0x123456);
  // The whole text has to be hexadecimal digits: a space, a sign or a 0x prefix is refused even
  // where part of it would parse. The field then goes back to showing the colour still held.
  for (const char* bad : {"zz12", "12 34", "-1", "0x12"}) {
    SCOPED_TRACE(bad);
    TraceCapture traces;
    type(*c, bad);
    EXPECT_TRUE(traces.contains("not a hexadecimal colour"));
    EXPECT_EQ(c->get_value(), 0x123456);
    EXPECT_EQ(shown(*c), "123456");
  }
  EXPECT_EQ(changes_, 0);
}

TEST_F(ColorChooserTest, ThePaletteOpensAboveOrBelowTheChooserOnTheStage) {
  const auto c = onStage();
  auto tall = std::make_shared<Sprite>();
  tall->addChild(std::make_shared<Bitmap>(std::make_shared<BitmapData>(30, 100)));
  c->set_model(tall);
  struct Case {
    ColorChooserAlign align;
    double y;
  };
  // The palette is 100 high and the chooser's top is at stage y 200. TOP gives 200 − 100 − 4 = 96,
  // and BOTTOM gives 200 + 22 = 222.
  for (const Case& k : {Case{ColorChooserAlign::TOP, 96}, Case{ColorChooserAlign::BOTTOM, 222}}) {
    c->set_popupAlign(k.align);
    c->displayColors();
    ASSERT_TRUE(paletteOpen(*c));
    const auto& palette = c->get_colorsContainer();
    EXPECT_EQ(palette->get_parent().get(), app_.stage().get());
    EXPECT_EQ(palette->get_x(), 100);
    EXPECT_EQ(palette->get_y(), k.y);
    // displayColors works as a switch: called while the palette is open, it closes it.
    c->displayColors();
    EXPECT_FALSE(paletteOpen(*c));
  }
}

TEST_F(ColorChooserTest, BrowsingPreviewsLeavingRestoresAndAClickChoosesAndCloses) {
  const auto c = onStage();
  c->set_model(twoColourModel());
  EXPECT_TRUE(c->get_usePopup());
  EXPECT_TRUE(c->get_swatch()->get_buttonMode());
  // The same click that opens the palette must not also count as a stage click that closes it.
  pointer_.click(168, 216);  // the swatch
  ASSERT_TRUE(paletteOpen(*c));
  EXPECT_EQ(c->get_colorsContainer()->get_width(), 50);
  EXPECT_EQ(c->get_colorsContainer()->get_height(), 20);

  // The palette lies at (100, 222), so this is (10, 8) on it, in the left colour. Hovering changes
  // both field and value but sends no change event.
  pointer_.moveTo(110, 230);  // palette (10, 8)
  EXPECT_EQ(shown(*c), "112233");
  EXPECT_EQ(c->get_value(), 0x112233);
  // Leaving has to bring back the colour held before browsing, so that a preview is never kept
  // without a click.
  pointer_.moveTo(400, 100);  // off the palette
  EXPECT_EQ(c->get_value(), 0xFF0000);
  EXPECT_EQ(changes_, 0);

  pointer_.click(140, 230);  // palette (40, 8)
  EXPECT_EQ(c->get_value(), 0x445566);
  EXPECT_EQ(shown(*c), "445566");
  EXPECT_EQ(changes_, 1);
  EXPECT_FALSE(paletteOpen(*c));
  // The stage listener that closes the palette may exist only while it is open, or clicks
  // elsewhere would keep reaching a closed chooser.
  EXPECT_FALSE(app_.stage()->hasEventListener(MouseEvent::CLICK));

  // Open again; a click elsewhere on the stage closes it and keeps the colour.
  pointer_.click(168, 216);
  ASSERT_TRUE(paletteOpen(*c));
  pointer_.click(400, 100);
  EXPECT_FALSE(paletteOpen(*c));
  EXPECT_EQ(c->get_value(), 0x445566);
  EXPECT_EQ(changes_, 1);
}

TEST_F(ColorChooserTest, ThePaletteIsASnapshotAndNoModelMeansNoPopup) {
  const auto c = onStage();
  auto model = twoColourModel();
  c->set_model(model);
  // A live view of the model would now be 150 wide; the copy taken by set_model stays at 50.
  model->set_scaleX(3);  // not seen
  pointer_.click(168, 216);
  EXPECT_EQ(c->get_colorsContainer()->get_width(), 50);
  pointer_.click(400, 100);

  // Clearing the model puts back a 100 x 100 palette and turns the popup off, so the swatch click
  // below opens nothing.
  c->set_model(nullptr);
  EXPECT_FALSE(c->get_usePopup());
  EXPECT_FALSE(c->get_swatch()->get_buttonMode());
  EXPECT_EQ(c->get_colorsContainer()->get_width(), 100);
  EXPECT_EQ(c->get_colorsContainer()->get_height(), 100);
  pointer_.click(168, 216);
  EXPECT_FALSE(paletteOpen(*c));

  // A picture too large (or empty) to snapshot is traced; the palette stays.
  TraceCapture traces;
  auto huge = std::make_shared<Sprite>();
  // 10 pixels scaled by 1e6 would need a picture ten million pixels wide. This model and the empty
  // one after it are each refused with one trace.
  huge->set_scaleX(1e6);
  huge->addChild(std::make_shared<Bitmap>(std::make_shared<BitmapData>(10, 10)));
  c->set_model(huge);
  c->set_model(std::make_shared<Sprite>());
  EXPECT_EQ(traces.messages().size(), 2u);
  EXPECT_EQ(c->get_colorsContainer()->get_width(), 100);
}

TEST_F(ColorChooserTest, AChooserThatGoesAwayTakesItsOpenPaletteAtTheNextFrameAndItsStageListenerAtOnce) {
  auto c = onStage();
  c->set_model(twoColourModel());
  pointer_.click(168, 216);
  // A weak pointer watches the palette without keeping it alive, so its expiry shows that the last
  // owner has let go.
  const std::weak_ptr<Sprite> palette = c->get_colorsContainer();
  ASSERT_TRUE(palette.lock()->get_parent());
  holder_->removeChild(c);
  c.reset();
  // Emptying the redraw queue rules out a pending entry holding on to the chooser after the holder
  // and the local pointer have dropped it.
  Component::needsDraw.clear();
  // Its destructor leaves the stage's display list alone.
  ASSERT_FALSE(palette.expired());
  EXPECT_TRUE(palette.lock()->get_parent());
  // The frame step is what takes the orphaned palette off the stage. With the chooser gone the
  // stage was keeping it alive, so it expires here.
  app_.stepFrame();
  EXPECT_TRUE(palette.expired());
  EXPECT_FALSE(app_.stage()->hasEventListener(MouseEvent::CLICK));
  pointer_.click(110, 230);  // where the palette was: nothing to reach
}

}  // namespace color_chooser_test
