// The sprite browser on a real local server: its menu from the author's games and the sprite library (kept for
// the run, replies only), a library sprite's frames and a game's pictures as thumbnails, the strip's layout,
// hover and wheel scrolling and pruning, the selection, and what bad replies and pictures leave; then the
// sprite editor's Browse toggle that shows it and takes a picked picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/Image.hpp"
#include "base/Config.hpp"
#include "base/RunState.hpp"
#include "core/EntityClass.hpp"
#include "editor/edits/SpriteEdits.hpp"
#include "editor/pickers/SpriteBrowserNew.hpp"
#include "editor/shell/EditorSession.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "game/Library.hpp"
#include "game/World.hpp"
#include "model/User.hpp"
#include "net/NetTestSupport.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Trace.hpp"
#include "platform/tween/Tween.hpp"
#include "server/ServerTestSupport.hpp"
#include "support/TestServer.hpp"
#include "widgets/AssetLoader.hpp"
#include "widgets/CustomButton.hpp"
#include "widgets/BitmapLabelTestSupport.hpp"
#include "widgets/CustomButton.hpp"
#include "widgets/Spinner.hpp"
#include "widgets/components/Accordion.hpp"
#include "widgets/components/Component.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/VBox.hpp"
#include "widgets/components/WindowComponent.hpp"

namespace sprite_browser_test {

using platform::Dynamic;
using platform::display::BitmapData;
using platform::events::Event;
using platform::events::MouseEvent;
using platform::system::TraceCapture;
using ui::SpriteBrowserNew;

// Text that does not parse becomes a null Dynamic instead of failing here, so a slip in a test's
// JSON shows up as a refused reply, not as a parse error.
Dynamic json(const std::string& text) { return platform::dynamic::Json::parse(text).value_or(Dynamic()); }

// Makes the body of a served picture. Tests give each picture its own width, which widths() later
// reads back to tell which picture sits where.
std::string png(int width, int height, std::uint32_t color = 0xFF3366AA) {
  BitmapData picture(width, height, true, color);
  const auto bytes = picture.encode(picture.get_rect());
  return std::string(bytes.begin(), bytes.end());
}

// A PNG whose header claims side x side pixels (20,000: the decoder must refuse it before it allocates).
std::string claimedPng(int side) {
  // Starting from a real 1 x 1 PNG keeps the signature and chunk layout valid, so a decoder gets
  // as far as reading the size.
  std::string bytes = png(1, 1);
  // Width and height sit at offsets 16 and 20, big-endian; the header's CRC no longer matches either way.
  for (int at : {16, 20}) {
    // The two high bytes are cleared and the two low ones carry the side: 20,000 is 0x4E20, stored
    // as 00 00 4E 20. Sides up to 65,535 fit this way.
    bytes[at] = 0;
    bytes[at + 1] = 0;
    bytes[at + 2] = static_cast<char>(side >> 8);
    bytes[at + 3] = static_cast<char>(side & 0xFF);
  }
  return bytes;
}

// SetUp gives this id to the world, so a games reply that lists it holds the game that is open,
// which the menu must leave out.
constexpr std::int32_t kOpenGame = 5318807;
// Two entries are irregular on purpose: "Brick" has a text as its count, so it appears in the menu
// but loads nothing, and "Heroes" has no sprites yet still gets its section.
constexpr const char* kLibrary =
    R"([{"label":"Blocks","path":"blocks","sprites":[{"label":"Crate","path":"crate","prefix":"crate","count":12},
        {"label":"Brick","path":"brick","prefix":"brick","count":"x"}]},
       {"label":"Heroes","path":"the heroes","sprites":[]}])";

// Runs browsers against a local server that looks each path up in `answers`. A test sets its
// replies and the signed-in user first, then calls open(), because creating the browser already
// sends the menu's requests and fills the strip.
class SpriteBrowserTest : public servertest::WebClientTest {
 protected:
  void SetUp() override {
    WebClientTest::SetUp();
    com::corvix::components::Style::setStyle("zembrix");
    // The font's name is read after the style is set, so whatever name the style leaves there is
    // the one cached.
    labeltest::cacheFont(com::corvix::components::Style::BITMAP_FONT);
    RunState::WIDTH = 1280;
    RunState::HEIGHT = 720;
    RunState::overlay = nullptr;
    // The lookup happens when a request arrives, so a test can change a reply between two
    // requests. A path nobody has answered gets a 404, which the browser has to treat as a failed
    // load.
    http.fallback([this](const nettest::Request& r) {
      for (const auto& [path, response] : answers)
        if (r.path == path) return response;
      return nettest::Response{404, "", {}, false};
    });
    // The services URL ends in "/api" and the asset URL is the server's root, which is why tests
    // answer "/api/asset_image/…" for lists and "/assets/…" for pictures. The file has to be
    // installed before Config::load() reads it.
    root.text(util::Config::CONFIG_ASSET, "<config><servicesURL>" + http.url("/api") + "</servicesURL><assetURL>" +
                                              http.url("") + "</assetURL><platform>desktop</platform></config>");
    root.install();
    std::make_shared<util::Config>()->load();
    game::World::get_instance()->id = kOpenGame;
    stage = platform::display::Stage::create(1280, 720);
    answer("/api/asset_image/my_sprites", kLibrary);
  }
  // Tweens, cached fonts and the list of components to redraw are static, so they would outlive
  // this test and reach into the next one.
  void TearDown() override {
    platform::tween::Tween::reset();
    ui::BitmapLabel::fontCache.clear();
    com::corvix::components::Component::needsDraw.clear();
  }

  // Replaces an earlier reply for the same path. The server takes the first match in the list, so
  // without the erase the old reply would keep winning.
  void answer(const std::string& path, const std::string& body, int status = 200) {
    std::erase_if(answers, [&path](const auto& a) { return a.first == path; });
    answers.emplace_back(path, nettest::Response{status, body, {}, false});
  }
  // Counts exact matches of the path since the test began, whatever status was sent back, so a
  // failed request counts as well.
  std::size_t asked(const std::string& path) const {
    const auto all = http.requests();
    return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](const auto& r) { return r.path == path; }));
  }
  bool until(const std::function<bool()>& done) { return nettest::pumpUntil(done); }

  // A browser on the stage whose menu is complete (the library's reply in, or its failure).
  std::shared_ptr<SpriteBrowserNew> open(std::int32_t height = 600) {
    auto browser = SpriteBrowserNew::create(stage, 0, 0, height);
    // An ASSERT returns without a value, which a function returning a pointer cannot do. A menu
    // that never completes is therefore reported here and the test carries on.
    EXPECT_TRUE(until([&] { return idle(*browser); }));
    return browser;
  }
  // The chain of sources has run to its end: the categories are in and their icons placed.
  static bool idle(const SpriteBrowserNew& browser) { return !browser.icons.has_value(); }
  // Titles come in menu order, and a section without one gives an empty text, so the length still
  // equals the number of sections.
  static std::vector<std::string> titles(const SpriteBrowserNew& browser) {
    std::vector<std::string> out;
    for (const auto& section : browser.menu->get_windows()) out.push_back(section->get_title().value_or(""));
    return out;
  }
  // Walks depth first in display order and does not look inside a button it has found, so a
  // button's own parts are not listed as entries.
  static void collect(const platform::display::DisplayObjectContainer& root,
                      std::vector<std::shared_ptr<ui::CustomButton>>& out) {
    for (int i = 0; i < root.get_numChildren(); ++i) {
      const auto child = root.getChildAt(i);
      if (const auto button = std::dynamic_pointer_cast<ui::CustomButton>(child))
        out.push_back(button);
      else if (const auto inner = std::dynamic_pointer_cast<platform::display::DisplayObjectContainer>(child))
        collect(*inner, out);
    }
  }
  // An unknown title gives an empty list, just as an empty section does, so a test that expects no
  // entries should also check titles(). The section need not be opened first, since its panel is
  // searched directly.
  static std::vector<std::shared_ptr<ui::CustomButton>> entries(const SpriteBrowserNew& browser,
                                                                const std::string& title) {
    std::vector<std::shared_ptr<ui::CustomButton>> out;
    for (const auto& section : browser.menu->get_windows())
      if (section->get_title() == title) collect(*section->get_panel(), out);
    return out;
  }
  // Sends the event straight to the target without a hit test, so position, scrolling and whether
  // a section is open play no part.
  static void click(const std::shared_ptr<platform::display::DisplayObject>& target) {
    target->dispatchEvent(std::make_shared<MouseEvent>(MouseEvent::CLICK));
  }
  // The strip's thumbnails by their bitmaps' widths, in the order they were added.
  static std::vector<int> widths(const SpriteBrowserNew& browser) {
    // Goes through buttonsOnScreen, which also keeps thumbnails that pruning has taken off the
    // strip. It relies on child 0 of each thumbnail being a bitmap with data.
    std::vector<int> out;
    for (const auto& thumb : browser.buttonsOnScreen)
      out.push_back(std::dynamic_pointer_cast<platform::display::Bitmap>(thumb.sprite->getChildAt(0))
                        ->get_bitmapData()
                        ->get_width());
    return out;
  }
  // Serves frames 0000 … count-1 of the crate, frame i (i + 1) pixels wide so that the order shows.
  void serveCrate(int count) {
    for (int i = 0; i < count; ++i)
      answer("/assets/sprites/blocks/crate/crate_" + edits::frameTag(i) + ".png", png(i + 1, 32));
  }

  // Declared before `http` because the server's handler reads it: members are destroyed in reverse
  // order, so the server goes first.
  std::vector<std::pair<std::string, nettest::Response>> answers;
  nettest::TestServer http;
  std::shared_ptr<platform::display::Stage> stage;
};

// --- the replies ---------------------------------------------------------------------------------------------

TEST(SpriteRepliesTest, GroupsKeepWhatABrowserCanShowAndTraceTheRest) {
  TraceCapture trace;
  // Valid JSON of the wrong shape, a record or a text where a list belongs, refuses the whole
  // reply. Single bad entries, as below, cost only themselves.
  EXPECT_FALSE(edits::spriteGroups(json("{\"a\":1}")));
  EXPECT_FALSE(edits::spriteGroups(json("\"my sprites\"")));
  EXPECT_TRUE(trace.contains("the sprite library is no list"));

  // Used twice with different results: as a label it is cut to 64 characters and the sprite stays,
  // as a path it drops the sprite, because a cut path would name another folder.
  const std::string longName(100000, 'n');
  const auto groups = edits::spriteGroups(json(
      R"([{"label":"No path","sprites":[]},
          {"label":"Kept","path":"kept","sprites":[
            {"label":"A","path":"a","prefix":"a","count":12},
            {"label":"No prefix","path":"b","count":3},
            {"label":"No count","path":"c","prefix":"c"},
            {"label":")" + longName + R"(","path":"d","prefix":"d","count":1},
            {"label":"Long path","path":")" + longName + R"(","prefix":"e","count":1},
            {"label":"Minus","path":"f","prefix":"f","count":-1},
            {"label":"Too many","path":"g","prefix":"g","count":10001},
            {"label":"Half","path":"h","prefix":"h","count":2.5},
            {"label":"Text","path":"i","prefix":"i","count":"12"},
            {"label":"Most","path":"j","prefix":"j","count":10000},
            {"label":"Whole float","path":"k","prefix":"k","count":3.0}]}])"));
  ASSERT_TRUE(groups);
  ASSERT_EQ(groups->size(), 1u);
  const auto& sprites = groups->front().sprites;
  std::vector<std::string> labels;
  std::vector<std::optional<std::int32_t>> counts;
  for (const auto& s : sprites) {
    // Five characters are enough to tell the entries apart. A label that escaped the cut would
    // appear as "too long" instead of filling the failure message with 100,000 letters.
    labels.push_back(s.label.size() > 64 ? "too long" : s.label.substr(0, 5));
    counts.push_back(s.count);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"A", "nnnnn", "Minus", "Too m", "Half", "Text", "Most", "Whole"}));
  // A missing count drops the sprite, while a count that is present but unusable keeps it with no
  // number: -1, 10001, 2.5 and the text "12" all end so. 10000 is still accepted, and 3.0 is read
  // as 3.
  EXPECT_EQ(counts, (std::vector<std::optional<std::int32_t>>{12, 1, std::nullopt, std::nullopt, std::nullopt,
                                                              std::nullopt, 10000, 3}));
  EXPECT_EQ(sprites[1].label.size(), 64u);
  EXPECT_EQ(sprites.front().fullpath, "/assets/sprites/kept/a");
  EXPECT_TRUE(trace.contains("1 sprite groups without a label, a path or sprites, left out"));
  EXPECT_TRUE(trace.contains("3 library sprites without a label, a path, a prefix or a count, left out"));
}

TEST(SpriteRepliesTest, GamesAndAGamesPicturesNeedWholeIds) {
  TraceCapture trace;
  EXPECT_FALSE(edits::otherGames(json("{\"games\":[]}")));
  // Of the six elements only id 7 survives. The text id, the missing name, the missing id, the id
  // 0 and the bare number 3 make up the five in the trace.
  const auto games = edits::otherGames(json(
      R"([{"id":7,"name":"Seven"},{"id":"x","name":"Bad id"},{"id":8},{"name":"No id"},{"id":0,"name":"Zero"},3])"));
  ASSERT_TRUE(games);
  ASSERT_EQ(games->size(), 1u);
  EXPECT_EQ(games->front().name, "Seven");
  EXPECT_TRUE(trace.contains("5 games without a whole id or a text name, left out"));

  // Without a whole game id and a list of picture ids the reply is refused outright, and "1,2" as
  // text is not split into ids.
  for (const char* bad : {R"({"msg":"failed"})", R"({"gid":"x","ec_ids":[1]})", R"({"gid":4,"ec_ids":"1,2"})", "[]"})
    EXPECT_FALSE(edits::gameSprites(json(bad))) << bad;
  // The good ids keep the order of the reply. "x", -2 and 9.5 are the three dropped, so a fraction
  // is not rounded to a neighbouring picture.
  const auto pictures = edits::gameSprites(json(R"({"gid":4,"ec_ids":[10,"x",9,-2,9.5]})"));
  ASSERT_TRUE(pictures);
  EXPECT_EQ(pictures->ecIds, (std::vector<std::int32_t>{10, 9}));
  EXPECT_TRUE(trace.contains("3 picture ids of game 4"));
  // All 10,001 ids are valid ones, so their number alone causes the refusal, and the list is
  // refused whole instead of being cut short.
  Dynamic many = Dynamic::list();
  for (int i = 0; i < 10001; ++i) many.push(Dynamic(1));
  EXPECT_FALSE(edits::gameSprites(Dynamic::record({{"gid", 4}, {"ec_ids", many}})));
}

// --- the menu -------------------------------------------------------------------------------------------------

TEST_F(SpriteBrowserTest, WithNobodySignedInTheMenuIsMySpritesThenTheGroupsAndASecondBrowserAsksNothing) {
  // Id 0 stands for nobody signed in. It has to be set before open(), which decides whether the
  // user's games are asked for at all.
  model::User::id = 0;
  const auto browser = open();
  EXPECT_EQ(titles(*browser), (std::vector<std::string>{"My Sprites", "Blocks", "Heroes"}));
  EXPECT_EQ(asked("/api/asset_image/my_games"), 0u);
  EXPECT_EQ(asked("/api/asset_image/my_sprites"), 1u);
  const auto blocks = entries(*browser, "Blocks");
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0]->get_label(), "Crate");
  // Two entries need no scroll bar, so the button has its full width; the longer list in the next
  // test leaves 154.
  EXPECT_EQ(blocks[0]->get_width(), 168);
  // A library entry carries a record with its folder, while an entry of "My Other Games" carries
  // just the game's id.
  EXPECT_EQ(blocks[0]->userData.field("fullpath").asText(), "/assets/sprites/blocks/crate");
  // The panel: 188 wide, the thumbnails' column showing, the menu button at the top of it.
  EXPECT_EQ(browser->get_width(), 188);
  EXPECT_EQ(browser->columns->get_x(), -188);
  EXPECT_FALSE(browser->showingMenu);

  // The first browser's reply is kept for the run, so the request count below stays at 1 although
  // a second menu is built.
  const auto second = open();
  EXPECT_EQ(titles(*second), titles(*browser));
  EXPECT_EQ(asked("/api/asset_image/my_sprites"), 1u);
}

TEST_F(SpriteBrowserTest, SignedInMyOtherGamesComesSecondWithoutTheOpenGameButCountsIt) {
  model::User::id = 48213;
  // The open game comes first in the reply and seven others follow, so a browser that failed to
  // skip it would show eight entries with this one on top.
  std::string games = "[{\"id\":" + std::to_string(kOpenGame) + ",\"name\":\"Sample Game\"}";
  const std::vector<std::string> names = {"Twenty-three characters", "Twenty-two characters.", "C", "D", "E", "F", "G"};
  for (std::size_t i = 0; i < names.size(); ++i)
    games += ",{\"id\":" + std::to_string(100 + i) + ",\"name\":\"" + names[i] + "\"}";
  answer("/api/asset_image/my_games", games + "]");
  const auto browser = open();
  EXPECT_EQ(titles(*browser), (std::vector<std::string>{"My Sprites", "My Other Games", "Blocks", "Heroes"}));
  const auto others = entries(*browser, "My Other Games");
  ASSERT_EQ(others.size(), 7u);
  // Names over 22 characters are cut to 19 plus three dots, 22 again. The 23-character name is
  // shortened and the 22-character one stays whole.
  EXPECT_EQ(others[0]->get_label(), "Twenty-three charac...");
  EXPECT_EQ(others[1]->get_label(), "Twenty-two characters.");
  // Eight games: 8 × 40 + 8 = 328 > 286, so the buttons leave room for the scroll bar.
  EXPECT_EQ(others[0]->get_width(), 154);
  // 100 is the id of the first game after the open one, which shows that the skipped game did not
  // shift ids against labels.
  EXPECT_EQ(others[0]->userData.toInt(), 100);
}

TEST_F(SpriteBrowserTest, AFailedListIsNotKeptSoTheNextBrowserAsksAgain) {
  model::User::id = 48213;
  answer("/api/asset_image/my_games", "", 500);
  answer("/api/asset_image/my_sprites", "", 500);
  TraceCapture trace;
  const auto failed = open();
  // The section for the user's games stays, empty, when its list fails. The library's groups are
  // missing because their titles come from the reply itself.
  EXPECT_EQ(titles(*failed), (std::vector<std::string>{"My Sprites", "My Other Games"}));
  EXPECT_TRUE(entries(*failed, "My Other Games").empty());
  EXPECT_TRUE(trace.contains("the list of your games did not come"));
  EXPECT_TRUE(trace.contains("the sprite library did not come"));

  answer("/api/asset_image/my_games", R"([{"id":12,"name":"Other"}])");
  answer("/api/asset_image/my_sprites", kLibrary);
  const auto next = open();
  // Two requests for two browsers: only a good reply is kept, so a passing server error does not
  // empty the menu for the rest of the run.
  EXPECT_EQ(asked("/api/asset_image/my_games"), 2u);
  EXPECT_EQ(asked("/api/asset_image/my_sprites"), 2u);
  EXPECT_EQ(titles(*next), (std::vector<std::string>{"My Sprites", "My Other Games", "Blocks", "Heroes"}));
  EXPECT_EQ(entries(*next, "My Other Games").size(), 1u);
}

TEST_F(SpriteBrowserTest, CategoryHeightsFollowTheirEntries) {
  model::User::id = 0;
  const auto browser = open();
  // Three entries take 3 × 40 + 8 = 128; the section adds 40 for its title bar, giving 168, and
  // the pane adds 10, giving 138. Eight would take 328, are held at 286 and so give 326 and 296.
  struct Case {
    std::int32_t items;
    double section, pane;
  };
  // Eight entries clamp to 286; none is the title bar alone with a pane of 50.
  for (const Case c : {Case{8, 326, 296}, Case{3, 168, 138}, Case{0, 40, 50}}) {
    const auto box = browser->addCategory("Case", c.items, -1);
    // A new category goes to the end of the menu, so the last window is the one just added.
    const auto& section = browser->menu->get_windows().back();
    // Its stored size: a closed section measures its title bar.
    EXPECT_EQ(section->com::corvix::components::Component::get_height(), c.section) << c.items;
    // The pane is found two levels above the box, so another container between them would make
    // this measure the wrong object.
    EXPECT_EQ(box->get_parent()->get_parent()->get_height(), c.pane) << c.items;
  }
}

// --- a set of thumbnails --------------------------------------------------------------------------------------

TEST_F(SpriteBrowserTest, ALibrarySpriteLoadsItsFramesInOrderFourARowAndAClickSelectsOne) {
  model::User::id = 0;
  // The frames must be in place before the entry is clicked, since an unanswered path gives a 404
  // and no thumbnail.
  serveCrate(12);
  const auto browser = open();
  browser->toggleMenu();  // to the menu
  click(entries(*browser, "Blocks")[0]);
  // Checked before the event loop is pumped again: the spinner has to be there from the click on,
  // not from the first reply.
  EXPECT_TRUE(browser->spinner && browser->spinner->get_parent() == browser->scroller);
  ASSERT_TRUE(until([&] { return browser->buttonsOnScreen.size() == 12; }));
  EXPECT_FALSE(browser->spinner && browser->spinner->get_parent());
  for (int i = 0; i < 12; ++i) EXPECT_EQ(asked("/assets/sprites/blocks/crate/crate_" + edits::frameTag(i) + ".png"), 1u);
  // A count of 12 means frames 0000 to 0011, so asking for 0012 would be one too many.
  EXPECT_EQ(asked("/assets/sprites/blocks/crate/crate_0012.png"), 0u);
  EXPECT_EQ(widths(*browser), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  // Cells are 44 apart and start at x 12, four to a row. Index 3 ends the first row at 12 + 3 × 44
  // = 144, and index 4 starts the second at x 12, y 44.
  const auto& fifth = browser->buttonsOnScreen[4].sprite;
  EXPECT_EQ(fifth->get_x(), 12);
  EXPECT_EQ(fifth->get_y(), 44);
  EXPECT_EQ(browser->buttonsOnScreen[3].sprite->get_x(), 144);
  EXPECT_FALSE(browser->showingMenu);  // slid back to the thumbnails

  int selects = 0;
  browser->addEventListener(SpriteBrowserNew::SELECT, platform::events::Listener([&](Event&) { ++selects; }));
  click(browser->buttonsOnScreen[2].sprite);
  // A second click on the same thumbnail reports again, so a picture can be picked twice in a row.
  click(browser->buttonsOnScreen[2].sprite);
  EXPECT_EQ(selects, 2);
  ASSERT_TRUE(browser->selectedBitmap);
  EXPECT_EQ(browser->selectedBitmap->get_bitmapData()->get_width(), 3);
}

TEST_F(SpriteBrowserTest, FramesThatDoNotDecodeOrHaveNoOrTooManyPixelsGetNoThumbnail) {
  model::User::id = 0;
  answer("/api/asset_image/my_sprites",
         R"([{"label":"Blocks","path":"blocks","sprites":[{"label":"Crate","path":"crate","prefix":"crate","count":5}]}])");
  answer("/assets/sprites/blocks/crate/crate_0000.png", png(5, 32));
  answer("/assets/sprites/blocks/crate/crate_0001.png", "no picture at all");
  answer("/assets/sprites/blocks/crate/crate_0002.png", claimedPng(20000));
  answer("/assets/sprites/blocks/crate/crate_0003.png", claimedPng(0));
  // A good frame comes last, to show that the three bad ones before it do not stop the loading.
  answer("/assets/sprites/blocks/crate/crate_0004.png", png(7, 32));
  const auto browser = open();
  browser->toggleMenu();
  click(entries(*browser, "Blocks")[0]);
  // Waiting for two thumbnails would not notice a bad frame adding one later, so the loader must
  // have finished. The request is tested first because it shows that a loader exists before it is
  // read.
  ASSERT_TRUE(until([&] { return asked("/assets/sprites/blocks/crate/crate_0004.png") == 1 && browser->loader->complete; }));
  EXPECT_EQ(widths(*browser), (std::vector<int>{5, 7}));
  EXPECT_FALSE(browser->spinner && browser->spinner->get_parent());
}

TEST_F(SpriteBrowserTest, ACountThatIsNoWholeNumberUpToTenThousandLoadsNothing) {
  model::User::id = 0;
  const auto browser = open();
  browser->toggleMenu();
  TraceCapture trace;
  click(entries(*browser, "Blocks")[1]);  // "Brick", count "x"
  EXPECT_TRUE(trace.contains("has no frame count from 0 to 10000: nothing loaded"));
  // The count is checked before a loader is made, so neither the strip nor the menu changes for an
  // entry that cannot load.
  EXPECT_FALSE(browser->loader);
  EXPECT_TRUE(browser->showingMenu);  // nothing slid
  EXPECT_EQ(browser->buttonsOnScreen.size(), 0u);
}

TEST_F(SpriteBrowserTest, AGamesPicturesComeInTheTextOrderOfTheirAddresses) {
  model::User::id = 48213;
  answer("/api/asset_image/my_games", R"([{"id":77,"name":"Other"}])");
  const auto browser = open();
  const std::string folder = model::User::assetPath(48213, 77);
  answer("/api/asset_image/sprites_for_game/77", R"({"gid":77,"ec_ids":[9,"x",10]})");
  answer(folder + "img_asset_9.png", png(9, 32));
  answer(folder + "img_asset_10.png", png(10, 32));
  browser->toggleMenu();
  click(entries(*browser, "My Other Games")[0]);
  ASSERT_TRUE(until([&] { return browser->buttonsOnScreen.size() == 2; }));
  // Addresses are compared as text: "img_asset_10.png" comes before "img_asset_9.png" because '1'
  // sorts before '9', although the reply names 9 first.
  EXPECT_EQ(widths(*browser), (std::vector<int>{10, 9}));
  EXPECT_FALSE(browser->showingMenu);
}

TEST_F(SpriteBrowserTest, AFailedOrEmptyGamesPicturesReplyLeavesStripMenuAndLoaderAsTheyAre) {
  model::User::id = 48213;
  answer("/api/asset_image/my_games", R"([{"id":77,"name":"Other"}])");
  serveCrate(2);
  answer("/api/asset_image/my_sprites",
         R"([{"label":"Blocks","path":"blocks","sprites":[{"label":"Crate","path":"crate","prefix":"crate","count":2}]}])");
  const auto browser = open();
  browser->toggleMenu();
  click(entries(*browser, "Blocks")[0]);
  ASSERT_TRUE(until([&] { return browser->buttonsOnScreen.size() == 2; }));
  // Kept to compare by identity: a failed reply must not even start a new loader, which would drop
  // the set that is showing.
  const auto loader = browser->loader;
  // Two ways to fail: an error status, and a good status whose body has neither a game id nor
  // picture ids.
  for (const auto& [status, body] : std::vector<std::pair<int, std::string>>{{500, ""}, {200, R"({"msg":"no"})"}}) {
    answer("/api/asset_image/sprites_for_game/77", body, status);
    // In the first round the crate's load has slid the menu away. In the second it still shows,
    // because the failed reply left it, and toggling would hide it.
    if (!browser->showingMenu) browser->toggleMenu();
    // A fresh capture in each round, so the second wait cannot be satisfied by the first round's
    // message.
    TraceCapture trace;
    const auto before = asked("/api/asset_image/sprites_for_game/77");
    click(entries(*browser, "My Other Games")[0]);
    ASSERT_TRUE(until([&] { return trace.contains("the pictures of a game"); })) << status;
    EXPECT_EQ(asked("/api/asset_image/sprites_for_game/77"), before + 1);
    EXPECT_EQ(browser->loader, loader);
    EXPECT_EQ(widths(*browser), (std::vector<int>{1, 2}));
    EXPECT_TRUE(browser->showingMenu) << "the menu stays";
  }
}

// --- the strip ------------------------------------------------------------------------------------------------

TEST_F(SpriteBrowserTest, PicturesAreFittedIntoTheirCellAndPicturesWithoutPixelsAreSkipped) {
  model::User::id = 0;
  const auto browser = open();
  // Opening has already filled the strip from the open game; clearing it puts the next thumbnail
  // back in the first cell.
  browser->clearScroller();
  struct Case {
    int w, h;
    double scale, x, y;
  };
  // Cells hold 32 x 32. 64 x 32 is halved to 32 x 16 and centred with y = 8; 10 x 40 shrinks by
  // 0.8 to 8 x 32 and is centred 12 to the right. 16 x 16 is doubled, while 32 x 20 keeps its size
  // and sits at the cell's top, not centred.
  const std::vector<Case> cases = {{64, 32, 0.5, 12, 8}, {16, 16, 2, 56, 0}, {32, 20, 1, 100, 0}, {10, 40, 0.8, 144 + 12, 0}};
  for (const auto& c : cases) browser->addToScroller(std::make_shared<BitmapData>(c.w, c.h));
  ASSERT_EQ(browser->buttonsOnScreen.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& thumb = *browser->buttonsOnScreen[i].sprite;
    EXPECT_DOUBLE_EQ(thumb.get_scaleX(), cases[i].scale) << i;
    EXPECT_DOUBLE_EQ(thumb.get_x(), cases[i].x) << i;
    EXPECT_DOUBLE_EQ(thumb.get_y(), cases[i].y) << i;
  }
  TraceCapture trace;
  browser->addToScroller(nullptr);
  auto empty = std::make_shared<BitmapData>(0, 0);
  browser->addToScroller(empty);
  EXPECT_EQ(browser->buttonsOnScreen.size(), cases.size());
  EXPECT_TRUE(trace.contains("a picture without data: no thumbnail"));
  EXPECT_TRUE(trace.contains("a picture of 0 x 0 pixels: no thumbnail"));
  // Still the fifth cell, the start of the second row: a skipped picture uses up no place.
  EXPECT_EQ(browser->xOffset, 12);
  EXPECT_EQ(browser->yOffset, 44);
}

TEST_F(SpriteBrowserTest, MySpritesShowsTheOpenGamesPicturesGameLayerFirstAndSkipsAPictureWithoutData) {
  model::User::id = 0;
  const auto library = game::World::get_instance()->library;
  // The width identifies the picture in the strip and `map` is its layer. Classes must be inserted
  // before open(), which reads the library to fill the strip.
  const auto add = [&](std::int32_t id, int width, std::int32_t map) {
    auto cls = core::EntityClass::create(id, std::make_shared<BitmapData>(width, 32), map);
    library->insert(cls);
    return cls;
  };
  add(1, 3, 0);
  add(2, 1, 1);
  add(3, 2, 2);
  // It shares layer 1 with the picture that comes first, so losing its data must not disturb the
  // rest of that layer.
  add(4, 4, 1)->get_image()->set_bitmapData(nullptr);
  TraceCapture trace;
  const auto browser = open();
  // Widths 1, 3, 2 belong to layers 1, 0 and 2, so the order follows neither the ids nor the layer
  // numbers.
  EXPECT_EQ(widths(*browser), (std::vector<int>{1, 3, 2}));
  EXPECT_TRUE(trace.contains("shows no data: no thumbnail"));
  // Pressing "My Sprites" opens nothing: it fills the strip again and slides to it.
  browser->toggleMenu();
  browser->thisGame();
  // The same three again, not six: the strip is emptied before it is refilled.
  EXPECT_EQ(widths(*browser), (std::vector<int>{1, 3, 2}));
  EXPECT_FALSE(browser->showingMenu);
  EXPECT_EQ(browser->menu->getOpenWindow(), nullptr);
}

TEST_F(SpriteBrowserTest, HoverScrollsTowardTheRestPositionAndTheWheelOnlyAfterASlide) {
  model::User::id = 0;
  const auto browser = open(600);
  browser->clearScroller();
  for (int i = 0; i < 60; ++i) browser->addToScroller(std::make_shared<BitmapData>(32, 32));  // 15 rows
  stage->onMouseMove(10, 100);
  browser->checkScroll();
  // The speed is half the height less the pointer's y: 300 - 100 = 200 here, and 300 - 500 = -200
  // further down. Its sign gives the direction.
  EXPECT_EQ(browser->scrollDiff, 200);
  browser->scroller->set_y(20);
  browser->think();
  // Each step at this speed moves 16: 20, 36, 52, and the third would reach 68 but stops at 56.
  EXPECT_EQ(browser->scroller->get_y(), 36);
  browser->think();
  browser->think();
  EXPECT_EQ(browser->scroller->get_y(), 56) << "never past the rest position";

  // The wheel reaches the browser only once the thumbnails came back by a slide.
  const auto wheel = [&](int delta) { stage->onMouseWheel(10, 300, delta); };
  wheel(1);
  EXPECT_EQ(browser->scroller->get_y(), 56);
  // To the menu and back again: the slide back to the thumbnails is what makes the browser listen
  // to the wheel.
  browser->toggleMenu();
  browser->toggleMenu();
  wheel(1);
  wheel(1);
  wheel(1);
  EXPECT_EQ(browser->scroller->get_y(), 96) << "76, 96, then refused";
  stage->onMouseMove(10, 500);
  browser->checkScroll();
  EXPECT_EQ(browser->scrollDiff, -200);
  browser->cleanup();
  EXPECT_TRUE(browser->buttonsOnScreen.empty());
  EXPECT_EQ(browser->scroller->get_numChildren(), 0);
  wheel(1);
  // The clean-up has moved the strip from 96 back to its rest position, and the notch adds nothing
  // to it.
  EXPECT_EQ(browser->scroller->get_y(), 56) << "no wheel after the clean-up";
}

TEST_F(SpriteBrowserTest, PruningKeepsOnlyThumbnailsNearTheScreenAndTheSpinnerGoesWithThem) {
  model::User::id = 0;
  // Set before the browser is made, so that the band in which thumbnails stay on the strip is
  // small enough for 40 pictures to leave it.
  RunState::HEIGHT = 300;
  const auto browser = open(300);
  browser->clearScroller();
  browser->addSpinner();
  for (int i = 0; i < 40; ++i) browser->addToScroller(std::make_shared<BitmapData>(32, 32));  // rows at 0 … 396
  const auto attached = [&] {
    int n = 0;
    // Counts a thumbnail only when its flag and its real parent agree, so a flag out of step with
    // the display list shows as a wrong number.
    for (const auto& t : browser->buttonsOnScreen) n += t.attached && t.sprite->get_parent() == browser->scroller;
    return n;
  };
  // Rows whose y is past 400 (300 + 100) wait off the strip: y 0 … 396 are ten rows, all on it.
  EXPECT_EQ(attached(), 40);
  browser->scroller->set_y(-300);
  // The sign matches the way the strip has just moved, here up. Row 5, at 220, now shows at -80
  // and stays; row 4, at 176, shows at -124 and goes. Five rows of four are left.
  browser->pruneScroller(-1);
  EXPECT_EQ(attached(), 20) << "rows at 308 … 396 … left above -100 go";
  EXPECT_FALSE(browser->spinner->get_parent()) << "the spinner at y 120 is 180 above the top";
  browser->scroller->set_y(-150);
  browser->pruneScroller(1);
  EXPECT_EQ(browser->spinner->get_parent(), browser->scroller) << "back in the band above the top";
  EXPECT_EQ(attached(), 28) << "and so are the rows at 88 and 132, not those at 0 and 44";
}

// --- the sprite editor's Browse ---------------------------------------------------------------------------------

TEST_F(SpriteBrowserTest, TheEditorShowsTheBrowserBesideItAndAPickIsDrawnIntoThePicture) {
  model::User::id = 0;
  serveCrate(12);
  const auto overlay = std::make_shared<platform::display::Sprite>();
  stage->addChild(overlay);
  const auto cls = core::EntityClass::create(5, std::make_shared<BitmapData>(32, 32));
  const auto editor = ui::imageeditor::v2::SpriteEdit::create(overlay, cls);
  // The editor creates the browser on the overlay, its own parent, not inside its window, so it
  // also has to take it away again itself.
  editor->toggleSpriteBrowser(true);
  const auto browser = editor->spriteBrowser;
  ASSERT_TRUE(browser);
  EXPECT_EQ(browser->get_parent(), overlay);
  EXPECT_EQ(browser->get_x(), 1280 - 340);
  EXPECT_EQ(browser->get_y(), 20);
  EXPECT_EQ(browser->get_height(), 720) << "the window's height";
  until([&] { return idle(*browser); });
  browser->toggleMenu();
  click(entries(*browser, "Blocks")[0]);
  ASSERT_TRUE(until([&] { return browser->buttonsOnScreen.size() == 12; }));
  // The editor's step turns the browser's spinner and scrolls it.
  browser->scrollDiff = 1;
  editor->think();
  click(browser->buttonsOnScreen[4].sprite);
  // Drawn into the picture at its top left: the tile never shrinks.
  const auto picture = cls->get_image()->get_bitmapData();
  // Thumbnail 4 is frame 0004, 5 wide and 32 high. The pixel at x = 5 is the first to the right of
  // it and has to be fully transparent.
  const auto picked = browser->selectedBitmap->get_bitmapData();
  ASSERT_TRUE(picture && picked);
  EXPECT_EQ(picture->get_width(), 32);
  EXPECT_EQ(picture->getPixel32(0, 0), picked->getPixel32(0, 0));
  EXPECT_EQ(picture->getPixel32(picked->get_width(), 0), 0u);
  // If the class shared the thumbnail's data, later drawing in the editor would change the picture
  // in the browser too.
  EXPECT_NE(picture, picked) << "a copy, not the thumbnail's own";

  TraceCapture trace;
  editor->toggleSpriteBrowser(false);
  // The editor lets go of its pointer; the test's own one keeps the browser alive so that its
  // parent and strip can still be checked.
  EXPECT_FALSE(editor->spriteBrowser);
  EXPECT_FALSE(browser->get_parent());
  EXPECT_TRUE(browser->buttonsOnScreen.empty());
  EXPECT_TRUE(trace.contains("remove sprite browser:"));
  editor->toggleSpriteBrowser(true);
  ASSERT_TRUE(editor->spriteBrowser);
  // Copied before close() for the same reason: the editor may release its pointer while closing.
  const auto again = editor->spriteBrowser;
  editor->close();
  EXPECT_FALSE(again->get_parent()) << "the browser goes with the window";
}

}  // namespace sprite_browser_test
