#pragma once
// The library window, opened by the toolbar's Library button: one button per class of the layer being edited
// (the first 25), sized to them, and OK. Picking a class opens its edit window against the Library button and
// hides the library; when that window closes by itself, the library comes back with Library active, unless the
// toolbar was closing it or clone painting began (then the library leaves the grid too).
#include <cstdint>
#include <memory>
#include <vector>

#include "editor/shell/EditorSession.hpp"
#include "widgets/PopUp.hpp"

namespace core {
class EntityClass;
}

namespace ui {

class EntityWindow;
class IconButton;

class LibraryWindow : public PopUp {
 public:
  static constexpr std::int32_t BTN_WIDTH = 100;
  static constexpr std::int32_t BTN_HEIGHT = 60;
  static constexpr std::size_t MAX_ON_PAGE = 25;

  static std::shared_ptr<LibraryWindow> create(
      const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, double xpos, double ypos,
      std::shared_ptr<EditorSession> session = EditorSession::current());
  // The size follows the number of classes: columns ceil(sqrt n), at least 2; rows nearest(sqrt n), at least 1.
  LibraryWindow(std::vector<std::shared_ptr<core::EntityClass>> classes, std::shared_ptr<EditorSession> session);

  // A class button's click: its edit window.
  void select(const std::shared_ptr<core::EntityClass>& cls);
  // The edit window opened from here has closed.
  void onEntityWindowClose();

  const std::vector<std::shared_ptr<core::EntityClass>>& get_classes() const { return classes_; }
  std::vector<std::shared_ptr<IconButton>> classButtons;

 private:
  void build();
  void onOk();

  const std::shared_ptr<EditorSession> session_;
  std::vector<std::shared_ptr<core::EntityClass>> classes_;
  std::weak_ptr<EntityWindow> editing_;
};

}  // namespace ui
