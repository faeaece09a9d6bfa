#pragma once
// The Collision trigger's panel: what the entity must touch (a class of the game layer that moves, collides
// or is solid, one entity of it, or anything), the sides a contact counts on, and the repeat delay. Every
// setting waits for the commit.
#include <cstdint>
#include <memory>

#include "editor/forms/FormPanel.hpp"

namespace ui::nodeproperties {

class CollisionProperties : public forms::FormPanel {
 public:
  static constexpr std::int32_t HEIGHT = 160;
  static constexpr double SPACING = 8;
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);

  void populate() override;
};

}  // namespace ui::nodeproperties
