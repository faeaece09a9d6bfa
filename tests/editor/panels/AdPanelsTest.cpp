// The Ad and game-centre panels on real blocks in the real pop-up: the author alone gets the ad settings, which
// every Ad block shares; nothing reaches a block before OK, and OK stores what the fields hold.
#include <string>
#include <vector>

#include "editor/panels/AdProperties.hpp"
#include "editor/panels/PanelFixture.hpp"
#include "game/World.hpp"
#include "logic/components/Ad.hpp"
#include "logic/components/GameCenter.hpp"
#include "model/User.hpp"

namespace ad_panels_test {

using com::corvix::components::CheckBox;
using com::corvix::components::ComboBox;
using com::corvix::components::InputText;
using logic::components::Ad;
using logic::components::GameCenter;
using platform::Dynamic;

constexpr std::int32_t kAuthor = 77;

class AdPanels : public panel_fixture::PanelTest {
 protected:
  // World's author and the current user get the same id, so a test runs as the author unless it
  // changes one of them.
  void SetUp() override {
    PanelTest::SetUp();
    game::World::get_instance()->authorId = kAuthor;
    model::User::id = kAuthor;
  }
  // The record's fields land in settings that belong to the Ad class, so they show through the
  // static getters. Without a record the block brings no values of its own.
  logic::NodePtr ad(Dynamic record = Dynamic()) { return block("logic.components.Ad", record); }
};

TEST_F(AdPanels, TheAuthorSeesTheSharedSettingsAndOkWithoutEditsWritesNothing) {
  auto b = ad(Dynamic::record({{"gravityMode", "BOTTOM"}, {"testMode", false}, {"appIdIos", "ios-app"}}));
  open(b);
  // The record sets three values. The other ids are expected to be whatever the shared settings
  // hold, so they are read from the getters and not written out.
  const auto p = expectPanel(
      {"row: kind:caption field:- value:iOS App ID:", "row: kind:text field:appIdIos value:ios-app",
       "row: kind:caption field:- value:iOS Banner ID:", "row: kind:text field:bannerIdIos value:" + Ad::get_bannerIdIos(),
       "row: kind:caption field:- value:iOS Interstitial ID:",
       "row: kind:text field:interstitialIdIos value:" + Ad::get_interstitialIdIos(),
       "row: kind:caption field:- value:Android App ID:", "row: kind:text field:appIdAndroid value:" + Ad::get_appIdAndroid(),
       "row: kind:caption field:- value:Android Banner ID:",
       "row: kind:text field:bannerIdAndroid value:" + Ad::get_bannerIdAndroid(),
       "row: kind:caption field:- value:Android Interstitial ID:",
       "row: kind:text field:interstitialIdAndroid value:" + Ad::get_interstitialIdAndroid(),
       "row: kind:choice field:position value:BOTTOM", "row: kind:check field:testMode value:false"},
      "Ad");
  ASSERT_TRUE(p);
  EXPECT_EQ(row<InputText>("appIdIos")->get_width(), 260);
  ok();
  EXPECT_EQ(Ad::get_gravityMode(), std::optional<std::string>("BOTTOM"));
  EXPECT_TRUE(records().empty());
}

TEST_F(AdPanels, AnyoneButTheAuthorGetsTheBasePanel) {
  // The user becomes 78 while the world's author stays 77.
  model::User::id = kAuthor + 1;
  auto b = ad();
  open(b);
  EXPECT_FALSE(panel()) << "no form";
  ASSERT_TRUE(ui::Workbench::state().nodeProps->layout);
  // A layout is still there, so the pop-up works, but it is not the one with the ad settings.
  EXPECT_FALSE(std::dynamic_pointer_cast<ui::nodeproperties::AdProperties>(ui::Workbench::state().nodeProps->layout));
  ok();
  EXPECT_TRUE(records().empty());
}

TEST_F(AdPanels, EditsWaitForOkAndReachEveryAdBlock) {
  auto first = ad();
  auto second = block("logic.components.Ad", Dynamic(), 300);
  // Taken before the first opening, as the state that undoing must bring back at the end.
  const std::string before = graphText();
  open(first);
  type(row<InputText>("bannerIdIos"), "ca-app-pub-1/2");
  type(row<InputText>("appIdAndroid"), "");
  click(row<CheckBox>("testMode"));
  // Index 1 is BOTTOM. The setting is TOP until OK, so the choice is a real change.
  choose(row<ComboBox>("position"), 1);
  EXPECT_TRUE(Ad::get_testMode()) << "nothing before OK";
  EXPECT_NE(Ad::get_bannerIdIos(), "ca-app-pub-1/2");
  EXPECT_EQ(Ad::get_gravityMode(), std::optional<std::string>("TOP"));
  ok();
  EXPECT_EQ(Ad::get_bannerIdIos(), "ca-app-pub-1/2");
  EXPECT_EQ(Ad::get_appIdAndroid(), "") << "an emptied id is stored empty";
  EXPECT_FALSE(Ad::get_testMode());
  EXPECT_EQ(Ad::get_gravityMode(), std::optional<std::string>("BOTTOM"));
  EXPECT_EQ(second->data().field("bannerIdIos").toText(), "ca-app-pub-1/2") << "one set of settings for both blocks";
  // Opening the second block shows that its fields are filled from the shared settings, though the
  // edits were made through the first.
  open(second);
  EXPECT_EQ(row<InputText>("bannerIdIos")->get_text(), "ca-app-pub-1/2");
  ok();
  expectUndoneByteForByte(before, graphText());
}

// With a saved position that is not in the list, the picker shows its caption instead of a choice.
// OK then stores BOTTOM although the user chose nothing, so here a plain OK does change the
// setting.
TEST_F(AdPanels, APositionNoneOfTheListsIsStoredAsBottom) {
  for (const char* saved : {"LEFT", ""}) {
    SCOPED_TRACE(saved);
    auto b = ad(Dynamic::record({{"gravityMode", saved}}));
    trace.clear();
    open(b);
    EXPECT_EQ(row<ComboBox>("position")->get_labelButton()->get_label(), "Banner Position");
    EXPECT_TRUE(trace.contains("is none of its choices"));
    ok();
    EXPECT_EQ(Ad::get_gravityMode(), std::optional<std::string>("BOTTOM"));
  }
}

TEST_F(AdPanels, AnIdTooLongForItsFieldOpensEmptyAndIsKept) {
  const std::string longId(100000, '7');
  // A listed position is given as well, since one outside the list would be stored as BOTTOM at OK
  // and the graph text would differ.
  auto b = ad(Dynamic::record({{"interstitialIdIos", longId}, {"gravityMode", "TOP"}}));
  const std::string before = graphText();
  trace.clear();
  open(b);
  EXPECT_TRUE(trace.contains("interstitialIdIos is 100000 bytes"));
  EXPECT_EQ(row<InputText>("interstitialIdIos")->get_text(), "");
  ok();
  // The field is empty, yet OK keeps the long id because the user did not edit it. An id the user
  // empties is stored empty, as the test of edits shows.
  EXPECT_EQ(Ad::get_interstitialIdIos(), longId);
  EXPECT_EQ(graphText(), before);
}

// The leaderboard id is a member of the block itself, unlike the ad settings, which are static.
// Emptying the field stores an empty id and does not fall back to "default".
TEST_F(AdPanels, GameCentreShowsItsLeaderboardAndStoresWhatTheFieldHoldsAtOk) {
  auto b = std::dynamic_pointer_cast<GameCenter>(block("logic.components.GameCenter"));
  const std::string before = graphText();
  open(b);
  ASSERT_TRUE(expectPanel({"row: kind:caption field:- value:Leaderboard ID", "row: kind:text field:leaderboardID value:default"},
                          "GameCenter"));
  type(row<InputText>("leaderboardID"), "");
  EXPECT_EQ(b->leaderboardID, "default");
  ok();
  EXPECT_EQ(b->leaderboardID, "");
  expectUndoneByteForByte(before, graphText());
}

}  // namespace ad_panels_test
