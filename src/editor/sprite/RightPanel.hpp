#pragma once
// The sprite editor's right column: a dark column beside the drawing area, from below the title bar to the
// bottom of the stage. It holds the Browse toggle that shows the sprite browser beside the editor; its other
// controls (palettes, clipboard, undo and redo) come later.
#include <cstdint>
#include <functional>
#include <memory>

#include "widgets/components/Panel.hpp"

namespace platform::events {
class Event;
}
namespace util {
class AssetLoader;
}
namespace ui {
class CustomButton;
}

namespace ui::imageeditor::v2 {

class SpriteEdit;

class RightPanel : public com::corvix::components::Panel {
 public:
  static constexpr std::int32_t WIDTH = 152;
  static constexpr std::int32_t PAD = 10;

  using ColorSelect = std::function<void(std::uint32_t)>;

  // In the editor window's parent, at (stage width − 152, 20), 152 wide and stage height − 20 high.
  static std::shared_ptr<RightPanel> create(const std::shared_ptr<SpriteEdit>& editor, ColorSelect colorSelect);
  RightPanel(std::int32_t height);  // use create()

  void populate(const std::shared_ptr<util::AssetLoader>& loader);
  // Hands a colour picked in the column to the tool palette.
  void pickColor(std::uint32_t color);
  void cleanup();
  // The Browse toggle's handler: the sprite browser shown while it is selected.
  void onBrowse(platform::events::Event& event);

  ColorSelect colorSelect;
  std::shared_ptr<CustomButton> browseBtn;
  std::weak_ptr<SpriteEdit> editor;
};

}  // namespace ui::imageeditor::v2
