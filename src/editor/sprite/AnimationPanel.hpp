#pragma once
// The sprite editor's animation strip along the bottom of the window: collapsed it shows its header row only;
// open, the animation chooser, the delay, the delete, onion-skin and play buttons, the frame thumbnails with the
// add-frame tile last, and the frame budget. It lives in the editor window's parent, right of the tool column.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/events/Subscription.hpp"
#include "widgets/components/Panel.hpp"

namespace assets {
class Animation;
class Image;
}  // namespace assets
namespace platform::dynamic {
class Dynamic;
}
namespace platform::display {
class BitmapData;
class DisplayObjectContainer;
class Sprite;
}  // namespace platform::display
namespace platform::events {
class Event;
}
namespace com::corvix::components {
class ComboBox;
class HBox;
class InputText;
class Label;
class NumericStepper;
class ScrollPane;
}  // namespace com::corvix::components
namespace util {
class AssetLoader;
}
namespace ui {
class IconButton;
class PopUp;
}  // namespace ui

namespace ui::imageeditor::v2 {

class AnimationFrame;
class SpriteEdit;

class AnimationPanel : public com::corvix::components::Panel {
 public:
  // The height the strip takes from the bottom of the editor: collapsed, and open.
  static constexpr double COLLAPSED = 42;
  static constexpr double HEIGHT = 148;
  static constexpr double HEADER_H = 42;
  static constexpr double FRAME_PANEL_H = 96;
  // The picker's first item (it carries no animation) and its prompt.
  static constexpr const char* CREATE_NEW = "Create New ...";
  static constexpr const char* PICK_PROMPT = "Pick Animation";
  // Read by the canvas centring and the tile-resize display: 42 collapsed, 148 open.
  static double offset;
  // Shared by every strip, made by the first populate.
  static std::shared_ptr<platform::display::BitmapData> frameBg, frameBgPlus;

  // In the editor window's parent, at (SpriteTools::WIDTH, stage height − 42), stage width − 292 wide.
  static std::shared_ptr<AnimationPanel> create(const std::shared_ptr<SpriteEdit>& editor);
  explicit AnimationPanel(const std::shared_ptr<SpriteEdit>& editor);  // use create()
  ~AnimationPanel() override;

  // The strip.
  void populate(const std::shared_ptr<util::AssetLoader>& loader);
  void hide();
  void show();
  void toggleAnimationPanel(platform::events::Event* event = nullptr);
  void animUiVisible(bool visible);
  void updateFrameList();
  void highlightCurrentFrame();
  void onFrameMouseUp(platform::events::Event& event);
  void onAddFrameOver(platform::events::Event* event = nullptr);
  void onAddFrameOut(platform::events::Event* event = nullptr);
  void cleanup();

  // Animations and frames.
  void animationSelectHandler(platform::events::Event* event = nullptr);
  void showNewAnimationWindow(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                              std::function<void()> callback = {});
  void closeAnimationPopup(platform::events::Event* event = nullptr);
  void addAnimationHandler(platform::events::Event* event = nullptr);
  void confirmAnimationDelete(platform::events::Event* event = nullptr);
  void deleteCurrentAnimation(platform::events::Event* event = nullptr);
  void addAnimationFrameHandler(platform::events::Event* event = nullptr);
  void deleteCurrentFrame(platform::events::Event* event = nullptr);
  void editCurrentFrame();

  // Playback, onion skin and frame budget.
  void playBtnHandler(platform::events::Event* event = nullptr);
  void stepFrame(std::int32_t direction);
  void onAnimationStep(std::int32_t frame);
  void setAnimationFrame(std::int32_t frame);
  void updateOnionSkin(platform::events::Event* event = nullptr);
  void updateFrameStats(double pixels);
  void onDelayChange(platform::events::Event* event = nullptr);

  // The strip's sprite sheet: an image without one gets one, handed to the entities of the editor's class in
  // the current level so that they show the sheet being edited (opening the strip, making an animation).
  void ensureSpriteSheet();

  std::weak_ptr<SpriteEdit> editor;
  std::shared_ptr<com::corvix::components::HBox> header;
  std::shared_ptr<com::corvix::components::ComboBox> animPicker;
  std::shared_ptr<com::corvix::components::Label> delayLabel;
  std::shared_ptr<com::corvix::components::NumericStepper> animDelay;
  std::shared_ptr<IconButton> playBtn, onionsBtn, toggleBtn, animDelBtn, frameDelBtn;
  std::shared_ptr<PopUp> newAnimationWindow;
  std::shared_ptr<platform::display::Sprite> modalScreen;
  std::shared_ptr<com::corvix::components::InputText> newAnimationName;
  std::shared_ptr<assets::Image> img;
  bool open = false;
  std::shared_ptr<platform::display::BitmapData> upIcon, downIcon;
  std::shared_ptr<com::corvix::components::ScrollPane> framesPanel;
  std::vector<std::shared_ptr<AnimationFrame>> frameButtons;
  std::shared_ptr<platform::display::Sprite> frameAddBtn;
  std::shared_ptr<com::corvix::components::HBox> bottomBox;
  std::shared_ptr<com::corvix::components::Label> frameStats;
  std::shared_ptr<platform::display::BitmapData> minus, shift;
  std::int32_t selectedFrame = 0;
  std::function<void()> addAnimationCallback;

 protected:
  void addChildren() override;

 private:
  std::shared_ptr<AnimationPanel> self();
  // A picker item: its label and the animation it names (none for CREATE_NEW).
  static platform::dynamic::Dynamic pickerItem(const std::string& label,
                                               const std::shared_ptr<assets::Animation>& anim);

  // Animations and frames: the delete confirmation's "confirm" listener while that confirmation is shown.
  platform::events::Subscription confirmDeleteSub_;

  // Subscriptions the strip keeps for its own controls and tiles; cleared by cleanup.
  platform::events::Subscriptions subs_;
};

}  // namespace ui::imageeditor::v2
