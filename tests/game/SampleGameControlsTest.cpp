// One of each control on a panel over the running shipped game, used with SDL mouse and text events: the slider's
// knob dragged, text typed into the input, the combo box's list opened on the overlay. The frames are read back and
// kept as PNG files beside the test binary.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "app/Main.hpp"
#include "game/SampleGameSupport.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Stage.hpp"
#include "platform/text/TextField.hpp"
#include "render/RenderTestSupport.hpp"
#include "support/SdlPointer.hpp"
#include "widgets/components/CheckBox.hpp"
#include "widgets/components/ColorChooser.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/FPSMeter.hpp"
#include "widgets/components/HUISlider.hpp"
#include "widgets/components/InputText.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/List.hpp"
#include "widgets/components/NumericStepper.hpp"
#include "widgets/components/Panel.hpp"
#include "widgets/components/ProgressBar.hpp"
#include "widgets/components/PushButton.hpp"
#include "widgets/components/RadioButton.hpp"
#include "widgets/components/Slider.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/TextArea.hpp"
#include "widgets/components/WheelMenu.hpp"

namespace sample_game_controls_test {

using namespace shelltest;
using namespace com::corvix::components;
using platform::display::BitmapData;
using platform::dynamic::Dynamic;

struct Box {
  int x, y, w, h;
};

// Pixels of the box that differ from `before` (or, with no picture, that are not `colour`).
int changed(const BitmapData& after, const BitmapData& before, Box b) {
  int n = 0;
  for (int y = b.y; y < b.y + b.h; ++y)
    for (int x = b.x; x < b.x + b.w; ++x) n += after.getPixel32(x, y) != before.getPixel32(x, y);
  return n;
}
int ofColour(const BitmapData& picture, Box b, std::uint32_t rgb) {
  int n = 0;
  for (int y = b.y; y < b.y + b.h; ++y)
    for (int x = b.x; x < b.x + b.w; ++x) n += (picture.getPixel32(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF);
  return n;
}

Box onStage(const platform::display::DisplayObject& o, const platform::display::Stage& stage) {
  const auto r = o.getBounds(&stage);
  return {int(r.x), int(r.y), int(r.width), int(r.height)};
}

class SampleGameControls : public SampleGameShell {
 protected:
  void build() {
    panel = Panel::create(Main::overlay, 40, 40, 640, 420);
    Label::create(panel, 10, 10, "CONTROLS");
    PushButton::create(panel, 10, 40, "PUSH");
    CheckBox::create(panel, 130, 40, "CHECK");
    RadioButton::create(panel, 250, 40, "RADIO", true);
    bar = ProgressBar::create(panel, 10, 80);
    bar->set_value(0.5);
    slider = HSlider::create(panel, 10, 110);
    slider->set_value(0);
    input = InputText::create(panel, 10, 140);
    input->setSize(150, 20);
    auto area = TextArea::create(panel, 10, 180, "A text area over the game");
    area->setSize(150, 60);
    FPSMeter::create(panel, 10, 260);
    HUISlider::create(panel, 10, 300, "SIZE");
    auto items = Dynamic::makeList();
    for (const char* name : {"Apple", "Banana", "Cherry", "Damson", "Elder"}) items->push_back(Dynamic(name));
    List::create(panel, 300, 80, items, 150, 100);
    combo = ComboBox::create(panel, 300, 300, "Select Font", items, 190, 32);
    NumericStepper::create(panel, 480, 80);
    ColorChooser::create(panel, 480, 130, 0xFF0000);
    WheelMenu::create(panel, 4);  // shown on demand only
    Component::drawAll();
  }

  std::shared_ptr<Panel> panel;
  std::shared_ptr<ProgressBar> bar;
  std::shared_ptr<HSlider> slider;
  std::shared_ptr<InputText> input;
  std::shared_ptr<ComboBox> combo;
};

TEST_F(SampleGameControls, DragTypeAndOpenOverTheRunningGame) {
  ASSERT_NE(rendertest::renderer(), nullptr) << "no headless OpenGL (EGL surfaceless) on this machine";
  ASSERT_TRUE(launchSampleGame());
  ASSERT_TRUE(logicFrames(30));
  ASSERT_TRUE(Main::overlay);
  build();
  app_->stepFrame();
  const auto stage = app_->stage();
  const auto before = rendertest::renderer()->screenshot(*stage);
  ASSERT_TRUE(before);
  savePng(*before, "controls-before.png");
  testsupport::SdlPointer pointer(*app_);

  // The knob, pressed in its middle, dragged 45 pixels right and let go off the panel.
  const auto& knob = slider->get_handle();
  const auto knobBefore = onStage(*knob, *stage);
  const auto grip = knob->localToGlobal({knob->get_width() / 2, knob->get_height() / 2});
  pointer.moveTo(int(grip.x), int(grip.y));
  pointer.press();
  pointer.moveTo(int(grip.x) + 20, int(grip.y));
  pointer.moveTo(int(grip.x) + 45, int(grip.y));
  pointer.moveTo(int(grip.x) + 45, 600);  // below the panel: the drag keeps its track
  pointer.release();
  EXPECT_EQ(knob->get_x(), 45);
  EXPECT_EQ(slider->get_value(), 50);

  // Typed into the input after a press on it.
  const auto field = onStage(*input, *stage);
  pointer.click(field.x + 20, field.y + field.h / 2);
  ASSERT_EQ(stage->get_focus(), input->get_textField());
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  const std::string typed = "h\xC3\xA9llo";
  typed.copy(text.text.text, typed.size());
  app_->handleEvent(text);
  EXPECT_EQ(input->get_text(), typed);

  app_->stepFrame();
  const auto edited = rendertest::renderer()->screenshot(*stage);
  savePng(*edited, "controls-edited.png");
  // The knob left its place and shows 45 pixels further right; the field has glyphs.
  EXPECT_GT(changed(*edited, *before, knobBefore), knobBefore.w * knobBefore.h / 3);
  EXPECT_GT(changed(*edited, *before, {knobBefore.x + 45, knobBefore.y, knobBefore.w, knobBefore.h}),
            knobBefore.w * knobBefore.h / 3);
  EXPECT_GT(ofColour(*edited, field, static_cast<std::uint32_t>(Style::INPUT_TEXT)) +
                changed(*edited, *before, field),
            20);

  // A click on the combo's drop button opens its list on the overlay, rows and all.
  const auto& drop = combo->get_dropDownButton();
  const auto p = drop->localToGlobal({drop->get_width() / 2, drop->get_height() / 2});
  pointer.click(int(p.x), int(p.y));
  ASSERT_TRUE(combo->get_isOpen());
  ASSERT_TRUE(combo->get_list());
  EXPECT_EQ(combo->get_list()->get_parent(), Main::overlay);
  app_->stepFrame();
  const auto opened = rendertest::renderer()->screenshot(*stage);
  savePng(*opened, "controls-combo-open.png");
  const auto rows = onStage(*combo->get_list(), *stage);
  EXPECT_GT(rows.h, 100);
  EXPECT_GT(ofColour(*opened, rows, static_cast<std::uint32_t>(Style::LIST_DEFAULT)) +
                ofColour(*opened, rows, static_cast<std::uint32_t>(Style::LIST_ALTERNATE)),
            rows.w * rows.h / 2);
}

}  // namespace sample_game_controls_test
