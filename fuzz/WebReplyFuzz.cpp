// The web API's replies to the in-game windows and the game-flow blocks: any bytes, read as JSON, are a
// leaderboard listing (the block's row check and texts, the window's ranking and table) and a sign-in reply.
// A listing the block accepts gives one text per row; the window keeps at most its page of ranked rows and never
// calls a row with an empty name the player's; a sign-in stores a user only with an id, a name and a token.
#include <cstdlib>
#include <memory>
#include <vector>

#include "FuzzSupport.hpp"
#include "KeptWorld.hpp"
#include "base/Config.hpp"
#include "base/RunState.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "hud/LeaderboardWindow.hpp"
#include "hud/LoginWindow.hpp"
#include "logic/gameflow/Leaderboard.hpp"
#include "model/User.hpp"
#include "platform/app/Application.hpp"
#include "platform/app/TimerQueue.hpp"
#include "platform/net/Network.hpp"
#include "platform/tween/Tween.hpp"
#include "server/RESTClientEvent.hpp"
#include "widgets/AssetLoader.hpp"
#include "widgets/UITheme.hpp"
#include "widgets/components/Component.hpp"

using platform::Dynamic;

namespace {

// Avatar addresses come from the reply: sent to a scheme the platform refuses, they fail on this thread and no
// transfer outlives its input.
void keepAvatarsLocal(const Dynamic& reply) {
  if (!reply.isList()) return;
  for (std::size_t i = 0; i < reply.length(); ++i) {
    const Dynamic row = reply.at(i);
    if (row.isObject() && row.field("image").isText())
      row.setField("image", "ftp://127.0.0.1:9/" + row.field("image").asText());
  }
}

// What every input meets, built once: building the windows (their rounded faces, buttons and labels) took
// most of an input's time. The Leaderboard block keeps its window for the whole game and feeds it each
// listing; a sign-in that fails leaves the window open for the next reply (its title then names the failure,
// which no reply reads).
struct Fixture {
  Fixture() {
    world->set_viewWidth(512);
    world->set_viewHeight(288);
    world->set_level(game::Level::create());
    RunState::mode = RunState::PLAY_MODE;
    const auto& palette = *ui::hud::UITheme::palette(ui::hud::UITheme::ZEMBRIX);
    leaderboard = ui::hud::LeaderboardWindow::create(palette);
    login = std::make_shared<ui::hud::LoginWindow>(palette, ui::hud::LoginIntent::SubmitScore, 5, nullptr);
    // A new window shown draws the table's head alone; that head is kept, as drawing it again for every input
    // took a fifth of an input's time, and a listing draws the whole table anew anyway.
    leaderboard->needsRedraw = true;
    leaderboard->show();
    for (int i = 0; i < leaderboard->get_numChildren(); ++i) head.push_back(leaderboard->getChildAt(i));
    if (head.empty()) std::abort();
    leaderboard->hide();
    settle();
  }

  // Each input starts from a window that holds no listing and nobody signed in.
  void fresh() {
    model::User::resetStatics();
    model::User::username = "me";
    world->user = nullptr;
    leaderboard->data = Dynamic();
    leaderboard->pageOffset = 0;
    leaderboard->homePage = -1;
    showHead();
  }

  // The window as a new one shown: the table's head alone. Its rows go at the end of their input, so that each
  // input gives back what it took.
  void showHead() {
    auto& window = *leaderboard;
    bool same = window.get_numChildren() == static_cast<int>(head.size());
    for (std::size_t i = 0; same && i < head.size(); ++i) same = window.getChildAt(static_cast<int>(i)) == head[i];
    if (!same) {
      while (window.get_numChildren() > 0) window.removeChildAt(0);
      for (const auto& child : head) window.addChild(child);
    }
    window.hlRect = nullptr;
    window.loginBtn = nullptr;
    window.needsRedraw = false;
  }

  // The replies the windows' requests got (avatars from a refused scheme fail, are retried once and fail again)
  // are delivered, as the next frames would; the images' process-wide record of failures goes with them.
  void settle() {
    for (int i = 0; i < 8 && platform::net::pump() > 0; ++i) {
    }
    if (!head.empty()) showHead();
    com::corvix::components::Component::drawAll();
    util::AssetLoader::resetStatics();
    platform::tween::Tween::reset();
    platform::app::TimerQueue::instance().reset();
    platform::dynamic::collectCycles();
  }

  // Read before anything is built, as at start-up.
  static bool configure(fuzz::Package& package) {
    package.write(util::Config::CONFIG_ASSET,
                  "<config>\n<servicesURL>ftp://127.0.0.1:9/api</servicesURL>\n<platform>desktop</platform>\n"
                  "</config>\n");
    package.install();
    util::Config().load();
    return true;
  }

  fuzz::Package package;
  bool configured = configure(package);
  std::unique_ptr<platform::app::Application> app =
      std::make_unique<platform::app::Application>(platform::app::Application::headlessConfig());
  std::shared_ptr<game::World> world = fuzz::keptWorld();
  std::shared_ptr<ui::hud::LeaderboardWindow> leaderboard;
  std::shared_ptr<ui::hud::LoginWindow> login;
  std::vector<std::shared_ptr<platform::display::DisplayObject>> head;  // the head's labels, as first drawn
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::QuietTrace quiet{fuzz::QuietTrace::Kept::no};
  static Fixture fixture;
  fixture.fresh();

  const Dynamic reply = platform::dynamic::Json::parse(fuzz::text(data, size)).value_or(Dynamic());
  keepAvatarsLocal(reply);
  if (logic::gameflow::Leaderboard::validRows(reply)) {
    const auto texts = logic::gameflow::Leaderboard::scoreTexts(reply);
    if (!texts || texts->size() != reply.length()) std::abort();
  }

  {
    const auto& window = fixture.leaderboard;
    window->show();
    server::RESTClientEvent listing(server::RESTClientEvent::SUCCESS, false, false, reply);
    window->dataReloadHandler(listing);
    const Dynamic& rows = window->data;
    if (rows.isList()) {
      if (rows.length() > static_cast<std::size_t>(ui::hud::LeaderboardWindow::MAX_SCORES)) std::abort();
      for (std::size_t i = 0; i < rows.length(); ++i) {
        const Dynamic row = rows.at(i);
        if (row.field("mine").asBool() && row.field("user").asText() != "me") std::abort();
      }
    }
    window->hide();
  }

  {
    const auto& login = fixture.login;
    login->show();
    server::RESTClientEvent signedIn(server::RESTClientEvent::SUCCESS, false, false, reply);
    login->loginOK(signedIn);
    const auto& user = fixture.world->user;
    if (model::User::id != 0 && (model::User::username.empty() || !user || !user->authToken)) std::abort();
    login->hide();
  }

  fixture.settle();
  // What the input left in the window and the world (its rows, its user) goes with it too.
  fixture.fresh();
  quiet.drop();
  return 0;
}
