// The game settings window and the levels window on a loaded level, their requests answered by a local web
// service: what the forms show, what each control writes through, what OK sends, and how a failed or refused
// save leaves them.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/events/LevelSaveEvent.hpp"
#include "editor/content/LevelsWindow.hpp"
#include "editor/content/SettingsWindow.hpp"
#include "editor/level/GridFixture.hpp"
#include "editor/shell/Tutorial.hpp"
#include "game/LoadingScreen.hpp"
#include "model/User.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Clock.hpp"
#include "platform/tween/Tween.hpp"
#include "sim/NapeSim.hpp"
#include "support/EditorRun.hpp"
#include "support/PageText.hpp"
#include "support/TestPageBridge.hpp"
#include "util/Profiler.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/ConnectionAlert.hpp"
#include "widgets/ConfirmWindow.hpp"
#include "widgets/CustomButton.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/ToolTip.hpp"
#include "widgets/components/CheckBox.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/HUISlider.hpp"
#include "widgets/components/InputText.hpp"
#include "widgets/components/NumericStepper.hpp"
#include "widgets/components/PushButton.hpp"

namespace {

using platform::Dynamic;
using platform::events::Event;
using ui::LevelsWindow;
using ui::SettingsWindow;

// The user differs from the author, so a test that changes nothing sees the windows as a user who
// did not make the game. Tests of the author's view set the user id to kAuthor before opening a
// window.
constexpr std::int32_t kUser = 41;
constexpr std::int32_t kAuthor = 40;
// The number also stands in the update and delete addresses routed in SetUp, so they have to
// change together.
constexpr std::int32_t kCavernId = 4;

// Gives both windows a game with two levels, Meadow and Cavern, and a local service that answers
// their requests. A test changes an answer through the status and bodies maps, then works the
// widgets directly and reads back what was sent.
class ContentTest : public gridtest::GridTest {
 protected:
  void SetUp() override {
    // The base comes first: the world, the level, the application and the local service used below
    // are set up there.
    GridTest::SetUp();
    page = pagetest::TestPageBridge::install();
    // Alerts and confirmations appear on this sprite, and alerts() counts on it, so each test gets
    // its own.
    overlay = std::make_shared<platform::display::Sprite>();
    app_->stage()->addChild(overlay);
    RunState::overlay = overlay;
    model::User::id = kUser;
    world->authorId = kAuthor;
    world->set_name("Copy of MOBRA");
    world->gravityY = 12;
    world->set_viewWidth(650);  // 20.3 cells
    world->set_viewHeight(288);
    world->set_maxPlayers(1);
    level->set_name("Meadow");
    level->ordinal = 1;
    // The ordinals 1 and 2 follow the order of the list. The reorder tests rely on this start to
    // tell a swap from an order put back.
    cavern = game::Level::create(Dynamic::record({{"id", kCavernId}, {"name", "Cavern"}, {"ordinal", 2}}));
    world->levels = {level, cavern};
    for (const char* path : {"/api/game/update/7", "/api/level/swap_ords", "/api/level/new", "/api/level/update/3",
                             "/api/level/update/4", "/api/level/delete/4"})
      http.route(path, [this, path](const nettest::Request&) {
        // Both maps are looked up when a request arrives and not when the route is made, so a test
        // may change or erase an entry between two requests.
        const auto it = status.find(path);
        return nettest::Response{it == status.end() ? 200 : it->second, reply(path), {}, false};
      });
  }
  // A body set by the test wins. Otherwise a new level gets id 90 and an update answers with the
  // id at the end of its address, so "/api/level/update/3" gives {"id":3}.
  std::string reply(const std::string& path) const {
    if (const auto it = bodies.find(path); it != bodies.end()) return it->second;
    if (path == "/api/level/new") return "{\"id\":90}";
    if (path.starts_with("/api/level/update/")) return "{\"id\":" + path.substr(path.find_last_of('/') + 1) + "}";
    return "{\"method\":\"ok\"}";
  }

  // The requests to a path so far, after waiting for `n` of them.
  std::vector<nettest::Request> sent(const std::string& path, std::size_t n = 0) {
    if (n > 0) nettest::pumpUntil([&] { return std::size_t(http.count(path)) >= n; });
    settle();
    std::vector<nettest::Request> out;
    for (const auto& r : http.requests())
      if (r.path == path) out.push_back(r);
    return out;
  }
  // The marker keeps a parameter that was not sent apart from one that was sent empty.
  static std::string query(const nettest::Request& r, const std::string& name) {
    return editorrun::EditorRun::queryValue(r.target, name).value_or("<none>");
  }
  // A widget's "change" as the user's edit sends it.
  static void changed(const std::shared_ptr<platform::events::EventDispatcher>& widget) {
    widget->dispatchEvent(std::make_shared<Event>(Event::CHANGE));
  }
  static void click(const std::shared_ptr<platform::events::EventDispatcher>& button) {
    button->dispatchEvent(std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::CLICK));
  }
  // Looks at the overlay's direct children. Alerts stay there after a failure, so a test with
  // several failures expects a growing number.
  std::size_t alerts() const {
    std::size_t n = 0;
    for (int i = 0; i < overlay->get_numChildren(); ++i)
      if (std::dynamic_pointer_cast<ui::ConnectionAlert>(overlay->getChildAt(i))) ++n;
    return n;
  }

  // Whether a bitmap label with the text is anywhere below the container.
  static bool hasLabel(const platform::display::DisplayObjectContainer& box, const std::string& text) {
    for (int i = 0; i < box.get_numChildren(); ++i) {
      const auto child = box.getChildAt(i);
      if (const auto label = std::dynamic_pointer_cast<ui::BitmapLabel>(child); label && label->get_text() == text)
        return true;
      if (const auto inner = std::dynamic_pointer_cast<platform::display::DisplayObjectContainer>(child))
        if (hasLabel(*inner, text)) return true;
    }
    return false;
  }

  std::shared_ptr<SettingsWindow> openSettings() { return SettingsWindow::create(grid, 0, 0); }
  std::shared_ptr<LevelsWindow> openLevels() { return LevelsWindow::create(grid, 0, 0); }

  std::shared_ptr<pagetest::TestPageBridge> page;
  std::shared_ptr<platform::display::Sprite> overlay;
  std::shared_ptr<game::Level> cavern;
  std::map<std::string, int> status;  // by path; 200 when not given
  std::map<std::string, std::string> bodies;  // by path; the default reply when not given
};

// --- the settings window ---

TEST_F(ContentTest, SettingsShowTheGameAndOkSendsOneUpdateThenTheTitleAndClosesOnTheReply) {
  const auto window = openSettings();
  ASSERT_TRUE(window->populated()) << "a solo game shows its form at once";
  EXPECT_EQ(window->get_width(), 331);
  EXPECT_EQ(window->get_height(), 370);
  EXPECT_EQ(window->gameName->get_text(), "Copy of MOBRA");
  EXPECT_EQ(window->gravityY->get_value(), 12);
  EXPECT_EQ(window->gameWidth->get_value(), 20) << "650 pixels are 20.3 cells";
  // 288 pixels divided by cells of 32 give exactly 9.
  EXPECT_EQ(window->gameHeight->get_value(), 9);
  EXPECT_EQ(window->maxPlayers->get_value(), 1);
  EXPECT_FALSE(window->devTeamPicker) << "not the author";

  // Setting the value and then stepping it leaves a fraction in the control, which shows that the
  // world and the request take it differently.
  window->gravityY->set_value(47.7);
  window->gravityY->increment();  // 48.7: the world keeps the whole part, the save the value
  EXPECT_EQ(world->gravityY, 48);
  EXPECT_EQ(world->gravityX, 0);
  EXPECT_TRUE(window->dirty);
  window->confirm();
  const auto update = sent("/api/game/update/7", 1);
  ASSERT_EQ(update.size(), 1u);
  // Width and height go out in cells, with gridSize beside them, and not as the pixels that the
  // world holds.
  const std::pair<const char*, const char*> fields[] = {
      {"gravityX", "0"}, {"gravityY", "48.7"}, {"privacy", "0"}, {"width", "20"}, {"height", "9"},
      {"dev_team_id", "0"}, {"name", "Copy of MOBRA"}, {"gridSize", "32"}, {"max_players", "1"}};
  for (const auto& [name, value] : fields) EXPECT_EQ(query(update[0], std::string("game[") + name + "]"), value) << name;
  // The drag is a static value of the simulation, so the expected text is made from its current
  // value and not written out.
  EXPECT_EQ(query(update[0], "game[drag]"), platform::system::num::numberToString(sim::NapeSim::get_drag()));
  std::vector<std::string> titles;
  for (const auto& call : page->calls)
    if (call.name == "updateTitle") titles.push_back(call.args.at(0).asText());
  EXPECT_EQ(titles, std::vector<std::string>{"Copy of MOBRA"});
  EXPECT_FALSE(window->get_parent()) << "closed by the reply";

  // The window is already closed but the shared pointer still holds it. The call must return early
  // and leave the number of requests at one.
  window->confirm();
  EXPECT_TRUE(trace.contains("already closing settings, return"));
  EXPECT_EQ(sent("/api/game/update/7").size(), 1u);
}

// Two ways to skip the request: nothing marked the window as changed, or the user may not save. In
// both, OK still closes the window at once, without waiting for a reply.
TEST_F(ContentTest, SettingsWithoutChangesOrWithoutTheRightSendNothingAndClose) {
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "changed, no right" : "unchanged");
    core::Perms::perms = changed ? 0 : core::Perms::PERM_SAVE;
    const auto window = openSettings();
    // The text is set without a change event, so the window stays unmarked; OK reads the field
    // itself, which is how the new name still reaches the world.
    window->gameName->set_text("Renamed");
    if (changed) {
      // Stepping the control reaches the world before OK is pressed, and the missing right to save
      // does not hold it back.
      window->maxPlayers->increment();
      EXPECT_EQ(world->get_maxPlayers(), 2) << "applied at once all the same";
    }
    window->confirm();
    EXPECT_TRUE(trace.contains(changed ? "no permission to update game, skipping..." : "Nothings to save, skip"));
    EXPECT_EQ(world->get_name(), "Renamed") << "the name reaches the world either way";
    EXPECT_FALSE(window->get_parent());
  }
  EXPECT_TRUE(sent("/api/game/update/7").empty());
}

// A failed request or a reply that is no JSON: the alert, the window open, and OK sends the changes again.
TEST_F(ContentTest, AFailedSettingsSaveAlertsAndOkSendsTheChangesAgain) {
  const std::string path = "/api/game/update/7";
  // Both counters run across the cases. Each case sends two requests, one that fails and one that
  // succeeds, and leaves one alert, so the second case ends with four requests and two alerts.
  std::size_t n = 0, failures = 0;
  for (const auto& [code, body] : {std::pair<int, const char*>{500, "{}"}, {200, "no json"}}) {
    SCOPED_TRACE(body);
    status[path] = code;
    bodies[path] = body;
    const auto window = openSettings();
    window->gravityY->increment();
    window->confirm();
    sent(path, ++n);
    ++failures;
    // The request is counted when it reaches the service, which is before the window has handled
    // the reply, so the alert needs a wait of its own.
    nettest::pumpUntil([&] { return alerts() == failures; });
    EXPECT_EQ(alerts(), failures);
    EXPECT_TRUE(window->get_parent()) << "stays open after a failure";
    // Both flags matter for the next OK: without the mark there would be nothing to save, and with
    // `closing` still set the window would take itself as already closing.
    EXPECT_TRUE(window->dirty);
    EXPECT_FALSE(window->closing);

    status.erase(path);
    bodies.erase(path);
    window->confirm();
    const auto updates = sent(path, ++n);
    ASSERT_EQ(updates.size(), n);
    // Gravity starts at 12 and goes up by one in each window, so the repeated saves carry 13 and
    // then 14.
    EXPECT_EQ(query(updates.back(), "game[gravityY]"), std::to_string(world->gravityY));
    nettest::pumpUntil([&] { return !window->get_parent(); });
    EXPECT_FALSE(window->get_parent());
  }
}

// The row has three forms: a picker for the author, a label for a member who may save, and a
// disabled box for anyone else. The author's picker is also tried with an empty list of teams,
// which leaves it disabled.
TEST_F(ContentTest, TheTeamEditingRowFollowsTheUsersRole) {
  struct Case {
    const char* name;
    std::int32_t user;
    bool canSave;
    Dynamic teams;
    std::vector<std::string> items;  // the author's picker
    bool pickerEnabled;
  };
  const Dynamic twoTeams = Dynamic::list({Dynamic::record({{"name", "Red"}, {"id", 5}}),
                                          Dynamic::record({{"name", "Blue"}, {"id", 6}})});
  const Case cases[] = {
      {"author without teams", kAuthor, true, Dynamic::list(), {}, false},
      {"author with teams", kAuthor, true, twoTeams, {"No Team Access", "Red", "Blue"}, true},
      {"member", kUser, true, Dynamic(), {}, false},
      {"neither", kUser, false, Dynamic(), {}, false},
  };
  // With no team set the form comes at once, so no wait is needed, and the picker's button reads
  // "No Team Access".
  world->set_devTeamId(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The role is set before the window opens, because the row is read straight after opening,
    // with nothing in between to refresh it.
    model::User::id = c.user;
    model::User::teams = c.teams;
    core::Perms::perms = c.canSave ? core::Perms::PERM_SAVE : 0;
    const auto window = openSettings();
    EXPECT_EQ(hasLabel(*window, "Team Access Enabled"), std::string(c.name) == "member");
    if (c.user == kAuthor) {
      ASSERT_TRUE(window->devTeamPicker);
      EXPECT_EQ(window->devTeamPicker->get_enabled(), c.pickerEnabled);
      std::vector<std::string> items;
      Event open(Event::SELECT);
      // Opening the drop-down through its handler makes the entries available. For an author
      // without teams the list stays empty, without even the "No Team Access" entry.
      window->devTeamPicker->onDropDown(open);
      if (const auto list = window->devTeamPicker->get_items())
        for (std::size_t i = 0; i < list->size(); ++i) items.push_back((*list)[i].field("label").toText());
      window->devTeamPicker->removeList();
      EXPECT_EQ(items, c.items);
      EXPECT_EQ(window->devTeamPicker->get_labelButton()->get_label(), "No Team Access");
    } else {
      EXPECT_FALSE(window->devTeamPicker);
    }
    if (std::string(c.name) == "neither") {
      ASSERT_TRUE(window->teamDisabledBox);
      EXPECT_FALSE(window->teamDisabledBox->get_enabled());
      EXPECT_EQ(window->teamDisabledBox->get_width(), 160);
      EXPECT_EQ(window->teamDisabledBox->get_height(), 25);
    }
    window->close();
  }
}

TEST_F(ContentTest, EachSettingsControlWritesThroughAndOnlySavedOnesMarkTheWindow) {
  const auto window = openSettings();
  ASSERT_TRUE(window->populated());

  // Switched off first, so that the click has a known state to change; the flag is static and may
  // have been left on.
  util::Profiler::enabled = false;
  click(window->showProfiler);
  EXPECT_TRUE(util::Profiler::enabled);
  EXPECT_FALSE(window->dirty) << "the overlay alone never saves";

  window->privacyPicker->set_selectedItem(Dynamic("Private"));
  // Choosing the item and calling the handler are separate steps. The handler writes the setting,
  // 2 for "Private", renews the tool tip and marks the window.
  window->handlePrivacySelect();
  EXPECT_EQ(world->privacySetting, 2);
  ASSERT_TRUE(ui::ToolTip::messageOf(*window->privacyPicker));
  EXPECT_EQ(*ui::ToolTip::messageOf(*window->privacyPicker), "Only visible to developer");
  EXPECT_TRUE(window->dirty);

  window->gameWidth->set_value(50);
  EXPECT_EQ(window->gameWidth->get_value(), 48) << "the slider stops at 48 cells";
  window->gameHeight->set_value(2);
  EXPECT_EQ(window->gameHeight->get_value(), 4);
  // One event from the width slider writes both sizes: 48 * 32 = 1536 and 4 * 32 = 128 pixels. The
  // height was set without an event of its own.
  changed(window->gameWidth);
  EXPECT_EQ(world->get_viewWidth(), 48 * 32);
  EXPECT_EQ(world->get_viewHeight(), 4 * 32);
  EXPECT_TRUE(window->sizeDirty);

  window->drag->set_value(2.9);
  changed(window->drag);
  // The fraction is cut off and not rounded, so 2.9 becomes 2.
  EXPECT_EQ(sim::NapeSim::get_drag(), 2);

  // A number outside the known settings gives a label and a trace message, so the form can still
  // show something.
  EXPECT_EQ(SettingsWindow::privacyLabelFromOrd(7), "Invalid");
  EXPECT_TRUE(trace.contains("ERROR: invalid privacy setting found for:7"));

  // The button names the page it leads to, so it reads "< Basic" while the advanced settings are
  // shown.
  window->toggleSettings();
  EXPECT_EQ(window->toggleBtn->get_label(), "< Basic");
  window->toggleSettings();
  EXPECT_EQ(window->toggleBtn->get_label(), "Advanced >");
}

// A team game's settings wait for the version check, and a stale game's for its reload; a version that is no
// number or a failed reload still lets the form come, with what the world holds.
TEST_F(ContentTest, ATeamGamesSettingsWaitForTheVersionAndTheReloadOfAStaleGame) {
  struct Case {
    const char* version;
    int reloadStatus;
    const char* name;  // the form's once it comes
    bool reloaded;
  };
  world->set_devTeamId(5);
  world->gameVersion = 3;
  std::int32_t game = 70;  // a game of its own each: the client keeps the answers it had for an address
  for (const Case c : {Case{"4", 200, "Reloaded", true}, Case{"3", 200, "Copy of MOBRA", false},
                       Case{"\"x\"", 200, "Copy of MOBRA", false}, Case{"4", 500, "Copy of MOBRA", true}}) {
    SCOPED_TRACE(std::string(c.version) + " " + std::to_string(c.reloadStatus));
    world->id = ++game;
    world->set_devTeamId(5);  // a reload takes both from the record
    world->gameVersion = 3;
    world->set_name("Copy of MOBRA");
    const std::string properties = "/api/game/properties/" + std::to_string(game);
    // The case is captured by value, since the handler stays with the service after this pass of
    // the loop has ended.
    http.route("/api/game/version/" + std::to_string(game),
               [c](const nettest::Request&) { return nettest::Response{200, c.version, {}, false}; });
    http.route(properties, [c](const nettest::Request&) {
      return nettest::Response{c.reloadStatus, "{\"game\":{\"name\":\"Reloaded\",\"dev_team_id\":5}}", {}, false};
    });
    const auto window = openSettings();
    // The reply cannot have been handled yet, as nothing has pumped since the window was made.
    // This catches a form built too early with old values.
    EXPECT_FALSE(window->populated()) << "only the frame until the version answers";
    nettest::pumpUntil([&] { return window->populated(); });
    ASSERT_TRUE(window->populated());
    EXPECT_EQ(window->gameName->get_text(), c.name);
    // Counts the attempts to reload and not their success, so the row with status 500 expects one
    // as well.
    EXPECT_EQ(http.count(properties), c.reloaded ? 1 : 0);
    window->close();
  }
  EXPECT_TRUE(trace.contains("ERROR: World data was updated since last loaded, needs refresh!"));
}

// Closing either window moves the tutorial on: the settings to "Open levels", the levels to creating an object.
TEST_F(ContentTest, ClosingTheWindowsMovesTheTutorialOn) {
  const auto tutorial = ui::Tutorial::get_instance();
  tutorial->currentStep = ui::Tutorial::STEP_GRAVITY;
  openSettings()->confirm();
  EXPECT_EQ(tutorial->currentStep, ui::Tutorial::STEP_OPEN_LEVELS);
  tutorial->currentStep = ui::Tutorial::STEP_BG_COLOR;
  openLevels()->closeWindow();
  EXPECT_EQ(tutorial->currentStep, ui::Tutorial::STEP_CREATE_BLOCK);
}

// --- the levels window ---

TEST_F(ContentTest, LevelRowsComeSixToAPageAndTheCurrentLevelCannotBeDeleted) {
  struct Case {
    std::size_t levels;
    std::int32_t pages;
    std::int32_t lastPage;
  };
  for (const Case c : {Case{0, 0, -1}, Case{6, 1, 0}, Case{7, 2, 1}}) {
    SCOPED_TRACE(c.levels);
    world->levels.clear();
    for (std::size_t i = 0; i < c.levels; ++i)
      world->levels.push_back(i == 0 ? level
                                     : game::Level::create(Dynamic::record(
                                           {{"id", std::int32_t(20 + i)}, {"name", "L"}, {"ordinal", std::int32_t(i + 1)}})));
    const auto window = openLevels();
    EXPECT_EQ(window->get_totalPages(), c.pages);
    EXPECT_EQ(window->get_page(), c.pages == 0 ? -1 : 0);
    EXPECT_FALSE(window->prev->get_enabled());
    EXPECT_EQ(window->next->get_enabled(), c.pages > 1);
    // A page past the end is cut to the last one: asking for 99 gives 1 with seven levels, 0 with
    // six and -1 with none.
    EXPECT_EQ(window->set_page(99), c.lastPage);
    EXPECT_EQ(window->next->get_enabled(), false);
    EXPECT_EQ(window->prev->get_enabled(), c.lastPage > 0);
    for (const auto& row : window->rows) EXPECT_EQ(row.trash->get_enabled(), row.level.lock() != level);
    window->close();
  }
}

// Fourteen levels make three pages: rows 0 to 5, 6 to 11, and 12 and 13. Rows exist for all of
// them from the start, but their widgets are made when their page is first shown.
TEST_F(ContentTest, APagesRowsAreBuiltWhenItIsShownAndTakeTheirPlaces) {
  world->levels = {level};
  for (std::int32_t i = 1; i < 14; ++i)
    world->levels.push_back(
        game::Level::create(Dynamic::record({{"id", 20 + i}, {"name", "L" + std::to_string(i)}, {"ordinal", i + 1}})));
  const auto window = openLevels();
  // Reads the state of all rows at once, so one comparison shows both the rows that must be built
  // and those that must not.
  const auto built = [&] {
    std::vector<bool> out;
    for (const auto& row : window->rows) out.push_back(row.built());
    return out;
  };
  std::vector<bool> want(14, false);
  std::fill(want.begin(), want.begin() + 6, true);
  EXPECT_EQ(built(), want);
  EXPECT_EQ(window->steppers.size(), 6u);

  click(window->next);
  EXPECT_EQ(window->get_page(), 1);
  std::fill(want.begin() + 6, want.begin() + 12, true);
  EXPECT_EQ(built(), want) << "the last page waits until it is shown";
  frames(2);
  // The indexes lie on both sides of each page border, and row 12 is still unbuilt. Rows are 37
  // apart, so row 6 stands at 222 although it is the first of its page.
  for (std::size_t i : {5u, 6u, 11u, 12u})
    EXPECT_EQ(window->rows[i].slot->get_y(), 37.0 * i) << "row " << i << " keeps its place, built or not";
  EXPECT_EQ(window->rows[6].name->get_text(), "L6");
  ASSERT_EQ(window->steppers.size(), 12u);
  EXPECT_EQ(window->steppers[6], window->rows[6].stepper) << "steppers in row order";
}

TEST_F(ContentTest, ATeamGamesLevelsWaitForTheReloadOfTheLevelList) {
  world->set_devTeamId(5);
  // The route is added before the window opens, because opening it starts the reload. The reply
  // calls the second level "Deep Cavern", so the rows must come from it and not from the list the
  // world already had.
  http.route("/api/level/reload/7", [](const nettest::Request&) {
    return nettest::Response{200, "[{\"level\":{\"id\":3,\"name\":\"Meadow\",\"ordinal\":1}},"
                                  "{\"level\":{\"id\":4,\"name\":\"Deep Cavern\",\"ordinal\":2}}]", {}, false};
  });
  const auto window = openLevels();
  EXPECT_TRUE(window->rows.empty()) << "only the frame until the reload";
  nettest::pumpUntil([&] { return !window->rows.empty(); });
  ASSERT_EQ(window->rows.size(), 2u);
  EXPECT_EQ(window->rows[1].name->get_text(), "Deep Cavern");
}

// Load and Loading Screen switch the world's level and close the window, saving what was renamed.
TEST_F(ContentTest, LoadAndLoadingScreenSwitchTheLevelAndClose) {
  for (const bool loading : {false, true}) {
    SCOPED_TRACE(loading ? "Loading Screen" : "Load");
    const auto window = openLevels();
    // The two cases use different names, and each marks the first level as changed, so closing has
    // something to save both times.
    window->rows[0].name->set_text(loading ? "Field" : "Meadows");
    changed(window->rows[0].name);
    if (loading)
      click(window->loadingBtn);
    else
      click(window->rows[1].load);
    // The buttons only start the switch; the world's level is read after it has been finished
    // here.
    world->finishSwitch();
    const auto screen = std::dynamic_pointer_cast<game::LoadingScreen>(world->get_level());
    if (loading) {
      ASSERT_TRUE(screen);
      EXPECT_TRUE(screen->edit);
    } else {
      EXPECT_EQ(world->get_level(), cavern);
    }
    EXPECT_FALSE(window->get_parent());
    EXPECT_TRUE(window->closing);
    // A level's next save takes over one still on its way: the rename is in before the next case.
    sent("/api/level/update/3", loading ? 2 : 1);
  }
  EXPECT_EQ(sent("/api/level/update/3", 2).size(), 2u);
}

// Moves Cavern from place 2 to place 1 and tries another move before the answer. The rows keep to
// the server's reply, and the second move must not reach the server.
TEST_F(ContentTest, AReorderSendsOneSwapAndTheRowsFollowTheReply) {
  const auto window = openLevels();
  ASSERT_EQ(window->rows.size(), 2u);
  EXPECT_EQ(window->rows[0].name->get_text(), "Meadow");
  // Held separately, since the reply may give the rows other widgets.
  const auto stepper = window->rows[1].stepper;
  stepper->set_value(1);
  changed(stepper);
  for (const auto& s : window->steppers) EXPECT_FALSE(s->get_enabled()) << "while the swap is in flight";
  window->rows[0].stepper->set_value(2);
  // The event is sent straight to the disabled stepper, so the check is on the window's own guard
  // and not on the widget refusing input.
  changed(window->rows[0].stepper);
  EXPECT_TRUE(trace.contains("we have a pending request already, so ignore this one - sorry :("));

  const auto swaps = sent("/api/level/swap_ords", 1);
  ASSERT_EQ(swaps.size(), 1u);
  // The first id is the level that was moved, the second the one whose place it takes.
  EXPECT_EQ(query(swaps[0], "level[id1]"), std::to_string(kCavernId));
  EXPECT_EQ(query(swaps[0], "level[id2]"), std::to_string(gridtest::GridTest::kLevelId));
  // The request field is emptied once the reply has been handled, so it marks the moment when rows
  // and steppers can be checked.
  nettest::pumpUntil([&] { return !window->levelRestClient; });
  ASSERT_EQ(window->rows.size(), 2u);
  EXPECT_EQ(window->rows[0].name->get_text(), "Cavern");
  EXPECT_EQ(window->rows[1].name->get_text(), "Meadow");
  for (const auto& s : window->steppers) EXPECT_TRUE(s->get_enabled());
  EXPECT_EQ(sent("/api/level/swap_ords").size(), 1u);
}

TEST_F(ContentTest, AFailedSwapPutsTheOrderBackAndAnotherMayBeTried) {
  status["/api/level/swap_ords"] = 500;
  const auto window = openLevels();
  window->rows[1].stepper->set_value(1);
  changed(window->rows[1].stepper);
  sent("/api/level/swap_ords", 1);
  nettest::pumpUntil([&] { return !window->levelRestClient; });
  EXPECT_FALSE(window->levelRestClient);
  EXPECT_EQ(alerts(), 1u);
  // The levels' own ordinals must be back and not just the numbers shown, or a second try would
  // start from the wrong order.
  EXPECT_EQ(level->ordinal, 1);
  EXPECT_EQ(cavern->ordinal, 2);
  ASSERT_EQ(window->rows.size(), 2u);
  EXPECT_EQ(window->rows[1].stepper->get_value(), 2);
  for (const auto& s : window->steppers) EXPECT_TRUE(s->get_enabled());

  status.erase("/api/level/swap_ords");
  // The stepper is fetched from the row again rather than kept from before the failure. Its value
  // has gone back to 2, so setting 1 is a change once more.
  window->rows[1].stepper->set_value(1);
  changed(window->rows[1].stepper);
  EXPECT_EQ(sent("/api/level/swap_ords", 2).size(), 2u);
}

// With two levels the valid places are 1 and 2, so 0 and 5 are refused for their range. The third
// row asks for a valid place but without the right to save. In each case the stepper goes back to
// the level's own ordinal.
TEST_F(ContentTest, OrdersOutOfRangeOrWithoutTheRightSendNothing) {
  const auto window = openLevels();
  struct Case {
    std::size_t row;
    double typed;
    double shown;
    bool canSave;
  };
  for (const Case c : {Case{0, 0, 1, true}, Case{1, 5, 2, true}, Case{1, 1, 2, false}}) {
    core::Perms::perms = c.canSave ? core::Perms::PERM_SAVE : 0;
    const auto stepper = window->rows[c.row].stepper;
    stepper->set_value(c.typed);
    changed(stepper);
    EXPECT_EQ(stepper->get_value(), c.shown) << c.typed;
    EXPECT_TRUE(stepper->get_enabled());
  }
  EXPECT_TRUE(trace.contains("no permission to reorder levels, skipping..."));
  EXPECT_EQ(level->ordinal, 1);
  EXPECT_EQ(cavern->ordinal, 2);
  EXPECT_TRUE(sent("/api/level/swap_ords").empty());
}

// The button is disabled while a save is out, so one click cannot become two levels. Each way a
// save can end has to enable it again.
TEST_F(ContentTest, NewLevelShowsItsRowOnTheLastPageAndAFailedOrRefusedSaveEnablesItAgain) {
  const auto window = openLevels();
  click(window->newBtn);
  EXPECT_FALSE(window->newBtn->get_enabled());
  const auto made = sent("/api/level/new", 1);
  ASSERT_EQ(made.size(), 1u);
  // The new level goes after the two existing ones, hence ordinal 3. The row and the world's entry
  // come with the reply, which gives the id 90.
  EXPECT_EQ(query(made[0], "level[ordinal]"), "3");
  EXPECT_EQ(query(made[0], "level[name]"), "New Level");
  nettest::pumpUntil([&] { return window->rows.size() == 3; });
  ASSERT_EQ(window->rows.size(), 3u);
  EXPECT_EQ(window->rows[2].name->get_text(), "New Level");
  EXPECT_EQ(world->levels.size(), 3u);
  EXPECT_EQ(world->levels.back()->id, 90);
  EXPECT_TRUE(window->newBtn->get_enabled());

  status["/api/level/new"] = 500;
  click(window->newBtn);
  sent("/api/level/new", 2);
  nettest::pumpUntil([&] { return window->newBtn->get_enabled(); });
  EXPECT_TRUE(window->newBtn->get_enabled()) << "after a failed save";
  // Without the right to save there is no request to wait for, so the button has to be usable as
  // soon as the click returns.
  core::Perms::perms = 0;
  click(window->newBtn);
  EXPECT_TRUE(window->newBtn->get_enabled()) << "after a refused save";
  EXPECT_EQ(window->rows.size(), 3u);
  EXPECT_EQ(world->levels.size(), 3u);
}

TEST_F(ContentTest, ANewLevelsReplyWithoutAUsableIdAddsNoRowAndEnablesNewLevelAgain) {
  const auto window = openLevels();
  std::size_t n = 0;
  // The replies cover an id that is text, zero, negative, too large for a 32-bit number or absent,
  // and a body that cannot be parsed. All come with status 200, so the check has to be on the
  // content.
  for (const char* body : {"{\"id\":\"x\"}", "{\"id\":0}", "{\"id\":-3}", "{\"id\":1e99}", "no json", "{}"}) {
    SCOPED_TRACE(body);
    bodies["/api/level/new"] = body;
    click(window->newBtn);
    sent("/api/level/new", ++n);
    nettest::pumpUntil([&] { return window->newBtn->get_enabled(); });
    EXPECT_TRUE(window->newBtn->get_enabled());
    // Two rows and two levels are what the window started with, so a bad reply leaves no half-made
    // level behind for the next attempt.
    EXPECT_EQ(window->rows.size(), 2u);
    EXPECT_EQ(world->levels.size(), 2u);
  }
}

TEST_F(ContentTest, RenamesGoOutOnceOnCloseAndASecondCloseDoesNothing) {
  const auto window = openLevels();
  const auto name = window->rows[1].name;
  // Two edits in a row show that they are gathered: the level takes each name at once, but the
  // close sends one update with the last name.
  for (const char* text : {"Cave", "Cave 2"}) {
    name->set_text(text);
    changed(name);
  }
  EXPECT_EQ(cavern->get_name(), "Cave 2");
  EXPECT_TRUE(sent("/api/level/update/4").empty()) << "nothing before the close";
  click(window->okBtn);
  EXPECT_FALSE(window->get_parent());
  // The first close is already done and its update may still be on the way. Closing again must not
  // send the rename a second time.
  window->closeWindow();
  const auto updates = sent("/api/level/update/4", 1);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(query(updates[0], "level[name]"), "Cave 2");
}

TEST_F(ContentTest, ADeleteAsksFirstAndTheRowGoesWithTheServersAnswer) {
  const auto window = openLevels();
  // The click just asks. The level stays in the world and in the list until the confirmation is
  // accepted and the server has answered.
  click(window->rows[1].trash);
  // The first confirmation is held here, because the second click puts another one into confirmPop
  // and the first must then be seen to leave the overlay.
  const auto first = window->confirmPop;
  ASSERT_TRUE(first);
  EXPECT_EQ(first->get_parent(), overlay);
  click(window->rows[1].trash);
  EXPECT_FALSE(first->get_parent()) << "a second confirmation closes the first";
  window->confirmPop->confirm();
  sent("/api/level/delete/4", 1);
  // Waits for the row to go and not just for the request, since the list is changed when the
  // answer is handled.
  nettest::pumpUntil([&] { return window->rows.size() == 1; });
  ASSERT_EQ(window->rows.size(), 1u);
  EXPECT_EQ(world->levels.size(), 1u);
  EXPECT_EQ(window->rows[0].name->get_text(), "Meadow");
}

}  // namespace
