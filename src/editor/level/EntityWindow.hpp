#pragma once
// The entity window on the grid: it creates a new object at a cell, or edits a placed one. This is the part
// the grid relies on (building, closing, its clone and class-delete commands); the editing panels come later.
#include <cstdint>
#include <memory>
#include <string>

#include "widgets/PopUp.hpp"

namespace core {
class Entity;
class EntityClass;
}  // namespace core

namespace ui {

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

class EntityWindow : public PopUp {
 public:
  static constexpr double WIDTH = 220;
  static constexpr double HEIGHT = 100;

  // The window that creates a new object at pixel (x, y) on the current editing layer.
  static std::shared_ptr<EntityWindow> buildCreateWindow(
      const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, std::int32_t x, std::int32_t y);
  // The window that edits the entity; none, traced, for no entity or a released one.
  static std::shared_ptr<EntityWindow> buildEditWindow(
      const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
      const std::shared_ptr<core::Entity>& entity);
  // The window that edits a class picked in the library; none, traced, for no class.
  static std::shared_ptr<EntityWindow> buildEditWindow(
      const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
      const std::shared_ptr<core::EntityClass>& cls);

  EntityWindow(std::string title, std::shared_ptr<core::Entity> entity);  // use the builders

  // The OK button.
  void onOk();
  // Closes as a pop-up does, then tells "close" to whoever opened it (the library shows itself again).
  void close(platform::events::Event* event = nullptr) override;
  // Starts clone painting the edited entity's class on the grid below the window.
  void cloneObject();
  // A class was deleted: the grid below the window forgets its clipboard rows.
  void classDeleted(std::int32_t classId);

  // The window closes when the grid is clicked while it is open.
  bool closeOnGridClick = true;
  // Where a new object goes: pixel position and editing layer at the time the window opened.
  std::int32_t createX = 0;
  std::int32_t createY = 0;
  std::int32_t layer = 0;

  const std::shared_ptr<core::Entity>& get_entity() const { return entity_; }
  // The class edited: the entity's, or the one picked in the library.
  std::shared_ptr<core::EntityClass> get_entityClass() const;
  const std::string& get_heading() const { return heading_; }

 private:
  void build();
  std::shared_ptr<EntityWindowHost> grid() const;

  std::string heading_;
  std::shared_ptr<core::Entity> entity_;
  std::shared_ptr<core::EntityClass> class_;
};

}  // namespace ui
