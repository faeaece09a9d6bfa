#pragma once
// The panels of the blocks that make or attach entities of another class: the two Spawn blocks (the class and
// the spawn point), the Emitter (the class, the particles' lifetime, force and angle) and the Attacher (the
// class, and whether the attached object turns with its holder). The first Spawn, the Emitter and the
// Attacher pick among the game layer's classes; the current Spawn block uses the shared class picker. Only
// the Emitter's two update boxes write before the host commits.
#include <cstdint>
#include <memory>

#include "editor/forms/FormPanel.hpp"

namespace ui::nodeproperties {

class SpawnProperties : public forms::FormPanel {
 public:
  static constexpr std::int32_t HEIGHT = 120;
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

class Spawn2Properties : public forms::FormPanel {
 public:
  static constexpr std::int32_t HEIGHT = 120;
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

class EmitterProperties : public forms::FormPanel {
 public:
  static constexpr std::int32_t HEIGHT = 220;
  // The lifetime that stands for "never expire".
  static constexpr std::int32_t NO_EXPIRE = 999999;
  static constexpr double MAX_AGE = 10000, MAX_FORCE = 100, MAX_ANGLE = 360;

  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);

  void populate() override;
  // Every value but the class into the block, and the lifetime row enabled unless objects never expire.
  void update();
  void commit() override;
};

class AttachmentProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

}  // namespace ui::nodeproperties
