/*
 * Shows the classes of the layer being edited as pages of picture buttons and opens an edit window
 * for the one clicked. create reads the class list first because the frame's size depends on it,
 * then build makes the widgets and hands over to populateLibraryItems and set_page, the pair that
 * runs again after a search or a refresh. Clicking hides this window instead of closing it: select
 * remembers the edit window in editing_, and the close and removal handlers lead to comeBack,
 * which shows the library again. The static dirty flag tells comeBack to read the classes anew.
 */
#include "editor/content/LibraryWindow.hpp"

#include <algorithm>
#include <cmath>

#include "assets/Image.hpp"
#include "base/RunState.hpp"
#include "base/math/GridUtils.hpp"
#include "core/EntityClass.hpp"
#include "editor/level/EntityWindow.hpp"
#include "editor/level/Grid.hpp"
#include "editor/shell/Toolbar.hpp"
#include "game/Library.hpp"
#include "game/World.hpp"
#include "logic/Node.hpp"
#include "model/BehaviorComponent.hpp"
#include "platform/app/TimerQueue.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/FocusEvent.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "platform/system/Utf8.hpp"
#include "platform/text/TextField.hpp"
#include "platform/tween/Easing.hpp"
#include "platform/tween/Tween.hpp"
#include "util/Metrics.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/CustomButton.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/InputText.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/Panel.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/VBox.hpp"

namespace ui {

using com::corvix::components::HBox;
using com::corvix::components::Style;
using com::corvix::components::VBox;
using platform::events::Listener;

// One flag for every library window: build clears it because the list was just read, and comeBack
// clears it after rebuilding the buttons.
bool LibraryWindow::dirty = false;

namespace {
const platform::system::ResetRegistration resetOfLibraryWindow{"ui::LibraryWindow",
                                                               [] { LibraryWindow::dirty = false; }};

constexpr double BOX_SPACING = 4;

std::string lowered(std::string_view text) { return platform::system::Utf8::toLowerAscii(text); }

// The most of a name a button lays out: it shows about a dozen characters, and a name of thousands would
// cost its layout every rebuild.
constexpr std::size_t LABEL_CHARS = 64;
// The most characters of a name that fit a button's width.
constexpr std::size_t CENTRED_CHARS = 12;

// The typed text as a pattern: every metacharacter literal, a star any run of characters. A run of stars
// makes one wildcard: the same matches, and no chain of wildcards for a failing match to try every split of a
// long name among (the matcher's own limits bound what is left).
std::string searchPattern(const std::string& typed) {
  // Escaping runs first, so a typed star has become backslash-star by the time the second
  // expression looks for it. Typing a**b.c gives a\*\*b\.c, then a.*.*b\.c, and the loop below
  // shortens that to a.*b\.c.
  static const platform::system::Regex special("([\\.\\[\\]\\{\\}\\(\\)\\*\\+\\?\\^\\$\\|\\\\])", "g");
  static const platform::system::Regex star("(\\\\\\*)", "g");
  const std::string pattern = star.replace(special.replace(typed, "\\$1"), ".*");
  std::string out;
  out.reserve(pattern.size());
  bool wildcard = false;  // out ends with a wildcard
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // Copies the backslash with the character it protects and steps over both, the second step
    // being the loop's own increment. This ends a run of wildcards, so a star typed after an
    // escaped character makes a new one.
    if (pattern[i] == '\\' && i + 1 < pattern.size()) {  // an escaped character stays whole
      out.append(pattern, i++, 2);
      wildcard = false;
    } else if (pattern.compare(i, 2, ".*") == 0) {
      if (!wildcard) out += ".*";
      wildcard = true;
      ++i;
    } else {
      out += pattern[i];
      wildcard = false;
    }
  }
  return out;
}

// The classes of the layer being edited, sorted by name ignoring case (equal names keep the library's order).
std::vector<std::shared_ptr<core::EntityClass>> layerClasses() {
  // Without a world or a library the window still opens, with an empty list.
  const auto world = game::World::get_instance();
  if (!world || !world->library) return {};
  // Any layer other than background and UI falls through to the foreground classes. The result is
  // a local copy, so moving its pointers out below leaves the library's own list intact.
  auto classes = RunState::editingLayer == RunState::LAYER_BG   ? world->library->get_allBG()
                 : RunState::editingLayer == RunState::LAYER_UI ? world->library->get_allUI()
                                                                : world->library->get_allFG();
  // The lowered name is made once per class and kept beside it, not made again in each comparison
  // of the sort.
  std::vector<std::pair<std::string, std::shared_ptr<core::EntityClass>>> keyed;
  keyed.reserve(classes.size());
  // Reading the name and moving the pointer in one call is sound: std::move is only a cast, and
  // the pointer is taken when the pair is constructed, after both arguments have been evaluated.
  for (auto& cls : classes) keyed.emplace_back(lowered(cls->get_name()), std::move(cls));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < keyed.size(); ++i) classes[i] = std::move(keyed[i].second);
  return classes;
}

// The session's own toolbar wins; the grid's is the fallback. The result can be null, so callers
// test it before use.
std::shared_ptr<Toolbar> toolbarOf(const EditorSession& session) {
  return session.toolbar ? session.toolbar : Grid::toolbar();
}
}  // namespace

// Gives columns in x and rows in y for one page. The count is capped at a full page before it is
// narrowed to 32 bits, and the floors keep an empty or tiny library at two columns by one row,
// which leaves the frame a usable width.
platform::geom::Point LibraryWindow::pageShape(std::size_t n) {
  auto shape = math::GridUtils::calcGrid(
      static_cast<std::int32_t>(std::min<std::size_t>(n, static_cast<std::size_t>(OBJECTS_PER_PAGE))));
  shape.x = std::max(2.0, shape.x);
  shape.y = std::max(1.0, shape.y);
  return shape;
}

std::shared_ptr<LibraryWindow> LibraryWindow::create(
    const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, double xpos, double ypos,
    std::shared_ptr<EditorSession> session) {
  // The size follows the library, so it is read before the frame is made.
  auto classes = layerClasses();
  // The shape is settled here for the window's life: searches and refreshes refill the same grid
  // and do not resize the frame.
  auto window = com::corvix::components::makeWidget<LibraryWindow>(parent, xpos, ypos, pageShape(classes.size()),
                                                                   std::move(session));
  // The list must be in place before build, which fills the buttons from it.
  window->library = std::move(classes);
  window->build();
  return window;
}

// Each column and row brings one margin and a last one closes the line, so two columns need two
// button widths and three margins, plus the frame's own extra.
LibraryWindow::LibraryWindow(platform::geom::Point shape, std::shared_ptr<EditorSession> session)
    : PopUp(std::floor(shape.x * (BTN_WIDTH + MARGIN) + MARGIN + 16 + 2),
            std::floor(shape.y * (BTN_HEIGHT + MARGIN) + 20 + MARGIN + 16 + 2) + 36, "none"),
      grid(shape),
      session_(std::move(session)) {}

// Replaces the list alone; the buttons show the old classes until populateLibraryItems runs.
void LibraryWindow::getLibrary() { library = layerClasses(); }

// Needs the window to be owned by a shared pointer, so it cannot run in the constructor. The
// containers and both page buttons are made before populateLibraryItems and set_page, which use
// them without a null test.
void LibraryWindow::build() {
  dirty = false;
  auto self = std::static_pointer_cast<LibraryWindow>(shared_from_this());
  container = VBox::create(self, 8, 8);
  subContainer = com::corvix::components::Panel::create(container, 0, 0, 100, 100, nullptr, false);
  subContainer->set_shadow(false);
  pages = HBox::create(subContainer);
  buttons = HBox::create(container);

  std::weak_ptr<LibraryWindow> weak = self;
  // One maker serves both directions. The step may run past either end, since set_page clamps it.
  const auto turn = [weak](std::int32_t by) {
    return Listener([weak, by](platform::events::Event&) {
      if (const auto window = weak.lock()) window->set_page(window->get_page() + by);
    });
  };
  prev = CustomButton::create(buttons, 0, 0, "< Prev", turn(-1), 60, 32, Style::darkSlices);
  next = CustomButton::create(buttons, 0, 0, "Next >", turn(1), 60, 32, Style::darkSlices);
  for (const auto& b : {prev, next}) b->set_textColor(static_cast<std::uint32_t>(Style::HIGHLIGHT1));
  OK = CustomButton::create(buttons, 0, 0, "OK", Listener([weak](platform::events::Event&) {
                              if (const auto window = weak.lock()) window->close();
                            }),
                            60, 32);
  prev->set_enabled(false);

  // A grid of three columns or fewer has no search field, so search stays null and the methods
  // that use it test for that. The spacer pushes the field to the right, and its width depends on
  // whether there are four columns or more.
  if (grid.x > 3) {
    auto spacer = com::corvix::components::Panel::create(buttons, 0, 0, grid.x == 4 ? 67 : 170, 32, nullptr, false);
    spacer->set_alpha(0);
    search = com::corvix::components::InputText::create(
        buttons, 0, 0, SEARCH_HINT, Listener::method(this, &LibraryWindow::searchChange));
    search->setSize(152, 32);
    if (const auto& field = search->get_textField()) {
      field->addEventListener(platform::events::FocusEvent::FOCUS_IN, Listener::method(this, &LibraryWindow::onSearchFocus));
      field->addEventListener(platform::events::FocusEvent::FOCUS_OUT, Listener::method(this, &LibraryWindow::onSearchBlur));
    }
  }
  populateLibraryItems();
  set_page(0);
}

// The hint is ordinary text in the field, recognised by comparison, so it has to be taken out
// before the user types.
void LibraryWindow::onSearchFocus() {
  if (search && search->get_text() == SEARCH_HINT) search->set_text("");
}

// Leaving the field empty restores the hint and drops the filter. The buttons are not rebuilt
// here; with no term set, the next populateLibraryItems lists the whole library.
void LibraryWindow::onSearchBlur() {
  if (!search || !search->get_text().empty()) return;
  search->set_text(SEARCH_HINT);
  searchTerm.reset();
  regex.reset();
}

// The first change starts the timer and later ones are absorbed until it fires. Typing c, a, t
// within the delay leads to one rebuild, for cat, because searchUpdate reads the text when it
// runs. The timer holds the window weakly, so closing it in the meantime is harmless.
void LibraryWindow::searchChange() {
  if (searchUpdatePending) return;
  searchUpdatePending = true;
  std::weak_ptr<LibraryWindow> weak = std::static_pointer_cast<LibraryWindow>(shared_from_this());
  platform::app::setTimeout(
      [weak] {
        if (const auto window = weak.lock()) window->searchUpdate();
      },
      SEARCH_DELAY);
}

void LibraryWindow::searchUpdate() {
  // Cleared before anything else, so the next change can start a new timer whatever happens below.
  searchUpdatePending = false;
  if (!search) return;
  searchTerm = search->get_text();
  // The term and the pattern are set together, as onSearchBlur resets them together; searchFilter
  // uses the first for node names and the second for class names.
  regex.emplace(searchPattern(*searchTerm), "i");
  populateLibraryItems();
  // The matches may fill fewer pages than before, so the view goes back to the first.
  set_page(0);
}

// A class passes if its name matches the pattern, or if a node of its behaviour has exactly the
// typed name, ignoring ASCII case. Wildcards count for class names only: a star in the term is
// compared literally with node names.
bool LibraryWindow::searchFilter(const core::EntityClass& cls) {
  if (!regex) return false;
  if (regex->match(cls.get_name())) return true;
  if (!cls.behaviorComponent || !searchTerm) return false;
  const std::string term = lowered(*searchTerm);
  // Lowering ASCII letters keeps the byte length, so names of another length are ruled out before
  // they are copied and lowered.
  for (const auto& node : cls.behaviorComponent->nodes)
    if (node && node->name.size() == term.size() && lowered(node->name) == term) return true;
  return false;
}

// Rebuilds the buttons from library and the current filter. It starts with one page and one row
// even when there is nothing to show, so there is always a page 0. Callers follow it with
// set_page, which needs the new totalPages and the width set at the end, and decides which pages
// are drawn.
void LibraryWindow::populateLibraryItems() {
  pages->removeChildren();
  classButtons.clear();
  auto page = VBox::create(pages);
  page->set_spacing(BOX_SPACING);
  auto row = HBox::create(page);
  row->set_spacing(BOX_SPACING);
  std::int32_t column = 1;
  std::int32_t rowCount = 1;
  // Puts the strip back at page 0, so the set_page that follows slides from there.
  pages->set_x(4);
  pages->set_y(4);

  // The old hint goes at every rebuild, because the library may have gained its first class since.
  if (hint) {
    if (const auto parent = hint->get_parent()) parent->removeChild(hint);
    hint.reset();
  }
  // Depends on the whole library and not on the filtered items, so a search without matches shows
  // an empty panel and no hint.
  if (library.empty()) {
    hint = com::corvix::components::Label::create(subContainer, 25, 0, "click the grid to create some objects");
    hint->setSize(200, 32);
  }

  std::vector<std::shared_ptr<core::EntityClass>> items;
  items.reserve(library.size());
  for (const auto& cls : library)
    if (!searchTerm || searchFilter(*cls)) items.push_back(cls);
  totalPages = 1;

  std::weak_ptr<LibraryWindow> weak = std::static_pointer_cast<LibraryWindow>(shared_from_this());
  classButtons.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& cls = items[i];
    IconButton::Picture picture;
    // A class without an image, or whose image has no bitmap, leaves the picture at its default
    // value.
    if (const auto& image = cls->get_image(); image && image->get_bitmapData()) picture = image->get_bitmapData();
    std::string label = cls->get_name();
    // The test counts bytes and the cut counts characters. A name never has more characters than
    // bytes, so none above the limit slips past; one of 40 two-byte characters is 80 bytes, enters
    // here and keeps its whole text.
    if (label.size() > LABEL_CHARS) {
      TRACE("library: the name of class " + std::to_string(cls->get_id()) + " is " + std::to_string(label.size()) +
            " bytes long; its button shows the start");
      label = platform::system::Utf8::sub(label, 0, LABEL_CHARS);
    }
    auto button = IconButton::create(
        row, picture, 0, 0, label,
        [weak](platform::events::Event& event) {
          if (const auto window = weak.lock()) window->select(event);
        },
        true, 4, IconButton::kDefaultPlaceholder, BTN_WIDTH, BTN_HEIGHT);
    // The tag is the link back to the class: select looks the id up in the library, so a button
    // keeps no class alive and a deleted one is noticed at the click.
    button->set_tag(cls->get_id());
    button->set_name("iconbutton_" + std::to_string(cls->get_id()));
    button->set_labelAlign(IconButtonAlign::LabelBottom);
    button->labelOffset = 16;
    classButtons.push_back(button);

    if (++column > grid.x) {
      // Both counters start at 1. In a grid of 4 by 3, the twelfth button raises column to 5 and
      // rowCount to 4; a new page opens only if a thirteenth item follows, so exactly twelve items
      // do not leave an empty second page.
      if (++rowCount > grid.y && i + 1 < items.size()) {
        page = VBox::create(pages);
        page->set_spacing(BOX_SPACING);
        rowCount = 1;
        ++totalPages;
      }
      column = 1;
      row = HBox::create(page);
      row->set_spacing(BOX_SPACING);
    }

    // A short name is laid out at its own width, centred under the picture; a longer one in the 90-wide box,
    // its start shown.
    if (const auto& caption = button->getLabelRef();
        caption && platform::system::Utf8::length(label) > CENTRED_CHARS)
      caption->setSize(90, 32);
  }

  subContainer->set_x(PADDING);
  subContainer->set_y(PADDING);
  // The panel is sized from the grid and not from its contents, so it stays the same when a search
  // leaves few buttons. The container's size is read from it and so comes after.
  subContainer->set_height(grid.y * (BTN_HEIGHT + MARGIN) + MARGIN);
  subContainer->set_width(grid.x * (BTN_WIDTH + MARGIN) + MARGIN);
  container->set_height(subContainer->get_height() + buttons->get_height());
  container->set_width(subContainer->get_width());
  util::Metrics::trackEvent("ui", "libWinOpen");
}

// Moves the strip of pages sideways and returns the page really shown. With a panel width of 300
// the step is 297, so page 0 rests at x = 4 and page 2 at 4 - 594 = -590.
std::int32_t LibraryWindow::set_page(std::int32_t p) {
  p = std::clamp(p, 0, std::max(0, totalPages - 1));
  prev->set_enabled(p > 0);
  next->set_enabled(p < totalPages - 1);
  _page = p;
  const double step = std::trunc(subContainer->get_width()) - 3;
  // Only the pages the slide crosses are drawn, and once it ends only the page shown.
  const double at = step > 0 ? (4 - pages->get_x()) / step : 0;
  showPages(std::min<double>(p, std::floor(at)), std::max<double>(p, std::ceil(at)));
  std::weak_ptr<LibraryWindow> weak = std::static_pointer_cast<LibraryWindow>(shared_from_this());
  platform::tween::Tween::to(pages, 0.5, {{"x", 4 - p * step}})
      .ease(platform::tween::Quad::easeOut)
      .onComplete([weak] {
        // Reads _page when the slide ends, not the page it was started for, so a turn made in the
        // meantime is respected.
        if (const auto window = weak.lock()) window->showPages(window->_page, window->_page);
      });
  return p;
}

// Both ends are included. A range that reaches past the existing pages does no harm, because the
// loop goes over the real children only.
void LibraryWindow::showPages(double first, double last) {
  for (int i = 0; i < pages->get_numChildren(); ++i)
    if (const auto page = pages->getChildAt(i)) page->set_visible(i >= first && i <= last);
}

// Finds the button, then its class, then an edit window, and gives up with a trace at the first
// one missing. The library is hidden only after all three succeeded, so a failed click leaves it
// on screen.
void LibraryWindow::select(platform::events::Event& event) {
  auto button = std::dynamic_pointer_cast<IconButton>(event.get_target());
  // The click may have landed on a part inside the button, so the target's parent is tried next,
  // and last the object whose listener is running.
  if (!button) {
    if (const auto target = std::dynamic_pointer_cast<platform::display::DisplayObject>(event.get_target()))
      button = std::dynamic_pointer_cast<IconButton>(target->get_parent());
  }
  if (!button) button = std::dynamic_pointer_cast<IconButton>(event.get_currentTarget());
  if (!button) {
    TRACE("library: a click that came from no class button");
    return;
  }
  const auto id = static_cast<std::int32_t>(button->get_tag());
  const auto world = game::World::get_instance();
  const auto cls = world && world->library ? world->library->byId(id) : nullptr;
  if (!cls) {
    TRACE("library: class " + std::to_string(id) + " is gone, nothing to edit");
    return;
  }
  const auto toolbar = toolbarOf(*session_);
  if (!toolbar) {
    TRACE("library: no toolbar to open the class window");
    return;
  }
  const auto window = toolbar->showEntityEdit(cls);
  if (!window) {
    TRACE("library: no edit window came back for class " + std::to_string(id));
    return;
  }
  if (const auto edit = std::dynamic_pointer_cast<EntityWindow>(window)) edit->closeOnGridClick = false;
  if (const auto g = std::dynamic_pointer_cast<Grid>(get_parent())) g->currentWindow = window;
  set_visible(false);
  // Remembered before the close listener is attached, since onEntityWindowClose finds the edit
  // window through it.
  editing_ = window;
  window->addEventListener(CLOSE, Listener::method(this, &LibraryWindow::onEntityWindowClose));
}

// Decides between three endings: the library leaves the grid, waits until the edit window has left
// it, or comes back at once.
void LibraryWindow::onEntityWindowClose(platform::events::Event&) {
  const auto edit = editing_.lock();
  editing_.reset();
  if (edit) edit->removeEventListener(CLOSE, Listener::method(this, &LibraryWindow::onEntityWindowClose));
  const auto g = std::dynamic_pointer_cast<Grid>(get_parent());
  // Clears the grid's window only if it is an edit window, so a window of another kind put there
  // since is left alone.
  if (g && std::dynamic_pointer_cast<EntityWindow>(g->currentWindow)) g->currentWindow = nullptr;
  const auto parent = get_parent();
  const auto toolbar = toolbarOf(*session_);
  if (!parent || !toolbar) return;
  if (toolbar->closingAllPopups) {
    // Nothing brings a hidden library back now: it leaves the grid.
    parent->removeChild(std::static_pointer_cast<platform::display::DisplayObject>(shared_from_this()));
    return;
  }
  if (edit && edit->get_parent()) {
    // Told before the edit window left the grid: its leaving clears the toolbar's pop-up and buttons, so
    // the library comes back after that.
    edit->addEventListener(platform::events::Event::REMOVED, Listener::method(this, &LibraryWindow::onEditWindowRemoved));
    // Set again because it was reset above; onEditWindowRemoved needs it to recognise the window
    // it waits for.
    editing_ = edit;
    return;
  }
  comeBack();
}

void LibraryWindow::onEditWindowRemoved(platform::events::Event& event) {
  const auto edit = editing_.lock();
  if (!edit || event.get_target().get() != static_cast<platform::events::EventDispatcher*>(edit.get())) return;  // a child of the edit window left it
  // Reached only for the edit window's own removal; until then the listener stays on through
  // removals of its children.
  edit->removeEventListener(platform::events::Event::REMOVED,
                            Listener::method(this, &LibraryWindow::onEditWindowRemoved));
  editing_.reset();
  const auto toolbar = toolbarOf(*session_);
  // The library may itself have left the grid while it waited; then there is nothing to bring
  // back.
  if (!get_parent() || !toolbar) return;
  comeBack();
}

// Callers must have checked that a toolbar exists, since it is used here without a test.
void LibraryWindow::comeBack() {
  const auto toolbar = toolbarOf(*session_);
  const auto self = std::static_pointer_cast<PopUp>(shared_from_this());
  const auto g = std::dynamic_pointer_cast<Grid>(get_parent());
  // While the grid holds a clone the library stays hidden, though it is still registered below as
  // the current window.
  set_visible(!(g && g->get_clone()));
  // Library is still the active button: activating it again would release it and close what is open.
  toolbar->markActive(toolbar->libraryBtn);
  toolbar->currentPop = self;
  if (g) g->currentWindow = self;
  // Refreshes in the order the steps depend on: classes, buttons, page. A search still in force
  // filters the new list as well, and set_page pulls the old page number back if there are now
  // fewer pages.
  if (dirty) {
    getLibrary();
    populateLibraryItems();
    set_page(_page);
    dirty = false;
  }
}

}  // namespace ui
