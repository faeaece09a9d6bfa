/*
 * Draws one page of a ranked score table and handles its paging, avatars and the requests that
 * follow a log-in. set_data ranks the rows in place and calls draw, which removes all children and
 * lays the page out again from the view size through drawRow and drawFooter. One asset loader
 * brings the fallback picture and the button atlas, the other the row avatars queued during a
 * draw; their completion events lead to addButtons and insertAvatars. After a log-in, onLogin
 * publishes the waiting score, and success there starts a reload; with no score waiting it reloads
 * directly. Paging rests on pageOffset and maxPerPage, whose product is the index of the first row
 * shown. Windows must come from create, because drawing dereferences the loaders made there.
 */
#include "hud/LeaderboardWindow.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/RunState.hpp"
#include "base/math/Size.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "hud/LoginWindow.hpp"
#include "logic/gameflow/Leaderboard.hpp"
#include "model/User.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/net/URLVariables.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Hash.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"
#include "server/PostData.hpp"
#include "server/RESTClient.hpp"
#include "server/RESTClientEvent.hpp"
#include "widgets/AssetLoader.hpp"
#include "widgets/AtlasButton.hpp"
#include "widgets/Button.hpp"
#include "widgets/components/NineSlice.hpp"
#include "widgets/components/SlicedRect.hpp"

namespace ui::hud {

using com::corvix::components::NineSlice;
using com::corvix::components::SlicedRect;
using platform::Dynamic;
using platform::events::Event;
using platform::events::Listener;
using server::RESTClientEvent;

namespace {

// Whole numbers without a fraction, others with up to 15 significant digits.
std::string numberText(double v) {
  // The range test comes before the cast because converting an out-of-range double to an integer
  // is undefined. 1200.0 gives "1200", while 12.5, infinities and NaN go on to snprintf.
  if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  // The longest "%.15g" result has 22 characters (sign, 15 digits, point, "e-308"), so 32 leaves
  // room for the terminator.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

// Both tables hold twelve entries to match MAX_DISPLAY_ROWS; raising that constant without
// extending them would read past their ends. Ranks are filled in here because these rows do not
// pass through set_data.
Dynamic demoRows() {
  static const char* const names[] = {"Ace",  "Blaze", "Comet", "Dash",  "Echo",  "Flint",
                                      "Gale", "Hex",   "Ivy",   "Jinx",  "Kite",  "Lumen"};
  static const int scores[] = {100, 99, 88, 87, 76, 68, 67, 50, 48, 32, 16, 8};
  Dynamic rows = Dynamic::list();
  for (int i = 0; i < LeaderboardWindow::MAX_DISPLAY_ROWS; ++i)
    rows.push(Dynamic::record({{"user", names[i]}, {"score", scores[i]}, {"image", Dynamic()}, {"rank", i + 1}}));
  return rows;
}

// Folds "no world" and "no level" into one null result, so show has a single pointer to test.
std::shared_ptr<game::Level> currentLevel() {
  const auto world = game::World::get_instance();
  return world ? world->get_level() : nullptr;
}

}  // namespace

// The constructor fills in just the demo rows; the theme and both loaders are set up here, and a
// window without them cannot draw rows.
std::shared_ptr<LeaderboardWindow> LeaderboardWindow::create(const UITheme::Palette& theme) {
  auto window = std::make_shared<LeaderboardWindow>();
  window->set_theme(theme);
  window->_avatars.clear();
  // A reference to the member, so the assignment below sets the window's own loader, which
  // addButtons later reads.
  auto& defaults = window->_defaultLoader;
  defaults = std::make_shared<util::AssetLoader>();
  defaults->enqueue(std::string(DEFAULT_AVATAR_URL), std::string("default"), true);
  defaults->enqueue(std::string(BUTTON_ATLAS_URL), std::string("atlas"), true);
  defaults->addEventListener(util::AssetLoader::LOAD_COMPLETE,
                             Listener::method(window.get(), &LeaderboardWindow::addButtons));
  // This loader is set up but not started: drawRow queues the pictures and drawFooter starts the
  // load.
  auto& avatars = window->_avatarLoader;
  avatars = std::make_shared<util::AssetLoader>();
  avatars->suppressError = true;
  avatars->alwaysOnline = true;
  avatars->addEventListener(util::AssetLoader::LOAD_COMPLETE,
                            Listener::method(window.get(), &LeaderboardWindow::insertAvatars));
  // Started last, when the listener is attached and the avatar loader exists, so a completion
  // cannot come before the window is ready for it.
  defaults->load();
  return window;
}

LeaderboardWindow::LeaderboardWindow() : demoData(demoRows()) {}

// A client still held here has listeners bound to this window, so it is cleaned up before the
// members go. Finished requests are skipped, as dataReloadDone and scoreDone have already cleared
// their pointers.
LeaderboardWindow::~LeaderboardWindow() {
  if (reloadClient) reloadClient->cleanup();
  if (scoreClient) scoreClient->cleanup();
}

const Dynamic& LeaderboardWindow::rows() const { return RunState::isEditing() ? demoData : data; }

// Returns the caller's value on all paths, not the filtered list. Null or a non-list leaves the
// stored data untouched; an empty list is stored, but ranking and drawing are skipped.
Dynamic LeaderboardWindow::set_data(const Dynamic& value) {
  if (value.isNull()) {
    TRACE("ERROR: null data found in leaderboard");
    return value;
  }
  if (!value.isList()) {
    TRACE("ERROR: leaderboard data is not a list; the rows shown stay");
    return value;
  }
  // Rows that cannot be ranked are left out; a listing longer than asked for is cut to what was asked.
  Dynamic rows = value;
  // Counting first lets a list that needs no change be kept as it is. With 103 rows of which two
  // lack a numeric score, usable is 101, so a new list is built and filling stops at 100 rows.
  std::size_t usable = 0;
  for (std::size_t i = 0; i < value.length(); ++i)
    if (value.at(i).field("score").isNumber()) ++usable;
  if (usable != value.length() || usable > static_cast<std::size_t>(MAX_SCORES)) {
    rows = Dynamic::list();
    for (std::size_t i = 0; i < value.length() && rows.length() < static_cast<std::size_t>(MAX_SCORES); ++i) {
      const Dynamic row = value.at(i);
      if (row.field("score").isNumber())
        rows.push(row);
      else
        TRACE("leaderboard row " + std::to_string(i) + " has no numeric score; skipped");
    }
    if (usable > static_cast<std::size_t>(MAX_SCORES))
      TRACE("leaderboard listing of " + std::to_string(usable) + " rows; kept the first " +
            std::to_string(MAX_SCORES));
  }
  data = rows;
  if (rows.length() == 0) {
    TRACE("No leaderboard data yet");
    return value;
  }
  // Rows are not sorted here, so equal scores share a rank only when they are adjacent: 90, 90, 75
  // become ranks 1, 1, 2.
  int rank = 0;
  double last = 0;
  const std::string& me = model::User::username;
  for (std::size_t i = 0; i < rows.length(); ++i) {
    const Dynamic row = rows.at(i);
    const double score = row.field("score").asFloat();
    // The test for the first row is needed because last starts at 0; without it a leading score of
    // 0 would get rank 0.
    if (i == 0 || score != last) ++rank;
    last = score;
    row.setField("rank", rank);
    // The empty-name test keeps a row with an empty user name from being marked when no user name
    // is set.
    const bool mine = !me.empty() && row.field("user").isText() && row.field("user").asText() == me;
    row.setField("mine", mine);
    if (mine) {
      // Integer division turns the row index into a page: index 12 with five rows per page is page
      // 2, counted from 0. If the name occurs more than once, the last match wins.
      homePage = static_cast<std::int32_t>(i / static_cast<std::size_t>(maxPerPage));
      // homeBtn is null until the atlas has loaded and addButtons has run.
      if (homePage >= 1 && homeBtn) homeBtn->set_enabled(true);
    }
  }
  draw();
  return value;
}

std::int32_t LeaderboardWindow::set_maxPerPage(std::int32_t value) {
  // A request for 20 keeps 12 and one for 1 keeps 3, yet the return value is the number asked for;
  // get_maxPerPage gives the size in use.
  const std::int32_t kept = std::clamp(value, MIN_DISPLAY_ROWS, MAX_DISPLAY_ROWS);
  if (kept != value) TRACE("leaderboard page size " + std::to_string(value) + " kept at " + std::to_string(kept));
  maxPerPage = kept;
  // Slots are indexed by position on the page; drawRow creates them again as rows are drawn.
  _avatars.clear();
  return value;
}

const UITheme::Palette& LeaderboardWindow::set_theme(const UITheme::Palette& value) {
  _theme = value;
  // The slices are built from a colour, so a new palette needs new ones. Cells share them, which
  // is why drawn cells keep the old slices until the next draw.
  _bgColorPrimary9s = std::make_shared<NineSlice>(_theme[CLR_BG_1], RADIUS, RADIUS);
  _bgColorSecondary9s = std::make_shared<NineSlice>(_theme[CLR_BG_2], RADIUS, RADIUS);
  _bgColorHighlight9s = std::make_shared<NineSlice>(_theme[CLR_HL], HL_RADIUS, HL_RADIUS);
  _buttonXform.emplace();
  // The mask keeps the low 24 bits, the red, green and blue parts, and drops whatever the palette
  // entry holds above them.
  _buttonXform->set_color(static_cast<std::uint32_t>(_theme[CLR_BG_1]) & 0xFFFFFF);
  // The buttons may not exist yet; addButtons then applies the stored transform when it creates
  // them.
  if (buttonBar)
    for (const auto& button : {startBtn, prevBtn, homeBtn, nextBtn})
      if (button) button->set_colorTransform(*_buttonXform);
  return _theme;
}

bool LeaderboardWindow::set_themeId(std::string_view id) {
  const UITheme::Palette* palette = UITheme::palette(id);
  if (!palette) {
    TRACE("leaderboard: unknown theme \"" + std::string(id) + "\"; the colours stay");
    return false;
  }
  set_theme(*palette);
  return true;
}

// --- paging ---

void LeaderboardWindow::onStartClick(Event*) {
  // The paging handlers take a pointer so that show and dataReloadHandler can call them directly
  // with null; none of them reads the event.
  pageOffset = 0;
  draw();
  updateButtonState();
}

void LeaderboardWindow::onPrevClick(Event*) {
  // No lower limit is tested here: updateButtonState disables this button on page 0, and draw
  // treats a negative index as a missing row.
  pageOffset -= 1;
  updateButtonState();
  draw();
}

void LeaderboardWindow::onNextClick(Event*) {
  // The upper limit is likewise left to updateButtonState, which disables the button on the last
  // page.
  pageOffset += 1;
  updateButtonState();
  draw();
}

void LeaderboardWindow::onHomeClick(Event*) {
  // homePage is -1 until set_data finds a row of the current user, so the call after a reload does
  // nothing for a player who has never been listed.
  if (homePage < 0) return;
  pageOffset = homePage;
  updateButtonState();
  draw();
}

void LeaderboardWindow::updateButtonState() {
  const auto enable = [](const std::shared_ptr<ui::AtlasButton>& button, bool on) {
    if (button) button->set_enabled(on);
  };
  // The editor previews a single page of demo rows, so the states are fixed and do not depend on
  // the data.
  if (RunState::isEditing()) {
    enable(prevBtn, false);
    enable(startBtn, false);
    enable(nextBtn, false);
    enable(homeBtn, true);
    return;
  }
  enable(prevBtn, pageOffset > 0);
  enable(startBtn, pageOffset > 0);
  enable(nextBtn, true);
  // True when the rows up to the end of this page cover the list. With 12 rows and five per page,
  // page 1 gives 10 and leaves the button on; page 2 gives 15 and turns it off.
  if (data.isList() && static_cast<std::int64_t>(pageOffset + 1) * maxPerPage >= static_cast<std::int64_t>(data.length()))
    enable(nextBtn, false);
  enable(homeBtn, homePage >= 0 && homePage != pageOffset);
}

// --- requests ---

void LeaderboardWindow::reload() {
  // dataReloadDone clears the pointer after each answer, so a later reload starts with a new
  // client. Without a world the id sent is 0.
  if (!reloadClient) {
    const auto world = game::World::get_instance();
    reloadClient = std::make_shared<server::RESTClient>("leaderboard", world ? world->id : 0);
    reloadClient->alwaysOnline = true;
  }
  reloadClient->addEventListener(RESTClientEvent::SUCCESS,
                                 Listener::method(this, &LeaderboardWindow::dataReloadHandler));
  reloadClient->addEventListener(RESTClientEvent::FAILURE, Listener::method(this, &LeaderboardWindow::dataReloadFail));
  reloadClient->verbose = true;
  reloadClient->invoke("fetch", Dynamic::record({{"offset", 0}, {"count", MAX_SCORES}, {"reverse", reverse}}));
  // Taken when the request goes out, not when the answer arrives, and divided by 1000 from the
  // clock's value.
  fetchedAt = platform::system::Clock::getTimer() / 1000.0;
}

void LeaderboardWindow::dataReloadHandler(Event& e) {
  // The cast relies on this handler being registered for RESTClientEvent types alone.
  const Dynamic response = static_cast<RESTClientEvent&>(e).response;
  if (!response.isList()) {
    // An answer that is not a listing is as good as none.
    TRACE("ERROR! leaderboard reload gave no list.");
    dataReloadFail(e);
    return;
  }
  // set_data has to come first because it works out homePage, which onHomeClick then uses to turn
  // to the player's own page and draw it.
  set_data(response);
  onHomeClick(nullptr);
  dataReloadDone();
}

void LeaderboardWindow::dataReloadFail(Event&) {
  TRACE("ERROR! leaderboard reload failed.");
  // The client is dropped before hide, because hide may release the last reference to the window
  // and no member may be touched after it returns.
  dataReloadDone();
  hide();
}

void LeaderboardWindow::dataReloadDone() {
  TRACE("reload complete, clean client");
  if (!reloadClient) return;
  // The listeners must come off while the pointer is still held, and must name the same methods
  // that reload registered.
  reloadClient->removeEventListener(RESTClientEvent::SUCCESS,
                                    Listener::method(this, &LeaderboardWindow::dataReloadHandler));
  reloadClient->removeEventListener(RESTClientEvent::FAILURE,
                                    Listener::method(this, &LeaderboardWindow::dataReloadFail));
  reloadClient = nullptr;
}

std::string LeaderboardWindow::checkField(std::int32_t userId, std::int32_t value) {
  // User 7 with a score of 120 gives the text "7-120", encoded as "Ny0xMjA=".
  return platform::system::base64Encode(std::to_string(userId) + "-" + std::to_string(value));
}

void LeaderboardWindow::publishScore(std::int32_t score) {
  // Publishing has its own client, apart from the one reload uses, because scoreHandler starts a
  // reload while this one is still held.
  if (!scoreClient) {
    const auto world = game::World::get_instance();
    scoreClient = std::make_shared<server::RESTClient>("leaderboard", world ? world->id : 0);
    scoreClient->alwaysOnline = true;
  }
  scoreClient->addEventListener(RESTClientEvent::SUCCESS, Listener::method(this, &LeaderboardWindow::scoreHandler));
  scoreClient->addEventListener(RESTClientEvent::FAILURE, Listener::method(this, &LeaderboardWindow::scoreFail));
  scoreClient->verbose = true;
  platform::net::URLVariables form;
  form.set("x", std::to_string(score));
  // The user id is read at the time of sending, so after a log-in it must already be that of the
  // new user.
  form.set("z", checkField(model::User::id, score));
  form.set("r", reverse ? "true" : "false");
  scoreClient->invoke("score", Dynamic(), server::PostData::fromUrlVars(form));
}

void LeaderboardWindow::scoreHandler(Event&) {
  TRACE("score published OK, reload LB data...");
  // The reload can start before scoreDone because the two requests do not share a client or
  // listeners.
  reload();
  scoreDone();
}

void LeaderboardWindow::scoreFail(Event&) {
  TRACE("ERROR! leaderboard publish pending failed.");
  // As in dataReloadFail, the clean-up precedes hide, after which the window may be gone.
  scoreDone();
  hide();
}

void LeaderboardWindow::scoreDone() {
  if (!scoreClient) return;
  scoreClient->removeEventListener(RESTClientEvent::SUCCESS, Listener::method(this, &LeaderboardWindow::scoreHandler));
  scoreClient->removeEventListener(RESTClientEvent::FAILURE, Listener::method(this, &LeaderboardWindow::scoreFail));
  scoreClient = nullptr;
}

// --- log-in ---

void LeaderboardWindow::loginClick(Event&) {
  const auto& pending = logic::gameflow::Leaderboard::pendingScore;
  // The log-in window is made anew on each click with the current theme. A score of 0 is passed if
  // none is waiting any more.
  loginWindow = std::make_shared<LoginWindow>(_theme, LoginIntent::SubmitScore, pending.value_or(0), nullptr);
  loginWindow->addEventListener(LoginWindow::LOGIN, Listener::method(this, &LeaderboardWindow::onLogin));
  loginWindow->show();
}

void LeaderboardWindow::onLogin(Event&) {
  // Hidden at once, since the button would otherwise stay on screen until the next draw.
  if (loginBtn) loginBtn->set_visible(false);
  const auto& pending = logic::gameflow::Leaderboard::pendingScore;
  // With a score waiting, the reload is left to scoreHandler, so the listing is fetched after the
  // score has been accepted.
  if (pending)
    publishScore(*pending);
  else
    reload();
  if (loginWindow) loginWindow->removeEventListener(LoginWindow::LOGIN, Listener::method(this, &LeaderboardWindow::onLogin));
  loginWindow = nullptr;
}

// --- showing ---

void LeaderboardWindow::show() {
  // _added keeps a repeated show from adding the window and its frame listener twice. Without a
  // level nothing has changed yet, so show can be tried again later.
  if (!_added) {
    const auto level = currentLevel();
    if (!level || !level->uiLayer) {
      TRACE("leaderboard: no level to show the window on");
      return;
    }
    level->uiLayer->addChild(std::static_pointer_cast<platform::display::DisplayObject>(shared_from_this()));
    _added = true;
    addEventListener(Event::ENTER_FRAME, Listener::method(this, &LeaderboardWindow::think));
    // Opening the window goes back to the first page; calling show on a window already open keeps
    // the page.
    if (pageOffset != 0) onStartClick(nullptr);
  }
  updateButtonState();
  if (RunState::isEditing()) {
    // Highest score first unless reversed; the demo rows are kept in one order or the other.
    const bool ascending = demoData.at(0).field("score").asFloat() < demoData.at(demoData.length() - 1).field("score").asFloat();
    // Flips only when the order and the setting disagree, so repeated calls change nothing. The
    // rows start at 100 and fall to 8; with reverse set they are turned round once and 8 comes
    // first.
    if (ascending != reverse) {
      Dynamic flipped = Dynamic::list();
      for (std::size_t i = demoData.length(); i-- > 0;) flipped.push(demoData.at(i));
      demoData = flipped;
    }
    const std::size_t ranked = std::min<std::size_t>(static_cast<std::size_t>(maxPerPage), demoData.length());
    // The rows carry their old ranks through a flip, so those on the previewed page are numbered
    // again from 1.
    for (std::size_t i = 0; i < ranked; ++i) demoData.at(i).setField("rank", static_cast<std::int32_t>(i + 1));
  }
  const auto world = game::World::get_instance();
  // The remembered size starts at 0 by 0, so the first show draws for any real view size. Later
  // calls redraw after a resize or on request.
  if (needsRedraw || world->get_viewWidth() != _lastGameWidth || world->get_viewHeight() != _lastGameHeight) {
    TRACE("DRAW");
    draw();
  }
  // Must follow draw, since centring uses gameWidthOuter and the height of the children just
  // built.
  layout();
}

void LeaderboardWindow::layout() {
  // A fixed position needs both coordinates; with only one set, the window is centred on both
  // axes. A view 640 wide and a table 400 wide give x = 120.
  if (!xPos || !yPos) {
    const auto world = game::World::get_instance();
    set_x(roundHalfUp((world->get_viewWidth() - gameWidthOuter) / 2));
    set_y(roundHalfUp((world->get_viewHeight() - get_height()) / 2));
  } else {
    set_x(*xPos);
    set_y(*yPos);
  }
}

void LeaderboardWindow::hide() {
  // The layer may hold the last reference: the window lives to the end of this call.
  const auto keep = shared_from_this();
  if (_added) {
    if (auto parent = get_parent()) parent->removeChild(std::static_pointer_cast<platform::display::DisplayObject>(shared_from_this()));
    _added = false;
  }
  // Runs even if the window was not on screen, so an open log-in window is closed along with it.
  if (loginWindow) loginWindow->hide();
  const auto world = game::World::get_instance();
  // Focus returns to the world so that keyboard input reaches the game again.
  if (auto stage = world->findStage()) stage->set_focus(world);
  removeEventListener(Event::ENTER_FRAME, Listener::method(this, &LeaderboardWindow::think));
}

void LeaderboardWindow::think(Event&) {
  // Maps the sine from -1…1 to an alpha of 0…1, one pulse in about 63 frames (20 times pi). hlRect
  // is null when the player's row is not on the page.
  if (hlRect) hlRect->tilemap->set_alpha((std::sin(game::World::frame / 10.0) + 1) / 2);
}

// --- drawing ---

void LeaderboardWindow::draw() {
  const auto world = game::World::get_instance();
  // Remembered so that show can tell whether the view has changed since this draw.
  _lastGameWidth = world->get_viewWidth();
  _lastGameHeight = world->get_viewHeight();
  needsRedraw = false;
  while (get_numChildren() > 0) removeChildAt(0);
  // These belonged to the children just removed; a kept hlRect would have think animating a
  // rectangle no longer on screen.
  hlRect = nullptr;
  loginBtn = nullptr;

  auto& g = _g;
  // All measures derive from this side length. An 800 by 600 view gives G = 400, W = 382, P = 9, H
  // = 35, columns of 50, 231 and 84, F = 21 and T = 3; the columns and four gaps add up to 401,
  // the full width but for rounding.
  g.G = std::min({_lastGameWidth, _lastGameHeight, MAX_WIDTH});
  gameWidthOuter = g.G;
  g.W = roundHalfUp(0.954 * g.G);
  g.P = roundHalfUp(0.023 * g.G);
  g.H = roundHalfUp(0.092 * g.W);
  g.C1 = roundHalfUp(0.13 * g.W);
  g.C2 = roundHalfUp(0.605 * g.W);
  g.C3 = roundHalfUp(0.219 * g.W);
  g.F = roundHalfUp(0.6 * g.H);
  g.T = roundHalfUp(0.16 * g.F);
  int y = g.P;
  int x = g.P;

  const auto header = [&](const char* text, int width, int left) {
    auto label = UITheme::makeLabel(text, g.F, _theme[CLR_TITLE], width, g.H);
    addChild(label);
    label->set_x(left);
    label->set_y(y + g.T);
  };
  header("Rank", g.C1, g.P);
  header("Username", g.C2, 2 * g.P + g.C1);
  header("Score", g.C3, 3 * g.P + g.C1 + g.C2);
  y += g.H;

  const Dynamic& list = rows();
  // Before any data has arrived the header row alone is drawn, without a footer.
  if (!list.isList()) return;
  std::size_t k = 1;
  // Widened before multiplying so that a large page number cannot overflow.
  const std::int64_t first = static_cast<std::int64_t>(pageOffset) * maxPerPage;
  for (std::int64_t i = first; i < first + maxPerPage; ++i) {
    const Dynamic row = i >= 0 ? list.at(static_cast<std::size_t>(i)) : Dynamic();
    if (!row.isNull()) {
      x = g.P;
      drawRow(row, k - 1, x, y);
      k += 1;
    }
    // The footer follows the first missing row or a full page; k - 1 is the number of rows drawn.
    // With 12 rows and five per page, page 2 draws rows 10 and 11, finds nothing at 12 and ends
    // there.
    if (row.isNull() || k - 1 >= static_cast<std::size_t>(maxPerPage)) {
      drawFooter(x, y);
      return;
    }
  }
  _avatarLoader->load();
}

void LeaderboardWindow::addCell(const std::shared_ptr<NineSlice>& slices, int width, int x, int y, double alpha) {
  auto cell = std::make_shared<SlicedRect>(slices);
  cell->addChildren(*this);
  cell->resize(width, _g.H);
  cell->move(x, y);
  // The alpha is set on this cell's own tilemap, so labels added over it stay opaque.
  cell->tilemap->set_alpha(alpha);
}

void LeaderboardWindow::drawRow(const Dynamic& row, std::size_t slot, int& x, int& y) {
  const auto& g = _g;
  const std::int32_t rank = row.field("rank").asInt();
  // Added before the cells so that it lies beneath them. It spans the full width and reaches one
  // gap above and below the row.
  if (row.field("mine").asBool()) {
    hlRect = std::make_shared<SlicedRect>(_bgColorHighlight9s);
    hlRect->addChildren(*this);
    hlRect->resize(g.G, g.H + 2 * g.P);
    hlRect->move(0, y - g.P);
  }
  // Ranks 1 to 3 get the primary colour; because ties share a rank, that can be more than three
  // rows.
  const auto& bg = rank < 4 ? _bgColorPrimary9s : _bgColorSecondary9s;
  const double alpha = fade ? (rank < 4 ? 0.7 : 0.5) : 1.0;
  const std::int32_t textColor = _theme[CLR_TEXT];

  addCell(bg, g.C1, x, y, alpha);
  auto rankLabel = UITheme::makeLabel(std::to_string(rank), g.F, textColor, g.C1, g.H);
  addChild(rankLabel);
  rankLabel->set_x(x);
  rankLabel->set_y(y + g.T);
  x += g.C1 + g.P;

  addCell(bg, g.C2, x, y, alpha);
  // The name gives up a square of side H for the avatar and a gap on both sides: 231 - 35 - 18 =
  // 178 at full size.
  auto userLabel = UITheme::makeLabel(row.field("user").asText(), g.F, textColor, g.C2 - g.H - 2 * g.P, g.H, false);
  addChild(userLabel);
  userLabel->set_x(x + g.H + g.P);
  userLabel->set_y(y + g.T);
  if (_avatars.size() <= slot) _avatars.resize(slot + 1);
  AvatarSlot& avatar = _avatars[slot];
  const auto fallback = _defaultLoader->getBitmapData("default");
  // A bitmap of the right height is reused from the previous draw, and a changed row height calls
  // for a new one. The reused one goes back to the fallback picture, or it would show the avatar
  // of the row that held this slot before.
  if (!avatar.bitmap || avatar.bitmap->get_height() != g.H) {
    avatar = AvatarSlot{std::nullopt, std::make_shared<platform::display::Bitmap>(fallback)};
  } else {
    avatar.bitmap->set_bitmapData(fallback);
  }
  addChild(avatar.bitmap);
  avatar.bitmap->set_height(g.H);
  avatar.bitmap->set_width(g.H);
  avatar.bitmap->set_x(x);
  avatar.bitmap->set_y(y);
  const Dynamic image = row.field("image");
  if (image.isText()) {
    // The URL doubles as the loader's key, which is how insertAvatars matches a finished picture
    // to its slot.
    avatar.url = image.asText();
    _avatarLoader->enqueue(image.asText(), image.asText());
  }
  x += g.C2 + g.P;

  addCell(bg, g.C3, x, y, alpha);
  const std::string score = numberText(row.field("score").asFloat());
  const std::size_t n = score.size();
  // Scores longer than six characters, sign and point included, shrink to fit the column. Eight
  // characters give 0.75, so a size of 21 becomes 16, and the label moves down by 3 to stay near
  // the middle of the row.
  const double s = n > 6 ? 6.0 / static_cast<double>(n) : 1.0;
  auto scoreLabel = UITheme::makeLabel(score, roundHalfUp(g.F * s), textColor, g.C3, g.H);
  addChild(scoreLabel);
  scoreLabel->set_x(x);
  scoreLabel->set_y(n <= 6 ? y + g.T : y + g.T + roundHalfUp((g.H - g.F * s) / 6));
  // x is left at the score column on purpose: drawFooter places the button bar from it.
  y += g.H + g.P;
}

void LeaderboardWindow::drawFooter(int x, int y) {
  const auto& g = _g;
  // Called once the page's rows have queued their pictures, so they load as one batch whose
  // completion runs insertAvatars.
  _avatarLoader->load();
  if (buttonBar) {
    addChild(buttonBar);
    // y already includes the gap after the last row; taking it off puts the bar directly under
    // that row.
    buttonBar->set_y(y - g.P);
    // After a row, x is the left edge of the score column, so x + C3 is the table's right edge;
    // the bar ends 16 beyond it.
    buttonBar->set_x(x + g.C3 - buttonBar->get_width() + 16);
    buttonBar->set_visible(!RunState::isEditing() && rows().length() > static_cast<std::size_t>(maxPerPage));
  }
  // A user id below 1 counts as not signed in; the button also needs a score that is waiting.
  if (model::User::id < 1 && logic::gameflow::Leaderboard::pendingScore) {
    loginBtn = Button::create(static_cast<std::int32_t>(std::trunc(0.8 * g.C2)), g.H + 6, _theme[CLR_HL], g.F,
                              "Submit your Score", Listener::method(this, &LeaderboardWindow::loginClick));
    addChild(loginBtn);
    loginBtn->set_y(y);
    // Centres the button under the name column: the column starts at 2 * P + C1, and a tenth of
    // its width is left free on either side.
    loginBtn->set_x(2 * g.P + g.C1 + (g.C2 - 0.8 * g.C2) / 2);
  }
}

void LeaderboardWindow::addButtons(Event&) {
  // The bar is only built here; drawFooter puts it on screen at the next draw.
  buttonBar = std::make_shared<ui::SimpleSprite>();
  const auto atlas = _defaultLoader->getBitmapData("atlas");
  using Handler = void (LeaderboardWindow::*)(Event*);
  const std::pair<std::shared_ptr<ui::AtlasButton>*, Handler> buttons[] = {
      {&startBtn, &LeaderboardWindow::onStartClick},
      {&prevBtn, &LeaderboardWindow::onPrevClick},
      {&homeBtn, &LeaderboardWindow::onHomeClick},
      {&nextBtn, &LeaderboardWindow::onNextClick}};
  int x = 0;
  for (const auto& entry : buttons) {
    // Named copies: a structured binding cannot be captured by every compiler the fuzz build uses.
    const auto slot = entry.first;
    const auto handler = entry.second;
    auto button = ui::AtlasButton::create(buttonBar, x, 0);
    // The same x places the button in the bar and picks its picture in the atlas, so the order of
    // the table above must match the atlas: 0, 32, 64, 96.
    button->setAtlas(atlas, x, 0, math::Size(32, 32), math::Size(32, 32));
    // The lambda turns the listener's reference into the pointer the paging handlers expect.
    button->addEventListener(platform::events::MouseEvent::MOUSE_DOWN,
                             Listener([this, handler](Event& e) { (this->*handler)(&e); }));
    if (_buttonXform) button->set_colorTransform(*_buttonXform);
    *slot = button;
    x += 32;
  }
  // Matches an opening on page 0; updateButtonState sets the real states on the next show or page
  // change.
  startBtn->set_enabled(false);
  prevBtn->set_enabled(false);
  homeBtn->set_enabled(false);
}

void LeaderboardWindow::insertAvatars(Event&) {
  TRACE("Avatars loaded...");
  if (RunState::isEditing() || !data.isList()) return;
  // Works from the page shown now, which may differ from the one shown when the load began.
  const std::int64_t first = static_cast<std::int64_t>(pageOffset) * maxPerPage;
  for (std::int64_t i = first; i < first + maxPerPage; ++i) {
    const Dynamic row = i >= 0 ? data.at(static_cast<std::size_t>(i)) : Dynamic();
    if (row.isNull()) return;
    const Dynamic image = row.field("image");
    if (!image.isText()) continue;
    const std::string url = image.asText();
    // A picture that is not available is passed over, and its row keeps the fallback.
    if (!_avatarLoader->hasBitmapData(url)) continue;
    const auto bitmapData = _avatarLoader->getBitmapData(url);
    // The loop does not stop at the first match, as several rows may use the same picture.
    for (auto& slot : _avatars) {
      if (slot.url != url || !slot.bitmap) continue;
      auto fresh = std::make_shared<platform::display::Bitmap>(bitmapData);
      addChild(fresh);
      // The new bitmap takes over size and position from the one it replaces, so the picture is
      // scaled to the row's square whatever its own dimensions.
      fresh->set_width(slot.bitmap->get_width());
      fresh->set_height(slot.bitmap->get_height());
      fresh->set_x(slot.bitmap->get_x());
      fresh->set_y(slot.bitmap->get_y());
      // A draw may already have detached the old bitmap, so it is removed only while it is still a
      // child of this window.
      if (slot.bitmap->get_parent().get() == this) removeChild(slot.bitmap);
      slot.bitmap = fresh;
    }
  }
}

}  // namespace ui::hud
