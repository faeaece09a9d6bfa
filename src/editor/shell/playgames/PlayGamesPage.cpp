/*
 * Shows one page of published games as a grid of buttons and, for the user's own games, lets them
 * be deleted after a confirmation. create() calls build(), which sizes the grid and sends the
 * request; the reply goes through gotPage to addGame, one call per accepted record. Picks are
 * passed on to the page's own listeners, while deletes are handled here. buttons and deleteBtns
 * run in parallel by index, and deleteConfirmed relies on that.
 */
#include "editor/shell/playgames/PlayGamesPage.hpp"

#include <cmath>

#include "base/Config.hpp"
#include "base/RunState.hpp"
#include "editor/edits/ShellEdits.hpp"
#include "editor/shell/ShellText.hpp"
#include "editor/shell/playgames/DeleteGameButton.hpp"
#include "editor/shell/playgames/DeleteGameEvent.hpp"
#include "editor/shell/playgames/GameButton.hpp"
#include "editor/shell/playgames/LoadGameEvent.hpp"
#include "game/World.hpp"
#include "model/User.hpp"
#include "platform/assets/Assets.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Shape.hpp"
#include "platform/net/IOErrorEvent.hpp"
#include "platform/net/Loader.hpp"
#include "platform/net/LoaderInfo.hpp"
#include "platform/net/URLRequest.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "platform/tween/Tween.hpp"
#include "server/RESTClientEvent.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/PushButton.hpp"

namespace ui::playgames {

using platform::Dynamic;
using platform::events::Event;
using platform::events::Listener;
using platform::tween::Tween;

// Overwritten by each build() and 0 until the first one.
std::int32_t PlayGamesPage::calcWidth = 0;
std::int32_t PlayGamesPage::calcHeight = 0;

namespace {
const platform::system::ResetRegistration resetOfPlayGamesPage{"ui::playgames::PlayGamesPage", [] {
  PlayGamesPage::calcWidth = 0;
  PlayGamesPage::calcHeight = 0;
}};

}  // namespace

std::optional<std::int32_t> listedGameId(const Dynamic& game) {
  const Dynamic id = game.isObject() ? game.field("id") : Dynamic();
  if (!id.isNumber()) return std::nullopt;
  const double v = id.toNumber();
  // Written as a negated range so that NaN is refused too. The range check comes before the cast,
  // since converting an out-of-range double is undefined: 7.0 gives 7, while 0, 1.5 and 3000000000
  // give nullopt.
  if (!(v >= 1 && v <= 2147483647.0) || std::floor(v) != v) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

// build() uses shared_from_this, which needs an owning shared_ptr, so it can't run in the
// constructor. mine and page are set first because build() reads them for the request.
std::shared_ptr<PlayGamesPage> PlayGamesPage::create(std::int32_t page, bool mine) {
  auto p = std::make_shared<PlayGamesPage>();
  p->mine = mine;
  p->page = page;
  p->build();
  return p;
}

void PlayGamesPage::build() {
  const double h = RunState::HEIGHT;
  padding = platform::system::num::toInt(h * PAD / ROWS);
  thumbsize = platform::system::num::toInt((h - 2 * padding) / ROWS);
  // As many paddings as columns: the gap lies left of each thumbnail, so the last one ends exactly
  // at the right edge of the background.
  calcWidth = thumbsize * COLS + padding * COLS;
  calcHeight = thumbsize + 2 * padding + 10;
  auto background = std::make_shared<platform::display::Shape>();
  background->get_graphics().beginFill(0x000000, 1);
  background->get_graphics().drawRect(0, 0, calcWidth, calcHeight);
  background->get_graphics().endFill();
  background->set_alpha(0.45);
  addChild(background);
  const auto self = std::static_pointer_cast<PlayGamesPage>(shared_from_this());
  // The failure handler copies the page number and so needs no live page.
  gameClient = edits::gamesPageRequest(
      edits::whileAlive(self, [](PlayGamesPage& p, server::RESTClientEvent& e) { p.gotPage(e); }),
      [page = page](server::RESTClientEvent&) { TRACE("the games of page " + std::to_string(page) + " did not load"); });
  getPage(page, mine);
}

void PlayGamesPage::getPage(std::int32_t index, bool mineOnly) {
  // Held locally so the client lives through the call even if gameClient is replaced meanwhile.
  const auto request = gameClient;
  edits::fetchGamesPage(*request, index, mineOnly);
}

void PlayGamesPage::gotPage(server::RESTClientEvent& event) {
  const Dynamic& reply = event.response;
  if (!reply.isList()) {
    // An empty reply comes as an empty object: no games.
    if (!(reply.isObject() && reply.asObject()->empty()))
      TRACE("ERROR - the games of page " + std::to_string(page) + " are no list; none shown");
    return;
  }
  std::size_t n = reply.length();
  if (n > MAX_GAMES) {
    TRACE("ERROR - page " + std::to_string(page) + " lists " + std::to_string(n) + " games; the first " +
          std::to_string(MAX_GAMES) + " are shown");
    n = MAX_GAMES;
  }
  // Grid cells advance with accepted games, not with records: if record 1 is skipped, record 2
  // takes its cell and no gap appears.
  std::int32_t col = 0, row = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Dynamic record = reply.at(i);
    const Dynamic game = record.isObject() ? record.field("game") : Dynamic();
    const auto id = listedGameId(game);
    if (!id) {
      TRACE("ERROR - record " + std::to_string(i) + " of page " + std::to_string(page) +
            " is no game with a whole id; skipped");
      continue;
    }
    addGame(game, *id, col, row);
    if (++col == COLS) {
      col = 0;
      ++row;
    }
  }
}

void PlayGamesPage::addGame(const Dynamic& game, std::int32_t id, std::int32_t col, std::int32_t row) {
  auto button = GameButton::create(id);
  button->addEventListener(LOAD_GAME, Listener::method(this, &PlayGamesPage::loadGame));
  buttons.push_back(button);
  addChild(button);
  // With a padding of 10 and thumbnails of 100, column 1 starts at 2 * 10 + 100 = 120.
  button->set_x((col + 1) * padding + col * thumbsize);
  button->set_y((row + 1) * padding + row * thumbsize);
  // The whole button is scaled, so the picture and label inside it use unscaled units. The delete
  // button is a child of the page and keeps its size.
  const double scale = thumbsize / SHOT_SIZE;
  button->set_scaleX(scale);
  button->set_scaleY(scale);
  addThumbnail(*button, game);
  const std::string text = shelltext::shown(game.field("name")) + " by " + shelltext::shown(game.field("username"));
  com::corvix::components::Label::create(button, 0, SHOT_SIZE, text, -1, true);
  if (!mine) return;
  auto del = DeleteGameButton::create(id);
  del->set_alpha(0.7);
  addChild(del);
  deleteBtns.push_back(del);
  del->set_x(button->get_x() + thumbsize - 32);
  del->set_y(button->get_y() + thumbsize + 4);
  del->addEventListener(DeleteGameEvent::DELETE_GAME, Listener::method(this, &PlayGamesPage::deleteGame));
}

void PlayGamesPage::addThumbnail(GameButton& button, const Dynamic& game) {
  if (game.field("has_screenshot").asBool()) {
    // The site's root is the asset server's; the owner is the loaded game's author (0 on the home road).
    const std::string root = util::Config::getKey(util::Config::ASSETS).value_or("");
    const std::string url =
        root + model::User::assetPath(game::World::get_instance()->authorId, button.gameId) + "screenshot.png";
    auto loader = std::make_shared<platform::net::Loader>();
    const std::int32_t id = button.gameId;
    // Attached before load() so that an early error is caught too; after a failure the button
    // still has its label.
    loader->get_contentLoaderInfo()->addEventListener(
        platform::net::IOErrorEvent::IO_ERROR,
        Listener([id](Event&) { TRACE("the screenshot of game " + std::to_string(id) + " did not load"); }));
    button.addChild(loader);
    loader->load(platform::net::URLRequest(url));
    return;
  }
  const auto plug = platform::assets::Assets::exists(PLUG_IMAGE) ? platform::assets::Assets::getBitmapData(PLUG_IMAGE)
                                                                  : nullptr;
  if (!plug) {
    TRACE(std::string("ERROR - the placeholder picture ") + PLUG_IMAGE + " is missing; the thumbnail stays empty");
    return;
  }
  button.addChild(std::make_shared<platform::display::Bitmap>(plug));
}

// A clone goes out because the original is still being dispatched by the button.
void PlayGamesPage::loadGame(Event& event) { dispatchEvent(event.clone()); }

void PlayGamesPage::deleteGame(Event& event) {
  const auto* asked = dynamic_cast<DeleteGameEvent*>(&event);
  if (!asked) return;
  // A request for an id that is not on this page opens no confirmation.
  for (const auto& button : buttons)
    if (button->gameId == asked->gameId) confirm(asked->gameId);
}

// Keeps one confirmation at a time: a new request replaces both the pending id and the window.
void PlayGamesPage::confirm(std::int32_t gameId) {
  pendingDelete = gameId;
  if (confirmWin && confirmWin->get_parent()) removeChild(confirmWin);
  confirmWin = std::make_shared<platform::display::Sprite>();
  confirmWin->get_graphics().beginFill(0x000000, 1);
  confirmWin->get_graphics().drawRect(0, 0, thumbsize, BAR_HEIGHT);
  confirmWin->get_graphics().endFill();
  const auto box = com::corvix::components::HBox::create(confirmWin, 0, 0);
  const auto self = std::static_pointer_cast<PlayGamesPage>(shared_from_this());
  // The page owns the window, whose buttons hold these listeners; a strong pointer in them would
  // form a cycle and keep the page alive.
  std::weak_ptr<PlayGamesPage> weak = self;
  const std::int32_t w = thumbsize / 2 - 8;
  com::corvix::components::PushButton::create(box, 0, 0, "Delete", Listener([weak](Event&) {
    if (const auto p = weak.lock()) p->deleteConfirmed();
  }), w, 32);
  com::corvix::components::PushButton::create(box, 0, 0, "Cancel", Listener([weak](Event&) {
    if (const auto p = weak.lock()) p->cancelDelete();
  }), w, 32);
  // Centred on the stage first; the loop below then lays the window over the bottom of the game's
  // thumbnail when its button is found.
  confirmWin->set_x((RunState::WIDTH - confirmWin->get_width()) / 2);
  confirmWin->set_y((RunState::HEIGHT - confirmWin->get_height()) / 2);
  box->move(4, 4);
  for (const auto& button : buttons)
    if (button->gameId == gameId) {
      confirmWin->set_x(button->get_x());
      confirmWin->set_y(button->get_y() + thumbsize - BAR_HEIGHT);
    }
  confirmWin->set_alpha(0);
  addChild(confirmWin);
  Tween::to(confirmWin, 1, {{"alpha", 0.8}});
}

void PlayGamesPage::cancelDelete() {
  pendingDelete = -1;
  if (confirmWin && confirmWin->get_parent()) removeChild(confirmWin);
  confirmWin = nullptr;
}

void PlayGamesPage::deleteConfirmed() {
  // Read before cancelDelete(), which sets pendingDelete to -1. A second confirmation click then
  // sees an id below 1 and sends nothing.
  const std::int32_t id = pendingDelete;
  cancelDelete();
  if (id < 1) return;
  bool found = false;
  const double step = thumbsize + padding;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const auto& button = buttons[i];
    const auto del = i < deleteBtns.size() ? deleteBtns[i] : nullptr;
    // Checked before the match, so the deleted button itself stays put and those after it slide
    // left by one step, for example from 230 to 120 with a step of 110.
    if (found) {
      Tween::to(button, 1, {{"x", button->get_x() - step}});
      if (del) Tween::to(del, 1, {{"x", del->get_x() - step}});
    }
    if (button->gameId == id) {
      if (button->get_parent()) removeChild(button);
      if (del && del->get_parent()) removeChild(del);
      found = true;
    }
  }
  const auto self = std::static_pointer_cast<PlayGamesPage>(shared_from_this());
  // Sent after the buttons are gone from the page; a good reply is just logged.
  edits::deleteGame(id, edits::whileAlive(self, [](PlayGamesPage& p, server::RESTClientEvent&) { p.deleteOK(); }));
}

void PlayGamesPage::deleteOK() { TRACE("game deleted"); }

void PlayGamesPage::cleanup() {
  for (const auto& button : buttons) {
    button->removeEventListener(LOAD_GAME, Listener::method(this, &PlayGamesPage::loadGame));
    // A deleted game's button is still in the list but no longer on the page.
    if (button->get_parent().get() == this) removeChild(button);
  }
}

}  // namespace ui::playgames
