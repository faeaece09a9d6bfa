#pragma once
// A push button with a picture and an optional caption right of it or below it. The click handler is
// its "click" listener; a disabled button is half transparent and takes no pointer input. Until the
// picture is fetched the button shows a square placeholder of the given side in its place.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "com/corvix/components/Component.hpp"
#include "platform/events/Listener.hpp"

namespace com::corvix::components {
class Label;
}

namespace ui {

enum class IconButtonAlign { LabelRight, LabelBottom };

class IconButton : public com::corvix::components::Component {
 public:
  using Handler = std::function<void(platform::events::Event&)>;

  static std::shared_ptr<IconButton> create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                            const std::string& iconUrl, double xpos = 0, double ypos = 0,
                                            const std::string& label = "", Handler handler = nullptr,
                                            bool drawBackground = true, std::int32_t iconX = 4,
                                            std::int32_t placeholderSize = 16, std::int32_t width = 100,
                                            std::int32_t height = 20);
  IconButton(std::string iconUrl, std::string label, bool drawBackground, std::int32_t iconX,
             std::int32_t placeholderSize, double width, double height);  // use create()

  std::int32_t labelOffset = 32;
  bool drawLabel = true;
  bool drawBackground = true;
  std::int32_t iconX = 4;
  std::string iconPath;

  IconButtonAlign get_labelAlign() const { return _labelAlign; }
  IconButtonAlign set_labelAlign(IconButtonAlign align);
  const std::string& get_label() const { return _labelText; }
  const std::shared_ptr<com::corvix::components::Label>& getLabelRef() const { return _label; }

  void draw() override;

 protected:
  void addChildren() override;

 private:
  IconButtonAlign _labelAlign = IconButtonAlign::LabelRight;
  std::string _labelText;
  std::int32_t placeholderSize_;
  std::shared_ptr<platform::display::Sprite> icon_;
  std::shared_ptr<com::corvix::components::Label> _label;
};

}  // namespace ui
