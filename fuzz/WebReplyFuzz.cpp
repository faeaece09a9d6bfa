// The web API's replies to the in-game windows and the game-flow blocks: any bytes, read as JSON, are a
// leaderboard listing (the block's row check and texts, the window's ranking and table) and a sign-in reply.
// A listing the block accepts gives one text per row; the window keeps at most its page of ranked rows and never
// calls a row with an empty name the player's; a sign-in stores a user only with an id, a name and a token.
#include <cstdlib>
#include <memory>

#include "FuzzSupport.hpp"
#include "KeptWorld.hpp"
#include "app/RunState.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "logic/gameflow/Leaderboard.hpp"
#include "model/User.hpp"
#include "platform/app/Application.hpp"
#include "platform/system/Resets.hpp"
#include "server/RESTClientEvent.hpp"
#include "ui/hud/LeaderboardWindow.hpp"
#include "ui/hud/LoginWindow.hpp"
#include "ui/hud/UITheme.hpp"
#include "util/Config.hpp"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::QuietTrace quiet;
  static fuzz::Package package;
  static const bool configured = [] {
    package.write(util::Config::CONFIG_ASSET,
                  "<config>\n<servicesURL>ftp://127.0.0.1:9/api</servicesURL>\n<platform>desktop</platform>\n"
                  "</config>\n");
    return true;
  }();
  (void)configured;
  package.install();
  util::Config().load();
  auto app = std::make_unique<platform::app::Application>(platform::app::Application::headlessConfig());
  const auto world = fuzz::keptWorld();
  world->set_viewWidth(512);
  world->set_viewHeight(288);
  world->set_level(game::Level::create());
  RunState::mode = RunState::PLAY_MODE;
  model::User::username = "me";

  const Dynamic reply = platform::dynamic::Json::parse(fuzz::text(data, size)).value_or(Dynamic());
  keepAvatarsLocal(reply);
  if (logic::gameflow::Leaderboard::validRows(reply)) {
    const auto texts = logic::gameflow::Leaderboard::scoreTexts(reply);
    if (!texts || texts->size() != reply.length()) std::abort();
  }

  {
    const auto window = ui::hud::LeaderboardWindow::create(*ui::hud::UITheme::palette(ui::hud::UITheme::ZEMBRIX));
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
    const auto login = std::make_shared<ui::hud::LoginWindow>(*ui::hud::UITheme::palette(ui::hud::UITheme::ZEMBRIX),
                                                             ui::hud::LoginIntent::SubmitScore, 5, nullptr);
    login->show();
    server::RESTClientEvent signedIn(server::RESTClientEvent::SUCCESS, false, false, reply);
    login->loginOK(signedIn);
    if (model::User::id != 0 && (model::User::username.empty() || !world->user || !world->user->authToken))
      std::abort();
    login->hide();
  }

  world->set_level(nullptr);
  app.reset();
  platform::system::Resets::runAll();
  platform::dynamic::collectCycles();
  quiet.drop();
  return 0;
}
