// The loading screen as the splash editor (the editor's editing of an edit-flagged screen): dragging and
// clicking the logo, colours, reset, and the saving requests, whose replies the tests deliver themselves (the
// services address answers nothing).
#include <gtest/gtest.h>

#include "assets/Image.hpp"
#include "base/math/Vector2D.hpp"
#include "core/EntityClass.hpp"
#include "editor/content/LoadingScreenEditor.hpp"
#include "editor/edits/Request.hpp"
#include "editor/shell/ShellTestSupport.hpp"
#include "editor/sprite/ColorChoosePopup.hpp"
#include "editor/sprite/ColorChooserEnhanced.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/MouseEvent.hpp"
#include "server/RESTClient.hpp"
#include "server/RESTClientEvent.hpp"
#include "support/WithoutEditor.hpp"
#include "widgets/AssetLoader.hpp"
#include "widgets/ConfirmWindow.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/components/Label.hpp"

namespace splash_edit_test {

using namespace shelltest;
using game::LoadingScreen;
using platform::display::MouseButton;
using platform::geom::Point;
using platform::system::TraceCapture;
using server::RESTClientEvent;

// Fills a picture with one opaque colour and returns its encoded bytes as a string, the form in
// which the package takes an entry. The tests tell these pictures apart by their size, so the
// widths given in SetUp must stay different.
std::string splashPng(int width, int height) {
  platform::display::BitmapData picture(width, height, true, 0xFF884422);
  const auto bytes = picture.encode(picture.get_rect());
  return std::string(bytes.begin(), bytes.end());
}

// Plays the server: the event is dispatched on the request's own client, so the editor's reply
// handlers run before this returns. The ASSERT leaves just this helper when the request is null,
// and the calling test goes on.
void answer(const std::shared_ptr<edits::Request>& request, const char* type) {
  ASSERT_TRUE(request);
  request->client().dispatchEvent(std::make_shared<RESTClientEvent>(type));
}

class SplashEditTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // Both pictures are six times as wide as high, so either one fitted to a width of 256 is about
    // 42.67 high and has the same centred place. Their widths, 600 and 300, show which of them is
    // on the screen.
    world = startWorld(pkg, [](Package& p) {
      p.add(util::AssetLoader::packagedId("splash"), splashPng(600, 100));
      p.add(util::AssetLoader::packagedId(std::string(LoadingScreen::LOGO_FOLDER) + LoadingScreen::DEFAULT_LOGO),
            splashPng(300, 50));
    });
    // The upload test expects this id back as the request's game_id.
    world->id = 42;
    world->set_viewWidth(512);
    world->set_viewHeight(288);
    // The overlay is static, so a fresh one for each test keeps pop-ups, alerts and reset buttons
    // of an earlier test out of lookups by name and out of the child count.
    Main::overlay = std::make_shared<platform::display::Sprite>();
    app_->stage()->addChild(Main::overlay);
  }

  // Takes an edit-flagged screen through load, placing in the world and building of its
  // background. RunState must hold the wanted splash values before this call, as the reset test
  // does with its colour and logo place.
  std::shared_ptr<LoadingScreen> editor() {
    auto screen = LoadingScreen::create(true);
    screen->load();
    world->addChildAt(screen, 0);
    screen->buildBG();
    return screen;
  }
  // The editing the installed editor made for the screen.
  static std::shared_ptr<ui::LoadingScreenEditor> editingOf(const std::shared_ptr<LoadingScreen>& screen) {
    auto editing = std::dynamic_pointer_cast<ui::LoadingScreenEditor>(screen->editing);
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. A null result therefore reaches the caller.
    EXPECT_TRUE(editing);
    return editing;
  }

  // Presses on the logo, moves the pointer by (dx, dy) and releases it there.
  void drag(const std::shared_ptr<LoadingScreen>& screen, double dx, double dy) {
    // The press point is taken in the logo's own coordinates and turned into stage coordinates, so
    // the gesture hits the logo wherever an earlier drag or a saved place has put it.
    const Point at = screen->splashHolder->localToGlobal(Point(10, 10));
    auto stage = app_->stage();
    stage->onMouseMove(at.x, at.y);
    stage->onMouseButton(at.x, at.y, MouseButton::Left, true);
    stage->onMouseMove(at.x + dx, at.y + dy);
    stage->onMouseButton(at.x + dx, at.y + dy, MouseButton::Left, false);
  }

  Package pkg;
  std::shared_ptr<game::World> world;
};

TEST_F(SplashEditTest, DroppedLogoSnapsToTheCentreAndAShortGestureIsAClick) {
  // The logo is fitted to a width of 256, which gives x = (512 - 256) / 2 = 128. Its height is 100
  // * 256 / 600 = 42.67, which gives y = (288 - 42.67) / 2 = 122.67.
  const Point centre((512 - 256) / 2.0, (288 - 100 * 256.0 / 600) / 2);
  // The rows lie on both sides of two limits. A horizontal move of 20 snaps back to 128 while one
  // of 30 stays at 158, and a move of 3 still counts as a click while one of 4 is a drag.
  struct Case {
    double dx, dy;
    double x;         // where the logo ends up
    bool click;       // the sprite editor opens and nothing is saved
  } cases[] = {
      {20, -10, centre.x, false},
      {30, 0, centre.x + 30, false},
      {3, 0, centre.x, true},
      {4, 0, centre.x, false},  // a drag, snapped back, and its place saved
  };
  for (const auto& c : cases) {
    // The logo's place is static and a drag writes it. Without clearing it, the second row would
    // start from the place saved by the first and not from the centre.
    RunState::splashLogoX = RunState::splashLogoY = std::nullopt;
    auto screen = editor();
  auto edit = editingOf(screen);
    drag(screen, c.dx, c.dy);
    const std::string row = std::to_string(c.dx) + "," + std::to_string(c.dy);
    EXPECT_NEAR(screen->splashHolder->get_x(), c.x, 1e-9) << row;
    EXPECT_NEAR(screen->splashHolder->get_y(), centre.y, 1e-9) << row;
    EXPECT_EQ(static_cast<bool>(edit->drawingWindow), c.click) << row;
    EXPECT_EQ(static_cast<bool>(edit->stateRestClient), !c.click) << row;
    if (!c.click) {
      ASSERT_TRUE(screen->manualPos) << row;
      EXPECT_EQ(RunState::splashLogoX, static_cast<std::int32_t>(c.x)) << row;
      // The place is saved as whole numbers, cut off and not rounded: the logo stands at y =
      // 122.67 but 122 is kept and sent.
      EXPECT_EQ(RunState::splashLogoY, static_cast<std::int32_t>(centre.y)) << row;
      const auto& sent = edit->stateRestClient->client().params;
      EXPECT_EQ(sent.field("splash_logo_x").toInt(), static_cast<std::int32_t>(c.x)) << row;
      EXPECT_EQ(sent.field("splash_logo_y").toInt(), static_cast<std::int32_t>(centre.y)) << row;
    } else {
      EXPECT_FALSE(screen->manualPos) << row;
      // The game has no splash of its own yet: the editor starts on an empty 128 x 128 picture.
      const auto& cls = edit->drawingWindow->entityClass;
      EXPECT_EQ(cls->get_id(), -1);
      EXPECT_EQ(cls->get_image()->get_bitmapData()->get_width(), 128);
      // The editor covers the stage: closed before the next gesture, its drawing not taken.
      const auto drawing = edit->drawingWindow;
      // With this listener in place, closing the window would take the drawing as the game's
      // splash and start the saving requests, as the drawn-splash test below shows.
      drawing->removeEventListener(com::corvix::components::WindowComponent::CLOSE,
                                   platform::events::Listener::method(edit.get(), &ui::LoadingScreenEditor::onDrawWindowClosed));
      drawing->close();
    }
    screen->unload();
    world->removeChild(screen);
  }
}

// At most one state request is out at a time. Changes made meanwhile go into RunState at once and
// are sent together when the reply comes, whether that reply is a success or a failure.
TEST_F(SplashEditTest, ChangesMadeWhileASaveIsPendingAreSentAfterIt) {
  TraceCapture trace;
  auto screen = editor();
  auto edit = editingOf(screen);
  drag(screen, 30, 0);
  // Kept so that the later comparisons can tell whether the editor still waits for this same
  // request or has made another.
  const auto first = edit->stateRestClient;
  ASSERT_TRUE(first);

  // The event carries the colour as a double, which holds 0xFF112233 exactly. RunState keeps the
  // same bits as a signed number, here -15654349, hence the casts in the expectations.
  ui::ColorPickEvent bar(static_cast<double>(0xFF112233u));
  edit->onPickBarColor(bar);
  ui::ColorPickEvent bg(static_cast<double>(0xFF445566u));
  edit->onPickBackgroundColor(bg);
  EXPECT_EQ(edit->stateRestClient, first);
  EXPECT_TRUE(trace.contains("wait for pending request..."));
  EXPECT_EQ(RunState::splashBar, static_cast<std::int32_t>(0xFF112233u));
  EXPECT_EQ(RunState::splashBg, static_cast<std::int32_t>(0xFF445566u));

  answer(first, RESTClientEvent::SUCCESS);
  const auto second = edit->stateRestClient;
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  const auto& sent = second->client().params;
  EXPECT_EQ(sent.field("splash_bar").toInt(), static_cast<std::int32_t>(0xFF112233u));
  EXPECT_EQ(sent.field("splash_bg").toInt(), static_cast<std::int32_t>(0xFF445566u));
  // The follow-up carries the logo's place as well as the two colours: 128, the centre, plus the
  // 30 dragged.
  EXPECT_EQ(sent.field("splash_logo_x").toInt(), 158);

  // A reset asked for meanwhile is sent before a change made after it.
  edit->onPickBarColor(bar = ui::ColorPickEvent(static_cast<double>(0xFF000001u)));
  // Calling the handler directly stands for a confirmed reset without opening the confirmation.
  // The second request is still unanswered, so the reset has to wait.
  edit->onConfirmClick(bar);
  edit->onPickBarColor(bar = ui::ColorPickEvent(static_cast<double>(0xFF000002u)));
  // A failed reply must let the waiting work go on too. The reset goes first and alone; sent after
  // the colour 0xFF000002, it would wipe out a change that the user made later.
  answer(second, RESTClientEvent::FAILURE);
  ASSERT_TRUE(edit->stateRestClient);
  EXPECT_TRUE(edit->stateRestClient->client().params.field("reset").asBool());
  EXPECT_EQ(edit->stateRestClient->client().params.fields(), std::vector<std::string>{"reset"});
  answer(edit->stateRestClient, RESTClientEvent::SUCCESS);
  ASSERT_TRUE(edit->stateRestClient);
  EXPECT_EQ(edit->stateRestClient->client().params.field("splash_bar").toInt(), static_cast<std::int32_t>(0xFF000002u));
  answer(edit->stateRestClient, RESTClientEvent::SUCCESS);
  EXPECT_FALSE(edit->stateRestClient) << "nothing more waits";
}

TEST_F(SplashEditTest, DrawnSplashIsSavedAndEachReplyFreesOnlyItsOwnRequest) {
  TraceCapture trace;
  auto screen = editor();
  auto edit = editingOf(screen);
  // Two pixels are below the drag limit, so this gesture is a click and opens the sprite editor.
  drag(screen, 2, 0);
  ASSERT_TRUE(edit->drawingWindow);
  // Taken before the close, because closing empties drawingWindow. The later comparison is by
  // pointer: the screen must show this very picture and not a copy.
  auto drawn = edit->drawingWindow->entityClass->get_image()->get_bitmapData();
  edit->drawingWindow->close();

  EXPECT_FALSE(edit->drawingWindow);
  EXPECT_TRUE(screen->hasSplash);
  EXPECT_TRUE(RunState::splashLogo);
  EXPECT_FALSE(edit->get_isDefault());
  EXPECT_TRUE(edit->resetBtn->get_enabled());
  EXPECT_EQ(screen->splashImage->get_bitmapData(), drawn);
  // The drawn picture is 128 wide and stays at that size, whereas the packaged logo is scaled to a
  // width of 256.
  EXPECT_DOUBLE_EQ(screen->splashImage->get_scaleX(), 1) << "the game's own image is not fitted";
  // Closing the editor starts two independent requests, one for the splash state and one for the
  // picture. They are answered one after the other to show that neither reply clears the other's
  // field.
  const auto state = edit->stateRestClient;
  const auto image = edit->imageRestClient;
  ASSERT_TRUE(state && image);
  EXPECT_TRUE(state->client().params.field("splash_logo").asBool());
  EXPECT_EQ(image->client().controller, "asset_image");
  EXPECT_EQ(image->client().params.field("game_id").toInt(), 42);

  answer(state, RESTClientEvent::SUCCESS);
  EXPECT_FALSE(edit->stateRestClient);
  EXPECT_EQ(edit->imageRestClient, image) << "the upload is still on its way";
  answer(image, RESTClientEvent::FAILURE);
  EXPECT_FALSE(edit->imageRestClient);
  // Adds one for each matching message. The state's success must report the save once, and the
  // failed upload must not report it again.
  int saved = 0;
  for (const auto& line : trace.messages()) saved += line == "Splash page saved OK!";
  EXPECT_EQ(saved, 1);
  EXPECT_TRUE(Main::overlay->getChildByName("connectionAlert")) << "raised on the overlay";
}

// Opens the pop-up both by calling the handler and by a real click, and follows when a pick
// changes the screen, starts a save or closes the pop-up.
TEST_F(SplashEditTest, ColourPopUpsPickOnlyNewColoursAndASecondClickCloses) {
  auto screen = editor();
  auto edit = editingOf(screen);
  platform::events::MouseEvent click(platform::events::MouseEvent::CLICK);
  edit->onBarClick(click);
  ASSERT_TRUE(edit->colorPop);
  EXPECT_EQ(edit->colorPop->titleLabel->get_text(), "progress bar");
  EXPECT_EQ(edit->colorPop->get_color(), LoadingScreen::DEFAULT_BAR_COLOR & 0xFFFFFF) << "the chooser keeps RGB";

  // The comparison ignores the top byte, so this pick counts as no change: the pop-up stays open
  // and nothing is sent.
  edit->colorPop->pick(0x0047AFF8);  // the shown colour with another alpha
  EXPECT_TRUE(edit->colorPop);
  EXPECT_FALSE(edit->stateRestClient);

  edit->colorPop->pick(0xFF00FF00);
  EXPECT_FALSE(edit->colorPop);
  EXPECT_EQ(screen->barColor, 0x00FF00u) << "the pop-up's chooser drops the alpha byte";
  // The last colour keeps its alpha byte, unlike the bar colour of the screen, which gets the
  // lower 24 bits.
  EXPECT_EQ(ui::ColorChooserEnhanced::lastColor, 0xFF00FF00u);
  EXPECT_TRUE(edit->stateRestClient);
  EXPECT_TRUE(edit->resetBtn->get_enabled());

  // A real click on the background: the pop-up is anchored at the click point, in the overlay's coordinates.
  const Point at = screen->bgLayer->localToGlobal(Point(5, 5));
  app_->stage()->onMouseMove(at.x, at.y);
  app_->stage()->onMouseButton(at.x, at.y, MouseButton::Left, true);
  app_->stage()->onMouseButton(at.x, at.y, MouseButton::Left, false);
  ASSERT_TRUE(edit->colorPop);
  EXPECT_EQ(edit->colorPop->titleLabel->get_text(), "background");
  ASSERT_TRUE(edit->colorPop->get_targetRect());
  EXPECT_DOUBLE_EQ(edit->colorPop->get_targetRect()->x, at.x);
  EXPECT_DOUBLE_EQ(edit->colorPop->get_targetRect()->y, at.y);
  EXPECT_DOUBLE_EQ(edit->colorPop->get_targetRect()->width, 1);
  // Holds the pop-up after the editor lets go of it, so that its state can be read and a late
  // cancel can be sent to it.
  auto open = edit->colorPop;
  // The bar is clicked while the background's pop-up is open. The click closes that one and does
  // not put the bar's pop-up in its place.
  edit->onBarClick(click);
  EXPECT_FALSE(edit->colorPop) << "the second click only closes";
  EXPECT_FALSE(open->isOpen);
  open->cancel();  // a dismissed pop-up leaves the screen alone
  EXPECT_FALSE(edit->colorPop);
}

TEST_F(SplashEditTest, ResetAfterConfirmationRestoresTheDefaults) {
  // Set before the screen is made, so that it starts with a colour and a logo place that the reset
  // really has to undo.
  RunState::splashBg = 0x00112233;
  RunState::splashLogoX = 5;
  RunState::splashLogoY = 6;
  auto screen = editor();
  auto edit = editingOf(screen);
  platform::events::Event click(platform::events::MouseEvent::CLICK);
  edit->onResetClick(click);
  ASSERT_TRUE(edit->confirmPop);
  EXPECT_EQ(edit->confirmPop->get_message(), "Reset screen back to default?");
  edit->confirmPop->confirm();

  EXPECT_EQ(screen->bgColor, static_cast<std::int32_t>(LoadingScreen::DEFAULT_BG_COLOR));
  EXPECT_EQ(RunState::splashBg, static_cast<std::int32_t>(LoadingScreen::DEFAULT_BG_COLOR));
  EXPECT_EQ(RunState::splashBar, static_cast<std::int32_t>(LoadingScreen::DEFAULT_BAR_COLOR));
  EXPECT_FALSE(RunState::splashLogoX.has_value());
  EXPECT_FALSE(RunState::splashLogo);
  EXPECT_TRUE(edit->get_isDefault());
  EXPECT_FALSE(edit->resetBtn->get_enabled());
  // The default logo replaces the picture, fitted and centred.
  EXPECT_EQ(screen->splashImage->get_bitmapData()->get_width(), 300);
  EXPECT_NEAR(screen->splashImage->get_scaleX(), 256.0 / 300, 1e-12);
  EXPECT_NEAR(screen->splashHolder->get_x(), 128, 1e-9);
  ASSERT_TRUE(edit->stateRestClient);
  EXPECT_TRUE(edit->stateRestClient->client().params.field("reset").asBool());
  // The reset request names no colours or places, so the request itself carries none of the
  // default values.
  EXPECT_EQ(edit->stateRestClient->client().params.fields(), std::vector<std::string>{"reset"});

  // Unloading with the reset still unanswered must take the button off the overlay, drop the
  // request and clear the static editing flag, which would otherwise carry over to the next
  // screen.
  screen->unload();
  EXPECT_FALSE(edit->resetBtn->get_parent());
  EXPECT_FALSE(edit->stateRestClient);
  EXPECT_FALSE(LoadingScreen::isEditing);
}

TEST_F(SplashEditTest, WithoutAnEditorAnEditScreenShowsAndEditsNothing) {
  // Works for as long as it is in scope, so it has to be made before the screen and live to the
  // end of the test.
  testsupport::WithoutEditor playOnly;
  auto screen = editor();
  // The screen is still flagged for editing but has no editing object, so editingOf cannot be used
  // here.
  EXPECT_FALSE(screen->editing);
  EXPECT_TRUE(LoadingScreen::isEditing);
  ASSERT_TRUE(screen->splashImage);
  EXPECT_DOUBLE_EQ(screen->splashImage->get_alpha(), 1);
  EXPECT_TRUE(screen->loadingBar->get_visible());
  EXPECT_EQ(Main::overlay->get_numChildren(), 0);  // no reset button
  const double x = screen->splashHolder->get_x();
  // The same gesture moves the logo to 158 in the tests with an editor. Here it must leave the
  // place as it was read just before.
  drag(screen, 30, 0);
  EXPECT_DOUBLE_EQ(screen->splashHolder->get_x(), x);
  EXPECT_FALSE(screen->manualPos);
  screen->unload();
  EXPECT_FALSE(LoadingScreen::isEditing);
}

}  // namespace splash_edit_test
