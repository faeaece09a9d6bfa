#include "editor/panels/AnimationProperties.hpp"

#include <string>

#include "assets/Image.hpp"
#include "core/EntityClass.hpp"
#include "logic/properties/Animation.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "widgets/components/ComboBox.hpp"

namespace ui::nodeproperties {

namespace animation_properties {

using logic::properties::Animation;

// The class image's animation names in the image's order; a block without a class or a class without an image
// gets an empty list under the prompt.
std::shared_ptr<com::corvix::components::ComboBox> animationPicker(
    const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, const logic::Node& node) {
  // Added one by one: the items wait in the box until its list is made, where the form reads them.
  auto picker = com::corvix::components::ComboBox::create(parent, 0, 0, AnimationProperties::PROMPT, nullptr, 200, 32);
  const auto cls = node.get_entityClass();
  const auto& block = static_cast<const Animation&>(node);
  if (cls && cls->get_image())
    for (const auto& name : cls->get_image()->get_animationNames()) {
      picker->addItem(platform::Dynamic(name));
      if (block.animationName == name) picker->set_selectedItem(platform::Dynamic(name));
    }
  return picker;
}

}  // namespace animation_properties

const forms::Table& AnimationProperties::form() {
  using logic::properties::Animation;
  static const forms::Table table =
      forms::Form<Animation>("Animation")
          .picker("animPicker", &animation_properties::animationPicker)
          .member(&Animation::animationName)
          .afterRowWrite([](forms::FormPanel&, Animation& block) {
            if (block.animationName) block.set_status(*block.animationName);
          })
          .check("loop", "Loop animation").member(&Animation::loop).write(forms::Write::both)
          .check("lastFrameSticky", "Stay on last frame when done", 200, 18)
          .member(&Animation::lastFrameSticky)
          .write(forms::Write::both)
          .caption("Priority:")
          .stepper("priority", 1, forms::Write::both)
          .member(&Animation::priority)
          .together()
          .table();
  return table;
}

std::shared_ptr<PropertyLayout> AnimationProperties::create(const logic::NodePtr& node) {
  return make<AnimationProperties>(node, form());
}

}  // namespace ui::nodeproperties
