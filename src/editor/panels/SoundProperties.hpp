#pragma once
// The Sound block's panel: a sound of the library picked in the "Sounds" browser, or an MP3 file's URL typed,
// both written into the block at once; loop and volume at the commit. The block's sound is previewed when the
// panel opens and when the volume slider is let go.
//
// The panel keeps one browser at a time: a further "Choose Sound" closes the open one first, and the panel's
// going closes it, so that no browser left behind can change the block once the pop-up is shut.
#include <memory>
#include <string>

#include "editor/forms/FormPanel.hpp"
#include "platform/events/Subscription.hpp"

namespace com::corvix::components {
class CheckBox;
class HUISlider;
class InputText;
class PushButton;
}  // namespace com::corvix::components
namespace events {
class SoundSelectEvent;
}
namespace ui {
class SoundSelect;
}

namespace ui::nodeproperties {

class SoundEffectProperties : public forms::FormPanel {
 public:
  static constexpr std::int32_t PER_PAGE = 24;

  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);

  void populate() override;
  void commit() override;
  // Closes the browser and stops the preview, also when the block is deleted from the pop-up.
  void cleanup() override;

  // Updates the button's label from the block and previews the block's sound.
  void playSound();
  void onVolumeUpdate();
  // Opens the browser, closing the one open before.
  void pickSound();
  void soundSelected(const events::SoundSelectEvent& event);

  std::shared_ptr<com::corvix::components::InputText> url;
  std::shared_ptr<com::corvix::components::HUISlider> volume;
  std::shared_ptr<com::corvix::components::CheckBox> loop;
  std::shared_ptr<SoundSelect> selectWindow;
  std::shared_ptr<com::corvix::components::PushButton> openPicker;
  std::string soundName;
  std::string soundURL;

 private:
  void closeBrowser();
  void stopPreview();
  std::int32_t volumeValue() const;

  platform::events::Subscription selected_;
  platform::events::Subscription volumeChange_;
  platform::events::Subscription volumeRelease_;
};

}  // namespace ui::nodeproperties
