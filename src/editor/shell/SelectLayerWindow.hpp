#pragma once
// The small pop-up in which the user picks the layer the editor works on: "User Interface", "Game World" or
// "Background". The button of the layer being edited is shown disabled; a choice sets the grid's editing layer
// and closes the window. The toolbar's Layer button opens a new one each time, on the grid.
#include <memory>

#include "widgets/PopUp.hpp"

namespace com::corvix::components {
class PushButton;
}

namespace ui {

class SelectLayerWindow : public PopUp {
 public:
  static std::shared_ptr<SelectLayerWindow> create(
      const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, double xpos, double ypos);
  SelectLayerWindow();  // use create()

  void selectUI();
  void selectFG();
  void selectBG();
  // The grid below forgets its current window, then the pop-up closes.
  void close(platform::events::Event* event = nullptr) override;

  std::shared_ptr<com::corvix::components::PushButton> bg;
  std::shared_ptr<com::corvix::components::PushButton> fg;
  std::shared_ptr<com::corvix::components::PushButton> uiBtn;

 private:
  void build();
  void choose(const std::shared_ptr<com::corvix::components::PushButton>& chosen, std::int32_t layer);
};

}  // namespace ui
