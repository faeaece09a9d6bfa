/*
 * Fills a pop-up with a paged list of the world's levels and turns edits in its rows into changes
 * on the Level objects. resetLevelList makes one entry in rows per level, with a blank standing in
 * levelHolder, and buildRow swaps the blank for real widgets once set_page reaches its page. Rows,
 * steppers and the box's children share one order, which insertions must keep. Swaps, adds and
 * deletes end in callbacks that rebuild or extend the list; an answer may arrive inside the call
 * that asks for it, so state is stored before the send. closeWindow saves what markDirty
 * collected.
 */
#include "editor/content/LevelsWindow.hpp"

#include <algorithm>

#include "base/RunState.hpp"
#include "base/events/BuilderEvent.hpp"
#include "base/events/LevelSaveEvent.hpp"
#include "base/events/ReloadDataEvent.hpp"
#include "core/Perms.hpp"
#include "editor/edits/GameEdits.hpp"
#include "editor/shell/Tutorial.hpp"
#include "editor/sprite/ColorChooserEnhanced.hpp"
#include "game/Level.hpp"
#include "game/LoadingScreen.hpp"
#include "game/World.hpp"
#include "platform/assets/Assets.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "platform/tween/Tween.hpp"
#include "server/RESTClientEvent.hpp"
#include "util/Metrics.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/ConfirmWindow.hpp"
#include "widgets/CustomButton.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/ToolTip.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/InputText.hpp"
#include "widgets/components/NumericStepper.hpp"
#include "widgets/components/Panel.hpp"
#include "widgets/components/PushButton.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/VBox.hpp"

namespace ui {

namespace cc = com::corvix::components;
using cc::Style;
using game::Level;
using platform::Dynamic;
using platform::events::Event;
using platform::events::Listener;

namespace {

using Container = std::shared_ptr<platform::display::DisplayObjectContainer>;

// Fetched afresh at each use, so the window holds no world of its own and works on the levels list
// the instance has at that moment.
std::shared_ptr<game::World> levelsWorld() { return game::World::get_instance(); }

constexpr double kRowH = 32;

// The bin is a packaged picture, read by its path; where the package has none it is asked of the asset server.
IconButton::Picture trashPicture() {
  // Two ways lead to the path string below: the asset is not packaged, or it is listed but gives
  // no bitmap.
  if (platform::assets::Assets::exists(LevelsWindow::TRASH_ICON))
    if (auto bits = platform::assets::Assets::getBitmapData(LevelsWindow::TRASH_ICON)) return bits;
  return std::string(LevelsWindow::TRASH_ICON);
}

}  // namespace

// Use this and not the constructor: populate calls shared_from_this, which needs the window to be
// owned by a shared pointer already. In a team game the window may come back without rows, and
// levelHolder stays null until the reload event arrives, so the methods that can run before then
// test it.
std::shared_ptr<LevelsWindow> LevelsWindow::create(const Container& parent, double xpos, double ypos,
                                                   std::shared_ptr<EditorSession> session) {
  auto window = cc::makeWidget<LevelsWindow>(parent, xpos, ypos, std::move(session));
  window->set_hasCloseButton(true);
  const auto w = levelsWorld();
  if (w->get_teamEnabled()) {
    TRACE("Team game, reload lnevels");
    // Before the reload: a packaged answer completes it inside the call.
    window->reloadWait_ = w->subscribe(events::ReloadDataEvent::LEVEL_RELOAD_COMPLETE,
                                       Listener::method(window.get(), &LevelsWindow::onLevelPropsReload));
    w->reloadLevelProperties();
  } else {
    TRACE("Solo Game: No need to check version");
    window->populate();
  }
  return window;
}

LevelsWindow::LevelsWindow(std::shared_ptr<EditorSession> session_)
    : PopUp(WINDOW_W, WINDOW_H, "Game Levels"), session(std::move(session_)) {}

// Cancelling first makes this a one-time answer: a later reload of the level properties does not
// reach this window again.
void LevelsWindow::onLevelPropsReload(Event&) {
  reloadWait_.cancel();
  populate();
}

void LevelsWindow::populate() {
  // levelHolder doubles as the mark that the contents exist; a second call would stack another box
  // and button bar onto the same window.
  if (levelHolder) return;
  const auto self = std::static_pointer_cast<platform::display::DisplayObjectContainer>(shared_from_this());
  auto box = cc::VBox::create(self, 16, 8);
  BitmapLabel::create(box, 0, 0, "GAME LEVELS")->set_color(static_cast<std::uint32_t>(Style::BUTTON_HL));
  panel = cc::Panel::create(box, 0, 0, int(PANEL_W), int(PANEL_H), nullptr, false);
  panel->set_shadow(false);
  levelHolder = cc::VBox::create(panel, 0, 0);
  buttonBar = cc::HBox::create(box);
  buttonBar->set_height(40);

  const auto button = [&](const char* label, std::int32_t width, const std::shared_ptr<cc::NineSlice>& face,
                          Listener onClick) {
    return CustomButton::create(buttonBar, 0, 4, label, onClick, width, 32, face);
  };
  // The window owns these buttons, so a strong pointer in their handlers would be a cycle that
  // keeps both alive. The handlers lock the weak one for each click and do nothing once the window
  // is gone.
  const std::weak_ptr<LevelsWindow> weak = std::static_pointer_cast<LevelsWindow>(shared_from_this());
  prev = button("< Prev", 60, Style::darkSlices, Listener([weak](Event&) {
                  if (const auto w = weak.lock()) w->set_page(w->get_page() - 1);
                }));
  next = button("Next >", 60, Style::darkSlices, Listener([weak](Event&) {
                  if (const auto w = weak.lock()) w->set_page(w->get_page() + 1);
                }));
  for (const auto& b : {prev, next}) b->set_textColor(static_cast<std::uint32_t>(Style::HIGHLIGHT1));
  newBtn = button("New Level", 100, nullptr, Listener::method(this, &LevelsWindow::newLevel));
  okBtn = button("OK", 60, nullptr, Listener::method(this, &LevelsWindow::closeWindow));
  auto spacer = cc::Panel::create(buttonBar);
  spacer->set_alpha(0);
  spacer->set_width(16);
  loadingBtn = button("Loading Screen", 110, Style::medSlices, Listener::method(this, &LevelsWindow::editLoadingScreen));

  // The rows must exist before set_page, which takes the page count from levelRows to clamp the
  // page and to enable Prev and Next.
  resetLevelList();
  set_page(0);
  util::Metrics::trackEvent("ui", "levelWinOpen");
}

// Throws away the widgets and starts over from the world's list, so it is also how the steppers
// become usable again after a swap and how rejected values vanish from the screen. _page is left
// alone, and insertLevelCell builds the rows that fall on it.
void LevelsWindow::resetLevelList() {
  if (!levelHolder) return;
  // Steppers, rows and box children are emptied together because buildRow relies on them matching;
  // levelRows returns to 0 since insertLevelCell counts up from it.
  steppers.clear();
  rows.clear();
  while (levelHolder->get_numChildren() > 0) levelHolder->removeChildAt(0);
  levelRows = 0;
  for (const auto& level : levelsWorld()->levels) insertLevelCell(level);
}

void LevelsWindow::insertLevelCell(const std::shared_ptr<Level>& level) {
  // Null entries in the world's list get no row, so levelRows can be smaller than levels.size().
  if (!level || !levelHolder) return;
  ++levelRows;
  TRACE("add level cell:" + level->get_name());
  auto blank = cc::makeWidget<cc::Component>(levelHolder, 0, 0);
  // The blank has a row's height, so the rows below it stand where they will stand once it is
  // built, and the page offsets in set_page hold for unbuilt pages too.
  blank->setSize(PANEL_W, kRowH);
  Row cells;
  cells.level = level;
  cells.slot = blank;
  rows.push_back(std::move(cells));
  // The new row's index divided by six gives its page: the seventh row has index 6 and lands on
  // page 1. _page is -1 when set_page ran on an empty list, and the max treats that as page 0, so
  // a first level added then is built at once.
  const auto page = static_cast<std::int32_t>((rows.size() - 1) / MAX_LEVELS_PER_PAGE);
  if (page == std::max(_page, 0)) buildRow(rows.size() - 1);
}

// Builds what is missing in one page's range and leaves built rows alone, so paging back costs
// nothing. With 14 rows, page 2 starts at 12 and ends at min(14, 18), which is 14. The negative
// page that set_page produces for an empty list is refused before it is cast to an unsigned size.
void LevelsWindow::buildPage(std::int32_t page) {
  if (page < 0) return;
  const auto first = static_cast<std::size_t>(page) * MAX_LEVELS_PER_PAGE;
  const auto end = std::min(rows.size(), first + MAX_LEVELS_PER_PAGE);
  for (std::size_t i = first; i < end; ++i)
    if (!rows[i].built()) buildRow(i);
}

// Fills the entry at index with live widgets and puts them where its blank stood. The entry is
// held by reference throughout, so nothing called from here may add to rows or clear it. A level
// that has died leaves the blank in place.
void LevelsWindow::buildRow(std::size_t index) {
  Row& cells = rows[index];
  const auto level = cells.level.lock();
  if (!level) return;
  auto row = cc::HBox::create();
  // Both are weak because the row's widgets hold these handlers and the window holds the widgets;
  // strong pointers would keep the window alive through its own children.
  const std::weak_ptr<LevelsWindow> weakSelf = std::static_pointer_cast<LevelsWindow>(shared_from_this());
  const std::weak_ptr<Level> weakLevel = level;
  // A row's handler runs only while both the window and its level live.
  const auto withBoth = [weakSelf, weakLevel](auto f) {
    return Listener([weakSelf, weakLevel, f](Event& event) {
      const auto self = weakSelf.lock();
      const auto lvl = weakLevel.lock();
      if (self && lvl) f(*self, lvl, event);
    });
  };

  cells.name = cc::InputText::create(row, 0, 0, level->get_name());
  cells.name->setSize(100, 32);
  // The listener goes on after the starting text is set, so filling the row does not mark the
  // level as changed. The colour chooser and the stepper below follow the same order.
  cells.name->addEventListener(Event::CHANGE, withBoth([input = std::weak_ptr(cells.name)](
                                                             LevelsWindow& self, const std::shared_ptr<Level>& lvl, Event&) {
    if (const auto field = input.lock()) lvl->set_name(field->get_text());
    self.markDirty(lvl);
  }));
  ToolTip::addTip(cells.name, "edit level name");

  cells.color = ColorChooserEnhanced::create(row, false);
  cells.color->set_value(level->bgColor);
  cells.color->addEventListener(ColorChooserEnhanced::COLOR,
                                withBoth([](LevelsWindow& self, const std::shared_ptr<Level>& lvl, Event& event) {
                                  // The colour travels in a BuilderEvent's data; an event of
                                  // another type carries none and is ignored.
                                  const auto* picked = dynamic_cast<events::BuilderEvent*>(&event);
                                  if (!picked) return;
                                  lvl->bgColor = platform::system::num::toInt(picked->data.toNumber());
                                  // Only the level now on screen has its background redrawn; for
                                  // the others the stored colour is enough.
                                  if (levelsWorld()->get_level() == lvl) lvl->buildBG();
                                  self.markDirty(lvl);
                                }));
  ToolTip::addTip(cells.color, "change level background color");

  cells.load = cc::PushButton::create(row, 0, 0, "Load",
                                      withBoth([](LevelsWindow& self, const std::shared_ptr<Level>& lvl, Event&) {
                                        // The switch comes before the close, so the marked levels
                                        // are saved after the world has changed level.
                                        levelsWorld()->set_level(lvl);
                                        self.closeWindow();
                                      }),
                                      100, 32);
  ToolTip::addTip(cells.load, "switch to this level");

  cells.stepper = cc::NumericStepper::create(row, 0, 0);
  cells.stepper->setSize(100, 32);
  cells.stepper->set_labelPrecision(0);
  cells.stepper->set_value(level->ordinal);
  cells.stepper->addEventListener(
      Event::CHANGE, withBoth([stepper = std::weak_ptr(cells.stepper)](LevelsWindow& self,
                                                                        const std::shared_ptr<Level>& lvl, Event&) {
        if (const auto s = stepper.lock()) self.setOrdinal(s, lvl);
      }));
  ToolTip::addTip(cells.stepper, "change order");

  cells.trash = IconButton::create(row, trashPicture(), 0, 0, "", nullptr, true, 8, 16, 32, 32);
  cells.trash->setIconSize(16, 16);
  cells.trash->addEventListener(platform::events::MouseEvent::CLICK,
                                withBoth([trash = std::weak_ptr(cells.trash)](LevelsWindow& self,
                                                                              const std::shared_ptr<Level>& lvl, Event&) {
                                  const auto button = trash.lock();
                                  if (button && button->get_enabled()) self.confirmDelete(button, lvl);
                                }));
  ToolTip::addTip(cells.trash, "delete this level");
  // In row order: the rows before this one that are built come first.
  std::size_t at = 0;
  // Pages can be built out of order, so the position is counted and not assumed. If rows 0 to 5
  // and 12 to 17 are built, row 6 counts six built rows before it and its stepper goes in at 6,
  // ahead of row 12's.
  for (std::size_t i = 0; i < index; ++i) at += rows[i].built() ? 1 : 0;
  steppers.insert(steppers.begin() + static_cast<std::ptrdiff_t>(at), cells.stepper);
  if (Style::ICON_COLOR_XFORM && cells.trash->icon) cells.trash->icon->set_colorTransform(*Style::ICON_COLOR_XFORM);
  const auto& current = levelsWorld()->get_level();
  // Levels are compared by id, not by pointer. The state is set once, when the row is built, which
  // is why deleteLevel tests the current level again.
  if (current && current->id == level->id) cells.trash->set_enabled(false);
  // In the blank's place.
  const auto slot = levelHolder->getChildIndex(cells.slot);
  if (slot >= 0) {
    levelHolder->removeChildAt(slot);
    levelHolder->addChildAt(row, slot);
  }
  cells.slot = row;
}

// Holds the level by a strong pointer, so an edited one can still be saved at close even if the
// world has dropped it by then.
void LevelsWindow::markDirty(const std::shared_ptr<Level>& level) {
  if (std::find(dirtyLevels.begin(), dirtyLevels.end(), level) == dirtyLevels.end()) dirtyLevels.push_back(level);
}

// Turns a typed or stepped position into a swap with the level that holds it now. With ordinals 1,
// 2 and 3, moving the third level to 2 gives the second one 3; nothing else shifts. The checks
// come before any ordinal changes, so an early return leaves the levels as they were.
void LevelsWindow::setOrdinal(const std::shared_ptr<cc::NumericStepper>& stepper, const std::shared_ptr<Level>& level) {
  const auto w = levelsWorld();
  const double value = stepper->get_value();
  const auto count = static_cast<double>(w->levels.size());
  // Written as a negated test so that a value that is not a number fails it too and becomes 1.
  if (!(value >= 1)) {
    stepper->set_value(1);
    return;
  }
  if (value > count) {
    stepper->set_value(count);
    return;
  }
  // Disabling the steppers is not enough by itself: a row built by paging while the swap is out
  // brings a stepper that was not among those disabled.
  if (levelRestClient) {
    TRACE("we have a pending request already, so ignore this one - sorry :(");
    return;
  }
  if (!core::Perms::get_canSave()) {
    TRACE("no permission to reorder levels, skipping...");
    stepper->set_value(level->ordinal);
    return;
  }
  // They stay disabled until resetLevelList replaces them with new ones, which happens in
  // saveHandler, in failHandler and in the fallback at the end of this method.
  for (const auto& s : steppers) s->set_enabled(false);
  for (const auto& other : w->levels) {
    if (other && other->ordinal == value) {
      swapOrdinals(level, other);
      return;
    }
  }
  // Reached when no level has that ordinal, for instance after a gap in the numbers or a
  // fractional value; the rebuild shows the stored ordinals again.
  TRACE("ERROR - did not find ordinal to swap to: " + platform::system::num::numberToString(value));
  resetLevelList();
}

// The ordinals are exchanged locally before the server agrees. swapA_ and swapB_ are recorded
// before the send so that failHandler can undo the exchange even when the answer comes at once.
void LevelsWindow::swapOrdinals(const std::shared_ptr<Level>& a, const std::shared_ptr<Level>& b) {
  std::swap(a->ordinal, b->ordinal);
  swapA_ = a;
  swapB_ = b;
  const auto self = std::static_pointer_cast<LevelsWindow>(shared_from_this());
  levelRestClient = edits::levelSwapRequest(
      edits::whileAlive(self, [](LevelsWindow& window, server::RESTClientEvent& e) { window.saveHandler(e); }),
      edits::whileAlive(self, [](LevelsWindow& window, server::RESTClientEvent& e) { window.failHandler(e); }));
  // The handlers set levelRestClient to null, so without this second owner the request could be
  // destroyed while its own send is still running.
  const auto request = levelRestClient;  // a packaged answer arrives inside the send
  edits::swapLevelOrdinals(*request, a->id, b->id);
}

void LevelsWindow::saveHandler(server::RESTClientEvent& event) {
  TRACE("Level save response:" + platform::dynamic::Json::stringify(event.response));
  levelRestClient = nullptr;
  swapA_.reset();
  swapB_.reset();
  auto& levels = levelsWorld()->levels;
  // The exchange changed numbers, not positions, so the world's own list is sorted here before the
  // rows are rebuilt from it. Null entries count as 0 and go ahead of levels numbered from 1.
  std::stable_sort(levels.begin(), levels.end(), [](const auto& x, const auto& y) {
    return (x ? x->ordinal : 0) < (y ? y->ordinal : 0);
  });
  resetLevelList();
}

// The alert has told the user; the order goes back to what the server holds and the steppers come back.
void LevelsWindow::failHandler(server::RESTClientEvent&) {
  levelRestClient = nullptr;
  const auto a = swapA_.lock();
  const auto b = swapB_.lock();
  // Undone only when both levels still live; the list was never re-sorted for the swap, so its
  // order needs no repair.
  if (a && b) std::swap(a->ordinal, b->ordinal);
  swapA_.reset();
  swapB_.reset();
  resetLevelList();
}

std::int32_t LevelsWindow::get_totalPages() const {
  // Rounds up: 12 rows give 17 / 6 = 2 pages, 13 give 18 / 6 = 3, and none give 0.
  return (levelRows + MAX_LEVELS_PER_PAGE - 1) / MAX_LEVELS_PER_PAGE;
}

std::int32_t LevelsWindow::set_page(std::int32_t value) {
  TRACE("NEXT PAGE:" + std::to_string(value));
  const std::int32_t total = get_totalPages();
  // The order of the two clamps matters for an empty list: the total is 0, so the second one
  // brings the value to -1, both buttons go off and buildPage does nothing.
  if (value < 0) value = 0;
  if (value > total - 1) value = total - 1;
  if (prev) prev->set_enabled(value > 0);
  if (next) next->set_enabled(value < total - 1);
  // The page it slides to; a long slide passes the pages between as blanks.
  buildPage(value);
  _page = value;
  // Each page lies 222 further up: page 0 rests at y = 1, page 1 at 1 - 221 - 1 = -221 and page 2
  // at -443.
  if (levelHolder)
    platform::tween::Tween::to(levelHolder, 0.5, {{"y", PADDING - (PANEL_H - PADDING) * value - value}})
        .ease(platform::tween::Quad::easeOut);
  return value;
}

void LevelsWindow::confirmDelete(const std::shared_ptr<platform::display::DisplayObject>& target,
                                 const std::shared_ptr<Level>& level) {
  // A question still open for another row is closed first, so one confirmation at a time belongs
  // to this window.
  if (confirmPop) confirmPop->close();
  if (!RunState::overlay) {
    TRACE("levels: no overlay to ask on, nothing deleted");
    return;
  }
  confirmPop = ConfirmWindow::create(RunState::overlay, 0, 0);
  const std::weak_ptr<LevelsWindow> weakSelf = std::static_pointer_cast<LevelsWindow>(shared_from_this());
  const std::weak_ptr<Level> weakLevel = level;
  // The answer may come after the window has closed or the list has changed; it counts only if
  // both the window and the level are still there.
  confirmPop->addEventListener(ConfirmWindow::CONFIRM, Listener([weakSelf, weakLevel](Event&) {
                                 const auto self = weakSelf.lock();
                                 const auto lvl = weakLevel.lock();
                                 if (self && lvl) self->deleteLevel(lvl);
                               }));
  confirmPop->set_targetObject(target);
}

// The row goes when the world calls back, not before, so a delete that never completes leaves the
// list as it is.
void LevelsWindow::deleteLevel(const std::shared_ptr<Level>& level) {
  const auto w = levelsWorld();
  if (!level || (w->get_level() && w->get_level()->id == level->id)) {
    TRACE("levels: the level on screen is not deleted");
    return;
  }
  const std::weak_ptr<LevelsWindow> weakSelf = std::static_pointer_cast<LevelsWindow>(shared_from_this());
  w->deleteLevel(level, [weakSelf] {
    if (const auto self = weakSelf.lock()) self->resetLevelList();
  });
}

void LevelsWindow::newLevel() {
  // adding_ is set until the save ends, so a second click cannot start another level with the same
  // ordinal.
  if (adding_) return;
  newBtn->set_enabled(false);
  auto level = Level::create(Dynamic::record({{"name", "New Level"}, {"bg_color", "0xFFFFFF"}}));
  // Places the level after the existing ones: with four in the list it gets 5. It joins the list
  // only in levelAddHandler.
  level->ordinal = static_cast<std::int32_t>(levelsWorld()->levels.size()) + 1;
  adding_ = level;
  addWait_.add(*level, events::LevelSaveEvent::LEVEL_SAVED, Listener::method(this, &LevelsWindow::levelAddHandler));
  // The level holds this listener, so the listener refers back to it weakly; otherwise the level
  // would keep itself alive.
  addWait_.add(*level, events::LevelSaveEvent::LEVEL_SAVE_FAILED, Listener([this, weak = std::weak_ptr(level)](Event&) {
                 // Refused or failed: no row, and New Level may be tried again.
                 if (const auto lvl = weak.lock()) endNewLevel(lvl);
               }));
  // Comes last because the save may end inside the call, and by then adding_ and both listeners
  // must be in place.
  level->save();
}

void LevelsWindow::endNewLevel(const std::shared_ptr<Level>& level) {
  // A late event for some other level must not release the one still being saved.
  if (level != adding_) return;
  addWait_.clear();
  adding_ = nullptr;
  if (newBtn) newBtn->set_enabled(true);
}

void LevelsWindow::levelAddHandler(events::LevelSaveEvent& event) {
  // A copy of its own: endNewLevel drops adding_, and the level is still needed for the list
  // afterwards.
  const auto level = event.level;
  if (!level || level != adding_) return;
  insertLevelCell(level);
  endNewLevel(level);
  levelsWorld()->levels.push_back(level);
  // Shows the new row, which stands at the end; if its page was not on screen, this call is also
  // what builds it.
  set_page(get_totalPages() - 1);
}

void LevelsWindow::editLoadingScreen() {
  levelsWorld()->set_level(game::LoadingScreen::create(true));
  closeWindow();
}

void LevelsWindow::onClose(Event&) { closeWindow(); }

void LevelsWindow::closeWindow() {
  // Several paths lead here, and close may come back through onClose; the flag keeps the levels
  // from being saved twice.
  if (closing) return;
  closing = true;
  // An open colour pop-up is dismissed before the save, and the save comes before close, while the
  // window still has its list of changed levels.
  ColorChooserEnhanced::cancelPopup();
  for (const auto& level : dirtyLevels) level->save();
  Tutorial::get_instance()->createNewObject();
  close();
  ToolTip::clearTips();
}

}  // namespace ui
