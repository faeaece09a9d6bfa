// The sprite editor window over a loaded level with a local web service: how it opens (the layout, the icons,
// the first history entry, the team game's check), the pointer handed to the tool once per pixel, zoom, grid
// and outline, the whole-picture turns and the new picture, and what closing stores and sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/Builder.hpp"
#include "assets/Image.hpp"
#include "base/events/ModeChangedEvent.hpp"
#include "base/math/Size.hpp"
#include "editor/level/GridFixture.hpp"
#include "editor/shell/Editor.hpp"
#include "editor/shell/EditorSession.hpp"
#include "editor/sprite/AnimationPanel.hpp"
#include "editor/sprite/EditableBitmap2.hpp"
#include "editor/sprite/RightPanel.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "editor/sprite/SpriteTools.hpp"
#include "model/DrawHistory.hpp"
#include "platform/app/PageBridge.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/events/MouseEvent.hpp"
#include "support/TestPageBridge.hpp"
#include "platform/geom/Matrix.hpp"
#include "widgets/AssetLoader.hpp"
#include "widgets/ConflictAlert.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/PushButton.hpp"

namespace sprite_edit_test {

using platform::display::BitmapData;
using platform::events::Event;
using platform::events::MouseEvent;
using ui::imageeditor::v2::SpriteEdit;
using ui::imageeditor::v2::SpriteTools;

// Encodes a picture of one colour to the bytes of an image file, held in a string because that is
// what a response body takes.
std::string pngOf(int width, int height, std::uint32_t color) {
  BitmapData picture(width, height, true, color);
  const auto bytes = picture.encode(picture.get_rect());
  return std::string(bytes.begin(), bytes.end());
}

// Runs the editor against a local web server whose replies a test can change between steps. Tests
// open a window with open(), drive it with pointer() or direct calls, then compare the history,
// the picture and the requests the server logged.
class SpriteEditTest : public gridtest::GridTest {
 protected:
  // Colour of the pictures the server hands out. It differs from the default colour of cls(), so a
  // reloaded picture can be told from the one the class started with.
  static constexpr std::uint32_t kFresh = 0xFF10E020;

  void SetUp() override {
    GridTest::SetUp();
    // The icons come from the asset base.
    pkg.addConfig(http.url("/api"), "<assetURL>" + http.url("") + "</assetURL>\n");
    pkg.use();
    config.load();
    // The overlay is both the parent handed to the window and RunState::overlay, so the tests can
    // look for the canvas and the panels as children of this one sprite.
    overlay = std::make_shared<platform::display::Sprite>();
    app_->stage()->addChild(overlay);
    RunState::overlay = overlay;
    EditorSession::current()->grid = grid;
    http.fallback([this](const nettest::Request& r) { return serve(r); });
  }

  // On the server's thread.
  nettest::Response serve(const nettest::Request& r) {
    // The test thread changes the replies through answerVersion() and answerIcons() while this
    // runs, so both sides take the same lock.
    std::lock_guard lock(replyMutex);
    // This has to come before the general ".png" rule: icon files end in ".png" too and would
    // otherwise get a good picture even when a test asked for a failure.
    if (iconReply && r.path.find("/assets/icons/sprite_editor/") != std::string::npos) return *iconReply;
    if (r.path.size() > 4 && r.path.substr(r.path.size() - 4) == ".png")
      return {200, pngOf(32, 32, kFresh), {{"Content-Type", "image/png"}}, false};
    const auto action = imageAction(r.path);
    if (action == "version") return {200, versionReply, {}, false};
    if (action == "update_png" || action == "update_data") return {200, "{\"version\":1}", {}, false};
    if (action == "animations_for_entity_class") return {200, "{\"animations\":[]}", {}, false};
    return {200, "{}", {}, false};
  }
  // The action of an "asset_image" request, else empty.
  static std::string imageAction(const std::string& path) {
    const auto at = path.find("/asset_image/");
    if (at == std::string::npos) return {};
    // 13 is the length of "/asset_image/". For a path such as "/api/asset_image/version/5" the
    // match is at 4, the action starts at 17 and ends before the slash at 24, which gives
    // "version". Without a further slash the rest of the path is taken.
    const auto start = at + 13;
    return path.substr(start, path.find('/', start) == std::string::npos ? std::string::npos : path.find('/', start) - start);
  }
  // The "asset_image" actions asked since the last forget().
  std::vector<std::string> imageRequests() {
    // Settling comes before the log is read, so that requests still under way are counted; a test
    // that expects an exact list relies on it.
    settle();
    std::vector<std::string> out;
    const auto all = http.requests();
    for (std::size_t i = since; i < all.size(); ++i)
      if (const auto action = imageAction(all[i].path); !action.empty()) out.push_back(action);
    return out;
  }
  // Moves the start index to the end of the log instead of emptying it. Only imageRequests()
  // honours that index; iconRequests() and direct reads of the log still see everything.
  void forget() {
    settle();
    since = http.requests().size();
  }
  std::size_t iconRequests() const {
    std::size_t n = 0;
    for (const auto& r : http.requests())
      if (r.path.find("/assets/icons/sprite_editor/") != std::string::npos) ++n;
    return n;
  }

  // A class of `w` x `h` opaque pixels.
  std::shared_ptr<core::EntityClass> cls(std::int32_t id, int w = 32, int h = 32, std::uint32_t color = 0xFF8040C0) {
    // The id should be new for each class within a test that opens several, which is why the loops
    // count it up. The picture is replaced outright, so w, h and color alone decide what the
    // editor shows.
    auto c = makeClass(id);
    c->get_image()->set_bitmapData(std::make_shared<BitmapData>(w, h, true, color));
    c->loadInfo.behaviors = true;  // loaded with the game: a reload of its pictures completes it
    return c;
  }
  // Opened and, once its icons are in, built.
  std::shared_ptr<SpriteEdit> open(const std::shared_ptr<core::EntityClass>& c, bool allowResize = true) {
    // The result of the wait is not passed on: if the icons do not arrive in time, the editor
    // comes back with a null container. Tests therefore assert the container before they use it. A
    // test that must see the state before the window is built calls SpriteEdit::create itself.
    auto editor = SpriteEdit::create(overlay, c, allowResize);
    closes = 0;
    closeSub = editor->subscribe(SpriteEdit::CLOSE, platform::events::Listener([this](Event&) { ++closes; }));
    nettest::pumpUntil([&] { return editor->container != nullptr; });
    return editor;
  }

  // A pointer event on the picture at image pixel (px, py), as the drawing area's listener gets it.
  void pointer(const std::shared_ptr<SpriteEdit>& editor, const char* type, double px, double py) {
    const auto& canvas = editor->editableBitmap;
    const double zoom = canvas->get_zoom();
    // The half pixel aims at the centre of the image pixel, away from rounding at its edges. With
    // the picture at x = 62 and zoom 17, pixel 1 gives 62 + 1.5 * 17 = 87.5. Position and zoom are
    // read afresh for each event, so it keeps working after a zoom.
    auto event = std::make_shared<MouseEvent>(type, true, false, canvas->get_x() + (px + 0.5) * zoom,
                                              canvas->get_y() + (py + 0.5) * zoom);
    editor->container->dispatchEvent(event);
  }

  std::shared_ptr<platform::display::Sprite> overlay;
  void answerVersion(const std::string& reply) {
    std::lock_guard lock(replyMutex);
    versionReply = reply;
  }
  void answerIcons(const nettest::Response& reply) {
    std::lock_guard lock(replyMutex);
    iconReply = reply;
  }
  // Guards versionReply and iconReply, which the test thread writes and the server's thread reads.
  std::mutex replyMutex;
  // With "0" a class from cls() counts as up to date, so a team game neither reloads it on opening
  // nor reports a conflict on closing.
  std::string versionReply = "0";
  // What the icon files get instead of their pictures.
  std::optional<nettest::Response> iconReply;
  // Index into the server's request log from which imageRequests() starts reading.
  std::size_t since = 0;
  platform::events::Subscription closeSub;
  int closes = 0;
};

// --- opening ------------------------------------------------------------------------------------------------

TEST_F(SpriteEditTest, AThirtyTwoPixelClassOpensBesideThePaletteAtZoomSeventeenWithOneEntry) {
  const auto crate = cls(5);
  const auto editor = open(crate);
  ASSERT_TRUE(editor->container);
  EXPECT_EQ(editor->image, crate->get_image());
  EXPECT_EQ(editor->canvas->get_parent(), overlay) << "above the window, in its parent";
  EXPECT_EQ(editor->canvas->get_x(), 140);
  EXPECT_EQ(editor->canvas->get_y(), 20);
  // The paper starts at 140 and is 668 wide, so it ends at 808, exactly where the right panel
  // begins; both are 620 high from y = 20.
  platform::geom::Rectangle paper;
  ASSERT_TRUE(editor->paper->get_graphics().getBounds(paper, false));
  EXPECT_EQ(paper.width, 668);
  EXPECT_EQ(paper.height, 620);
  ASSERT_TRUE(editor->rightPanel);
  EXPECT_EQ(editor->rightPanel->get_parent(), overlay);
  EXPECT_EQ(editor->rightPanel->get_x(), 808);
  EXPECT_EQ(editor->rightPanel->get_y(), 20);
  EXPECT_EQ(editor->rightPanel->get_height(), 620);
  // At zoom 17 the picture is 32 * 17 = 544 wide, which leaves (668 - 544) / 2 = 62 on either side
  // of it on the paper.
  EXPECT_EQ(editor->editableBitmap->get_zoom(), 17);
  EXPECT_EQ(editor->editableBitmap->get_x(), 62);
  EXPECT_EQ(editor->editableBitmap->get_y(), 17);
  EXPECT_EQ(editor->history->history.size(), 1u);
  EXPECT_FALSE(editor->unhandledFrameChange);
  EXPECT_EQ(editor->get_width(), 960);
  EXPECT_EQ(editor->get_title().value_or(""), "Edit Sprite");
  EXPECT_FALSE(editor->get_draggable());
  EXPECT_FALSE(editor->get_hasCloseButton());
  EXPECT_FALSE(editor->imageEditOnlyMode);
  ASSERT_TRUE(editor->animationPanel);
  EXPECT_EQ(editor->animationPanel->get_parent(), overlay);
  // The level steps it, the grid is locked, the world hidden.
  EXPECT_EQ(level->drawWindow.lock(), editor);
  EXPECT_TRUE(grid->get_modalLock());
  EXPECT_FALSE(world->get_visible());
  EXPECT_EQ(EditorSession::current()->openSpriteEdit(), editor);
  EXPECT_EQ(iconRequests(), 30u);
  const auto requested = [&](const std::string& file) {
    const auto all = http.requests();
    return std::any_of(all.begin(), all.end(), [&](const auto& r) { return r.path == "/assets/icons/sprite_editor/" + file; });
  };
  // An icon's cache name need not be its file name: "play_anim" is in the cache although only
  // "play.png" was asked for.
  EXPECT_TRUE(requested("play.png"));
  EXPECT_FALSE(requested("play_anim.png"));
  EXPECT_TRUE(util::AssetLoader::cachedAssets.count("play_anim"));
  EXPECT_TRUE(util::AssetLoader::cachedAssets.count("tile_grid"));
  EXPECT_TRUE(imageRequests().empty()) << "no check outside a team game";
}

// One copy of a 2048 x 2048 picture is already past the history's memory figure.
TEST_F(SpriteEditTest, AHugePictureOpensAtZoomOneWithoutAnEntry) {
  // At 4 bytes a pixel one copy takes 2048 * 2048 * 4 = 16,777,216 bytes. The opening entry is
  // dropped with a trace, so the history can be empty on a window that is otherwise complete.
  const auto editor = open(cls(5, 2048, 2048));
  ASSERT_TRUE(editor->container);
  EXPECT_EQ(editor->editableBitmap->get_zoom(), 1);
  EXPECT_TRUE(editor->history->history.empty());
  EXPECT_TRUE(trace.contains("draw history over memory limit!"));
}

// The icons' loader finishes however its files fail: the window is built, its buttons without pictures.
TEST_F(SpriteEditTest, MissingOrBrokenIconsStillLetTheWindowOpen) {
  // Two ways to fail: the file is missing, or it arrives with status 200 but its bytes are no
  // picture. Both have to count as finished, or the wait in open() would never see a container.
  const nettest::Response replies[] = {{404, "", {}, false}, {200, "not a picture", {}, false}};
  std::int32_t id = 40;
  for (const auto& reply : replies) {
    SCOPED_TRACE(reply.status);
    answerIcons(reply);
    const auto editor = open(cls(++id));
    ASSERT_TRUE(editor->container);
    EXPECT_EQ(editor->history->history.size(), 1u);
    editor->close();
    EXPECT_EQ(closes, 1);
  }
}

// A team id on the world makes the editor ask for the sprite's version before it builds anything.
// An answer that differs from the version held by the image leads to a reload first, and the
// window is then built on the fresh picture.
TEST_F(SpriteEditTest, ATeamGameBuildsOnlyAfterTheCheckAndReloadsAStaleSprite) {
  world->set_devTeamId(4);
  {
    // Created directly, because open() would wait until the window is built and hide the state in
    // between.
    const auto editor = SpriteEdit::create(overlay, cls(5));
    EXPECT_FALSE(editor->image) << "waits for the answer";
    ASSERT_TRUE(nettest::pumpUntil([&] { return editor->container != nullptr; }));
    EXPECT_EQ(imageRequests(), std::vector<std::string>{"version"});
    editor->close();
  }
  // Closing the first editor in a team game sends requests of its own; they are settled and
  // skipped so that the counts below belong to the second editor.
  forget();
  answerVersion("7");
  trace.clear();
  const auto stale = cls(6);
  const auto editor = SpriteEdit::create(overlay, stale);
  ASSERT_TRUE(nettest::pumpUntil([&] { return editor->container != nullptr; }));
  EXPECT_TRUE(trace.contains("ERROR: Sprite was updated since last loaded, needs refresh!"));
  EXPECT_TRUE(trace.contains("fresh sprite loaded, carry on..."));
  const auto actions = imageRequests();
  EXPECT_EQ(std::count(actions.begin(), actions.end(), "animations_for_entity_class"), 1);
  // The class began with the default colour of cls(), so finding kFresh shows that the editor took
  // the server's picture, not the one it was created with.
  EXPECT_EQ(editor->editableBitmap->get_bitmapData()->getPixel32(0, 0), kFresh) << "the reloaded picture";
}

TEST_F(SpriteEditTest, AHandedInPictureIsNeverCheckedNorSaved) {
  // The team id is set on purpose: without it the missing version request would prove nothing, as
  // a solo game sends none on opening either.
  world->set_devTeamId(4);
  auto logo = core::EntityClass::create(0, std::make_shared<BitmapData>(16, 16, true, 0xFF0000FF), game::Level::MAP_FG);
  logo->set_id(-1);
  const auto editor = open(logo);
  ASSERT_TRUE(editor->container) << "built at once";
  EXPECT_TRUE(editor->imageEditOnlyMode);
  editor->editableBitmap->get_bitmapData()->setPixel32(1, 1, 0xFFFFFFFF);
  editor->close();
  EXPECT_EQ(closes, 1);
  // Not saving to the server does not mean discarding: the edit is still stored in the image of
  // the class that was handed in.
  EXPECT_EQ(logo->get_image()->get_bitmapData()->getPixel32(1, 1), 0xFFFFFFFFu);
  EXPECT_TRUE(imageRequests().empty()) << "no version, no save";
}

// Closed while the team check is out: nothing was built, so nothing is saved, but the opener hears "close" and
// the late answer builds nothing.
TEST_F(SpriteEditTest, ClosingBeforeTheInterfaceExistsSaysCloseAndALateAnswerBuildsNothing) {
  world->set_devTeamId(4);
  // The builder has to exist before the mode switch can be dispatched on it; that event, not a
  // call to close(), is what shuts the editor in this test.
  Builder::instance = std::make_shared<Builder>();
  const auto crate = cls(5);
  const auto editor = SpriteEdit::create(overlay, crate);
  // Subscribed by hand since open() is not used, and before the mode switch, so that the early
  // "close" is counted.
  closeSub = editor->subscribe(SpriteEdit::CLOSE, platform::events::Listener([this](Event&) { ++closes; }));
  Builder::instance->dispatchEvent(std::make_shared<events::ModeChangedEvent>());  // a mode switch during the check
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(trace.contains("Error! null image in Sprite Edit Close!"));
  EXPECT_FALSE(editor->get_parent());
  EXPECT_TRUE(world->get_visible());
  EXPECT_FALSE(grid->get_modalLock());
  EXPECT_FALSE(EditorSession::current()->openSpriteEdit());
  // Waits until the version request has reached the server and then settles, so the late answer
  // has had its chance to build something before the null checks.
  nettest::pumpUntil([&] { return !imageRequests().empty(); });
  settle();
  EXPECT_FALSE(editor->image);
  EXPECT_FALSE(editor->canvas);
  EXPECT_EQ(imageRequests(), std::vector<std::string>{"version"});
  Builder::instance->dispatchEvent(std::make_shared<events::ModeChangedEvent>());
  EXPECT_EQ(closes, 1) << "closed once";
}

// Neither the level nor the grid is a precondition: each missing one is traced and skipped, both
// on opening and on closing, and "close" is still sent.
TEST_F(SpriteEditTest, WithoutALevelOrAGridItOpensAndClosesWithTraces) {
  world->set_level(nullptr);
  EditorSession::current()->grid = nullptr;
  const auto editor = open(cls(5));
  ASSERT_TRUE(editor->container);
  EXPECT_TRUE(trace.contains("no level on screen"));
  EXPECT_TRUE(trace.contains("no level editor grid to lock"));
  editor->close();
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(trace.contains("no level editor grid to unlock"));
}

// --- pointer, zoom, grid ------------------------------------------------------------------------------------

TEST_F(SpriteEditTest, AStrokeCallsTheToolOncePerPixelEnteredAndBecomesOneEntry) {
  const auto editor = open(cls(5));
  auto& tools = *editor->spriteTools;
  std::vector<std::pair<int, int>> calls;
  bool changes = true;  // as the drawing tools do; the brush and the selection leave it
  // Replaces the action of the picked tool, so the test sees exactly which pixels the window hands
  // on. Setting pendingHistory is the tool's way to say that the picture changed; the release
  // turns it into an entry.
  tools.action = [&](std::int32_t x, std::int32_t y, std::int32_t size) {
    calls.emplace_back(x, y);
    EXPECT_EQ(size, SpriteTools::gSetting);
    editor->editableBitmap->get_bitmapData()->setPixel32(x, y, 0xFF000000);
    if (changes) editor->pendingHistory = true;
  };
  pointer(editor, MouseEvent::MOUSE_DOWN, 1, 1);
  pointer(editor, MouseEvent::MOUSE_MOVE, 1, 1);
  pointer(editor, MouseEvent::MOUSE_MOVE, 2, 1);
  pointer(editor, MouseEvent::MOUSE_MOVE, 2, 1);
  pointer(editor, MouseEvent::MOUSE_MOVE, 3, 2);
  pointer(editor, MouseEvent::MOUSE_UP, 3, 2);
  // Six events give three calls: the moves that stay on (1, 1) and (2, 1) are dropped, and the
  // release at (3, 2) adds none because the move before it already entered that pixel.
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 2}}))
      << "the press, then once per pixel entered";
  // The entry made on opening plus one for the whole stroke, however many pixels it touched.
  EXPECT_EQ(editor->history->history.size(), 2u);
  EXPECT_FALSE(tools.toolActive);
  // Without a change, no entry; moves without a press do nothing.
  changes = false;
  pointer(editor, MouseEvent::MOUSE_DOWN, 5, 5);
  pointer(editor, MouseEvent::MOUSE_MOVE, 6, 5);
  pointer(editor, MouseEvent::MOUSE_UP, 6, 5);
  pointer(editor, MouseEvent::MOUSE_MOVE, 7, 5);
  // Three calls from the first stroke and two from this one; the move to (7, 5) comes after the
  // release and adds nothing.
  EXPECT_EQ(calls.size(), 5u);
  EXPECT_EQ(editor->history->history.size(), 2u);
  // A press on the paper around the picture paints nothing.
  auto paperPress = std::make_shared<MouseEvent>(MouseEvent::MOUSE_DOWN, true, false, 2, 2);
  // The point (2, 2) is left of and above the picture, which starts at (62, 17), and the event
  // goes to the paper itself, not to the container.
  editor->paper->dispatchEvent(paperPress);
  EXPECT_EQ(calls.size(), 5u);
}

// Through the real tools: a stroke, a shape, a fill or a shift is one entry; the brush and the selection none.
TEST_F(SpriteEditTest, EachCompletedDrawingIsOneEntryTheBrushAndTheSelectionNone) {
  const auto editor = open(cls(5));
  auto& tools = *editor->spriteTools;
  struct Case {
    const char* name;
    // Each tool is picked through the same method its button would call, so the test also covers
    // what picking sets up; the null event shows that these methods do not need one.
    void (SpriteTools::*pick)(Event*);
    std::size_t entries;
  };
  const Case cases[] = {{"pencil", &SpriteTools::pickPencil, 1}, {"line", &SpriteTools::pickLine, 1},
                        {"rect", &SpriteTools::pickRect, 1},     {"ellipse", &SpriteTools::pickEllipse, 1},
                        {"eraser", &SpriteTools::pickEraser, 1}, {"bucket", &SpriteTools::pickBucket, 1},
                        {"shift", &SpriteTools::pickShift, 1},   {"brush", &SpriteTools::pickBrush, 0},
                        {"select", &SpriteTools::pickSelect, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    (tools.*c.pick)(nullptr);
    ASSERT_TRUE(tools.action);
    // Makes an opaque grey from the length of the name, for example "pencil" with 6 letters gives
    // 0xFF666666. No such grey equals the 0xFF8040C0 the picture starts with.
    tools.setColor(0xFF000000u | static_cast<std::uint32_t>(std::string(c.name).size()) * 0x111111u);
    const auto before = editor->history->history.size();
    pointer(editor, MouseEvent::MOUSE_DOWN, 2, 2);
    // Walks from (2, 2) over (3, 3), (4, 4), (5, 4), (6, 5) and (7, 5) to (8, 6), so that line,
    // rectangle and ellipse get a width and a height.
    for (int x = 3; x < 9; ++x) pointer(editor, MouseEvent::MOUSE_MOVE, x, 2 + x / 2);
    pointer(editor, MouseEvent::MOUSE_UP, 8, 6);
    // The comparison is with the count before this tool, capped at 16 entries. The seven drawing
    // cases on top of the opening entry reach only 8, so the cap does not hide a missing entry.
    EXPECT_EQ(editor->history->history.size(), std::min<std::size_t>(before + c.entries, 16));
    // A selection left behind would swallow the next tool's press.
    if (editor->editableBitmap->hasSelection) editor->editableBitmap->clearSelection();
  }
}

TEST_F(SpriteEditTest, AFrameShownSinceTheLastEntryIsRecordedBeforeTheFirstChange) {
  const auto editor = open(cls(5));
  editor->spriteTools->action = [&](std::int32_t x, std::int32_t y, std::int32_t) {
    editor->editableBitmap->get_bitmapData()->setPixel32(x, y, 0xFF000000);
    editor->pendingHistory = true;
  };
  // Set by hand to imitate a frame shown since the last entry. The next press then has to record
  // the picture before it calls the tool, or undo could not return to that frame.
  editor->unhandledFrameChange = true;
  pointer(editor, MouseEvent::MOUSE_DOWN, 1, 1);
  // Counted while the button is still down: the opening entry plus the one taken at the press. The
  // release adds the third, for the change itself.
  ASSERT_EQ(editor->history->history.size(), 2u);
  EXPECT_EQ(editor->history->history[0].data->getPixel32(1, 1), 0xFF8040C0u) << "taken before the action";
  pointer(editor, MouseEvent::MOUSE_UP, 1, 1);
  EXPECT_EQ(editor->history->history.size(), 3u);
  EXPECT_FALSE(editor->unhandledFrameChange);
}

TEST_F(SpriteEditTest, ASelectionIsDraggedByItsGrabPointAndAPressBesideItDropsIt) {
  const auto editor = open(cls(5));
  auto& canvas = *editor->editableBitmap;
  // The dragger's position is in screen pixels, the selected rectangle in image pixels. At zoom 8
  // a dragger at (16, 8) means the selection has been moved by (2, 1) pixels.
  canvas.set_zoom(8);
  canvas.hasSelection = true;
  canvas.selectedRect = platform::geom::Rectangle(3, 2, 1, 1);
  editor->dragger->set_x(16);
  editor->dragger->set_y(8);
  // Unlike the events pointer() makes, this one already carries image pixels, which is what
  // isMouseOverSelection() expects.
  MouseEvent mapped(MouseEvent::MOUSE_DOWN, true, false, 5, 3);
  EXPECT_TRUE(editor->isMouseOverSelection(mapped)) << "(5, 3) less the drag of (2, 1) is (3, 2)";
  int calls = 0;
  editor->spriteTools->action = [&](std::int32_t, std::int32_t, std::int32_t) { ++calls; };
  pointer(editor, MouseEvent::MOUSE_DOWN, 5, 3);
  ASSERT_TRUE(editor->draggingSelection);
  // The grab point is kept relative to the selection's original place: 5 less the drag of 2 is 3.
  // The dragger then follows as (pointer - grab) * zoom, so a move to 7 gives (7 - 3) * 8 = 32
  // without a jump at the start.
  EXPECT_EQ(editor->draggingSelection->x, 3);
  pointer(editor, MouseEvent::MOUSE_MOVE, 7, 3);
  EXPECT_EQ(editor->dragger->get_x(), 32);
  pointer(editor, MouseEvent::MOUSE_UP, 7, 3);
  EXPECT_FALSE(editor->draggingSelection);
  EXPECT_EQ(editor->history->history.size(), 1u) << "a selection's release records nothing";
  EXPECT_EQ(calls, 0);
  pointer(editor, MouseEvent::MOUSE_DOWN, 20, 20);
  EXPECT_FALSE(canvas.hasSelection);
  // Dropping the selection also puts the dragger back to 0; a leftover offset would shift the hit
  // test of the next selection.
  EXPECT_EQ(editor->dragger->get_x(), 0);
  EXPECT_EQ(calls, 1) << "and the tool acts in the same press";
}

TEST_F(SpriteEditTest, TheSnappedCursorStepsInWholeSquaresFromThePicturesCorner) {
  const auto editor = open(cls(5));
  auto& canvas = *editor->editableBitmap;
  canvas.set_zoom(8);
  auto& tools = *editor->spriteTools;
  // The position can only be read from a cursor that exists, so a blank one is supplied if the
  // tools have none yet.
  if (!tools.cursor) tools.cursor = std::make_shared<platform::display::Bitmap>(std::make_shared<BitmapData>(16, 16));
  SpriteTools::gSetting = 2;
  MouseEvent mapped(MouseEvent::MOUSE_MOVE, true, false, 5, 3);
  ASSERT_TRUE(tools.isSnapSelected());
  editor->updateCursorPos(mapped);
  // With squares of 2 pixels, 5 snaps down to 4 and 3 to 2; at zoom 8 that is 32 and 16, added to
  // the picture's corner. Snapping from the window's corner instead would put the cursor beside
  // the squares that get painted.
  EXPECT_EQ(tools.cursor->get_x(), 32 + canvas.get_x());
  EXPECT_EQ(tools.cursor->get_y(), 16 + canvas.get_y());
}

TEST_F(SpriteEditTest, ZoomStopsAt2048OnScreenAndTheWheelLeavesTheBrowserAlone) {
  const auto editor = open(cls(5, 128, 128));
  auto& canvas = *editor->editableBitmap;
  canvas.set_zoom(15);
  editor->zoomIn();
  EXPECT_EQ(canvas.get_zoom(), 16);
  editor->zoomIn();
  // One more step would make 128 * 17 = 2176, past the limit, so the call leaves the zoom
  // unchanged.
  EXPECT_EQ(canvas.get_zoom(), 16) << "128 x 16 = 2048 on screen";
  // The last argument is the wheel's delta. A positive one lowers the zoom, from 16 to 15; the
  // negative one set below raises it again.
  MouseEvent wheel(MouseEvent::MOUSE_WHEEL, true, false, 0, 0, nullptr, false, false, false, false, 3);
  editor->onMouseWheel(wheel);
  EXPECT_EQ(canvas.get_zoom(), 15);
  wheel.set_delta(-3);
  editor->toggleSpriteBrowser(true);
  editor->onMouseWheel(wheel);
  EXPECT_EQ(canvas.get_zoom(), 15) << "the browser scrolls";
  editor->toggleSpriteBrowser(false);
  editor->onMouseWheel(wheel);
  EXPECT_EQ(canvas.get_zoom(), 16);
  // The paper follows the zoom; the overlays follow the picture.
  EXPECT_EQ(editor->displayBuffer->get_x(), canvas.get_x());
  EXPECT_EQ(editor->displayBuffer->get_scaleX(), 16);
}

// The host page's cursor: the tool's name, "shift" or "select" once each, then the page's own; nothing without
// a page.
TEST_F(SpriteEditTest, TheHostCursorGoesThroughThePageOnly) {
  const auto editor = open(cls(5));
  editor->setCursor();
  editor->forceCursor("shift");
  // The forced name is remembered even when there is no page to tell.
  EXPECT_EQ(editor->prevCursor, "shift");
  const auto page = pagetest::TestPageBridge::install();
  editor->spriteTools->tool = SpriteTools::BUCKET;
  editor->setCursor();
  // The name compared is the last forced one: the setCursor() in between asked for "bucket" but
  // did not reset it, so "shift" is still seen as a repeat.
  editor->forceCursor("shift");  // the same as before: not asked again
  editor->forceCursor("select");
  editor->revertCursor();
  // The bucket, the selection and the return to the page's own cursor, which is the same call
  // without arguments.
  ASSERT_EQ(page->calls.size(), 3u);
  EXPECT_EQ(page->calls[0].args.at(0).asText(), "bucket");
  EXPECT_EQ(page->calls[1].args.at(0).asText(), "select");
  EXPECT_TRUE(page->calls[2].args.empty());
  for (const auto& call : page->calls) EXPECT_EQ(call.name, "setCursor");
}

// Grid lines every size × zoom pixels inside the picture, none on its edges; the outline one pixel above it.
TEST_F(SpriteEditTest, TheGridAndTheOutlineFollowTheZoomAndTheSize) {
  const auto editor = open(cls(5));
  auto& canvas = *editor->editableBitmap;
  SpriteTools::gSetting = 2;
  canvas.set_zoom(8);
  editor->resizeGrid();
  editor->updateFrame();
  std::vector<double> xs;
  // Keeps only line starts that lie on the picture's top edge. Those are the vertical lines; a
  // horizontal one starts further down, since none is drawn on the edge itself.
  for (const auto& command : editor->gridDisplay->get_graphics().get_commands())
    if (const auto* move = std::get_if<platform::display::gfx::MoveTo>(&command); move && move->y == canvas.get_y())
      xs.push_back(move->x - canvas.get_x());
  ASSERT_EQ(xs.size(), 15u) << "16 columns of 2 pixels: 15 inner lines";
  EXPECT_EQ(xs.front(), 16);
  EXPECT_EQ(xs[1], 32);
  platform::geom::Rectangle outline;
  ASSERT_TRUE(editor->frame->get_graphics().getBounds(outline, false));
  EXPECT_EQ(outline.y, canvas.get_y() - 1);
  // It starts one pixel above the picture and ends at its bottom edge: 256 pixels of picture plus
  // 1.
  EXPECT_EQ(outline.height, 32 * 8 + 1);
  canvas.set_zoom(0.5);
  editor->resizeGrid();
  EXPECT_TRUE(editor->gridDisplay->get_graphics().isEmpty()) << "no grid when zoomed out";
}

// --- whole-picture operations -------------------------------------------------------------------------------

TEST_F(SpriteEditTest, FourRotationsAndTwoMirrorsGiveThePictureBackEachOneEntry) {
  const auto editor = open(cls(5, 32, 32, 0));
  // Two marked pixels off the diagonal on a clear picture are enough to tell a turn from a mirror
  // and one direction from the other.
  const auto& picture = editor->editableBitmap->get_bitmapData();
  picture->setPixel32(1, 0, 0xFFFF0000);
  picture->setPixel32(0, 2, 0xFF00FF00);
  const auto start = picture->clone();
  editor->rotate();
  // On a 32 pixel square (x, y) goes to (31 - y, x), so (1, 0) lands at (31, 1). Below, the
  // horizontal mirror takes x = 1 to 30 and the vertical one takes y = 2 to 29.
  EXPECT_EQ(picture->getPixel32(31, 1), 0xFFFF0000u) << "a quarter turn clockwise";
  for (int i = 0; i < 3; ++i) editor->rotate();
  EXPECT_EQ(picture->pixels(), start->pixels());
  editor->flipH();
  EXPECT_EQ(picture->getPixel32(30, 0), 0xFFFF0000u);
  editor->flipH();
  editor->flipV();
  EXPECT_EQ(picture->getPixel32(0, 29), 0xFF00FF00u);
  editor->flipV();
  EXPECT_EQ(picture->pixels(), start->pixels());
  // One entry from opening, four from the turns and four from the mirrors; no operation is merged
  // with the one before it.
  EXPECT_EQ(editor->history->history.size(), 9u);
}

TEST_F(SpriteEditTest, AWidePictureIsMadeSquareBeforeItTurnsUnlessItKeepsItsSize) {
  {
    const auto editor = open(cls(5, 64, 32, 0xFF202020));
    editor->rotate();
    const auto& picture = editor->editableBitmap->get_bitmapData();
    EXPECT_EQ(picture->get_width(), 64);
    // Turning 64 x 32 would need 32 x 64, so the height is first raised to the longer side and the
    // square is turned.
    EXPECT_EQ(picture->get_height(), 64) << "2 x 2 tiles";
    editor->close();
  }
  auto icon = core::EntityClass::create(0, std::make_shared<BitmapData>(64, 32, true, 0xFF202020), game::Level::MAP_FG);
  icon->set_id(-1);
  // Passing false forbids any change of size, so squaring is not possible and the turn is refused:
  // the picture, its size and the history all stay as they were.
  const auto editor = open(icon, false);
  const auto before = editor->history->history.size();
  editor->rotate();
  EXPECT_TRUE(trace.contains("rotate refused"));
  EXPECT_EQ(editor->editableBitmap->get_bitmapData()->get_width(), 64);
  EXPECT_EQ(editor->history->history.size(), before);
}

TEST_F(SpriteEditTest, ANewPictureGrowsTheTileToHoldItAndASmallerOneSitsTopLeft) {
  const auto editor = open(cls(5));
  // 40 pixels do not fit one tile of 32, so each side is rounded up to 2 tiles, 64 pixels. The
  // picture sits at the top left: (39, 39) is its last pixel, and (40, 40) is clear.
  editor->setNewSprite(std::make_shared<BitmapData>(40, 40, true, 0xFF00FF00), std::nullopt, std::nullopt);
  EXPECT_TRUE(trace.contains("expand sprite to bmap size:(x=2, y=2)"));
  const auto& picture = editor->editableBitmap->get_bitmapData();
  EXPECT_EQ(picture->get_width(), 64);
  EXPECT_EQ(picture->getPixel32(39, 39), 0xFF00FF00u);
  EXPECT_EQ(picture->getPixel32(40, 40), 0u);
  const auto entries = editor->history->history.size();
  editor->setNewSprite(std::make_shared<BitmapData>(8, 8, true, 0xFF0000FF), std::nullopt, std::nullopt);
  EXPECT_EQ(editor->editableBitmap->get_bitmapData()->get_width(), 64) << "never shrinks";
  EXPECT_EQ(editor->editableBitmap->get_bitmapData()->getPixel32(7, 7), 0xFF0000FFu);
  // This pixel was green from the picture before, so finding 0 shows that the old content is
  // cleared and not just drawn over.
  EXPECT_EQ(editor->editableBitmap->get_bitmapData()->getPixel32(8, 8), 0u);
  EXPECT_EQ(editor->history->history.size(), entries + 1);

  // An icon keeps its size: the picture is drawn into it as it is.
  auto icon = core::EntityClass::create(0, std::make_shared<BitmapData>(16, 16, true, 0), game::Level::MAP_FG);
  icon->set_id(-1);
  const auto fixed = open(icon, false);
  fixed->setNewSprite(std::make_shared<BitmapData>(40, 40, true, 0xFF00FF00), std::nullopt, std::nullopt);
  EXPECT_EQ(fixed->editableBitmap->get_bitmapData()->get_width(), 16);
  // The 40 x 40 picture is cut at the icon's edge, not scaled or refused; even the last pixel is
  // covered.
  EXPECT_EQ(fixed->editableBitmap->get_bitmapData()->getPixel32(15, 15), 0xFF00FF00u);
}

// --- closing ------------------------------------------------------------------------------------------------

TEST_F(SpriteEditTest, ASoloCloseStoresThePictureBeforeCloseAndSavesItOnce) {
  const auto crate = cls(5);
  const auto editor = open(crate);
  editor->editableBitmap->get_bitmapData()->fillRect(platform::geom::Rectangle(0, 0, 8, 8), 0);
  std::shared_ptr<BitmapData> seen;
  double seenWidth = 0;
  // Copies what the image holds at the moment "close" arrives. Checking after close() returns
  // would not show whether the picture was stored before listeners were told, and a listener that
  // redraws from the class depends on that order.
  const auto onClose = editor->subscribe(SpriteEdit::CLOSE, platform::events::Listener([&](Event&) {
    seen = crate->get_image()->get_bitmapData();
    seenWidth = crate->get_image()->bounds.width;
  }));
  editor->close();
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(seen, editor->editableBitmap->get_bitmapData()) << "the image has the picture when close comes";
  EXPECT_EQ(seen->getPixel32(0, 0), 0u);
  EXPECT_EQ(seenWidth, 32) << "and its bounds";
  EXPECT_FALSE(editor->get_parent());
  EXPECT_FALSE(editor->canvas->get_parent());
  EXPECT_FALSE(editor->rightPanel->get_parent());
  EXPECT_FALSE(editor->spriteTools);
  EXPECT_TRUE(world->get_visible());
  EXPECT_FALSE(grid->get_modalLock());
  EXPECT_TRUE(level->drawWindow.expired());
  nettest::pumpUntil([&] { return !imageRequests().empty(); });
  // Reading the list settles first, so a second request sent after the save would show up as well.
  EXPECT_EQ(imageRequests(), std::vector<std::string>{"update_png"}) << "no records for a class without animations";
  // A second close is ignored: no second event for listeners.
  editor->close();
  EXPECT_EQ(closes, 1);
}

TEST_F(SpriteEditTest, ATeamCloseChecksFirstAndAConflictIsTheUsersChoice) {
  world->set_devTeamId(4);
  struct Case {
    const char* version;
    int choice;  // 0: none needed, 1: Save MY Changes, 2: Keep THEIR Changes
    std::vector<std::string> after;
  };
  const Case cases[] = {{"0", 0, {"version", "update_png"}},
                        {"3", 1, {"version", "update_png"}},
                        {"3", 2, {"version", "animations_for_entity_class"}}};
  std::int32_t id = 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " choice " + std::to_string(c.choice));
    // The opening check must find the sprite up to date, or the editor would reload it. The answer
    // changes only after opening, as if someone else had saved in the meantime.
    answerVersion("0");
    const auto theClass = cls(++id);
    auto editor = open(theClass);
    forget();
    answerVersion(c.version);
    editor->close();
    // The opener hears "close" at once; the version check and the save run on afterwards.
    EXPECT_EQ(closes, 1);
    std::weak_ptr<SpriteEdit> weak = editor;
    // With the test's own reference gone, the editor can only live through spriteEditsAwaiting.
    // The weak pointer reaches its alert later without keeping it alive.
    editor.reset();  // the session keeps it while the save waits
    ASSERT_TRUE(nettest::pumpUntil([&] {
      const auto held = weak.lock();
      // Ends on either outcome: an alert in the two conflict cases, or the second request when the
      // versions agree and the save follows by itself.
      return (held && held->conflictAlert) || imageRequests().size() >= 2;
    }));
    if (c.choice > 0) {
      const auto held = weak.lock();
      ASSERT_TRUE(held && held->conflictAlert);
      EXPECT_EQ(held->conflictAlert->title->get_text(), "Conflict Found!");
      EXPECT_EQ(imageRequests(), std::vector<std::string>{"version"}) << "nothing saved before the choice";
      // Saving one's own changes sends the picture in spite of the newer version; cancelling sends
      // nothing and loads the other copy, hence the different second request.
      if (c.choice == 1)
        held->conflictAlert->onSave();
      else
        held->conflictAlert->onCancel();
    }
    nettest::pumpUntil([&] { return imageRequests().size() >= 2; });
    settle();
    EXPECT_EQ(imageRequests(), c.after);
    // Whichever way it ended, the session must let go of the editor, or each closed window would
    // stay in memory.
    EXPECT_TRUE(EditorSession::current()->spriteEditsAwaiting.empty());
    if (c.choice == 2) {
      EXPECT_EQ(theClass->get_image()->version, 3) << "their copy is held at their version: the next close is no conflict";
    }
  }
}

TEST_F(SpriteEditTest, TheProgramsWayOutClosesAnOpenEditorWithoutSending) {
  const auto crate = cls(5);
  const auto editor = open(crate);
  editor->editableBitmap->get_bitmapData()->setPixel32(1, 1, 0xFF123456u);
  // Unlike close(), which sends a save even in a solo game, this way out stores the picture in the
  // class and tells the listener, but asks nothing of the server.
  Editor::closeAll();
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(editor->get_parent());
  EXPECT_FALSE(EditorSession::current()->openSpriteEdit());
  EXPECT_EQ(crate->get_image()->get_bitmapData()->getPixel32(1, 1), 0xFF123456u) << "the class keeps the edit";
  // Gives a save started by mistake the time to reach the server, so that the empty list means
  // something.
  settle();
  EXPECT_TRUE(imageRequests().empty());
}

}  // namespace sprite_edit_test
