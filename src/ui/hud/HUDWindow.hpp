#pragma once
// A window of the game's interface layer: a dark translucent body under a title bar that shows the
// title. Its size is the stored widget size, so width and height can be set.
#include <memory>
#include <string>

#include "com/corvix/components/Component.hpp"

namespace com::corvix::components {
class Label;
}

namespace ui::hud {

class HUDWindow : public com::corvix::components::Component {
 public:
  static constexpr double TITLE_BAR_HEIGHT = 20;

  static std::shared_ptr<HUDWindow> create(
      const std::shared_ptr<platform::display::DisplayObjectContainer>& parent = nullptr, double xpos = 0,
      double ypos = 0, const std::string& title = "");
  explicit HUDWindow(std::string title = "");  // use create()

  std::shared_ptr<platform::display::Sprite> titleBar;
  std::shared_ptr<com::corvix::components::Label> titleLabel;
  const std::string& get_title() const { return _title; }

  void draw() override;

 protected:
  void addChildren() override;

 private:
  std::string _title;
};

}  // namespace ui::hud
