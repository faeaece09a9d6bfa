#include "editor/content/LibraryWindow.hpp"

#include <algorithm>
#include <cmath>

#include "base/RunState.hpp"
#include "core/EntityClass.hpp"
#include "editor/level/EntityWindow.hpp"
#include "editor/level/Grid.hpp"
#include "editor/shell/Toolbar.hpp"
#include "game/Library.hpp"
#include "game/World.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/components/Label.hpp"

namespace ui {

namespace {
// The classes of the layer being edited, by name.
std::vector<std::shared_ptr<core::EntityClass>> layerClasses() {
  const auto world = game::World::get_instance();
  if (!world || !world->library) return {};
  auto classes = RunState::editingLayer == RunState::LAYER_BG   ? world->library->get_allBG()
                 : RunState::editingLayer == RunState::LAYER_UI ? world->library->get_allUI()
                                                                : world->library->get_allFG();
  std::stable_sort(classes.begin(), classes.end(),
                   [](const auto& a, const auto& b) { return a->get_name() < b->get_name(); });
  if (classes.size() > LibraryWindow::MAX_ON_PAGE) classes.resize(LibraryWindow::MAX_ON_PAGE);
  return classes;
}

struct Shape {
  std::int32_t columns;
  std::int32_t rows;
};
Shape pageShape(std::size_t n) {
  const double root = std::sqrt(static_cast<double>(n));
  return {std::max(2, static_cast<std::int32_t>(std::ceil(root))),
          std::max(1, static_cast<std::int32_t>(std::floor(root + 0.5)))};
}
}  // namespace

std::shared_ptr<LibraryWindow> LibraryWindow::create(
    const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, double xpos, double ypos,
    std::shared_ptr<EditorSession> session) {
  auto window = com::corvix::components::makeWidget<LibraryWindow>(parent, xpos, ypos, layerClasses(),
                                                                   std::move(session));
  window->build();
  return window;
}

LibraryWindow::LibraryWindow(std::vector<std::shared_ptr<core::EntityClass>> classes,
                             std::shared_ptr<EditorSession> session)
    : PopUp(pageShape(classes.size()).columns * (BTN_WIDTH + 4) + 22,
            pageShape(classes.size()).rows * (BTN_HEIGHT + 4) + 78, "none"),
      session_(std::move(session)),
      classes_(std::move(classes)) {}

void LibraryWindow::build() {
  auto self = std::static_pointer_cast<platform::display::DisplayObjectContainer>(shared_from_this());
  if (classes_.empty())
    com::corvix::components::Label::create(self, 25, 8, "click the grid to create some objects");
  const auto shape = pageShape(classes_.size());
  std::weak_ptr<LibraryWindow> weak = std::static_pointer_cast<LibraryWindow>(shared_from_this());
  for (std::size_t i = 0; i < classes_.size(); ++i) {
    const auto& cls = classes_[i];
    const std::weak_ptr<core::EntityClass> weakClass = cls;
    const double x = 8 + static_cast<double>(i % shape.columns) * (BTN_WIDTH + 4);
    const double y = 8 + static_cast<double>(i / shape.columns) * (BTN_HEIGHT + 4);
    auto button = IconButton::create(
        self, IconButton::Picture(), x, y, cls->get_name(),
        [weak, weakClass](platform::events::Event&) {
          const auto window = weak.lock();
          const auto picked = weakClass.lock();
          if (window && picked) window->select(picked);
        },
        true, 4, IconButton::kDefaultPlaceholder, BTN_WIDTH, BTN_HEIGHT);
    button->set_tag(cls->get_id());
    button->set_name("iconbutton_" + std::to_string(cls->get_id()));
    classButtons.push_back(button);
  }
  addButton("OK", get_width() - 76, get_height() - 60, 60, 32, &LibraryWindow::onOk);
}

void LibraryWindow::onOk() { close(); }

void LibraryWindow::select(const std::shared_ptr<core::EntityClass>& cls) {
  const auto toolbar = session_->toolbar;
  if (!toolbar) {
    TRACE("library: no toolbar to open the class window");
    return;
  }
  const auto window = std::dynamic_pointer_cast<EntityWindow>(toolbar->showEntityEdit(cls));
  if (!window) return;
  window->closeOnGridClick = false;
  if (const auto grid = std::dynamic_pointer_cast<Grid>(window->get_parent())) grid->currentWindow = window;
  set_visible(false);
  editing_ = window;
  window->addEventListener(CLOSE, platform::events::Listener::method(this, &LibraryWindow::onEntityWindowClose));
}

void LibraryWindow::onEntityWindowClose() {
  if (const auto window = editing_.lock())
    window->removeEventListener(CLOSE,
                                platform::events::Listener::method(this, &LibraryWindow::onEntityWindowClose));
  editing_.reset();
  const auto parent = get_parent();
  const auto toolbar = session_->toolbar;
  if (!parent || !toolbar) return;
  const auto grid = std::dynamic_pointer_cast<Grid>(parent);
  if (toolbar->closingAllPopups || (grid && grid->get_clone())) {
    // Nothing brings a hidden library back now: it leaves the grid.
    parent->removeChild(std::static_pointer_cast<platform::display::DisplayObject>(shared_from_this()));
    return;
  }
  set_visible(true);
  toolbar->activateButton(toolbar->libraryBtn);
  toolbar->currentPop = std::static_pointer_cast<PopUp>(shared_from_this());
  if (grid) grid->currentWindow = toolbar->currentPop;
}

}  // namespace ui
