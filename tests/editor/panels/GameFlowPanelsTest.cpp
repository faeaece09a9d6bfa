// The game-flow blocks' panels on real blocks in the real pop-up, over a world of levels with shared and
// borrowed names: which choice Load Level opens on, what its commit stores (and that it writes nothing before),
// Pause's flag at every click, and the address Open URL keeps for what is typed.
#include <string>
#include <vector>

#include "editor/panels/GameFlowProperties.hpp"
#include "editor/panels/PanelFixture.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "logic/gameflow/Link.hpp"
#include "logic/gameflow/NextLevel.hpp"
#include "logic/gameflow/Pause.hpp"
#include "platform/system/Num.hpp"
#include "widgets/components/ListItem.hpp"

namespace game_flow_panels_test {

using com::corvix::components::CheckBox;
using com::corvix::components::ComboBox;
using com::corvix::components::InputText;
using logic::gameflow::NextLevel;
using platform::Dynamic;

// The picker's items: the three relative choices, then these levels' names in the world's order.
class GameFlowPanels : public panel_fixture::PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    const auto world = game::World::get_instance();
    for (const auto& [id, name] : std::vector<std::pair<int, const char*>>{
             {11, "Meadow"}, {12, "Restart Current"}, {13, "Cavern"}, {14, "Cavern"}, {15, "Next Level"}})
      world->levels.push_back(game::Level::create(Dynamic::record({{"id", id}, {"name", name}})));
  }
  std::shared_ptr<NextLevel> loadLevel(Dynamic levelId, Dynamic levelName = Dynamic()) {
    auto record = Dynamic::record({{"levelId", levelId}});
    if (!levelName.isNull()) record.setField("levelName", levelName);
    return std::dynamic_pointer_cast<NextLevel>(block("logic.gameflow.NextLevel", record));
  }
};

TEST_F(GameFlowPanels, EachBlockOpensItsOwnRowAndClosingUnchangedRecordsNothing) {
  struct Case {
    const char* path;
    const char* record;
    const char* help;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"logic.gameflow.NextLevel", R"({"levelId":11})", "LoadLevel", {"row: kind:custom field:picker value:Meadow"}},
      {"logic.gameflow.Pause", R"({"rwp":true})", "PauseGame", {"row: kind:check field:rwp value:true"}},
      {"logic.gameflow.Link", R"({"url":"https://example.com"})", "OpenURL",
       {"row: kind:text field:urlValue value:https://example.com"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto b = block(c.path, platform::dynamic::Json::parse(c.record).value_or(Dynamic()));
    open(b);
    ASSERT_TRUE(expectPanel(c.rows, c.help));
    ok();
    EXPECT_TRUE(records().empty()) << "opened and closed: nothing written";
  }
}

TEST_F(GameFlowPanels, LoadLevelOpensOnARelativeIdFirstThenALevelsIdThenItsName) {
  struct Case {
    Dynamic levelId;
    Dynamic levelName;
    const char* shown;  // the picker's label; "Pick Level" with nothing selected
  };
  const Case cases[] = {
      {-2, "Restart Current", "Next Level"},  // even with a level named "Restart Current"
      {-3, Dynamic(), "Previous Level"},
      {Dynamic(), "Restart Current", "Restart Current"},
      {11, "Restart Current", "Meadow"},
      {13, "Restart Current", "Restart Current"},  // the level of that name comes before the level of the id
      {14, Dynamic(), "Cavern"},
      {Dynamic(), "Meadow", "Meadow"},
      {99, "Nowhere", "Pick Level"},
      {0, Dynamic(), "Pick Level"},
      {"abc", Dynamic(), "Pick Level"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::dynamic::Json::stringify(c.levelId) + " " + platform::dynamic::Json::stringify(c.levelName));
    auto b = loadLevel(c.levelId, c.levelName);
    trace.clear();
    open(b);
    const auto picker = row<ComboBox>("picker");
    EXPECT_EQ(picker->get_labelButton()->get_label(), c.shown);
    const Dynamic selected = picker->get_selectedItem();
    EXPECT_EQ(selected.isNull() ? std::string("Pick Level") : selected.toText(), c.shown);
    if (c.levelId.isText()) {
      EXPECT_TRUE(trace.contains("levelId \"abc\" is no level id"));
    }
  }
}

TEST_F(GameFlowPanels, LoadLevelWritesTheChosenLabelsIdAndStatusAtCommitOnly) {
  struct Case {
    std::int32_t index;  // in the picker: three relative choices, then Meadow, Restart Current, Cavern, Cavern, Next Level
    double levelId;
    const char* status;
  };
  const Case cases[] = {
      {5, 14, "Cavern"},  // the first of two levels of one name: the later one's id
      {6, 14, "Cavern"},
      {7, -2, "Next Level"},  // a level named like a relative choice is that choice
      {4, -1, "Restart Current"},
      {2, -3, "Previous Level"},
      {3, 11, "Meadow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    auto b = loadLevel(12, "Meadow");
    const std::string before = graphText();
    open(b);
    const auto picker = row<ComboBox>("picker");
    choose(picker, c.index);
    EXPECT_EQ(b->levelId.toNumber(), 12) << "nothing before the commit";
    trace.clear();
    ok();
    EXPECT_EQ(b->levelId.toNumber(), c.levelId);
    EXPECT_EQ(b->get_status(), std::optional<std::string>(c.status));
    EXPECT_EQ(b->levelName, std::optional<std::string>("Meadow")) << "only read";
    EXPECT_TRUE(trace.contains("Level ID selected:" + platform::system::num::numberToString(c.levelId)));
    EXPECT_FALSE(picker->get_isOpen());
    expectUndoneByteForByte(before, graphText());
  }
}

TEST_F(GameFlowPanels, LoadLevelWithNothingMatchedCommitsNothingAndStillReportsTheOldId) {
  for (const Dynamic& id : {Dynamic(99), Dynamic("abc")}) {
    auto b = loadLevel(id, "Nowhere");
    const auto status = b->get_status();
    const std::string before = graphText();
    open(b);
    trace.clear();
    ok();
    EXPECT_EQ(b->levelId, id);
    EXPECT_EQ(b->get_status(), status);
    EXPECT_TRUE(trace.contains("Level ID selected:" + id.toText()));
    EXPECT_EQ(graphText(), before);
    EXPECT_TRUE(records().empty());
  }
}

TEST_F(GameFlowPanels, PauseSetsItsFlagOncePerClick) {
  auto b = std::dynamic_pointer_cast<logic::gameflow::Pause>(block("logic.gameflow.Pause"));
  const std::string before = graphText();
  open(b);
  const auto rwp = row<CheckBox>("rwp");
  trace.clear();
  click(rwp);
  EXPECT_TRUE(b->get_rwp());
  click(rwp);
  click(rwp);
  std::vector<std::string> sets;
  for (const auto& line : trace.messages())
    if (line.rfind("SET RWP:", 0) == 0) sets.push_back(line);
  EXPECT_EQ(sets, (std::vector<std::string>{"SET RWP:true", "SET RWP:false", "SET RWP:true"}));
  ok();
  expectUndoneByteForByte(before, graphText());
}

TEST_F(GameFlowPanels, OpenUrlStoresWhatIsTypedWithHttpInFrontUnlessItBeginsWithALowerCaseH) {
  struct Case {
    const char* typed;
    const char* stored;
  };
  const Case cases[] = {
      {"example.com", "http://example.com"},
      {"www.shop.com", "http://www.shop.com"},  // an "h" further on is no scheme
      {"https://a", "https://a"},
      {"Https://a", "http://Https://a"},
      {"ftp://a", "http://ftp://a"},
      {"", "http://"},
      {"h", "h"},
  };
  auto b = std::dynamic_pointer_cast<logic::gameflow::Link>(block("logic.gameflow.Link"));
  const std::string before = graphText();
  open(b);
  const auto url = row<InputText>("urlValue");
  EXPECT_EQ(url->get_text(), "Target URL");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    type(url, c.typed);
    EXPECT_EQ(b->url, std::optional<std::string>(c.stored)) << "at once";
    EXPECT_EQ(url->get_text(), c.typed) << "the field keeps what was typed";
  }
  ok();
  expectUndoneByteForByte(before, graphText());

  // Untouched, the shown "Target URL" never reaches a block without an address.
  auto bare = std::dynamic_pointer_cast<logic::gameflow::Link>(block("logic.gameflow.Link"));
  open(bare);
  ok();
  EXPECT_FALSE(bare->url);
}

}  // namespace game_flow_panels_test
