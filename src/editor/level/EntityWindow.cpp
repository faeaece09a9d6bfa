/*
 * Opens, runs and closes the window that creates or edits an entity class. The builders wrap the
 * class in a ClassEdit, and the form is built at once for a new class or after the version check
 * for an existing one. The form calls back through its Host interface to open the sprite editor,
 * the behaviour window or the delete confirmation. Saves go through saveChanges to the shared
 * ClassEdit. Each way out ends in close, which needs the window to be still on its parent.
 */
#include "editor/level/EntityWindow.hpp"

#include "assets/Image.hpp"
#include "base/RunState.hpp"
#include "base/events/VersionCheckEvent.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "editor/behavior/BehaviorWindow.hpp"
#include "editor/edits/ClassEdits.hpp"
#include "editor/level/Grid.hpp"
#include "editor/shell/EditorSession.hpp"
#include "editor/shell/Toolbar.hpp"
#include "editor/shell/Tutorial.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/events/Event.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/ConfirmWindow.hpp"
#include "widgets/IconButton.hpp"

namespace ui {

using com::corvix::components::makeWidget;
using platform::events::Event;
using platform::events::Listener;

// Layer 0 has one title for both cases, so create matters only for layers 1 and 2; other values
// give "none".
std::string EntityWindow::titleFor(std::int32_t layer, bool create) {
  switch (layer) {
    case 0:
      return "Background Object";
    case 1:
      return create ? "New Game Object" : "Edit Game Object";
    case 2:
      return create ? "New UI Object" : "Edit UI Object";
    default:
      return "none";
  }
}

std::shared_ptr<EntityWindow> EntityWindow::build(
    const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, std::shared_ptr<edits::ClassEdit> edit,
    bool create, const std::shared_ptr<EditorSession>& session) {
  // The title follows the layer being edited when the window opens, not anything read from the
  // class. A null session stands for the current one.
  return makeWidget<EntityWindow>(parent, 0, 0, titleFor(RunState::editingLayer, create), std::move(edit),
                                  session ? session : EditorSession::current());
}

std::shared_ptr<EntityWindow> EntityWindow::buildCreateWindow(
    const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, std::int32_t x, std::int32_t y,
    const std::shared_ptr<EditorSession>& session) {
  const auto& level = game::World::get_instance()->get_level();
  // Without a class the entity makes its own from the placeholder, on the editing layer.
  auto entity = core::Entity::create(nullptr, x, y, assets::Image::get_defaultImage(), level ? level->id : 0);
  const auto cls = entity->entityClass;
  if (const auto& image = cls->get_image()) image->cacheBounds();
  // The final true marks the edit as new. The form is built straight away, without checkVersion,
  // since the class was made just above and has no earlier state to wait for.
  auto window = build(parent, std::make_shared<edits::ClassEdit>(cls, entity, true), true, session);
  window->buildUI();
  return window;
}

std::shared_ptr<EntityWindow> EntityWindow::buildEditWindow(
    const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
    const std::shared_ptr<core::Entity>& entity, const std::shared_ptr<EditorSession>& session) {
  if (!entity) {
    TRACE("cannot create edit window without an object");
    return nullptr;
  }
  if (entity->get_cleaned()) {
    TRACE("ERROR - somehow we tried to edit a cleaned object!");
    return nullptr;
  }
  auto window = build(parent, std::make_shared<edits::ClassEdit>(entity->entityClass, entity, false), false, session);
  // Called here and not in the constructor, because buildUI uses shared_from_this, which works
  // only once a shared_ptr owns the window.
  window->checkVersion();
  return window;
}

std::shared_ptr<EntityWindow> EntityWindow::buildEditWindow(
    const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
    const std::shared_ptr<core::EntityClass>& cls, const std::shared_ptr<EditorSession>& session) {
  if (!cls) {
    TRACE("cannot create edit window without an object");
    return nullptr;
  }
  auto window = build(parent, std::make_shared<edits::ClassEdit>(cls, nullptr, false), false, session);
  window->checkVersion();
  return window;
}

// The base takes its copy of title before heading_ moves from it. The members session_, edit_ and
// form_ are declared in that order, so edit_ is already filled when the form receives it.
EntityWindow::EntityWindow(std::string title, std::shared_ptr<edits::ClassEdit> edit,
                           std::shared_ptr<EditorSession> session)
    : PopUp(WINDOW_W, WINDOW_H, title),
      heading_(std::move(title)),
      session_(std::move(session)),
      edit_(std::move(edit)),
      form_(std::make_shared<EntityClassForm>(static_cast<EntityClassForm::Host&>(*this), edit_)) {}

EntityWindow::~EntityWindow() = default;

const std::shared_ptr<core::Entity>& EntityWindow::get_entity() const { return edit_->entity; }
const std::shared_ptr<core::EntityClass>& EntityWindow::get_entityClass() const { return edit_->entityClass; }
bool EntityWindow::get_entityClassDirty() const { return edit_->entityClassDirty; }
bool EntityWindow::set_entityClassDirty(bool value) { return edit_->entityClassDirty = value; }
bool EntityWindow::isNew() const { return edit_->isNew; }

bool EntityWindow::isEditingBG() { return RunState::editingLayer == 0; }
bool EntityWindow::isEditingFG() { return RunState::editingLayer == 1; }
bool EntityWindow::isEditingUI() { return RunState::editingLayer == 2; }

// In a team game another author may have changed the class: the form waits for its stored version.
void EntityWindow::checkVersion() {
  const auto& cls = edit_->entityClass;
  if (!game::World::get_instance()->get_teamEnabled()) {
    TRACE("Single Developer game, check version");
    buildUI();
    return;
  }
  TRACE("Team game, check version");
  // Subscribed before the check is asked for, so an answer that comes back during the call is not
  // missed.
  versionSub_ = cls->subscribe(events::VersionCheckEvent::VERSION_CHECK_COMPLETE,
                               Listener::method(this, &EntityWindow::onVersionComplete));
  cls->checkVersion();
}

void EntityWindow::onVersionComplete(Event& event) {
  // One answer is enough: a later check of the same class must not run this window's handler
  // again. An event of another type is treated like an up-to-date class.
  versionSub_.cancel();
  const auto* check = dynamic_cast<const events::VersionCheckEvent*>(&event);
  if (check && check->needsUpdate) {
    // A failed reload says "complete" all the same: the form then shows what is loaded.
    reloadSub_ = edit_->entityClass->subscribe("complete", Listener::method(this, &EntityWindow::onClassReload));
    edit_->entityClass->reload();
    return;
  }
  buildUI();
}

void EntityWindow::onClassReload() {
  TRACE("Entity class reloaded, display UI...");
  reloadSub_.cancel();
  buildUI();
}

void EntityWindow::buildUI() {
  // Several paths lead here, directly or after a check or a reload; the guard keeps a second call
  // from building the widgets twice.
  if (form_->built()) return;
  form_->build(std::static_pointer_cast<platform::display::DisplayObjectContainer>(shared_from_this()),
               RunState::editingLayer);
  draw();
}

void EntityWindow::saveChanges() {
  const auto saved = edit_->save(form_->className());
  // A refused save closes the window only when OK started it. Saves made on the way to the sprite
  // editor or the behaviour window leave it open, so the user can go on editing.
  if (saved == edits::ClassEdit::Saved::refused && closing) close();
}

void EntityWindow::onOK() {
  if (closing) return;
  // Set before saveChanges, which reads it, and also what makes a second OK return at once.
  closing = true;
  if (confirmPop_) confirmPop_->close();
  saveChanges();
  // If a refused save has closed the window already, this call finds no parent and does nothing.
  close();
}

void EntityWindow::libraryChanged() { session_->libraryDirty = true; }

void EntityWindow::changeImage() {
  if (!RunState::overlay) {
    TRACE("ERROR - no overlay to open the sprite editor on");
    return;
  }
  drawingWindow_ = imageeditor::v2::SpriteEdit::create(RunState::overlay, edit_->entityClass);
  set_visible(false);
  // Without this listener the window would stay hidden after the sprite editor closes, as
  // drawWindowClosed is what shows it again.
  drawingSub_ = drawingWindow_->subscribe(CLOSE, Listener::method(this, &EntityWindow::drawWindowClosed));
  saveChanges();
  Tutorial::get_instance()->browseSprites();
}

void EntityWindow::drawWindowClosed() {
  drawingSub_.cancel();
  set_visible(true);
  if (const auto& image = edit_->entityClass->get_image()) image->cacheBounds();
  // The class counts as changed whenever the sprite editor closes, and the flag is raised before
  // saveChanges so that this save sees it.
  edit_->entityClassDirty = true;
  form_->onSpriteChanged();
  saveChanges();
  drawingWindow_ = nullptr;
  if (session_->grid) session_->grid->positionScaleHandle();
  // The sprite editor had the keys.
  if (session_->toolbar) session_->toolbar->addKeyListeners();
}

void EntityWindow::editBehavior() {
  behaviorWin_ = BehaviorWindow::open(edit_->entityClass, edit_->entity, nullptr, session_);
  // Returns before the window is hidden; otherwise nothing would be left to bring it back.
  if (!behaviorWin_) {
    TRACE("ERROR - no behaviour window for " + edit_->entityClass->describe());
    return;
  }
  // The listener holds the window weakly: behaviorWin_ is owned by this window, and a strong
  // pointer back would keep both alive in a cycle.
  const std::weak_ptr<EntityWindow> weak = std::static_pointer_cast<EntityWindow>(shared_from_this());
  behaviorSub_ = behaviorWin_->subscribe(CLOSE, Listener([weak](Event&) {
                                           const auto self = weak.lock();
                                           if (!self) return;
                                           self->set_visible(true);
                                           self->behaviorWin_ = nullptr;
                                         }));
  set_visible(false);
  saveChanges();
  Tutorial::get_instance()->openPrefabs();
}

void EntityWindow::confirmDelete() {
  // An earlier confirmation is closed first, so two of them never wait for an answer at the same
  // time.
  if (confirmPop_) confirmPop_->close();
  confirmPop_ = ConfirmWindow::create(RunState::overlay, 0, 0);
  confirmSub_ = confirmPop_->subscribe(ConfirmWindow::CONFIRM, Listener::method(this, &EntityWindow::deleteAll));
  if (form_->deleteButton) confirmPop_->set_targetObject(form_->deleteButton);
}

void EntityWindow::deleteAll() {
  if (!edit_->deleteAll()) return;
  // Must run before close: the grid is found through the window's parent, which closing takes
  // away.
  classDeleted(edit_->entityClass->get_id());
  session_->libraryDirty = true;
  close();
}

void EntityWindow::close(Event* event) {
  // A window without a parent is already closed, which makes repeated calls from OK, delete or
  // clone harmless.
  if (!get_parent()) return;
  // Leaving the parent may drop the last outside reference; this one keeps the object alive to the
  // end of the method.
  const auto keep = shared_from_this();
  // The move empties behaviorWin_ first, and the subscription is cancelled before the behaviour
  // window closes, so its listener does not show this window again in the middle of closing.
  if (const auto behavior = std::move(behaviorWin_)) {
    behaviorSub_.cancel();
    behavior->close();
  }
  form_->release();
  versionSub_.cancel();
  reloadSub_.cancel();
  // Off the grid first: the library that comes back on "close" becomes the grid's window and pop-up.
  PopUp::close(event);
  dispatchEvent(std::make_shared<Event>(CLOSE));
  const auto tutorial = Tutorial::get_instance();
  tutorial->cloneGround();
  tutorial->testGame();
  if (session_->grid) session_->grid->deselect();
}

std::shared_ptr<EntityWindowHost> EntityWindow::grid() const {
  // Only a window opened on a grid reaches one.
  return std::dynamic_pointer_cast<EntityWindowHost>(get_parent());
}

void EntityWindow::clone() {
  const auto g = grid();
  if (!g) {
    TRACE("cannot clone without a grid below the window");
    return;
  }
  // Painting starts while the window is still on the grid; g keeps the host reachable whatever
  // close does afterwards.
  g->cloneClass(edit_->entityClass);
  close();
}

void EntityWindow::classDeleted(std::int32_t classId) {
  // A window opened elsewhere than on a grid has no clipboard to tidy, so nothing happens.
  if (const auto g = grid()) g->forgetClass(classId);
}

}  // namespace ui
