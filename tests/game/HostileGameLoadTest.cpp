// The shipped game with one of its files edited as a hostile player would, started through the real start-up:
// each edit is traced, nothing runs away, the frames keep coming, and a game that cannot load says why on
// the stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "base/Limits.hpp"
#include "core/EntityClass.hpp"
#include "game/Library.hpp"
#include "game/SampleGameSupport.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/events/Event.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"
#include "support/GameCopy.hpp"

namespace hostile_game_load_test {

using namespace shelltest;
using platform::Dynamic;
namespace fs = std::filesystem;

constexpr const char* kRecord = gamecopy::kGameRecord;

using gamecopy::readFile;
using gamecopy::residentKb;
using gamecopy::writeFile;

// The game record's "game" object edited in place.
std::function<void(const fs::path&)> editGame(const std::function<void(Dynamic&)>& edit) {
  return [edit](const fs::path& dir) { ASSERT_TRUE(gamecopy::editGameRecord(dir, edit)); };
}

Dynamic classById(const Dynamic& game, std::int32_t id) {
  const Dynamic classes = game.field("entity_classes");
  for (std::size_t i = 0; i < classes.length(); ++i)
    if (classes.at(i).field("id").toInt() == id) return classes.at(i);
  return Dynamic();
}

struct Case {
  const char* name;
  std::function<void(const fs::path&)> edit;
  std::vector<std::string> traces;  // each in some trace line
  // Plays: the first level (Meadow) loads. Else the stage shows why, naming `file`, with `error`.
  bool plays;
  std::string file;
  std::string error = {};
  // A file whose failure follows from this one: reported, and not listed on the screen.
  std::string follows = {};
};

// The packaged answer file (assets/….json) whose text holds `marker`, as the game names it.
std::string answerName(const std::string& marker) {
  const fs::path found = gamecopy::answerHolding(MOBRA_BUILD_DIR, marker);
  return found.empty() ? std::string() : "assets/" + found.filename().string();
}

// Cuts the answer file in half.
std::function<void(const fs::path&)> cutInHalf(const std::string& file) {
  return [file](const fs::path& dir) {
    const std::string text = readFile(dir / file);
    // At a line end, so that the cut never falls inside a string, whatever the file holds.
    writeFile(dir / file, text.substr(0, text.find('\n', text.size() / 2)));
  };
}

// The load-failure screen holds its heading and one reason, in type a player reads at 1280 × 720.
void expectReadableFailure(const platform::text::TextField& text, const std::string& file, const std::string& error) {
  const std::string shown = text.get_text();
  EXPECT_EQ(shown.rfind("The game cannot load.\n", 0), 0u) << shown;
  EXPECT_NE(shown.find(file + ": " + error), std::string::npos) << shown;
  // A reason that follows from the first one (the configuration read through a broken manifest, the game
  // record fetched with no services address) is not listed as a cause of its own.
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 1) << shown;
  EXPECT_GE(text.getLineMetrics(0).height, 24.0) << "the failure's text is too small to read";
}

class HostileGameLoad : public GameCopyShell {
 protected:
  HostileGameLoad() : GameCopyShell("hostile-game-") {}
  void SetUp() override {
    GameCopyShell::SetUp();
    copyGame();
  }
  // A fresh copy of the packaged game in dir_.
  void copyGame() {
    gamecopy::copyPackagedGame(dir_);
  }
};

TEST_F(HostileGameLoad, EachEditIsTracedAndTheLoopRunsOn) {
  const std::string meadow = answerName("\"Ground 1\"");
  ASSERT_FALSE(meadow.empty());
  const std::vector<Case> cases{
      {"parent cycle",
       editGame([](Dynamic& game) { classById(game, 3101).setField("parent", 3102); }),
       {"cannot inherit from", "would close a cycle in the class tree"},
       true,
       {}},
      {"rows and cols 100000",
       editGame([](Dynamic& game) {
         Dynamic player = classById(game, 3105);
         player.setField("rows", 100000);
         player.setField("cols", 100000);
       }),
       {"class 3105 'Player' rows: 100000", "MAX_CLASS_CELLS"},
       true,
       {}},
      {"an animation of 100000 frames",
       [](const fs::path& dir) {
         // The coin's animation answer is the one with the "spin".
         for (const auto& file : fs::directory_iterator(dir / "assets")) {
           if (file.path().extension() != ".json" || readFile(file.path()).find("\"spin\"") == std::string::npos)
             continue;
           std::string offsets;
           for (int i = 0; i < 100000; ++i) offsets += std::string(i ? "," : "") + "{\"x\":0,\"y\":0}";
           writeFile(file.path(), "{\"animations\":[{\"name\":\"spin\",\"delay\":6,\"offsets\":[" + offsets + "]}]}");
         }
       },
       {"class 3108 'Coin' animations: 100000", "MAX_ANIMATION_FRAMES"},
       true,
       {}},
      {"junk level entries",
       editGame([](Dynamic& game) {
         Dynamic levels = game.field("levels");
         levels.asList()->insert(levels.asList()->begin(),
                                 {Dynamic::record({{"id", "x"}, {"name", "Junk"}, {"ordinal", 0}}),
                                  Dynamic::record({{"id", 90299}, {"name", "Nan"}, {"ordinal", "NaN"}}),
                                  Dynamic("level")});
       }),
       {"level entry 0 of " + std::string(kRecord) + " skipped: its id x is not a level id",
        "level entry 1 of " + std::string(kRecord) + " skipped: its ordinal NaN is not a number",
        "level entry 2 of " + std::string(kRecord) + " skipped: it is not a record"},
       true,
       {}},
      {"levels []",
       editGame([](Dynamic& game) { game.setField("levels", Dynamic::list()); }),
       {"the game has no level to start"},
       false,
       kRecord},
      {"cut game record",
       cutInHalf(kRecord),
       {"Could not parse the packaged answer"},
       false,
       kRecord,
       "unexpected end of text"},
      {"cut level answer",
       cutInHalf(meadow),
       {"Could not parse the packaged answer " + meadow + ": unexpected end of text", "Level load failure"},
       false,
       meadow,
       "unexpected end of text"},
      {"garbled config.txt",
       [](const fs::path& dir) { writeFile(dir / "assets/config/config.txt", "<config><servicesURL>\x01\x02<<"); },
       {"IO Error loading config"},
       false,
       "assets/config/config.txt"},
      {"bad manifest",
       [](const fs::path& dir) { writeFile(dir / "manifest/default.json", "{\"assets\":[{\"id\":"); },
       {"is not valid JSON"},
       false,
       "manifest/default.json",
       "",
       "assets/config/config.txt"},  // read through the manifest
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restartStatics();
    copyGame();
    c.edit(dir_);
    const long before = residentKb();
    platform::system::TraceCapture cap;
    auto& app = startGameIn(dir_.string());
    int frames = 0;
    app.stage()->addEventListener(platform::events::Event::ENTER_FRAME,
                                  platform::events::Listener::Fn([&frames](platform::events::Event&) { ++frames; }));
    auto world = game::World::get_instance();
    const auto meadowLoaded = [&] {
      return world->get_level() && world->get_level()->get_loaded() && world->get_level()->get_name() == "Meadow";
    };
    if (c.plays) {
      EXPECT_TRUE(runUntil(meadowLoaded, 300));
    } else {
      EXPECT_TRUE(runUntil([] { return Builder::instance && Builder::instance->loadFailureText; }, 300));
      const auto& text = Builder::instance->loadFailureText;
      ASSERT_TRUE(text);
      expectReadableFailure(*text, c.file, c.error);
      EXPECT_TRUE(app.stage()->contains(text));
      if (!c.follows.empty()) {
        EXPECT_TRUE(cap.contains("load failure after the one shown, not listed: " + c.follows));
      }
      EXPECT_FALSE(meadowLoaded());
    }
    // The loop runs on.
    const int ran = frames;
    app.runFrames(30);
    EXPECT_EQ(frames, ran + 30);
    for (const auto& fragment : c.traces) EXPECT_TRUE(cap.contains(fragment)) << fragment;
    EXPECT_LT(residentKb() - before, 300 * 1024);
    app_.reset();
  }
}

TEST_F(HostileGameLoad, ALevelThatCannotLoadAtASwitchSaysWhy) {
  const std::string cavern = answerName("\"Ceiling ");
  ASSERT_FALSE(cavern.empty());
  cutInHalf(cavern)(dir_);
  platform::system::TraceCapture cap;
  auto level = launchGame(dir_.string());
  ASSERT_TRUE(level);
  ASSERT_EQ(level->get_name(), "Meadow");
  EXPECT_FALSE(Builder::instance->loadFailureText) << "Meadow loads: nothing to say yet";
  // The switch the door's block makes.
  auto world = game::World::get_instance();
  const auto next = std::find_if(world->levels.begin(), world->levels.end(),
                                 [](const auto& l) { return l->get_name() == "Cavern"; });
  ASSERT_NE(next, world->levels.end());
  world->set_level(*next);
  ASSERT_TRUE(runUntil([] { return Builder::instance->loadFailureText != nullptr; }, 300));
  const auto& text = Builder::instance->loadFailureText;
  expectReadableFailure(*text, cavern, "unexpected end of text");
  EXPECT_TRUE(app_->stage()->contains(text));
  EXPECT_TRUE(cap.contains("Level load failure"));
  const int shown = app_->stage()->getChildIndex(text);
  EXPECT_EQ(shown, app_->stage()->get_numChildren() - 1) << "something covers the failure";
}

TEST_F(HostileGameLoad, ACycleOfAnyLengthLeavesEveryClassBelowARoot) {
  // Critter -> Crate -> Hero -> Critter: three links, one of them refused.
  editGame([](Dynamic& game) {
    classById(game, 3101).setField("parent", 3106);
    classById(game, 3106).setField("parent", 3102);
  })(dir_);
  platform::system::TraceCapture cap;
  auto& app = startApp();
  platform::assets::Assets::init(dir_.string());
  Main::launch(app.stage());
  auto world = game::World::get_instance();
  ASSERT_TRUE(runUntil([&] { return world->get_level() && world->get_level()->get_loaded(); }, 300));
  EXPECT_TRUE(cap.contains("would close a cycle in the class tree"));
  int parentless = 0;
  for (const std::int32_t id : {3101, 3102, 3106}) {
    const auto cls = world->library->byId(id);
    ASSERT_TRUE(cls);
    EXPECT_FALSE(cls->inheritsFrom(id)) << id;
    EXPECT_EQ(cls->findRoot()->parent, nullptr) << id;
    if (!cls->parent) {
      ++parentless;
      EXPECT_EQ(cls->parentId, 0) << id;
    }
  }
  EXPECT_EQ(parentless, 1);
}

}  // namespace hostile_game_load_test
