// The push button: size and caption layout, the three looks applied at once, and press and release through
// real SDL mouse events, where the stage's release must come before the button's click.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/app/Application.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/render/Renderer.hpp"
#include "platform/system/Trace.hpp"
#include "support/SdlPointer.hpp"
#include "support/WidgetKitTest.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/components/PushButton.hpp"
#include "widgets/components/SlicedRect.hpp"
#include "widgets/components/Style.hpp"

namespace push_button_test {

using com::corvix::components::Component;
using com::corvix::components::NineSlice;
using com::corvix::components::PushButton;
using com::corvix::components::Style;
using platform::events::Event;
using platform::events::Listener;
using platform::events::MouseEvent;

// Drops the top byte, as captionColour does, so that the two sides of a comparison differ only in
// red, green and blue.
std::uint32_t rgb(std::int32_t c) { return static_cast<std::uint32_t>(c) & 0xFFFFFF; }

class PushButtonTest : public testsupport::WidgetKitTest {
 protected:
  void SetUp() override {
    WidgetKitTest::SetUp();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with two looks
    // that share a caption colour.
    ASSERT_NE(Style::LABEL_TEXT, Style::TEXT_HIGHLIGHT) << "the looks must be told apart";
  }
  // A 100 × 20 button at (10, 10) on the stage; its middle is (60, 20).
  std::shared_ptr<PushButton> onStage(bool toggle) {
    // The listener stores the selected state at the moment of the click. That is how the tests see
    // whether the toggle happened before the click or after it.
    auto button = PushButton::create(app_.stage(), 10, 10, "GO", Listener([this](Event& e) {
                                       auto& b = dynamic_cast<PushButton&>(*e.get_currentTarget());
                                       clicks_.push_back(b.get_selected());
                                     }));
    button->set_toggle(toggle);
    Component::drawAll();
    return button;
  }
  static std::uint32_t captionColour(const PushButton& b) { return b.get_caption()->get_color() & 0xFFFFFF; }
  // Comparing the returned pointers tells which slice set the face uses, not what its pixels look
  // like.
  static const std::shared_ptr<NineSlice>& face(const PushButton& b) { return b.slicedRect->get_slices(); }
  bool stageHearsRelease() const { return app_.stage()->hasEventListener(MouseEvent::MOUSE_UP); }

  // app_ has to stay declared before pointer_, which is constructed from it; members are built in
  // order of declaration and destroyed in reverse.
  platform::app::Application app_{platform::app::Application::headlessConfig()};
  testsupport::SdlPointer pointer_{app_};
  std::vector<bool> clicks_;  // the selected state each click listener call saw
};

TEST_F(PushButtonTest, SizeAndCaptionLayout) {
  struct Case {
    std::shared_ptr<PushButton> button;
    double width, height, captionX, captionY;
  };
  // The caption is centred on its x, which is half the width: 33 / 2 = 16.5 gives 17. Its y fits
  // (height - 16) / 2, so 20 gives 2, 32 gives 8 and 21 gives 2.5, rounded to 3.
  const Case cases[] = {
      {PushButton::create(), 100, 20, 50, 2},
      {PushButton::create(nullptr, 0, 0, "OK", {}, 32, 32), 32, 32, 16, 8},
      {PushButton::create(nullptr, 0, 0, "ODD", {}, 33, 21), 33, 21, 17, 3},  // halves round up
  };
  // One pass lays out all three buttons; the array's pointers keep them alive until then.
  Component::drawAll();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button->get_label());
    EXPECT_EQ(c.button->get_width(), c.width);
    EXPECT_EQ(c.button->get_height(), c.height);
    EXPECT_EQ(c.button->slicedRect->width, c.width);
    EXPECT_EQ(c.button->slicedRect->height, c.height);
    const auto& caption = c.button->get_caption();
    EXPECT_EQ(caption->get_x(), c.captionX);
    EXPECT_EQ(caption->get_y(), c.captionY);
    EXPECT_EQ(caption->get_textAlign(), "center");
    EXPECT_FALSE(caption->sharedTilemap);
    EXPECT_EQ(caption->get_text(), c.button->get_label());
  }
  EXPECT_TRUE(cases[0].button->get_buttonMode());
  EXPECT_EQ(face(*cases[0].button), Style::medSlices);
}

TEST_F(PushButtonTest, CaptionTextWaitsForTheDrawWhileItsColourIsAtOnce) {
  const auto button = PushButton::create(nullptr, 0, 0, "A");
  Component::drawAll();
  button->set_label("B");
  EXPECT_EQ(button->get_caption()->get_text(), "A");
  button->set_textColor(0x123456);
  EXPECT_EQ(captionColour(*button), 0x123456u);
  Component::drawAll();
  EXPECT_EQ(button->get_caption()->get_text(), "B");
}

TEST_F(PushButtonTest, ToggleReleasedOverItselfIsSelectedBeforeItsClick) {
  const auto button = onStage(true);
  // The pointer has to be over the button before the press, since the toggle depends on the hover
  // state at the release.
  pointer_.moveTo(60, 20);
  EXPECT_FALSE(stageHearsRelease());
  pointer_.press();
  EXPECT_TRUE(button->isDown());
  EXPECT_TRUE(stageHearsRelease()) << "listens for the release while pressed";
  pointer_.release();
  EXPECT_FALSE(stageHearsRelease()) << "and no longer";
  EXPECT_TRUE(button->get_selected());
  EXPECT_TRUE(button->isDown()) << "follows the selection after the release";
  EXPECT_EQ(captionColour(*button), rgb(Style::LABEL_TEXT));
  // The pointer is still over the button, yet the face is the selected one and not the hover one:
  // a toggling release applies the selection's look. The second click likewise ends on the medium
  // slices without the pointer leaving.
  EXPECT_EQ(face(*button), Style::buttonSlices);
  EXPECT_EQ(clicks_, std::vector<bool>{true});

  pointer_.click(60, 20);
  EXPECT_FALSE(button->get_selected());
  EXPECT_EQ(face(*button), Style::medSlices);
  EXPECT_EQ(clicks_, (std::vector<bool>{true, false}));
}

TEST_F(PushButtonTest, OnlyAReleaseWhileHoveredToggles) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> movesWhilePressed;
    bool selected;
  };
  // Leaving does not cancel the press. In the second case the pointer comes back to (70, 25),
  // inside the button, so the release counts as one over it.
  const Case cases[] = {
      {"released outside", {{300, 200}}, false},
      {"left and re-entered", {{300, 200}, {70, 25}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto button = onStage(true);
    pointer_.moveTo(60, 20);
    pointer_.press();
    for (const auto& [x, y] : c.movesWhilePressed) pointer_.moveTo(x, y);
    pointer_.release();
    EXPECT_EQ(button->get_selected(), c.selected);
    EXPECT_FALSE(stageHearsRelease());
    // The button is taken off and the pointer parked at (0, 0), so the next case's button at the
    // same place sees a real entry and has no older one in its way.
    app_.stage()->removeChild(button);
    pointer_.moveTo(0, 0);
  }
  // The list spans both cases, so its single entry is the click of the second.
  EXPECT_EQ(clicks_, std::vector<bool>{true}) << "a release outside clicks nothing";
}

TEST_F(PushButtonTest, LooksFollowHoverSelectionAndFlags) {
  const auto light = Style::lightSlices, med = Style::medSlices, selected = Style::buttonSlices;
  const auto hl = rgb(Style::TEXT_HIGHLIGHT), text = rgb(Style::LABEL_TEXT);
  struct Look {
    std::shared_ptr<NineSlice> face;
    std::uint32_t colour;
  };
  struct Case {
    const char* what;
    bool select, highlightOnRollover, suppress;
    Look hovered, after;  // while the pointer is over it, and after it left
  };
  // Hovering wins over selection, so a selected toggle shows the light face until the pointer
  // leaves. With highlightOnRollover off, the look under the pointer is the same as away from it.
  // Suppressing the selection changes only the look without hover, which falls back to the medium
  // slices.
  const Case cases[] = {
      {"plain", false, true, false, {light, hl}, {med, text}},
      {"selected toggle", true, true, false, {light, hl}, {selected, text}},
      {"suppressed selection", true, true, true, {light, hl}, {med, text}},
      {"no hover look", false, false, false, {med, text}, {med, text}},
      {"no hover look, selected", true, false, false, {selected, text}, {selected, text}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto button = onStage(true);
    // These are plain fields and assigning them redraws nothing, so they are set before the
    // selection and the pointer move whose looks are checked.
    button->highlightOnRollover = c.highlightOnRollover;
    button->suppressToggleHighlight = c.suppress;
    button->set_selected(c.select);
    pointer_.moveTo(60, 20);
    // Hover is tracked even in the cases where it has no look of its own.
    EXPECT_TRUE(button->isOver());
    EXPECT_EQ(face(*button), c.hovered.face);
    EXPECT_EQ(captionColour(*button), c.hovered.colour);
    pointer_.moveTo(300, 200);
    EXPECT_FALSE(button->isOver());
    EXPECT_EQ(face(*button), c.after.face);
    EXPECT_EQ(captionColour(*button), c.after.colour);
    app_.stage()->removeChild(button);
  }
}

TEST_F(PushButtonTest, OnlyAToggleCanBeSelected) {
  const auto button = PushButton::create();
  // The return value is the state the button ended up in, not the argument.
  EXPECT_FALSE(button->set_selected(true));
  EXPECT_FALSE(button->get_selected());
  EXPECT_EQ(face(*button), Style::medSlices);
  button->set_toggle(true);
  EXPECT_TRUE(button->set_selected(true));
  // set_toggle(false) follows a selection that is still set. The next set_selected(true) then does
  // more than refuse: it turns the stored true into false.
  button->set_toggle(false);
  EXPECT_FALSE(button->set_selected(true)) << "turning toggle off lets the next selection clear it";
  EXPECT_FALSE(button->get_selected());
}

// A subclass that replaces the slice sets and the three added operations, as the HUD and icon buttons do.
class Themed : public PushButton {
 public:
  // The sets are replaced after the base constructor has run and before the first draw, after
  // which the face is found to use darkSlices.
  Themed() : PushButton("T") {
    nineSlices = Style::darkSlices;
    nineSlicesFace = Style::veryDarkSlices;
  }
  std::vector<std::string> calls;
  // Each override logs first and then calls the base. Without the base call the hover look, or the
  // selection itself, would be lost.
  void onMouseOver(MouseEvent& e) override {
    calls.push_back("over");
    PushButton::onMouseOver(e);
  }
  void onMouseOut(MouseEvent& e) override {
    calls.push_back("out");
    PushButton::onMouseOut(e);
  }
  // The button's own release handling goes through this virtual setter, which is why a click
  // leaves "select" in the log.
  bool set_selected(bool value) override {
    calls.push_back("select");
    return PushButton::set_selected(value);
  }
};

TEST_F(PushButtonTest, SubclassKeepsItsSlicesAndReceivesThePointerThroughItsOverrides) {
  const auto button = com::corvix::components::makeWidget<Themed>(app_.stage(), 10, 10);
  button->set_toggle(true);
  Component::drawAll();
  EXPECT_EQ(face(*button), Style::darkSlices);
  pointer_.click(60, 20);
  // The selected face is still the theme's buttonSlices; the subclass replaced only the other two
  // sets.
  EXPECT_EQ(face(*button), Style::buttonSlices);
  pointer_.moveTo(300, 200);
  // Entering logs "over", the release of the click logs "select" and leaving logs "out". The later
  // set_selected(false) comes after this check and is not in the list.
  EXPECT_EQ(button->calls, (std::vector<std::string>{"over", "select", "out"}));
  EXPECT_TRUE(button->get_selected());
  button->set_selected(false);
  EXPECT_EQ(face(*button), Style::darkSlices);
}

TEST_F(PushButtonTest, ButtonGoneWhilePressedLeavesNoStageListener) {
  auto button = onStage(true);
  pointer_.moveTo(60, 20);
  pointer_.press();
  // Taking the pressed button off the stage and dropping the test's pointer ends it in mid-press.
  // Its MOUSE_UP listener must go with it, or the stage would still hold a handler for a button
  // that is gone.
  app_.stage()->removeChild(button);
  button.reset();
  EXPECT_FALSE(stageHearsRelease());
  pointer_.release();  // nothing left to call
  EXPECT_TRUE(clicks_.empty());
}

TEST_F(PushButtonTest, SizesThatAreNotSizesAreTracedAndKeepTheLayout) {
  const auto button = PushButton::create(nullptr, 0, 0, "X");
  // This draw at the default 100 x 20 gives the layout that the refused sizes must leave in place:
  // face width 100 and caption at 50.
  Component::drawAll();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const auto& [w, h] : {std::pair{nan, 20.0}, {-4.0, 20.0}, {100.0, 1e12}}) {
    // A new capture for each size, so a message from an earlier one cannot satisfy the check.
    platform::system::TraceCapture traces;
    button->setSize(w, h);
    Component::drawAll();
    EXPECT_TRUE(traces.contains("PushButton: size")) << w << " x " << h;
    EXPECT_EQ(button->slicedRect->width, 100);
    EXPECT_EQ(button->get_caption()->get_x(), 50);
  }
  const auto negative = PushButton::create(nullptr, 0, 0, "", {}, -5, 20);
  // The capture starts after the button was created, so the message it catches comes from the draw
  // and not from the constructor.
  platform::system::TraceCapture traces;
  Component::drawAll();
  EXPECT_TRUE(traces.contains("PushButton: size"));
}

// The looks as drawn: face colour at the button's sides and the caption's glyphs centred, with no draw pass
// between a change of look and the picture.
TEST_F(PushButtonTest, LooksShowOnScreenAtOnce) {
  auto* renderer = platform::render::Renderer::current();
  ASSERT_TRUE(renderer) << "no headless OpenGL on this machine";
  const auto button = onStage(true);  // at (10, 10) on the stage
  const auto opaque = [](std::int32_t c) { return 0xFF000000u | static_cast<std::uint32_t>(c); };
  struct Case {
    const char* what;
    std::int32_t face, text;
  };
  const Case cases[] = {
      {"normal", Style::BUTTON_BACKGROUND, Style::LABEL_TEXT},
      {"hovered", Style::BUTTON_FOREGROUND, Style::TEXT_HIGHLIGHT},
      {"selected", Style::BUTTON_HL, Style::LABEL_TEXT},
  };
  // The cases share one button and depend on their order: each look starts from the state the one
  // before left.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string(c.what) == "hovered") pointer_.moveTo(60, 20);
    if (std::string(c.what) == "selected") {
      // The pointer leaves first, because the hover look would otherwise hide the selected one.
      pointer_.moveTo(300, 200);
      button->set_selected(true);
    }
    // No draw is waiting and none is run here, so the picture can only show what the change of
    // look applied itself.
    ASSERT_FALSE(button->isDrawDirty());
    const auto bd = renderer->renderToNewBitmap(*app_.stage(), 130, 40, 0xFF000000);
    ASSERT_TRUE(bd);
    // The button covers x 10 to 109 and y 10 to 29. Both samples lie at mid-height, a few pixels
    // in from the sides and well away from the caption.
    EXPECT_EQ(bd->getPixel32(14, 20), opaque(c.face));
    EXPECT_EQ(bd->getPixel32(105, 20), opaque(c.face));
    // "GO" in the test font: two glyphs about the middle (x 60), from 8 pixels above it.
    int inside = 0, outside = 0;
    // Every pixel of the button is sorted by position. The caption's box is 20 x 12 = 240 pixels,
    // of which more than 100 must have the text colour, and outside it there must be none.
    for (int y = 10; y < 30; ++y)
      for (int x = 10; x < 110; ++x) {
        const bool glyph = bd->getPixel32(x, y) == opaque(c.text);
        (x >= 50 && x < 70 && y >= 12 && y < 24 ? inside : outside) += glyph;
      }
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
  }
}

}  // namespace push_button_test
