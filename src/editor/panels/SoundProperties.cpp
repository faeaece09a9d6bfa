/*
 * Builds the sound block's form, keeps it in step with the block and drives the preview through
 * the world's sound library. populate lets the base make the rows of the static table, finds the
 * widgets by name, subscribes to the slider and plays the block's current sound. pickSound opens
 * the browser on the overlay, and its selection event comes back to soundSelected, which writes
 * into the block. playSound, soundSelected and commit each lock the weak node first and give up if
 * the block is gone or cleaned.
 */
#include "editor/panels/SoundProperties.hpp"

#include <string>

#include "assets/SoundLibrary.hpp"
#include "assets/SoundType.hpp"
#include "base/RunState.hpp"
#include "base/events/SoundSelectEvent.hpp"
#include "editor/pickers/SoundSelect.hpp"
#include "game/World.hpp"
#include "logic/components/SoundEffect.hpp"
#include "platform/events/Listener.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/CheckBox.hpp"
#include "widgets/components/HUISlider.hpp"
#include "widgets/components/InputText.hpp"
#include "widgets/components/PushButton.hpp"

namespace ui::nodeproperties {

using assets::SoundType;
using forms::Write;
using logic::components::SoundEffect;
using platform::events::Event;
using platform::events::Listener;

namespace sound_properties {

constexpr std::size_t kTracedText = 200;

std::shared_ptr<assets::SoundLibrary> library() {
  const auto world = game::World::get_instance();
  return world ? world->soundLib : nullptr;
}

void preview(const std::string& key, SoundType type, std::int32_t volume) {
  if (const auto lib = library())
    lib->preview(key, type, volume);
  else
    TRACE("no sound library to preview " + platform::system::traceClip(key, kTracedText) + " with");
}

std::string text(const std::optional<std::string>& v) { return v ? *v : std::string(); }

}  // namespace sound_properties

const forms::Table& SoundEffectProperties::form() {
  static const forms::Table table =
      forms::Form<SoundEffect>("Sound")
          .buttons({{"Choose Sound", "openPicker", 0}}, 200, 30,
                   [](forms::FormPanel& panel, const std::string&) {
                     // The downcast relies on create pairing this table with a
                     // SoundEffectProperties; another panel class must not use the table.
                     static_cast<SoundEffectProperties&>(panel).pickSound();
                   })
          // Wide enough for the whole line: a label keeps the kit's 120 otherwise and cuts it.
          .caption("Choose sound OR .mp3 URL:", 200)
          // Every text typed is the block's URL; an emptied field leaves the last one.
          .text("url", 200, 32)
          .accessors(&SoundEffect::get_url,
                     [](SoundEffect& b, const std::optional<std::string>& v) {
                       // soundSelected empties the field, and this test keeps that empty text from
                       // reaching set_url after a library sound was picked.
                       if (v && !v->empty()) b.set_url(v);
                     })
          .check("loop", "Loop").member(&SoundEffect::loop).write(Write::atCommit)
          .slider("volume", "Volume", 200, 32, 0, 100, Write::atCommit)
          .accessors(&SoundEffect::get_volume, &SoundEffect::set_volume)
          .sliderLabels(50, 8)
          .table();
  return table;
}

std::shared_ptr<PropertyLayout> SoundEffectProperties::create(const logic::NodePtr& node) {
  return make<SoundEffectProperties>(node, form());
}

void SoundEffectProperties::populate() {
  FormPanel::populate();
  openPicker = widgetAs<com::corvix::components::PushButton>("openPicker");
  url = widgetAs<com::corvix::components::InputText>("url");
  loop = widgetAs<com::corvix::components::CheckBox>("loop");
  volume = widgetAs<com::corvix::components::HUISlider>("volume");
  if (volume) {
    // The listeners hold the panel weakly, so that a listener stored with the slider does not keep
    // its own panel alive.
    const std::weak_ptr<SoundEffectProperties> weak = std::static_pointer_cast<SoundEffectProperties>(shared_from_this());
    volumeChange_ = volume->subscribe(Event::CHANGE, Listener([weak](Event&) {
                                        if (const auto self = weak.lock()) self->onVolumeUpdate();
                                      }));
    volumeRelease_ = volume->subscribe(platform::events::MouseEvent::MOUSE_UP, Listener([weak](Event&) {
                                         if (const auto self = weak.lock()) self->playSound();
                                       }));
  }
  // Runs last, because the preview reads the slider for its volume and the button for its label;
  // before the lookups it would play at 100 and set no label.
  playSound();
}

std::int32_t SoundEffectProperties::volumeValue() const {
  return volume ? platform::system::num::toInt(volume->get_value()) : 100;
}

void SoundEffectProperties::playSound() {
  const auto block = std::dynamic_pointer_cast<SoundEffect>(node.lock());
  if (!block || block->get_cleaned()) return;
  using sound_properties::text;
  const auto label = [&](const std::string& name) {
    if (openPicker) openPicker->set_label(name);
  };
  // No default case: a stored value outside the enumerators drops out of the switch to the error
  // trace at the end.
  switch (block->soundType) {
    case SoundType::Unknown: TRACE("No sound selected yet"); return;
    case SoundType::URL:
      TRACE("Using a URL, no built-in sound");
      sound_properties::preview(text(block->get_url()), SoundType::URL, volumeValue());
      return;
    case SoundType::S3:
    case SoundType::Upload:
      // Both kinds preview from the URL and not from the name. They differ only in the label,
      // where an uploaded sound's name loses its user prefix.
      soundName = text(block->get_soundName());
      soundURL = text(block->get_soundURL());
      label(block->soundType == SoundType::S3 ? soundName : SoundSelect::stripUserPrefix(soundName));
      sound_properties::preview(soundURL, block->soundType, volumeValue());
      return;
    case SoundType::Legacy:
      label(text(block->get_sound()));
      sound_properties::preview(text(block->get_sound()), SoundType::Legacy, volumeValue());
      return;
  }
  TRACE("ERROR: " + block->toString() + " has a sound type of no kind; nothing is previewed");
}

void SoundEffectProperties::onVolumeUpdate() {
  // Runs on each change of the slider and touches only the preview's volume; the block gets its
  // volume at commit, and letting go of the slider calls playSound with the final value.
  if (const auto lib = sound_properties::library()) lib->previewVolume(volumeValue());
}

void SoundEffectProperties::pickSound() {
  // Closing comes before the overlay test, so a call without an overlay still leaves no browser
  // open.
  closeBrowser();
  if (!RunState::overlay) {
    TRACE("no overlay to open the sound browser on");
    return;
  }
  selectWindow = SoundSelect::create(RunState::overlay, 0, 0, PER_PAGE);
  if (!selectWindow) return;
  const std::weak_ptr<SoundEffectProperties> weak = std::static_pointer_cast<SoundEffectProperties>(shared_from_this());
  selected_ = selectWindow->subscribe(events::SoundSelectEvent::SOUND_SELECTED, Listener([weak](Event& e) {
                                        if (const auto self = weak.lock())
                                          self->soundSelected(static_cast<events::SoundSelectEvent&>(e));
                                      }));
}

void SoundEffectProperties::soundSelected(const events::SoundSelectEvent& event) {
  const auto block = std::dynamic_pointer_cast<SoundEffect>(node.lock());
  if (!block || block->get_cleaned()) return;
  // Only the label and the trace use the stripped name; the block stores the full one, from which
  // playSound strips the prefix again for an upload.
  const std::string display = SoundSelect::stripUserPrefix(event.soundName);
  TRACE("Got sound selected event - name:" + platform::system::traceClip(event.soundName, sound_properties::kTracedText) +
        " display: '" + platform::system::traceClip(display, sound_properties::kTracedText) + "'" +
        " url:" + platform::system::traceClip(event.soundURL, sound_properties::kTracedText));
  if (openPicker) openPicker->set_label(display);
  soundName = event.soundName;
  soundURL = event.soundURL;
  if (url) url->set_text("");
  block->set_soundName(soundName);
  block->set_soundURL(soundURL);
}

void SoundEffectProperties::commit() {
  const auto block = std::dynamic_pointer_cast<SoundEffect>(node.lock());
  if (!block || block->get_cleaned()) return;
  TRACE("new sound picked:" + platform::system::traceClip(sound_properties::text(block->get_sound()), sound_properties::kTracedText) +
        " url:" + platform::system::traceClip(url ? url->get_text() : std::string(), sound_properties::kTracedText));
  // The base writes the rows first, so that validate judges the block with its new loop and
  // volume.
  FormPanel::commit();
  // From here a browser still open can no longer change the block; the window itself is closed by
  // cleanup.
  selected_.cancel();
  block->validate();
  block->displayErrors(std::nullopt);
  stopPreview();
}

void SoundEffectProperties::cleanup() {
  closeBrowser();
  stopPreview();
  volumeChange_.cancel();
  volumeRelease_.cancel();
  FormPanel::cleanup();
}

void SoundEffectProperties::closeBrowser() {
  // Cancelled before the close, so that nothing the closing window sends reaches soundSelected.
  // The move empties selectWindow before close runs, so a nested call finds no window and does
  // nothing more.
  selected_.cancel();
  if (const auto open = std::move(selectWindow)) open->close();
}

void SoundEffectProperties::stopPreview() {
  if (const auto lib = sound_properties::library()) lib->stopPreview();
}

}  // namespace ui::nodeproperties
