/*
 * Builds the picture menu in a fixed chain and feeds one thumbnail strip from whichever source is
 * picked. build() shows the open game's pictures at once, then the games list leads to the library
 * list, and that to the category icons; a list kept in the session skips its request, and a failed
 * one passes on as an empty list so the chain still reaches its end. A picked entry becomes a
 * fresh loader given to startSet(), whose completion fills the strip through addToScroller(). The
 * strip's state is the scroller sprite, buttonsOnScreen and the next free cell in xOffset and
 * yOffset, which clearScroller() resets together. think() has to run once a frame for edge
 * scrolling and the spinner to move.
 */
#include "editor/pickers/SpriteBrowserNew.hpp"

#include <algorithm>
#include <cmath>

#include "assets/Image.hpp"
#include "base/RunState.hpp"
#include "core/EntityClass.hpp"
#include "editor/edits/SpriteEdits.hpp"
#include "editor/shell/EditorSession.hpp"
#include "editor/shell/Tutorial.hpp"
#include "game/Library.hpp"
#include "game/World.hpp"
#include "model/User.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Trace.hpp"
#include "platform/system/Utf8.hpp"
#include "platform/tween/Easing.hpp"
#include "platform/tween/Tween.hpp"
#include "server/RESTClientEvent.hpp"
#include "widgets/AssetLoader.hpp"
#include "widgets/CustomButton.hpp"
#include "widgets/Spinner.hpp"
#include "widgets/components/Accordion.hpp"
#include "widgets/components/ScrollPane.hpp"
#include "widgets/components/SlicedRect.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/VBox.hpp"
#include "widgets/components/WindowComponent.hpp"

namespace ui {

using com::corvix::components::Accordion;
using com::corvix::components::ScrollPane;
using com::corvix::components::SlicedRect;
using com::corvix::components::Style;
using com::corvix::components::VBox;
using platform::Dynamic;
using platform::display::Bitmap;
using platform::display::BitmapData;
using platform::display::Sprite;
using platform::events::Event;
using platform::events::Listener;
using platform::events::MouseEvent;
namespace Quad = platform::tween::Quad;
using platform::tween::Tween;

namespace sprite_browser {
namespace {
constexpr double kCell = SpriteBrowserNew::THUMB_W + SpriteBrowserNew::GRID_PAD;  // 44: one column, one row
// The x of the fourth and last column. The columns stand at 12, 56, 100 and 144, and
// addToScroller() starts a new row once xOffset goes past this value.
constexpr std::int32_t kLastColumnX =
    SpriteBrowserNew::GRID_PAD + (SpriteBrowserNew::GRID_W - 1) * static_cast<std::int32_t>(kCell);  // 144
constexpr std::int32_t kTitleH = 40;
constexpr std::int32_t kWheelStep = 20;
constexpr std::int32_t kSpinnerSize = 20;

// A game name as its entry shows it: whole up to 22 characters, else its first 19 and "...".
std::string entryLabel(const std::string& name) {
  using platform::system::Utf8;
  // A name of 22 characters stays whole; one of 23 becomes 19 characters and three dots, which is
  // 22 again.
  if (Utf8::length(name) <= static_cast<std::size_t>(SpriteBrowserNew::MAX_BTN_CHARS)) return name;
  return Utf8::sub(name, 0, SpriteBrowserNew::MAX_BTN_CHARS - 3) + "...";
}
}  // namespace
}  // namespace sprite_browser

std::shared_ptr<SpriteBrowserNew> SpriteBrowserNew::create(
    const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, double xpos, double ypos,
    std::int32_t height, const Dynamic& /*unused*/, bool render, std::shared_ptr<EditorSession> session) {
  // Creation takes two steps because build() calls shared_from_this(), which works only once a
  // shared_ptr owns the browser; the constructor is too early for that.
  auto browser = com::corvix::components::makeWidget<SpriteBrowserNew>(parent, xpos, ypos, height, render,
                                                                        session ? std::move(session) : EditorSession::current());
  browser->build();
  return browser;
}

SpriteBrowserNew::SpriteBrowserNew(std::int32_t height, bool render, std::shared_ptr<EditorSession> session)
    : Panel(PANEL_W, height, Style::darkSlices, render), height_(height), session_(std::move(session)) {}

SpriteBrowserNew::~SpriteBrowserNew() = default;

void SpriteBrowserNew::addChildren() {
  Panel::addChildren();
  // With `render` false the panel has no face to square off, hence the test.
  if (slicedRect) slicedRect->makeSquare();
}

void SpriteBrowserNew::build() {
  // The icon map has to exist before the first addCategory(), which records a section's icon key
  // only while the map is there.
  icons.emplace();
  // The thumbnail column is the one that shows at first.
  columns = std::make_shared<Sprite>();
  addChild(columns);
  // Inside `columns` the menu stands at x 0 and the strip at 188. With `columns` at -188 the menu
  // lies left of the panel and the strip at its left edge; toggleMenu() slides `columns` to 0 to
  // swap them.
  columns->set_x(-PANEL_W);

  leftRect = std::make_unique<SlicedRect>(Style::medSlices);
  leftRect->resize(PANEL_W, std::max(0, height_));
  leftRect->makeSquare();
  leftRect->addChildren(*columns);
  leftRect->move(0, 0);

  menu = Accordion::create(columns, 0, 0, false);
  menu->categoryH = sprite_browser::kTitleH;
  menu->categoryMargin = 36;
  menu->categoryToggle = true;
  menu->setSize(PANEL_W, height_);
  listeners_.add(*menu, com::corvix::components::WindowComponent::SELECT,
                 Listener::method(this, &SpriteBrowserNew::onCategorySelect));

  // The menu keeps this callback and the browser owns the menu, so capturing a shared pointer
  // would make a cycle that never frees either. The weak one is locked at the click.
  const std::weak_ptr<SpriteBrowserNew> weak = std::static_pointer_cast<SpriteBrowserNew>(shared_from_this());
  addCategory("My Sprites", 0, 0,
              [weak] {
                if (const auto self = weak.lock()) self->thisGame();
              },
              std::string("right"));

  scroller = std::make_shared<Sprite>();
  columns->addChild(scroller);
  scroller->set_x(PANEL_W);
  // The strip rests at y 56, below the "< Menu" button, which ends at 12 + 32 = 44. Scrolling down
  // to earlier rows in think() stops at this same maxY.
  scroller->set_y(maxY);

  // x 200 is counted inside `columns`, so the button stands 12 pixels into the panel while the
  // strip shows and slides away with it.
  menuButton = CustomButton::create(columns, 200, 12, "< Menu", Listener::method(this, &SpriteBrowserNew::toggleMenu),
                                    BTN_W, BTN_H);

  listeners_.add(*this, MouseEvent::MOUSE_MOVE, Listener::method(this, &SpriteBrowserNew::checkScroll));

  iconLoader = std::make_shared<util::AssetLoader>();
  listeners_.add(*iconLoader, util::AssetLoader::LOAD_COMPLETE, Listener::method(this, &SpriteBrowserNew::iconsLoaded));

  // This clears the strip first, so it needs `scroller` to be in place already.
  showCustomSprites();

  // Success and failure both end in onReply(), told apart by the flag. The client must be set
  // before findOtherGames(), which may ask through it straight away.
  assetImageRestClient = edits::spriteBrowserRequest(
      edits::whileAlive(std::static_pointer_cast<SpriteBrowserNew>(shared_from_this()),
                        [](SpriteBrowserNew& self, server::RESTClientEvent& reply) { self.onReply(reply, true); }),
      edits::whileAlive(std::static_pointer_cast<SpriteBrowserNew>(shared_from_this()),
                        [](SpriteBrowserNew& self, server::RESTClientEvent& reply) { self.onReply(reply, false); }));

  // When the session already holds both lists, this call builds the whole menu before it returns;
  // otherwise the categories appear as replies arrive.
  findOtherGames();
}

// Makes the session's store on first use. The store belongs to the session and not to the browser,
// so what onReply() puts there outlives this panel. session_ must be set.
edits::SpriteBrowserReplies& SpriteBrowserNew::replies() {
  if (!session_->spriteBrowserReplies) session_->spriteBrowserReplies = std::make_shared<edits::SpriteBrowserReplies>();
  return *session_->spriteBrowserReplies;
}

std::shared_ptr<VBox> SpriteBrowserNew::addCategory(const std::string& label, std::int32_t items, std::int32_t index,
                                                    std::function<void()> callback,
                                                    const std::optional<std::string>& icon) {
  // Index 0 is "My Sprites" and index 1 "My Other Games"; the library groups pass -1 and so line
  // up behind them in the order of the reply.
  const auto section = index > -1 ? menu->addWindowAt(label, index) : menu->addWindow(label);
  section->set_title(label);
  if (callback) menu->addCallback(section, std::move(callback));
  // Once the icons are placed, a later category has none.
  if (icon && icons) {
    std::string key = *icon;
    // The key becomes a file name in loadIcons(), so blanks are taken out: "big cats" would ask
    // for "bigcats.png". Two sections with the same key share one map slot, and the later one gets
    // the icon.
    std::erase(key, ' ');
    (*icons)[key] = section;
  }
  // 40 a button (32 and the gap), in 64 bits: the count comes from a reply.
  std::int64_t h = items < 1 ? menu->categoryH : std::int64_t(items) * (BTN_H + BTN_SPACE) + BTN_SPACE;
  const auto pane = ScrollPane::create(section);
  // The content height is set before the clamp, so the pane knows the full length of its list even
  // when it shows only a part of it.
  pane->contentHeight = static_cast<double>(h);
  // Six entries need 6 × 40 + 8 = 248 pixels and fit; seven need 288, are cut to 286 and have to
  // scroll.
  const bool clamped = h > MAX_CATEGORY_H;
  if (clamped) h = MAX_CATEGORY_H;
  pane->setSize(PANEL_W, static_cast<double>(h + 10));
  // A category without entries is its title bar alone.
  section->setSize(PANEL_W, static_cast<double>(items > 0 ? h + sprite_browser::kTitleH : h));
  if (clamped) pane->update();
  const auto box = VBox::create(pane, 0, BTN_SPACE);
  box->set_spacing(BTN_SPACE);
  return box;
}

// The handlers are shared by all entries of a kind, so userData is what tells one button from
// another: a game's id for gameClickHandler(), a sprite record for categoryClickHandler().
void SpriteBrowserNew::addEntry(const std::shared_ptr<VBox>& box, const std::string& label, Dynamic userData,
                                std::int32_t width, void (SpriteBrowserNew::*handler)(Event&)) {
  const auto button = CustomButton::create(box, LEFT_PAD, 0, label, Listener::method(this, handler), width, BTN_H,
                                           Style::buttonSlices);
  button->userData = std::move(userData);
}

void SpriteBrowserNew::onCategorySelect() {
  const auto open = menu->getOpenWindow();
  double target = 0;
  if (open) {
    // How far the open section reaches past the bottom of the stage, with 32 pixels added to its
    // own height. If the sum is 50 too many the menu glides to y -50; if the section fits, or none
    // is open, the menu goes back to 0.
    const double over = open->get_y() + BTN_H + open->get_height() - RunState::HEIGHT;
    if (over > 0) target = -over;
  }
  Tween::to(menu, TOGGLE_EASE, {{"y", target}}).ease(Quad::easeOut);
  if (open) Tutorial::get_instance()->selectSpriteCategory();
}

void SpriteBrowserNew::toggleMenu() {
  // showingMenu still holds the old state here, so the target is the opposite column; it flips
  // only afterwards, and the wheel code below reads the new state.
  Tween::to(columns, TOGGLE_EASE, {{"x", showingMenu ? -PANEL_W : 0}}).ease(Quad::easeOut);
  showingMenu = !showingMenu;
  if (!showingMenu) {
    // The strip takes the wheel from the stage when it slides in and gives it up when the menu
    // returns, so turning the wheel over the menu does not move the hidden strip.
    if (const auto stage = get_stage())
      wheelSub_ = stage->subscribe(MouseEvent::MOUSE_WHEEL, Listener::method(this, &SpriteBrowserNew::onMouseWheel));
  } else {
    wheelSub_.cancel();
  }
  Tutorial::get_instance()->selectZembrixSprites();
}

// --- the sources ---

void SpriteBrowserNew::thisGame() {
  clearScroller();
  showCustomSprites();
  toggleMenu();
}

// The strip is emptied before the world is looked up, so without a world or library it ends up
// blank. Foreground classes come first, then background, then UI; classes that share a picture get
// a thumbnail each.
void SpriteBrowserNew::showCustomSprites() {
  clearScroller();
  const auto world = game::World::get_instance();
  if (!world || !world->library) return;
  for (const auto& classes : {world->library->get_allFG(), world->library->get_allBG(), world->library->get_allUI()}) {
    for (const auto& cls : classes) {
      const auto image = cls ? cls->get_image() : nullptr;
      if (!image) continue;
      if (!image->get_bitmapData()) {
        TRACE("ERROR - the picture of " + cls->describe() + " shows no data: no thumbnail");
        continue;
      }
      addToScroller(image->get_bitmapData());
    }
  }
}

void SpriteBrowserNew::findOtherGames() {
  // Without a signed-in user there are no games to ask for, so that category is left out and the
  // chain goes straight to the library.
  if (model::User::id < 1) {
    findAvailableSprites();
    return;
  }
  if (const auto& kept = replies().games) {
    const auto games = *kept;  // the handler may start another browser's chain
    gameListHandler(games);
    return;
  }
  clearLoadHandlers();
  // Must be set before the request goes out: onReply() drops a reply that arrives while nothing is
  // waited for.
  waiting_ = Waiting::games;
  edits::askMyGames(*assetImageRestClient);
}

void SpriteBrowserNew::gameListHandler(const std::vector<edits::OtherGame>& games) {
  clearLoadHandlers();
  // The cap of 1,048,576 keeps the cast within 32 bits. The count only sizes the section; the loop
  // below still runs over the whole list.
  const auto count = static_cast<std::int32_t>(std::min<std::size_t>(games.size(), 1 << 20));
  const auto box = addCategory("My Other Games", count, 1, {}, std::string("games"));
  // Uses the same sum as addCategory(): from seven games on the pane scrolls, and the buttons
  // shrink from 168 to 154 pixels.
  const std::int32_t width = std::int64_t(count) * (BTN_H + BTN_SPACE) + BTN_SPACE > MAX_CATEGORY_H ? BTN_W - 14 : BTN_W;
  const auto world = game::World::get_instance();
  const std::int32_t open = world ? world->id : 0;
  for (const auto& game : games) {
    if (game.id == open) continue;
    addEntry(box, sprite_browser::entryLabel(game.name), Dynamic(game.id), width, &SpriteBrowserNew::gameClickHandler);
  }
  // The library comes next whether the games list was full, empty or failed; without this call the
  // menu would get neither library categories nor icons.
  findAvailableSprites();
}

void SpriteBrowserNew::gameClickHandler(Event& event) {
  // The current target is the object the listener was added to, so a click that lands on something
  // inside the button still yields the button and its userData.
  const auto button = std::dynamic_pointer_cast<CustomButton>(event.get_currentTarget());
  if (!button) return;
  findSpritesForGame(button->userData.toInt());
}

void SpriteBrowserNew::findSpritesForGame(std::int32_t gameId) {
  clearLoadHandlers();
  waiting_ = Waiting::gameSprites;
  edits::askSpritesForGame(*assetImageRestClient, gameId);
}

void SpriteBrowserNew::gameSpritesLoadHandler(const Dynamic& reply, bool success) {
  clearLoadHandlers();
  // Returning before startSet() leaves the present strip, its loader and the shown column
  // untouched.
  if (!success) {
    TRACE("ERROR - the pictures of a game did not come: the strip stays as it is");
    return;
  }
  const auto sprites = edits::gameSprites(reply);
  if (!sprites) return;
  auto next = std::make_shared<util::AssetLoader>();
  // The folder is built from the game id in the reply, since the id that was clicked is not
  // remembered.
  const std::string folder = model::User::assetPath(model::User::id, sprites->gid);
  for (const std::int32_t id : sprites->ecIds) {
    // The address doubles as the loader's key, and showLoadedSprites() goes through the keys in
    // text order, so "img_asset_10.png" comes before "img_asset_9.png".
    const std::string url = folder + "img_asset_" + std::to_string(id) + ".png";
    next->enqueue(url, url);
  }
  startSet(next);
}

void SpriteBrowserNew::findAvailableSprites() {
  if (const auto& kept = replies().groups) {
    // Copied for the same reason as the games list: the handler gets a list of its own, not a
    // reference into the shared store.
    const auto groups = *kept;
    spriteDataLoadHandler(groups);
    return;
  }
  clearLoadHandlers();
  waiting_ = Waiting::sprites;
  edits::askMySprites(*assetImageRestClient);
}

void SpriteBrowserNew::spriteDataLoadHandler(const std::vector<edits::SpriteGroup>& groups) {
  clearLoadHandlers();
  for (const auto& group : groups) {
    const auto count = static_cast<std::int32_t>(std::min<std::size_t>(group.sprites.size(), 1 << 20));
    const auto box = addCategory(group.label, count, -1, {}, group.path);
    const std::int32_t width = std::int64_t(count) * (BTN_H + BTN_SPACE) > MAX_CATEGORY_H ? BTN_W - 14 : BTN_W;
    for (const auto& sprite : group.sprites) {
      // The record carries what categoryClickHandler() needs to build the frame addresses. An
      // unknown count is stored as null, which that handler turns down.
      const Dynamic record = Dynamic::record({{"label", sprite.label},
                                              {"path", sprite.path},
                                              {"prefix", sprite.prefix},
                                              {"count", sprite.count ? Dynamic(*sprite.count) : Dynamic()},
                                              {"fullpath", sprite.fullpath}});
      addEntry(box, sprite.label, record, width, &SpriteBrowserNew::categoryClickHandler);
    }
  }
  // Icons are asked for only after the last category is added, because iconsLoaded() drops the map
  // that addCategory() writes its keys into.
  loadIcons();
}

void SpriteBrowserNew::categoryClickHandler(Event& event) {
  const auto button = std::dynamic_pointer_cast<CustomButton>(event.get_currentTarget());
  if (!button) return;
  const Dynamic& record = button->userData;
  const Dynamic count = record.field("count");
  // Tested before anything is torn down, so an entry without a usable count leaves both the strip
  // and the menu as they are.
  if (!count.isInt()) {
    TRACE("ERROR - the sprite \"" + record.field("label").asText() + "\" has no frame count from 0 to " +
          std::to_string(edits::kMaxSpriteFrames) + ": nothing loaded");
    return;
  }
  auto next = std::make_shared<util::AssetLoader>();
  // With the full path "x/cat" and the prefix "walk", frame 0 is "x/cat/walk_0000.png". The tag
  // alone is the key, and its leading zeros make text order the same as frame order.
  const std::string base = record.field("fullpath").asText() + "/" + record.field("prefix").asText() + "_";
  for (std::int32_t i = 0; i < count.asInt(); ++i) {
    const std::string num = edits::frameTag(i);
    next->enqueue(base + num + ".png", num);
  }
  startSet(next);
  Tutorial::get_instance()->selectSprite();
}

// The steps depend on their order: the spinner goes in after clearScroller(), which would remove
// it, and the completion listener is in place before load(), so a set that finishes at once is
// still shown. toggleMenu() flips the column instead of choosing one, so it brings the strip into
// view when the menu is on show.
void SpriteBrowserNew::startSet(const std::shared_ptr<util::AssetLoader>& next) {
  // The old set's completion no longer reaches the strip.
  loaderSub_.cancel();
  if (loader) loader->cleanup();
  loader = next;
  clearScroller();
  addSpinner();
  loaderSub_ = loader->subscribe(util::AssetLoader::LOAD_COMPLETE,
                                 Listener::method(this, &SpriteBrowserNew::showLoadedSprites));
  loader->load();
  toggleMenu();
}

void SpriteBrowserNew::loadIcons() {
  // Once the icons are placed the map is gone and there is nothing left to ask for.
  if (!icons) return;
  for (const auto& [key, section] : *icons) iconLoader->enqueue("/assets/sprites/icons/" + key + ".png", key);
  iconLoader->load();
}

void SpriteBrowserNew::iconsLoaded() {
  if (!icons) return;
  // The map is taken out and reset before any icon is placed, which marks the icons as done for
  // addCategory() and loadIcons().
  const auto placed = std::move(*icons);
  icons.reset();
  for (const auto& [key, weakSection] : placed) {
    const auto section = weakSection.lock();
    // Sections are held weakly and may be gone by now; one whose picture did not load simply keeps
    // a title without an icon.
    if (!section || !section->get_titleBar() || !iconLoader->hasBitmapData(key)) continue;
    const auto icon = std::make_shared<Bitmap>(iconLoader->getBitmapData(key));
    icon->set_height(16);
    icon->set_width(16);
    icon->set_x(12);
    // A 16-pixel icon at y 12 sits in the middle of the 40-pixel title bar: (40 - 16) / 2 = 12.
    icon->set_y(12);
    section->get_titleBar()->addRawChild(icon);
  }
}

void SpriteBrowserNew::onReply(server::RESTClientEvent& event, bool success) {
  // Each handler below clears waiting_ first and may then send the next request, so the field can
  // already name another wait when a handler returns. A list is therefore stored before its
  // handler is called.
  const Waiting was = waiting_;
  switch (was) {
    case Waiting::nothing:
      return;
    case Waiting::games: {
      std::optional<std::vector<edits::OtherGame>> games;
      if (success)
        games = edits::otherGames(event.response);
      else
        TRACE("ERROR - the list of your games did not come: \"My Other Games\" stays empty");
      // Only a reply is kept: after a failure the next browser asks again.
      if (games) replies().games = *games;
      // On failure the empty list still produces the category, as a bare title bar, and moves the
      // chain on to the library.
      gameListHandler(games ? *games : std::vector<edits::OtherGame>{});
      return;
    }
    case Waiting::sprites: {
      std::optional<std::vector<edits::SpriteGroup>> groups;
      if (success)
        groups = edits::spriteGroups(event.response);
      else
        TRACE("ERROR - the sprite library did not come: no library categories");
      if (groups) replies().groups = *groups;
      spriteDataLoadHandler(groups ? *groups : std::vector<edits::SpriteGroup>{});
      return;
    }
    case Waiting::gameSprites:
      gameSpritesLoadHandler(event.response, success);
      return;
  }
}

// --- the thumbnail strip ---

void SpriteBrowserNew::addToScroller(const std::shared_ptr<BitmapData>& data) {
  if (!data) {
    TRACE("ERROR - a picture without data: no thumbnail");
    return;
  }
  const double w = data->get_width(), h = data->get_height();
  // A zero width or height would end up as a divisor in the scaling below.
  if (!(w > 0 && h > 0)) {
    TRACE("ERROR - a picture of " + std::to_string(data->get_width()) + " x " + std::to_string(data->get_height()) +
          " pixels: no thumbnail");
    return;
  }
  auto thumb = std::make_shared<Sprite>();
  // The bitmap has to be child 0: spriteSelectHandler() takes the picture from there.
  thumb->addChild(std::make_shared<Bitmap>(data));
  double ox = 0, oy = 0;
  // A picture exactly as wide or as high as the cell, and no larger, keeps its size.
  if (w > THUMB_W || h > THUMB_W || (w < THUMB_W && h < THUMB_W)) {
    // The longer side is brought to 32 and the shorter one centred, enlarging small pictures too.
    // A 64 × 32 picture gets scale 0.5 and moves down by 16 - 8 = 8; a 16 × 16 one gets scale 2
    // and no shift.
    double scale = 1;
    if (w > h) {
      scale = THUMB_W / w;
      oy = THUMB_W / 2.0 - h * scale / 2;
    } else {
      scale = THUMB_W / h;
      ox = THUMB_W / 2.0 - w * scale / 2;
    }
    thumb->set_scaleX(scale);
    thumb->set_scaleY(scale);
  }
  thumb->set_x(xOffset + ox);
  thumb->set_y(yOffset + oy);
  thumb->set_buttonMode(true);
  thumb->set_mouseChildren(false);
  thumb->addEventListener(MouseEvent::CLICK, Listener::method(this, &SpriteBrowserNew::spriteSelectHandler));
  // Rows far below the stage start off the display list but are still recorded in buttonsOnScreen;
  // pruneScroller() attaches them when scrolling brings them near.
  const bool attached = !(thumb->get_y() > RunState::HEIGHT + SCROLL_BUFFER);
  if (attached) scroller->addChild(thumb);
  buttonsOnScreen.push_back({std::move(thumb), attached});
  xOffset += static_cast<std::int32_t>(sprite_browser::kCell);
  // After the fourth thumbnail xOffset is 188, past 144, so the next one starts a row 44 pixels
  // lower. yOffset is thus the top of the row that the next thumbnail goes into, and the scroll
  // limits use it as the strip's length.
  if (xOffset > sprite_browser::kLastColumnX) {
    xOffset = GRID_PAD;
    yOffset += static_cast<std::int32_t>(sprite_browser::kCell);
  }
}

// Empties the list and the display list together, so the attached flags never outlive the children
// they describe, and puts the strip back at its resting height for the next set.
void SpriteBrowserNew::clearScroller() {
  buttonsOnScreen.clear();
  spinnerPruned_ = false;
  xOffset = GRID_PAD;
  yOffset = 0;
  scroller->set_y(maxY);
  while (scroller->get_numChildren() > 0) scroller->removeChildAt(0);
}

void SpriteBrowserNew::showLoadedSprites() {
  // The spinner goes first, so it disappears even when the loader has nothing to show.
  removeSpinner();
  if (!loader || !loader->loaded) return;
  // The loader's map is in ascending tag order: frames "0000", "0001", … come in frame order.
  const auto images = *loader->loaded;
  for (const auto& [tag, data] : images) addToScroller(data);
}

void SpriteBrowserNew::addSpinner() {
  removeSpinner();
  spinner = Spinner::create(sprite_browser::kSpinnerSize);
  scroller->addChild(spinner);
  spinner->set_x(PANEL_W / 2);
  spinner->set_y(std::trunc(panelHeight() / 2 - spinner->get_height()));
}

void SpriteBrowserNew::removeSpinner() {
  // One pruned off the strip is forgotten too, or scrolling back would bring a finished set's spinner back.
  if (spinner && spinnerPruned_) {
    spinnerPruned_ = false;
    spinner = nullptr;
    return;
  }
  // A spinner that clearScroller() already took off no longer has the strip as its parent, and
  // removing it a second time is skipped.
  if (!spinner || spinner->get_parent().get() != scroller.get()) return;
  scroller->removeChild(spinner);
  spinner = nullptr;
}

void SpriteBrowserNew::think() {
  if (spinner) spinner->spin();
  if (scrollDiff == 0) return;
  // Passed to pruneScroller(): 1 when the strip moves down and rows come in at the top, -1 when it
  // moves up and they come in at the bottom.
  std::int32_t direction = 1;
  const double y = scroller->get_y();
  // The step grows with the pointer's distance from the panel's middle: a scrollDiff of 200 moves
  // the strip 200 × 0.08 = 16 pixels a frame. The minimum keeps the first row from dropping below
  // maxY.
  if (scrollDiff > 0 && y < maxY) {
    scroller->set_y(std::min<double>(y + scrollDiff * scrollScale, maxY));
  } else if (scrollDiff < 0 && y + maxY > panelHeight() - yOffset) {
    scroller->set_y(y + scrollDiff * scrollScale);
    direction = -1;
  }
  // A resting pointer sends no move events, so its place is read again each frame for the next
  // step.
  checkScroll();
  pruneScroller(direction);
}

// Above 140 or below 460 the pointer's distance from the panel's middle becomes the scroll speed;
// in between scrolling stops. In a panel 600 high, y 100 gives 200, which moves the strip down,
// and y 500 gives -200, which moves it up. The clamp keeps the cast within 32 bits.
void SpriteBrowserNew::checkScroll() {
  const double my = get_mouseY();
  if (my < scrollTop || my > scrollBottom)
    scrollDiff = static_cast<std::int32_t>(std::trunc(std::clamp(panelHeight() / 2 - my, -1e9, 1e9)));
  else
    scrollDiff = 0;
}

void SpriteBrowserNew::onMouseWheel(MouseEvent& event) {
  // A positive delta moves the strip down by 20 pixels, any other moves it up by 20.
  const std::int32_t step = event.get_delta() > 0 ? sprite_browser::kWheelStep : -sprite_browser::kWheelStep;
  const double y = scroller->get_y();
  if (y - maxY + step < maxY && y + step + maxY > panelHeight() - yOffset) scroller->set_y(y + step);
  pruneScroller(event.get_delta() > 0 ? 1 : -1);
  // Listeners that would get this wheel event after the strip no longer receive it.
  event.stopImmediatePropagation();
}

void SpriteBrowserNew::pruneScroller(std::int32_t direction) {
  const double top = -SCROLL_BUFFER, bottom = RunState::HEIGHT + SCROLL_BUFFER;
  const double stripY = scroller->get_y();
  const auto outside = [&](const platform::display::DisplayObject& child) {
    const double ky = stripY + child.get_y();
    return ky < top || ky > bottom;
  };
  // The edge band that rows enter through, 100 pixels deep and just outside the stage: below it
  // when the strip moves up, above it otherwise. A wheel step is 20 pixels, so a row is met in the
  // band several times before it becomes visible.
  const auto comingIn = [&](const platform::display::DisplayObject& child) {
    const double ky = child.get_y() + stripY;
    return direction < 0 ? RunState::HEIGHT < ky && ky < bottom : top < ky && ky < 0;
  };
  // Detaching goes before attaching. The entry bands lie inside the kept range, so nothing
  // attached below would have been removed here.
  for (auto& thumb : buttonsOnScreen) {
    if (thumb.attached && outside(*thumb.sprite)) {
      scroller->removeChild(thumb.sprite);
      thumb.attached = false;
    }
  }
  // The spinner is a child of the strip like the thumbnails, and goes and comes back with them.
  if (spinner && !spinnerPruned_ && spinner->get_parent().get() == scroller.get() && outside(*spinner)) {
    scroller->removeChild(spinner);
    spinnerPruned_ = true;
  }
  for (auto& thumb : buttonsOnScreen) {
    if (!thumb.attached && comingIn(*thumb.sprite)) {
      scroller->addChild(thumb.sprite);
      thumb.attached = true;
    }
  }
  if (spinner && spinnerPruned_ && comingIn(*spinner)) {
    scroller->addChild(spinner);
    spinnerPruned_ = false;
  }
}

void SpriteBrowserNew::spriteSelectHandler(Event& event) {
  const auto thumb = std::dynamic_pointer_cast<Sprite>(event.get_currentTarget());
  if (!thumb || thumb->get_numChildren() < 1) return;
  // Set before the event is sent, because listeners of "select" read the picked picture from this
  // field.
  selectedBitmap = std::dynamic_pointer_cast<Bitmap>(thumb->getChildAt(0));
  // A listener may let go of the browser; this reference keeps it alive until the method returns.
  const auto keep = shared_from_this();
  dispatchEvent(std::make_shared<Event>(SELECT));
  Tutorial::get_instance()->closeDrawWindow();
}

void SpriteBrowserNew::clearLoadHandlers() { waiting_ = Waiting::nothing; }

void SpriteBrowserNew::cleanup() {
  // Cancelled before the loader is cleaned up, as in startSet(), so no completion can refill the
  // strip being emptied.
  loaderSub_.cancel();
  if (loader) loader->cleanup();
  clearScroller();
  wheelSub_.cancel();
}

}  // namespace ui
