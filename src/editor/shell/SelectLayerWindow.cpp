/*
 * Shows one button per layer and turns a press into a change of the grid's editing layer. Each
 * handler passes its own button and layer number to one shared routine, which marks the button,
 * sets the layer and closes. Closing also releases the grid's reference to its current window, so
 * the grid does not hold on to a pop-up that has gone.
 */
#include "editor/shell/SelectLayerWindow.hpp"

#include "base/RunState.hpp"
#include "editor/level/Grid.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/components/PushButton.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/VBox.hpp"

namespace ui {

using com::corvix::components::PushButton;
using com::corvix::components::Style;
using platform::events::Listener;

std::shared_ptr<SelectLayerWindow> SelectLayerWindow::create(
    const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, double xpos, double ypos) {
  auto window = com::corvix::components::makeWidget<SelectLayerWindow>(parent, xpos, ypos);
  // Runs after construction because build() calls shared_from_this(), which needs an owning
  // shared_ptr to exist already.
  window->build();
  return window;
}

// Width 88 as built; build() sizes it 164 x 182.
SelectLayerWindow::SelectLayerWindow() : PopUp(88, 100, "Select Layer", false, 116) {}

void SelectLayerWindow::build() {
  auto self = std::static_pointer_cast<platform::display::DisplayObjectContainer>(shared_from_this());
  auto box = com::corvix::components::VBox::create(self, 16, 8);
  box->set_spacing(8);
  auto title = BitmapLabel::create(box, 0, 0, "SELECT LAYER");
  title->set_color(static_cast<std::uint32_t>(Style::BUTTON_HL));
  // Read once, here: the disabled button does not follow a later layer change while the window
  // stays open.
  const std::int32_t layer = RunState::editingLayer;
  uiBtn = PushButton::create(box, 0, 0, "User Interface", Listener::method(this, &SelectLayerWindow::selectUI), 132, 32);
  uiBtn->set_enabled(layer != RunState::LAYER_UI);
  fg = PushButton::create(box, 0, 0, "Game World", Listener::method(this, &SelectLayerWindow::selectFG), 132, 32);
  fg->set_enabled(layer != RunState::LAYER_FG);
  bg = PushButton::create(box, 0, 0, "Background", Listener::method(this, &SelectLayerWindow::selectBG), 132, 32);
  bg->set_enabled(layer != RunState::LAYER_BG);
  setSize(164, 182);
}

void SelectLayerWindow::choose(const std::shared_ptr<PushButton>& chosen, std::int32_t layer) {
  for (const auto* button : {&bg, &fg, &uiBtn})
    if (*button) (*button)->set_selected(*button == chosen);
  Grid::set_editingLayer(layer);
  close();
}

void SelectLayerWindow::selectUI() { choose(uiBtn, RunState::LAYER_UI); }
void SelectLayerWindow::selectFG() { choose(fg, RunState::LAYER_FG); }
void SelectLayerWindow::selectBG() { choose(bg, RunState::LAYER_BG); }

void SelectLayerWindow::close(platform::events::Event* event) {
  // The parent is asked for before the base class closes the pop-up, while the window is still
  // attached. Under a parent that is not a Grid the cast gives null and only the pop-up closes.
  if (const auto grid = std::dynamic_pointer_cast<Grid>(get_parent())) grid->currentWindow = nullptr;
  PopUp::close(event);
}

}  // namespace ui
