/*
 * Builds the toolbar in stages and keeps its windows and button states in step. A bare bar comes
 * first; the pictures are then loaded, and their arrival builds the label, the button row, the
 * tools and the hints. A click on a window button goes through one shared opener, which first
 * closes the open pop-up and marks the button, then makes the new window on the parent. The shared
 * state is currentPop together with each button's tag, where 1 means active; a second press on an
 * active button is recognised by that tag and only closes.
 */
#include "editor/shell/Toolbar.hpp"

#include <cmath>
#include <utility>

#include "app/ZembrixBuildVersion.hpp"
#include "base/RunState.hpp"
#include "base/bitmapFont/BitmapTextField.hpp"
#include "editor/behavior/Workbench.hpp"
#include "editor/content/LevelsWindow.hpp"
#include "editor/content/LibraryWindow.hpp"
#include "editor/content/SettingsWindow.hpp"
#include "editor/level/EntityWindow.hpp"
#include "editor/level/Grid.hpp"
#include "editor/shell/SelectLayerWindow.hpp"
#include "editor/shell/Tutorial.hpp"
#include "input/KeyHandler.hpp"
#include "platform/app/Mouse.hpp"
#include "platform/app/PageBridge.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Trace.hpp"
#include "platform/tween/Tween.hpp"
#include "widgets/AssetLoader.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/PopUp.hpp"
#include "widgets/ToolTip.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/VBox.hpp"

namespace ui {

using com::corvix::components::Style;
using platform::events::Listener;
using platform::events::MouseEvent;

// The names are lookup keys: the image column in buildButtons and the two lookups in addButtons
// must match them exactly, or the picture counts as not loaded.
const Toolbar::Image Toolbar::IMAGES[7] = {
    {"play", "/assets/icons/toolbar/buddha_white_24/play.png"},
    {"library", "/assets/icons/toolbar/buddha_white_24/library.png"},
    {"sliders", "/assets/icons/toolbar/buddha_white_24/settings.png"},
    {"levels", "/assets/icons/toolbar/buddha_white_24/levels.png"},
    {"bg", "/assets/icons/toolbar/buddha_white_24/layers.png"},
    {"ok", "/assets/icons/toolbar/buddha_white_24/ok.png"},
    {"tools_strip", "/assets/icons/toolbar/tools_strip.png"},
};

namespace {
// floor(v + 0.5): halves go up.
double nearest(double v) { return std::floor(v + 0.5); }
}  // namespace

std::shared_ptr<Toolbar> Toolbar::create(std::shared_ptr<EditorSession> session) {
  auto bar = std::make_shared<Toolbar>(std::move(session));
  // Stretched over the bar by updateLayout.
  bar->bgTex = std::make_shared<platform::display::Bitmap>(std::make_shared<platform::display::BitmapData>(
      8, 8, false, 0xFF000000u | (static_cast<std::uint32_t>(Style::toolbarColor) & 0xFFFFFF)));
  // Index 0 keeps the background beneath everything added to the bar later.
  bar->addChildAt(bar->bgTex, 0);
  bar->updateLayout();
  return bar;
}

Toolbar::Toolbar(std::shared_ptr<EditorSession> session_)
    : Component(RunState::WIDTH, TBAR_HEIGHT), session(std::move(session_)) {
  set_x(0);
  set_y(RunState::HEIGHT - TBAR_HEIGHT);
  blueXform.set_color(static_cast<std::uint32_t>(Style::HIGHLIGHT1));
  greenXform.set_color(static_cast<std::uint32_t>(Style::GREEN));
}

void Toolbar::loadImages() {
  loader = std::make_shared<util::AssetLoader>();
  for (const auto& image : IMAGES) loader->enqueue(std::string(image.path), std::string(image.id));
  // The bar owns the loader and the loader holds this listener, so a strong pointer here would
  // close a cycle and keep the bar alive for good.
  std::weak_ptr<Toolbar> weak = std::static_pointer_cast<Toolbar>(shared_from_this());
  loader->addEventListener(util::AssetLoader::LOAD_COMPLETE, Listener([weak](platform::events::Event&) {
                             const auto bar = weak.lock();
                             if (!bar || !bar->loader) return;
                             // A copy of the pointer, so the lookup below keeps the loader and its
                             // pictures alive even if the bar's own loader is replaced meanwhile.
                             const auto images = bar->loader;
                             bar->addButtons([images](const std::string& id) {
                               return images->hasBitmapData(id) ? images->getBitmapData(id) : nullptr;
                             });
                           }));
  // Comes after the listener is attached, because packaged pictures can complete inside load() and
  // the event would otherwise be missed.
  loader->load();
}

void Toolbar::addButtons(const Images& images) {
  // The row doubles as the "already built" mark: it is created even when the pictures are missing,
  // so a second call never adds a second label or row.
  if (toolBox) {
    TRACE("toolbar: the buttons are built already");
    return;
  }
  auto self = std::static_pointer_cast<Toolbar>(shared_from_this());
  std::weak_ptr<Toolbar> weak = self;
  // The hints are made again in the theme's bitmap font once the label has it: the built-in one shows nothing.
  version = BitmapLabel::create(self, 5, 30, "v0.1." + std::to_string(ZembrixBuildVersion::version),
                                [weak](const BitmapLabel::FontPtr& font) {
                                  const auto bar = weak.lock();
                                  // Without hints there is nothing to remake yet. A font that
                                  // arrives this early is picked up from the cache at the end of
                                  // addButtons instead.
                                  if (!bar || !font || !bar->fgLayerHint) return;
                                  bar->addHints(font);
                                });
  version->set_alpha(0.4);
  toolBox = com::corvix::components::HBox::create(self, 0, 0);
  // This one picture decides for the whole row. Another missing picture does not stop the build;
  // its button is made with an empty picture.
  if (!images("ok")) {
    TRACE("toolbar: no \"ok\" picture, so no buttons and no tools");
  } else {
    buildButtons(images);
    addTools(images("tools_strip"));
  }
  // The theme's bitmap font when it is there already (its label then asked for it before the hints existed).
  const auto cached = BitmapLabel::fontCache.find(Style::BITMAP_FONT);
  addHints(cached != BitmapLabel::fontCache.end() ? cached->second : nullptr);
  centreRow();
}

void Toolbar::buildButtons(const Images& images) {
  std::weak_ptr<Toolbar> weak = std::static_pointer_cast<Toolbar>(shared_from_this());
  // One row of the table describes a button completely: the member that will hold it, the handler
  // its click calls and the texts it shows. Member pointers let one loop fill six different
  // fields.
  struct Main {
    std::shared_ptr<IconButton> Toolbar::*slot;
    const char* label;
    const char* image;
    void (Toolbar::*click)();
    const char* tip;
    const char* target;  // the tutorial's name for it, or none
    bool toggle;
  };
  static constexpr Main buttons[] = {
      {&Toolbar::playBtn, "Play", "play", &Toolbar::play, "play test this game", nullptr, false},
      {&Toolbar::libraryBtn, "Library", "library", &Toolbar::library, "all game objects", nullptr, true},
      {&Toolbar::okBtn, "Done Cloning", "ok", &Toolbar::doneCloning, "stop cloning object", Tutorial::CLONE_BUTTON,
       true},
      {&Toolbar::levelsBtn, "Game Levels", "levels", &Toolbar::levels, "add, edit, and switch between levels",
       Tutorial::LEVELS_BUTTON, true},
      {&Toolbar::layersBtn, "Layer", "bg", &Toolbar::layers, "edit a different layer", nullptr, true},
      {&Toolbar::settingsBtn, "Settings", "sliders", &Toolbar::settings, "global game settings",
       Tutorial::SETTINGS_BUTTON, true},
  };
  const auto tutorial = Tutorial::get_instance();
  for (const auto& b : buttons) {
    // "Done Cloning" is made without a parent, so it exists with its handler and tip but stays out
    // of the row until cloning puts it there.
    const auto parent = b.slot == &Toolbar::okBtn ? nullptr : toolBox;
    const auto click = b.click;
    auto button = IconButton::create(
        parent, IconButton::Picture(images(b.image)), 0, 0, b.label,
        [weak, click](platform::events::Event&) {
          if (const auto bar = weak.lock()) ((*bar).*click)();
        },
        false);
    button->highlightOnRollover = false;
    button->highlightTextColor = static_cast<std::uint32_t>(Style::HIGHLIGHT1);
    ToolTip::addTip(button, b.tip, TipPos::Top, true);
    this->*b.slot = button;
    if (b.target) tutorial->setTarget(b.target, button);
    // Play is registered on Library's turn, which works because Play stands before Library in the
    // table and its field is already filled.
    if (b.slot == &Toolbar::libraryBtn) tutorial->setTarget(Tutorial::PLAY_BUTTON, playBtn);
  }
  // A second pass for the settings all six share. Play is the one button that does not toggle,
  // since it opens no window and has no active state to show.
  for (const auto* slot : {&playBtn, &libraryBtn, &levelsBtn, &settingsBtn, &layersBtn, &okBtn}) {
    const auto& button = *slot;
    button->set_toggle(button != playBtn);
    button->set_labelAlign(IconButtonAlign::LabelBottom);
    button->labelOffset = 12;
    button->set_height(TBAR_HEIGHT);
    // A set_enabled() made before the buttons existed could only store its value; this is where it
    // reaches them.
    button->set_enabled(get_enabled());
    button->suppressToggleHighlight = true;
    if (Style::ICON_COLOR_XFORM && button->icon) button->icon->set_colorTransform(*Style::ICON_COLOR_XFORM);
    button->addEventListener(MouseEvent::MOUSE_OVER, Listener::method(this, &Toolbar::onIconMouseOver));
    button->addEventListener(MouseEvent::MOUSE_OUT, Listener::method(this, &Toolbar::onIconMouseOut));
  }
}

void Toolbar::centreRow() {
  // Rounding keeps the bitmap text and icons on whole pixels. For example, a stage 960 wide and a
  // row 401 wide give 480 - 200.5 = 279.5, which becomes 280.
  if (toolBox) toolBox->set_x(nearest(RunState::WIDTH / 2.0 - toolBox->get_width() / 2));
}

void Toolbar::toggleMode(bool editing) {
  editing_ = editing;
  set_visible(editing);
  // All three: entering the editor re-applies the editing layer, which leaves only its own hint.
  for (const auto* hint : {&uiLayerHint, &bgLayerHint, &fgLayerHint})
    if (*hint) (*hint)->set_visible(editing);
  // The open behaviour window keeps the keys it holds; it hands them back when it closes.
  if (editing && !session->behaviorWindow)
    addKeyListeners();
  else if (!editing)
    removeKeyListeners();
}

void Toolbar::updateLayout() {
  // The width is set before the background is stretched below, as that reads it back. create()
  // calls this while the bar has no row, strip or pop-up, hence the checks.
  set_width(RunState::WIDTH);
  set_y(RunState::HEIGHT - TBAR_HEIGHT);
  centreRow();
  placeHints();
  if (currentPop) currentPop->updateLayout();
  if (sidebar) {
    sidebar->set_x(RunState::WIDTH - 50);
    sidebar->set_y((RunState::HEIGHT - sidebar->get_height()) / 2);
  }
  if (bgTex) {
    bgTex->set_width(get_width());
    bgTex->set_height(get_height());
  }
}

// With the Library window open, a press on Game Levels closes it, moves tag 1 to Game Levels and
// returns true. A press on Library instead finds its tag at 1, closes the window through the call
// with none and returns false, which tells openWindow to make no new one.
bool Toolbar::activateButton(const std::shared_ptr<IconButton>& button) {
  if (button && button->get_tag() == 1) {
    activateButton(nullptr);
    return false;
  }
  // Kept for the whole close: the pop-up's own close calls back here with none, and a window told of its
  // closing after that must still see the toolbar closing it.
  const bool wasClosing = closingAllPopups;
  closingAllPopups = true;
  // A pop-up on the grid clears currentPop and calls back here with none while it closes.
  if (const auto pop = currentPop) {
    // The local pointer keeps the window alive through its own close, even when that close clears
    // currentPop.
    pop->close();
    // A pop-up elsewhere than on the grid is not cleared by its close; it is closed all the same.
    if (currentPop == pop) currentPop = nullptr;
  }
  // Restores the earlier value rather than false: a nested call that found the flag true leaves it
  // true, and only the outermost call brings it back to false.
  closingAllPopups = wasClosing;
  markActive(button);
  return true;
}

// Unbuilt buttons are skipped, so passing none matches no button and releases all five. Play is
// not among them and cannot become active.
void Toolbar::markActive(const std::shared_ptr<IconButton>& button) {
  const platform::geom::ColorTransform normal =
      Style::ICON_COLOR_XFORM ? *Style::ICON_COLOR_XFORM : platform::geom::ColorTransform();
  for (const auto* slot : {&libraryBtn, &settingsBtn, &levelsBtn, &layersBtn, &okBtn}) {
    const auto& b = *slot;
    if (!b) continue;
    const bool active = b == button;
    if (b->icon) b->icon->set_colorTransform(active ? (b == okBtn ? greenXform : blueXform) : normal);
    b->set_selected(active);
    // activateButton reads this tag to recognise a second press, so it has to change together with
    // the look of the button.
    b->set_tag(active ? 1 : 0);
  }
}

bool Toolbar::set_enabled(bool value) {
  for (const auto* slot : {&playBtn, &libraryBtn, &levelsBtn, &settingsBtn, &layersBtn})
    if (*slot) (*slot)->set_enabled(value);
  _enabled = value;
  return value;
}

// Unlike set_enabled(), this stores nothing: a call before the buttons exist has no effect, and
// whichever of the two runs last decides the state of these three.
void Toolbar::editLevel(bool flag) {
  if (!playBtn) return;
  for (const auto* slot : {&playBtn, &libraryBtn, &layersBtn})
    if (*slot) (*slot)->set_enabled(flag);
}

std::shared_ptr<PopUp> Toolbar::openWindow(
    const std::shared_ptr<IconButton>& button, const char* what, bool northOnly,
    const std::function<std::shared_ptr<PopUp>(const std::shared_ptr<platform::display::DisplayObjectContainer>&)>&
        make) {
  if (!button) {
    TRACE(std::string("toolbar: no button for the ") + what + " window");
    return nullptr;
  }
  // From here on the button is marked active and the old pop-up is closed, so each failure below
  // must release the button again; otherwise the next press would count as closing a window that
  // never opened.
  if (!activateButton(button)) return nullptr;
  // Reached only when a window is about to open: a press that merely closes one leaves the block
  // settings alone.
  Workbench::closeProps();
  const auto parent = get_parent();
  if (!parent) {
    TRACE(std::string("toolbar: no grid to open the ") + what + " window on");
    activateButton(nullptr);
    return nullptr;
  }
  auto window = make(parent);
  if (!window) {
    activateButton(nullptr);
    return nullptr;
  }
  if (const auto grid = std::dynamic_pointer_cast<Grid>(parent)) grid->currentWindow = window;
  window->northOnly = northOnly;
  window->set_targetObject(button);
  // Set after the old pop-up was closed above, so the next activateButton call closes this window
  // and not its predecessor.
  currentPop = window;
  return window;
}

void Toolbar::library() {
  openWindow(libraryBtn, "library", true, [this](const auto& parent) -> std::shared_ptr<PopUp> {
    // Runs inside the maker, so the pointer tool comes back only when the library really opens,
    // not on the press that closes it. Capturing the bare this is enough, as openWindow calls the
    // maker before it returns and does not keep it.
    resetTool();
    return LibraryWindow::create(parent, 0, 0, session);
  });
}

void Toolbar::levels() {
  const auto window = openWindow(levelsBtn, "levels", true, [](const auto& parent) -> std::shared_ptr<PopUp> {
    return LevelsWindow::create(parent, 0, 0);
  });
  // None means that the press closed the window or that opening failed; the tutorial hears only of
  // a window that exists.
  if (!window) return;
  Tutorial::get_instance()->levelsWindowOpened(window);
}

void Toolbar::layers() {
  openWindow(layersBtn, "layer", false, [](const auto& parent) -> std::shared_ptr<PopUp> {
    return SelectLayerWindow::create(parent, 0, 0);
  });
}

void Toolbar::settings() {
  const auto window = openWindow(settingsBtn, "settings", true, [](const auto& parent) -> std::shared_ptr<PopUp> {
    return SettingsWindow::create(parent, 0, 0);
  });
  if (!window) return;
  Tutorial::get_instance()->settingsWindowOpened(window);
}

// Does not go through activateButton: Library may still be active, and a call with an active
// button would count as a second press and release it.
std::shared_ptr<PopUp> Toolbar::showEntityEdit(const std::shared_ptr<core::EntityClass>& cls) {
  const auto parent = get_parent();
  if (!parent || !cls) {
    TRACE("toolbar: no grid or no class to edit");
    return nullptr;
  }
  auto window = EntityWindow::buildEditWindow(parent, cls);
  if (!window) return nullptr;
  if (libraryBtn)
    window->set_targetObject(libraryBtn);
  else
    TRACE("toolbar: no Library button to put the class window against");
  currentPop = window;
  return window;
}

void Toolbar::play() {
  dispatchEvent(std::make_shared<platform::events::Event>(ui::KeyHandler::MODE_CHANGE));
  Tutorial::get_instance()->complete();  // ends the tutorial when it stands at its last step
}

void Toolbar::onIconMouseOver() {
  // Without a page bridge the hover leaves the cursor as it is.
  if (platform::app::PageBridge::available()) platform::app::PageBridge::call("setCursor", std::string("pointer"));
}

void Toolbar::onIconMouseOut() { platform::app::Mouse::set_cursor("auto"); }

}  // namespace ui
