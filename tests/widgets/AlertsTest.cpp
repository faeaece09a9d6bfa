// The dialogs and alerts built on the pop-up frame and the HUD window: where they show, what they say and
// what each button answers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/RunState.hpp"
#include "platform/app/Application.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/render/Renderer.hpp"
#include "platform/system/Trace.hpp"
#include "support/WidgetKitTest.hpp"
#include "widgets/ConfirmWindow.hpp"
#include "widgets/ConflictAlert.hpp"
#include "widgets/ConnectionAlert.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/Panel.hpp"
#include "widgets/components/PushButton.hpp"
#include "widgets/components/SlicedRect.hpp"

namespace alerts_test {

using com::corvix::components::Component;
using platform::events::Event;
using platform::events::Listener;
using platform::events::MouseEvent;

// Fixture for tests of both overlay alerts and stand-alone dialogs. Tests that need an overlay
// call start first; the others leave the application unbuilt.
class AlertsTest : public testsupport::WidgetKitTest {
 protected:
  // An application with a stage of the given pixel size and the overlay on it.
  void start(int width, int height) {
    auto config = platform::app::Application::headlessConfig();
    config.width = width;
    config.height = height;
    // The size goes into the config before construction, and the application must exist before the
    // overlay can be added, because the stage comes from it.
    app_ = std::make_unique<platform::app::Application>(config);
    RunState::overlay = std::make_shared<platform::display::Sprite>();
    app_->stage()->addChild(RunState::overlay);
  }
  // Sends the event straight to the button, with no pointer position or hit test, so it also works
  // for a button that is not on a stage.
  static void click(const std::shared_ptr<com::corvix::components::PushButton>& button) {
    button->dispatchEvent(std::make_shared<MouseEvent>(MouseEvent::CLICK));
  }
  std::unique_ptr<platform::app::Application> app_;
};

TEST_F(AlertsTest, ConnectionAlertsStackCentredOnTheOverlayAndOkRemovesItsOwn) {
  start(960, 640);
  auto first = ui::ConnectionAlert::create("Unable to save sprite!");
  auto second = ui::ConnectionAlert::create("");
  for (const auto& alert : {first, second}) {
    EXPECT_EQ(alert->get_parent(), RunState::overlay);
    // Centred for a frame 360 wide and 20 + 160 = 180 high: (960 - 360) / 2 = 300 and (640 - 180)
    // / 2 = 230.
    EXPECT_EQ(alert->get_x(), 300);
    EXPECT_EQ(alert->get_y(), 230);
    EXPECT_EQ(alert->get_color(), 0x202020);
  }
  EXPECT_EQ(RunState::overlay->getChildAt(1), second) << "the newest on top";
  EXPECT_EQ(first->title->get_text(), "Connection Error.");
  EXPECT_EQ(first->title->get_scaleX(), 2);
  EXPECT_EQ(first->message->get_text(), "Unable to save sprite!");
  // An empty message keeps its line: the reload request stays below it.
  EXPECT_EQ(second->message->get_text(), "");
  EXPECT_EQ(second->hint->get_text(), "Please check your connection and reload the page.");
  EXPECT_EQ(second->hint->get_y(), second->message->get_y() + 32);
  EXPECT_EQ(second->okButton->get_x(), 90);
  EXPECT_EQ(second->okButton->get_width(), 160);

  // The rounded body is 360 × 160, 20 pixels below the origin.
  Component::drawAll();
  EXPECT_EQ(first->get_panel()->get_y(), 20);
  EXPECT_EQ(first->get_panel()->slicedRect->width, 360);
  EXPECT_EQ(first->get_panel()->slicedRect->height, 160);

  // Centred only when built.
  RunState::WIDTH = 1280;
  Component::drawAll();
  // A recomputed centre would be (1280 - 360) / 2 = 460, so 300 shows that drawing again leaves
  // the position alone.
  EXPECT_EQ(first->get_x(), 300);

  // The newer alert is closed first and the older one must keep its parent, which shows that OK
  // does not clear the whole overlay.
  click(second->okButton);
  EXPECT_FALSE(second->get_parent());
  EXPECT_EQ(first->get_parent(), RunState::overlay);
  click(first->okButton);
  EXPECT_EQ(RunState::overlay->get_numChildren(), 0);
}

TEST_F(AlertsTest, ConnectionAlertShowsARoundedDarkBodyBelowAnEmptyHeader) {
  start(960, 640);
  // The returned pointer is dropped: the overlay's child list keeps the alert alive until it is
  // rendered.
  ui::ConnectionAlert::create("Unable to save settings update");
  Component::drawAll();
  auto* renderer = platform::render::Renderer::current();
  // Pixels can't be read without a renderer, so the test is skipped rather than failed there.
  if (!renderer) GTEST_SKIP() << "no headless OpenGL on this machine";
  // Opaque blue, far from the body's 0x202020, so a pixel the alert leaves unpainted is easy to
  // tell apart.
  constexpr std::uint32_t kBack = 0xFF0000FF;
  const auto bd = renderer->renderToNewBitmap(*RunState::overlay, 960, 640, kBack);
  ASSERT_TRUE(bd);
  // The body spans (300, 250) … (659, 409); its corners are round.
  struct Pixel {
    const char* what;
    int x, y;
    std::uint32_t colour;
  };
  // With the alert at (300, 230) the body starts at y = 230 + 20 = 250 and ends at 300 + 360 - 1 =
  // 659 and 250 + 160 - 1 = 409. The header pixel at y = 240 falls in the 20 rows above it, and
  // (650, 400) lies 9 pixels in from both edges, clear of the rounding.
  const Pixel pixels[] = {
      {"header strip", 480, 240, kBack},          {"body, left edge", 300, 330, 0xFF202020},
      {"body, bottom right inside", 650, 400, 0xFF202020}, {"top left corner", 300, 250, kBack},
      {"bottom right corner", 659, 409, kBack},   {"right of the body", 661, 330, kBack},
  };
  for (const Pixel& p : pixels) EXPECT_EQ(bd->getPixel32(p.x, p.y), p.colour) << p.what;
}

TEST_F(AlertsTest, ConnectionAlertWithoutAnOverlayIsTracedNotShown) {
  // The capture starts before create, since the message is traced while the alert is being built.
  // Without start, the test relies on RunState::overlay being unset when it begins.
  platform::system::TraceCapture trace;
  auto alert = ui::ConnectionAlert::create("Level load failure");
  EXPECT_FALSE(alert->get_parent());
  EXPECT_TRUE(trace.contains("Level load failure"));
  click(alert->okButton);  // nothing to leave
}

TEST_F(AlertsTest, ConfirmationAnswersOnceAndSizesToItsButtons) {
  auto parent = std::make_shared<platform::display::Sprite>();
  // The parent is passed in, so this dialog needs neither the overlay nor a stage.
  auto dialog = ui::ConfirmWindow::create(parent, 0, 0);
  EXPECT_TRUE(dialog->isOpen);
  EXPECT_EQ(dialog->label->get_text(), "This is permanent. Are you sure?");
  EXPECT_EQ(dialog->confirmButton->get_label(), "Delete");
  EXPECT_EQ(dialog->cancelButton->get_label(), "Cancel");
  EXPECT_EQ(dialog->get_width(), 100 + 100 + 16 + 5);
  EXPECT_EQ(dialog->get_height(), 100);

  // A listener that takes the dialog away first: the dialog's own close then does nothing.
  std::vector<std::string> heard;
  // Capturing dialog by reference keeps the listener from holding a shared_ptr to the very dialog
  // that stores it.
  dialog->addEventListener(ui::ConfirmWindow::CONFIRM, Listener([&](Event&) {
                             heard.push_back("confirm");
                             parent->removeChild(dialog);
                           }));
  dialog->addEventListener(ui::ConfirmWindow::CANCEL, Listener([&](Event&) { heard.push_back("cancel"); }));
  click(dialog->confirmButton);
  EXPECT_FALSE(dialog->get_parent());
  EXPECT_EQ(heard, std::vector<std::string>{"confirm"});

  auto reset = ui::ConfirmWindow::create(parent, 0, 0, "Reset screen back to default?", "Reset");
  reset->addEventListener(ui::ConfirmWindow::CANCEL, Listener([&](Event&) { heard.push_back("cancel"); }));
  click(reset->cancelButton);
  EXPECT_FALSE(reset->get_parent());
  EXPECT_FALSE(reset->isOpen);
  // Putting it back by hand gives a second close something to remove, so a close that acted twice
  // would show up as a lost parent.
  parent->addChild(reset);
  reset->close();  // closed once already: stays
  EXPECT_EQ(reset->get_parent(), parent);
  EXPECT_EQ(heard, (std::vector<std::string>{"confirm", "cancel"}));
}

TEST_F(AlertsTest, ConflictAlertSitsAtTheSameLogicalPlaceAtAnyDensity) {
  struct Case {
    int width, height;
    double density;
  };
  // Pixel size and density double together, so the logical stage stays 1024 × 768: 2048 / 2 and
  // 1536 / 2. The expected x of 284 is not the centre, which would be (1024 - 360) / 2 = 332.
  for (const Case& c : {Case{1024, 768, 1}, Case{2048, 1536, 2}}) {
    SCOPED_TRACE(c.density);
    start(c.width, c.height);
    // Set before create, because the position is checked straight after it with no redraw between.
    RunState::screenDensity = c.density;
    auto alert = ui::ConflictAlert::create("Someone else was updating this sprite at the same time",
                                           {"Save MY Changes", "Keep THEIR Changes"});
    EXPECT_EQ(alert->get_parent(), RunState::overlay);
    EXPECT_EQ(alert->get_x(), 284);
    EXPECT_EQ(alert->get_y(), 258);
    EXPECT_EQ(alert->get_width(), 360);
    EXPECT_EQ(alert->get_height(), 155);
    EXPECT_TRUE(alert->get_graphics().isEmpty()) << "no target, no arrow";
    // Dropped before the next start: assigning to app_ builds the new application first, so two
    // would otherwise exist at once.
    app_.reset();
  }
}

TEST_F(AlertsTest, ConflictButtonsAnswerByPlaceNotByLabel) {
  start(1024, 768);
  std::vector<std::string> heard;
  const auto listen = [&](const std::shared_ptr<ui::ConflictAlert>& alert) {
    // Both events are heard on both alerts, so a wrong or extra answer would also land in the
    // list. type is captured by value because it changes with the loop.
    for (const char* type : {ui::ConflictAlert::CONFLICT_OVERWRITE, ui::ConflictAlert::CONFLICT_REVERT})
      alert->addEventListener(type, Listener([&heard, type](Event&) { heard.push_back(type); }));
  };
  platform::system::TraceCapture trace;
  // The labels are swapped on purpose: saveButton reads "Keep THEIR Changes" here and must still
  // send the overwrite event.
  auto first = ui::ConflictAlert::create("m", {"Keep THEIR Changes", "Save MY Changes"});
  listen(first);
  EXPECT_EQ(first->title->get_text(), "Conflict Found!");
  click(first->saveButton);
  auto second = ui::ConflictAlert::create("m", {"a", "b"});
  listen(second);
  click(second->cancelButton);
  EXPECT_EQ(heard, (std::vector<std::string>{"conflictOverwrite", "conflictRevert"}));
  EXPECT_TRUE(trace.contains("conflict resolved - save update"));
  EXPECT_TRUE(trace.contains("conflict resolved - cancel update"));
  // Answering also removes the alert, whichever button was used.
  EXPECT_EQ(RunState::overlay->get_numChildren(), 0);

  // Labels missing: traced, the buttons still answer.
  auto bare = ui::ConflictAlert::create("m", {});
  EXPECT_TRUE(trace.contains("expected two button labels"));
  // A missing label becomes an empty string instead of a read past the end of the list.
  EXPECT_EQ(bare->saveButton->get_label(), "");
}

}  // namespace alerts_test
