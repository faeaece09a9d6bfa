#pragma once
// The entity-class window: it creates a new object type at a grid cell, or edits the class of a placed object
// (from the grid) or of a class picked in the library. The frame, its builders and its closing live here; the
// form is content/EntityClassForm, the writes to the web API edits/ClassEdits. In a game of a development
// team the form waits for the class's version check, and for its reload when it is stale. The sprite editor
// and the behaviour window open on the overlay with this window hidden meanwhile.
#include <cstdint>
#include <memory>
#include <string>

#include "editor/content/EntityClassForm.hpp"
#include "platform/events/Subscription.hpp"
#include "widgets/PopUp.hpp"

class EditorSession;
namespace core {
class Entity;
class EntityClass;
}  // namespace core
namespace edits {
class ClassEdit;
}
namespace ui::imageeditor::v2 {
class SpriteEdit;
}

namespace ui {

class BehaviorWindow;
class ConfirmWindow;

// What the window asks of the level editor it is open on.
class EntityWindowHost {
 public:
  // Clone painting of the class begins.
  virtual void cloneClass(const std::shared_ptr<core::EntityClass>& eClass) = 0;
  // The class was deleted: nothing copied of it is left to paste.
  virtual void forgetClass(std::int32_t classId) = 0;

 protected:
  ~EntityWindowHost() = default;
};

class EntityWindow : public PopUp, private EntityClassForm::Host {
 public:
  static constexpr double WINDOW_W = EntityClassForm::WINDOW_W;
  static constexpr double WINDOW_H = 457;

  // The window that creates a new object at pixel (x, y) of the current level, on the editing layer.
  static std::shared_ptr<EntityWindow> buildCreateWindow(
      const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, std::int32_t x, std::int32_t y,
      const std::shared_ptr<EditorSession>& session = nullptr);
  // The window that edits the entity's class; none, traced, for no entity or a released one.
  static std::shared_ptr<EntityWindow> buildEditWindow(
      const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
      const std::shared_ptr<core::Entity>& entity, const std::shared_ptr<EditorSession>& session = nullptr);
  // The window that edits a class picked in the library; none, traced, for no class.
  static std::shared_ptr<EntityWindow> buildEditWindow(
      const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
      const std::shared_ptr<core::EntityClass>& cls, const std::shared_ptr<EditorSession>& session = nullptr);
  // The title of the editing layer: create or edit.
  static std::string titleFor(std::int32_t layer, bool create);

  EntityWindow(std::string title, std::shared_ptr<edits::ClassEdit> edit,
               std::shared_ptr<EditorSession> session);  // use the builders
  ~EntityWindow() override;

  // Builds the form; once.
  void buildUI();
  void onVersionComplete(platform::events::Event& event);
  void onClassReload();

  // Saves what changed ("new" once for a new class, then "update"), the object and the graph after it.
  void saveChanges();
  void onOK() override;
  // Takes the class and its objects on this level away, then closes.
  void deleteAll();
  void drawWindowClosed();
  // Closes: the behaviour window with it, "close" to whoever opened it (the library shows itself again), the
  // tutorial on, the grid's selection let go. A closed window does nothing.
  void close(platform::events::Event* event = nullptr) override;
  // Starts clone painting the class on the grid below the window, and closes.
  void clone() override;
  // A class was deleted: the grid below the window forgets its clipboard rows.
  void classDeleted(std::int32_t classId);

  static bool isEditingBG();
  static bool isEditingFG();
  static bool isEditingUI();

  // The window closes when the grid is clicked while it is open; the library turns this off.
  bool closeOnGridClick = true;
  bool closing = false;

  const std::string& get_heading() const { return heading_; }
  const std::shared_ptr<core::Entity>& get_entity() const;
  const std::shared_ptr<core::EntityClass>& get_entityClass() const;
  bool get_entityClassDirty() const;
  bool set_entityClassDirty(bool value);
  bool isNew() const;
  const std::shared_ptr<edits::ClassEdit>& edit() const { return edit_; }
  // The form; its widgets exist once buildUI has run.
  EntityClassForm& form() const { return *form_; }
  const std::shared_ptr<ConfirmWindow>& get_confirmPop() const { return confirmPop_; }
  const std::shared_ptr<imageeditor::v2::SpriteEdit>& get_drawingWindow() const { return drawingWindow_; }
  const std::shared_ptr<BehaviorWindow>& get_behaviorWin() const { return behaviorWin_; }

 private:
  static std::shared_ptr<EntityWindow> build(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                             std::shared_ptr<edits::ClassEdit> edit, bool create,
                                             const std::shared_ptr<EditorSession>& session);
  void checkVersion();
  void changeImage() override;
  void editBehavior() override;
  void confirmDelete() override;
  void libraryChanged() override;
  std::shared_ptr<EntityWindowHost> grid() const;

  std::string heading_;
  std::shared_ptr<EditorSession> session_;
  std::shared_ptr<edits::ClassEdit> edit_;
  std::shared_ptr<EntityClassForm> form_;
  std::shared_ptr<ConfirmWindow> confirmPop_;
  std::shared_ptr<imageeditor::v2::SpriteEdit> drawingWindow_;
  std::shared_ptr<BehaviorWindow> behaviorWin_;
  // Last: the listeners on the class, the sprite editor, the behaviour window and the confirmation go first.
  platform::events::Subscription versionSub_, reloadSub_, drawingSub_, behaviorSub_, confirmSub_;
};

}  // namespace ui
