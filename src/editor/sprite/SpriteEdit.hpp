#pragma once
// The sprite editor window over an entity class's image: the image on a checker backdrop and a "Done"
// button. Closing sends "close"; the class's image then holds the edited bitmap. The level on screen steps
// the open one once per frame (through the level editor's port).
#include <cstdint>
#include <memory>

#include "game/ISpriteEditor.hpp"
#include "platform/events/Subscription.hpp"
#include "widgets/PopUp.hpp"

namespace assets {
class Image;
}
namespace core {
class EntityClass;
}
namespace platform::display {
class Bitmap;
class BitmapData;
}  // namespace platform::display
namespace ui {
class CustomButton;
class SpriteBrowserNew;
}  // namespace ui

namespace ui::imageeditor::v2 {

class SpriteEdit : public ui::PopUp, public game::ISpriteEditor {
 public:
  static constexpr double WIDTH = 320;
  static constexpr double HEIGHT = 300;

  // With `allowResize` false the picture keeps its size (an achievement's icon).
  static std::shared_ptr<SpriteEdit> create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                            const std::shared_ptr<core::EntityClass>& entityClass,
                                            bool allowResize = true);
  explicit SpriteEdit(std::shared_ptr<core::EntityClass> entityClass, bool allowResize = true);  // use create()

  // The sprite editor made last, while it is still open (on a display list); none otherwise.
  static std::shared_ptr<SpriteEdit> get_open();

  const std::shared_ptr<core::EntityClass>& get_entityClass() const { return entityClass_; }
  // The edited picture: its bitmap data is the drawing. None for a class without one.
  std::shared_ptr<assets::Image> get_image() const;
  bool get_allowResize() const { return allowResize_; }
  // Frames stepped while open.
  std::int32_t get_frames() const { return frames_; }
  // One frame of the open editor.
  void think() override;
  // The "Done" button.
  void onDone();
  // Takes the sprite browser down with the window.
  void close(platform::events::Event* event = nullptr) override;

  // The Browse toggle, where the tutorial points: at (stage width - 142, stage height - 210) on the stage.
  static constexpr double BROWSE_W = 132;
  static constexpr double BROWSE_H = 32;
  // Shows the sprite browser beside the window, or takes it down.
  void toggleSpriteBrowser();
  // A picture picked in the browser: a copy of its data becomes the class's picture.
  void newBitmapSelected();
  const std::shared_ptr<SpriteBrowserNew>& get_spriteBrowser() const { return spriteBrowser_; }
  const std::shared_ptr<CustomButton>& get_browseButton() const { return browseButton_; }
  // The picture as the window shows it.
  const std::shared_ptr<platform::display::Bitmap>& get_canvas() const { return canvas_; }

 protected:
  void addChildren() override;

 private:
  std::shared_ptr<core::EntityClass> entityClass_;
  const bool allowResize_;
  std::shared_ptr<platform::display::Bitmap> canvas_;
  std::int32_t frames_ = 0;
  void showPicture(const std::shared_ptr<platform::display::BitmapData>& picture);
  std::shared_ptr<CustomButton> browseButton_;
  std::shared_ptr<SpriteBrowserNew> spriteBrowser_;
  platform::events::Subscription browserSub_;
};

}  // namespace ui::imageeditor::v2
