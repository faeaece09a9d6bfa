// The Achievement panel on a real block in the real pop-up over a loaded level, against a local web service:
// the game's list asked once and shared, sorted by name; the achievement window for a new achievement over the
// dimmed stage, its create chosen and granted; a confirmed delete, which alone takes the achievement from the
// block when the server made it; the preview of the game's achievement window; and replies that are no list.
#include <string>
#include <vector>

#include "base/events/BuilderEvent.hpp"
#include "editor/edits/AchievementEdits.hpp"
#include "editor/panels/AchievementProperties.hpp"
#include "editor/panels/WebPanelFixture.hpp"
#include "editor/pickers/AchievementEditWindow.hpp"
#include "hud/AchievementWindow.hpp"
#include "logic/gameflow/Achievement.hpp"
#include "platform/display/Stage.hpp"
#include "platform/dynamic/Json.hpp"
#include "widgets/components/InputText.hpp"
#include "widgets/components/PushButton.hpp"
#include "widgets/components/TextArea.hpp"

namespace achievement_panels_test {

using logic::gameflow::Achievement;
using platform::Dynamic;
using ui::AchievementEditWindow;
using ui::nodeproperties::AchievementProperties;

// The names are out of order, and two differ in case alone. A sort that ignores case must put beta
// (31) last, but leaves the order of Alpha (32) and alpha (33) open.
constexpr const char* kThree = R"([{"name":"beta","info":"b","icon":false,"id":31},)"
                               R"({"name":"Alpha","info":"A","icon":true,"id":32},)"
                               R"({"name":"alpha","info":"a","icon":false,"id":33}])";

class AchievementPanels : public web_panel_fixture::WebPanelTest {
 protected:
  // Builds a block whose record holds nothing but the achievement id. The result is null when the
  // block is of another type, and 0 stands for a block that grants nothing.
  std::shared_ptr<Achievement> achievement(std::int32_t aid = 0) {
    return std::dynamic_pointer_cast<Achievement>(block("logic.gameflow.Achievement", Dynamic::record({{"aid", aid}})));
  }
  // Opened, with the game's list in (when it is asked for).
  std::shared_ptr<AchievementProperties> openListed(const logic::NodePtr& node) {
    // Waits until the panel has let go of its fetchClient, which happens for a good reply and a
    // bad one alike. With no request under way the wait ends at once. A panel that failed to open
    // comes back null, so callers assert on it before use.
    auto panel = open<AchievementProperties>(node);
    if (panel) nettest::pumpUntil([&] { return !panel->fetchClient; });
    return panel;
  }
  static std::int32_t aidOf(const Achievement& b) { return b.get_aid().toInt(); }
  // Gives the label of the picker's selection, or "none" when nothing is selected. Test data must
  // therefore not name an achievement "none".
  static std::string chosen(const AchievementProperties& panel) {
    const Dynamic item = panel.achievementPicker->get_selectedItem();
    return item.isNull() ? "none" : item.field("label").toText();
  }
  // Searches the overlay's children, since the window hangs there and not inside the panel. Null
  // means no such window is up, which the tests also use to wait for its closing.
  std::shared_ptr<AchievementEditWindow> editWindow() const {
    for (int i = 0; i < RunState::overlay->get_numChildren(); ++i)
      if (auto w = std::dynamic_pointer_cast<AchievementEditWindow>(RunState::overlay->getChildAt(i))) return w;
    return nullptr;
  }
  // The picker's item with that caption, chosen.
  static void pick(AchievementProperties& panel, const std::string& label) {
    // The list is dropped open first, so that the captions read next and the index set at the end
    // belong to the same open list.
    drop(panel.achievementPicker);
    const auto items = captions(*panel.achievementPicker);
    const auto at = std::find(items.begin(), items.end(), label);
    // A fatal assertion leaves this helper alone, not the test that called it. It keeps an index
    // past the end from being set when the caption is missing. The comparison respects case, so
    // "Alpha" and "alpha" are different entries.
    ASSERT_NE(at, items.end()) << label;
    panel.achievementPicker->get_list()->set_selectedIndex(static_cast<std::int32_t>(at - items.begin()));
  }
};

TEST_F(AchievementPanels, TheFirstPanelAsksForTheGamesListSortedByNameAndLaterOnesShareIt) {
  reply("/achievement/for_game", json(kThree));
  // Id 33 is the lower-case alpha. Expecting "alpha" and not "Alpha" below proves that the
  // selection is matched by id, because the two names are equal once case is ignored.
  const auto b = achievement(33);
  // Plain open is used here because openListed would pump until the reply is in, and the picker's
  // disabled state before that could not be seen.
  const auto panel = open<AchievementProperties>(b);
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->helpLink.value_or(""), "Achievement");
  EXPECT_FALSE(panel->achievementPicker->get_enabled()) << "until the list is in";
  const auto asked = requestsTo("/achievement/for_game", 1);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].method, "GET");
  EXPECT_EQ(asked[0].path, "/api/achievement/for_game/" + std::to_string(kGameId));
  EXPECT_EQ(query(asked[0], "achievement[game_id]"), std::to_string(kGameId));
  nettest::pumpUntil([&] { return !panel->fetchClient; });
  EXPECT_TRUE(panel->achievementPicker->get_enabled());
  EXPECT_EQ(chosen(*panel), "alpha");
  EXPECT_TRUE(panel->editBtn->get_enabled());
  EXPECT_TRUE(panel->deleteBtn->get_enabled());
  drop(panel->achievementPicker);
  const auto listed = captions(*panel->achievementPicker);
  // Three achievements and the closing "New Achievement" entry make four.
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(listed[2], "beta");
  EXPECT_EQ(listed[3], "New Achievement");
  // Both orders pass, as the names tie when case is ignored and the test does not fix how a tie is
  // settled.
  EXPECT_TRUE((listed[0] == "Alpha" && listed[1] == "alpha") || (listed[0] == "alpha" && listed[1] == "Alpha"));
  // The achievement window previews the block's own in full.
  EXPECT_TRUE(Achievement::achievementWin->get_isOpen());
  EXPECT_EQ(Achievement::achievementWin->titleText, "alpha");
  ok();
  EXPECT_FALSE(Achievement::achievementWin->get_isOpen());
  EXPECT_TRUE(Achievement::achievementWin->get_buttonMode()) << "the hand cursor stays";

  // A block granting none opens with nothing chosen and Edit and Delete off, asking nothing more.
  const auto other = openListed(achievement(0));
  ASSERT_TRUE(other);
  // The count covers the whole test, so it stays at the first panel's one request if the second
  // panel takes the shared list.
  EXPECT_EQ(requestsTo("/achievement/for_game").size(), 1u);
  EXPECT_EQ(chosen(*other), "none");
  EXPECT_FALSE(other->editBtn->get_enabled());
  EXPECT_FALSE(other->deleteBtn->get_enabled());
  ok();
  EXPECT_TRUE(records().empty()) << "opened and closed: nothing written";
}

// An empty shared list cannot be told from one not yet fetched, so it does not stop the next panel
// from asking. The request count grows with the openings: 1 after the first, 2 after the second.
TEST_F(AchievementPanels, AGameWithoutAchievementsAsksAgainAtEveryOpening) {
  reply("/achievement/for_game", json("[]"));
  for (std::size_t n = 1; n <= 2; ++n) {
    const auto panel = openListed(achievement());
    ASSERT_TRUE(panel);
    EXPECT_EQ(requestsTo("/achievement/for_game").size(), n);
    EXPECT_TRUE(panel->achievementPicker->get_enabled());
    drop(panel->achievementPicker);
    // The entry for a new achievement is offered even with an empty list, otherwise a game could
    // never get its first one from here.
    EXPECT_EQ(captions(*panel->achievementPicker), std::vector<std::string>{"New Achievement"});
    panel->achievementPicker->removeList();
    ok();
  }
}

TEST_F(AchievementPanels, NewAchievementOpensTheWindowCentredOverTheDimmingAndCreateChoosesAndGrantsIt) {
  reply("/achievement/for_game", json(kThree));
  reply("/achievement/create", json("{\"id\":6401}"));
  // The window position checked below depends on this stage size. Centred at x 352 and y 160, the
  // window takes 960 - 2 * 352 = 256 by 640 - 2 * 160 = 320. Another stage size would need other
  // numbers.
  ASSERT_EQ(RunState::WIDTH, 960);
  ASSERT_EQ(RunState::HEIGHT, 640);
  const auto b = achievement(31);
  const auto panel = openListed(b);
  ASSERT_TRUE(panel);

  // Cancelled: Edit and Delete come back and the dimming goes.
  pick(*panel, "New Achievement");
  auto window = editWindow();
  ASSERT_TRUE(window);
  EXPECT_EQ(window->get_x(), 352);
  EXPECT_EQ(window->get_y(), 160);
  ASSERT_TRUE(panel->modalBg);
  EXPECT_EQ(panel->modalBg->get_parent(), RunState::overlay);
  // Children with a lower index are drawn first, so the dimming has to come before the window or
  // it would cover it.
  EXPECT_LT(RunState::overlay->getChildIndex(panel->modalBg), RunState::overlay->getChildIndex(window)) << "under the window";
  EXPECT_DOUBLE_EQ(panel->modalBg->get_alpha(), 0.7);
  EXPECT_EQ(panel->modalBg->get_width(), 960);
  EXPECT_EQ(panel->modalBg->get_height(), 640);
  EXPECT_FALSE(panel->editBtn->get_enabled());
  EXPECT_FALSE(panel->deleteBtn->get_enabled());
  window->onCancel();
  EXPECT_FALSE(panel->modalBg);
  EXPECT_TRUE(panel->editBtn->get_enabled());
  EXPECT_TRUE(panel->deleteBtn->get_enabled());
  // Picking the "New Achievement" entry must not touch the block by itself. The id changes once
  // the server has answered a create, so after a cancel it is still 31.
  EXPECT_EQ(aidOf(*b), 31);

  // The same entry is picked a second time, which shows that a cancel leaves it ready to open the
  // window again.
  pick(*panel, "New Achievement");
  window = editWindow();
  ASSERT_TRUE(window);
  window->newName->set_text("Gold");
  window->newInfo->set_text("All coins");
  window->confirm();
  const auto created = requestsTo("/achievement/create", 1);
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].path, "/api/achievement/create/" + std::to_string(kGameId));
  EXPECT_EQ(query(created[0], "achievement[name]"), "Gold");
  EXPECT_EQ(query(created[0], "achievement[info]"), "All coins");
  EXPECT_EQ(query(created[0], "achievement[game_id]"), std::to_string(kGameId));
  // The new id comes from the server's reply, so the block's own id is what to wait for. The
  // picker, the dimming and the shared list are checked after that.
  nettest::pumpUntil([&] { return aidOf(*b) == 6401; });
  EXPECT_EQ(aidOf(*b), 6401) << "granted";
  EXPECT_EQ(chosen(*panel), "Gold");
  EXPECT_FALSE(panel->modalBg);
  EXPECT_FALSE(editWindow());
  ASSERT_EQ(Achievement::achievements.size(), 4u);
  EXPECT_EQ(Achievement::achievements[2].field("label").toText(), "beta");
  // The order is the two alphas, beta, Gold. A plain byte comparison puts capitals before small
  // letters and would give Alpha, Gold, alpha, beta, with Gold at index 1.
  EXPECT_EQ(Achievement::achievements[3].field("label").toText(), "Gold") << "sorted in, case aside";
  ok();
  // The block already held 6401 before OK, yet the whole visit leaves a single record, and that
  // record carries the new id.
  ASSERT_EQ(records().size(), 1u);
  EXPECT_EQ(records()[0].field("nodes").at(0).field("aid").toInt(), 6401);
}

TEST_F(AchievementPanels, EditOpensTheChosenRecordAndItsUpdateIsListedAgain) {
  reply("/achievement/for_game", json(kThree));
  const auto b = achievement(31);
  const auto panel = openListed(b);
  ASSERT_TRUE(panel);
  click(panel->editBtn);
  const auto window = editWindow();
  ASSERT_TRUE(window);
  EXPECT_EQ(window->newName->get_text(), "beta");
  EXPECT_EQ(window->ok->get_label(), "Update");
  EXPECT_TRUE(panel->modalBg);
  window->newName->set_text("Zeta");
  window->confirm();
  // The window closes when the update is through, so its absence marks the end of the request.
  nettest::pumpUntil([&] { return !editWindow(); });
  EXPECT_FALSE(panel->modalBg);
  EXPECT_TRUE(panel->editBtn->get_enabled());
  // The renamed record moves from beta's place to its sorted one. Zeta follows both alphas and so
  // ends up last.
  EXPECT_EQ(Achievement::achievements.back().field("label").toText(), "Zeta");
  EXPECT_EQ(chosen(*panel), "Zeta");
  // A rename changes the listed record and not its id, so the block goes on granting 31.
  EXPECT_EQ(aidOf(*b), 31);
  ok();
}

TEST_F(AchievementPanels, OnlyADeleteTheServerMadeTakesTheAchievementFromTheBlock) {
  reply("/achievement/for_game", json(kThree));
  const auto b = achievement(32);
  const auto panel = openListed(b);
  ASSERT_TRUE(panel);

  // A second press closes the first confirmation before the next comes.
  click(panel->deleteBtn);
  // The pointer is kept because the second press replaces confirmPop, and the closed first
  // confirmation could not be examined through the panel any more.
  const auto first = panel->confirmPop;
  ASSERT_TRUE(first);
  EXPECT_EQ(first->get_message(), "Completely delete Achievement?");
  click(panel->deleteBtn);
  EXPECT_FALSE(first->isOpen);
  ASSERT_EQ(confirmations().size(), 1u);

  // Failed: the block keeps its achievement, the list and the picker theirs.
  reply("/achievement/delete", json("", 500));
  click(panel->confirmPop->confirmButton);
  // While the delete is on its way the picker and Delete are off, so neither another choice nor a
  // second delete can cross it. Both come back after the failure.
  EXPECT_FALSE(panel->achievementPicker->get_enabled());
  EXPECT_FALSE(panel->deleteBtn->get_enabled());
  auto deletes = requestsTo("/achievement/delete", 1);
  ASSERT_EQ(deletes.size(), 1u);
  EXPECT_EQ(deletes[0].method, "GET");
  EXPECT_EQ(deletes[0].path, "/api/achievement/delete/32");
  // deleteClient is cleared after failure and success alike, so the same wait serves both halves
  // of this test. The outcome is read from the block and the list.
  nettest::pumpUntil([&] { return !panel->deleteClient; });
  EXPECT_TRUE(trace.contains("ERROR! Achievement update failed."));
  EXPECT_EQ(aidOf(*b), 32);
  EXPECT_EQ(Achievement::achievements.size(), 3u);
  EXPECT_EQ(chosen(*panel), "Alpha");
  EXPECT_TRUE(panel->achievementPicker->get_enabled());
  EXPECT_TRUE(panel->deleteBtn->get_enabled());

  reply("/achievement/delete", json("{\"method\":\"delete\"}"));
  click(panel->deleteBtn);
  click(panel->confirmPop->confirmButton);
  // The failed request counts too, which makes this one the second.
  ASSERT_EQ(requestsTo("/achievement/delete", 2).size(), 2u);
  nettest::pumpUntil([&] { return !panel->deleteClient; });
  EXPECT_EQ(aidOf(*b), 0);
  EXPECT_EQ(chosen(*panel), "none");
  ASSERT_EQ(Achievement::achievements.size(), 2u);
  for (const auto& record : Achievement::achievements) EXPECT_NE(record.field("id").toInt(), 32);
  drop(panel->achievementPicker);
  // Two achievements are left, and the entry for a new one makes three.
  EXPECT_EQ(captions(*panel->achievementPicker).size(), 3u);
  panel->achievementPicker->removeList();
  ok();
  ASSERT_EQ(records().size(), 1u);
}

TEST_F(AchievementPanels, DeletingTheBlockFromThePopUpTakesDownTheEditWindowTheDimmingAndThePreview) {
  reply("/achievement/for_game", json(kThree));
  const auto panel = openListed(achievement(31));
  ASSERT_TRUE(panel);
  click(panel->deleteBtn);
  const auto confirmation = panel->confirmPop;
  click(panel->editBtn);
  ASSERT_TRUE(editWindow());
  // Held here so that its parent can still be checked once the panel is taken down.
  const auto dimming = panel->modalBg;
  ASSERT_TRUE(dimming);
  // This is the pop-up's own button, which deletes the block. The panel's deleteBtn, pressed
  // above, asks to delete the achievement on the server.
  click(props()->deleteBtn);
  EXPECT_FALSE(editWindow());
  EXPECT_FALSE(dimming->get_parent());
  EXPECT_FALSE(confirmation->isOpen) << "no delete can reach a block that is gone";
  EXPECT_FALSE(Achievement::achievementWin->get_isOpen());
}

TEST_F(AchievementPanels, LivePlayShowsNoPreviewButAThemeStillShowsTheWindow) {
  reply("/achievement/for_game", json(kThree));
  // Set before the panel opens, because opening is what would show the preview.
  RunState::live = true;
  const auto b = achievement(31);
  const auto panel = openListed(b);
  ASSERT_TRUE(panel);
  EXPECT_FALSE(Achievement::achievementWin->get_isOpen());
  EXPECT_TRUE(panel->achievementPicker->get_enabled());
  EXPECT_TRUE(panel->editBtn->get_enabled());
  // Entry 12 is Slime. Choosing a theme opens the window even in live play, where opening the
  // panel did not.
  choose(panel->themePicker, 12);
  EXPECT_EQ(b->get_theme().value_or(""), "Slime");
  EXPECT_TRUE(Achievement::achievementWin->get_isOpen());
  ok();
}

TEST_F(AchievementPanels, ThePreviewDroppedStoresItsPlaceRoundedHalvesUp) {
  reply("/achievement/for_game", json("[]"));
  const auto b = achievement();
  const auto panel = openListed(b);
  ASSERT_TRUE(panel);
  const auto& window = Achievement::achievementWin;
  // The drag is played in three steps: press on the window, move it by setting its place, release
  // on the stage. The place is stored at the release.
  mouse(window, platform::events::MouseEvent::MOUSE_DOWN);
  window->set_x(100.5);
  window->set_y(20.4);
  app_->stage()->dispatchEvent(std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::MOUSE_UP, true));
  // 100.5 becomes 101, where rounding halves to even would give 100, and 20.4 becomes 20.
  EXPECT_EQ(b->get_xPos(), Dynamic(101));
  EXPECT_EQ(b->get_yPos(), Dynamic(20));
  ok();
}

TEST_F(AchievementPanels, ListRepliesThatAreNoListOfAchievementsAreTracedAndChangeNothing) {
  // Builds 100000 valid records, a1 with id 1 up to a100000, far beyond the 1000 that are kept.
  std::string many = "[";
  for (int i = 1; i <= 100000; ++i)
    many += (i > 1 ? "," : "") + std::string(R"({"name":"a)") + std::to_string(i) + R"(","info":"","icon":false,"id":)" +
            std::to_string(i) + "}";
  many += "]";
  struct Case {
    std::string body;
    const char* traced;
    bool enabled;
    std::size_t listed;
  };
  // The first two replies are refused whole: the list stays empty and the picker off. The third
  // loses seven entries: a number, a string, a name that is an object, the ids "12", 2.5 and 0,
  // and the icon "yes". "kept" stays, though its info is null and its icon absent. The fourth is
  // cut to 1000.
  const Case cases[] = {
      {"<html>oops</html>", "ERROR! Achievement update failed.", false, 0},
      {R"({"achievements":[]})", "the game's achievements are no list", false, 0},
      {R"([7,"x",{"name":{}},{"name":"n","id":"12"},{"name":"n","id":2.5},{"name":"n","id":0},)"
       R"({"name":"n","id":4,"icon":"yes"},{"name":"kept","info":null,"id":5}])",
       "7 of the game's achievements are left out", true, 1},
      {many, "the first 1000 are kept", true, 1000},
  };
  for (const auto& c : cases) {
    // Shortened because the last body runs to megabytes and would swamp a failure message.
    SCOPED_TRACE(c.body.substr(0, 80));
    // The list is shared between panels, so entries left by an earlier case would keep the next
    // panel from asking, and its reply would go untested.
    Achievement::achievements.clear();
    reply("/achievement/for_game", json(c.body));
    const auto b = achievement(5);
    const std::string before = platform::dynamic::Json::stringify(b->data());
    trace.clear();
    const auto panel = openListed(b);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(trace.contains(c.traced)) << c.traced;
    EXPECT_EQ(panel->achievementPicker->get_enabled(), c.enabled);
    EXPECT_EQ(Achievement::achievements.size(), c.listed);
    // Records are compared with the count just before OK, as the cases run in one test and share
    // them.
    const auto kept = records().size();
    ok();
    EXPECT_EQ(records().size(), kept) << "nothing written unasked";
    EXPECT_EQ(platform::dynamic::Json::stringify(b->data()), before);
  }
}

TEST_F(AchievementPanels, SavedSettingsThatAreNoIdOrThemeOpenOnNothingChosenAndStayUnlessChanged) {
  reply("/achievement/for_game", json(kThree));
  struct Case {
    const char* record;
    const char* traced;
    const char* theme;
  };
  // "abc" is no number, and 1e12 does not fit a 32-bit id. The third case looks for the message
  // about its unknown theme. Id 99 is well formed but not among 31 to 33, so nothing is chosen
  // there either. A record without a theme shows Zembrix.
  const Case cases[] = {
      {R"({"aid":"abc"})", "is no achievement id", "Zembrix"},
      {R"({"aid":1e12})", "is no achievement id", "Zembrix"},
      {R"({"aid":-3.5,"theme":"Plaid"})", R"(theme "Plaid" is none of the themes)", "none"},
      {R"({"aid":99,"theme":"Oil"})", "", "Oil"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    // The records are parsed from text because the achievement helper takes a 32-bit integer and
    // could not carry a string, a fraction or 1e12.
    const auto b = std::dynamic_pointer_cast<Achievement>(block("logic.gameflow.Achievement", *platform::dynamic::Json::parse(c.record)));
    const std::string before = platform::dynamic::Json::stringify(b->data());
    trace.clear();
    const auto panel = openListed(b);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(trace.contains(c.traced)) << c.traced;
    EXPECT_EQ(chosen(*panel), "none");
    EXPECT_FALSE(panel->editBtn->get_enabled());
    EXPECT_EQ(panel->describeRows().back(), std::string("row: kind:choice field:themePicker value:") + c.theme);
    const auto kept = records().size();
    ok();
    EXPECT_EQ(records().size(), kept) << "opened and closed: nothing written";
    EXPECT_EQ(platform::dynamic::Json::stringify(b->data()), before);
  }
}

}  // namespace achievement_panels_test
