#pragma once
// The library window, opened by the toolbar's Library button: the classes of the layer being edited as paged
// picture buttons, sorted by name, with "< Prev", "Next >", OK and, from ten classes on, a search field. The
// page shape is fixed at opening from the size of the library, so a search fills the same shape. Picking a
// class opens its edit window against the Library button and hides the library; when that window closes by
// itself the library comes back with Library active (hidden while clone painting), rebuilt when a class was
// renamed or deleted meanwhile.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/shell/EditorSession.hpp"
#include "platform/geom/Point.hpp"
#include "platform/system/Regex.hpp"
#include "widgets/PopUp.hpp"

namespace core {
class EntityClass;
}
namespace com::corvix::components {
class HBox;
class InputText;
class Label;
class Panel;
class VBox;
}  // namespace com::corvix::components

namespace ui {

class CustomButton;
class IconButton;

class LibraryWindow : public PopUp {
 public:
  // Set by the class window when a class is renamed or deleted: the next return rebuilds the pages.
  static bool dirty;
  static constexpr std::int32_t SEARCH_DELAY = 600;  // milliseconds from the first key to the search
  static constexpr std::int32_t MARGIN = 4;
  static constexpr std::int32_t OBJECTS_PER_PAGE = 25;
  static constexpr std::int32_t PADDING = 2;
  static constexpr std::int32_t BTN_HEIGHT = 60;
  static constexpr std::int32_t BTN_WIDTH = 100;
  static constexpr const char* SEARCH_HINT = "Search";

  static std::shared_ptr<LibraryWindow> create(
      const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, double xpos, double ypos,
      std::shared_ptr<EditorSession> session = EditorSession::current());
  // Columns and rows of a page for n classes: the grid of min(25, n), at least 2 × 1.
  static platform::geom::Point pageShape(std::size_t n);
  LibraryWindow(platform::geom::Point shape, std::shared_ptr<EditorSession> session);  // use create()

  // The classes of the editing layer, sorted by name ignoring case.
  void getLibrary();
  void onSearchFocus();
  void onSearchBlur();
  // A key in the search field: one search 600 ms after the first key of a burst.
  void searchChange();
  void searchUpdate();
  // The name matches the search anywhere (a star for any run), or a block of the class is named as typed.
  bool searchFilter(const core::EntityClass& cls);
  // Every page again, from the library and the search in force.
  void populateLibraryItems();
  std::int32_t get_page() const { return _page; }
  // Clamped to the pages there are; slides the pages to it. Returns the page shown.
  std::int32_t set_page(std::int32_t p);

  // A class button's click (on the button, its picture or its label): the class's edit window.
  void select(platform::events::Event& event);
  // The edit window opened from here has closed.
  void onEntityWindowClose(platform::events::Event& event);

  std::int32_t totalPages = 1;
  std::shared_ptr<CustomButton> prev;
  std::shared_ptr<CustomButton> OK;
  std::shared_ptr<CustomButton> next;
  std::shared_ptr<com::corvix::components::VBox> container;
  std::shared_ptr<com::corvix::components::Panel> subContainer;
  std::shared_ptr<com::corvix::components::HBox> pages;
  platform::geom::Point grid;
  std::shared_ptr<com::corvix::components::HBox> buttons;
  std::shared_ptr<com::corvix::components::InputText> search;  // none below ten classes
  bool searchUpdatePending = false;
  std::optional<std::string> searchTerm;
  std::optional<platform::system::Regex> regex;
  std::vector<std::shared_ptr<core::EntityClass>> library;
  // The class buttons of the last build, in order over the pages.
  std::vector<std::shared_ptr<IconButton>> classButtons;
  // "click the grid to create some objects", while the library is empty.
  std::shared_ptr<com::corvix::components::Label> hint;

 private:
  void build();
  // The edit window has left the grid: the library comes back now.
  void onEditWindowRemoved(platform::events::Event& event);
  void comeBack();
  // Pages first to last are drawn, the others hidden.
  void showPages(double first, double last);

  const std::shared_ptr<EditorSession> session_;
  std::int32_t _page = 0;
  std::weak_ptr<PopUp> editing_;
};

}  // namespace ui
