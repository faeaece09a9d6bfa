// The editor's colour choosers: the colour every chooser starts from, the alpha rule, typed colours, the one
// picker open in the program (a stand-in picker pop-up made through the editor's hook), the grid window it
// saves and restores, and the colour pop-up with its OK button.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/RunState.hpp"
#include "editor/sprite/ColorChoosePopup.hpp"
#include "editor/sprite/ColorChooserEnhanced.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"
#include "support/WidgetKitTest.hpp"
#include "widgets/PopUp.hpp"
#include "widgets/components/Component.hpp"
#include "widgets/components/InputText.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/PushButton.hpp"

namespace color_chooser_enhanced_test {

using com::corvix::components::Component;
using platform::display::DisplayObject;
using platform::display::Sprite;
using platform::events::Event;
using platform::events::Listener;
using platform::events::MouseEvent;
using ui::ColorChoosePopup;
using ui::ColorChooserEnhanced;
using ui::ColorPickEvent;
using Host = ColorChooserEnhanced::Host;

class ColorChooserEnhancedTest : public testsupport::WidgetKitTest {
 protected:
  void SetUp() override {
    WidgetKitTest::SetUp();
    RunState::overlay = std::make_shared<Sprite>();
    // With this child in place, the check that the picker has the highest index proves it was put
    // on top rather than merely being the sole child.
    RunState::overlay->addChild(std::make_shared<Sprite>());  // something under the picker
    saved_ = ColorChooserEnhanced::install(std::make_shared<StandIn>(*this));
  }
  void TearDown() override {
    ColorChooserEnhanced::cancelPopup();
    ColorChooserEnhanced::install(std::move(saved_));
    WidgetKitTest::TearDown();
  }

  struct Picker {
    std::shared_ptr<ui::PopUp> popup;
    Host::PickerCallback callback;
    std::int32_t start;
    bool alpha;
  };
  // The stand-in picker (a plain pop-up that remembers how it was asked for) and the grid's window.
  struct StandIn : Host {
    ColorChooserEnhancedTest& test;
    explicit StandIn(ColorChooserEnhancedTest& t) : test(t) {}
    std::shared_ptr<ui::PopUp> makePicker(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                          int w, int h, PickerCallback callback, std::int32_t start,
                                          bool alpha) override {
      auto picker = com::corvix::components::makeWidget<ui::PopUp>(parent, 0, 0, double(w), double(h));
      // The callback is stored and not run, so the picker stays open until the test answers it or
      // something closes it.
      test.pickers_.push_back({picker, std::move(callback), start, alpha});
      return picker;
    }
    std::shared_ptr<DisplayObject> currentWindow() override { return test.window_; }
    void setCurrentWindow(const std::shared_ptr<DisplayObject>& w) override { test.window_ = w; }
  };

  // A chooser that logs its "change" and "color" events (with the colour).
  std::shared_ptr<ColorChooserEnhanced> chooser(bool alpha = false) {
    auto c = ColorChooserEnhanced::create(parent_, alpha);
    c->addEventListener(Event::CHANGE, Listener([this](Event&) { heard_.push_back("change"); }));
    c->addEventListener(ColorChooserEnhanced::COLOR, Listener([this](Event& e) {
                          // The cast prints the colour unsigned, as colour() does: 0x80112233 is
                          // logged as 2148606515, where a signed reading would give a negative
                          // number. The reference cast throws if a "color" event is of another
                          // type, which fails the test.
                          heard_.push_back("color " + std::to_string(static_cast<std::uint32_t>(
                                                          dynamic_cast<ColorPickEvent&>(e).color)));
                        }));
    return c;
  }
  static std::string shown(const ColorChooserEnhanced& c) { return c.get_input()->get_text(); }
  // Stands in for the keyboard: the text is set on the inner field and the CHANGE that typing
  // would cause is dispatched by hand.
  static void type(ColorChooserEnhanced& c, const std::string& text) {
    const auto& field = c.get_input()->get_textField();
    field->set_text(text);
    field->dispatchEvent(std::make_shared<Event>(Event::CHANGE));
  }
  static void clickSwatch(ColorChooserEnhanced& c) {
    c.get_swatch()->dispatchEvent(std::make_shared<MouseEvent>(MouseEvent::CLICK));
  }
  static std::string colour(std::uint32_t c) { return "color " + std::to_string(c); }

  std::shared_ptr<Sprite> parent_ = std::make_shared<Sprite>();
  std::vector<Picker> pickers_;
  std::shared_ptr<DisplayObject> window_;
  std::vector<std::string> heard_;
  std::shared_ptr<Host> saved_;
};

TEST_F(ColorChooserEnhancedTest, ChoosersStartFromTheLastColourPickedAnywhere) {
  auto first = chooser();
  EXPECT_EQ(shown(*first), "639BFF");
  EXPECT_EQ(first->get_value(), 0x639BFF);
  first->pickColor(0xFF0A0B0C);
  auto second = chooser(true);
  EXPECT_EQ(shown(*second), "0A0B0C") << "always the RGB part";
  // set_value returns the value it kept. Even on a chooser that allows alpha the top byte is
  // dropped, so 0x80112233 comes back as 0x112233.
  EXPECT_EQ(second->set_value(static_cast<std::int32_t>(0x80112233)), 0x112233);
}

TEST_F(ColorChooserEnhancedTest, AlphaIsKeptOnlyWhereAllowed) {
  struct Case {
    bool alpha;
    std::uint32_t lastColor;
  };
  // Both cases pick 0x80112233. The chooser's value and text are 112233 either way; the alpha byte
  // survives only in lastColor and in the announced event, and only when the chooser allows it.
  for (const Case& k : {Case{false, 0x112233}, Case{true, 0x80112233}}) {
    SCOPED_TRACE(k.alpha);
    heard_.clear();
    auto c = chooser(k.alpha);
    c->pickColor(0x80112233);
    EXPECT_EQ(c->get_value(), 0x112233);
    EXPECT_EQ(shown(*c), "112233");
    EXPECT_EQ(ColorChooserEnhanced::lastColor, k.lastColor);
    EXPECT_EQ(heard_, std::vector<std::string>{colour(k.lastColor)});
  }
}

TEST_F(ColorChooserEnhancedTest, SixTypedHexadecimalDigitsApplyOthersDoNot) {
  auto c = chooser();
  platform::system::TraceCapture trace;
  type(*c, "ff8800");
  EXPECT_EQ(shown(*c), "FF8800");
  EXPECT_EQ(c->get_value(), 0xFF8800);
  EXPECT_EQ(ColorChooserEnhanced::lastColor, 0xFF8800u);
  // The order matters here: a typed colour gives "change" first and "color" after it, while a
  // picked colour gives "color" alone.
  EXPECT_EQ(heard_, (std::vector<std::string>{"change", colour(0xFF8800)}));

  heard_.clear();
  // In turn: one digit short, six characters that are not hexadecimal, six characters with a space
  // and an x among them, and nothing at all. Each must leave the earlier 0xFF8800 in place and
  // announce nothing.
  for (const char* text : {"12345", "GGHHII", "12 4x6", ""}) {
    SCOPED_TRACE(text);
    type(*c, text);
    EXPECT_EQ(c->get_value(), 0xFF8800);
    EXPECT_TRUE(heard_.empty());
  }
  EXPECT_TRUE(trace.contains("\"GGHHII\" is not a hexadecimal colour"));

  type(*c, "abcdef99");  // pasted past the field's limit: the first six count
  EXPECT_EQ(c->get_value(), 0xABCDEF);
  EXPECT_EQ(heard_, (std::vector<std::string>{"change", colour(0xABCDEF)}));
}

TEST_F(ColorChooserEnhancedTest, OnePickerInTheProgramPlacedOnTopAndRestoringTheWindow) {
  auto first = chooser(true);
  auto second = chooser();
  const auto before = std::make_shared<Sprite>();
  window_ = before;
  clickSwatch(*first);
  ASSERT_EQ(pickers_.size(), 1u);
  // This reference is good only until another picker is recorded, since push_back may move the
  // elements. It is not used after the last click below, which adds the second one.
  const Picker& picker = pickers_[0];
  EXPECT_EQ(picker.popup->get_parent(), RunState::overlay);
  EXPECT_EQ(RunState::overlay->getChildIndex(picker.popup), RunState::overlay->get_numChildren() - 1);
  EXPECT_EQ(picker.popup->get_width(), 300);
  EXPECT_EQ(picker.start, 0x639BFF);
  EXPECT_TRUE(picker.alpha);
  EXPECT_EQ(ColorChooserEnhanced::get_current(), first);
  EXPECT_EQ(first->get_popUp(), picker.popup);

  window_ = std::make_shared<Sprite>();  // the picker's own window takes over meanwhile
  // Neither another chooser nor the one that owns the open picker may open a second.
  clickSwatch(*second);
  clickSwatch(*first);
  EXPECT_EQ(pickers_.size(), 1u) << "a second picker never opens";

  picker.callback(0x44556677);
  EXPECT_FALSE(picker.popup->get_parent());
  EXPECT_EQ(window_, before);
  EXPECT_FALSE(ColorChooserEnhanced::get_current());
  EXPECT_EQ(first->get_value(), 0x556677);
  EXPECT_EQ(ColorChooserEnhanced::lastColor, 0x44556677u);
  // Both choosers log to heard_, so the single entry also shows that the second chooser took no
  // colour from the first one's picker.
  EXPECT_EQ(heard_, std::vector<std::string>{colour(0x44556677)});

  clickSwatch(*second);
  EXPECT_EQ(pickers_.size(), 2u) << "free again";
}

TEST_F(ColorChooserEnhancedTest, CancelTakesNoColourAndClosePopupTakesTheCurrentOne) {
  auto c = chooser();
  const auto before = std::make_shared<Sprite>();
  window_ = before;
  ColorChooserEnhanced::cancelPopup();  // nothing open: harmless
  clickSwatch(*c);
  // Cleared so that finding the earlier window again proves that cancelling restored it.
  window_ = nullptr;
  ColorChooserEnhanced::cancelPopup();
  EXPECT_FALSE(pickers_[0].popup->get_parent());
  EXPECT_EQ(window_, before);
  EXPECT_FALSE(ColorChooserEnhanced::get_current());
  EXPECT_FALSE(c->get_popUp());
  EXPECT_TRUE(heard_.empty());

  c->closePopup();  // no picker: re-applies the value and announces it
  EXPECT_EQ(heard_, std::vector<std::string>{colour(0x639BFF)});
  EXPECT_EQ(ColorChooserEnhanced::lastColor, 0x639BFFu);
}

TEST_F(ColorChooserEnhancedTest, AChooserDiscardedWithItsPickerOpenClosesItAtTheNextFrame) {
  auto c = chooser();
  const auto before = std::make_shared<Sprite>();
  window_ = before;
  clickSwatch(*c);
  window_ = nullptr;
  // A copy, so it stays usable when the click at the end records another picker and the vector may
  // move its elements.
  const auto picker = pickers_[0];
  Component::drawAll();
  c.reset();
  // The parent holds the chooser as a child, so dropping the local pointer is not enough to
  // destroy it. get_current then being empty shows that the open picker does not keep its chooser
  // alive.
  parent_->removeChildren();
  EXPECT_FALSE(ColorChooserEnhanced::get_current());
  // Its destructor closes nothing; the picker sees at the next frame that its chooser has gone.
  EXPECT_TRUE(picker.popup->get_parent());
  platform::display::DisplayObject::broadcast(Event::ENTER_FRAME);
  EXPECT_FALSE(picker.popup->get_parent());
  EXPECT_EQ(window_, before);
  picker.callback(0x123456);  // a late answer from the closed picker reaches nobody
  EXPECT_NE(ColorChooserEnhanced::lastColor, 0x123456u);

  // The orphaned picker must also have freed the program's single place, or this click would open
  // nothing.
  auto next = chooser();
  clickSwatch(*next);
  EXPECT_EQ(ColorChooserEnhanced::get_current(), next);
}

TEST_F(ColorChooserEnhancedTest, WithoutAPickerTheSwatchOpensNothing) {
  // The host handed back is dropped here; TearDown still reinstalls the one held in saved_.
  ColorChooserEnhanced::install(nullptr);
  auto c = chooser();
  platform::system::TraceCapture trace;
  clickSwatch(*c);
  EXPECT_FALSE(ColorChooserEnhanced::get_current());
  EXPECT_TRUE(trace.contains("no colour picker"));
}

TEST_F(ColorChooserEnhancedTest, ColourPopUpHandsPicksToItsCallbackUntilOk) {
  std::vector<std::uint32_t> picked;
  auto popup = ColorChoosePopup::create(parent_, "progress bar", 0xFF47AFF8,
                                        [&picked](ColorPickEvent& e) { picked.push_back(static_cast<std::uint32_t>(e.color)); });
  popup->addEventListener(ColorChoosePopup::CANCEL, Listener([this](Event&) { heard_.push_back("cancel"); }));
  EXPECT_TRUE(popup->isOpen);
  EXPECT_EQ(popup->get_width(), 107);
  EXPECT_EQ(popup->get_height(), 130);
  EXPECT_EQ(popup->get_title(), "");
  EXPECT_EQ(popup->titleLabel->get_text(), "progress bar");
  ASSERT_TRUE(popup->colorChooser);
  // The pop-up was given 0xFF47AFF8 and reports it without the alpha byte; the pick of 0x80010203
  // below likewise reaches the callback as 0x010203.
  EXPECT_EQ(popup->get_color(), 0x47AFF8u);
  EXPECT_EQ(popup->colorChooser->swatchSize, 32);
  EXPECT_EQ(popup->colorChooser->swatchY, 0);
  EXPECT_EQ(popup->colorChooser->get_x(), 8);
  EXPECT_EQ(popup->okButton->get_label(), "OK");
  EXPECT_EQ(popup->okButton->get_width(), 90);

  clickSwatch(*popup->colorChooser);
  ASSERT_EQ(pickers_.size(), 1u);
  pickers_[0].callback(0x80010203);
  EXPECT_EQ(picked, std::vector<std::uint32_t>{0x010203});
  EXPECT_EQ(popup->get_parent(), parent_) << "picking leaves closing to the owner";

  // Opened again and left unanswered, so that OK is pressed while a picker is still waiting.
  clickSwatch(*popup->colorChooser);
  popup->okButton->dispatchEvent(std::make_shared<MouseEvent>(MouseEvent::CLICK));
  // OK closes the pop-up and is announced as CANCEL. It hands over no colour, because picks have
  // already gone to the callback as they were made.
  EXPECT_EQ(heard_, std::vector<std::string>{"cancel"});
  EXPECT_FALSE(popup->get_parent());
  EXPECT_FALSE(popup->isOpen);
  pickers_[1].callback(0x0A0B0C);  // the chooser's picker outlived the pop-up: its colour goes nowhere
  EXPECT_EQ(picked.size(), 1u);
  popup->close();
  EXPECT_EQ(heard_.size(), 1u) << "a second close does nothing more";
}

}  // namespace color_chooser_enhanced_test
