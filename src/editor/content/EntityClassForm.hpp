#pragma once
// The form of the entity-class window: the properties column (picture, Behaviors, Delete All, Add to Level,
// names, parent, persistence, display order, multiplayer) and, for game objects, the physics column beyond
// the clipped panel's edge that "Physics >" slides into view. Every handler writes its edit straight into the
// class (and the placed object) and marks what changed on the window's edit; the window saves it.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/dynamic/Dynamic.hpp"
#include "platform/events/Subscription.hpp"

namespace com::corvix::components {
class CheckBox;
class ComboBox;
class HBox;
class HUISlider;
class InputText;
class Label;
class NumericStepper;
}  // namespace com::corvix::components
namespace edits {
class ClassEdit;
}
namespace platform::events {
class Event;
}
namespace platform::display {
class DisplayObjectContainer;
}
namespace ui {

class CustomButton;
class IconButton;

class EntityClassForm : public std::enable_shared_from_this<EntityClassForm> {
 public:
  static constexpr double WINDOW_W = 378;
  static constexpr double WINDOW_W_BG = 196;
  static constexpr double MARGIN = 32;
  static constexpr double THUMB_BTN = 110;
  // How far the columns slide to bring the physics column into view.
  static constexpr double PHYSICS_SHIFT = -349;

  // What the form's buttons ask of the window.
  class Host {
   public:
    virtual void changeImage() = 0;
    virtual void editBehavior() = 0;
    virtual void confirmDelete() = 0;
    virtual void clone() = 0;
    virtual void onOK() = 0;
    // Something in the library's list changed (a name): the library is built again when it comes back.
    virtual void libraryChanged() = 0;

   protected:
    ~Host() = default;
  };

  EntityClassForm(Host& host, std::shared_ptr<edits::ClassEdit> edit);

  // Builds the form into the window's frame for the editing layer; once.
  void build(const std::shared_ptr<platform::display::DisplayObjectContainer>& frame, std::int32_t layer);
  bool built() const { return static_cast<bool>(entityClassName); }
  // The window closes: the thumbnail no longer follows the class's picture.
  void release() { spriteSub_.cancel(); }

  // --- handlers, in the order the widgets are wired ---
  void onSpriteChanged();
  void togglePhysics();
  void handleLayerSelect();
  void handleReplicationSelect();
  void handleDirectionSelect();
  void handleParentSelect();
  void persistUpdate();
  void synchPhysicsState();
  void physicsUpdate();
  void nameUpdate();
  void selectCircle();
  void selectRect();
  void selectCapsule();
  void selectPolygon();
  // Fills the parent list as it opens: "None", then the classes of the editing layer this class may inherit from.
  void parentPopulateCallback(const platform::Dynamic::ListPtr& items);

  // The name field's text (the class's name is taken from it at a save).
  std::string className() const;

  const std::shared_ptr<edits::ClassEdit> edit;
  bool showingPhysics = false;

  std::shared_ptr<IconButton> imageBtn, behaviorBtn, deleteButton, addButton;
  std::shared_ptr<com::corvix::components::InputText> entityClassName, entityName;
  std::shared_ptr<com::corvix::components::ComboBox> parentPicker, persistence, replication, dir;
  std::shared_ptr<com::corvix::components::NumericStepper> sortingLayer;
  std::shared_ptr<com::corvix::components::CheckBox> moves, gravity, solid, collides, physicsRot;
  std::shared_ptr<com::corvix::components::HUISlider> density, restitution, friction;
  std::shared_ptr<com::corvix::components::Label> dirLabel;
  std::shared_ptr<IconButton> circleBtn, rectBtn, capsuleBtn, polyBtn;
  std::shared_ptr<com::corvix::components::HBox> rightRow2, columns;
  std::shared_ptr<CustomButton> okButton, physicsBtn;

 private:
  void buildProperties(const std::shared_ptr<platform::display::DisplayObjectContainer>& column);
  void buildPhysics(const std::shared_ptr<platform::display::DisplayObjectContainer>& column);
  void fixPhysics(std::int32_t layer);
  void selectCollider(const char* collider, const std::shared_ptr<IconButton>& button);
  void changed();
  void okClicked(platform::events::Event& event);
  // The collider a shape button's handler picks.
  static const char* collidersOf(void (EntityClassForm::*fn)());

  Host& host_;
  platform::events::Subscription spriteSub_;
};

}  // namespace ui
