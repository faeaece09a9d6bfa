#pragma once
// The Flip block: mirrors its entity's image and turns the entity half round ("flip", "back", "toggle"), so
// that its facing and its body point the other way; attachments that turn with it are mirrored with it on
// every signal. The signal passes on unchanged.
#include <cstdint>

#include "logic/Node.hpp"

namespace logic::properties {

class Flip : public Node {
 public:
  Flip(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  const NodePropertyTable& properties() const override;
  // The half turn that goes with each change of the mirror.
  void rotatePhysics(core::Entity& entity) const;

  bool vertical = false;    // mirror about the horizontal axis (upside down)
  bool globalAxis = false;  // new angle 180 − a (mirrored about the screen's vertical) instead of a + 180
};

}  // namespace logic::properties
