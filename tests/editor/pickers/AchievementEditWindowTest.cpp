// The achievement window over the level editor, against a local web service that records what it is sent:
// its layout for a new and an edited achievement, the save's guards, "create" and "update" with their replies,
// and the icon drawn in the sprite editor and uploaded as PNG once the achievement has an id.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "editor/level/GridFixture.hpp"
#include "editor/pickers/AchievementEditWindow.hpp"
#include "editor/shell/EditorSession.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "base/events/BuilderEvent.hpp"
#include "logic/gameflow/Achievement.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/Sprite.hpp"
#include "support/EditorRun.hpp"
#include "widgets/ConnectionAlert.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/components/InputText.hpp"
#include "widgets/components/PushButton.hpp"
#include "widgets/components/TextArea.hpp"

namespace {

using platform::Dynamic;
using platform::display::BitmapData;
using ui::AchievementEditWindow;

// Runs achievement windows on an overlay of the test's own. Replies set with reply() are read by
// answer() on the server's thread, while the events of windows made by open() gather in sent and
// sentData, so a test can compare what went to the server with what the window told its listeners.
class AchievementEditWindowTest : public gridtest::GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    http.fallback([this](const nettest::Request& r) { return answer(r); });
    overlay = std::make_shared<platform::display::Sprite>();
    app_->stage()->addChild(overlay);
    // The shared overlay is pointed at this test's sprite, so that connection alerts land where
    // alerts() counts them.
    RunState::overlay = overlay;
  }
  void TearDown() override {
    // The server outlives this fixture's answers.
    http.fallback([](const nettest::Request&) { return nettest::Response{404, "", {}, false}; });
    GridTest::TearDown();
  }

  // A null record opens the window for a new achievement, one with an id for an edit. Windows
  // opened in one test all report into the same sent list, so tests that reuse it clear it between
  // steps.
  std::shared_ptr<AchievementEditWindow> open(const Dynamic& record = {}) {
    auto window = AchievementEditWindow::create(overlay, 352, 160, record);
    // The listeners capture the fixture and not the window. Holding the window in its own listener
    // would keep it alive, and the test that waits for it to expire would fail.
    for (const char* type : {AchievementEditWindow::CREATE, AchievementEditWindow::UPDATE, ui::PopUp::CLOSE})
      window->addEventListener(type, platform::events::Listener([this](platform::events::Event& e) {
                                 sent.push_back(e.get_type());
                                 // Only a BuilderEvent carries data, so a plain close leaves
                                 // sentData as it was.
                                 if (const auto* b = dynamic_cast<events::BuilderEvent*>(&e)) sentData = b->data;
                               }));
    return window;
  }
  static void fill(AchievementEditWindow& window, const std::string& name, const std::string& info) {
    window.newName->set_text(name);
    window.newInfo->set_text(info);
  }
  // The sprite editor opened from the icon, with a drawing of one colour, closed with its Done.
  static void draw(AchievementEditWindow& window, std::uint32_t color) {
    window.editIcon();
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(window.drawingWindow);
    // The picture is painted in place, and the bitmap must be reached before close(), which
    // empties drawingWindow.
    const auto& bits = window.drawingWindow->image->get_bitmapData();
    bits->fillRect(bits->get_rect(), color);
    window.drawingWindow->close();
  }

  // Requests to a controller, in order, after waiting for `n` of them.
  std::vector<nettest::Request> requestsTo(const std::string& controller, std::size_t n = 0) {
    // Reads the server's list anew at each call, because requests keep arriving while the wait
    // below pumps events.
    const auto matching = [&] {
      std::vector<nettest::Request> out;
      for (const auto& r : http.requests())
        if (r.path.find("/" + controller + "/") != std::string::npos) out.push_back(r);
      return out;
    };
    // With n left at 0 nothing is waited for. A wait that runs out is not reported here, so
    // callers check the size of what they get. The slashes around the controller keep
    // "achievement" from matching /api/asset_image/update_achievement.
    if (n > 0) nettest::pumpUntil([&] { return matching().size() >= n; });
    return matching();
  }
  // A query parameter of the request, decoded; "(none)" when missing.
  static std::string query(const nettest::Request& r, const std::string& field) {
    return editorrun::EditorRun::queryValue(r.target, field).value_or("(none)");
  }
  // Windows are children of the overlay too, so each child is tested by its type. Alerts from
  // earlier steps count as well.
  std::size_t alerts() const {
    std::size_t n = 0;
    for (int i = 0; i < overlay->get_numChildren(); ++i)
      if (std::dynamic_pointer_cast<ui::ConnectionAlert>(overlay->getChildAt(i))) ++n;
    return n;
  }

  // What a path holding `part` answers from now on (default: a method back); a status of 500 fails it.
  void reply(const std::string& part, nettest::Response response) {
    std::lock_guard lock(answersMutex_);
    // A second reply for the same part replaces the first, while other parts stay in force.
    answers_[part] = std::move(response);
  }
  std::shared_ptr<platform::display::Sprite> overlay;
  std::vector<std::string> sent;
  Dynamic sentData;

 private:
  std::mutex answersMutex_;
  std::map<std::string, nettest::Response> answers_;

  nettest::Response answer(const nettest::Request& r) {
    std::lock_guard lock(answersMutex_);  // the server answers on a thread of its own
    // The map is sorted by key and the first part found in the path wins. With both
    // "/achievement/" and "/achievement/create" set, the shorter one sorts first and would answer
    // a create.
    for (const auto& [path, response] : answers_)
      if (r.path.find(path) != std::string::npos) return response;
    // This default has no id in it. That is enough for an update, but a test whose create should
    // succeed must set a reply with an id.
    return nettest::Response{200, "{\"method\":\"ok\"}", {}, false};
  }
};

nettest::Response json(const std::string& body, int status = 200) { return nettest::Response{status, body, {}, false}; }

TEST_F(AchievementEditWindowTest, LaysOutANewOrAnEditedAchievement) {
  const auto fresh = open();
  EXPECT_EQ(fresh->get_width(), 256);
  EXPECT_EQ(fresh->get_height(), 320);
  EXPECT_EQ(fresh->iconBtn->iconPath.value_or(""), logic::gameflow::Achievement::ICON_DEFAULT_URL);
  EXPECT_EQ(fresh->iconBtn->get_x(), 86);
  EXPECT_EQ(fresh->ok->get_label(), "Create");
  EXPECT_EQ(fresh->ok->get_width(), 113);
  EXPECT_EQ(fresh->ok->get_height(), 42);
  EXPECT_EQ(fresh->newName->get_text(), "");
  EXPECT_TRUE(fresh->get_isOpen());

  // An id in the record turns the button into "Update", and icon true takes the picture's path
  // from that id.
  const auto own = open(Dynamic::record({{"id", 12}, {"label", "Gold"}, {"info", "All coins"}, {"icon", true}}));
  EXPECT_EQ(own->iconBtn->iconPath.value_or(""), logic::gameflow::Achievement::achievementIconPath(12));
  EXPECT_EQ(own->ok->get_label(), "Update");
  EXPECT_EQ(own->newName->get_text(), "Gold");
  EXPECT_EQ(own->newInfo->get_text(), "All coins");
  // An id alone does not give a picture of its own: with icon false the default stays. A record
  // without "info" leaves that field empty.
  const auto plain = open(Dynamic::record({{"id", 13}, {"label", "Tin"}, {"icon", false}}));
  EXPECT_EQ(plain->iconBtn->iconPath.value_or(""), logic::gameflow::Achievement::ICON_DEFAULT_URL);
  EXPECT_EQ(plain->newInfo->get_text(), "");
}

TEST_F(AchievementEditWindowTest, SavesOnlyANameAndADescriptionOnce) {
  struct Case {
    const char* name;
    const char* info;
    bool sends;
  };
  // The guard turns away an empty text and a single space in either field, but it does not trim: a
  // name of two spaces is sent.
  const Case cases[] = {{"", "x", false}, {" ", "x", false}, {"x", "", false}, {"x", " ", false}, {"  ", "x", true}};
  std::size_t expected = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.name + "' '" + c.info + "'");
    reply("/achievement/", json("", 500));  // never replied in time to matter: the window waits
    const auto window = open();
    fill(*window, c.name, c.info);
    window->confirm();
    // Must send nothing more, or the number of requests would pass expected.
    window->confirm();  // a second click while the first waits
    if (c.sends) ++expected;
    EXPECT_EQ(window->savePending(), c.sends);
    EXPECT_EQ(window->ok->get_enabled(), !c.sends);
    // Waits for the requests due so far. The count runs on over the cases, as the server's list is
    // not emptied: it stays 0 through the first four and is 1 after the last.
    requestsTo("achievement", expected);
    // Gives a request that should not have been sent time to arrive before the exact count is
    // checked.
    settle();
    EXPECT_EQ(requestsTo("achievement").size(), expected);
  }
}

TEST_F(AchievementEditWindowTest, OneIconEditorAtATime) {
  auto window = open();
  window->editIcon();
  const auto first = window->drawingWindow;
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->allowResize) << "an icon keeps its size";
  window->editIcon();
  // A second call keeps the open editor, so a drawing in progress is not lost to a new one.
  EXPECT_EQ(window->drawingWindow, first);
  first->close();
  EXPECT_FALSE(window->drawingWindow);
  // Closing counts as a new icon even though nothing was drawn here.
  EXPECT_TRUE(window->get_iconDirty());
}

TEST_F(AchievementEditWindowTest, CreatesThenUploadsTheIconDrawnFirst) {
  reply("/achievement/create", json("{\"id\":55}"));
  auto window = open();
  // Drawn before the first save, so there is no id yet to upload the picture under.
  draw(*window, 0xFF20C040);
  // The icon waits for the achievement's id.
  EXPECT_FALSE(EditorSession::current()->openSpriteEdit());
  EXPECT_TRUE(window->get_iconDirty());
  // Pending covers an upload that is still waiting for its id, before any request has gone out.
  EXPECT_TRUE(window->uploadPending());
  EXPECT_EQ(window->iconBtn->icon->get_bitmapData()->getPixel32(3, 3), 0xFF20C040u);
  // Closing the sprite editor must not unlock the grid while the achievement window is still open.
  EXPECT_TRUE(grid->get_modalLock());

  fill(*window, "Gold", "All coins");
  window->confirm();
  const auto saves = requestsTo("achievement", 1);
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].path, "/api/achievement/create/" + std::to_string(kGameId));
  EXPECT_EQ(query(saves[0], "achievement[name]"), "Gold");
  EXPECT_EQ(query(saves[0], "achievement[info]"), "All coins");
  EXPECT_EQ(query(saves[0], "achievement[game_id]"), std::to_string(kGameId));

  // The upload can only follow the create reply, whose id 55 must turn up as the upload's aid
  // below.
  const auto uploads = requestsTo("asset_image", 1);
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].method, "POST");
  EXPECT_EQ(uploads[0].path, "/api/asset_image/update_achievement");
  EXPECT_EQ(query(uploads[0], "asset_image[aid]"), "55");
  // A PNG file starts with the byte 0x89 and the letters PNG, so the body is the encoded picture
  // itself and not a form field.
  EXPECT_EQ(uploads[0].body.substr(0, 4), "\x89PNG");
  EXPECT_EQ(sent, std::vector<std::string>{"create"});
  EXPECT_EQ(sentData.field("id"), Dynamic(55));
  EXPECT_EQ(sentData.field("label"), Dynamic("Gold"));
  EXPECT_EQ(sentData.field("info"), Dynamic("All coins"));
  // The record handed to listeners already says it has an icon, because a drawing was waiting when
  // the save went through.
  EXPECT_EQ(sentData.field("icon"), Dynamic(true));
  EXPECT_FALSE(window->get_parent());

  // The upload goes on after the window has gone.
  const std::weak_ptr<AchievementEditWindow> gone = window;
  window = nullptr;
  frames(1);  // the widgets' pending draws let go
  EXPECT_TRUE(gone.expired());
  // The session owns the running upload, so it can finish without the window. An empty list means
  // that it is done.
  EXPECT_TRUE(nettest::pumpUntil([] { return EditorSession::current()->achievementUploads.empty(); }));
  EXPECT_EQ(alerts(), 0u);
}

TEST_F(AchievementEditWindowTest, ACreateReplyWithoutAWholeIdIsAFailure) {
  // In turn: text, zero, a fraction, no id, an array, a bare number, and 1e12, which is whole but
  // far beyond the 2147483647 of a signed 32-bit integer.
  for (const char* body : {"{\"id\":\"x\"}", "{\"id\":0}", "{\"id\":1.5}", "{}", "[55]", "55", "{\"id\":1e12}"}) {
    SCOPED_TRACE(body);
    reply("/achievement/create", json(body));
    sent.clear();
    // Alerts of earlier rounds stay on the overlay, so each round checks for one more than before.
    const std::size_t before = alerts();
    const auto window = open();
    // A picture is left waiting on purpose: without an id it must never be sent, which the check
    // after the loop confirms.
    draw(*window, 0xFF000000);
    fill(*window, "Gold", "All coins");
    window->confirm();
    EXPECT_TRUE(nettest::pumpUntil([&] { return !window->savePending(); }));
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(alerts(), before + 1);
    EXPECT_FALSE(window->get_parent());
    EXPECT_TRUE(trace.contains("ERROR - the new achievement's reply gives no id of 1 or more"));
  }
  settle();
  EXPECT_TRUE(requestsTo("asset_image").empty());
}

TEST_F(AchievementEditWindowTest, UpdatesTheGamesRecordsInPlace) {
  const Dynamic record = Dynamic::record({{"id", 9}, {"label", "Tin"}, {"info", "One coin"}, {"icon", false}});
  // The list and the test hold the same record object, so a change made in place shows through
  // both. The second entry is there to prove that other achievements stay untouched.
  logic::gameflow::Achievement::achievements = {record, Dynamic::record({{"id", 10}, {"label", "Other"}})};
  const auto window = open(record);
  draw(*window, 0xFF4060FF);  // the achievement has its id: uploaded at once
  const auto uploads = requestsTo("asset_image", 1);
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(query(uploads[0], "asset_image[aid]"), "9");
  EXPECT_TRUE(nettest::pumpUntil([&] { return !window->uploadPending(); }));
  // The mark goes only when the upload has succeeded. After a failed one it stays.
  EXPECT_FALSE(window->get_iconDirty());

  fill(*window, "Bronze", "Two coins");
  window->confirm();
  EXPECT_TRUE(nettest::pumpUntil([&] { return !window->savePending(); }));
  const auto saves = requestsTo("achievement");
  ASSERT_EQ(saves.size(), 1u);
  // The path ends in the game's id, while the achievement's own id travels in the query.
  EXPECT_EQ(saves[0].path, "/api/achievement/update/" + std::to_string(kGameId));
  EXPECT_EQ(query(saves[0], "achievement[id]"), "9");
  EXPECT_EQ(query(saves[0], "achievement[name]"), "Bronze");
  EXPECT_EQ(sent, std::vector<std::string>{"update"});
  EXPECT_EQ(record.field("label"), Dynamic("Bronze"));
  EXPECT_EQ(record.field("info"), Dynamic("Two coins"));
  EXPECT_EQ(logic::gameflow::Achievement::achievements[1].field("label"), Dynamic("Other"));
  EXPECT_FALSE(window->get_parent());
}

TEST_F(AchievementEditWindowTest, ANewerDrawingReplacesOneWaitingButNotOneOnItsWay) {
  // Waiting for the new achievement's id: the later drawing is the icon.
  const auto waiting = open();
  draw(*waiting, 0xFFFF0000);
  // Nothing has been sent yet, so the green drawing simply takes the red one's place, without the
  // message about a pending request.
  draw(*waiting, 0xFF00FF00);
  EXPECT_EQ(waiting->iconBtn->icon->get_bitmapData()->getPixel32(3, 3), 0xFF00FF00u);
  EXPECT_FALSE(trace.contains("wait for pending request..."));

  // Uploading: the later drawing is dropped.
  reply("/asset_image/", json("", 500));
  // This record has an id, so the first drawing is sent at once and is still pending when the
  // second one comes.
  const auto sending = open(Dynamic::record({{"id", 9}, {"label", "Tin"}, {"info", "x"}, {"icon", false}}));
  draw(*sending, 0xFFFF0000);
  draw(*sending, 0xFF00FF00);
  EXPECT_TRUE(trace.contains("wait for pending request..."));
  // The button keeps the red picture that is on its way, so what it shows matches what was sent.
  EXPECT_EQ(sending->iconBtn->icon->get_bitmapData()->getPixel32(3, 3), 0xFFFF0000u);
}

TEST_F(AchievementEditWindowTest, AFailedUploadKeepsTheAchievementAndTheIconToUpload) {
  reply("/achievement/create", json("{\"id\":56}"));
  reply("/asset_image/", json("", 500));
  const auto window = open();
  draw(*window, 0xFFFF0000);
  fill(*window, "Gold", "All coins");
  window->confirm();
  EXPECT_TRUE(nettest::pumpUntil([&] { return !window->savePending(); }));
  // A failed upload leaves the session's list as well, otherwise this wait would never be met.
  EXPECT_TRUE(nettest::pumpUntil([] { return EditorSession::current()->achievementUploads.empty(); }));
  // The achievement itself was saved, so listeners still hear "create". The failure costs one
  // alert and is not tried again.
  EXPECT_EQ(sent, std::vector<std::string>{"create"});
  EXPECT_EQ(requestsTo("asset_image").size(), 1u);
  EXPECT_EQ(alerts(), 1u);
  // Still marked as changed but no longer pending, which tells a failed upload from one in
  // progress.
  EXPECT_TRUE(window->get_iconDirty());
  EXPECT_FALSE(window->uploadPending());
}

TEST_F(AchievementEditWindowTest, FailedRefusedAndCancelledSaves) {
  reply("/achievement/", json("", 500));
  const auto failing = open();
  fill(*failing, "Gold", "All coins");
  failing->confirm();
  EXPECT_TRUE(nettest::pumpUntil([&] { return !failing->savePending(); }));
  EXPECT_EQ(alerts(), 1u);
  EXPECT_FALSE(failing->get_parent());
  // A failed save removes the window without any event: "close" is listened for too and must not
  // come.
  EXPECT_TRUE(sent.empty());

  // Without the right to save, confirm() acts like a cancel: it closes at once and sends nothing.
  core::Perms::perms = 0;
  const auto refused = open();
  fill(*refused, "Gold", "All coins");
  refused->confirm();
  EXPECT_EQ(sent, std::vector<std::string>{"close"});
  EXPECT_FALSE(refused->get_parent());
  // The permissions are static and outlive this window, so they are put back for the steps that
  // follow.
  core::Perms::perms = core::Perms::PERM_SAVE;

  sent.clear();
  const auto cancelled = open();
  cancelled->onCancel();
  EXPECT_EQ(sent, std::vector<std::string>{"close"});
  EXPECT_FALSE(cancelled->get_parent());
  settle();
  // The one request is that of the failed save. The refused and the cancelled window sent none.
  EXPECT_EQ(requestsTo("achievement").size(), 1u);
}

}  // namespace
